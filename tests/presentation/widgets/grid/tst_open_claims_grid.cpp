/*
 * Tests the open-claims grid from claim lists through to the Qt model. OpenClaimsTable turns a
 * ClaimsLoaded state into ClaimGridRow values that carry cell texts, TAT day counts, pill colours
 * and row tints. ClaimsNarrowing picks the indices of rows that match a search, the menus and a
 * TAT band, and counts statistics over them. ClaimsGridDataSource shows a chosen set of indices as
 * an item model that sorts, narrows and reloads. The model tests attach QAbstractItemModelTester
 * and QSignalSpy to check that reloads emit row-level signals rather than resets, that a prepared
 * list is refused once the grid has changed, and that large lists sort on the global thread pool.
 * CountedTexts counts the cell texts made on each thread, which bounds the GUI thread's work.
 */
#include "grid_fixtures.h"

#include "presentation/widgets/grid/claims_grid_data_source.h"
#include "presentation/widgets/grid/claims_narrowing.h"
#include "presentation/widgets/grid/open_claims_table.h"
#include "support/wait_bound.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

using namespace grid_fixtures;

namespace {

// Builds a state holding one claim of the given line, with claim number T1, M1 or H1. A non-empty
// allocation text is used verbatim, so tests can feed "N/A" or malformed dates. Otherwise the date
// is `days` before today through daysAgo, so a negative count gives a future date.
ClaimsLoaded stateWith(ClaimTypes line, int days, const QString &allocation = {})
{
    const QString date = allocation.isEmpty() ? daysAgo(days) : allocation;
    ClaimsLoaded state;
    // There is no default case, so a line value outside the three enumerators leaves the state
    // with no claims.
    switch (line) {
    case ClaimTypes::tpp: state.tppClaims = {claim<TPPClaim>("T1", "Acme", "Theft", date)}; break;
    case ClaimTypes::motor: state.motorClaims = {claim<MotorClaim>("M1", "Acme", "Theft", date)}; break;
    case ClaimTypes::health: state.healthClaims = {claim<HealthClaim>("H1", "Acme", "Cashless", date)}; break;
    }
    return state;
}

// Does a linear search by key and returns -1 when no column has it. Callers index cells() with the
// result directly, so every key they pass must exist in the table.
int columnOf(const OpenClaimsTable &table, const QString &key)
{
    for (int i = 0; i < table.columns.size(); ++i) {
        if (table.columns[i].key == key)
            return i;
    }
    return -1;
}

// Builds rows against the same today() that daysAgo counts from, so a claim made `days` ago yields
// exactly that tatDays. Every caller puts a single claim in the state, which the assertion checks.
ClaimGridRow onlyRow(const OpenClaimsTable &table, const ClaimsLoaded &state)
{
    const QList<ClaimGridRow> rows = table.buildRows(state, today());
    Q_ASSERT(rows.size() == 1);
    return rows.first();
}

// Builds four TPP rows in the order ABC-12, X-2, X-3, X-4, shared by the search, menu, statistics
// and sort tests. Each claim carries one field a search or menu test aims at: a lower-case company
// and an applicant on b, an empty company and a registration number on c, and a driver on d.
QList<ClaimGridRow> searchRows()
{
    ClaimsLoaded state;
    TPPClaim a = claim<TPPClaim>("ABC-12", "Zeta", "Theft");
    TPPClaim b = claim<TPPClaim>("X-2", "acme", "Death", daysAgo(25));
    b.applicant_name = QStringLiteral("Ravi Kumar");
    // The "N/A" allocation gives c no TAT count. menusAndTAT shows that every band filter except
    // All leaves this row out.
    TPPClaim c = claim<TPPClaim>("X-3", "", "Injury", QStringLiteral("N/A"));
    c.iv_reg_no = QStringLiteral("MH12 abc");
    TPPClaim d = claim<TPPClaim>("X-4", "Acme", "Theft", daysAgo(31));
    d.driver_name = QStringLiteral("Sunil");
    state.tppClaims = {a, b, c, d};
    return OpenClaimsTable::tpp().buildRows(state, today());
}

// Builds one claim per line, each allocated 3 days ago, with enough fields set that cells() can be
// compared as a whole list. The motor and health claims get an empty type, so their type cell
// reads "N/A". The health claim's case_progress is never set, and its row reads "0%".
ClaimsLoaded cellClaims()
{
    ClaimsLoaded state;
    TPPClaim tpp = claim<TPPClaim>("T-7", "Acme", "Death", daysAgo(3));
    tpp.mact_no = QStringLiteral("MACT/9");
    tpp.court_loc = QStringLiteral("Pune");
    tpp.total_claim_amount = 250;
    tpp.case_progress = 40;
    MotorClaim motor = claim<MotorClaim>("M-7", "Acme", "", daysAgo(3));
    motor.vehicle_type = QStringLiteral("Car");
    motor.insured_name = QStringLiteral("Asha");
    motor.insured_no = 9876543210;
    motor.insured_loc = QStringLiteral("Nagpur");
    motor.date_of_loss = QStringLiteral("01/12/2026");
    motor.garage_name = QStringLiteral("City Garage");
    motor.case_progress = 55;
    HealthClaim health = claim<HealthClaim>("H-7", "Acme", "", daysAgo(3));
    health.insured_name = QStringLiteral("Meera");
    health.insured_no = 42;
    health.date_of_admission = QStringLiteral("02/12/2026");
    health.date_of_discharge = QStringLiteral("N/A");
    state.tppClaims = {tpp};
    state.motorClaims = {motor};
    state.healthClaims = {health};
    return state;
}

} // namespace

