/*
 * Tests ClaimService's closing, reopening and fetching of closed claims for the health, OD (motor)
 * and MACT (TPP) lines against a FakeBackend. init points the session at a new backend, signs in a
 * manager with a fixed token, pins the clock and captures the log. cleanup then checks that the
 * token never reached the log and resets the singletons. closeFor and closePath turn a line name
 * into a service call and its endpoint, so data-driven rows can share one test body. The tests
 * cover the exact request shape, rebuilt close bodies, how answers are sorted into closed, refused
 * or unknown, the permission check, unreachable or slow backends, navigation after a reopen, and
 * size limits on answers.
 */
#include "core/exceptions/app_exception.h"
#include "core/utils/stored_time.h"
#include "data/models/auth.h"
#include "data/services/auth_service.h"
#include "data/services/claim_service.h"
#include "platform/clock.h"
#include "platform/env_file.h"
#include "platform/preferences.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/fault_server.h"
#include "support/log_capture.h"
#include "support/refusing_port.h"
#include "support/test_session.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <limits>

// Compares JSON values through their text, which also shows them on failure.
#define JCOMPARE(actual, expected) QCOMPARE(dumpJsonText(actual), dumpJsonText(Json(expected)))

namespace {
// A fixed token, so cleanup can search the captured log for it after every test.
const QString kToken = QStringLiteral("tok-SECRET-123");

// Only the username and role are set; the role is optional so a test can sign in a user who has
// none.
Auth userWithRole(std::optional<QString> role)
{
    Auth user;
    user.username = QStringLiteral("asha");
    user.role = std::move(role);
    return user;
}

// Lists the keys in iteration order, which for this Json type is insertion order, so the order is
// compared as well.
QStringList keysOf(const Json &object)
{
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys << toQString(it.key());
    return keys;
}

// The exact keys of a rebuilt OD close body, in order; comparing with keysOf fails on any key that
// is added, dropped or moved.
const QStringList kODKeys = {
    "_id", "id", "claim_no", "claim_of", "company", "case_type", "claim_type", "allocation_date",
    "intimation_date", "intimation_time", "sub_product_name", "policy_no", "policy_start", "policy_end",
    "insured_name", "insured_add", "insured_loc", "insured_no", "vehicle_make", "vehicle_model", "iv_reg_no",
    "engine_no", "chassis_no", "date_of_loss", "time_of_loss", "place_of_loss", "garage_name", "garage_loc",
    "garage_no", "driver_name", "driver_no", "insured_tab", "driver_tab", "garage_tab", "spot_tab", "police_tab",
    "hospital_tab", "hospitals", "investigators", "triggers", "comments", "appointments", "documents_status",
    "case_open", "csm_name", "csm_email", "csm_no", "case_result", "case_close_date", "case_close__comments",
    "vehicle_type", "estimated_loss", "case_progress"};

// The MACT close body's keys in order; unlike OD it has no "id".
const QStringList kMACTKeys = {
    "_id", "claim_of", "claim_no", "company", "mact_no", "petition", "petition_no", "court_loc", "iv_model",
    "iv_reg_no", "case_type", "allocation_date", "applicant_name", "applicant_add", "applicant_loc",
    "applicant_no", "insured_name", "insured_add", "insured_loc", "insured_no", "driver_name", "driver_add",
    "driver_loc", "driver_no", "driver_dob", "dl_no", "police_station", "police_station_loc", "fir_no",
    "fir_date", "accident_date", "delay", "cs_status", "accused_name", "insured_tab", "driver_tab", "garage_tab",
    "spot_tab", "police_tab", "hospital_tab", "applicant_tab", "court_tab", "hospitals", "investigators",
    "triggers", "comments", "appointments", "documents_status", "case_open", "csm_name", "csm_email", "csm_no",
    "case_result", "case_close_date", "case_close__comments", "insured_value", "total_claim_amount",
    "case_progress"};

// Any line name other than "health" or "od", including "mact", goes to closeTPPClaim.
QCoro::Task<ClaimService::Outcome> closeFor(const QString &line, QString number, QString comments, QString result, Json map)
{
    auto &service = ClaimService::instance();
    if (line == QLatin1String("health"))
        return service.closeHealthClaim(std::move(number), std::move(comments), std::move(result), std::move(map));
    if (line == QLatin1String("od"))
        return service.closeMotorClaim(std::move(number), std::move(comments), std::move(result), std::move(map));
    return service.closeTPPClaim(std::move(number), std::move(comments), std::move(result), std::move(map));
}

// Follows the same fallback, so TPP claims close through the close-claim-mact endpoint.
QString closePath(const QString &line)
{
    if (line == QLatin1String("health"))
        return QStringLiteral("/api/close-claim-health");
    if (line == QLatin1String("od"))
        return QStringLiteral("/api/close-claim-od");
    return QStringLiteral("/api/close-claim-mact");
}
// The check a reopen dialog hands in: alive, and shown when it is a widget.
ClaimService::StillShown shownWhile(QObject *dialog)
{
    // The QPointer becomes null when the dialog is destroyed, so the check fails from then on; a
    // widget must also be visible, while a plain QObject counts as shown for as long as it exists.
    return [guard = QPointer<QObject>(dialog)] {
        const auto *widget = qobject_cast<const QWidget *>(guard.data());
        return guard && (!widget || widget->isVisible());
    };
}
} // namespace

