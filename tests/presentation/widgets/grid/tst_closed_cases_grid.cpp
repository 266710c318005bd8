/*
 * Tests the closed-cases grid for the motor, health and TPP lines. ClosedCasesTable builds display
 * rows from a ClaimsLoaded state, ClosedCases::passes narrows them by a ClosedCasesFilter, and
 * ClaimsGridDataSource shows a chosen list of row indexes as a Qt item model. Small fixture states
 * are built so that each filter edge case is met by at least one claim, and table-driven cases
 * pair a line and a filter with the claim numbers expected to pass, in build order. Further tests
 * cover date and TAT text, cell formatting, result colours, statistic card counts, menu options,
 * and the model under sort and row changes.
 */
#include "presentation/widgets/grid/claims_grid_data_source.h"
#include "presentation/widgets/grid/closed_cases_table.h"

#include <QAbstractItemModelTester>
#include <QTest>

namespace {

// Json array of strings, one per cell; an empty list makes an empty row.
Json row(std::initializer_list<const char *> cells)
{
    Json list = Json::array();
    for (const char *cell : cells)
        list.push_back(cell);
    return list;
}

// Sets only the fields the filter and cell tests read; the rest keep their defaults.
MotorClaim motorClaim(const QString &number, const QString &company, const QString &type, const QString &result,
                      qint64 progress, ClaimRows investigators, const QString &allocation, const QString &close)
{
    MotorClaim claim;
    claim.claim_no = number;
    claim.company = company;
    claim.case_type = type;
    claim.case_result = result;
    claim.final_progress_at_close = progress;
    claim.investigators = std::move(investigators);
    claim.allocation_date = allocation;
    claim.case_close_date = close;
    return claim;
}

// Five closed OD claims that between them meet every edge of the filter.
ClaimsLoaded motorState()
{
    ClaimsLoaded state;
    // M1: the name is in the first cell and marked inactive, which the investigator filter still
    // matches; it closes five days after allocation, at progress 40.
    MotorClaim m1 = motorClaim("M1", "Acme", "OD", "Payable", 40, {row({"Ravi Kumar", "Driver Tab", "", "", "inactive"})},
                               "10/01/2024", "15/01/2024");
    m1.iv_reg_no = "MH12AB1234";
    // M2: the name sits only in the second cell, so it does not match; allocated five days after
    // closing, giving -5 days; lower-case payable misses the Payable chip.
    MotorClaim m2 = motorClaim("M2", "Beta", "OD-PA", "payable", 39, {row({"Someone", "Ravi Kumar"})}, "20/01/2024",
                               "15/01/2024");
    m2.garage_name = "Sai Motors";
    // M3: empty company and N/A dates, so it fails any date range and has no TAT.
    MotorClaim m3 = motorClaim("M3", "", "PA", "Settled", 100, {}, "N/A", "N/A");
    // M4: a padded lower-case name that still matches once trimmed, an empty second row, and a
    // close date of 31/02/2024, a day that does not exist, so it fails date ranges and has no TAT.
    MotorClaim m4 = motorClaim("M4", "Acme", "Theft", "Repudiation", 0, {row({"  ravi kumar  ", "Spot Tab"}), row({})},
                               "01/02/2024", "31/02/2024");
    // Closed by this client: an ISO close date.
    MotorClaim m5 = motorClaim("M5", "Acme", "Cattle", "Withdrawn", 70, {}, "15/11/2026", "2026-11-25T17:45:12.345");
    state.closedMotorClaims = {m1, m2, m3, m4, m5};
    return state;
}

ClaimsLoaded healthState()
{
    ClaimsLoaded state;
    HealthClaim h1;
    h1.claim_no = "H1";
    h1.case_type = "Reimbursement";
    // The health line's investigator comes from the dictionary values, trimmed, so H1 matches asha
    // rao.
    h1.investigator_dict = TextPairs{{"Insured Tab", " Asha Rao "}};
    HealthClaim h2;
    h2.claim_no = "H2";
    h2.case_type = "Health-PA";
    // The rows name her, but the health line reads only the dictionary.
    h2.investigators = {row({"Asha Rao", "Insured Tab", "", "", "active"})};
    state.closedHealthClaims = {h1, h2};
    return state;
}

ClaimsLoaded tppState()
{
    ClaimsLoaded state;
    TPPClaim t1;
    t1.claim_no = "T1";
    t1.case_type = "Injury";
    // Upper-case applicant name that a lower-case search still finds.
    t1.applicant_name = "MEERA DEVI";
    TPPClaim t2;
    t2.claim_no = "T2";
    t2.case_type = "Death";
    state.closedTPPClaims = {t1, t2};
    return state;
}

// Anything other than health or tpp falls back to motor, here and in stateOf.
ClosedCasesTable tableOf(const QString &line)
{
    if (line == QLatin1String("health"))
        return ClosedCasesTable::health();
    if (line == QLatin1String("tpp"))
        return ClosedCasesTable::tpp();
    return ClosedCasesTable::motor();
}

ClaimsLoaded stateOf(const QString &line)
{
    if (line == QLatin1String("health"))
        return healthState();
    if (line == QLatin1String("tpp"))
        return tppState();
    return motorState();
}

// Returns the claim numbers of passing rows in build order; claimNo is the raw number, without the
// # that the first shown cell adds.
QStringList passing(const QString &line, const ClosedCasesFilter &filter)
{
    const ClosedCasesTable table = tableOf(line);
    const QList<ClaimGridRow> rows = table.buildRows(stateOf(line));
    QStringList numbers;
    for (const ClaimGridRow &row : rows) {
        if (ClosedCases::passes(row, filter, table))
            numbers.append(row.claimNo);
    }
    return numbers;
}

// Starts from a default filter, which the nothing chosen case shows lets every row through, and
// applies a single change.
ClosedCasesFilter with(std::function<void(ClosedCasesFilter &)> change)
{
    ClosedCasesFilter filter;
    change(filter);
    return filter;
}

// Returns -1 when no column has the key.
int column(const ClosedCasesTable &table, const QString &key)
{
    for (qsizetype i = 0; i < table.columns.size(); ++i) {
        if (table.columns[i].key == key)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

// Registered so the filter can be a QTest data column.
Q_DECLARE_METATYPE(ClosedCasesFilter)

class TestClosedCasesGrid : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void filterPasses_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<ClosedCasesFilter>("filter");
        QTest::addColumn<QStringList>("expected");
        const QStringList all{"M1", "M2", "M3", "M4", "M5"};
        const QDate jan15(2024, 1, 15);
        QTest::newRow("nothing chosen") << "motor" << ClosedCasesFilter{} << all;
        // Search ignores case and also looks at fields such as iv_reg_no and garage_name.
        QTest::newRow("search any case in a vehicle number")
            << "motor" << with([](auto &f) { f.search = "mh12"; }) << QStringList{"M1"};
        QTest::newRow("search garage") << "motor" << with([](auto &f) { f.search = "sai"; }) << QStringList{"M2"};
        // #M1 matches nothing, so search does not see the # added to the shown claim number.
        QTest::newRow("search with the shown #") << "motor" << with([](auto &f) { f.search = "#M1"; }) << QStringList{};
        // Company and type compare exactly: an empty company picks only M3, and OD leaves out
        // OD-PA.
        QTest::newRow("company exact") << "motor" << with([](auto &f) { f.company = "Acme"; })
                                       << QStringList{"M1", "M4", "M5"};
        QTest::newRow("company empty") << "motor" << with([](auto &f) { f.company = ""; }) << QStringList{"M3"};
        QTest::newRow("type exact, not OD-PA") << "motor" << with([](auto &f) { f.type = "OD"; })
                                               << QStringList{"M1"};
        // A progress of 0 turns the criterion off in either direction; otherwise upper keeps
        // progress at or above the value and lower at or below it, so M1 at 40 passes both.
        QTest::newRow("progress 0 lower narrows nothing")
            << "motor" << with([](auto &f) { f.upperProgress = false; }) << all;
        QTest::newRow("progress 40 upper") << "motor" << with([](auto &f) { f.progress = 40; })
                                           << QStringList{"M1", "M3", "M5"};
        QTest::newRow("progress 40 lower") << "motor" << with([](auto &f) {
            f.progress = 40;
            f.upperProgress = false;
        }) << QStringList{"M1", "M2", "M4"};
        // Matches the first cell of each investigator row, trimmed and ignoring case, whatever the
        // active cell says.
        QTest::newRow("investigator: first cell, any case, blanks")
            << "motor" << with([](auto &f) { f.investigator = "RAVI kumar "; }) << QStringList{"M1", "M4"};
        // Chips need an exact, case-sensitive match with any one chosen chip, so M2's payable
        // fails and chip order is irrelevant.
        QTest::newRow("result chip exact") << "motor" << with([](auto &f) { f.results = {"Payable"}; })
                                           << QStringList{"M1"};
        QTest::newRow("two result chips") << "motor" << with([](auto &f) { f.results = {"Withdrawn", "Payable"}; })
                                          << QStringList{"M1", "M5"};
        QTest::newRow("case-type chips OD and PA")
            << "motor" << with([](auto &f) { f.caseTypes = {"OD", "PA"}; }) << QStringList{"M1", "M3"};
        // The range applies to the close date and includes both ends; from after to passes
        // nothing.
        QTest::newRow("one day range holds both ends")
            << "motor" << with([jan15](auto &f) { f.from = jan15; f.to = jan15; }) << QStringList{"M1", "M2"};
        QTest::newRow("from after to") << "motor" << with([jan15](auto &f) {
            f.from = jan15.addDays(1);
            f.to = jan15.addDays(-1);
        }) << QStringList{};
        QTest::newRow("ISO close date counts, N/A and 31/02 fail")
            << "motor" << with([](auto &f) { f.from = QDate(2024, 2, 1); }) << QStringList{"M5"};
        QTest::newRow("to date only") << "motor" << with([](auto &f) { f.to = QDate(2024, 3, 2); })
                                      << QStringList{"M1", "M2"};
        // TAT compares the absolute day count, so M2's -5 days counts as 5; M3 and M4 have no TAT
        // and drop out once one is set. The text is trimmed, and a text that is not a whole number
        // turns the criterion off.
        QTest::newRow("TAT upper on absolute days") << "motor" << with([](auto &f) { f.tat = "5"; })
                                                    << QStringList{"M1", "M2", "M5"};
        QTest::newRow("TAT lower with blanks") << "motor" << with([](auto &f) {
            f.tat = " 5 ";
            f.upperTat = false;
        }) << QStringList{"M1", "M2"};
        QTest::newRow("TAT not a number") << "motor" << with([](auto &f) { f.tat = "5d"; }) << all;
        QTest::newRow("health investigator from the dictionary")
            << "health" << with([](auto &f) { f.investigator = "asha rao"; }) << QStringList{"H1"};
        QTest::newRow("health type menu") << "health" << with([](auto &f) { f.type = "Health-PA"; })
                                          << QStringList{"H2"};
        // The TPP line ignores the type menu, so both claims pass.
        QTest::newRow("tpp has no type criterion") << "tpp" << with([](auto &f) { f.type = "Injury"; })
                                                   << QStringList{"T1", "T2"};
        QTest::newRow("tpp search applicant") << "tpp" << with([](auto &f) { f.search = "meera"; })
                                              << QStringList{"T1"};
    }
    void filterPasses()
    {
        QFETCH(QString, line);
        QFETCH(ClosedCasesFilter, filter);
        QFETCH(QStringList, expected);
        QCOMPARE(passing(line, filter), expected);
    }

    // clearFilterCard resets chips, investigator, dates, progress and TAT with their directions,
    // but keeps search, company and type; the narrowed result must match a filter holding just
    // those three.
    void clearingTheFilterCardKeepsSearchAndMenus()
    {
        ClosedCasesFilter filter;
        filter.search = "acme";
        filter.company = "Acme";
        filter.type = "OD";
        filter.progress = 30;
        filter.upperProgress = false;
        filter.upperTat = false;
        filter.investigator = "Ravi";
        filter.results = {"Payable"};
        filter.caseTypes = {"OD"};
        filter.from = QDate(2024, 1, 1);
        filter.to = QDate(2024, 2, 1);
        filter.tat = "4";
        filter.clearFilterCard();
        ClosedCasesFilter expected;
        expected.search = "acme";
        expected.company = "Acme";
        expected.type = "OD";
        QCOMPARE(passing("motor", filter), passing("motor", expected));
        QVERIFY(filter.results.isEmpty() && filter.caseTypes.isEmpty() && !filter.investigator && !filter.datesSet());
        QVERIFY(filter.upperProgress && filter.upperTat && filter.tat.isEmpty() && filter.progress == 0);
    }

    // shortDate turns dd/MM/yyyy into d/M/yyyy by dropping leading zeros, even for a day that
    // cannot exist. With iso set it also reads an ISO date-time and shows its day. An ISO text
    // with iso unset, an empty text, N/A or a text without three parts all show N/A.
    void shortDatesAndTAT_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("iso");
        QTest::addColumn<QString>("shown");
        QTest::newRow("leading zeros dropped") << "05/03/2024" << false << "5/3/2024";
        QTest::newRow("no such day, shown as written") << "31/02/2024" << false << "31/2/2024";
        QTest::newRow("ISO not a stored date") << "2024-03-05" << false << "N/A";
        QTest::newRow("ISO close date this client wrote") << "2026-11-25T17:45:12.345" << true << "25/11/2026";
        QTest::newRow("N/A") << "N/A" << true << "N/A";
        QTest::newRow("empty") << "" << false << "N/A";
        QTest::newRow("two parts") << "05/2024" << false << "N/A";
    }
    void shortDatesAndTAT()
    {
        QFETCH(QString, stored);
        QFETCH(bool, iso);
        QFETCH(QString, shown);
        QCOMPARE(ClosedCases::shortDate(stored, iso), shown);
    }

