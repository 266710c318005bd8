/*
 * Builds the three closed-cases screen setups (health, motor, TPP) and the filtering, counting and
 * formatting helpers those screens call. Each factory fills in fixed texts, cards and columns,
 * then installs lambdas. buildRows turns the loaded state's closed list into ClaimGridRow values
 * whose display and search texts come lazily from one RowTextSource shared by the rows. exportRows
 * picks records by index and hands them to the spreadsheet export. ClosedCases::narrow runs every
 * row through one Prepared copy of the filter, counts tallies the shown rows per card, and
 * menuOptions derives the Company and Type menu entries from the same rows.
 */
#include "presentation/widgets/grid/closed_cases_table.h"

#include "core/constants/app_constants.h"
#include "core/utils/claim_dates.h"
#include "core/utils/stored_time.h"
#include "presentation/cubits/claims/claims_cubit.h"
#include "presentation/widgets/grid/closed_cases_export.h"

#include <QSet>

#include <algorithm>

namespace {

// The text of the last cell of every line's row, under the actions column.
const QString viewDetails = QStringLiteral("View Details");

// A plain column with no sorting.
GridColumn textColumn(const QString &title, const QString &key) { return {title, key, SortKind::none}; }
GridColumn resultColumn()
{
    // Health and motor rows set an accent from resultColor for this column; TPP rows leave the
    // accent at its default.
    return {QStringLiteral("Result"), QStringLiteral("case_result"), SortKind::none, CellView::boldColoured};
}
GridColumn actionColumn()
{
    // "View Details" on a light green tile on every closed grid.
    return {QStringLiteral("Actions"), QStringLiteral("actions"), SortKind::none, CellView::action, {},
            GridColors::lightGreenTile()};
}

// Lower-cases each field once when the texts are made, so passesPrepared's contains against the
// lower-cased query is case-insensitive.
QStringList lower(std::initializer_list<QString> fields)
{
    QStringList list;
    list.reserve(static_cast<qsizetype>(fields.size()));
    for (const QString &field : fields)
        list.append(field.toLower());
    return list;
}

// The first cell of each row that has at least one cell, trimmed and lower-cased to match
// Prepared's investigator. The filter tests exact membership, so "ravi" matches " Ravi " but not
// "Ravi Kumar".
QStringList namesOfRows(const ClaimRows &investigators)
{
    QStringList names;
    for (const ClaimRow &row : investigators) {
        if (RowCells::count(row) > 0)
            names.append(RowCells::text(row, 0).trimmed().toLower());
    }
    return names;
}

// Takes the dictionary's values (the second of each pair), treated like namesOfRows. An absent
// dictionary gives no names, so that row fails any investigator filter.
QStringList namesOfDict(const std::optional<TextPairs> &dict)
{
    QStringList names;
    if (dict) {
        for (const auto &pair : *dict)
            names.append(pair.second.trimmed().toLower());
    }
    return names;
}

// What every line's row holds; `facts` adds the line's own, `cells` and
// `search` make its texts when they are first needed. The texts read the
// list through a shared copy: published lists are never changed.
template <typename Record, typename Facts, typename Cells, typename Search>
QList<ClaimGridRow> rowsOf(const QList<Record> &claims, Facts facts, Cells cells, Search search)
{
    auto texts = std::make_shared<RowTextSource>();
    // The qint64 argument is not used; the texts depend only on the record at the row's source
    // index.
    texts->cells = [claims, cells](qsizetype source, qint64) { return cells(claims[source]); };
    texts->searchFields = [claims, search](qsizetype source) { return search(claims[source]); };
    texts->compareRecordsOf(claims);
    QList<ClaimGridRow> rows;
    rows.reserve(claims.size());
    for (qsizetype i = 0; i < claims.size(); ++i) {
        const Record &claim = claims[i];
        ClaimGridRow row;
        // The index into the line's list; the shared text source reads claims[source] with it, so
        // the rows and the captured list must keep the same order.
        row.source = i;
        row.claimNo = claim.claim_no;
        row.company = claim.company;
        row.caseType = claim.case_type;
        row.result = claim.case_result;
        row.allocationDate = ClaimDates::read(claim.allocation_date);
        row.closeDate = ClaimDates::readCloseDate(claim.case_close_date);
        row.texts = texts;
        // Runs after the common fields so each line can add its own progress, investigators and
        // accent.
        facts(claim, row);
        rows.append(std::move(row));
    }
    return rows;
}

template <typename Record>
QString tatOf(const Record &claim)
{
    // Reads the dates with the same ClaimDates functions as the row's dates, so the shown TAT and
    // the TAT filter agree, except that the filter uses the absolute value: a row shown as "-2
    // days" passes an "at least 2" filter.
    return ClosedCases::tatText(ClaimDates::read(claim.allocation_date), ClaimDates::readCloseDate(claim.case_close_date));
}

// Two decimals, as the amount is shown.
QString rupees(double amount) { return QStringLiteral("₹") + QString::number(amount, 'f', 2); }

// Only the first hospital's first cell is shown. An empty list, or a first row with no cells,
// gives "No Hospital"; later hospitals are never shown.
QString firstHospital(const ClaimRows &hospitals)
{
    if (hospitals.isEmpty() || RowCells::count(hospitals.first()) == 0)
        return QStringLiteral("No Hospital");
    return RowCells::text(hospitals.first(), 0);
}

// Copies the records in the order of `indices`. Out-of-range indices are skipped and repeated ones
// copied again: for a list of three, {2, 5, 0, 0} gives records 2, 0 and 0.
template <typename Record>
QList<Record> pick(const QList<Record> &list, const QList<qsizetype> &indices)
{
    QList<Record> picked;
    picked.reserve(indices.size());
    for (const qsizetype index : indices) {
        if (index >= 0 && index < list.size())
            picked.append(list[index]);
    }
    return picked;
}

// `colors` is read at 0..5 without a check, so it needs at least six entries, in card order. The
// first card's empty result counts every shown row. The others are not exact, so counts compares
// the row's lower-cased result with these lower-case texts.
QList<ClosedCasesCard> healthFamilyCards(const QList<QColor> &colors)
{
    return {{QStringLiteral("Total Claims"), {}, false, colors[0], Glyph::description},
            {QStringLiteral("Payable"), QStringLiteral("payable"), false, colors[1], Glyph::checkCircle},
            {QStringLiteral("Repudiation"), QStringLiteral("repudiation"), false, colors[2], Glyph::error},
            {QStringLiteral("Non Cooperation"), QStringLiteral("non cooperation"), false, colors[3], Glyph::person},
            {QStringLiteral("Withdrawn"), QStringLiteral("withdrawn"), false, colors[4], Glyph::minimize},
            {QStringLiteral("Sub-Standard"), QStringLiteral("sub-standard"), false, colors[5], Glyph::errorOutline}};
}


} // namespace

