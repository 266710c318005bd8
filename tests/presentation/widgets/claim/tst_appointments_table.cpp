/*
 * Tests AppointmentsTable: how it reads appointment rows given either as maps or as positional
 * lists, and how it hides and styles cancelled rows. It also checks the table's place in the tab
 * order when rows are redrawn. The rest covers the refresh button: the request it sends, how a
 * reply replaces the rows, and how failures are reported. Each test gets a fresh FakeBackend and
 * configuration in init and is torn down in cleanup. The refused-connection case instead points
 * the configuration at a RefusingPort. Log output is captured to check what a failed refresh
 * writes.
 */
#include "data/services/debug_logging.h"
#include "data/services/auth_service.h"
#include "platform/env_file.h"
#include "platform/preferences.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/widgets/claim/appointments_table.h"
#include "support/fake_backend.h"
#include "support/log_capture.h"
#include "support/refusing_port.h"
#include "support/test_session.h"

#include "presentation/widgets/form_test_support.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The fixed token and the user token are different, so a request shows which one it carried.
const QString kFixedToken = QStringLiteral("fixed-appointment-token");
const QString kUserToken = QStringLiteral("user-token-9");

Json rowsJson(const char *text) { return Json::parse(text); }

// Each element of the JSON array becomes one row; elements may be maps or positional lists.
ClaimRows rowsOf(const char *text)
{
    ClaimRows rows;
    for (const Json &row : rowsJson(text))
        rows.append(row);
    return rows;
}
} // namespace

class TestAppointmentsTable : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void toAmPm_data();
    void toAmPm();
    void readingRows_data();
    void readingRows();
    void cancelledToggleAndStyles();
    void rowsDrawnAnewStandInTheTabOrder_data();
    void rowsDrawnAnewStandInTheTabOrder();
    void refreshRequest();
    void refreshReplacesRows_data();
    void refreshReplacesRows();
    void refreshFailures_data();
    void refreshFailures();

private:
    std::unique_ptr<FakeBackend> m_backend;
    RefusingPort m_refusing;
    QTemporaryDir m_dir;
};

void TestAppointmentsTable::initTestCase()
{
    // The refresh failures these tests read are debug lines.
    enableProductDebugLogging();
    // Preferences live in the temporary folder for the whole test case.
    test_session::useTestPreferences(m_dir);
}

void TestAppointmentsTable::init()
{
    m_backend = std::make_unique<FakeBackend>();
    // Every test starts with BASE_URL on its own backend and the fixed appointment token.
    Env::set(EnvFile::parse(QStringLiteral("BASE_URL=%1\nAPPOINTMENT_TOKEN=%2").arg(m_backend->baseUrl(), kFixedToken)));
    // A session token with no user, so refresh has a user token it could wrongly send.
    AuthService::instance().setSessionForTesting(std::nullopt, kUserToken);
}

void TestAppointmentsTable::cleanup()
{
    m_backend.reset();
    AuthService::instance().setSessionForTesting(std::nullopt, std::nullopt);
}

void TestAppointmentsTable::toAmPm_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("shown");
    QTest::newRow("morning") << "09:05" << "9:05 AM";
    QTest::newRow("noon") << "12:30" << "12:30 PM";
    QTest::newRow("midnight") << "00:00" << "12:00 AM";
    QTest::newRow("last minute") << "23:59" << "11:59 PM";
    QTest::newRow("seconds dropped") << "10:30:00" << "10:30 AM";
    // Text with no colon is returned unchanged.
    QTest::newRow("no colon") << "N/A" << "N/A";
    QTest::newRow("empty") << "" << "";
    // An hour that does not convert reads as 0, so "ab:15" shows like midnight: 12:15 AM.
    QTest::newRow("hour not a number") << "ab:15" << "12:15 AM";
}

void TestAppointmentsTable::toAmPm()
{
    QFETCH(QString, time);
    QFETCH(QString, shown);
    QCOMPARE(TimeUtils::toAmPm(time), shown);
}

void TestAppointmentsTable::readingRows_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QStringList>("texts");
    // Cells run name, location, date, time, number, status. A map with no status counts as
    // scheduled, and 14:30 becomes 2:30 PM.
    QTest::newRow("map without status: scheduled")
        << R"({"appointment_date":"12/05/2024","appointment_time":"14:30","contact_name":"Ravi","location":"Pune","contact_number":"98"})"
        << QStringList{"Ravi", "Pune", "12/05/2024", "2:30 PM", "98", "scheduled"};
    // A list row is read by position as date, time, name; any position it does not have shows N/A.
    QTest::newRow("list of three")
        << R"(["12/05/2024","09:00","Meena"])"
        << QStringList{"Meena", "N/A", "12/05/2024", "9:00 AM", "N/A", "scheduled"};
    // A number is shown as its text, and a phone of only spaces and a null name both count as
    // missing.
    QTest::newRow("number location, blank phone, null name")
        << R"({"location":12,"contact_number":"   ","contact_name":null,"status":"Completed"})"
        << QStringList{"N/A", "12", "N/A", "N/A", "N/A", "Completed"};
    // A row that is neither map nor list gives N/A in every cell with the default status.
    QTest::newRow("neither map nor list") << R"("odd")" << QStringList{"N/A", "N/A", "N/A", "N/A", "N/A", "scheduled"};
}

