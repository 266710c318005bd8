/*
 * Checks the appointment poller, a singleton that asks one endpoint per claim id of its motor, TPP
 * and health lines, shows a desktop toast for each appointment newer than the line's watermark and
 * calls the line's callback once per cycle. Each test gets its own preferences file, a fake
 * backend named by the environment along with a fixed appointment token, a session holding only a
 * user token, a recording notifier, a scaled clock and a fresh poller; cleanup disposes it and
 * fails the test if either token was logged. Tests cover requests, watermarks, failure answers,
 * time-outs, overlapping and interrupted checks, the timer and the parsers.
 */
#include "core/utils/stored_time.h"
#include "data/services/auth_service.h"
#include "data/services/real_time_appointment_notification_service.h"
#include "platform/clock.h"
#include "platform/desktop_notifier.h"
#include "platform/env_file.h"
#include "platform/preferences.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/log_capture.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using Poller = RealTimeAppointmentNotificationService;

namespace {
const QString kPath = QStringLiteral("/api/get-appointments");
const QString kFixedToken = QStringLiteral("fixed-APPT-77");
const QString kUserToken = QStringLiteral("user-TOKEN-1");

// Builds one appointment record; only created_at and the contact vary, so tests identify toasts by
// contact and order them by time.
QByteArray appointment(const QString &createdAt, const QString &contact = QStringLiteral("Mr. Rao"))
{
    return QStringLiteral(R"({"appointment_date":"12/03/2024","appointment_time":"15:30","contact_name":"%1",)"
                          R"("location":"City Hospital","contact_number":"98765","status":"scheduled",)"
                          R"("created_at":"%2","created_by":"Asha"})")
        .arg(contact, createdAt)
        .toUtf8();
}

// Wraps records in the appointments member the poller reads; an empty list still yields the member
// with an empty array.
QByteArray answer(const QList<QByteArray> &appointments)
{
    QByteArray joined;
    for (const auto &one : appointments)
        joined += (joined.isEmpty() ? "" : ",") + one;
    return "{\"appointments\":[" + joined + "]}";
}

// Title and tag together show both which line announced and which claim the toast belongs to.
QStringList titles(const RecordingNotifier &notifier)
{
    QStringList out;
    for (const auto &toast : notifier.toasts())
        out << toast.title + QLatin1Char('|') + toast.tag;
    return out;
}
} // namespace

class TestAppointmentPoller : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void toastPerLine_data();
    void toastPerLine();
    void watermarkDecidesWhatIsNew_data();
    void watermarkDecidesWhatIsNew();
    void emptyListsSendNothingButSave();
    void laterClaimOfACycleIsNotLost();
    void answersThatAnnounceNothing_data();
    void answersThatAnnounceNothing();
    void silentEndpointTimesOut();
    void tickDuringARunningCheckIsSkipped();
    void disposeDuringACheck();
    void destroyedDuringACheck();
    void pollingStartsStopsAndTicks();
    void parsing_data();
    void parsing();

private:
    void useStore();
    Poller &initializedPoller();

    QTemporaryDir m_dir;
    // Numbers the preferences files so no test inherits another's watermarks.
    int m_storeCount = 0;
    std::unique_ptr<FakeBackend> m_backend;
    std::shared_ptr<RecordingNotifier> m_notifier;
    std::unique_ptr<LogCapture> m_log;
};

void TestAppointmentPoller::initTestCase() { QStandardPaths::setTestModeEnabled(true); }

void TestAppointmentPoller::useStore()
{
    Preferences::setInstance(
        std::make_unique<Preferences>(m_dir.path() + QStringLiteral("/prefs-%1.ini").arg(++m_storeCount)));
}