    // TAT is the close date minus the allocation date in calendar days, keeping its sign: 1 gives
    // day, while 0 and -2 give days; a missing allocation date gives N/A.
    void tatTexts()
    {
        const QDate day(2024, 1, 10);
        QCOMPARE(ClosedCases::tatText(day, day.addDays(1)), QStringLiteral("1 day"));
        QCOMPARE(ClosedCases::tatText(day, day), QStringLiteral("0 days"));
        QCOMPARE(ClosedCases::tatText(day, day.addDays(-2)), QStringLiteral("-2 days"));
        QCOMPARE(ClosedCases::tatText(std::nullopt, day), QStringLiteral("N/A"));
        // Calendar days, across the change to summer time as anywhere else.
        QCOMPARE(ClosedCases::tatText(QDate(2024, 3, 30), QDate(2024, 4, 1)), QStringLiteral("2 days"));
    }

    // Loss shows a rupee sign and two decimals, so 12500 gives ₹12500.00 and 0.5 gives ₹0.50. The
    // first cell is the claim number with a leading # and the last is the View Details text. TAT
    // follows the fixture: M1 5 days, M2 -5 days, M4 N/A for its impossible close date, and M5 10
    // days, from 15/11 to an ISO close on 25/11.
    void motorCells()
    {
        ClaimsLoaded state = motorState();
        state.closedMotorClaims[0].estimated_loss = 12500;
        state.closedMotorClaims[0].date_of_loss = "05/03/2024";
        state.closedMotorClaims[1].estimated_loss = 0.5;
        const ClosedCasesTable table = ClosedCasesTable::motor();
        const QList<ClaimGridRow> rows = table.buildRows(state);
        QCOMPARE(table.columns.size(), 14);
        const int loss = column(table, "estimated_loss");
        QCOMPARE(rows[0].cells()[loss], QStringLiteral("₹12500.00"));
        QCOMPARE(rows[1].cells()[loss], QStringLiteral("₹0.50"));
        QCOMPARE(rows[0].cells()[0], QStringLiteral("#M1"));
        QCOMPARE(rows[0].cells()[column(table, "date_of_loss")], QStringLiteral("5/3/2024"));
        QCOMPARE(rows[0].cells()[column(table, "tat")], QStringLiteral("5 days"));
        QCOMPARE(rows[1].cells()[column(table, "tat")], QStringLiteral("-5 days"));
        QCOMPARE(rows[3].cells()[column(table, "tat")], QStringLiteral("N/A"));
        QCOMPARE(rows[3].cells()[column(table, "case_close_date")], QStringLiteral("31/2/2024"));
        QCOMPARE(rows[4].cells()[column(table, "case_close_date")], QStringLiteral("25/11/2026"));
        QCOMPARE(rows[4].cells()[column(table, "tat")], QStringLiteral("10 days"));
        QCOMPARE(rows[0].cells().last(), QStringLiteral("View Details"));
    }

