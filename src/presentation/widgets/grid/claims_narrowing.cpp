/*
 * Narrows claim grid rows to the indices that pass the search field and the company, type and TAT
 * menus, without copying rows. Both narrow overloads share narrowBy and differ only in where each
 * row's searched fields come from. statistics counts over the full list or over narrow's indices,
 * and menuOptions collects the distinct menu entries from all rows.
 */
#include "presentation/widgets/grid/claims_narrowing.h"

#include <QSet>

#include <algorithm>

bool ClaimsCriteria::narrowsAnything() const
{
    // A TAT choice of `all` counts as no narrowing, the same as no choice.
    return !search.isEmpty() || company || type || (tat && *tat != TATStatus::all);
}

bool ClaimsNarrowing::matchesSearch(const ClaimGridRow &row, const QString &lowerQuery)
{
    return matchesSearch(row.searchFields(), lowerQuery);
}

// contains is case-sensitive, so a lower-cased query matches only where the field text is
// lower-case as well.
bool ClaimsNarrowing::matchesSearch(const QStringList &fields, const QString &lowerQuery)
{
    for (const QString &field : fields) {
        if (field.contains(lowerQuery))
            return true;
    }
    return false;
}

// The bands are checked from worst to best. For example, with closeFrom 5 and outFrom 10, a row of
// 7 days is close to TAT and a row of 12 is out of TAT. A row with no allocation fails even `all`.
bool ClaimsNarrowing::matchesTAT(const ClaimGridRow &row, TATStatus status, const TATBands &bands)
{
    if (row.noAllocation)
        return false;
    if (status == TATStatus::all)
        return true;
    if (row.tatDays >= bands.outFrom)
        return status == TATStatus::outOfTAT;
    if (row.tatDays >= bands.closeFrom)
        return status == TATStatus::closeToTAT;
    return status == TATStatus::inTAT;
}

namespace {
// `fieldsOf(i)` gives the searched fields of row i.
template <typename FieldsOf>
QList<qsizetype> narrowBy(const QList<ClaimGridRow> &rows, const ClaimsCriteria &criteria, const TATBands &bands,
                          FieldsOf fieldsOf)
{
    QList<qsizetype> passed;
    passed.reserve(rows.size());
    // Fast path: when nothing narrows, every index passes, including rows with no allocation.
    if (!criteria.narrowsAnything()) {
        for (qsizetype i = 0; i < rows.size(); ++i)
            passed.append(i);
        return passed;
    }
    // The query is lower-cased once for all rows and is not trimmed, so a trailing space is part
    // of what must match.
    const QString query = criteria.search.toLower();
    const bool byTAT = criteria.tat && *criteria.tat != TATStatus::all;
    // The cheap equality tests run first, and the search over the fields runs last.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ClaimGridRow &row = rows[i];
        if (criteria.company && row.company != *criteria.company)
            continue;
        if (criteria.type && row.caseType != *criteria.type)
            continue;
        if (byTAT && !ClaimsNarrowing::matchesTAT(row, *criteria.tat, bands))
            continue;
        if (!query.isEmpty() && !ClaimsNarrowing::matchesSearch(fieldsOf(i), query))
            continue;
        passed.append(i);
    }
    return passed;
}
} // namespace

QList<qsizetype> ClaimsNarrowing::narrow(const QList<ClaimGridRow> &rows, const ClaimsCriteria &criteria,
                                         const TATBands &bands)
{
    return narrowBy(rows, criteria, bands, [&rows](qsizetype i) -> const QStringList & { return rows[i].searchFields(); });
}

QList<qsizetype> ClaimsNarrowing::narrow(const QList<ClaimGridRow> &rows, const QList<QStringList> &search,
                                         const ClaimsCriteria &criteria, const TATBands &bands)
{
    // Rows past the end of `search` get the empty list and so fail any non-empty search; `none`
    // outlives the call because narrowBy returns before it goes away.
    const QStringList none;
    return narrowBy(rows, criteria, bands,
                    [&search, &none](qsizetype i) -> const QStringList & { return i < search.size() ? search[i] : none; });
}

ClaimStatistics ClaimsNarrowing::statistics(const QList<ClaimGridRow> &rows, const QList<qsizetype> &narrowed,
                                            const QString &search, const TATBands &bands)
{
    ClaimStatistics stats;
    // Close-to-TAT is tested first, so each row lands in at most one band; rows with no allocation
    // add to open only.
    const auto count = [&](const ClaimGridRow &row) {
        ++stats.open;
        if (matchesTAT(row, TATStatus::closeToTAT, bands))
            ++stats.closeToTAT;
        else if (matchesTAT(row, TATStatus::outOfTAT, bands))
            ++stats.outOfTAT;
    };
    // With an empty search, `narrowed` is ignored, so the menu choices do not change the figures.
    if (search.isEmpty()) {
        for (const ClaimGridRow &row : rows)
            count(row);
    } else {
        for (const qsizetype index : narrowed)
            count(rows[index]);
    }
    return stats;
}

ClaimMenuOptions ClaimsNarrowing::menuOptions(const QList<ClaimGridRow> &rows)
{
    // Distinct first: a list of thousands holds a few dozen companies.
    QSet<QString> companies, types;
    for (const ClaimGridRow &row : rows) {
        companies.insert(row.company);
        types.insert(row.caseType);
    }
    ClaimMenuOptions options{companies.values(), types.values()};
    // QString comparison here is by UTF-16 code unit, which puts capitals before lower case.
    std::sort(options.companies.begin(), options.companies.end());
    std::sort(options.types.begin(), options.types.end());
    return options;
}