void TestAppointmentPoller::init()
{
    useStore();
    m_backend = std::make_unique<FakeBackend>();
    // The poller takes its base URL and its bearer from the environment; the bearer it sends is
    // this fixed token, not the user's, as toastPerLine checks.
    Env::set(EnvFile::parse(QStringLiteral("BASE_URL=%1\nAPPOINTMENT_TOKEN=%2").arg(m_backend->baseUrl(), kFixedToken)));
    AuthService::resetBaseUrl();
    // No user, so no last login: watermarks start from what is stored or from the epoch.
    AuthService::instance().setSessionForTesting(std::nullopt, kUserToken);
    m_notifier = std::make_shared<RecordingNotifier>();
    DesktopNotifier::setInstance(m_notifier);
    Clock::setIntervalScaleForTesting(0.2); // the 5 s time-out waits 1 s
    // Drops the previous poller so claim ids, callbacks or an unfinished check cannot cross tests.
    Poller::resetInstanceForTesting();
    m_log = std::make_unique<LogCapture>();
    m_log->clear();
}

void TestAppointmentPoller::cleanup()
{
    QVERIFY2(!m_log->contains(kFixedToken) && !m_log->contains(kUserToken), "a token reached the log");
    Poller::instance().dispose();
    Poller::resetInstanceForTesting();
    m_log.reset();
    m_backend.reset();
    DesktopNotifier::setInstance(nullptr);
    Clock::reset();
    AuthService::instance().setSessionForTesting(std::nullopt, std::nullopt);
}

Poller &TestAppointmentPoller::initializedPoller()
{
    Poller &poller = Poller::instance();
    awaitTask(poller.initialize());
    return poller;
}

void TestAppointmentPoller::toastPerLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("key");
    // Each line has its own title and storage key; the keys are used exactly as spelled, since the
    // poller writes those strings.
    QTest::newRow("motor") << "motor" << "🚗 New MOTOR Appointment" << "motorAppointmentLastNotificationTime";
    QTest::newRow("tpp") << "tpp" << "👥 New TPP Appointment" << "tppAppointmenlastnotificationtime";
    QTest::newRow("health") << "health" << "🏥 New HEALTH Appointment" << "healthAppointmenlastnotificationtime";
}

void TestAppointmentPoller::toastPerLine()
{
    QFETCH(QString, line);
    QFETCH(QString, title);
    QFETCH(QString, key);
    // Both records answer the one claim id and are in time order, so the watermark ends at the
    // second.
    m_backend->onJson(QStringLiteral("GET"), kPath, 200,
                      answer({appointment(QStringLiteral("05/03/2024_14:07")),
                              appointment(QStringLiteral("06/03/2024_09:15"), QStringLiteral("Ms. Iyer"))}));
    Poller &poller = initializedPoller();
    int motorCalls = 0, tppCalls = 0, healthCalls = 0;
    poller.onNewMotorAppointment = [&] { ++motorCalls; };
    poller.onNewTppAppointment = [&] { ++tppCalls; };
    poller.onNewHealthAppointment = [&] { ++healthCalls; };
    // The slash and space exercise the query encoding: / becomes %2F and a space +.
    const QStringList ids{QStringLiteral("CL/7 A")};
    if (line == QLatin1String("motor"))
        poller.motorClaimIds = ids;
    else if (line == QLatin1String("tpp"))
        poller.tppClaimIds = ids;
    else
        poller.healthClaimIds = ids;

    awaitTask(poller.checkAll());

    const auto request = m_backend->lastRequest();
    QCOMPARE(m_backend->requestCount(), 1);
    // form_id and case_of are the only parameters, in that order.
    QCOMPARE(request.rawQuery, QStringLiteral("form_id=CL%2F7+A&case_of=") + line);
    QCOMPARE(request.header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + kFixedToken);
    QCOMPARE(request.header(QStringLiteral("Content-Type")), QStringLiteral("application/json"));

    // Two new appointments of one claim: two toasts in list order, one callback.
    QCOMPARE(m_notifier->toasts().size(), 2);
    const Toast first = m_notifier->toasts().first();
    QCOMPARE(first.title, title);
    QCOMPARE(first.body, QStringLiteral("Claim: CL/7 A\nDate: 12/03/2024 15:30\nLocation: City Hospital\n"
                                        "Contact: Mr. Rao\nCreated by: Asha\nOpen"));
    QCOMPARE(first.tag, QStringLiteral("CL/7 A"));
    QVERIFY(first.payload.isEmpty());
    QVERIFY(m_notifier->toasts().last().body.contains(QStringLiteral("Contact: Ms. Iyer")));
    // The callback is per line and cycle, not per toast: two toasts, one call, and only on the
    // line that had the claim.
    QCOMPARE(motorCalls + tppCalls + healthCalls, 1);
    QCOMPARE(line == QLatin1String("motor") ? motorCalls : line == QLatin1String("tpp") ? tppCalls : healthCalls, 1);

    // Saved as ISO text with milliseconds: the newer created_at of the two, read as
    // day/month/year.
    QCOMPARE(Preferences::instance().getString(key), QStringLiteral("2024-03-06T09:15:00.000"));

    // A second cycle with the same answers shows nothing.
    awaitTask(poller.checkAll());
    // The endpoint is asked again; only the watermark keeps the same appointments from toasting
    // twice.
    QCOMPARE(m_backend->requestCount(), 2);
    QCOMPARE(m_notifier->toasts().size(), 2);
}