class TestClaimService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void closeRequestIsExact_data();
    void closeRequestIsExact();
    void rebuiltBodiesUseDefaultsAndCopyValues();
    void closeAnswers_data();
    void closeAnswers();
    void closeNeedsTheCapability_data();
    void closeNeedsTheCapability();
    void closeFailsWhenBackendIsUnreachable();
    void closeFailureWordingIsOneForTheThreeLines_data();
    void closeFailureWordingIsOneForTheThreeLines();

    void reopenSendsQueryOnly_data();
    void reopenSendsQueryOnly();
    void reopenDoesNotNavigateOnFailure();
    void reopenAfterDialogClosedNavigatesNowhere();

    void closedFetches_data();
    void closedFetches();
    void closedFetch401EndsTheSession();
    void bombAnswersFailFast();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<FakeBackend> m_backend;
    // Gives a base URL whose connections are refused, for the unreachable-backend cases.
    RefusingPort m_refusing;
    std::unique_ptr<LogCapture> m_log;
};

void TestClaimService::initTestCase()
{
    // Preferences live in the temporary directory for the whole test case.
    test_session::useTestPreferences(m_dir);
}

void TestClaimService::init()
{
    m_backend = std::make_unique<FakeBackend>();
    // A new backend per test, so every test starts with a request count of 0 and no routes.
    test_session::pointAt(*m_backend);
    // This role may close claims; closeNeedsTheCapability shows that other roles may not.
    AuthService::instance().setSessionForTesting(userWithRole(QStringLiteral("Manager OD")), kToken);
    // A pinned clock makes every close date it produces predictable to the millisecond.
    Clock::setNowForTesting([] { return QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9, 123)); });
    m_log = std::make_unique<LogCapture>();
    m_log->clear();
}

void TestClaimService::cleanup()
{
    // Runs after every test, including ones that failed, so no path may write the bearer token to
    // the log.
    QVERIFY2(!m_log->contains(kToken), "the bearer token reached the log");
    m_log.reset();
    m_backend.reset();
    // Restoring the clock and signing out keeps these singletons from carrying over into the next
    // test.
    Clock::reset();
    AuthService::instance().setSessionForTesting(std::nullopt, std::nullopt);
}

void TestClaimService::closeRequestIsExact_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("claimNumber");
    QTest::addColumn<QString>("comments");
    QTest::addColumn<QString>("rawQuery");
    // Spaces become '+' and '/' is percent-encoded: "HC 1" is sent as HC+1 and "//" as %2F%2F.
    QTest::newRow("health") << "health" << "HC 1" << "Payable // ok"
                            << "form_id=HC+1&case_result=Payable&case_close__comments=Payable+%2F%2F+ok";
    // Characters that would split the query are encoded: & as %26, = as %3D, + as %2B and # as
    // %23.
    QTest::newRow("od with reserved characters") << "od" << "OD/12 A" << "a&b = c+d #1"
                                                 << "form_id=OD%2F12+A&case_result=Payable&case_close__comments=a%26b+%3D+c%2Bd+%231";
    // Non-ASCII text is sent as percent-encoded UTF-8.
    QTest::newRow("mact with non-ASCII") << "mact" << "M-7" << "Zeugé"
                                         << "form_id=M-7&case_result=Payable&case_close__comments=Zeug%C3%A9";
}

