/*
 * Drives LogsBloc against a FakeBackend: each test routes GET answers for a claim line's log path,
 * calls fetchLogs, init/dispose or search, and then checks the published states, the requests
 * sent, the toasts recorded by a RecordingNotifier and the per-line watermark kept in Preferences.
 * init() resets the shared singletons (backend routing, session, preferences, notifier, clock
 * scale) before every test and gives each log path an empty successful answer. cleanup() restores
 * them and checks that the bearer token never reached the captured log. A scaled clock shortens
 * poll periods and toast spacing, while the big-log tests put the real scale back. The last rows
 * test the standalone last-login parser and the AM/PM formatters.
 */
#include "core/utils/date_time_utils.h"
#include "core/utils/stored_time.h"
#include "data/models/auth.h"
#include "data/services/auth_service.h"
#include "platform/clock.h"
#include "platform/desktop_notifier.h"
#include "platform/env_file.h"
#include "platform/memory_trim.h"
#include "platform/preferences.h"
#include "presentation/cubits/claim_logs/logs_bloc.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/log_capture.h"
#include "support/test_session.h"
#include "support/worker_gate.h"

#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

namespace {
// Serves both as the session token and as the text cleanup() must not find in the captured log.
const QString kToken = QStringLiteral("tok-SECRET-logs");
// One endpoint per claim line; the data rows below map the tpp line to the mact path.
const QString kHealthLogs = QStringLiteral("/api/logs/health");
const QString kMotorLogs = QStringLiteral("/api/logs/motor");
const QString kMactLogs = QStringLiteral("/api/logs/mact");

// Seven fields in the order the bloc reads them: claim number, dd/MM/yyyy date, HH:mm time, event
// kind, message, an unused field and the tab. In these tests a document_completed row is announced
// only when its message ends in exactly the default suffix; other suffixes serve as near misses.
Json documentRow(const QString &claim, const QString &date, const QString &time, const QString &document,
                 const QString &suffix = QStringLiteral(" status updated to Recieved"))
{
    return Json::array({toUtf8(claim), toUtf8(date), toUtf8(time), "document_completed", toUtf8(document + suffix), "x",
                        "Hospital Tab"});
}

// A tab_completed row is listed in the log but never announced by the toast tests.
Json tabRow(const QString &claim, const QString &date, const QString &time)
{
    return Json::array({toUtf8(claim), toUtf8(date), toUtf8(time), "tab_completed", "Hospital Tab completed", "x",
                        "All checks done"});
}

// The envelope the bloc accepts; failedFetchKeepsRows shows that a missing or textual success
// counts as a failure.
QByteArray logsBody(const Json &rows)
{
    return dumpJson(Json{{"success", true}, {"logs", rows}});
}

// Reduces rows to their claim-number column, so states compare as short lists that keep row order.
QStringList claimNumbersOf(const LogRows &rows)
{
    QStringList numbers;
    for (const LogRow &row : rows)
        numbers << row.text(LogRow::kClaimNumber);
    return numbers;
}

// Joins each toast's title and body, so a whole toast sequence, order included, compares as one
// list.
QStringList toastLines(const RecordingNotifier &notifier)
{
    QStringList lines;
    for (const Toast &toast : notifier.toasts())
        lines << toast.title + QStringLiteral(" | ") + toast.body;
    return lines;
}

// Local time on the fixed month and year the row dates use; at(7, 14, 30) is the instant of a row
// dated day 7 at 14:30.
QDateTime at(int day, int hour, int minute)
{
    return QDateTime(QDate(2025, 3, day), QTime(hour, minute));
}
} // namespace

class TestLogsBloc : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void fetchesTheLineLog_data();
    void fetchesTheLineLog();
    void failedFetchKeepsRows_data();
    void failedFetchKeepsRows();
    void pollStartsOnceWhateverTheLineAndStopsAtDispose();
    void closedBlocPublishesNothing();

    void announcesCompletedDocumentsOnce();
    void watermarkAndLastLoginBoundTheToasts();
    void unreadableRowsAreSkippedNotFatal();
    void overlappingFetchesAnnounceOnce();
    void olderAnswerNeverReplacesANewerLog_data();
    void olderAnswerNeverReplacesANewerLog();
    void damagedWatermarkCountsAsNone();

    void searchFiltersByClaimNumber();
    void bigLogIsSearchedOnAWorkerNewestQueryWins();
    void bigLogSearchesRunOneAtATime();
    void parseLastLogin_data();
    void parseLastLogin();
    void toAmPm_data();
    void toAmPm();
    void dateandTimeAmPm_data();
    void dateandTimeAmPm();