void TestAppointmentsTable::readingRows()
{
    QFETCH(QString, row);
    QFETCH(QStringList, texts);
    ClaimRows rows{Json::parse(row.toStdString())};
    auto *table = new AppointmentsTable(rows, Json::object(), QStringLiteral("OD"));
    TestWindow window(table);
    QCOMPARE(table->shownRowCount(), 1);
    QCOMPARE(table->rowTexts(0), texts);
    QCOMPARE(table->headings(),
             (QStringList{"Person Name", "Location", "Date", "Time", "Contact Number", "Status"}));
}

void TestAppointmentsTable::cancelledToggleAndStyles()
{
    // Status is matched regardless of case, and in a list row it sits in the sixth place. A, C and
    // the list row E are therefore cancelled, leaving B and D shown.
    const ClaimRows rows = rowsOf(R"([
        {"contact_name":"A","status":"Cancelled"},
        {"contact_name":"B"},
        {"contact_name":"C","status":"CANCELLED"},
        {"contact_name":"D","status":"Completed"},
        ["01/01/2024","10:00","E","x","1","cancelled"]])");
    auto *table = new AppointmentsTable(rows, Json::object(), QStringLiteral("OD"));
    TestWindow window(table);

    QCOMPARE(table->shownRowCount(), 2);
    QCOMPARE(table->rowTexts(0).first(), QStringLiteral("B"));
    QCOMPARE(table->rowTexts(1).first(), QStringLiteral("D"));
    QCOMPARE(table->cancelledToggle()->toolTip(), QStringLiteral("Show cancelled"));
    QCOMPARE(table->cancelledToggle()->accessibleName(), QStringLiteral("Show cancelled"));
    QCOMPARE(table->refreshButton()->accessibleName(), QStringLiteral("Refresh Appointments"));

    const QLabel *scheduled = table->rowCells(0).first();
    // A scheduled row's name is black and bold, while a completed row's name is green.
    QCOMPARE(scheduled->palette().color(QPalette::WindowText), QColor(Qt::black));
    QVERIFY(scheduled->font().bold());
    QCOMPARE(table->rowCells(1).first()->palette().color(QPalette::WindowText), QColor::fromRgba(0xFF009905));

    TestWindow::click(table->cancelledToggle());
    QVERIFY(table->showsCancelled());
    QCOMPARE(table->cancelledToggle()->toolTip(), QStringLiteral("Hide cancelled"));
    // With cancelled rows shown, all five appear in their given order. The cancelled ones, at 0, 2
    // and 4, share one colour that is not black.
    QCOMPARE(table->shownRowCount(), 5);
    const QColor grey = table->rowCells(0).first()->palette().color(QPalette::WindowText);
    QVERIFY(grey != QColor(Qt::black));
    QCOMPARE(table->rowCells(2).first()->palette().color(QPalette::WindowText), grey);
    QCOMPARE(table->rowCells(4).first()->palette().color(QPalette::WindowText), grey);

    TestWindow::click(table->cancelledToggle());
    QCOMPARE(table->shownRowCount(), 2);

    // Only cancelled rows: hidden, the empty line shows.
    auto *onlyCancelled = new AppointmentsTable(rowsOf(R"([{"status":"cancelled"}])"), Json::object(), "OD");
    TestWindow other(onlyCancelled);
    QCOMPARE(onlyCancelled->shownRowCount(), 0);
    QVERIFY(onlyCancelled->emptyLabel()->isVisible());
    QCOMPARE(onlyCancelled->emptyLabel()->text(), QStringLiteral("No appointments found."));
}

void TestAppointmentsTable::rowsDrawnAnewStandInTheTabOrder_data()
{
    QTest::addColumn<bool>("refreshed");
    QTest::newRow("show cancelled") << false;
    QTest::newRow("refresh") << true;
}

