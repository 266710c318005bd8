/*
 * Compares grid rows by what they draw and holds the shared rules that turn record values into row
 * tints, pill texts and colours, progress and active-tab counts. showsSameAs splits into a values
 * check and a records check that make no texts, so a worker can ask them; only when both say
 * nothing does it make and compare cells. searchTextsOf makes each row's searched fields without
 * touching the row's caches. The rule functions keep no state.
 */
#include "presentation/widgets/grid/claim_grid_row.h"

#include <QHash>
#include <algorithm>

bool ClaimGridRow::showsSameAs(const ClaimGridRow &other) const
{
    if (!showsSameValuesAs(other))
        return false;
    // When this row's source has a sameRecord test that did not say yes, the records differ and
    // the row counts as different without making texts. cells() is compared only when no such test
    // is set, and that fills both rows' caches.
    if (knownToShowSameTextsAs(other))
        return true;
    // Only the texts can tell.
    return !(texts && other.texts && texts->sameRecord) && cells() == other.cells();
}

QList<QStringList> ClaimGridRow::searchTextsOf(const QList<ClaimGridRow> &rows)
{
    QList<QStringList> texts;
    texts.reserve(rows.size());
    for (const ClaimGridRow &row : rows)
        texts.append(row.searchFieldsMadeAnew());
    return texts;
}

bool ClaimGridRow::showsSameValuesAs(const ClaimGridRow &other) const
{
    return claimNo == other.claimNo && company == other.company && caseType == other.caseType
        && noAllocation == other.noAllocation && tatDays == other.tatDays && progressValue == other.progressValue
        && progress == other.progress && tint == other.tint && pill == other.pill && accent == other.accent
        && result == other.result;
}

bool ClaimGridRow::knownToShowSameTextsAs(const ClaimGridRow &other) const
{
    // The texts come from the record and the TAT days alone.
    return texts && other.texts && texts->sameRecord && texts->sameRecord(source, *other.texts, other.source);
}

QString PillRule::text(qint64 days) const
{
    // Example: 0 gives zeroText, 1 gives "1 day" and 7 gives "7 days".
    if (days == 0)
        return zeroText;
    if (days == 1)
        return QStringLiteral("1 day");
    return QString::number(days) + QStringLiteral(" days");
}

QColor PillRule::color(qint64 days) const
{
    // Red is tested before orange, so with orangeFrom 3 and redFrom 5, 4 days is orange and 6 is
    // red. A zero count turns grey only with zeroGrey; otherwise it falls through the same bands.
    if (days == 0 && zeroGrey)
        return GridColors::grey();
    if (days >= redFrom)
        return GridColors::red();
    if (days >= orangeFrom)
        return GridColors::orange();
    return GridColors::green();
}

QColor ClaimGridRules::tint(const TATBands &bands, qint64 days)
{
    // The out band wins over the close band; below closeFrom the invalid colour means no
    // background.
    if (days >= bands.outFrom)
        return GridColors::redTint();
    if (days >= bands.closeFrom)
        return GridColors::orangeTint();
    return {};
}

QString ClaimGridRules::activeInvestigatorNames(const ClaimRows &investigators)
{
    QStringList names;
    for (const Json &row : investigators) {
        if (RowCells::count(row) < 5)
            continue;
        if (InvestigatorRow::status(row).trimmed().toLower() != QLatin1String("active"))
            continue;
        const QString name = InvestigatorRow::name(row).trimmed();
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    return names.join(QStringLiteral(", "));
}

QStringList ClaimGridRules::activeTabs(const ClaimRows &investigators, const TabMap &tabs)
{
    // The latest status of each tab label; only text cells count.
    QHash<QString, QString> statusOf;
    for (const Json &row : investigators) {
        if (!row.is_array() || row.size() < 5 || !row[1].is_string() || !row[4].is_string())
            continue;
        // insert replaces an earlier entry, so the last row for a label decides its status; the
        // later compare is exact, not trimmed or lower-cased.
        statusOf.insert(InvestigatorRow::tab(row), InvestigatorRow::status(row));
    }
    QStringList active;
    for (const auto &entry : tabs) {
        const auto it = statusOf.constFind(entry.first);
        if (it != statusOf.constEnd() && *it == QLatin1String("active"))
            active.append(entry.first);
    }
    return active;
}

int ClaimGridRules::clampProgress(qint64 value)
{
    // 150 gives 100 and -5 gives 0, so progressText never goes past "100%".
    return static_cast<int>(std::clamp<qint64>(value, 0, 100));
}

QString ClaimGridRules::progressText(qint64 value)
{
    return QString::number(clampProgress(value)) + QLatin1Char('%');
}