void TestAppointmentPoller::watermarkDecidesWhatIsNew_data()
{
    QTest::addColumn<QString>("stored");     // motor watermark in the store ("-" for none)
    QTest::addColumn<QString>("lastLogin");  // of the signed-in user ("-" for nobody)
    QTest::addColumn<QStringList>("contacts");
    // Besides the 14:07 and 14:08 records the answer holds an ISO created_at, a record without one
    // and a bare number; none of those three is ever shown.
    QTest::newRow("no watermark, no login: everything readable")
        << "-" << "-" << QStringList{"at 14:07", "at 14:08"};
    // Stored text and last login are both unreadable, so the epoch is used and everything readable
    // shows.
    QTest::newRow("unreadable store text falls back to the epoch")
        << "garbage" << "not a login" << QStringList{"at 14:07", "at 14:08"};
    // Only strictly newer counts: equal to the watermark is old.
    QTest::newRow("exactly at the watermark is not new")
        << "2024-03-05T14:07:00.000" << "-" << QStringList{"at 14:08"};
    // With nothing stored, the user's last login serves as the watermark.
    QTest::newRow("last login when nothing is stored")
        << "-" << "05/03/2024 14:07" << QStringList{"at 14:08"};
    // A stored value is used even when the last login is later and would have hidden both.
    QTest::newRow("stored watermark wins over last login")
        << "2024-03-01T00:00:00.000" << "05/03/2024 23:00" << QStringList{"at 14:07", "at 14:08"};
}

void TestAppointmentPoller::watermarkDecidesWhatIsNew()
{
    QFETCH(QString, stored);
    QFETCH(QString, lastLogin);
    QFETCH(QStringList, contacts);
    // A dash leaves the store empty; any other text is written raw under the motor key.
    if (stored != QLatin1String("-"))
        Preferences::instance().setString(QString::fromLatin1(Poller::kMotorKey), stored);
    if (lastLogin != QLatin1String("-")) {
        Auth user;
        user.last_login = lastLogin;
        AuthService::instance().setSessionForTesting(user, kUserToken);
    }
    m_backend->onJson(QStringLiteral("GET"), kPath, 200,
                      "{\"appointments\":[" + appointment(QStringLiteral("05/03/2024_14:07"), QStringLiteral("at 14:07"))
                          + "," + appointment(QStringLiteral("2024-03-05 14:09"), QStringLiteral("iso form"))
                          + ",{\"contact_name\":\"no time\"},7,"
                          + appointment(QStringLiteral("05/03/2024_14:08"), QStringLiteral("at 14:08")) + "]}");
    Poller &poller = initializedPoller();
    poller.motorClaimIds = {QStringLiteral("M1")};
    awaitTask(poller.checkAll());
    QStringList shown;
    for (const auto &toast : m_notifier->toasts())
        shown << toast.body.section(QStringLiteral("Contact: "), 1).section(QLatin1Char('\n'), 0, 0);
    QCOMPARE(shown, contacts);
    // In every row the line's last seen ends at 14:08, the newest readable created_at; the ISO
    // 14:09 record never counts.
    QCOMPARE(poller.lastSeen(QStringLiteral("motor")), QDateTime(QDate(2024, 3, 5), QTime(14, 8)));
}