// Both radios go back to true, the "at least" comparisons, and progress 0 turns the progress
// condition off.
void ClosedCasesFilter::clearFilterCard()
{
    progress = 0;
    upperProgress = true;
    upperTat = true;
    investigator.reset();
    results.clear();
    caseTypes.clear();
    from.reset();
    to.reset();
    tat.clear();
}

ClosedCasesTable ClosedCasesTable::health()
{
    ClosedCasesTable table;
    table.line = ClaimTypes::health;
    table.title = QStringLiteral("Health Closed Cases");
    table.listName = QStringLiteral("closedHealthClaims");
    table.word = QStringLiteral("health");
    table.isHealth = true;
    table.searchHint = QStringLiteral("Search by claim number, insured name, company, type...");
    table.results = AppConstants::caseResults();
    table.caseTypes = {QStringLiteral("Reimbursement"), QStringLiteral("Health-PA")};
    // Six colours, one per card in healthFamilyCards' order: total, payable, repudiation, non
    // cooperation, withdrawn, sub-standard.
    table.cards = healthFamilyCards({QColor::fromRgba(0xFF14588F), QColor::fromRgba(0xFF357A37),
                                     QColor::fromRgba(0xFF8C271F), QColor::fromRgba(0xFF985C02),
                                     QColor::fromRgba(0xFF807F7F), QColor::fromRgba(0xFF731D82)});
    // The cells lambda below must give one text per column in this order: 13 here, 13 there.
    table.columns = {textColumn(QStringLiteral("Claim No."), QStringLiteral("claim_no")),
                     textColumn(QStringLiteral("Type"), QStringLiteral("case_type")),
                     textColumn(QStringLiteral("Company"), QStringLiteral("company")),
                     textColumn(QStringLiteral("Claim Type"), QStringLiteral("claim_type")),
                     textColumn(QStringLiteral("Insured Name"), QStringLiteral("insured_name")),
                     textColumn(QStringLiteral("Insured Contact"), QStringLiteral("insured_no")),
                     textColumn(QStringLiteral("Insured Location"), QStringLiteral("insured_loc")),
                     textColumn(QStringLiteral("Admission Date"), QStringLiteral("date_of_admission")),
                     textColumn(QStringLiteral("Discharge Date"), QStringLiteral("date_of_discharge")),
                     textColumn(QStringLiteral("TAT"), QStringLiteral("tat")),
                     resultColumn(),
                     textColumn(QStringLiteral("Close Date"), QStringLiteral("case_close_date")),
                     actionColumn()};
    table.clearLabel = QStringLiteral("Clear All Filters");
    table.load = &ClaimsCubit::loadClosedHealthClaims;
    table.buildRows = [](const ClaimsLoaded &state) {
        const auto facts = [](const HealthClaim &claim, ClaimGridRow &row) {
            // A missing progress reads 0. It fails an "at least" filter with any positive value
            // and passes any "at most" one.
            row.progressValue = claim.final_progress_at_close.value_or(0);
            row.investigators = namesOfDict(claim.investigator_dict);
            // With `settled` false, "settled" and "rejected" fall through to orange.
            row.accent = ClosedCases::resultColor(claim.case_result, false);
        };
        const auto cells = [](const HealthClaim &claim) -> QStringList {
            // The '#' is only for display. Search fields use the bare claim number, so a query
            // typed with "#" matches nothing.
            return {QLatin1Char('#') + claim.claim_no,
                    claim.case_type,
                    claim.company,
                    claim.claim_type,
                    claim.insured_name,
                    QString::number(claim.insured_no),
                    claim.insured_loc,
                    ClosedCases::shortDate(claim.date_of_admission),
                    ClosedCases::shortDate(claim.date_of_discharge),
                    tatOf(claim),
                    claim.case_result,
                    ClosedCases::shortDate(claim.case_close_date, true),
                    viewDetails};
        };
        // Search also covers claim_type, which the hint does not name.
        const auto search = [](const HealthClaim &claim) {
            return lower({claim.claim_no, claim.insured_name, claim.company, claim.case_type,
                          claim.claim_type});
        };
        return rowsOf(state.closedHealthClaims, facts, cells, search);
    };
    table.listSize = [](const ClaimsLoaded &state) { return state.closedHealthClaims.size(); };
    // `indices` are positions in closedHealthClaims; pick drops any that fall outside it.
    table.exportRows = [](const ClaimsLoaded &source, QList<qsizetype> indices, QWidget *context) {
        return closed_cases_export::generateAndDownloadExcel(pick(source.closedHealthClaims, indices), context,
                                                             QStringLiteral("health"));
    };
    return table;
}