void TestClaimService::closeRequestIsExact()
{
    QFETCH(QString, line);
    QFETCH(QString, claimNumber);
    QFETCH(QString, comments);
    QFETCH(QString, rawQuery);
    m_backend->onJson(QStringLiteral("PUT"), closePath(line), 200, R"({"ok":true})");

    // insured_no is a number, to show that values keep their type, and _id differs from the claim
    // number, to show which one the rebuilt body uses.
    Json map = {{"_id", "x"}, {"claim_no", toUtf8(claimNumber)}, {"company", "Acko GIC"}, {"insured_no", 98}};
    QVERIFY(awaitTask(closeFor(line, claimNumber, comments, QStringLiteral("Payable"), map)).success);

    // A single request: nothing is retried after a success.
    QCOMPARE(m_backend->requestCount(), 1);
    const auto request = m_backend->lastRequest();
    QCOMPARE(request.method, QStringLiteral("PUT"));
    QCOMPARE(request.path, closePath(line));
    QCOMPARE(request.rawQuery, rawQuery);
    // Decoding the query gives back the original comments, so the encoding loses nothing.
    QCOMPARE(request.queryValue(QStringLiteral("case_close__comments")), comments);
    QCOMPARE(request.header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + kToken);
    QCOMPARE(request.header(QStringLiteral("Content-Type")), QStringLiteral("application/json"));
    QCOMPARE(request.header(QStringLiteral("Accept")), QStringLiteral("application/json"));

    const Json body = parseJson(request.body);
    if (line == QLatin1String("health")) {
        // The health line sends the map as it is; the other two rebuild the body from defaults and
        // the map.
        JCOMPARE(body, map); // the record's map form, unchanged
        return;
    }
    QCOMPARE(keysOf(body), line == QLatin1String("od") ? kODKeys : kMACTKeys);
    JCOMPARE(body["case_open"], false);
    JCOMPARE(body["case_result"], "Payable");
    JCOMPARE(body["case_close__comments"], toUtf8(comments));
    // The close date is the pinned clock, written with milliseconds.
    JCOMPARE(body["case_close_date"], "2025-03-07T14:05:09.123");
    JCOMPARE(body["company"], "Acko GIC");
    JCOMPARE(body["insured_no"], 98);
    // The rebuilt _id is the claim number passed in, not the map's "x".
    JCOMPARE(body["_id"], toUtf8(claimNumber));
}

void TestClaimService::rebuiltBodiesUseDefaultsAndCopyValues()
{
    const QDateTime at(QDate(2025, 3, 7), QTime(14, 5, 9, 123));
    // An empty map, so every member takes its default.
    const Json od = ClaimService::buildODCloseBody(QStringLiteral("OD-1"), QStringLiteral("N/A"),
                                                   QStringLiteral("Repudiation"), Json::object(), at);
    QCOMPARE(od.size(), std::size_t(53));
    JCOMPARE(od["claim_no"], "OD-1");
    // The OD body carries the number as both id and claim_no.
    JCOMPARE(od["id"], "OD-1");
    JCOMPARE(od["claim_of"], "MOTOR");
    JCOMPARE(od["driver_no"], "");
    JCOMPARE(od["insured_no"], 0);
    JCOMPARE(od["hospitals"], Json::array());
    JCOMPARE(od["spot_tab"], false);
    // estimated_loss defaults to a real written as 0.0, while case_progress is the integer 0; the
    // closing brace shows that it is the last member.
    QVERIFY(dumpJsonText(od).contains(QStringLiteral("\"estimated_loss\":0.0")));
    QVERIFY(dumpJsonText(od).contains(QStringLiteral("\"case_progress\":0}")));

    // MACT: claim_of from the map, case_type falls back to claim_type, null
    // members count as missing, values of any kind are copied unchanged.
    const Json map = {{"claim_of", "MACT"}, {"claim_type", "Death"}, {"driver_no", nullptr},
                      {"delay", "12 days"}, {"cs_number", "x"}, {"final_progress_at_close", 80},
                      {"total_claim_amount", 150}};
    const Json mact = ClaimService::buildMACTCloseBody(QStringLiteral("M-1"), QStringLiteral("c"),
                                                       QStringLiteral("Loss Minimization"), map, at);
    // Map members the body does not know, such as cs_number, are dropped, so the size stays fixed.
    QCOMPARE(mact.size(), std::size_t(58));
    JCOMPARE(mact["claim_of"], "MACT");
    JCOMPARE(mact["case_type"], "Death");
    // A null driver_no counts as missing and takes the MACT default of 0, unlike OD, whose default
    // is "".
    JCOMPARE(mact["driver_no"], 0);
    JCOMPARE(mact["delay"], "12 days");
    JCOMPARE(mact["total_claim_amount"], 150);
    QVERIFY(!mact.contains("cs_number"));
    QVERIFY(!mact.contains("final_progress_at_close"));
    QVERIFY(!mact.contains("id"));
    // With no value given, total_claim_amount defaults to the real 0.0; the integer 150 above was
    // copied unchanged.
    QVERIFY(dumpJsonText(ClaimService::buildMACTCloseBody(QStringLiteral("M"), {}, {}, Json::object(), at))
                .contains(QStringLiteral("\"total_claim_amount\":0.0")));
    // The written close date reads back as the moment it was built.
    QCOMPARE(StoredTime::read(toQString(mact["case_close_date"].get<std::string>())), at);
}