void TestAppointmentPoller::emptyListsSendNothingButSave()
{
    Poller &poller = initializedPoller();
    awaitTask(poller.checkAll());
    // No claim ids: no request at all, yet the cycle still writes all three watermarks.
    QCOMPARE(m_backend->requestCount(), 0);
    QStringList keys = Preferences::instance().keys();
    keys.sort();
    QCOMPARE(keys, (QStringList{QStringLiteral("healthAppointmenlastnotificationtime"),
                                QStringLiteral("motorAppointmentLastNotificationTime"),
                                QStringLiteral("tppAppointmenlastnotificationtime")}));
    // The epoch, written as local time, reads back as the same moment.
    const auto saved = StoredTime::read(*Preferences::instance().getString(QString::fromLatin1(Poller::kTppKey)));
    QVERIFY(saved.has_value());
    QCOMPARE(saved->toSecsSinceEpoch(), qint64(0));
}

void TestAppointmentPoller::laterClaimOfACycleIsNotLost()
{
    // A's appointment is newer than B's; both are new since the last cycle.
    Preferences::instance().setString(QString::fromLatin1(Poller::kTppKey), QStringLiteral("2024-03-05T08:00:00.000"));
    // The fixed answer is the fallback; queued answers go first, one per request, so A gets the
    // 10:00 record and B the 09:00 one.
    m_backend->onJson(QStringLiteral("GET"), kPath, 200, "{}"); // any other claim: none
    m_backend->queue(QStringLiteral("GET"), kPath,
                     FakeBackend::Response::json(200, answer({appointment(QStringLiteral("05/03/2024_10:00"))})));
    m_backend->queue(QStringLiteral("GET"), kPath,
                     FakeBackend::Response::json(200, answer({appointment(QStringLiteral("05/03/2024_09:00"))})));
    Poller &poller = initializedPoller();
    int callbacks = 0;
    poller.onNewTppAppointment = [&] { ++callbacks; };
    poller.tppClaimIds = {QStringLiteral("A"), QStringLiteral("B")};
    awaitTask(poller.checkAll());
    // B's 09:00 is older than A's 10:00 yet still shown: each claim is compared with the watermark
    // the cycle started from, 08:00, not one raised mid-cycle.
    QCOMPARE(titles(*m_notifier), (QStringList{QStringLiteral("👥 New TPP Appointment|A"),
                                               QStringLiteral("👥 New TPP Appointment|B")}));
    // Two claims announced in one cycle: the line reloads once.
    QCOMPARE(callbacks, 1);
    // The new watermark is the newest appointment of the cycle, 10:00, both in memory and in the
    // store.
    QCOMPARE(poller.lastSeen(QStringLiteral("tpp")), QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
    QCOMPARE(Preferences::instance().getString(QString::fromLatin1(Poller::kTppKey)),
             QStringLiteral("2024-03-05T10:00:00.000"));

    // The same appointments again: nothing new.
    m_backend->queue(QStringLiteral("GET"), kPath,
                     FakeBackend::Response::json(200, answer({appointment(QStringLiteral("05/03/2024_10:00"))})));
    m_backend->queue(QStringLiteral("GET"), kPath,
                     FakeBackend::Response::json(200, answer({appointment(QStringLiteral("05/03/2024_09:00"))})));
    awaitTask(poller.checkAll());
    QCOMPARE(m_notifier->toasts().size(), 2);
}

void TestAppointmentPoller::answersThatAnnounceNothing_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("logged");
    // A non-200 status announces nothing even when the body holds a valid new appointment.
    QTest::newRow("not found") << 404 << answer({appointment(QStringLiteral("05/03/2024_14:07"))})
                               << "appointments api called 404";
    // A body that is not JSON, a non-list appointments member or a top-level list raises a
    // FormatException, which is logged, not thrown out of checkAll.
    QTest::newRow("not json") << 200 << QByteArray("<html>") << "Appointment check error: FormatException";
    QTest::newRow("appointments not a list") << 200 << QByteArray(R"({"appointments":{"a":1}})")
                                             << "Appointment check error: FormatException";
    QTest::newRow("a list, not an object") << 200 << QByteArray("[]") << "Appointment check error: FormatException";
    // A 200 object without appointments is no error; only the status is logged.
    QTest::newRow("no appointments member") << 200 << QByteArray(R"({"ok":true})") << "appointments api called 200";
}