private:
    // Signs in a user with the given last-login text and the same token; that text is a lower
    // bound on which documents get toasted.
    void signIn(std::optional<QString> lastLogin);

    // Holds the test preferences for the whole run, because initTestCase points preferences into
    // it once.
    QTemporaryDir m_dir;
    // Recreated for every test, so routes and request counts never carry over.
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<LogCapture> m_log;
    // Shared because DesktopNotifier holds it as the active instance while the test reads its
    // toasts.
    std::shared_ptr<RecordingNotifier> m_notifier;
};

void TestLogsBloc::initTestCase()
{
    test_session::useTestPreferences(m_dir);
}

void TestLogsBloc::init()
{
    m_backend = std::make_unique<FakeBackend>();
    // Repeated for every new backend so requests reach this test's instance.
    test_session::pointAt(*m_backend);
    // A token but no user: toasts are not bounded by a last login unless a test calls signIn.
    AuthService::instance().setSessionForTesting(std::nullopt, kToken);
    // Clears watermarks an earlier test stored, which would otherwise silence this test's toasts.
    Preferences::instance().clear();
    m_notifier = std::make_shared<RecordingNotifier>();
    DesktopNotifier::setInstance(m_notifier);
    // 180 s polls become 180 ms, the 500 ms toast spacing 1 ms.
    Clock::setIntervalScaleForTesting(0.001);
    // An empty successful answer for every line, so a poll or fetch to a path the test does not
    // route still gets a valid reply.
    for (const QString &path : {kHealthLogs, kMotorLogs, kMactLogs})
        m_backend->onJson(QStringLiteral("GET"), path, 200, logsBody(Json::array()));
    m_log = std::make_unique<LogCapture>();
}

void TestLogsBloc::cleanup()
{
    // Checked before the capture is dropped; the Authorization header carries the token, so any
    // request logging would show it.
    QVERIFY2(!m_log->contains(kToken), "the bearer token reached the log");
    m_log.reset();
    m_backend.reset();
    Clock::reset();
    DesktopNotifier::setInstance(nullptr);
    // Leaves neither user nor token, so the next test's init starts from an empty session.
    AuthService::instance().setSessionForTesting(std::nullopt, std::nullopt);
}

void TestLogsBloc::signIn(std::optional<QString> lastLogin)
{
    Auth user;
    user.username = QStringLiteral("asha");
    user.role = QStringLiteral("admin");
    user.last_login = std::move(lastLogin);
    AuthService::instance().setSessionForTesting(user, kToken);
}

void TestLogsBloc::fetchesTheLineLog_data()
{
    // Each row pairs a claim line with the path its fetch must request.
    QTest::addColumn<ClaimTypes>("line");
    QTest::addColumn<QString>("path");
    QTest::newRow("motor") << ClaimTypes::motor << kMotorLogs;
    QTest::newRow("tpp") << ClaimTypes::tpp << kMactLogs;
    QTest::newRow("health") << ClaimTypes::health << kHealthLogs;
}

void TestLogsBloc::fetchesTheLineLog()
{
    QFETCH(ClaimTypes, line);
    QFETCH(QString, path);
    // A row that is not a list is left out; the others are shown.
    Json rows = Json::array({tabRow("AB-1", "07/03/2025", "10:00"), "not a row", tabRow("CD-2", "07/03/2025", "11:00")});
    m_backend->onJson(QStringLiteral("GET"), path, 200, logsBody(rows));
    LogsBloc bloc;
    QList<LogsState> states;
    QObject context;
    // States are recorded only while context lives; it outlives the fetch here.
    bloc.listen(&context, [&](const LogsState &state) { states.append(state); });
    // Count taken before the fetch, so a trim caused by this fetch shows up as an increase.
    const unsigned trims = MemoryTrim::trimsRun();

    awaitTask(bloc.fetchLogs(line));

    QCOMPARE(m_backend->requestCount(), 1);
    const auto request = m_backend->lastRequest();
    QCOMPARE(request.path, path);
    QCOMPARE(request.header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + kToken);
    // Exactly two publications: loading switched on, then the result with loading off.
    QCOMPARE(states.size(), 2);
    QVERIFY(states.at(0).loading);
    QVERIFY(!states.at(1).loading);
    QVERIFY(!states.at(1).hasError);
    QCOMPARE(claimNumbersOf(states.at(1).logs), QStringList({"AB-1", "CD-2"}));
    // With no query, the filtered list equals the full one.
    QCOMPARE(claimNumbersOf(states.at(1).filteredLogs), QStringList({"AB-1", "CD-2"}));
    // The logged total counts only the rows kept, so the skipped string is not in the 2.
    QVERIFY(m_log->contains(QStringLiteral(" : Total logs Length 2")));
    // A big book's log is a tree of hundreds of thousands of rows: once it
    // is gone, its memory is given back.
    QVERIFY(QTest::qWaitFor([&] { return MemoryTrim::trimsRun() > trims; }, 10000));
    QVERIFY(m_log->contains(QStringLiteral("Skipped activity-log row 1")));
}