    // The hospital cell reads only the first cell of the first hospital row, so T1, whose first
    // row is empty, shows No Hospital even though its second row names one. The amount is not
    // padded to two decimals: 0 shows as ₹0.0 and 250000.5 as ₹250000.5.
    void tppCells()
    {
        ClaimsLoaded state = tppState();
        state.closedTPPClaims[0].hospitals = {row({}), row({"City Hospital"})};
        state.closedTPPClaims[1].hospitals = {row({"Care Clinic", "Pune"})};
        state.closedTPPClaims[1].total_claim_amount = 250000.5;
        const ClosedCasesTable table = ClosedCasesTable::tpp();
        const QList<ClaimGridRow> rows = table.buildRows(state);
        const int hospital = column(table, "hospital_name");
        const int amount = column(table, "total_claim_amount");
        QCOMPARE(rows[0].cells()[hospital], QStringLiteral("No Hospital"));
        QCOMPARE(rows[1].cells()[hospital], QStringLiteral("Care Clinic"));
        QCOMPARE(rows[0].cells()[amount], QStringLiteral("₹0.0"));
        QCOMPARE(rows[1].cells()[amount], QStringLiteral("₹250000.5"));
        QCOMPARE(table.headerHeight, 46);
    }

    // Result colours ignore case on motor, so SETTLED is green and rejected red; on health,
    // settled takes the orange used for any unlisted result, as does N/A, while payable is green
    // and Withdrawn grey.
    void resultColours_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QColor>("color");
        QTest::newRow("motor settled") << "motor" << "SETTLED" << GridColors::green();
        QTest::newRow("motor rejected") << "motor" << "rejected" << GridColors::red();
        QTest::newRow("health settled is any other") << "health" << "settled" << GridColors::orange();
        QTest::newRow("lower-case payable") << "health" << "payable" << GridColors::green();
        QTest::newRow("sub-standard") << "motor" << "Sub-Standard" << QColor::fromRgba(0xFF9C27B0);
        QTest::newRow("withdrawn") << "health" << "Withdrawn" << GridColors::grey();
        QTest::newRow("N/A") << "motor" << "N/A" << GridColors::orange();
    }
    void resultColours()
    {
        QFETCH(QString, line);
        QFETCH(QString, result);
        QFETCH(QColor, color);
        const ClosedCasesTable table = tableOf(line);
        ClaimsLoaded state;
        if (line == QLatin1String("motor")) {
            MotorClaim claim;
            claim.case_result = result;
            state.closedMotorClaims = {claim};
        } else {
            HealthClaim claim;
            claim.case_result = result;
            state.closedHealthClaims = {claim};
        }
        // Every built row is given and index 0, the single claim, is shown; the result cell keeps
        // its text and must be bold in the line's colour.
        ClaimsGridDataSource model(table.columns);
        model.setRows(table.buildRows(state), {0});
        const QModelIndex cell = model.index(0, column(table, "case_result"));
        QCOMPARE(model.data(cell, Qt::ForegroundRole).value<QColor>(), color);
        QVERIFY(model.data(cell, Qt::FontRole).value<QFont>().bold());
        QCOMPARE(model.data(cell).toString(), result);
    }

    // counts returns one number per card, taken over the shown indexes only: the first card is the
    // total. On health, Payable and payable both count on the second card, Settled counts on no
    // card and Sub-Standard on the last. On TPP only one of the two Dependency not proved
    // spellings counts on card 6, whose label capitalises each word unlike either stored text. No
    // rows give one zero per card.
    void statisticsCountByCaseOrExactly()
    {
        ClaimsLoaded state;
        for (const char *result : {"Payable", "payable", "Settled", "Sub-Standard"}) {
            HealthClaim claim;
            claim.case_result = result;
            state.closedHealthClaims.append(claim);
        }
        for (const char *result : {"Dependency not proved", "dependency not proved", "Double Petition file",
                                   "Fraud Case IV Plant", "Non-RTA case"}) {
            TPPClaim claim;
            claim.case_result = result;
            state.closedTPPClaims.append(claim);
        }
        const ClosedCasesTable health = ClosedCasesTable::health();
        const QList<ClaimGridRow> healthRows = health.buildRows(state);
        QCOMPARE(ClosedCases::counts(healthRows, {0, 1, 2, 3}, health.cards), (QList<qsizetype>{4, 2, 0, 0, 0, 1}));
        // Counted over the shown rows only.
        QCOMPARE(ClosedCases::counts(healthRows, {2}, health.cards), (QList<qsizetype>{1, 0, 0, 0, 0, 0}));

        const ClosedCasesTable tpp = ClosedCasesTable::tpp();
        QCOMPARE(tpp.cards.size(), 12);
        QCOMPARE(tpp.cards[6].label, QStringLiteral("Dependency Not Proved"));
        QCOMPARE(tpp.cards[8].label, QStringLiteral("Double Petition File"));
        const QList<qsizetype> counts = ClosedCases::counts(tpp.buildRows(state), {0, 1, 2, 3, 4}, tpp.cards);
        QCOMPARE(counts, (QList<qsizetype>{5, 0, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0}));
        QCOMPARE(ClosedCases::counts({}, {}, tpp.cards), QList<qsizetype>(12, 0));
    }

    // Distinct values, sorted, from company when the second argument is true or case type when it
    // is false; the third argument keeps an empty value such as M3's blank company.
    void menuOptionsPerLine()
    {
        const QList<ClaimGridRow> rows = ClosedCasesTable::motor().buildRows(motorState());
        QCOMPARE(ClosedCases::menuOptions(rows, true, false), (QStringList{"Acme", "Beta"}));
        QCOMPARE(ClosedCases::menuOptions(rows, true, true), (QStringList{"", "Acme", "Beta"}));
        QCOMPARE(ClosedCases::menuOptions(rows, false, false), (QStringList{"Cattle", "OD", "OD-PA", "PA", "Theft"}));
    }

    // setRows takes every built row plus the indexes to show, so indexes 0, 2 and 4 give three
    // rows. sort leaves that order alone, as M1 stays first after a descending sort, and cells
    // carry no background. An empty shown list or no rows at all give zero rows, while
    // QAbstractItemModelTester checks the model's signals throughout.
    void modelShowsTheNarrowedRowsUnsorted()
    {
        const ClosedCasesTable table = ClosedCasesTable::motor();
        ClaimsGridDataSource model(table.columns);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows(table.buildRows(motorState()), {0, 2, 4});
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.columnCount(), 14);
        model.sort(0, Qt::DescendingOrder);
        QCOMPARE(model.rowAt(0)->claimNo, QStringLiteral("M1"));
        QCOMPARE(model.data(model.index(2, 13)).toString(), QStringLiteral("View Details"));
        QVERIFY(!model.data(model.index(0, 0), Qt::BackgroundRole).isValid());
        model.setShown({});
        QCOMPARE(model.rowCount(), 0);
        model.setRows({}, {});
        QCOMPARE(model.rowCount(), 0);
    }
};

QTEST_MAIN(TestClosedCasesGrid)
#include "tst_closed_cases_grid.moc"