void TestClaimService::closeAnswers_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("closed");
    // Part of the message the user is shown.
    QTest::addColumn<QString>("message");
    // How a dialog reads the answer: "closed", "refused" or "unknown" (a
    // 2xx that cannot be read, a 502 or 504: the claim may well be closed).
    QTest::addColumn<QString>("kind");
    const QString unexpected = QStringLiteral("answered unexpectedly");
    QTest::newRow("health 200 json") << "health" << 200 << QByteArray(R"({"ok":1})") << true << "" << "closed";
    QTest::newRow("health 200 not json") << "health" << 200 << QByteArray("done") << false << unexpected
                                         << "unknown";
    // A proxy login page served with 200 is not a close: it is unknown, and the message mentions a
    // web page.
    QTest::newRow("health 200 proxy page") << "health" << 200 << QByteArray("<html><body>Login</body></html>")
                                           << false << "a web page" << "unknown";
    QTest::newRow("health 201") << "health" << 201 << QByteArray(R"({"ok":1})") << true << "" << "closed";
    QTest::newRow("health 500") << "health" << 500 << QByteArray("{}") << false << "status 500" << "refused";
    QTest::newRow("od 200 not json") << "od" << 200 << QByteArray("done") << false << unexpected << "unknown";
    QTest::newRow("od 200 proxy page") << "od" << 200 << QByteArray("<html><body>Login</body></html>") << false
                                       << "a web page" << "unknown";
    // A JSON 200 whose success is false is a refusal, and the backend's own message is shown.
    QTest::newRow("od 200 success false") << "od" << 200 << QByteArray(R"({"success":false,"message":"Locked"})")
                                          << false << "Locked" << "refused";
    QTest::newRow("od 201") << "od" << 201 << QByteArray(R"({"ok":1})") << true << "" << "closed";
    QTest::newRow("od 401") << "od" << 401 << QByteArray("{}") << false << "status 401" << "refused";
    QTest::newRow("od 404") << "od" << 404 << QByteArray("{}") << false << "status 404" << "refused";
    // The detail text becomes the message; the errors array is ignored.
    QTest::newRow("od 422 detail") << "od" << 422 << QByteArray(R"({"detail":"bad","errors":[1]})") << false << "bad"
                                   << "refused";
    QTest::newRow("od 422 not json") << "od" << 422 << QByteArray("<html>") << false << "status 422" << "refused";
    QTest::newRow("od 500") << "od" << 500 << QByteArray("{}") << false << "status 500" << "refused";
    // 502 and 504 count as unknown, while 503 below counts as refused.
    QTest::newRow("od 502") << "od" << 502 << QByteArray("<html>") << false << "status 502" << "unknown";
    QTest::newRow("health 504") << "health" << 504 << QByteArray("<html>") << false << "status 504" << "unknown";
    QTest::newRow("mact 503") << "mact" << 503 << QByteArray("<html>") << false << "status 503" << "refused";
    // A 204 with no body is an empty answer and counts as unknown.
    QTest::newRow("od 204") << "od" << 204 << QByteArray() << false << "empty answer" << "unknown";
    QTest::newRow("mact 200") << "mact" << 200 << QByteArray(R"({"ok":1})") << true << "" << "closed";
    // A JSON list where an object was expected counts as an unexpected answer.
    QTest::newRow("mact 200 json list") << "mact" << 200 << QByteArray("[1]") << false << unexpected << "unknown";
    QTest::newRow("mact 201 not json") << "mact" << 201 << QByteArray("created") << false << unexpected
                                       << "unknown";
    QTest::newRow("mact 422") << "mact" << 422 << QByteArray("{}") << false << "status 422" << "refused";
    QTest::newRow("mact 302") << "mact" << 302 << QByteArray() << false << "status 302" << "refused";
    // 129 levels of brackets go past the 128-level limit, so the answer is rejected and not parsed
    // into a value.
    QTest::newRow("od 200 nested 129 deep") << "od" << 200 << QByteArray(129, '[') + QByteArray(129, ']') << false
                                            << "nested deeper than 128 levels" << "unknown";
}

void TestClaimService::closeAnswers()
{
    QFETCH(QString, line);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, closed);
    QFETCH(QString, message);
    QFETCH(QString, kind);
    FakeBackend::Response response = FakeBackend::Response::json(status, body);
    // Bodies that start with '<' are served as HTML, the way a proxy page would be.
    if (body.startsWith('<'))
        response.contentType = "text/html";
    m_backend->on(QStringLiteral("PUT"), closePath(line), response);
    const ClaimService::Outcome outcome = awaitTask(
        closeFor(line, QStringLiteral("C-1"), QStringLiteral("N/A"), QStringLiteral("Payable"), Json::object()));
    QCOMPARE(outcome.success, closed);
    // The row's text only has to appear in the message; the empty text of the closed rows matches
    // any message.
    QVERIFY2(outcome.message.contains(message), qPrintable(outcome.message));
    QCOMPARE(m_backend->requestCount(), 1);

    // The same answer read in full for a dialog (a 401 ended the session: sign in again).
    AuthService::instance().setSessionForTesting(userWithRole(QStringLiteral("Manager OD")), kToken);
    using Kind = ClaimService::CloseAnswer::Kind;
    // The MACT line maps to ClaimTypes::tpp.
    const ClaimTypes type = line == QLatin1String("health") ? ClaimTypes::health
                            : line == QLatin1String("od")   ? ClaimTypes::motor
                                                            : ClaimTypes::tpp;
    const ClaimService::CloseAnswer answer = awaitTask(ClaimService::instance().closeWithAnswer(
        type, QStringLiteral("C-1"), QStringLiteral("N/A"), QStringLiteral("Payable"), Json::object()));
    const Kind expected = kind == QLatin1String("closed")     ? Kind::closed
                          : kind == QLatin1String("unknown")    ? Kind::unknown
                                                                : Kind::refused;
    QCOMPARE(answer.kind, expected);
    // Both ways of reading the same answer must give the same message.
    QCOMPARE(answer.message, outcome.message);
    // closeWithAnswer sends a request of its own.
    QCOMPARE(m_backend->requestCount(), 2);
    // A closed claim's close date is the one the body carried; the health
    // body carries none of its own (the backend sets it).
    const Json sent = parseJson(m_backend->requests().last().body);
    const QString sentDate =
        line == QLatin1String("health") ? QString() : toQString(sent["case_close_date"].get<std::string>());
    // closeDate is set only when the claim closed, and then it is exactly the date that was sent.
    QCOMPARE(answer.closeDate, closed ? sentDate : QString());
    if (closed && line != QLatin1String("health"))
        QVERIFY(StoredTime::read(answer.closeDate).has_value());
}

