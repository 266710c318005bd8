/*
 * Qt Test suite for the investigator claims list. It checks how each kind of claim record becomes
 * a grid row, search and close-date filtering, which record a clicked row opens, the error dialog
 * for an unknown claim type, turnaround-day arithmetic, and the xlsx export. Before each test,
 * init installs a fixed Downloads folder, a recording file opener, a notice presenter that
 * captures messages, and a clock frozen at 5 March 2024 14:07:09; cleanup removes each one, so
 * every test sees the same folder and timestamps. Export tests read the written workbook back
 * through readSheet.
 */
#include "data/documents/xlsx_workbook.h"
#include "platform/clock.h"
#include "platform/file_opener.h"
#include "platform/folders.h"
#include "platform/top_notice.h"
#include "presentation/overlay/action_dialog_panel.h"
#include "presentation/overlay/overlay_host.h"
#include "presentation/ui_harness.h"
#include "presentation/widgets/grid/claims_grid_view.h"
#include "presentation/widgets/grid/claims_list_by_investigator.h"
#include "presentation/widgets/grid/grid_fixtures.h"
#include "presentation/widgets/grid/investigator_claims_export.h"
#include "support/await.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>
#include <QXmlStreamReader>

#include <quazip.h>
#include <quazipfile.h>

using grid_fixtures::investigator;
using Row = investigator_claims::ClaimRow;
using investigator_claims::ClaimsDataSource;

namespace {

// Replaces the platform opener so exports can be checked without launching anything: each
// requested path is appended to a list owned by the test, and success is always reported.
class RecordingOpener : public FileOpener {
public:
    explicit RecordingOpener(QStringList *opened)
        : m_opened(opened)
    {
    }
    bool open(const QString &path) override
    {
        m_opened->append(path);
        return true;
    }

private:
    // Borrowed pointer to the fixture's m_opened; the opener is replaced in init and dropped in
    // cleanup, so it never outlives that list.
    QStringList *m_opened;
};

// One captured top notice; export tests compare all three fields against the expected success or
// failure message.
struct Notice {
    QString text;
    QColor color;
    std::chrono::milliseconds duration;
};

// Returns the first worksheet as rows of cell strings: the text of each t element, plus the marker
// "<styled>" for every c element that carries an s attribute. It returns an empty list when the
// archive, the sheet entry or the entry's stream cannot be opened, so a missing file shows up as a
// row-count mismatch.
QList<QStringList> readSheet(const QString &path)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(QStringLiteral("xl/worksheets/sheet1.xml")))
        return {};
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QStringList> rows;
    QXmlStreamReader xml(file.readAll());
    while (!xml.atEnd()) {
        xml.readNext();
        // Each row element starts a new list, and later cell entries go to the most recent row.
        if (xml.isStartElement() && xml.name() == QLatin1String("row"))
            rows.append(QStringList());
        else if (xml.isStartElement() && xml.name() == QLatin1String("c")
                 && xml.attributes().hasAttribute(QStringLiteral("s")))
            rows.last().append(QStringLiteral("<styled>"));
        else if (xml.isStartElement() && xml.name() == QLatin1String("t"))
            rows.last().append(xml.readElementText());
    }
    return rows;
}

// MACT fixture with case_open set, which is why its rows expect "Open" while motor rows expect
// "Closed".
MACTClaim mact(const QString &number, const QString &company = QStringLiteral("Acme"))
{
    MACTClaim claim = grid_fixtures::claim<MACTClaim>(number, company, QStringLiteral("Death"), QStringLiteral("01/03/2024"));
    claim.claim_of = QStringLiteral("MACT");
    claim.case_open = true;
    return claim;
}

ODClaim od(const QString &number, const QString &company = QStringLiteral("Acme"))
{
    ODClaim claim = grid_fixtures::claim<ODClaim>(number, company, QStringLiteral("Theft"), QStringLiteral("01/03/2024"));
    claim.claim_of = QStringLiteral("MOTOR");
    return claim;
}