void TestAppointmentPoller::answersThatAnnounceNothing()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, logged);
    m_backend->onJson(QStringLiteral("GET"), kPath, status, body);
    Poller &poller = initializedPoller();
    int callbacks = 0;
    poller.onNewHealthAppointment = [&] { ++callbacks; };
    poller.healthClaimIds = {QStringLiteral("H1")};
    awaitTask(poller.checkAll());
    QVERIFY(m_notifier->toasts().isEmpty());
    QCOMPARE(callbacks, 0);
    // A cycle that found nothing leaves the watermark where it was.
    QCOMPARE(poller.lastSeen(QStringLiteral("health")).toSecsSinceEpoch(), qint64(0));
    // On failure the whole log is printed to show what was logged instead.
    QVERIFY2(m_log->contains(logged), qPrintable(m_log->lines().join(QLatin1Char('\n'))));
}

void TestAppointmentPoller::silentEndpointTimesOut()
{
    // The first request meets a server that never answers; later ones fall back to the fixed
    // answer.
    m_backend->queue(QStringLiteral("GET"), kPath, FakeBackend::Response::silence());
    m_backend->onJson(QStringLiteral("GET"), kPath, 200, answer({appointment(QStringLiteral("05/03/2024_14:07"))}));
    Clock::setIntervalScaleForTesting(0.05); // 250 ms
    Poller &poller = initializedPoller();
    poller.motorClaimIds = {QStringLiteral("SILENT"), QStringLiteral("M2")};
    QElapsedTimer elapsed;
    elapsed.start();
    awaitTask(poller.checkAll());
    // Well under the unscaled 5 s time-out, showing the scale applies to the request wait.
    QVERIFY(elapsed.elapsed() < 3000);
    QVERIFY(m_log->contains(QStringLiteral("Appointment check error: TimeoutException")));
    // The silent claim does not hold up the next one.
    QCOMPARE(titles(*m_notifier), QStringList{QStringLiteral("🚗 New MOTOR Appointment|M2")});
    // Its line keeps the watermark, so the unseen claim's appointments come
    // next time, even older ones; M2's is not shown twice.
    QCOMPARE(poller.lastSeen(QStringLiteral("motor")).toSecsSinceEpoch(), qint64(0));
    m_backend->queue(QStringLiteral("GET"), kPath,
                     FakeBackend::Response::json(200, answer({appointment(QStringLiteral("05/03/2024_13:00"))})));
    // Second cycle: SILENT now answers 13:00, older than M2's 14:07, and is shown; M2 repeats its
    // 14:07 and is not.
    awaitTask(poller.checkAll());
    QCOMPARE(titles(*m_notifier), (QStringList{QStringLiteral("🚗 New MOTOR Appointment|M2"),
                                               QStringLiteral("🚗 New MOTOR Appointment|SILENT")}));
    // With every claim answered, the watermark moves to the newest seen, 14:07.
    QCOMPARE(poller.lastSeen(QStringLiteral("motor")), QDateTime(QDate(2024, 3, 5), QTime(14, 7)));
    awaitTask(poller.checkAll());
    QCOMPARE(m_notifier->toasts().size(), 2);
}