// Each `_data` slot feeds the slot of the same name through QtTest's data-driven rows, and QFETCH
// reads one row per run.
class TestOpenClaimsGrid : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tatPillsAndTints_data();
    void tatPillsAndTints();
    void cells_data();
    void cells();
    void namesAndPartOfCase_data();
    void namesAndPartOfCase();
    void progress_data();
    void progress();
    void search_data();
    void search();
    void menusAndTAT_data();
    void menusAndTAT();
    void statistics_data();
    void statistics();
    void menuOptions();
    void sortKinds_data();
    void sortKinds();
    void sortSurvivesNarrowingAndNewLists();
    void reloadAnnouncesOnlyWhatChanged_data();
    void reloadAnnouncesOnlyWhatChanged();
    void preparedListNeedsTheGridItWasPreparedFor_data();
    void preparedListNeedsTheGridItWasPreparedFor();
    void bigListSortsOnAWorkerAsASmallOneDoes_data();
    void bigListSortsOnAWorkerAsASmallOneDoes();
    void bigListSortTakesTheNewestChoice();
    void gridGoneWhileSortingLeavesNothingBehind();
};

// Fixes the band edges for each line. TPP turns orange at 20 days and red at 30, and motor turns
// orange at 5 and red at 7. The health tint changes at 7 and 10, while the health pill changes at
// 8 and 11. At zero days TPP and motor read "N/A" in grey, while health reads "0 day" in green.
// Negative counts stay green with no tint.
void TestOpenClaimsGrid::tatPillsAndTints_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("allocation"); // empty: `days` ago
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("pill");
    QTest::addColumn<QColor>("pillColor");
    QTest::addColumn<QColor>("tint");
    // `none` is a default-constructed, invalid QColor, which the rows use to mean no tint.
    const QColor green = GridColors::green(), orange = GridColors::orange(), red = GridColors::red(),
                 grey = GridColors::grey(), none, orangeTint = GridColors::orangeTint(), redTint = GridColors::redTint();
    // The line column holds plain ints, so the test converts each back with ClaimTypes(line).
    const int tpp = int(ClaimTypes::tpp), motor = int(ClaimTypes::motor), health = int(ClaimTypes::health);

    QTest::newRow("tpp 19") << tpp << "" << 19 << "19 days" << green << none;
    QTest::newRow("tpp 20") << tpp << "" << 20 << "20 days" << orange << orangeTint;
    QTest::newRow("tpp 29") << tpp << "" << 29 << "29 days" << orange << orangeTint;
    QTest::newRow("tpp 30") << tpp << "" << 30 << "30 days" << red << redTint;
    QTest::newRow("motor 4") << motor << "" << 4 << "4 days" << green << none;
    QTest::newRow("motor 5") << motor << "" << 5 << "5 days" << orange << orangeTint;
    QTest::newRow("motor 6") << motor << "" << 6 << "6 days" << orange << orangeTint;
    QTest::newRow("motor 7") << motor << "" << 7 << "7 days" << red << redTint;
    // The health pill turns a day later than the tint.
    QTest::newRow("health 7") << health << "" << 7 << "7 days" << green << orangeTint;
    QTest::newRow("health 8") << health << "" << 8 << "8 days" << orange << orangeTint;
    QTest::newRow("health 10") << health << "" << 10 << "10 days" << orange << redTint;
    QTest::newRow("health 11") << health << "" << 11 << "11 days" << red << redTint;
    QTest::newRow("tpp one day") << tpp << "" << 1 << "1 day" << green << none;
    QTest::newRow("tpp today") << tpp << "" << 0 << "N/A" << grey << none;
    QTest::newRow("motor today") << motor << "" << 0 << "N/A" << grey << none;
    QTest::newRow("health today") << health << "" << 0 << "0 day" << green << none;
    QTest::newRow("tpp N/A") << tpp << "N/A" << 0 << "N/A" << grey << none;
    QTest::newRow("health N/A") << health << "N/A" << 0 << "0 day" << green << none;
    // No such day: 0 days, never 2 March.
    QTest::newRow("tpp 31/02") << tpp << "31/02/2026" << 0 << "N/A" << grey << none;
    // For health, a year-first text is not read as a date: tatDays stays 0 and the pill reads "0
    // day".
    QTest::newRow("health ISO text") << health << "2026-05-01" << 0 << "0 day" << green << none;
    QTest::newRow("tomorrow") << tpp << "" << -1 << "-1 days" << green << none;
    QTest::newRow("two days ahead") << motor << "" << -2 << "-2 days" << green << none;
    // The two-digit year is taken as written, giving QDate(24, 1, 5). The expected count and pill
    // text are computed from today() when the test runs, so the row holds on any day. The very
    // large count lands in red for both pill and tint.
    QTest::newRow("two-digit year far out") << tpp << "05/01/24" << int(QDate(24, 1, 5).daysTo(today()))
                                            << QString::number(QDate(24, 1, 5).daysTo(today())) + " days" << red
                                            << redTint;
}

// Checks all four outputs of one row. tatDays must equal the input days, including 0 for an
// allocation that is not a readable date.
void TestOpenClaimsGrid::tatPillsAndTints()
{
    QFETCH(int, line);
    QFETCH(QString, allocation);
    QFETCH(int, days);
    QFETCH(QString, pill);
    QFETCH(QColor, pillColor);
    QFETCH(QColor, tint);
    const OpenClaimsTable table = OpenClaimsTable::of(ClaimTypes(line));
    const ClaimGridRow row = onlyRow(table, stateWith(ClaimTypes(line), days, allocation));
    QCOMPARE(row.tatDays, qint64(days));
    QCOMPARE(row.cells()[columnOf(table, "tat")], pill);
    QCOMPARE(row.pill, pillColor);
    QCOMPARE(row.tint, tint);
}

