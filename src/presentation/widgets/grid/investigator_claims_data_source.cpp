/*
 * Turns one investigator's claims into grid rows and serves them to the shared claims grid.
 * processClaims maps each variant alternative to a ClaimRow: a typed record goes through recordRow
 * with its line's tab table, and a raw JSON map goes through mapText lookups. The constructor then
 * builds one ClaimGridRow per ClaimRow. Each carries its index into m_allRows as source, the
 * searched fields, a parsed close date and a shared text source for the seven cells. filterData
 * rebuilds m_filtered from the grid's rows and passes it to setShown, while filteredRows and
 * shownRow map back through source, which relies on m_allRows never changing after construction.
 */
#include "presentation/widgets/grid/investigator_claims_data_source.h"

#include "core/utils/claim_dates.h"
#include "presentation/widgets/grid/open_claims_table.h"

#include <memory>

namespace investigator_claims {

const TabMap &tabsOf(ClaimTypes line)
{
    // Each table is copied once, on the first call, and lives for the program, so the returned
    // reference never dangles.
    static const TabMap tpp = OpenClaimsTable::tpp().tabs;
    static const TabMap motor = OpenClaimsTable::motor().tabs;
    static const TabMap health = OpenClaimsTable::health().tabs;
    switch (line) {
    case ClaimTypes::tpp: return tpp;
    case ClaimTypes::motor: return motor;
    case ClaimTypes::health: return health;
    }
    // Reached only for a value outside the three enumerators; it falls back to the tpp table.
    return tpp;
}

namespace {

// A raw map's value under the first of `keys` it holds (null counts as
// absent); a value that is not text shows as its JSON text.
QString mapText(const Json &map, std::initializer_list<const char *> keys)
{
    // Keys are tried in order: with {"case_type","claim_type","mact_no"}, a null case_type and a
    // present claim_type give claim_type's text. If no key holds a non-null value, the result is
    // "Unknown".
    for (const char *key : keys) {
        const auto found = map.find(key);
        if (found != map.end() && !found->is_null())
            return jsonValueText(*found);
    }
    return QStringLiteral("Unknown");
}

template <typename Record>
ClaimRow recordRow(const Record &claim, ClaimTypes line, const char *claimOf)
{
    // A flag counts as done only if it exists and is a JSON boolean true; any other type counts as
    // not done.
    const auto isDone = [&claim](const QString &flag) {
        const std::optional<Json> value = claim.fieldValue(flag);
        return value && value->is_boolean() && value->template get<bool>();
    };
    ClaimRow row{claim,
                 claim.claim_no,
                 claim.company,
                 claim.case_type,
                 claim.allocation_date,
                 ClaimGridRules::partOfCase(claim.investigators, tabsOf(line), isDone),
                 claim.case_open ? QStringLiteral("Open") : QStringLiteral("Closed"),
                 QString::fromLatin1(claimOf)};
    return row;
}

ClaimRow mapRow(const Json &map)
{
    const auto open = map.find("case_open");
    // Only a value equal to JSON true gives "Open"; a missing key, null or any other value gives
    // "Closed".
    const bool isOpen = open != map.end() && *open == Json(true);
    return ClaimRow{map,
                    mapText(map, {"claim_no"}),
                    mapText(map, {"company"}),
                    mapText(map, {"case_type", "claim_type", "mact_no"}),
                    mapText(map, {"allocation_date"}),
                    mapText(map, {"part_of_case"}),
                    isOpen ? QStringLiteral("Open") : QStringLiteral("Closed"),
                    mapText(map, {"claim_of"})};
}

QString closeDateOf(const InvestigatorClaim &claim)
{
    return std::visit(
        [](const auto &value) -> QString {
            using T = std::decay_t<decltype(value)>;
            // A raw map yields a close date only when it holds a string; otherwise the result is
            // empty, which parseDate turns into no date.
            if constexpr (std::is_same_v<T, Json>) {
                const auto found = value.find("case_close_date");
                return found != value.end() && found->is_string() ? jsonValueText(*found) : QString();
            } else {
                return value.case_close_date;
            }
        },
        claim);
}

GridColumn column(const QString &title, const QString &key)
{
    GridColumn column{title, key};
    // Only the alignment differs from GridColumn's defaults, so these columns still sort as text
    // and show as plain text cells.
    column.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    return column;
}

} // namespace

ClaimsDataSource::ClaimsDataSource(const QList<InvestigatorClaim> &claims, QObject *parent)
    : ClaimsGridDataSource(gridColumns(), parent)
    , m_allRows(processClaims(claims))
{
    setSelectable(true);
    auto texts = std::make_shared<RowTextSource>();
    // The rows never change after this: the texts read a shared copy.
    auto shared = std::make_shared<const QList<ClaimRow>>(m_allRows);
    texts->cells = [shared](qsizetype source, qint64) {
        const ClaimRow &row = (*shared)[source];
        return QStringList{row.claimNo, row.company,  row.caseType, row.allocationDate,
                           row.partOfCase, row.status, row.claimOf};
    };
    QList<ClaimGridRow> rows;
    rows.reserve(m_allRows.size());
    for (qsizetype i = 0; i < m_allRows.size(); ++i) {
        ClaimGridRow row;
        row.source = i;
        row.claimNo = m_allRows[i].claimNo;
        row.company = m_allRows[i].company;
        row.caseType = m_allRows[i].caseType;
        // Parsed once here, so filterData compares QDates without reading text again.
        row.closeDate = parseDate(closeDateOf(m_allRows[i].claim));
        row.texts = texts;
        rows.append(std::move(row));
        // At the start every index 0..n-1 is shown.
        m_filtered.append(i);
    }
    setRows(std::move(rows), m_filtered);
}

QList<ClaimRow> ClaimsDataSource::processClaims(const QList<InvestigatorClaim> &claims)
{
    qCDebug(lcClaimRows).noquote() << QStringLiteral("🔍 ClaimsDataSource: Processing %1 claims").arg(claims.size());
    QList<ClaimRow> rows;
    rows.reserve(claims.size());
    for (const InvestigatorClaim &claim : claims) {
        ClaimRow row = std::visit(
            [](const auto &value) -> ClaimRow {
                using T = std::decay_t<decltype(value)>;
                // MACT records use the tpp table, OD records the motor table, health records the
                // health table; anything else is the raw map alternative.
                if constexpr (std::is_same_v<T, MACTClaim>)
                    return recordRow(value, ClaimTypes::tpp, "MACT");
                else if constexpr (std::is_same_v<T, ODClaim>)
                    return recordRow(value, ClaimTypes::motor, "MOTOR");
                else if constexpr (std::is_same_v<T, HealthClaim>)
                    return recordRow(value, ClaimTypes::health, "HEALTH");
                else
                    return mapRow(value);
            },
            claim);
        if (lcClaimRows().isDebugEnabled())
            qCDebug(lcClaimRows).noquote() << QStringLiteral("🔍 ClaimsDataSource: %1 claim %2 (%3, %4)")
                                                  .arg(row.claimOf, row.claimNo, row.status, row.partOfCase);
        rows.append(std::move(row));
    }
    return rows;
}

QList<GridColumn> ClaimsDataSource::gridColumns()
{
    return {column(QStringLiteral("Claim No."), QStringLiteral("claim_no")),
            column(QStringLiteral("Company"), QStringLiteral("company")),
            column(QStringLiteral("Type"), QStringLiteral("type")),
            column(QStringLiteral("Allocation Date"), QStringLiteral("allocation_date")),
            column(QStringLiteral("Part of Case"), QStringLiteral("part_of_case")),
            column(QStringLiteral("Status"), QStringLiteral("status")),
            column(QStringLiteral("Case Of"), QStringLiteral("case_of"))};
}

std::optional<QDate> ClaimsDataSource::parseDate(const QString &text)
{
    // Empty and "N/A" are turned away before ClaimDates::readCloseDate sees the text.
    if (text.isEmpty() || text == QLatin1String("N/A"))
        return std::nullopt;
    return ClaimDates::readCloseDate(text);
}

void ClaimsDataSource::filterData(const QString &search, std::optional<QDate> from, std::optional<QDate> to)
{
    // Lower-cased once, so matching ignores case on both sides: "acme" matches the company "ACME
    // Ltd".
    const QString query = search.toLower();
    m_filtered.clear();
    for (const ClaimGridRow &row : rows()) {
        // An empty query lets every row through this test.
        if (!query.isEmpty() && !row.claimNo.toLower().contains(query) && !row.company.toLower().contains(query)
            && !row.caseType.toLower().contains(query))
            continue;
        // With no bound, the close date is not looked at. With either bound, a row lacking a date
        // is dropped. Bounds are inclusive, so a close date equal to from passes.
        if (from || to) {
            if (!row.closeDate || (from && *row.closeDate < *from) || (to && *row.closeDate > *to))
                continue;
        }
        // Stores the index into m_allRows, in the order rows() yields the rows.
        m_filtered.append(row.source);
    }
    setShown(m_filtered);
}

QList<ClaimRow> ClaimsDataSource::filteredRows() const
{
    QList<ClaimRow> rows;
    rows.reserve(m_filtered.size());
    // Copies each passing row, so the result stays valid whatever the source does later.
    for (const qsizetype index : m_filtered)
        rows.append(m_allRows[index]);
    return rows;
}

const ClaimRow *ClaimsDataSource::shownRow(int row) const
{
    // rowAt resolves the view's position, after any header sort, to a grid row, or null when out
    // of range; its source index then picks the ClaimRow.
    const ClaimGridRow *shown = rowAt(row);
    return shown ? &m_allRows[shown->source] : nullptr;
}

} // namespace investigator_claims