void TestAppointmentPoller::tickDuringARunningCheckIsSkipped()
{
    // The 300 ms delay keeps the first check running while the second tick arrives.
    FakeBackend::Response slow = FakeBackend::Response::json(200, answer({appointment(QStringLiteral("05/03/2024_14:07"))}));
    slow.delay = std::chrono::milliseconds(300);
    m_backend->on(QStringLiteral("GET"), kPath, slow);
    Poller &poller = initializedPoller();
    poller.motorClaimIds = {QStringLiteral("M1")};
    auto first = poller.checkAll();
    // Waiting for the first request makes sure the check is in flight before the overlapping call.
    QVERIFY(m_backend->waitForRequests(1));
    awaitTask(poller.checkAll()); // the overlapping tick
    QVERIFY(m_log->contains(QStringLiteral("Appointment check skipped: the previous check is still running")));
    awaitTask(std::move(first));
    // The skipped tick made no request of its own.
    QCOMPARE(m_backend->requestCount(), 1);
    QCOMPARE(m_notifier->toasts().size(), 1);
    // Once it has finished, the next tick runs again.
    awaitTask(poller.checkAll());
    // It runs, but the watermark from the first check keeps that appointment from showing again.
    QCOMPARE(m_backend->requestCount(), 2);
    QCOMPARE(m_notifier->toasts().size(), 1);
}

void TestAppointmentPoller::disposeDuringACheck()
{
    FakeBackend::Response slow = FakeBackend::Response::json(200, answer({appointment(QStringLiteral("05/03/2024_14:07"))}));
    slow.delay = std::chrono::milliseconds(300);
    m_backend->on(QStringLiteral("GET"), kPath, slow);
    Poller &poller = initializedPoller();
    int callbacks = 0;
    poller.onNewMotorAppointment = [&] { ++callbacks; };
    poller.motorClaimIds = {QStringLiteral("M1"), QStringLiteral("M2")};
    auto cycle = poller.checkAll();
    QVERIFY(m_backend->waitForRequests(1));
    poller.dispose();
    poller.dispose(); // twice has the effect of once
    QVERIFY(!poller.isInitialized());
    // Dispose clears the claim ids as well as the initialized flag.
    QVERIFY(poller.motorClaimIds.isEmpty());
    // The signed-out screen's callbacks are gone with it.
    QVERIFY(!poller.onNewMotorAppointment && !poller.onNewTppAppointment && !poller.onNewHealthAppointment);
    // The cycle already in flight ends quietly: its answer shows no toast and calls nothing.
    awaitTask(std::move(cycle));
    QVERIFY(m_notifier->toasts().isEmpty());
    QCOMPARE(callbacks, 0);
    QCOMPARE(m_backend->requestCount(), 1); // M2 is never asked for

    // A fresh start after sign-in polls again at once, even though the
    // disposed check had not finished when it began.
    poller.motorClaimIds = {QStringLiteral("M3")};
    awaitTask(poller.initialize());
    awaitTask(poller.checkAll());
    QCOMPARE(titles(*m_notifier), QStringList{QStringLiteral("🚗 New MOTOR Appointment|M3")});
    // Still 0: dispose removed the callback and this test never sets it again.
    QCOMPARE(callbacks, 0);
}

void TestAppointmentPoller::destroyedDuringACheck()
{
    FakeBackend::Response slow = FakeBackend::Response::json(200, answer({appointment(QStringLiteral("05/03/2024_14:07"))}));
    slow.delay = std::chrono::milliseconds(200);
    m_backend->on(QStringLiteral("GET"), kPath, slow);
    Poller &poller = initializedPoller();
    poller.healthClaimIds = {QStringLiteral("H1"), QStringLiteral("H2")};
    auto cycle = poller.checkAll();
    QVERIFY(m_backend->waitForRequests(1));
    // Destroys the singleton while its check waits on the 200 ms answer; the pending task must
    // still finish, showing nothing and asking no more.
    Poller::resetInstanceForTesting();
    awaitTask(std::move(cycle));
    QVERIFY(m_notifier->toasts().isEmpty());
    QCOMPARE(m_backend->requestCount(), 1);
}