// closeDate goes to case_close_date, the field the close-date range filters on; the default leaves
// it empty.
HealthClaim health(const QString &number, const QString &closeDate = {})
{
    HealthClaim claim = grid_fixtures::claim<HealthClaim>(number, QStringLiteral("Care"), QStringLiteral("Cashless"),
                                                          QStringLiteral("01/03/2024"));
    claim.claim_of = QStringLiteral("HEALTH");
    claim.case_close_date = closeDate;
    return claim;
}

// The seven row fields in grid column order, so the list lines up with source.index(0, c) for c
// from 0 to 6.
QStringList cellsOf(const Row &row)
{
    return {row.claimNo, row.company, row.caseType, row.allocationDate, row.partOfCase, row.status, row.claimOf};
}

} // namespace

class TestClaimsListByInvestigator : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QStringList m_opened;
    QList<Notice> m_notices;

private Q_SLOTS:
    void initTestCase() { ui_harness::prepare(m_dir); }
    void init()
    {
        // Downloads is emptied before every test, so export names start without a " (1)" suffix
        // and the failed-export test can require an empty folder.
        QDir(m_dir.filePath("Downloads")).removeRecursively();
        QDir().mkpath(m_dir.filePath("Downloads"));
        Folders::setInstance(std::make_unique<FixedFolders>(m_dir.filePath("Downloads")));
        m_opened.clear();
        m_notices.clear();
        FileOpener::setInstance(std::make_unique<RecordingOpener>(&m_opened));
        TopNotice::setPresenter([this](const QString &text, const QColor &color, std::chrono::milliseconds duration) {
            m_notices.append({text, color, duration});
        });
        // The frozen time produces the "05-03-2024_14-07-09" part of export names and the "4 Days"
        // TAT for an allocation date of 01/03/2024.
        Clock::setNowForTesting([] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)); });
    }
    void cleanup()
    {
        // Each global set in init is reset here, so no captured lambda or pointer into this
        // fixture outlives the test.
        Clock::reset();
        TopNotice::setPresenter({});
        FileOpener::setInstance(nullptr);
        Folders::setInstance(nullptr);
    }

    // Each row pairs one claim with its seven expected cells: claim number, company, type,
    // allocation date, parts done, status and claim kind.
    void rowsOfEveryKind_data()
    {
        QTest::addColumn<InvestigatorClaim>("claim");
        QTest::addColumn<QStringList>("cells");

        MACTClaim tpp = mact("T1");
        tpp.investigators = {investigator("Ann", "Driver Tab", "active"), investigator("Ann", "Court Visit Tab", "active"),
                             investigator("Bob", "Spot Tab", "Active")};
        tpp.court_tab = true;
        QTest::newRow("MACT") << InvestigatorClaim(tpp)
                              << QStringList{"T1", "Acme", "Death", "01/03/2024", "1/2", "Open", "MACT"};

        // A motor claim has no pharmacy tab; a later row for a tab replaces the earlier one.
        ODClaim motor = od("M1");
        motor.investigators = {investigator("Ann", "Pharmacy Tab", "active"), investigator("Ann", "Driver Tab", "active"),
                               investigator("Bob", "Driver Tab", "inactive"), investigator("Cy", "Spot Tab", "active")};
        motor.spot_tab = true;
        QTest::newRow("OD") << InvestigatorClaim(motor)
                            << QStringList{"M1", "Acme", "Theft", "01/03/2024", "1/1", "Closed", "MOTOR"};

        HealthClaim care = health("H1");
        care.investigators = {investigator("Ann", "Hospital Tab", "active"), investigator("Bob", "Pharmacy Tab", "active")};
        care.hospital_tab = true;
        QTest::newRow("health") << InvestigatorClaim(care)
                                << QStringList{"H1", "Care", "Cashless", "01/03/2024", "1/2", "Closed", "HEALTH"};
        QTest::newRow("no investigators") << InvestigatorClaim(health("H2"))
                                          << QStringList{"H2", "Care", "Cashless", "01/03/2024", "0/0", "Closed", "HEALTH"};

        // In a raw map, a numeric company is shown as its text ("42"), part_of_case is passed
        // through as given, and absent fields become "Unknown".
        QTest::newRow("raw map") << InvestigatorClaim(Json{{"claim_no", "X1"}, {"company", 42}, {"claim_type", "Full"},
                                                           {"case_open", true}, {"part_of_case", "2/3"}})
                                 << QStringList{"X1", "42", "Full", "Unknown", "2/3", "Open", "Unknown"};
        // mact_no fills the type column when claim_type is absent, and a case_open that is the
        // string "yes" rather than a boolean counts as closed.
        QTest::newRow("bare raw map") << InvestigatorClaim(Json{{"mact_no", "MACT 7"}, {"case_open", "yes"}})
                                      << QStringList{"Unknown", "Unknown", "MACT 7", "Unknown", "Unknown", "Closed", "Unknown"};
    }
    // The static processClaims and the model's data() must agree cell for cell;
    // QAbstractItemModelTester also checks that the model keeps Qt's model contracts while the
    // test runs.
    void rowsOfEveryKind()
    {
        QFETCH(InvestigatorClaim, claim);
        QFETCH(QStringList, cells);
        const QList<Row> rows = ClaimsDataSource::processClaims({claim});
        QCOMPARE(rows.size(), 1);
        QCOMPARE(cellsOf(rows.first()), cells);
        ClaimsDataSource source({claim});
        QAbstractItemModelTester tester(&source);
        QCOMPARE(source.rowCount(), 1);
        for (int c = 0; c < cells.size(); ++c)
            QCOMPARE(source.index(0, c).data().toString(), cells[c]);
    }

    // Close-date range filtering. The bounds are inclusive: H1 closes exactly on the from day and
    // H2 exactly on the to day. H3 falls one day outside. H5's ISO timestamp counts as 7 March.
    // The unparsable "N/A" row drops out as soon as either bound is set.
    void searchAndCloseDateRange()
    {
        HealthClaim first = health("H1", "05/03/2024");
        first.company = "ACME Health";
        HealthClaim last = health("H2", "10/03/2024");
        HealthClaim after = health("H3", "11/03/2024");
        HealthClaim none = health("H4", "N/A");
        HealthClaim iso = health("H5", "2024-03-07T12:05:40.120");
        ClaimsListByInvestigator grid({first, last, after, none, iso}, "Closed Claims", "closed_claims");
        QVERIFY(grid.hasDateRange());
        QCOMPARE(grid.countLabel()->text(), QStringLiteral("Showing 5 claims"));

        // Search is case-insensitive ("acme" matches "ACME Health") and only covers some columns.
        grid.searchField()->setText("acme");
        QCOMPARE(grid.dataSource()->filteredCount(), 1);
        grid.searchField()->setText("allocation"); // not a searched field
        QCOMPARE(grid.dataSource()->filteredCount(), 0);
        grid.searchField()->clear();

        grid.setFromDate(QDate(2024, 3, 5));
        QCOMPARE(grid.clearDatesButton()->isVisibleTo(&grid), true);
        // The from button shows the date as day/month/year without zero padding; after the dates
        // are cleared it goes back to "From Date".
        QCOMPARE(grid.fromButton()->text(), QStringLiteral("5/3/2024"));
        QCOMPARE(grid.dataSource()->filteredCount(), 4); // N/A is gone
        grid.setToDate(QDate(2024, 3, 10));
        QStringList shown;
        for (const Row &row : grid.dataSource()->filteredRows())
            shown << row.claimNo;
        QCOMPARE(shown, (QStringList{"H1", "H2", "H5"}));
        QCOMPARE(grid.countLabel()->text(), QStringLiteral("Showing 3 claims"));

        grid.clearDatesButton()->click();
        QCOMPARE(grid.dataSource()->filteredCount(), 5);
        QCOMPARE(grid.fromButton()->text(), QStringLiteral("From Date"));

        // A grid titled "Open Claims" has no date controls, so fromButton returns null. The third
        // constructor argument becomes the widget's objectName.
        ClaimsListByInvestigator open({first}, "Open Claims", "open_claims");
        QVERIFY(!open.fromButton());
        QCOMPARE(open.objectName(), QStringLiteral("open_claims"));
    }

    // A click must open the record drawn under the cursor after sorting, not the record at that
    // row's original position.
    void aClickAfterASortOpensTheClaimShownThere()
    {
        ClaimsListByInvestigator grid({mact("T1", "Beta"), mact("T2", "Alpha"), mact("T3", "Gamma")}, "Open Claims",
                                      "open_claims");
        QList<ClaimsListByInvestigator::ClaimToOpen> opened;
        grid.setOpener([&opened](QWidget *, const ClaimsListByInvestigator::ClaimToOpen &claim) { opened.append(claim); });
        grid.resize(900, 700);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // Company, descending: Gamma first.
        grid.grid()->sortByColumn(1);
        // The second click on the company header makes the sort descending, so the row at index 0
        // is T3 (Gamma).
        grid.grid()->sortByColumn(1);
        const QRect cell = grid.grid()->visualRect(grid.dataSource()->index(0, 3));
        QTest::mouseClick(grid.grid()->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(opened.size(), 1);
        // A MACT row opens as a TPPClaim.
        const auto *tpp = std::get_if<TPPClaim>(&opened.first().claim);
        QVERIFY(tpp);
        QCOMPARE(tpp->claim_no, QStringLiteral("T3"));
        QCOMPARE(grid.grid()->selectionModel()->selectedRows().size(), 1);
        // A header click opens nothing.
        QTest::mouseClick(grid.grid()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          grid.grid()->horizontalHeader()->rect().center());
        QCOMPARE(opened.size(), 1);
    }

    // claimToOpen yields either a ClaimToOpen, whose closed flag is the inverse of case_open, or a
    // QString error message.
    void whatAClaimOpensAs()
    {
        MACTClaim closedMact = mact("T9");
        closedMact.case_open = false;
        closedMact.investigators = {investigator("Ann", "Driver Tab", "active")};
        auto resolved = ClaimsListByInvestigator::claimToOpen(closedMact);
        auto *item = std::get_if<ClaimsListByInvestigator::ClaimToOpen>(&resolved);
        QVERIFY(item && item->closed);
        // A new TPP record with the item's values.
        QVERIFY(std::get<TPPClaim>(item->claim).toMap() == closedMact.toMap());

        ODClaim openOd = od("M2");
        openOd.case_open = true;
        resolved = ClaimsListByInvestigator::claimToOpen(openOd);
        item = std::get_if<ClaimsListByInvestigator::ClaimToOpen>(&resolved);
        QVERIFY(item && !item->closed);
        QVERIFY(std::get<MotorClaim>(item->claim).toMap() == openOd.toMap());

        // The claim_of value "health" in lower case still resolves to a HealthClaim.
        resolved = ClaimsListByInvestigator::claimToOpen(Json{{"claim_of", "health"}, {"claim_no", "H7"}, {"case_open", false}});
        item = std::get_if<ClaimsListByInvestigator::ClaimToOpen>(&resolved);
        QVERIFY(item && item->closed);
        QCOMPARE(std::get<HealthClaim>(item->claim).claim_no, QStringLiteral("H7"));
        // Absent counts as open.
        resolved = ClaimsListByInvestigator::claimToOpen(Json{{"hospital_tab", true}});
        QVERIFY(!std::get<ClaimsListByInvestigator::ClaimToOpen>(resolved).closed);

        // An unrecognised claim_of in a raw map gives this exact message, and a health map whose
        // claim_no is a number fails conversion with the health error message.
        QCOMPARE(std::get<QString>(ClaimsListByInvestigator::claimToOpen(Json{{"claim_of", "OTHER"}})),
                 QStringLiteral("Unknown claim type: Map"));
        QCOMPARE(std::get<QString>(ClaimsListByInvestigator::claimToOpen(Json{{"claim_of", "HEALTH"}, {"claim_no", 5}})),
                 QStringLiteral("Error converting health claim data"));
    }

    // For a claim that cannot be resolved, openRow must show the error dialog inside the overlay
    // host instead of calling the opener, and pressing OK must close that dialog.
    void anUnknownClaimShowsTheNavigationErrorDialog()
    {
        OverlayHost host;
        auto *grid = new ClaimsListByInvestigator({Json{{"claim_no", "X1"}, {"claim_of", "LIFE"}}}, "Open Claims",
                                                  "open_claims");
        bool openerCalled = false;
        grid->setOpener([&openerCalled](QWidget *, const ClaimsListByInvestigator::ClaimToOpen &) { openerCalled = true; });
        host.setContent(grid);
        host.resize(1000, 800);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // openRow is called directly, so no mouse geometry is involved.
        grid->openRow(0);
        // QTRY_COMPARE polls, because the dialog may appear only after the event loop runs.
        QTRY_COMPARE(host.openDialogCount(), 1);
        auto *panel = host.findChild<ActionDialogPanel *>(QStringLiteral("navigationErrorDialog"));
        QVERIFY(panel);
        QCOMPARE(panel->titleLabel()->text(), QStringLiteral("Navigation Error"));
        QVERIFY(panel->findChild<QLabel *>() != nullptr);
        bool found = false;
        for (QLabel *label : panel->findChildren<QLabel *>())
            found = found || label->text() == QLatin1String("Unknown claim type: Map");
        QVERIFY(found);
        QPushButton *ok = nullptr;
        for (QPushButton *button : panel->findChildren<QPushButton *>())
            ok = button->text() == QLatin1String("OK") ? button : ok;
        QVERIFY(ok);
        ok->click();
        QTRY_COMPARE(host.openDialogCount(), 0);
        QVERIFY(!openerCalled);
    }

    // Cases for calculateTatDays, which counts calendar days from a dd/MM/yyyy allocation date to
    // the given day.
    void calculateTatDays_data()
    {
        QTest::addColumn<QString>("allocation");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<qint64>("days");
        QTest::newRow("four days") << "01/03/2024" << QDate(2024, 3, 5) << qint64(4);
        QTest::newRow("same day") << "01/03/2024" << QDate(2024, 3, 1) << qint64(0);
        // Calendar days: a day ahead is -1, not 0 as elapsed hours would say.
        QTest::newRow("a day ahead") << "01/03/2024" << QDate(2024, 2, 29) << qint64(-1);
        QTest::newRow("two days ahead") << "01/03/2024" << QDate(2024, 2, 28) << qint64(-2);
        // A day that does not exist (31 February) and text that is not a date both give 0, the
        // same as an allocation made today.
        QTest::newRow("no such day") << "31/02/2024" << QDate(2024, 3, 5) << qint64(0);
        QTest::newRow("not a date") << "N/A" << QDate(2024, 3, 5) << qint64(0);
    }
    void calculateTatDays()
    {
        QFETCH(QString, allocation);
        QFETCH(QDate, today);
        QFETCH(qint64, days);
        QCOMPARE(investigator_claims_export::calculateTatDays(allocation, today), days);
    }

    // The sheet follows the filtered order M1, T1, H1, H2 even though the view is sorted by
    // company. The file name has the pattern teams_<objectName>_<row
    // count>_<dd-MM-yyyy>_<HH-mm-ss>.xlsx.
    void exportWritesTheShownRowsInFilterOrder()
    {
        ODClaim motor = od("M1", "Zeta");
        motor.driver_tab = true;
        motor.spot_tab = true;
        motor.insured_tab = true;
        // Cy's "reassigned" entry and the two-element array entry do not appear in the expected
        // investigators cell, and the "Active" and "active" statuses end up with different labels
        // there.
        motor.investigators = {investigator("Ann", "Driver Tab", "Active"), investigator("Ann", "Garage Tab", "active"),
                               investigator("Bob", "Insured Tab", "active"), investigator("Cy", "Spot Tab", "reassigned"),
                               Json::array({"Short", "Spot Tab"})};
        MACTClaim tpp = mact("T1", "Alpha");
        tpp.court_tab = true;
        HealthClaim care = health("H1");
        care.company = "Beta";
        care.other_consultation_tab = true;
        care.case_open = true;
        ClaimsListByInvestigator grid({motor, tpp, care, health("H2")}, "Open Claims", "open_claims");
        grid.searchField()->setText("a"); // Zeta, Alpha, Beta: H2's "Care" too
        grid.grid()->sortByColumn(1);     // the view's order is not the file's

        const QString path = awaitTask(grid.downloadClaims());
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("teams_open_claims_4_05-03-2024_14-07-09.xlsx"));
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(m_dir.filePath("Downloads")).absolutePath());
        const QList<QStringList> rows = readSheet(path);
        // One header row plus the four filtered claims.
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows[0], (QStringList{"Claim No", "Company", "Type", "Allocation Date", "TAT", "Parts of Case Done",
                                       "Investigators Assigned (Status)", "Status", "Case Of"}));
        // TAT is "4 Days", counted from 01/03/2024 to the frozen 5 March.
        QCOMPARE(rows[1], (QStringList{"M1", "Zeta", "Theft", "01/03/2024", "4 Days", "Driver Tab, Spot Tab",
                                       "Ann (Driver Tab: Completed), Ann (Garage Tab: Pending), Bob (Insured Tab: Pending)",
                                       "Closed", "MOTOR"}));
        QCOMPARE(rows[2].mid(5, 2), (QStringList{"Court Visit Tab", "None"}));
        QCOMPARE(rows[3][5], QStringLiteral("Other Consultation Tab"));
        QCOMPARE(rows[4][0], QStringLiteral("H2"));
        QCOMPARE(rows[4][5], QStringLiteral("None"));
        // A successful export hands its path to the opener exactly once and shows a single green
        // notice for three seconds.
        QCOMPARE(m_opened, QStringList{path});
        QCOMPARE(m_notices.size(), 1);
        QCOMPARE(m_notices[0].text, QStringLiteral("Excel downloaded successfully"));
        QCOMPARE(m_notices[0].color, QColor::fromRgba(0xFF4CAF50));
        QCOMPARE(m_notices[0].duration, std::chrono::milliseconds(3000));

        // The same name again never replaces the first file.
        const QString second = awaitTask(grid.downloadClaims());
        QCOMPARE(QFileInfo(second).fileName(), QStringLiteral("teams_open_claims_4_05-03-2024_14-07-09 (1).xlsx"));
    }

    // Even with no rows the download button stays enabled, and the export writes a file with only
    // the header row and a count of 0 in its name.
    void anEmptyGridExportsTheHeaderRow()
    {
        ClaimsListByInvestigator grid({}, "Closed Claims", "closed_claims");
        QVERIFY(grid.downloadButton()->isEnabled());
        const QString path = awaitTask(grid.downloadClaims());
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("teams_closed_claims_0_05-03-2024_14-07-09.xlsx"));
        QCOMPARE(readSheet(path).size(), 1);
    }

    // One raw-map row makes the whole export fail, even though the other row is a valid motor
    // claim.
    void aRawMapFailsTheWholeExport()
    {
        ClaimsListByInvestigator grid({od("M1"), Json{{"claim_no", "X1"}}}, "Open Claims", "open_claims");
        const QString path = awaitTask(grid.downloadClaims());
        QVERIFY(path.isEmpty());
        // Hidden files are listed too, so a temporary or partial workbook left behind would also
        // fail the check.
        QCOMPARE(QDir(m_dir.filePath("Downloads")).entryList(QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(m_notices.size(), 1);
        // The failure notice names the claim that could not be exported, is shown in red, and the
        // opener is never called.
        QVERIFY2(m_notices[0].text.startsWith(QStringLiteral("Download failed: Claim X1 ")), qPrintable(m_notices[0].text));
        QCOMPARE(m_notices[0].color, QColor::fromRgba(0xFFF44336));
        QVERIFY(m_opened.isEmpty());
    }
};

// Generates main(), which creates the application object that the widget tests need and runs every
// private slot as a test.
QTEST_MAIN(TestClaimsListByInvestigator)
#include "tst_claims_list_by_investigator.moc"