void TestLogsBloc::failedFetchKeepsRows_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    QTest::newRow("no success") << 200 << QByteArray(R"({"logs":[]})") << "Failed to load logs";
    QTest::newRow("success false with message") << 200 << QByteArray(R"({"success":false,"message":"Log store offline"})")
                                                << "Log store offline";
    QTest::newRow("success as text") << 200 << QByteArray(R"({"success":"true","logs":[]})") << "Failed to load logs";
    QTest::newRow("server error") << 500 << QByteArray(R"({"error":"x"})") << "Exception: Failed to fetch Motor logs: 500";
    QTest::newRow("not JSON") << 200 << QByteArray("<html>") << "FormatException";
    QTest::newRow("logs not a list") << 200 << QByteArray(R"({"success":true,"logs":{"a":1}})") << "FormatException";
}

void TestLogsBloc::failedFetchKeepsRows()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    // A good fetch and a query come first, so a failure has rows, a filter and a query it could
    // wipe.
    m_backend->onJson(QStringLiteral("GET"), kMotorLogs, 200, logsBody(Json::array({tabRow("AB-1", "07/03/2025", "10:00")})));
    LogsBloc bloc;
    awaitTask(bloc.fetchLogs(ClaimTypes::motor));
    bloc.search(QStringLiteral("ab"));

    // The same route now answers with the failure under test.
    m_backend->onJson(QStringLiteral("GET"), kMotorLogs, status, body);
    awaitTask(bloc.fetchLogs(ClaimTypes::motor));
    QVERIFY(!bloc.state().loading);
    QVERIFY(bloc.state().hasError);
    // A prefix check, because the message may carry more detail; the full text is printed if it
    // fails.
    QVERIFY2(bloc.state().errorMessage.startsWith(message), qPrintable(bloc.state().errorMessage));
    // The failure leaves the last good rows, the filtered view and the query untouched.
    QCOMPARE(claimNumbersOf(bloc.state().logs), QStringList({"AB-1"}));
    QCOMPARE(claimNumbersOf(bloc.state().filteredLogs), QStringList({"AB-1"}));
    QCOMPARE(bloc.state().searchQuery, QStringLiteral("ab"));

    // The next good answer ends the error.
    m_backend->onJson(QStringLiteral("GET"), kMotorLogs, 200, logsBody(Json::array()));
    awaitTask(bloc.fetchLogs(ClaimTypes::motor));
    QVERIFY(!bloc.state().hasError);
    // The empty good answer replaces the kept rows as well as clearing the error.
    QVERIFY(bloc.state().logs.isEmpty());
}

void TestLogsBloc::pollStartsOnceWhateverTheLineAndStopsAtDispose()
{
    LogsBloc bloc;
    // Only the first init starts the poll; later calls, even for another line, leave it on motor.
    bloc.init(ClaimTypes::motor);
    bloc.init(ClaimTypes::tpp);
    bloc.init(ClaimTypes::motor);
    QCOMPARE(bloc.pollingLine(), std::optional<ClaimTypes>(ClaimTypes::motor));
    // The first fetch at once (under way before any period has passed),
    // then one per (shortened) period.
    QVERIFY(bloc.state().loading);
    // Four requests at the shortened 180 ms period arrive within about half a second.
    QVERIFY(m_backend->waitForRequests(4));
    QVERIFY(m_backend->requestsTo(QStringLiteral("GET"), kMactLogs).isEmpty());
    // Every request so far went to the motor path.
    QCOMPARE(m_backend->requestsTo(QStringLiteral("GET"), kMotorLogs).size(), m_backend->requestCount());

    // Sign-out stops the poll; the next start polls again, for its own line.
    bloc.dispose();
    // dispose clears the polling line at once, before the fetch already running ends.
    QVERIFY(!bloc.pollingLine());
    // A fetch already under way ends first.
    QTRY_VERIFY_WITH_TIMEOUT(!bloc.state().loading, kWaitBoundMs);
    // 500 ms is more than two shortened periods, so a live poll would have raised the count.
    const int stopped = m_backend->requestCount();
    QTest::qWait(500);
    QCOMPARE(m_backend->requestCount(), stopped);

    // After dispose, init starts a fresh poll for the new line, unlike init on a running poll.
    bloc.init(ClaimTypes::tpp);
    QVERIFY(m_backend->waitForRequests(stopped + 2));
    QVERIFY(!m_backend->requestsTo(QStringLiteral("GET"), kMactLogs).isEmpty());
}