void TestAppointmentPoller::pollingStartsStopsAndTicks()
{
    // One scale shortens both waits: the 1800 s period becomes 360 ms (and the
    // 5 s time-out 1 ms), so this test counts requests, not toasts.
    Clock::setIntervalScaleForTesting(0.0002);
    // An empty appointments list, so every check is a plain request with no toast.
    m_backend->onJson(QStringLiteral("GET"), kPath, 200, answer({}));
    Poller &poller = Poller::instance();
    poller.motorClaimIds = {QStringLiteral("M1")};
    auto start = poller.startPolling();
    auto again = poller.startPolling(); // changes nothing
    awaitTask(std::move(start));
    awaitTask(std::move(again));
    QVERIFY(poller.isPolling());
    // startPolling initializes the poller itself; no initialize call precedes it here.
    QVERIFY(poller.isInitialized());
    QVERIFY(m_backend->waitForRequests(1, 300));  // the immediate check
    // Three requests within 3 s means at least two timer ticks after the immediate check.
    QVERIFY(m_backend->waitForRequests(3, 3000)); // and the ticks

    poller.stopPolling();
    QVERIFY(!poller.isPolling());
    QTest::qWait(100); // a check in flight may still land
    const int afterStop = m_backend->requestCount();
    // 800 ms is more than two periods, so a timer still running would have added a request.
    QTest::qWait(800);
    QCOMPARE(m_backend->requestCount(), afterStop);
    // Stopping keeps the saved motor watermark.
    QVERIFY(Preferences::instance().getString(QString::fromLatin1(Poller::kMotorKey)).has_value());

    // Started again after a stop: a new immediate check and a new timer.
    awaitTask(poller.startPolling());
    // Two more requests: the restart's immediate check and at least one tick.
    QVERIFY(m_backend->waitForRequests(afterStop + 2, 3000));
    poller.stopPolling();
    QTest::qWait(300); // let the last check time out before the backend goes
}

void TestAppointmentPoller::parsing_data()
{
    QTest::addColumn<bool>("isLogin");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected"); // invalid: nothing
    const QDateTime none;
    // created_at is day/month/year, an underscore, then hour:minute, read as local time.
    QTest::newRow("created_at") << false << "05/03/2024_14:07" << QDateTime(QDate(2024, 3, 5), QTime(14, 7));
    // One-digit parts are accepted, and seconds and anything after are dropped: 9:05:59_x reads as
    // 09:05.
    QTest::newRow("created_at, short parts and extras") << false << "5/3/2024_9:05:59_x"
                                                        << QDateTime(QDate(2024, 3, 5), QTime(9, 5));
    // Any other shape, an impossible day, hour 24 or letters, gives nothing.
    QTest::newRow("created_at, iso form") << false << "2024-03-05 14:07" << none;
    QTest::newRow("created_at, no time") << false << "05/03/2024" << none;
    QTest::newRow("created_at, no such day") << false << "31/02/2024_10:00" << none;
    QTest::newRow("created_at, hour 24") << false << "05/03/2024_24:00" << none;
    QTest::newRow("created_at, letters") << false << "aa/03/2024_10:00" << none;
    // Last login uses a space instead of the underscore and needs the time part.
    QTest::newRow("last login") << true << "05/03/2024 14:07" << QDateTime(QDate(2024, 3, 5), QTime(14, 7));
    QTest::newRow("last login, empty") << true << "" << none;
    QTest::newRow("last login, date only") << true << "05/03/2024" << none;
    // ISO text with milliseconds is accepted for last login, while the ISO-like created_at row
    // above gives nothing.
    QTest::newRow("last login, iso fallback of the user record")
        << true << "2025-03-07T14:05:09.123" << QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9, 123));
}

void TestAppointmentPoller::parsing()
{
    QFETCH(bool, isLogin);
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const auto result = isLogin ? Poller::parseLastLogin(text) : Poller::parseTimestamp(text);
    // An empty optional compares as an invalid QDateTime, matching the rows that expect nothing.
    QCOMPARE(result.value_or(QDateTime()), expected);
    if (isLogin)
        QVERIFY(!Poller::parseLastLogin(std::nullopt).has_value());
}

QTEST_MAIN(TestAppointmentPoller)
#include "tst_real_time_appointment_notification_service.moc"