// Lists the expected cells in column order: 11 for TPP, 14 for motor and 12 for health. Claim
// numbers gain a leading "#". The TPP amount 250 prints as "250.0". No investigators gives an
// empty names cell and "0/0" for Part of Case.
void TestOpenClaimsGrid::cells_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<QStringList>("cells");
    QTest::newRow("tpp") << int(ClaimTypes::tpp)
                         << QStringList{"#T-7", "Acme", "MACT/9", "Death", "Pune", "250.0", "", "0/0", "3 days",
                                        "40%", "View Details"};
    QTest::newRow("motor: empty type reads N/A")
        << int(ClaimTypes::motor)
        << QStringList{"#M-7", "N/A", "Acme", "Car", "Asha", "9876543210", "Nagpur", "01/12/2026", "", "0/0",
                       "City Garage", "3 days", "55%", "View Details"};
    // A health claim without progress shows 0%.
    QTest::newRow("health: empty type reads N/A, no progress")
        << int(ClaimTypes::health)
        << QStringList{"#H-7", "Acme", "N/A", "Meera", "42", "02/12/2026", "N/A", "", "0/0", "3 days", "0%",
                       "View Details"};
}

void TestOpenClaimsGrid::cells()
{
    QFETCH(int, line);
    QFETCH(QStringList, cells);
    const OpenClaimsTable table = OpenClaimsTable::of(ClaimTypes(line));
    // The column count is checked first, so a length mismatch is reported as such rather than as a
    // list difference.
    QCOMPARE(table.columns.size(), cells.size());
    QCOMPARE(onlyRow(table, cellClaims()).cells(), cells);
}

// Names are the distinct, trimmed investigator names joined with ", ", with blank names dropped.
// Part of Case reads done/total over the tabs counted as active. For example, driver and insured
// tabs both active, with driver_tab set, give "1/2". Three distinct active tabs with none done
// give "0/3".
void TestOpenClaimsGrid::namesAndPartOfCase_data()
{
    QTest::addColumn<ClaimRows>("investigators");
    QTest::addColumn<bool>("driverDone");
    QTest::addColumn<QString>("names");
    QTest::addColumn<QString>("partOfCase");
    const QString driver = QStringLiteral("Driver Tab"), insured = QStringLiteral("Insured Tab");

    QTest::newRow("none") << ClaimRows{} << false << "" << "0/0";
    QTest::newRow("two active tabs, one done")
        << ClaimRows{investigator("Ravi", driver, "active"), investigator("Anil", insured, "active")} << true
        << "Ravi, Anil" << "1/2";
    // Names read the status trimmed in any case; Part of Case only "active".
    QTest::newRow("Active with a blank names but does not count")
        << ClaimRows{investigator(" Ravi ", driver, "Active ")} << true << "Ravi" << "0/0";
    QTest::newRow("a later row of the tab replaces the earlier")
        << ClaimRows{investigator("Ravi", driver, "active"), investigator("Ravi", driver, "inactive")} << true
        << "Ravi" << "0/0";
    QTest::newRow("repeated names once, empty names dropped")
        << ClaimRows{investigator("Ravi", driver, "active"), investigator("Ravi", insured, "active"),
                     investigator("  ", "Spot Tab", "active")}
        << false << "Ravi" << "0/3";
    QTest::newRow("a tab the line does not know")
        << ClaimRows{investigator("Ravi", "Pharmacy Tab", "active")} << false << "Ravi" << "0/0";
    // Replaces the second cell, the tab, with a number. The case below shows that such a row, a
    // four-cell row and a non-row value add nothing to Part of Case.
    Json numeric = investigator("Ravi", driver, "active");
    numeric[1] = 7;
    const Json shortRow = RowCells::make({"Ravi", driver, "01/12/2026", "10:00"});
    QTest::newRow("short rows and number cells are skipped")
        << ClaimRows{numeric, shortRow, Json("not a row")} << true << "Ravi" << "0/0";
}

// Only the driver_tab flag is set here, so the done count can be at most one, from the Driver Tab.
void TestOpenClaimsGrid::namesAndPartOfCase()
{
    QFETCH(ClaimRows, investigators);
    QFETCH(bool, driverDone);
    QFETCH(QString, names);
    QFETCH(QString, partOfCase);
    ClaimsLoaded state;
    TPPClaim tpp = claim<TPPClaim>("T1");
    tpp.investigators = investigators;
    tpp.driver_tab = driverDone;
    state.tppClaims = {tpp};
    const OpenClaimsTable table = OpenClaimsTable::tpp();
    const ClaimGridRow row = onlyRow(table, state);
    QCOMPARE(row.cells()[columnOf(table, "investigator_name")], names);
    QCOMPARE(row.cells()[columnOf(table, "part_of_case")], partOfCase);
}

// case_progress is clamped to 0..100 for both the bar and the text. For example, 140 gives 100 and
// "100%", and -5 gives 0 and "0%".
void TestOpenClaimsGrid::progress_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<int>("bar");
    QTest::addColumn<QString>("text");
    QTest::newRow("inside") << qint64(55) << 55 << "55%";
    QTest::newRow("above 100") << qint64(140) << 100 << "100%";
    QTest::newRow("below 0") << qint64(-5) << 0 << "0%";
}

void TestOpenClaimsGrid::progress()
{
    QFETCH(qint64, value);
    QFETCH(int, bar);
    QFETCH(QString, text);
    ClaimsLoaded state;
    MotorClaim motor = claim<MotorClaim>("M1");
    motor.case_progress = value;
    state.motorClaims = {motor};
    const OpenClaimsTable table = OpenClaimsTable::motor();
    const ClaimGridRow row = onlyRow(table, state);
    QCOMPARE(row.progress, bar);
    QCOMPARE(row.cells()[columnOf(table, "progress")], text);
    // The model hands the bar its share and the eye's text to readers.
    ClaimsGridDataSource source(table.columns);
    source.setRows({row}, {0});
    const QModelIndex cell = source.index(0, columnOf(table, "progress"));
    QCOMPARE(cell.data(ClaimsGridDataSource::ProgressRole).toInt(), bar);
    QCOMPARE(cell.data(Qt::AccessibleTextRole).toString(), text);
}