void TestLogsBloc::closedBlocPublishesNothing()
{
    LogsBloc bloc;
    // After close, init, fetchLogs and search do nothing: no poll, no request and no publication,
    // yet fetchLogs still returns a task that can be awaited.
    bloc.close();
    bloc.init(ClaimTypes::health);
    QVERIFY(!bloc.pollingLine());
    awaitTask(bloc.fetchLogs(ClaimTypes::health));
    bloc.search(QStringLiteral("x"));
    QCOMPARE(bloc.publishedCount(), 0);
    QCOMPARE(m_backend->requestCount(), 0);
}

void TestLogsBloc::announcesCompletedDocumentsOnce()
{
    // Only C-1 and C-3 qualify: C-2 is a tab row, C-4 and C-5 differ from the matched suffix in
    // case or spelling, and C-6 has another event kind and only five fields.
    Json rows = Json::array({
        documentRow("C-1", "07/03/2025", "14:30", "Discharge Summary"),
        tabRow("C-2", "07/03/2025", "14:31"),
        documentRow("C-3", "07/03/2025", "09:05", "Final Bill"),
        documentRow("C-4", "07/03/2025", "15:00", "Lower Case", " status updated to recieved"),
        documentRow("C-5", "07/03/2025", "15:01", "Correct Spelling", " status updated to Received"),
        Json::array({"C-6", "07/03/2025", "15:02", "document_uploaded", "X status updated to Recieved"}),
    });
    m_backend->onJson(QStringLiteral("GET"), kHealthLogs, 200, logsBody(rows));
    LogsBloc bloc;
    awaitTask(bloc.fetchLogs(ClaimTypes::health));

    // No stored time and nobody signed in: every received document, in row order.
    QCOMPARE(toastLines(*m_notifier), QStringList({"C-1 | Discharge Summary Completed at 02:30 PM",
                                                   "C-3 | Final Bill Completed at 09:05 AM"}));
    for (const Toast &toast : m_notifier->toasts()) {
        QVERIFY(!toast.tag.isEmpty());
        QVERIFY(toast.payload.isEmpty());
    }
    // The bloc sets the notifier's application id before showing toasts.
    QCOMPARE(m_notifier->applicationId(), QStringLiteral("com.velmo"));
    // The newest entry time is the line's watermark; the other lines have none.
    QCOMPARE(Preferences::instance().getString(QStringLiteral("healthlastnotificationtime")),
             StoredTime::write(at(7, 14, 30)));
    QVERIFY(!Preferences::instance().contains(QStringLiteral("motorlastnotificationtime")));
    QVERIFY(!Preferences::instance().contains(QStringLiteral("tpplastnotificationtime")));
    // All six rows are listed, announced or not.
    QCOMPARE(bloc.state().logs.size(), 6);

    // The next poll announces nothing again.
    awaitTask(bloc.fetchLogs(ClaimTypes::health));
    QCOMPARE(m_notifier->toasts().size(), 2);
}

void TestLogsBloc::watermarkAndLastLoginBoundTheToasts()
{
    // The key uses the line name tpp, not the mact path.
    Preferences::instance().setString(QStringLiteral("tpplastnotificationtime"), StoredTime::write(at(7, 12, 0)));
    signIn(QStringLiteral("07/03/2025 12:30"));
    Json rows = Json::array({
        documentRow("T-1", "07/03/2025", "12:00", "Same as watermark"),
        documentRow("T-2", "07/03/2025", "12:01", "After watermark, before login"),
        documentRow("T-3", "07/03/2025", "12:30", "At login"),
        documentRow("T-4", "07/03/2025", "12:31", "After both"),
        documentRow("T-5", "06/03/2025", "23:59", "Day before"),
    });
    m_backend->onJson(QStringLiteral("GET"), kMactLogs, 200, logsBody(rows));
    LogsBloc bloc;
    awaitTask(bloc.fetchLogs(ClaimTypes::tpp));
    // T-1 equals the watermark and is dropped, so the watermark bound is strict; T-2 is before the
    // last login; T-3 at the login is kept, so the login bound is inclusive; T-5 is on the day
    // before.
    QCOMPARE(toastLines(*m_notifier), QStringList({"T-3 | At login Completed at 12:30 PM",
                                                   "T-4 | After both Completed at 12:31 PM"}));
    // The watermark advances to the newest announced row, T-4.
    QCOMPARE(Preferences::instance().getString(QStringLiteral("tpplastnotificationtime")),
             StoredTime::write(at(7, 12, 31)));
}