ClosedCasesTable ClosedCasesTable::motor()
{
    ClosedCasesTable table;
    table.line = ClaimTypes::motor;
    table.title = QStringLiteral("Motor Closed Cases");
    table.listName = QStringLiteral("closedMotorClaims");
    table.word = QStringLiteral("motor");
    table.isMotor = true;
    table.searchHint = QStringLiteral("Search claims here... search by claim no, company, case type, garage name, "
                                      "vehicle no, insured name, driver name");
    table.results = AppConstants::caseResults();
    table.caseTypes = {QStringLiteral("OD"),     QStringLiteral("PA"),  QStringLiteral("Theft"),
                       QStringLiteral("OD-PA"),  QStringLiteral("Cattle"), QStringLiteral("RCU"),
                       QStringLiteral("Pay and Recovery")};
    // Same six cards as health, with this line's own colours in the same order.
    table.cards = healthFamilyCards({QColor::fromRgba(0xFF005AA3), QColor::fromRgba(0xFF00A505),
                                     QColor::fromRgba(0xFF9B0A00), QColor::fromRgba(0xFFA16100),
                                     QColor::fromRgba(0xFF848484), QColor::fromRgba(0xFF771E86)});
    table.colouredCounts = false;
    table.investigatorHint = QStringLiteral("Search Investigator");
    table.tatHint = QStringLiteral("Enter Days");
    table.columns = {textColumn(QStringLiteral("Claim No."), QStringLiteral("claim_no")),
                     textColumn(QStringLiteral("Type"), QStringLiteral("case_type")),
                     textColumn(QStringLiteral("Company"), QStringLiteral("company")),
                     textColumn(QStringLiteral("Vehicle Type"), QStringLiteral("vehicle_type")),
                     textColumn(QStringLiteral("Insured Name"), QStringLiteral("insured_name")),
                     textColumn(QStringLiteral("Insured Contact"), QStringLiteral("insured_no")),
                     textColumn(QStringLiteral("Insured Location"), QStringLiteral("insured_loc")),
                     textColumn(QStringLiteral("Date of Loss"), QStringLiteral("date_of_loss")),
                     textColumn(QStringLiteral("Garage"), QStringLiteral("garage_name")),
                     textColumn(QStringLiteral("Estimated Loss"), QStringLiteral("estimated_loss")),
                     textColumn(QStringLiteral("TAT"), QStringLiteral("tat")),
                     resultColumn(),
                     textColumn(QStringLiteral("Close Date"), QStringLiteral("case_close_date")),
                     actionColumn()};
    table.clearLabel = QStringLiteral("Clear All");
    // The search card has a "Clear All" of its own.
    table.clearObjectName = QStringLiteral("clearFilterCardButton");
    table.load = &ClaimsCubit::loadClosedODClaims;
    table.buildRows = [](const ClaimsLoaded &state) {
        const auto facts = [](const MotorClaim &claim, ClaimGridRow &row) {
            // Motor records hold a plain progress value, unlike health's optional one.
            row.progressValue = claim.final_progress_at_close;
            row.investigators = namesOfRows(claim.investigators);
            // With `settled` true, "settled" reads green and "rejected" red, besides payable and
            // repudiation.
            row.accent = ClosedCases::resultColor(claim.case_result, true);
        };
        const auto cells = [](const MotorClaim &claim) -> QStringList {
            // Fourteen cells for fourteen columns. The estimated loss goes through rupees: 12500
            // becomes "₹12500.00".
            return {QLatin1Char('#') + claim.claim_no,
                    claim.case_type,
                    claim.company,
                    claim.vehicle_type,
                    claim.insured_name,
                    QString::number(claim.insured_no),
                    claim.insured_loc,
                    ClosedCases::shortDate(claim.date_of_loss),
                    claim.garage_name,
                    rupees(claim.estimated_loss),
                    tatOf(claim),
                    claim.case_result,
                    ClosedCases::shortDate(claim.case_close_date, true),
                    viewDetails};
        };
        // Registration and driver name are searched though no column shows them.
        const auto search = [](const MotorClaim &claim) {
            return lower({claim.claim_no, claim.insured_name, claim.company, claim.case_type,
                          claim.garage_name, claim.iv_reg_no, claim.driver_name});
        };
        return rowsOf(state.closedMotorClaims, facts, cells, search);
    };
    table.listSize = [](const ClaimsLoaded &state) { return state.closedMotorClaims.size(); };
    table.exportRows = [](const ClaimsLoaded &source, QList<qsizetype> indices, QWidget *context) {
        return closed_cases_export::generateAndDownloadExcel(pick(source.closedMotorClaims, indices), context,
                                                             QStringLiteral("motor"));
    };
    return table;
}