// The search is a case-insensitive substring match over several fields. "abc" finds ABC-12 by its
// claim number and X-3 by its registration number "MH12 abc". "ACME" finds both "acme" (X-2) and
// "Acme" (X-4). The query is not trimmed, and results keep the input order.
void TestOpenClaimsGrid::search_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("lower case finds upper") << "abc" << QStringList{"ABC-12", "X-3"};
    QTest::newRow("a trailing blank is kept") << "abc " << QStringList{};
    QTest::newRow("company") << "ACME" << QStringList{"X-2", "X-4"};
    QTest::newRow("applicant") << "ravi" << QStringList{"X-2"};
    QTest::newRow("driver") << "sun" << QStringList{"X-4"};
    QTest::newRow("nothing") << "zzz" << QStringList{};
}

void TestOpenClaimsGrid::search()
{
    QFETCH(QString, query);
    QFETCH(QStringList, found);
    const QList<ClaimGridRow> rows = searchRows();
    ClaimsCriteria criteria;
    criteria.search = query;
    QStringList numbers;
    // narrow returns indices into `rows`, which are mapped back to claim numbers for the
    // comparison.
    for (const qsizetype index : ClaimsNarrowing::narrow(rows, criteria, TATBands::of(ClaimTypes::tpp)))
        numbers.append(rows[index].claimNo);
    QCOMPARE(numbers, found);
}

// Unlike the search, the company menu matches exactly: "Acme" finds only X-4, and the empty
// company is a value that finds X-3. With TPP bands, X-2 at 25 days is close to TAT and X-4 at 31
// days is out of TAT. The last case finds nothing because X-2, the "acme" claim, is not of type
// Theft.
void TestOpenClaimsGrid::menusAndTAT_data()
{
    QTest::addColumn<QString>("company"); // "-": none chosen
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("tat"); // -1: none
    QTest::addColumn<QStringList>("found");
    QTest::newRow("nothing narrows") << "-" << "-" << -1 << QStringList{"ABC-12", "X-2", "X-3", "X-4"};
    QTest::newRow("company is exact") << "Acme" << "-" << -1 << QStringList{"X-4"};
    QTest::newRow("empty company is a value") << "" << "-" << -1 << QStringList{"X-3"};
    QTest::newRow("type") << "-" << "Theft" << -1 << QStringList{"ABC-12", "X-4"};
    QTest::newRow("In TAT leaves out N/A") << "-" << "-" << int(TATStatus::inTAT) << QStringList{"ABC-12"};
    QTest::newRow("Close to TAT") << "-" << "-" << int(TATStatus::closeToTAT) << QStringList{"X-2"};
    QTest::newRow("Out of TAT") << "-" << "-" << int(TATStatus::outOfTAT) << QStringList{"X-4"};
    QTest::newRow("All keeps N/A") << "-" << "-" << int(TATStatus::all) << QStringList{"ABC-12", "X-2", "X-3", "X-4"};
    QTest::newRow("company, type and band together") << "Acme" << "Theft" << int(TATStatus::outOfTAT)
                                                     << QStringList{"X-4"};
    QTest::newRow("a company hidden by the type") << "acme" << "Theft" << -1 << QStringList{};
}

void TestOpenClaimsGrid::menusAndTAT()
{
    QFETCH(QString, company);
    QFETCH(QString, type);
    QFETCH(int, tat);
    QFETCH(QStringList, found);
    const QList<ClaimGridRow> rows = searchRows();
    ClaimsCriteria criteria;
    if (company != QLatin1String("-"))
        criteria.company = company;
    if (type != QLatin1String("-"))
        criteria.type = type;
    // Criteria fields left untouched apply no narrowing, as the "nothing narrows" row shows.
    if (tat >= 0)
        criteria.tat = TATStatus(tat);
    QStringList numbers;
    for (const qsizetype index : ClaimsNarrowing::narrow(rows, criteria, TATBands::of(ClaimTypes::tpp)))
        numbers.append(rows[index].claimNo);
    QCOMPARE(numbers, found);
}

// The three counts read as total, close to TAT and out of TAT. With an empty search the counts
// cover every row whatever the menus. With a search they cover the narrowed rows, menus included.
// For example, "x-" with Acme leaves only X-4, which gives {1, 0, 1}.
void TestOpenClaimsGrid::statistics_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("company");
    QTest::addColumn<ClaimStatistics>("expected");
    // Rows: today, 25 days (close), N/A, 31 days (out).
    QTest::newRow("everything") << "" << "-" << ClaimStatistics{4, 1, 1};
    QTest::newRow("a menu alone changes nothing") << "" << "Acme" << ClaimStatistics{4, 1, 1};
    QTest::newRow("a search counts the narrowed rows") << "x-" << "-" << ClaimStatistics{3, 1, 1};
    QTest::newRow("search and menu") << "x-" << "Acme" << ClaimStatistics{1, 0, 1};
    QTest::newRow("N/A counts as open only") << "x-3" << "-" << ClaimStatistics{1, 0, 0};
}

void TestOpenClaimsGrid::statistics()
{
    QFETCH(QString, search);
    QFETCH(QString, company);
    QFETCH(ClaimStatistics, expected);
    const QList<ClaimGridRow> rows = searchRows();
    ClaimsCriteria criteria;
    criteria.search = search;
    if (company != QLatin1String("-"))
        criteria.company = company;
    const TATBands bands = TATBands::of(ClaimTypes::tpp);
    const auto narrowed = ClaimsNarrowing::narrow(rows, criteria, bands);
    // statistics receives the full rows, the narrowed indices and the search text, since the
    // search text decides which of the two sets it counts.
    QCOMPARE(ClaimsNarrowing::statistics(rows, narrowed, search, bands), expected);
}