void TestLogsBloc::unreadableRowsAreSkippedNotFatal()
{
    // Only U-5 can be read and announced: U-1's day does not exist, U-2 has a letter O in its
    // time, U-3 and U-4 are short, one row is empty and U-6 has no time.
    Json rows = Json::array({
        documentRow("U-1", "31/02/2025", "10:00", "Impossible date"),
        documentRow("U-2", "07/03/2025", "1O:00", "Letter O in time"),
        Json::array({"U-3", "07/03/2025"}),
        Json::array({"U-4", "07/03/2025", "10:00", "document_completed"}),
        Json::array(),
        documentRow("U-5", "07/03/2025", "10:05", "Readable"),
        documentRow("U-6", "07/03/2025", "", "No time"),
    });
    m_backend->onJson(QStringLiteral("GET"), kMotorLogs, 200, logsBody(rows));
    LogsBloc bloc;
    awaitTask(bloc.fetchLogs(ClaimTypes::motor));

    QVERIFY(!bloc.state().hasError);
    // Every row is still listed; an unreadable one only loses its toast.
    QCOMPARE(bloc.state().logs.size(), 7);
    QCOMPARE(toastLines(*m_notifier), QStringList({"U-5 | Readable Completed at 10:05 AM"}));
    QCOMPARE(Preferences::instance().getString(QStringLiteral("motorlastnotificationtime")),
             StoredTime::write(at(7, 10, 5)));
    // The offending date and time texts appear quoted in the log.
    QVERIFY(m_log->contains(QStringLiteral("\"31/02/2025\"")));
    QVERIFY(m_log->contains(QStringLiteral("\"1O:00\"")));

    awaitTask(bloc.fetchLogs(ClaimTypes::motor));
    QCOMPARE(m_notifier->toasts().size(), 1);
}

void TestLogsBloc::overlappingFetchesAnnounceOnce()
{
    Json rows = Json::array({documentRow("O-1", "07/03/2025", "10:00", "First"),
                             documentRow("O-2", "07/03/2025", "10:01", "Second"),
                             documentRow("O-3", "07/03/2025", "10:02", "Third")});
    m_backend->onJson(QStringLiteral("GET"), kMotorLogs, 200, logsBody(rows));
    // Real spacing between toasts, so the passes would interleave.
    Clock::setIntervalScaleForTesting(0.1);
    LogsBloc bloc;
    // All three fetches start before any has finished.
    auto first = bloc.fetchLogs(ClaimTypes::motor);
    auto second = bloc.fetchLogs(ClaimTypes::motor);
    auto third = bloc.fetchLogs(ClaimTypes::motor);
    awaitTask(std::move(first));
    awaitTask(std::move(second));
    awaitTask(std::move(third));
    // Each document is announced once and in row order, despite three overlapping passes over the
    // same rows.
    QCOMPARE(toastLines(*m_notifier), QStringList({"O-1 | First Completed at 10:00 AM",
                                                   "O-2 | Second Completed at 10:01 AM",
                                                   "O-3 | Third Completed at 10:02 AM"}));
    QCOMPARE(claimNumbersOf(bloc.state().logs), QStringList({"O-1", "O-2", "O-3"}));
    QVERIFY(!bloc.state().loading);
}

void TestLogsBloc::olderAnswerNeverReplacesANewerLog_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("older rows") << 200;
    QTest::newRow("older failure") << 500;
}