ClosedCasesTable ClosedCasesTable::tpp()
{
    ClosedCasesTable table;
    table.line = ClaimTypes::tpp;
    table.title = QStringLiteral("TPP Closed Cases");
    table.listName = QStringLiteral("closedTPPClaims");
    table.word = QStringLiteral("tpp");
    table.searchHint = QStringLiteral("Search claims here... search by claim no, company, case type, vehicle no, "
                                      "insured name, driver name, applicant name");
    table.results = AppConstants::tppCaseResults();
    table.caseTypes = {QStringLiteral("Injury"), QStringLiteral("Death"), QStringLiteral("TPPD")};
    // menuOptions keeps "" and "N/A" in the Company menu for this line.
    table.companiesKeepEmpty = true;
    // passesPrepared skips filter.type when this is false, even if a type is set.
    table.typeMenu = false;
    // Cards here are exact. The total card has an empty result, so it counts every shown row.
    table.cards.append({QStringLiteral("Total closed cases"), {}, true, {}, Glyph::description});
    // One card per result, compared exactly. A claim whose result differs only in letter case
    // ("payable" against "Payable") is counted by the total card alone.
    for (const QString &result : table.results) {
        // Two labels differ in letter case from the results they count.
        QString label = result;
        if (result == QLatin1String("Dependency not proved"))
            label = QStringLiteral("Dependency Not Proved");
        else if (result == QLatin1String("Double Petition file"))
            label = QStringLiteral("Double Petition File");
        table.cards.append({label, result, true, {}, Glyph::description});
    }
    table.cardsPerRow = 6;
    table.plainCards = true;
    table.columns = {textColumn(QStringLiteral("Claim Number"), QStringLiteral("claim_no")),
                     textColumn(QStringLiteral("Company"), QStringLiteral("company")),
                     textColumn(QStringLiteral("MACT No."), QStringLiteral("mact_no")),
                     textColumn(QStringLiteral("Court Location"), QStringLiteral("court_loc")),
                     textColumn(QStringLiteral("Hospital"), QStringLiteral("hospital_name")),
                     textColumn(QStringLiteral("Claim Amount"), QStringLiteral("total_claim_amount")),
                     textColumn(QStringLiteral("TAT"), QStringLiteral("tat")),
                     resultColumn(),
                     textColumn(QStringLiteral("Close Date"), QStringLiteral("case_close_date")),
                     actionColumn()};
    // Ten columns for the ten cells below.
    table.headerHeight = 46;
    table.emptyView = false;
    table.exportWhenEmpty = false;
    table.stackChipBoxes = true;
    table.clearLabel = QStringLiteral("Clear All filters");
    table.load = &ClaimsCubit::loadClosedMACTClaims;
    table.buildRows = [](const ClaimsLoaded &state) {
        const auto facts = [](const TPPClaim &claim, ClaimGridRow &row) {
            // No accent is set, so TPP rows keep ClaimGridRow's default.
            row.progressValue = claim.final_progress_at_close;
            row.investigators = namesOfRows(claim.investigators);
        };
        const auto cells = [](const TPPClaim &claim) -> QStringList {
            return {QLatin1Char('#') + claim.claim_no,
                    claim.company,
                    claim.mact_no,
                    claim.court_loc,
                    firstHospital(claim.hospitals),
                    QStringLiteral("₹") + realText(claim.total_claim_amount),
                    tatOf(claim),
                    claim.case_result,
                    ClosedCases::shortDate(claim.case_close_date, true),
                    viewDetails};
        };
        // Case type is searched though this line has no column or menu for it.
        const auto search = [](const TPPClaim &claim) {
            return lower({claim.claim_no, claim.company, claim.case_type, claim.iv_reg_no,
                          claim.insured_name, claim.driver_name, claim.applicant_name});
        };
        return rowsOf(state.closedTPPClaims, facts, cells, search);
    };
    table.listSize = [](const ClaimsLoaded &state) { return state.closedTPPClaims.size(); };
    table.exportRows = [](const ClaimsLoaded &source, QList<qsizetype> indices, QWidget *context) {
        return closed_cases_export::generateAndDownloadExcel(pick(source.closedTPPClaims, indices), context,
                                                             QStringLiteral("tpp"));
    };
    return table;
}