void TestClaimService::closeNeedsTheCapability_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("role");
    QTest::newRow("investigator, health") << "health" << true << "investigator";
    QTest::newRow("employee, od") << "od" << true << "employee";
    QTest::newRow("no role, mact") << "mact" << true << "";
    // A token with no user is refused too.
    QTest::newRow("nobody signed in") << "od" << false << "";
}

void TestClaimService::closeNeedsTheCapability()
{
    QFETCH(QString, line);
    QFETCH(bool, signedIn);
    QFETCH(QString, role);
    AuthService::instance().setSessionForTesting(
        signedIn ? std::optional<Auth>(userWithRole(role.isEmpty() ? std::nullopt : std::optional<QString>(role)))
                 : std::nullopt,
        kToken);
    // A route that would succeed is set up, so a request count of 0 proves the refusal comes
    // before anything is sent.
    m_backend->onJson(QStringLiteral("PUT"), closePath(line), 200, "{}");
    const ClaimService::Outcome outcome = awaitTask(
        closeFor(line, QStringLiteral("C-1"), QStringLiteral("x"), QStringLiteral("Payable"), Json::object()));
    QVERIFY(!outcome.success);
    QCOMPARE(outcome.message, QStringLiteral("You do not have permission to close claims"));
    QCOMPARE(m_backend->requestCount(), 0);
}

void TestClaimService::closeFailsWhenBackendIsUnreachable()
{
    // The base URL now points at the refusing port, so connections fail while the backend stays
    // unused.
    Env::set(EnvFile::parse(QStringLiteral("BASE_URL=") + m_refusing.baseUrl()));
    for (const QString &line : {QStringLiteral("health"), QStringLiteral("od"), QStringLiteral("mact")}) {
        const ClaimService::Outcome outcome = awaitTask(
            closeFor(line, QStringLiteral("C-1"), QStringLiteral("x"), QStringLiteral("Payable"), Json::object()));
        QVERIFY(!outcome.success);
        QCOMPARE(outcome.message, QStringLiteral("No internet connection"));
    }
    // The socket failure is logged with its exception type, while the user only sees the plain
    // message.
    QVERIFY(m_log->contains(QStringLiteral("🔥 Exception in closeODClaim: SocketException")));
}

void TestClaimService::closeFailureWordingIsOneForTheThreeLines_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("message");
    // Whether the claim may have been closed all the same.
    QTest::addColumn<bool>("unknown");
    QTest::newRow("refused") << "refused" << "No internet connection" << false;
    QTest::newRow("silent") << "silent" << "The server did not answer in time" << true;
    QTest::newRow("html 502") << "html" << "The server answered with status 502" << true;
    QTest::newRow("500 with a message") << "500" << "Database down" << false;
    QTest::newRow("200 success false") << "refusal" << "Claim is locked" << false;
}