// "Acme" and "acme" stay separate entries. Theft, held by two claims, is listed once.
void TestOpenClaimsGrid::menuOptions()
{
    const ClaimMenuOptions options = ClaimsNarrowing::menuOptions(searchRows());
    // Distinct, capitals before small letters, the empty company first.
    QCOMPARE(options.companies, (QStringList{"", "Acme", "Zeta", "acme"}));
    QCOMPARE(options.types, (QStringList{"Death", "Injury", "Theft"}));
}

// A is 9 days with 90.5 and progress 5. B is 100 days with 1500 and progress 20. C is 2 days with
// 250 and progress 140.
void TestOpenClaimsGrid::sortKinds_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QStringList>("order");
    // Amounts sort as the text they show: 90.5 after 250.0 and 1500.0.
    QTest::newRow("amount as text") << "total_claim_amount" << false << QStringList{"#B", "#C", "#A"};
    QTest::newRow("amount as text, descending") << "total_claim_amount" << true << QStringList{"#A", "#C", "#B"};
    // TAT sorts numerically: C (2) before A (9) before B (100). Progress uses the clamped value,
    // so C (100) leads B (20) and A (5) when descending.
    QTest::newRow("TAT as a number") << "tat" << false << QStringList{"#C", "#A", "#B"};
    QTest::newRow("progress as a number, descending") << "progress" << true << QStringList{"#C", "#B", "#A"};
    QTest::newRow("claim numbers with their #") << "claim_no" << false << QStringList{"#A", "#B", "#C"};
    // The Actions column ignores sort requests, so the rows keep their input order A, B, C.
    QTest::newRow("Actions do not sort") << "actions" << false << QStringList{"#A", "#B", "#C"};
}