namespace {

// The filter's texts as the rows are compared with them, read once per
// narrowing instead of once per row.
struct Prepared {
    // Lower-cased but not trimmed: a query with a trailing space only matches fields that contain
    // that space.
    QString query;
    std::optional<QString> investigator;
    // Empty when the field holds no whole number ("", "3.5", "7d"), and then no TAT condition
    // applies.
    std::optional<qint64> tat;

    explicit Prepared(const ClosedCasesFilter &filter)
        : query(filter.search.toLower())
        , tat(ClosedCases::tatNumber(filter.tat))
    {
        if (filter.investigator)
            investigator = filter.investigator->trimmed().toLower();
    }
};

// `fields()` gives the row's searched fields.
template <typename Fields>
bool passesPrepared(const ClaimGridRow &row, Fields fields, const ClosedCasesFilter &filter, const Prepared &prepared,
                    const ClosedCasesTable &line)
{
    // An empty query never calls fields(), which is why the worker's narrow reads `search` only
    // while searching.
    if (!prepared.query.isEmpty()) {
        const QStringList &searched = fields();
        const bool found = std::any_of(searched.cbegin(), searched.cend(),
                                       [&prepared](const QString &field) { return field.contains(prepared.query); });
        if (!found)
            return false;
    }
    // Company is compared exactly, with letter case.
    if (filter.company && row.company != *filter.company)
        return false;
    if (line.typeMenu && filter.type && row.caseType != *filter.type)
        return false;
    if (filter.progress != 0) {
        // With upperProgress, progress 50 rejects a row at 40 and keeps one at 50. Without it, a
        // row at 60 is rejected.
        if (filter.upperProgress ? row.progressValue < filter.progress : row.progressValue > filter.progress)
            return false;
    }
    if (prepared.investigator && !row.investigators.contains(*prepared.investigator))
        return false;
    // The row passes if its result equals any chosen chip exactly; chip order does not matter.
    if (!filter.results.isEmpty() && !filter.results.contains(row.result))
        return false;
    if (!filter.caseTypes.isEmpty() && !filter.caseTypes.contains(row.caseType))
        return false;
    if (filter.datesSet()) {
        // Once either end is set, a row with no readable close date fails, even if only `from` is
        // set.
        if (!row.closeDate)
            return false;
        // Both ends count whole calendar days.
        if (filter.from && *row.closeDate < *filter.from)
            return false;
        if (filter.to && *row.closeDate > *filter.to)
            return false;
    }
    if (prepared.tat) {
        // TAT needs both dates; a row missing either fails.
        if (!row.closeDate || !row.allocationDate)
            return false;
        // A negative difference counts by its size. With a limit of 5, a difference of -6 counts
        // as 6: it passes "at least" and fails "at most".
        const qint64 d = std::abs(ClaimDates::daysBetween(*row.allocationDate, *row.closeDate));
        if (filter.upperTat ? d < *prepared.tat : d > *prepared.tat)
            return false;
    }
    return true;
}

} // namespace