// The health close dialog reads its answer with the other lines' words: no
// socket text, no time-out text, no web page.
void TestClaimService::closeFailureWordingIsOneForTheThreeLines()
{
    QFETCH(QString, failure);
    QFETCH(QString, message);
    QFETCH(bool, unknown);
    // Shortens the service's intervals, so the silent row's time-out arrives quickly.
    Clock::setIntervalScaleForTesting(0.01);
    for (const QString &line : {QStringLiteral("health"), QStringLiteral("od"), QStringLiteral("mact")}) {
        FakeBackend::Response response = FakeBackend::Response::json(200, "{}");
        if (failure == QLatin1String("refused")) {
            // The new base URL stays in place for the later lines too; their route is still set
            // but never reached.
            Env::set(EnvFile::parse(QStringLiteral("BASE_URL=") + m_refusing.baseUrl()));
        } else if (failure == QLatin1String("silent")) {
            response = FakeBackend::Response::silence();
        } else if (failure == QLatin1String("html")) {
            // A large HTML page: the message gives only the status, none of the page.
            response = FakeBackend::Response::json(502, "<html><body><h1>502 Bad Gateway</h1>" + QByteArray(4000, 'x')
                                                           + "</body></html>");
            response.contentType = "text/html";
        } else if (failure == QLatin1String("500")) {
            response = FakeBackend::Response::json(500, R"({"message":"Database down"})");
        } else {
            response = FakeBackend::Response::json(200, R"({"success":false,"message":"Claim is locked"})");
        }
        m_backend->on(QStringLiteral("PUT"), closePath(line), response);
        QString said;
        // Health is read through closeWithAnswer; the other lines through Outcome, whose unknown
        // flag has to match.
        if (line == QLatin1String("health")) {
            const ClaimService::CloseAnswer answer = awaitTask(ClaimService::instance().closeWithAnswer(
                ClaimTypes::health, QStringLiteral("C-1"), QStringLiteral("x"), QStringLiteral("Payable"),
                Json::object()));
            QCOMPARE(answer.kind,
                     unknown ? ClaimService::CloseAnswer::Kind::unknown : ClaimService::CloseAnswer::Kind::refused);
            said = answer.message;
        } else {
            const ClaimService::Outcome outcome = awaitTask(
                closeFor(line, QStringLiteral("C-1"), QStringLiteral("x"), QStringLiteral("Payable"), Json::object()));
            QVERIFY(!outcome.success);
            QCOMPARE(outcome.unknown, unknown);
            said = outcome.message;
        }
        QCOMPARE(said, message);
    }
}

void TestClaimService::reopenSendsQueryOnly_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QVariantMap>("arguments");
    // Only the health route is given an argument, isHealth.
    QTest::newRow("health") << int(ClaimTypes::health) << "/api/reopen-claim-health" << "/health_closed_cases"
                            << QVariantMap{{QStringLiteral("isHealth"), true}};
    QTest::newRow("motor") << int(ClaimTypes::motor) << "/api/reopen-claim-od" << "/motor_closed_cases"
                           << QVariantMap{};
    QTest::newRow("tpp") << int(ClaimTypes::tpp) << "/api/reopen-claim-mact" << "/tpp_closed_cases" << QVariantMap{};
}

void TestClaimService::reopenSendsQueryOnly()
{
    QFETCH(int, type);
    QFETCH(QString, path);
    QFETCH(QString, route);
    QFETCH(QVariantMap, arguments);
    m_backend->onJson(QStringLiteral("PUT"), path, 200, R"({"success":true})");
    QObject dialog;
    QStringList routes;
    QList<QVariantMap> passed;
    // Records each navigation and its arguments instead of routing.
    auto replace = [&](const QString &name, const QVariantMap &args) {
        routes << name;
        passed << args;
    };
    // Reserved characters in the number and the comments have to reach the query encoded, with an
    // empty body.
    QVERIFY(awaitTask(ClaimService::instance().reopenClaim(static_cast<ClaimTypes>(type), QStringLiteral("CL/1 b"),
                                                           QStringLiteral("re&open = yes"), shownWhile(&dialog), replace))
                .success);
    const auto request = m_backend->lastRequest();
    QCOMPARE(request.path, path);
    QCOMPARE(request.rawQuery, QStringLiteral("form_id=CL%2F1+b&reopen_comments=re%26open+%3D+yes"));
    QVERIFY(request.body.isEmpty());
    QCOMPARE(request.header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + kToken);
    QCOMPARE(request.header(QStringLiteral("Content-Type")), QStringLiteral("application/json"));
    // Exactly one navigation, to the line's closed-cases route.
    QCOMPARE(routes, QStringList{route});
    QCOMPARE(passed.value(0), arguments);
    QVERIFY(m_log->contains(QStringLiteral("✅ Claim reopened successfully")));
}