// Two fetches answered in the opposite order: the log of the one that left
// later stays, and the older answer tells no error.
void TestLogsBloc::olderAnswerNeverReplacesANewerLog()
{
    QFETCH(int, status);
    const QByteArray older = status == 200 ? logsBody(Json::array({tabRow("OLD-1", "07/03/2025", "10:00")}))
                                           : QByteArray(R"({"success": false, "message": "busy"})");
    // The first request gets this answer held back until released; later requests fall through to
    // the route below.
    m_backend->queue(QStringLiteral("GET"), kMotorLogs,
                     FakeBackend::Response::heldUntil(QStringLiteral("older"), status, older));
    m_backend->onJson(QStringLiteral("GET"), kMotorLogs, 200,
                      logsBody(Json::array({tabRow("NEW-1", "07/03/2025", "10:05")})));
    LogsBloc bloc;
    auto first = bloc.fetchLogs(ClaimTypes::motor);
    // Waits until the first request has reached the backend, so it really is the older one.
    QVERIFY(m_backend->waitForRequests(1));
    awaitTask(bloc.fetchLogs(ClaimTypes::motor));
    QCOMPARE(claimNumbersOf(bloc.state().logs), QStringList({"NEW-1"}));
    // The older answer, rows or failure, arrives after the newer fetch has published.
    m_backend->release(QStringLiteral("older"));
    awaitTask(std::move(first));
    QCOMPARE(claimNumbersOf(bloc.state().logs), QStringList({"NEW-1"}));
    QVERIFY(!bloc.state().hasError);
    QVERIFY(!bloc.state().loading);
}

void TestLogsBloc::damagedWatermarkCountsAsNone()
{
    // A stored text that cannot be read as a time, so the line has no usable watermark.
    Preferences::instance().setString(QStringLiteral("healthlastnotificationtime"), QStringLiteral("yesterday"));
    m_backend->onJson(QStringLiteral("GET"), kHealthLogs, 200,
                      logsBody(Json::array({documentRow("D-1", "07/03/2025", "08:00", "Report")})));
    LogsBloc bloc;
    awaitTask(bloc.fetchLogs(ClaimTypes::health));
    QVERIFY(!bloc.state().hasError);
    // With no watermark the 08:00 document is announced, and the unreadable text is overwritten.
    QCOMPARE(m_notifier->toasts().size(), 1);
    QCOMPARE(Preferences::instance().getString(QStringLiteral("healthlastnotificationtime")),
             StoredTime::write(at(7, 8, 0)));
}

void TestLogsBloc::searchFiltersByClaimNumber()
{
    // The empty fourth row has no claim number: it is counted in logs but never matches a
    // non-empty query.
    Json rows = Json::array({tabRow("AB-1", "07/03/2025", "10:00"), tabRow("xab-2", "07/03/2025", "10:00"),
                             tabRow("CD-3", "07/03/2025", "10:00"), Json::array()});
    m_backend->onJson(QStringLiteral("GET"), kMotorLogs, 200, logsBody(rows));
    LogsBloc bloc;
    // A search before any rows exist stores the query; the next fetch filters with it.
    bloc.search(QStringLiteral("Ab"));
    awaitTask(bloc.fetchLogs(ClaimTypes::motor));
    // The query of the panel applies to the rows of the next fetch too.
    QCOMPARE(claimNumbersOf(bloc.state().filteredLogs), QStringList({"AB-1", "xab-2"}));
    QCOMPARE(bloc.state().logs.size(), 4);

    const int before = bloc.publishedCount();
    bloc.search(QStringLiteral("cd-3"));
    QCOMPARE(claimNumbersOf(bloc.state().filteredLogs), QStringList({"CD-3"}));
    bloc.search(QStringLiteral("cd-3"));
    // Every state goes out, even an unchanged one.
    QCOMPARE(bloc.publishedCount(), before + 2);
    bloc.search(QString());
    // An empty query shows all four rows, the empty one included.
    QCOMPARE(bloc.state().filteredLogs.size(), 4);
    QCOMPARE(bloc.state().searchQuery, QString());
}