bool ClosedCases::passes(const ClaimGridRow &row, const ClosedCasesFilter &filter, const ClosedCasesTable &line)
{
    // Builds a new Prepared on each call; narrow builds one for the whole list.
    const auto fields = [&row]() -> const QStringList & { return row.searchFields(); };
    return passesPrepared(row, fields, filter, Prepared(filter), line);
}

QList<qsizetype> ClosedCases::narrow(const QList<ClaimGridRow> &rows, const ClosedCasesFilter &filter,
                                     const ClosedCasesTable &line)
{
    // Lower-cases the query and parses TAT once for all rows.
    const Prepared prepared(filter);
    QList<qsizetype> shown;
    shown.reserve(rows.size());
    // Keeps the indices of passing rows in row order, so they can feed counts and exportRows.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ClaimGridRow &row = rows[i];
        const auto fields = [&row]() -> const QStringList & { return row.searchFields(); };
        if (passesPrepared(row, fields, filter, prepared, line))
            shown.append(i);
    }
    return shown;
}

// Rows past the end of `search` get an empty field list, so they fail any non-empty query.
QList<qsizetype> ClosedCases::narrow(const QList<ClaimGridRow> &rows, const QList<QStringList> &search,
                                     const ClosedCasesFilter &filter, const ClosedCasesTable &line)
{
    const Prepared prepared(filter);
    const QStringList none;
    QList<qsizetype> shown;
    shown.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // `none` outlives the loop, so the returned reference stays valid while passesPrepared
        // reads it.
        const auto fields = [&search, &none, i]() -> const QStringList & { return i < search.size() ? search[i] : none; };
        if (passesPrepared(rows[i], fields, filter, prepared, line))
            shown.append(i);
    }
    return shown;
}