void TestOpenClaimsGrid::sortKinds()
{
    QFETCH(QString, key);
    QFETCH(bool, descending);
    QFETCH(QStringList, order);
    ClaimsLoaded state;
    TPPClaim a = claim<TPPClaim>("A", "Acme", "Theft", daysAgo(9));
    a.total_claim_amount = 90.5;
    a.case_progress = 5;
    TPPClaim b = claim<TPPClaim>("B", "Acme", "Theft", daysAgo(100));
    b.total_claim_amount = 1500;
    b.case_progress = 20;
    TPPClaim c = claim<TPPClaim>("C", "Acme", "Theft", daysAgo(2));
    c.total_claim_amount = 250;
    c.case_progress = 140;
    state.tppClaims = {a, b, c};
    const OpenClaimsTable table = OpenClaimsTable::tpp();
    ClaimsGridDataSource source(table.columns);
    // The tester checks the model's invariants on every signal it emits, including those emitted
    // during the sort.
    QAbstractItemModelTester tester(&source, QAbstractItemModelTester::FailureReportingMode::QtTest);
    source.setRows(table.buildRows(state, today()), {0, 1, 2});
    source.sort(columnOf(table, key), descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    QStringList shown;
    for (int row = 0; row < source.rowCount(); ++row)
        shown.append(source.index(row, 0).data().toString());
    QCOMPARE(shown, order);
}

// Sorted by TAT descending, the rows read X-4 (31 days), X-2 (25), ABC-12, then X-3 with no count.
// The test then checks that narrowing and a new list keep the chosen sort, and that the row
// colours follow the rows.
void TestOpenClaimsGrid::sortSurvivesNarrowingAndNewLists()
{
    const OpenClaimsTable table = OpenClaimsTable::tpp();
    ClaimsGridDataSource source(table.columns);
    QAbstractItemModelTester tester(&source, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QList<ClaimGridRow> rows = searchRows();
    source.setRows(rows, {0, 1, 2, 3});
    const int tat = columnOf(table, "tat");
    source.sort(tat, Qt::DescendingOrder);
    const auto numbers = [&source] {
        QStringList shown;
        for (int row = 0; row < source.rowCount(); ++row)
            shown.append(source.rowAt(row)->claimNo);
        return shown;
    };
    QCOMPARE(numbers(), (QStringList{"X-4", "X-2", "ABC-12", "X-3"}));
    // One reset per narrowing, the order kept.
    QSignalSpy resets(&source, &QAbstractItemModel::modelReset);
    // Shows only source rows 0 and 3, ABC-12 and X-4, which stay in TAT-descending order.
    source.setShown({0, 3});
    QCOMPARE(resets.size(), 1);
    QCOMPARE(numbers(), (QStringList{"X-4", "ABC-12"}));
    // The new list holds ABC-12 and X-2. The sort column survives, so X-2 (25 days) comes first.
    source.setRows(rows.mid(0, 2), {0, 1});
    QCOMPARE(source.sortColumn(), tat);
    QCOMPARE(numbers(), (QStringList{"X-2", "ABC-12"}));
    // X-2 at 25 days is in the TPP close-to-TAT band: its pill and tint are orange, and ABC-12 has
    // no background at all.
    QCOMPARE(source.index(0, tat).data(ClaimsGridDataSource::PillColorRole).value<QColor>(), GridColors::orange());
    QCOMPARE(source.index(0, 0).data(Qt::BackgroundRole).value<QColor>(), GridColors::orangeTint());
    QVERIFY(!source.index(1, 0).data(Qt::BackgroundRole).isValid());
}

namespace {
// "A:3" is claim A allocated 3 days ago; "A:3:Zeta" also of company Zeta.
ClaimsLoaded tppList(const QStringList &specs)
{
    // Every claim is of type Theft, and the company defaults to Acme. Each spec must carry a days
    // part, because parts[1] is read without a check.
    ClaimsLoaded state;
    for (const QString &spec : specs) {
        const QStringList parts = spec.split(QLatin1Char(':'));
        state.tppClaims.append(claim<TPPClaim>(parts[0], parts.value(2, QStringLiteral("Acme")), "Theft",
                                               daysAgo(parts[1].toInt())));
    }
    return state;
}

// Lists every index 0..n-1, which tells the model to show every row.
QList<qsizetype> allOf(const QList<ClaimGridRow> &rows)
{
    QList<qsizetype> all;
    for (qsizetype i = 0; i < rows.size(); ++i)
        all.append(i);
    return all;
}
} // namespace

// Rows are matched by claim number. One signal is counted per contiguous run. For example, in "two
// runs" A changes company while C changes company and D its count; C and D are adjacent, so two
// dataChanged signals result. Removing B, C and E gives the runs {B, C} and {E}, which is two
// removals.
void TestOpenClaimsGrid::reloadAnnouncesOnlyWhatChanged_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<bool>("byTAT");
    QTest::addColumn<QStringList>("shown");
    // Signals: removals, insertions, changes (one per run) and layout changes.
    QTest::addColumn<QList<int>>("announced");
    const QStringList abc{"A:1", "B:2", "C:3"};
    QTest::newRow("same list") << abc << abc << false << QStringList{"A", "B", "C"} << QList<int>{0, 0, 0, 0};
    QTest::newRow("one value") << abc << QStringList{"A:1", "B:2:Zeta", "C:3"} << false << QStringList{"A", "B", "C"}
                               << QList<int>{0, 0, 1, 0};
    QTest::newRow("two runs") << QStringList{"A:1", "B:2", "C:3", "D:4"}
                              << QStringList{"A:1:Z", "B:2", "C:3:Z", "D:9"} << false
                              << QStringList{"A", "B", "C", "D"} << QList<int>{0, 0, 2, 0};
    QTest::newRow("removed runs") << QStringList{"A:1", "B:2", "C:3", "D:4", "E:5"} << QStringList{"A:1", "D:4"}
                                  << false << QStringList{"A", "D"} << QList<int>{2, 0, 0, 0};
    QTest::newRow("inserted runs") << QStringList{"A:1", "D:4"} << QStringList{"A:1", "B:2", "C:3", "D:4", "E:5"}
                                   << false << QStringList{"A", "B", "C", "D", "E"} << QList<int>{0, 2, 0, 0};
    // In this case B goes (one removal), X and Y arrive at separate places (two insertions) and C
    // changes company (one change).
    QTest::newRow("removed, inserted, changed")
        << abc << QStringList{"X:1", "A:1", "C:3:Z", "Y:1"} << false << QStringList{"X", "A", "C", "Y"}
        << QList<int>{1, 2, 1, 0};
    QTest::newRow("repeated numbers") << QStringList{"A:1", "A:2", "B:3"} << QStringList{"A:1", "B:3"} << false
                                      << QStringList{"A", "B"} << QList<int>{1, 0, 0, 0};
    QTest::newRow("to empty") << abc << QStringList{} << false << QStringList{} << QList<int>{1, 0, 0, 0};
    QTest::newRow("from empty") << QStringList{} << abc << false << QStringList{"A", "B", "C"} << QList<int>{0, 1, 0, 0};
    // Sorted by TAT, descending: a new count moves its row.
    QTest::newRow("moved by a new count") << abc << QStringList{"A:5", "B:2", "C:3"} << true
                                          << QStringList{"A", "C", "B"} << QList<int>{0, 0, 1, 1};
}

void TestOpenClaimsGrid::reloadAnnouncesOnlyWhatChanged()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(bool, byTAT);
    QFETCH(QStringList, shown);
    QFETCH(QList<int>, announced);
    const OpenClaimsTable table = OpenClaimsTable::tpp();
    ClaimsGridDataSource source(table.columns);
    // The tester watches every incremental signal, so a wrongly sized removal or insertion fails
    // the test at once.
    QAbstractItemModelTester tester(&source, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QList<ClaimGridRow> old = table.buildRows(tppList(before), today());
    source.setRows(old, allOf(old));
    if (byTAT)
        source.sort(columnOf(table, "tat"), Qt::DescendingOrder);
    // Each shown row, held as a view holds its current cell.
    QList<std::pair<QPersistentModelIndex, QString>> held;
    for (int row = 0; row < source.rowCount(); ++row)
        held.append({QPersistentModelIndex(source.index(row, 1)), source.rowAt(row)->claimNo});

    QSignalSpy resets(&source, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&source, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&source, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&source, &QAbstractItemModel::dataChanged);
    QSignalSpy layouts(&source, &QAbstractItemModel::layoutChanged);
    const QList<ClaimGridRow> fresh = table.buildRows(tppList(after), today());
    source.setRows(fresh, allOf(fresh));

    // A reload must be announced in pieces, never by a reset.
    QCOMPARE(resets.size(), 0);
    QCOMPARE((QList<int>{int(removed.size()), int(inserted.size()), int(changed.size()), int(layouts.size())}), announced);
    QStringList numbers;
    for (int row = 0; row < source.rowCount(); ++row)
        numbers.append(source.rowAt(row)->claimNo);
    QCOMPARE(numbers, shown);
    // The shown values are the new ones.
    for (int row = 0; row < source.rowCount(); ++row) {
        // `source` is the row's index in the list last passed to setRows, which locates the fresh
        // row the cells must match.
        const qsizetype at = source.rowAt(row)->source;
        QCOMPARE(source.index(row, 1).data().toString(), fresh[at].cells().value(1));
        QCOMPARE(source.index(row, columnOf(table, "tat")).data().toString(), fresh[at].cells().value(columnOf(table, "tat")));
    }
    // A held row that stayed still points at its claim; one that went is gone.
    for (const auto &[index, number] : held) {
        if (index.isValid())
            QCOMPARE(source.rowAt(index.row())->claimNo, number);
        // A claim number held twice, such as A in "repeated numbers", is not checked for validity,
        // since either of the held indices may be the one that went.
        const bool once = std::count_if(held.cbegin(), held.cend(), [&](const auto &h) { return h.second == number; }) == 1;
        if (once)
            QCOMPARE(index.isValid(), shown.contains(number));
    }
}

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestOpenClaimsGrid)
#include "tst_open_claims_grid.moc"