namespace {
// `count` rows whose claim numbers are "<prefix>-0", "<prefix>-1", ...; every
// other one "CD-n" instead.
Json numberedRows(int count, const QString &prefix)
{
    Json rows = Json::array();
    for (int i = 0; i < count; ++i)
        rows.push_back(tabRow(QStringLiteral("%1-%2").arg(i % 2 ? prefix : QStringLiteral("CD")).arg(i), "07/03/2025",
                              "10:00"));
    return rows;
}

// Waits until no search is left to end.
void settle()
{
    // Several rounds, because a finished worker posts its result to the event loop, which may
    // start the next waiting search on the pool.
    for (int round = 0; round < 3; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
}
} // namespace

void TestLogsBloc::bigLogIsSearchedOnAWorkerNewestQueryWins()
{
    // 500 rows above the threshold, so every non-empty search goes to a worker.
    const int count = int(LogsBloc::searchOffThreadFrom) + 500;
    // The big answer gets the app's own deadline: scaled down, it can pass
    // on a busy machine before the answer is read.
    Clock::setIntervalScaleForTesting(1.0);
    m_backend->onJson(QStringLiteral("GET"), kMotorLogs, 200, logsBody(numberedRows(count, QStringLiteral("AB"))));
    LogsBloc bloc;
    awaitTask(bloc.fetchLogs(ClaimTypes::motor));
    QCOMPARE(bloc.state().logs.size(), count);
    // The same search run in place, as the expected result for the worker's output.
    const auto matching = [&bloc](const QString &query) {
        return claimNumbersOf(LogsBloc::applySearch(bloc.state().logs, query));
    };

    // Typed faster than a search ends: nothing is published until a worker
    // has searched for the last query, and then once.
    const int before = bloc.publishedCount();
    bloc.search(QStringLiteral("ab-1"));
    bloc.search(QStringLiteral("Ab-12"));
    QCOMPARE(bloc.publishedCount(), before);
    // The query in state stays empty until a worker's result lands.
    QVERIFY(bloc.state().searchQuery.isEmpty());
    QVERIFY(QTest::qWaitFor([&bloc] { return bloc.state().searchQuery == QLatin1String("Ab-12"); }, kWaitBoundMs));
    settle();
    // A single publication, for the last query only; the result for "ab-1" is dropped.
    QCOMPARE(bloc.publishedCount(), before + 1);
    QVERIFY(!bloc.state().filteredLogs.isEmpty());
    QCOMPARE(claimNumbersOf(bloc.state().filteredLogs), matching(QStringLiteral("Ab-12")));

    // An empty query shows every row at once; the search running is dropped.
    bloc.search(QStringLiteral("cd-2"));
    bloc.search(QString());
    // Set at once, in place, before any worker could finish.
    QCOMPARE(bloc.state().filteredLogs.size(), count);
    settle();
    QVERIFY(bloc.state().searchQuery.isEmpty());
    // The dropped "cd-2" result, ending later, must not overwrite the full list.
    QCOMPARE(bloc.state().filteredLogs.size(), count);

    // New rows arrive while a search runs, and another query is typed
    // while they are fetched: they are shown searched by the newest query.
    m_backend->onJson(QStringLiteral("GET"), kMotorLogs, 200, logsBody(numberedRows(count + 10, QStringLiteral("EF"))));
    bloc.search(QStringLiteral("cd-3"));
    // A zero timer runs this search from the event loop while the fetch is awaited, so the query
    // changes during the fetch.
    QTimer::singleShot(0, &bloc, [&bloc] { bloc.search(QStringLiteral("ef-3")); });
    awaitTask(bloc.fetchLogs(ClaimTypes::motor));
    QVERIFY(QTest::qWaitFor([&bloc] { return bloc.state().searchQuery == QLatin1String("ef-3"); }, kWaitBoundMs));
    settle();
    QCOMPARE(bloc.state().logs.size(), count + 10);
    QCOMPARE(bloc.state().searchQuery, QStringLiteral("ef-3"));
    QVERIFY(!bloc.state().filteredLogs.isEmpty());
    QCOMPARE(claimNumbersOf(bloc.state().filteredLogs), matching(QStringLiteral("ef-3")));
}

void TestLogsBloc::bigLogSearchesRunOneAtATime()
{
    const int count = int(LogsBloc::searchOffThreadFrom) + 500;
    // The big answer gets the app's own deadline: scaled down, it can pass
    // on a busy machine before the answer is read.
    Clock::setIntervalScaleForTesting(1.0);
    m_backend->onJson(QStringLiteral("GET"), kMotorLogs, 200, logsBody(numberedRows(count, QStringLiteral("AB"))));
    LogsBloc bloc;
    awaitTask(bloc.fetchLogs(ClaimTypes::motor));
    bloc.search(QStringLiteral("ab-1"));
    QVERIFY(QTest::qWaitFor([&bloc] { return bloc.state().searchQuery == QLatin1String("ab-1"); }, kWaitBoundMs));
    settle();

    // Each worker calls the gate hook before searching; shut() makes it wait there until open().
    const WorkerGate gate;
    gate.shut();
    LogsBloc::setSearchGateForTesting([gate] { gate.pass(); });
    // Puts the default hook back even if a check fails, so later searches are not held.
    const auto ungate = qScopeGuard([] { LogsBloc::setSearchGateForTesting({}); });
    bloc.search(QStringLiteral("ab-12"));
    QVERIFY(QTest::qWaitFor([&gate] { return gate.waiting() == 1; }, kWaitBoundMs));
    // Only that worker is busy (a memory trim due may have run meanwhile).
    QVERIFY(QTest::qWaitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 1; }, kWaitBoundMs));
    // Emptied and typed again while that search's worker is held: the next
    // search waits for it to end instead of running beside it.
    bloc.search(QString());
    QCOMPARE(bloc.state().filteredLogs.size(), count);
    bloc.search(QStringLiteral("ab-13"));
    // The "ab-13" search has not started beside the held worker; it waits for that worker to end.
    QCOMPARE(QThreadPool::globalInstance()->activeThreadCount(), 1);
    gate.open();
    QVERIFY(QTest::qWaitFor([&bloc] { return bloc.state().searchQuery == QLatin1String("ab-13"); }, kWaitBoundMs));
    settle();
    QCOMPARE(claimNumbersOf(bloc.state().filteredLogs),
             claimNumbersOf(LogsBloc::applySearch(bloc.state().logs, QStringLiteral("ab-13"))));
    // Two arrivals: the held "ab-12" search and "ab-13"; the empty query never reaches a worker.
    QCOMPARE(gate.arrived(), 2);
}