QList<qsizetype> ClosedCases::counts(const QList<ClaimGridRow> &rows, const QList<qsizetype> &shown,
                                     const QList<ClosedCasesCard> &cards)
{
    // Every card starts at 0, so an empty `shown` gives all zeros.
    QList<qsizetype> counts(cards.size(), 0);
    for (const qsizetype index : shown) {
        // `shown` must hold indices into `rows`, as narrow gives; they are used without a check.
        const QString &result = rows[index].result;
        const QString lowered = result.toLower();
        for (qsizetype c = 0; c < cards.size(); ++c) {
            const ClosedCasesCard &card = cards[c];
            // Only lower-cases the result for non-exact cards: a result of "Payable" counts on
            // health's Payable card and on the total card.
            if (card.result.isEmpty() || (card.exact ? result == card.result : lowered == card.result))
                ++counts[c];
        }
    }
    return counts;
}

QStringList ClosedCases::menuOptions(const QList<ClaimGridRow> &rows, bool company, bool keepEmpty)
{
    QSet<QString> seen;
    QStringList options;
    // Deduplicates on the exact text, so "Acme" and "acme" both appear.
    for (const ClaimGridRow &row : rows) {
        const QString &value = company ? row.company : row.caseType;
        // Without keepEmpty, "" and "N/A" never become options.
        if (!keepEmpty && (value.isEmpty() || value == QLatin1String("N/A")))
            continue;
        if (!seen.contains(value)) {
            seen.insert(value);
            options.append(value);
        }
    }
    // Sorts by UTF-16 code unit, so capitals come first: {"b", "a", "C"} gives "C", "a", "b".
    std::sort(options.begin(), options.end());
    return options;
}

QString ClosedCases::shortDate(const QString &text, bool iso)
{
    if (text.isEmpty() || text == QLatin1String("N/A"))
        return QStringLiteral("N/A");
    const QStringList parts = text.split(QLatin1Char('/'));
    // Exactly three slash-separated parts must all read as integers. "05/03/2024" gives "5/3/2024"
    // and "5/x/2024" gives "N/A". A three-part text never falls through to the ISO reading.
    if (parts.size() == 3) {
        QStringList numbers;
        for (const QString &part : parts) {
            bool ok = false;
            const int number = part.trimmed().toInt(&ok);
            if (!ok)
                return QStringLiteral("N/A");
            numbers.append(QString::number(number));
        }
        return numbers.join(QLatin1Char('/'));
    }
    // Only with `iso`, which the grid passes for close dates alone.
    if (iso) {
        if (const auto stamp = StoredTime::read(text))
            return ClaimDates::shortDate(stamp->date());
    }
    return QStringLiteral("N/A");
}

QString ClosedCases::tatText(const std::optional<QDate> &allocation, const std::optional<QDate> &close)
{
    if (!allocation || !close)
        return QStringLiteral("N/A");
    // Signed: a close date before the allocation gives a negative count.
    const qint64 days = ClaimDates::daysBetween(*allocation, *close);
    // Only exactly 1 is singular; 0 and -1 read "0 days" and "-1 days".
    return days == 1 ? QStringLiteral("1 day") : QString::number(days) + QStringLiteral(" days");
}

std::optional<qint64> ClosedCases::tatNumber(const QString &text)
{
    bool ok = false;
    // Trimmed first, so " 7 " reads 7; any other character makes the whole field unreadable.
    const qint64 number = text.trimmed().toLongLong(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

QColor ClosedCases::resultColor(const QString &result, bool settled)
{
    // Compared without regard to case: "PAYABLE" is green.
    const QString lowered = result.toLower();
    if (lowered == QLatin1String("payable") || (settled && lowered == QLatin1String("settled")))
        return GridColors::green();
    if (lowered == QLatin1String("repudiation") || (settled && lowered == QLatin1String("rejected")))
        return GridColors::red();
    if (lowered == QLatin1String("withdrawn"))
        return GridColors::grey();
    // A fixed colour of its own, not one from GridColors.
    if (lowered == QLatin1String("sub-standard"))
        return QColor::fromRgba(0xFF9C27B0);
    // Every other result, "non cooperation" and an empty text included, is orange.
    return GridColors::orange();
}