void TestClaimService::reopenDoesNotNavigateOnFailure()
{
    // The detail text of the 404 becomes the message.
    m_backend->onJson(QStringLiteral("PUT"), QStringLiteral("/api/reopen-claim-od"), 404, R"({"detail":"no"})");
    QObject dialog;
    int calls = 0;
    auto replace = [&](const QString &, const QVariantMap &) { ++calls; };
    ClaimService::Outcome outcome = awaitTask(ClaimService::instance().reopenClaim(
        ClaimTypes::motor, QStringLiteral("C"), QStringLiteral("x"), shownWhile(&dialog), replace));
    QCOMPARE(m_backend->requestCount(), 1);
    QCOMPARE(calls, 0);
    QVERIFY(!outcome.success);
    QCOMPARE(outcome.message, QStringLiteral("no"));

    // A proxy's page answered 200 is no reopen either.
    FakeBackend::Response page = FakeBackend::Response::json(200, "<html>Gateway</html>");
    page.contentType = "text/html";
    m_backend->on(QStringLiteral("PUT"), QStringLiteral("/api/reopen-claim-od"), page);
    outcome = awaitTask(ClaimService::instance().reopenClaim(ClaimTypes::motor, QStringLiteral("C"),
                                                             QStringLiteral("x"), shownWhile(&dialog), replace));
    QVERIFY(!outcome.success);
    QVERIFY2(outcome.message.contains(QLatin1String("a web page")), qPrintable(outcome.message));
    QCOMPARE(calls, 0);
    QVERIFY(!m_log->contains(QStringLiteral("✅ Claim reopened successfully")));

    // An unreachable backend is logged and answered, never thrown.
    Env::set(EnvFile::parse(QStringLiteral("BASE_URL=") + m_refusing.baseUrl()));
    outcome = awaitTask(ClaimService::instance().reopenClaim(ClaimTypes::motor, QStringLiteral("C"),
                                                             QStringLiteral("x"), shownWhile(&dialog), replace));
    QCOMPARE(calls, 0);
    QCOMPARE(outcome.message, QStringLiteral("No internet connection"));
    QVERIFY(m_log->contains(QStringLiteral("🔥 Exception in reopenClaim: SocketException")));
}

void TestClaimService::reopenAfterDialogClosedNavigatesNowhere()
{
    FakeBackend::Response slow = FakeBackend::Response::json(200, "{}");
    // The delay keeps the request outstanding while the dialog is destroyed.
    slow.delay = std::chrono::milliseconds(200);
    m_backend->on(QStringLiteral("PUT"), QStringLiteral("/api/reopen-claim-health"), slow);
    int calls = 0;
    auto replace = [&](const QString &, const QVariantMap &) { ++calls; };

    auto dialog = std::make_unique<QObject>();
    auto task = ClaimService::instance().reopenClaim(ClaimTypes::health, QStringLiteral("C"), QStringLiteral("x"),
                                                     shownWhile(dialog.get()), replace);
    // Waits until the request has arrived, so the dialog is gone after sending and before the
    // answer.
    QVERIFY(m_backend->waitForRequests(1));
    dialog.reset(); // the dialog closes while the request is out
    awaitTask(std::move(task));
    QCOMPARE(calls, 0);
    // The reopen still succeeds and is logged; only the navigation is skipped.
    QVERIFY(m_log->contains(QStringLiteral("✅ Claim reopened successfully")));

    // A widget that is no longer shown counts as closed too.
    QWidget hidden;
    // This widget was never shown, so it is not visible and no navigation follows.
    awaitTask(ClaimService::instance().reopenClaim(ClaimTypes::health, QStringLiteral("C"), QStringLiteral("x"),
                                                   shownWhile(&hidden), replace));
    QCOMPARE(calls, 0);
}

void TestClaimService::closedFetches_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("claimNumbers");
    // Empty when the list arrives; else part of the error's message.
    QTest::addColumn<QString>("failure");
    const QString health = QStringLiteral("/api/fetch-close-health");
    const QString od = QStringLiteral("/api/fetch-close-od");
    const QString mact = QStringLiteral("/api/fetch-close-mact");
    // A bare list is accepted as the records.
    QTest::newRow("health bare list") << health << 200 << QByteArray(R"([{"claim_no":"H1"},{"claim_no":"H2"}])")
                                      << QStringList{"H1", "H2"} << "";
    // The data list is used even when success is false.
    QTest::newRow("health data despite success false")
        << health << 200 << QByteArray(R"({"success":false,"data":[{"claim_no":"H3"}]})") << QStringList{"H3"} << "";
    // Success without data gives an empty list, not a failure.
    QTest::newRow("health success without data") << health << 200 << QByteArray(R"({"success":true})")
                                                 << QStringList{} << "";
    QTest::newRow("health not json") << health << 200 << QByteArray("<html>") << QStringList{}
                                     << "answered unexpectedly";
    QTest::newRow("health 500") << health << 500 << QByteArray(R"({"detail":"Database down"})") << QStringList{}
                                << "Database down";
    // Elements that are not objects are skipped, and the others are kept.
    QTest::newRow("od list with a malformed element")
        << od << 200 << QByteArray(R"([{"claim_no":"O1"},7,{"claim_no":"O2"}])") << QStringList{"O1", "O2"} << "";
    // A data member that is an object and not a list is a failure.
    QTest::newRow("od data not a list") << od << 200 << QByteArray(R"({"data":{"a":1}})") << QStringList{}
                                        << "no list of claims";
    QTest::newRow("od scalar") << od << 200 << QByteArray("42") << QStringList{} << "no list of claims";
    QTest::newRow("od broken json") << od << 200 << QByteArray(R"([{"claim_no":)") << QStringList{}
                                    << "not JSON";
    QTest::newRow("od 404") << od << 404 << QByteArray("{}") << QStringList{} << "status 404";
    QTest::newRow("mact data list") << mact << 200 << QByteArray(R"({"data":[{"claim_no":"M1"}]})")
                                    << QStringList{"M1"} << "";
    // An error member makes the fetch fail with its text.
    QTest::newRow("mact answer holding error") << mact << 200 << QByteArray(R"({"error":"x"})") << QStringList{}
                                               << "x";
}