// Rows drawn while the table is shown join the window after all it holds:
// they are put back in the table's place, before what follows it (a
// screen's side bar), so Tab reaches them in reading order.
void TestAppointmentsTable::rowsDrawnAnewStandInTheTabOrder()
{
    QFETCH(bool, refreshed);
    m_backend->onJson(QStringLiteral("GET"), QStringLiteral("/api/get-appointments"), 200,
                      R"({"appointments":[{"contact_name":"New"},{"contact_name":"Newer","status":"Completed"}]})");
    auto *table = new AppointmentsTable(rowsOf(R"([{"contact_name":"Kept"},{"contact_name":"Gone","status":"Cancelled"}])"),
                                        Json::parse(R"({"claim_no":"C1"})"), QStringLiteral("OD"));
    // standingAfter lists the table's widgets that Tab reaches after the side bar. It must stay
    // empty both before and after the rows are drawn again.
    const auto [page, sideBar] = pageWithSideBar(table);
    TestWindow window(page);
    QCOMPARE(table->shownRowCount(), 1);
    QCOMPARE(standingAfter(sideBar, table), QStringList());

    // Two ways of redrawing: a refresh that brings two new rows, or the toggle that reveals the
    // cancelled "Gone". Each ends with two rows shown.
    if (refreshed) {
        QSignalSpy replaced(table, &AppointmentsTable::appointmentsReplaced);
        TestWindow::click(table->refreshButton());
        QTRY_COMPARE(replaced.count(), 1);
        QTRY_VERIFY(!table->isRefreshing());
    } else {
        TestWindow::click(table->cancelledToggle());
    }
    QCOMPARE(table->shownRowCount(), 2);
    const QStringList after = standingAfter(sideBar, table);
    QVERIFY2(after.isEmpty(), qPrintable(QStringLiteral("after the side bar:\n") + after.join(u'\n')));
}

void TestAppointmentsTable::refreshRequest()
{
    m_backend->onJson(QStringLiteral("GET"), QStringLiteral("/api/get-appointments"), 200, R"({"appointments":[]})");
    // Each case pairs a claim with the form_id and case_of the refresh request must carry.
    struct Case {
        const char *claim;
        QString formId;
        QString caseOf;
    };
    // claim_no wins over _id, and claim_of wins over case_of. A numeric id is sent as text, a null
    // claim_no falls back to form_id, and a null claim_of falls back to the line given to the
    // constructor.
    const QList<Case> cases{
        {R"({"claim_no":"OD/12 A","_id":"x","claim_of":"MOTOR","case_of":"ignored"})", "OD/12 A", "MOTOR"},
        {R"({"_id":"H-1","case_of":"HEALTH"})", "H-1", "HEALTH"},
        {R"({"id":77})", "77", "Reimbursement"},
        {R"({"claim_no":null,"form_id":"F-9","claim_of":null})", "F-9", "Reimbursement"},
    };
    for (const Case &c : cases) {
        auto *table = new AppointmentsTable({}, Json::parse(c.claim), QStringLiteral("Reimbursement"));
        TestWindow window(table);
        // Earlier requests are cleared so that waitForRequests(1) counts only this click.
        m_backend->clearRequests();
        TestWindow::click(table->refreshButton());
        QVERIFY(m_backend->waitForRequests(1));
        const FakeBackend::Request request = m_backend->lastRequest();
        QCOMPARE(request.method, QStringLiteral("GET"));
        QCOMPARE(request.path, QStringLiteral("/api/get-appointments"));
        QCOMPARE(request.queryValue(QStringLiteral("form_id")), std::optional<QString>(c.formId));
        QCOMPARE(request.queryValue(QStringLiteral("case_of")), std::optional<QString>(c.caseOf));
        // The deployment's fixed token, never the signed-in user's.
        QCOMPARE(request.header(QStringLiteral("Authorization")), std::optional<QString>("Bearer " + kFixedToken));
        QCOMPARE(request.header(QStringLiteral("accept")), std::optional<QString>("application/json"));
        QCOMPARE(request.header(QStringLiteral("Content-Type")), std::optional<QString>("application/json"));
        // Waits for the refresh to end before this table and its window go out of scope.
        QTRY_VERIFY(!table->isRefreshing());
    }
    // The last case's raw query holds "form_id=F-9" exactly as given.
    QVERIFY(m_backend->lastRequest().rawQuery.contains(QStringLiteral("form_id=F-9")));
}

void TestAppointmentsTable::refreshReplacesRows_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("empty");
    // The second row is a positional list, checked below as row 1.
    QTest::newRow("new rows") << QByteArray(R"({"appointments":[{"contact_name":"New","status":"scheduled"},["01/02/2024","08:15","Lal"]]})")
                              << 2 << false;
    QTest::newRow("empty list") << QByteArray(R"({"appointments":[]})") << 0 << true;
    // A reply with another shape, or a bare list, still counts as a reply: the signal fires once,
    // with no rows, and no message is shown.
    QTest::newRow("other shape empties the table") << QByteArray(R"({"items":[1]})") << 0 << true;
    QTest::newRow("a list is no answer either") << QByteArray("[1,2]") << 0 << true;
}