void TestOpenClaimsGrid::preparedListNeedsTheGridItWasPreparedFor_data()
{
    // Names what changes in the grid between prepare() and take(). An empty value means nothing
    // changes.
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("nothing") << QString();
    QTest::newRow("narrowed") << QStringLiteral("narrowed");
    QTest::newRow("sorted") << QStringLiteral("sorted");
    QTest::newRow("another list") << QStringLiteral("another list");
}

void TestOpenClaimsGrid::preparedListNeedsTheGridItWasPreparedFor()
{
    QFETCH(QString, meanwhile);
    const OpenClaimsTable table = OpenClaimsTable::tpp();
    ClaimsGridDataSource source(table.columns);
    QAbstractItemModelTester tester(&source, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QList<ClaimGridRow> old = table.buildRows(tppList({"A:1", "B:2", "C:3"}), today());
    source.setRows(old, allOf(old));
    const QList<ClaimGridRow> fresh = table.buildRows(tppList({"A:1", "B:2:Zeta", "D:4"}), today());
    // prepare() works from the grid's basis at this moment, which holds the columns, the sort and
    // the list, and does not touch the model. take() accepts the result only while that basis
    // still holds.
    ClaimsGridDataSource::Prepared prepared = ClaimsGridDataSource::prepare(source.basis(), fresh, allOf(fresh));
    if (meanwhile == QLatin1String("narrowed"))
        source.setShown({0, 2});
    else if (meanwhile == QLatin1String("sorted"))
        source.sort(columnOf(table, "tat"), Qt::DescendingOrder);
    else if (meanwhile == QLatin1String("another list"))
        source.setRows(old.mid(0, 2), {0, 1});
    const auto numbers = [&source] {
        QStringList shown;
        for (int row = 0; row < source.rowCount(); ++row)
            shown.append(source.rowAt(row)->claimNo);
        return shown;
    };
    const QStringList before = numbers();

    QSignalSpy removed(&source, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&source, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&source, &QAbstractItemModel::dataChanged);
    QSignalSpy layouts(&source, &QAbstractItemModel::layoutChanged);
    // take() consumes the prepared value. If the grid was narrowed, sorted or given another list
    // meanwhile, take() returns false and leaves the model untouched.
    const bool taken = source.take(std::move(prepared));
    QCOMPARE(taken, meanwhile.isEmpty());
    if (!taken) {
        // Refused whole: the grid shows what it showed.
        QCOMPARE(numbers(), before);
        QCOMPARE(removed.size() + inserted.size() + changed.size() + layouts.size(), 0);
        return;
    }
    // Against A, B, C, the new list drops C, adds D and changes B's company, so exactly one
    // removal, one insertion and one change are announced.
    QCOMPARE(numbers(), (QStringList{"A", "B", "D"}));
    QCOMPARE((QList<int>{int(removed.size()), int(inserted.size()), int(changed.size())}), (QList<int>{1, 1, 1}));
    QCOMPARE(source.index(1, 1).data().toString(), QStringLiteral("Zeta"));
}

namespace {
// A list big enough to be sorted on a worker.
constexpr int kBigList = ClaimsGridDataSource::kOffThreadFrom + 400;

// Reads the claim numbers in view order, without the "#".
QStringList shownNumbers(const ClaimsGridDataSource &source)
{
    QStringList numbers;
    for (int row = 0; row < source.rowCount(); ++row)
        numbers.append(source.rowAt(row)->claimNo);
    return numbers;
}

// The claim numbers the small-list path shows for `shown` of `rows` in that
// sort, made from rows of their own.
QStringList sortedOnTheGuiThread(const QList<ClaimGridRow> &rows, const QList<qsizetype> &shown, int column,
                                 Qt::SortOrder order)
{
    // Only the columns and the sort are set, so prepare() here orders the rows synchronously
    // against an empty grid. prepared.visible then gives the reference order.
    ClaimsGridDataSource::Basis basis;
    basis.columns = OpenClaimsTable::tpp().columns;
    basis.sortColumn = column;
    basis.sortOrder = order;
    const ClaimsGridDataSource::Prepared prepared = ClaimsGridDataSource::prepare(basis, rows, shown);
    QStringList numbers;
    for (const qsizetype index : prepared.visible)
        numbers.append(rows[index].claimNo);
    return numbers;
}

// Waits until the rows are in the order chosen and no sort is left to end.
bool settled(const ClaimsGridDataSource &source)
{
    // Each round waits up to kWaitBoundMs for the sort flag to clear, drains the global pool, and
    // processes events so that a finished job's results reach the model. Repeating catches a sort
    // that begins after an earlier one is delivered. A timeout returns false.
    for (int round = 0; round < 3; ++round) {
        if (!QTest::qWaitFor([&source] { return !source.isSorting(); }, kWaitBoundMs))
            return false;
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
    return !source.isSorting();
}
} // namespace

void TestOpenClaimsGrid::bigListSortsOnAWorkerAsASmallOneDoes_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("descending");
    QTest::newRow("investigators as text") << "investigator_name" << false;
    QTest::newRow("investigators as text, descending") << "investigator_name" << true;
    QTest::newRow("amount as text") << "total_claim_amount" << false;
    QTest::newRow("TAT as a number, descending") << "tat" << true;
    QTest::newRow("progress as a number") << "progress" << false;
}

void TestOpenClaimsGrid::bigListSortsOnAWorkerAsASmallOneDoes()
{
    QFETCH(QString, key);
    QFETCH(bool, descending);
    const OpenClaimsTable table = OpenClaimsTable::tpp();
    const int column = columnOf(table, key);
    const Qt::SortOrder order = descending ? Qt::DescendingOrder : Qt::AscendingOrder;
    // The counted list is the one under test. The reference order is built from a separate,
    // uncounted list, so computing it adds nothing to the counters.
    const CountedTexts counted;
    const QList<ClaimGridRow> rows = counted.counting(table.buildRows(variedTppList(kBigList), today()));
    // Every third row narrowed away.
    QList<qsizetype> shown;
    // Hides every third row, at indices 0, 3, 6 and so on, so the worker sorts a narrowed subset.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i % 3 != 0)
            shown.append(i);
    }
    ClaimsGridDataSource source(table.columns);
    QAbstractItemModelTester tester(&source, QAbstractItemModelTester::FailureReportingMode::QtTest);
    source.setRows(rows, shown);
    const QStringList before = shownNumbers(source);
    const QStringList expected =
        sortedOnTheGuiThread(table.buildRows(variedTppList(kBigList), today()), shown, column, order);
    // Requires the sort to change the order, otherwise the later comparisons would pass without
    // any sort.
    QVERIFY(expected != before);

    source.sort(column, order);
    // The header shows the choice at once; the rows keep their order until
    // the new one is ready.
    QCOMPARE(source.sortColumn(), column);
    QCOMPARE(source.sortOrder(), order);
    QCOMPARE(shownNumbers(source), before);
    QVERIFY(QTest::qWaitFor([&] { return shownNumbers(source) == expected; }, kWaitBoundMs));
    QVERIFY(settled(source));
    QCOMPARE(shownNumbers(source), expected);
    // The GUI thread made the texts of no more rows than the model tester
    // reads (sorting there makes all 2,400), and the worker left the rows'
    // own texts alone: the GUI thread makes a row's when it needs them.
    const int onGui = counted.cellsOnGui->load();
    QVERIFY2(onGui < 10, qPrintable(QString::number(onGui)));
    // Reading a cell of row 500 makes that row's texts on the GUI thread exactly once, which
    // raises the counter by one.
    QVERIFY(!source.index(500, column).data().toString().isEmpty());
    QCOMPARE(counted.cellsOnGui->load(), onGui + 1);
}