void TestClaimService::closedFetches()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, claimNumbers);
    QFETCH(QString, failure);
    m_backend->onJson(QStringLiteral("GET"), path, status, body);
    auto &service = ClaimService::instance();
    // The claim numbers of the records the fetch answered.
    auto fetchNumbers = [&] {
        QStringList numbers;
        // The end of the path picks the fetch method and its record type.
        if (path.endsWith(QLatin1String("health"))) {
            for (const auto &claim : awaitTask(service.fetchClosedHealthClaims()).records)
                numbers << claim.claim_no;
        } else if (path.endsWith(QLatin1String("od"))) {
            for (const auto &claim : awaitTask(service.fetchClosedODClaims()).records)
                numbers << claim.claim_no;
        } else {
            for (const auto &claim : awaitTask(service.fetchClosedMACTClaims()).records)
                numbers << claim.claim_no;
        }
        return numbers;
    };
    if (!failure.isEmpty()) {
        // A failure is passed on, never turned into an empty list.
        try {
            fetchNumbers();
            QFAIL("the failed fetch answered a list");
        } catch (const AppException &e) {
            QVERIFY2(e.message().contains(failure), qPrintable(e.message()));
        }
        return;
    }
    QCOMPARE(fetchNumbers(), claimNumbers);

    const auto request = m_backend->lastRequest();
    QCOMPARE(request.header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + kToken);
    // Only the OD and MACT fetches send collection=claims; the health fetch sends no query.
    QCOMPARE(request.rawQuery, path.endsWith(QLatin1String("health")) ? QString() : QStringLiteral("collection=claims"));
}

void TestClaimService::closedFetch401EndsTheSession()
{
    // Whichever client sent it, a 401 to the current token is a failure and ends the session.
    for (const QString &line : {QStringLiteral("health"), QStringLiteral("od")}) {
        // Signs in again on each pass, because the previous 401 ended the session.
        AuthService::instance().setSessionForTesting(test_session::user(QStringLiteral("asha"), QStringLiteral("admin")),
                                                     kToken);
        m_backend->onJson(QStringLiteral("GET"), QStringLiteral("/api/fetch-close-") + line, 401, "{}");
        if (line == QLatin1String("health"))
            QVERIFY_THROWS_EXCEPTION(AuthenticationException,
                                     awaitTask(ClaimService::instance().fetchClosedHealthClaims()));
        else
            QVERIFY_THROWS_EXCEPTION(AuthenticationException, awaitTask(ClaimService::instance().fetchClosedODClaims()));
        // Both the user and the token are cleared.
        QVERIFY(!AuthService::instance().user().has_value());
        QVERIFY(!AuthService::currentToken());
    }
}

void TestClaimService::bombAnswersFailFast()
{
    // A gzip answer that inflates without end: refused while it arrives
    // (nothing else ever ends it), with what happened, for a list and for a
    // write alike.
    FaultServer server;
    // A gzip body repeated without end, so the decoded answer keeps growing until the client's
    // size limit stops it.
    server.answerWith(FaultServer::rawAnswer("HTTP/1.1 200 OK",
                                             {"Content-Type: application/json", "Content-Encoding: gzip"}, {}),
                      FaultServer::repeated(FaultServer::gzipZeros(qint64(16) << 20),
                                            std::numeric_limits<qint64>::max()));
    test_session::pointAt(server);
    // Filling 200 MB on a loaded machine under the sanitizers can take longer
    // than the 30 s an answer is given, which is not what is tested here.
    Clock::setIntervalScaleForTesting(10);

    const ClaimService::Outcome closing = awaitTask(
        closeFor(QStringLiteral("od"), QStringLiteral("C-1"), QStringLiteral("x"), QStringLiteral("Payable"), Json::object()));
    QVERIFY(!closing.success);
    // A close answer is refused once it passes 8 MB.
    QVERIFY2(closing.message.startsWith(QLatin1String("The server's answer is larger than 8 MB")),
             qPrintable(closing.message));

    QString listFailure;
    // The wait is longer here because the list limit of 200 MB has to be reached before the fetch
    // fails.
    try {
        (void)awaitTask(ClaimService::instance().fetchClosedODClaims(), 3 * kWaitBoundMs);
    } catch (const AppException &e) {
        listFailure = e.message();
    } catch (const std::exception &e) {
        listFailure = QString::fromUtf8(e.what());
    }
    QVERIFY2(listFailure.contains(QLatin1String("The server's answer is larger than 200 MB")), qPrintable(listFailure));
    // One request for the close and one for the list: neither is retried.
    QCOMPARE(server.requestCount(), 2);
}

QTEST_MAIN(TestClaimService)
#include "tst_claim_service.moc"