void TestLogsBloc::parseLastLogin_data()
{
    // Rows read as day/month/year hour:minute; later pieces and seconds are ignored, the ISO form
    // is also accepted, and a missing time, a non-numeric field or a day that does not exist
    // yields nothing.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");
    QTest::newRow("date and time") << "07/03/2025 09:45" << at(7, 9, 45);
    QTest::newRow("further pieces ignored") << "07/03/2025 09:45:12 extra" << at(7, 9, 45);
    QTest::newRow("empty") << "" << QDateTime();
    QTest::newRow("no time") << "07/03/2025" << QDateTime();
    QTest::newRow("ISO form of a record without a last login") << "2025-03-07T09:45:00.000" << at(7, 9, 45);
    QTest::newRow("not a number") << "07/March/2025 09:45" << QDateTime();
    QTest::newRow("day that does not exist") << "30/02/2025 09:45" << QDateTime();
}

void TestLogsBloc::parseLastLogin()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const auto parsed = LogsBloc::parseLastLogin(text);
    // value_or lets an empty result compare equal to an invalid QDateTime.
    QCOMPARE(parsed.value_or(QDateTime()), expected);
    // Only failed non-empty text is checked for the log line.
    if (!expected.isValid() && !text.isEmpty())
        QVERIFY(m_log->contains(QStringLiteral("Last login parse error: ")));
}

void TestLogsBloc::toAmPm_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // Hour 0 becomes 12 AM, 12 stays 12 PM, 13 becomes 01 PM; seconds are dropped, text with no
    // colon is returned unchanged, a non-numeric hour counts as 0, and the hour is padded to two
    // digits.
    QTest::newRow("morning") << "09:05" << "09:05 AM";
    QTest::newRow("afternoon") << "13:30" << "01:30 PM";
    QTest::newRow("midnight") << "00:15" << "12:15 AM";
    QTest::newRow("noon") << "12:00" << "12:00 PM";
    QTest::newRow("seconds dropped") << "14:30:45" << "02:30 PM";
    QTest::newRow("no colon unchanged") << "1430" << "1430";
    QTest::newRow("hour not a number") << "xx:10" << "12:10 AM";
    QTest::newRow("single-digit hour padded") << "7:05" << "07:05 AM";
}

void TestLogsBloc::toAmPm()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(DateTimeUtils::toAmPm(input), expected);
}

void TestLogsBloc::dateandTimeAmPm_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // Slashes in the date become dashes, other date forms pass through, and the time gets AM/PM;
    // text lacking a date or a time gives N/A.
    QTest::newRow("slashes") << "12/05/2024 14:30" << "12-05-2024 02:30 PM";
    QTest::newRow("dashes") << "12-05-2024 09:00" << "12-05-2024 09:00 AM";
    QTest::newRow("comma form") << "12 May 2024, 09:15" << "12 May 2024, 09:15 AM";
    QTest::newRow("time alone") << "14:30" << "N/A";
    QTest::newRow("blank") << "   " << "N/A";
    QTest::newRow("date alone") << "12/05/2024 " << "N/A";
}

void TestLogsBloc::dateandTimeAmPm()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(DateTimeUtils::dateandTimeAmPm(input), expected);
}

// A full application object, so timers, queued results and thread-pool callbacks run on its event
// loop.
QTEST_MAIN(TestLogsBloc)
#include "tst_logs_bloc.moc"