void TestAppointmentsTable::refreshReplacesRows()
{
    QFETCH(QByteArray, body);
    QFETCH(int, rows);
    QFETCH(bool, empty);
    m_backend->onJson(QStringLiteral("GET"), QStringLiteral("/api/get-appointments"), 200, body);
    auto *table = new AppointmentsTable(rowsOf(R"([{"contact_name":"Old"}])"), Json::parse(R"({"claim_no":"C1"})"),
                                        QStringLiteral("OD"));
    TestWindow window(table);
    QSignalSpy replaced(table, &AppointmentsTable::appointmentsReplaced);
    TestWindow::click(table->refreshButton());
    QTRY_COMPARE(replaced.count(), 1);
    QCOMPARE(table->rows().size(), rows);
    // The signal's argument carries the new rows, matching what the table now holds.
    QCOMPARE(replaced.first().first().value<ClaimRows>().size(), rows);
    QCOMPARE(table->emptyLabel()->isVisible(), empty);
    if (!empty)
        QCOMPARE(table->rowTexts(1), (QStringList{"Lal", "N/A", "01/02/2024", "8:15 AM", "N/A", "scheduled"}));
    QTRY_VERIFY(!table->progressBar()->isVisible());
    // A successful refresh leaves the message bar empty.
    QVERIFY(window.messageText().isEmpty());

    // A redraw by the caller with another list keeps the table's own rows.
    table->setClaim(Json::parse(R"({"claim_no":"C2"})"), QStringLiteral("OD"));
    QCOMPARE(table->rows().size(), rows);
}

void TestAppointmentsTable::refreshFailures_data()
{
    QTest::addColumn<QString>("claim");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("sent");
    // An empty claim number is not replaced by _id, so the refresh fails before any request is
    // sent.
    QTest::newRow("empty claim number beats _id") << R"({"claim_no":"","_id":"X"})" << 200 << QByteArray("{}")
                                                 << "Refresh failed: Exception: Form ID not found for refresh" << false;
    QTest::newRow("no claim number") << "{}" << 200 << QByteArray("{}")
                                     << "Refresh failed: Exception: Form ID not found for refresh" << false;
    QTest::newRow("server error") << R"({"claim_no":"C1"})" << 500 << QByteArray("{}")
                                  << "Refresh failed: Exception: Refresh API error: 500" << true;
    QTest::newRow("not json") << R"({"claim_no":"C1"})" << 200 << QByteArray("<html>")
                              << "Refresh failed: FormatException: " << true;
    // Status -1 marks the refused-connection case: no reply is routed and the fake backend sees no
    // request.
    QTest::newRow("refused") << R"({"claim_no":"C1"})" << -1 << QByteArray()
                             << "Refresh failed: SocketException: " << false;
}

void TestAppointmentsTable::refreshFailures()
{
    QFETCH(QString, claim);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    QFETCH(bool, sent);
    // For a refused connection, BASE_URL is switched to a port that refuses connections instead of
    // routing a reply.
    if (status < 0)
        Env::set(EnvFile::parse(QStringLiteral("BASE_URL=") + m_refusing.baseUrl()));
    else
        m_backend->onJson(QStringLiteral("GET"), QStringLiteral("/api/get-appointments"), status, body);
    LogCapture log;
    auto *table = new AppointmentsTable(rowsOf(R"([{"contact_name":"Kept"}])"), Json::parse(claim.toStdString()),
                                        QStringLiteral("OD"));
    TestWindow window(table);
    QSignalSpy replaced(table, &AppointmentsTable::appointmentsReplaced);
    TestWindow::click(table->refreshButton());
    // Only the start of the message is compared, because the exception's own text follows it.
    QTRY_VERIFY2(window.messageText().startsWith(message), qPrintable(window.messageText()));
    QCOMPARE(window.messageColor(), MessageBar::colorOf(MessageKind::failure));
    QTRY_VERIFY(!table->isRefreshing());
    QVERIFY(!table->progressBar()->isVisible());
    // On failure the old rows stay, the progress bar is hidden and appointmentsReplaced never
    // fires.
    QCOMPARE(table->rowTexts(0).first(), QStringLiteral("Kept"));
    QCOMPARE(replaced.count(), 0);
    // Requests reach the fake backend only when a form id was found and the address was the
    // backend's own.
    QCOMPARE(m_backend->requestCount() > 0, sent);
    // The failure is written to the captured log, and the fixed token never appears in it.
    QVERIFY(log.contains(QStringLiteral("_refreshAppointments error: ")));
    QVERIFY(!log.contains(kFixedToken));
}

QTEST_MAIN(TestAppointmentsTable)
#include "tst_appointments_table.moc"