void TestOpenClaimsGrid::bigListSortTakesTheNewestChoice()
{
    const OpenClaimsTable table = OpenClaimsTable::tpp();
    const int tat = columnOf(table, "tat");
    const int investigator = columnOf(table, "investigator_name");
    const int amount = columnOf(table, "total_claim_amount");
    const CountedTexts counted;
    // The plain list is an uncounted twin that serves only to compute reference orders.
    const QList<ClaimGridRow> rows = counted.counting(table.buildRows(variedTppList(kBigList), today()));
    const QList<ClaimGridRow> plain = table.buildRows(variedTppList(kBigList), today());
    ClaimsGridDataSource source(table.columns);
    QAbstractItemModelTester tester(&source, QAbstractItemModelTester::FailureReportingMode::QtTest);
    source.setRows(rows, allOf(rows));

    // Clicked three times before the first order is ready: the last choice shows.
    source.sort(tat, Qt::AscendingOrder);
    source.sort(investigator, Qt::DescendingOrder);
    source.sort(investigator, Qt::AscendingOrder);
    QVERIFY(settled(source));
    QCOMPARE(source.sortColumn(), investigator);
    QCOMPARE(source.sortOrder(), Qt::AscendingOrder);
    QCOMPARE(shownNumbers(source), sortedOnTheGuiThread(plain, allOf(plain), investigator, Qt::AscendingOrder));
    // No more texts made on the GUI thread than the model tester reads.
    QVERIFY2(counted.cellsOnGui->load() < 10, qPrintable(QString::number(counted.cellsOnGui->load())));

    // The other way round by the same column orders the texts made for it:
    // no more are made than the model tester reads.
    const int made = counted.cells->load();
    source.sort(investigator, Qt::DescendingOrder);
    QVERIFY(settled(source));
    QCOMPARE(shownNumbers(source), sortedOnTheGuiThread(plain, allOf(plain), investigator, Qt::DescendingOrder));
    QVERIFY2(counted.cells->load() - made < 10, qPrintable(QString::number(counted.cells->load() - made)));

    // A new list taken while a sort runs shows in the order chosen.
    source.sort(amount, Qt::AscendingOrder);
    // The list is replaced while an amount sort is still running, and the settled order must be
    // the new list sorted by amount.
    const QList<ClaimGridRow> fresh = table.buildRows(variedTppList(kBigList + 5, 3), today());
    source.setRows(fresh, allOf(fresh));
    QVERIFY(settled(source));
    QCOMPARE(shownNumbers(source), sortedOnTheGuiThread(table.buildRows(variedTppList(kBigList + 5, 3), today()),
                                                        allOf(fresh), amount, Qt::AscendingOrder));
}

void TestOpenClaimsGrid::gridGoneWhileSortingLeavesNothingBehind()
{
    const OpenClaimsTable table = OpenClaimsTable::tpp();
    const CountedTexts counted;
    {
        QList<ClaimGridRow> rows = counted.counting(table.buildRows(variedTppList(kBigList), today()));
        const QList<qsizetype> all = allOf(rows);
        // The rows are moved into the model, so the test keeps no copy of its own. Only the model
        // and its sort job then hold them.
        auto source = std::make_unique<ClaimsGridDataSource>(table.columns);
        source->setRows(std::move(rows), all);
        source->sort(columnOf(table, "investigator_name"), Qt::AscendingOrder);
        // The model is destroyed at the end of this scope while the worker sort is still running.
        QVERIFY(source->isSorting());
    }
    // The pool is drained on both sides of processEvents, so that work finishing on either thread
    // has ended before the check.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QThreadPool::globalInstance()->waitForDone();
    // The sort's copy of the rows went with its job: nothing holds them.
    QVERIFY(counted.last->expired());
}
