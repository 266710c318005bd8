/*
 * Tests the sign-in service against a fake backend: login, logout, registration, password change,
 * session expiry after a 401, and the home route chosen by role. They also check that secrets
 * reach neither the log nor the preferences file. The whole case shares one preferences file in a
 * temporary directory and one log capture. init gives each test a fresh backend, signs out and
 * clears the stored keys. cleanupTestCase scans every captured line for the token, both passwords
 * and the password-change query. The helpers outcome and registration turn a task's result or
 * exception into one string, so data rows can state the expected outcome as text.
 */
#include "core/exceptions/app_exception.h"
#include "data/services/api_service.h"
#include "data/services/auth_service.h"
#include "platform/env_file.h"
#include "platform/preferences.h"
#include "debug_logging.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/log_capture.h"
#include "support/refusing_port.h"
#include "support/test_session.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Distinct secrets, so any leak into a log line or the preferences file shows up as a plain
// substring.
const QString kToken = QStringLiteral("jwt-7Qx-very-secret");
const QString kPassword = QStringLiteral("pw-S3cret!");
// Holds a space, '#' and '&', which the password-change query must encode as '+', %23 and %26.
const QString kNewPassword = QStringLiteral("newPw 9#x&");
const QStringList kUserKeys{QStringLiteral("user_id"), QStringLiteral("username"), QStringLiteral("phone"),
                            QStringLiteral("full_name")};

// Wraps a given user JSON in a successful login answer; rows either swap the user or edit this
// text, for example by dropping success or quoting true.
QByteArray loginAnswer(const QByteArray &user)
{
    return "{\"success\":true,\"token\":\"" + kToken.toUtf8() + "\",\"user\":" + user + "}";
}

// The service stores user_id, taken from _id, plus username, phone and full_name; role and the
// password hash are not among the checked keys.
const QByteArray kUser = R"({"_id":"u-17","username":"asha","phone":"98400","full_name":"Asha Rao","role":"Manager OD","password":"hash"})";

// What a sign-in ended in, as one comparable text.
QString outcome(QCoro::Task<std::optional<Auth>> task)
{
    // AppException comes first, so its kind and message both appear, as in
    // "AuthenticationException: Invalid username or password. Please try again.".
    try {
        const std::optional<Auth> user = awaitTask(std::move(task));
        // A sign-in that returns no user yields "nothing"; otherwise "user " followed by the
        // username.
        return user ? QStringLiteral("user ") + user->username : QStringLiteral("nothing");
    } catch (const AppException &e) {
        return e.toString() + QStringLiteral(": ") + e.message();
    } catch (const std::exception &e) {
        // Other exceptions keep only the text before the first colon of what(), so "error
        // SocketException" compares the same whatever detail follows.
        return QStringLiteral("error ") + QString::fromUtf8(e.what()).section(QLatin1Char(':'), 0, 0);
    }
}

// Gives "true", "false" or "kind: message"; exceptions other than AppException are not caught
// here.
QString registration(QCoro::Task<bool> task)
{
    try {
        return awaitTask(std::move(task)) ? QStringLiteral("true") : QStringLiteral("false");
    } catch (const AppException &e) {
        return e.toString() + QStringLiteral(": ") + e.message();
    }
}

Auth signedIn(const QString &role)
{
    Auth user;
    user.username = QStringLiteral("asha");
    // A null role leaves Auth's default role, which the "no role" home-route row relies on.
    if (!role.isNull())
        user.role = role;
    return user;
}
} // namespace

class TestAuthService : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<FakeBackend> m_backend;
    // A base URL whose connections are refused, used for the network-failure paths.
    RefusingPort m_refusing;
    std::unique_ptr<LogCapture> m_log;

    Preferences &prefs() { return Preferences::instance(); }
    // Only AuthService's base URL moves; the fake backend keeps running.
    void useRefusingBackend()
    {
        AuthService::setBaseUrl(m_refusing.baseUrl());
    }

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void signInKeepsTokenInMemoryOnly();
    void signInAnswers_data();
    void signInAnswers();
    void unusableUserLeavesNoSession();
    void logoutAndLegacyToken();
    void registrationRequest();
    void registrationAnswers_data();
    void registrationAnswers();
    void passwordChange();
    void onlyARefusedCurrentTokenEndsTheSession_data();
    void onlyARefusedCurrentTokenEndsTheSession();
    void homeRoutes_data();
    void homeRoutes();
    void echoedPasswordIsMaskedAsEscaped_data();
    void echoedPasswordIsMaskedAsEscaped();
};

void TestAuthService::initTestCase()
{
    // Qt's test mode keeps standard paths out of the user's real locations.
    QStandardPaths::setTestModeEnabled(true);
    // Debug lines too must stay free of secrets.
    enableProductDebugLogging();
    QVERIFY(m_dir.isValid());
    // Preferences live in a file in the temporary directory, so tests can read the raw file and
    // check that no token was written.
    Preferences::setInstance(std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.ini"))));
    // One capture for the whole case; tests that clear it to inspect their own lines also drop
    // earlier lines from the final scan.
    m_log = std::make_unique<LogCapture>();
}

void TestAuthService::init()
{
    m_backend = std::make_unique<FakeBackend>();
    test_session::pointAt(*m_backend);
    // Every test starts signed out and with no stored keys, so failure rows can demand empty
    // preferences.
    AuthService::instance().setSessionForTesting(std::nullopt, std::nullopt);
    prefs().clear();
}

void TestAuthService::cleanupTestCase()
{
    m_backend.reset();
    const QStringList lines = m_log->lines();
    // An empty log would let the scan pass without checking anything, so at least one line is
    // required.
    QVERIFY(!lines.isEmpty());
    for (const QString &line : lines) {
        QVERIFY2(!line.contains(kToken), qPrintable(line));
        QVERIFY2(!line.contains(kPassword), qPrintable(line));
        // "newPw" matches the new password both raw and encoded, because encoding only touches its
        // space, '#' and '&'.
        QVERIFY2(!line.contains(QStringLiteral("newPw")), qPrintable(line));
        // The password-change address holds both passwords in its query.
        QVERIFY2(!line.contains(QStringLiteral("old_password")), qPrintable(line));
    }
    m_log.reset();
}

void TestAuthService::signInKeepsTokenInMemoryOnly()
{
    m_backend->onJson(QStringLiteral("POST"), QStringLiteral("/api/login"), 200, loginAnswer(kUser));
    // Cleared so the contains checks below see only this sign-in's lines.
    m_log->clear();
    const std::optional<Auth> user = awaitTask(AuthService::login(QStringLiteral("asha"), kPassword));
    QVERIFY(user);
    // The log names the user and the role, not the profile's phone or name.
    QVERIFY(m_log->contains(QStringLiteral("User field: {username: asha, role: Manager OD}")));
    QVERIFY(!m_log->contains(QStringLiteral("98400")));
    QVERIFY(!m_log->contains(QStringLiteral("Asha Rao")));
    QCOMPARE(user->role, QStringLiteral("Manager OD"));
    QCOMPARE(AuthService::instance().user(), user);

    const auto request = m_backend->lastRequest();
    QCOMPARE(request.method, QStringLiteral("POST"));
    QCOMPARE(request.path, QStringLiteral("/api/login"));
    // The body holds exactly username then password, with no other fields.
    QCOMPARE(request.body, QByteArray("{\"username\":\"asha\",\"password\":\"") + kPassword.toUtf8() + "\"}");
    QCOMPARE(request.header(QStringLiteral("Accept")), QStringLiteral("application/json"));
    QCOMPARE(request.header(QStringLiteral("Content-Type")), QStringLiteral("application/json"));
    // Login sends no bearer header.
    QVERIFY(!request.hasHeader(QStringLiteral("Authorization")));

    // The token stays in memory; the user keys go to the store.
    QCOMPARE(awaitTask(AuthService::getToken()), kToken);
    QVERIFY(awaitTask(AuthService::isAuthenticated()));
    // The token is neither stored as a key nor anywhere in the raw file, as the read below
    // confirms.
    QVERIFY(!prefs().contains(QStringLiteral("token")));
    QCOMPARE(prefs().getString(QStringLiteral("user_id")), QStringLiteral("u-17"));
    QCOMPARE(prefs().getString(QStringLiteral("username")), QStringLiteral("asha"));
    QCOMPARE(prefs().getString(QStringLiteral("phone")), QStringLiteral("98400"));
    QCOMPARE(prefs().getString(QStringLiteral("full_name")), QStringLiteral("Asha Rao"));
    QFile file(prefs().filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains(kToken.toUtf8()));

    // The in-memory token becomes the bearer of later authenticated calls, and role "Manager OD"
    // maps to /motor_home.
    m_backend->onJson(QStringLiteral("GET"), QStringLiteral("/api/fetch-open-od"), 200, "[]");
    awaitTask(ApiService::authenticatedGet(QStringLiteral("/api/fetch-open-od")));
    QCOMPARE(m_backend->lastRequest().header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + kToken);
    QCOMPARE(AuthService::instance().getHomeRoute(), QStringLiteral("/motor_home"));
}

void TestAuthService::signInAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");

    // A JSON object without the expected shape reads as an invalid login: success not literally
    // true, token missing, or user null.
    const QString invalid = QStringLiteral("AuthenticationException: Invalid login response. Please try again.");
    QTest::newRow("200 success false") << 200 << QByteArray(R"({"success":false,"token":"t","user":{}})") << invalid;
    QTest::newRow("200 without success") << 200 << loginAnswer(kUser).replace("\"success\":true,", "") << invalid;
    QTest::newRow("200 success as text") << 200 << loginAnswer(kUser).replace("true", "\"true\"") << invalid;
    QTest::newRow("200 without token") << 200 << QByteArray(R"({"success":true,"user":{"username":"a"}})") << invalid;
    QTest::newRow("200 user null") << 200 << QByteArray(R"({"success":true,"token":"t","user":null})") << invalid;
    // A 200 that is not the sign-in answer says nothing about the password.
    const QString unexpected =
        QStringLiteral("ServerException: The server answered the sign-in unexpectedly. Please try again later.");
    // Bodies that are not a JSON object at all.
    QTest::newRow("200 not json") << 200 << QByteArray("<html>oops</html>") << unexpected;
    QTest::newRow("200 json list") << 200 << QByteArray("[]") << unexpected;
    QTest::newRow("200 empty") << 200 << QByteArray() << unexpected;
    // Status picks the message: 401 means bad credentials, 500 means a server error, and other 4xx
    // codes give a generic failure.
    QTest::newRow("401") << 401 << QByteArray(R"({"detail":"bad"})")
                         << QStringLiteral("AuthenticationException: Invalid username or password. Please try again.");
    QTest::newRow("500") << 500 << QByteArray("boom")
                         << QStringLiteral("ServerException: Server error during login. Please try again later.");
    QTest::newRow("403") << 403 << QByteArray("{}")
                         << QStringLiteral("AuthenticationException: Login failed. Please try again.");
    QTest::newRow("400") << 400 << QByteArray("{}")
                         << QStringLiteral("AuthenticationException: Login failed. Please try again.");
}

void TestAuthService::signInAnswers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);

    m_backend->on(QStringLiteral("POST"), QStringLiteral("/api/login"), FakeBackend::Response::json(status, body));
    QCOMPARE(outcome(AuthService::login(QStringLiteral("asha"), kPassword)), expected);
    // Whatever the failure, nothing is stored and no token or user remains.
    QVERIFY(prefs().keys().isEmpty());
    QCOMPARE(awaitTask(AuthService::getToken()), std::nullopt);
    QVERIFY(!AuthService::instance().user());
}

void TestAuthService::unusableUserLeavesNoSession()
{
    // A user object that cannot be read leaves neither a token nor user keys.
    const QList<QByteArray> users{R"({"_id":17,"username":"asha"})", R"({"username":"asha","phone":98400})",
                                  R"({"username":"asha","full_name":["A"]})", R"({"username":"asha","email":1})",
                                  R"("asha")"};
    const QString unexpected =
        QStringLiteral("ServerException: The server answered the sign-in unexpectedly. Please try again later.");
    // Each user has a field of the wrong JSON type (_id, phone, full_name, email) or is not an
    // object at all; every one must fail the same way.
    for (const QByteArray &user : users) {
        m_backend->onJson(QStringLiteral("POST"), QStringLiteral("/api/login"), 200, loginAnswer(user));
        QCOMPARE(outcome(AuthService::login(QStringLiteral("asha"), kPassword)), unexpected);
        QVERIFY2(prefs().keys().isEmpty(), user.constData());
        QCOMPARE(awaitTask(AuthService::getToken()), std::nullopt);
        // Not even an empty Authorization entry may be produced.
        QVERIFY(!headerValue(awaitTask(AuthService::getAuthHeaders()), QStringLiteral("Authorization")));
    }

    // A token that is not text is no token either.
    m_backend->onJson(QStringLiteral("POST"), QStringLiteral("/api/login"), 200,
                      R"({"success":true,"token":12345,"user":{"username":"asha"}})");
    QCOMPARE(outcome(AuthService::login(QStringLiteral("asha"), kPassword)), unexpected);
    QVERIFY(prefs().keys().isEmpty());

    // A refused connection is passed on, so it is not shown as a wrong password.
    useRefusingBackend();
    // The "error" prefix shows this is not an AppException, so it cannot be mistaken for a refused
    // password.
    QCOMPARE(outcome(AuthService::login(QStringLiteral("asha"), kPassword)), QStringLiteral("error SocketException"));
    QVERIFY(prefs().keys().isEmpty());
}

void TestAuthService::logoutAndLegacyToken()
{
    m_backend->onJson(QStringLiteral("POST"), QStringLiteral("/api/login"), 200, loginAnswer(kUser));
    QVERIFY(awaitTask(AuthService::login(QStringLiteral("asha"), kPassword)));
    // A key that does not belong to the session, set to show that logout removes only the
    // session's keys.
    prefs().setString(QStringLiteral("claims_last_updated"), QStringLiteral("2025-01-01T00:00:00.000"));

    awaitTask(AuthService::logout());
    QVERIFY(!AuthService::instance().user());
    QCOMPARE(awaitTask(AuthService::getToken()), std::nullopt);
    QVERIFY(!awaitTask(AuthService::isAuthenticated()));
    // Only that key survives, so all user keys were removed.
    QCOMPARE(prefs().keys(), QStringList{QStringLiteral("claims_last_updated")});
    QCOMPARE(AuthService::instance().getHomeRoute(), QStringLiteral("/login"));

    // A token that an earlier build wrote to disk is removed at start-up.
    prefs().setString(QStringLiteral("token"), QStringLiteral("old-disk-token"));
    // removeLegacyToken deletes only the "token" key and leaves the rest.
    AuthService::removeLegacyToken();
    QVERIFY(!prefs().contains(QStringLiteral("token")));
    QVERIFY(prefs().contains(QStringLiteral("claims_last_updated")));
    QCOMPARE(awaitTask(AuthService::getToken()), std::nullopt);

    // A user without a token is not authenticated, and a token alone neither.
    AuthService::instance().setSessionForTesting(signedIn(QStringLiteral("admin")), std::nullopt);
    // isAuthenticated needs both a user and a token.
    QVERIFY(!awaitTask(AuthService::isAuthenticated()));
    AuthService::instance().setSessionForTesting(std::nullopt, QString());
    QVERIFY(!awaitTask(AuthService::isAuthenticated()));
    // An empty token still counts as one for the header set.
    QCOMPARE(headerValue(awaitTask(AuthService::getAuthHeaders()), QStringLiteral("Authorization")),
             QStringLiteral("Bearer "));
}

void TestAuthService::registrationRequest()
{
    m_backend->onJson(QStringLiteral("POST"), QStringLiteral("/api/register"), 200, R"({"success":true,"user_id":42})");
    Auth account;
    account.username = QStringLiteral("ravi");
    account.password = kPassword;
    account.email = QStringLiteral("r@x.in");
    account.phone = QStringLiteral("99");
    account.full_name = QStringLiteral("Ravi K");
    account.created_at = QStringLiteral("2025-03-01T10:00:00.000");
    account.updated_at = QStringLiteral("2025-03-01T10:00:00.001");
    // Signed in with a token, yet the register request below must still carry no Authorization
    // header.
    AuthService::instance().setSessionForTesting(signedIn(QStringLiteral("admin")), kToken);

    QCOMPARE(registration(AuthService::instance().registerUser(account)), QStringLiteral("true"));
    const auto request = m_backend->lastRequest();
    QCOMPARE(request.path, QStringLiteral("/api/register"));
    // Fields go out in a fixed order, and with no role set on the account the body carries "user".
    QCOMPARE(request.body,
             QByteArray("{\"username\":\"ravi\",\"password\":\"") + kPassword.toUtf8()
                 + "\",\"full_name\":\"Ravi K\",\"email\":\"r@x.in\",\"phone\":\"99\",\"role\":\"user\","
                   "\"created_at\":\"2025-03-01T10:00:00.000\",\"updated_at\":\"2025-03-01T10:00:00.001\"}");
    QCOMPARE(request.header(QStringLiteral("Content-Type")), QStringLiteral("application/json"));
    QCOMPARE(request.header(QStringLiteral("Accept")), QStringLiteral("application/json"));
    QVERIFY(!request.hasHeader(QStringLiteral("Authorization")));
    // The numeric user_id of the answer is stored as the text "42".
    QCOMPARE(prefs().getString(QStringLiteral("user_id")), QStringLiteral("42"));
}

void TestAuthService::registrationAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");

    QTest::newRow("200 success") << 200 << QByteArray(R"({"success":true})") << QStringLiteral("true");
    QTest::newRow("200 refused") << 200 << QByteArray(R"({"success":false,"message":"no"})") << QStringLiteral("false");
    // A 200 whose body is not an object gives false, not an exception.
    QTest::newRow("200 not an object") << 200 << QByteArray("[true]") << QStringLiteral("false");
    // The message fits both the username-exists case and the general validation case; the
    // username-exists message is chosen.
    QTest::newRow("400 both, first wins")
        << 400 << QByteArray(R"({"message":"Validation failed: Username exists"})")
        << QStringLiteral("ValidationException: Username already exists. Please choose a different username.");
    // The match on "validation" ignores case.
    QTest::newRow("400 validation") << 400 << QByteArray(R"({"message":"VALIDATION error in email"})")
                                    << QStringLiteral("ValidationException: Please check your input data and try again.");
    // Any other 400 message is passed through as it is.
    QTest::newRow("400 other message") << 400 << QByteArray(R"({"message":"Phone too short"})")
                                       << QStringLiteral("ValidationException: Phone too short");
    QTest::newRow("400 no message") << 400 << QByteArray("{}")
                                    << QStringLiteral("ValidationException: Registration failed. Please check your input.");
    // A message that is not text falls back to the unknown failure.
    QTest::newRow("400 message not text") << 400 << QByteArray(R"({"message":5})")
                                          << QStringLiteral("UnknownException: Registration failed. Please try again.");
    QTest::newRow("500") << 500 << QByteArray("{}")
                         << QStringLiteral("ServerException: Server error during registration. Please try again later.");
    QTest::newRow("500 unreadable") << 500 << QByteArray("<html>")
                                    << QStringLiteral("UnknownException: Registration failed. Please try again.");
    // 409 is not mapped and falls back to the unknown failure.
    QTest::newRow("409") << 409 << QByteArray(R"({"message":"username exists"})")
                         << QStringLiteral("UnknownException: Registration failed. Please try again.");
}

void TestAuthService::registrationAnswers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);

    m_backend->on(QStringLiteral("POST"), QStringLiteral("/api/register"), FakeBackend::Response::json(status, body));
    Auth account;
    account.username = QStringLiteral("ravi");
    account.password = kPassword;
    account.role = QStringLiteral("manager tpp");
    QCOMPARE(registration(AuthService::instance().registerUser(account)), expected);
    // An explicit role is sent exactly as given.
    QVERIFY(m_backend->lastRequest().body.contains("\"role\":\"manager tpp\""));
    // None of these bodies carries a user_id, so nothing is stored.
    QVERIFY(!prefs().contains(QStringLiteral("user_id")));
}

void TestAuthService::passwordChange()
{
    // Nobody signed in: nothing is sent.
    QVERIFY(!awaitTask(AuthService::instance().updatePassword(kNewPassword, kPassword)));
    QCOMPARE(m_backend->requestCount(), 0);

    AuthService::instance().setSessionForTesting(signedIn(QStringLiteral("admin")), kToken);
    m_backend->queue(QStringLiteral("PUT"), QStringLiteral("/change-password"),
                     FakeBackend::Response::json(200, R"({"success":true})"));
    QVERIFY(awaitTask(AuthService::instance().updatePassword(kNewPassword, kPassword)));
    const auto request = m_backend->lastRequest();
    QCOMPARE(request.method, QStringLiteral("PUT"));
    QCOMPARE(request.path, QStringLiteral("/change-password"));
    // The query carries the session's username and both passwords, form-encoded: '!' becomes %21,
    // space '+', '#' %23 and '&' %26.
    QCOMPARE(request.rawQuery, QStringLiteral("username=asha&old_password=pw-S3cret%21&new_password=newPw+9%23x%26"));
    QCOMPARE(request.queryValue(QStringLiteral("new_password")), kNewPassword);
    // The bearer set of the session, as on every other request.
    QCOMPARE(request.header(QStringLiteral("Accept")), QStringLiteral("application/json"));
    QCOMPARE(request.header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + kToken);
    QCOMPARE(request.header(QStringLiteral("Content-Type")), QStringLiteral("application/json"));
    // Everything travels in the query; the body stays empty.
    QVERIFY(request.body.isEmpty());

    // An HTML page answered with 200 must not count as success.
    FakeBackend::Response proxyPage = FakeBackend::Response::json(200, "<html><body>Sign in to the proxy</body></html>");
    proxyPage.contentType = "text/html";
    const QList<FakeBackend::Response> refusals{FakeBackend::Response::json(200, R"({"success":false})"),
                                                proxyPage,
                                                FakeBackend::Response::json(200, "nope"),
                                                FakeBackend::Response::json(401, R"({"success":true})"),
                                                FakeBackend::Response::json(500, "{}")};
    for (const auto &answer : refusals) {
        m_backend->queue(QStringLiteral("PUT"), QStringLiteral("/change-password"), answer);
        QVERIFY(!awaitTask(AuthService::instance().updatePassword(kNewPassword, kPassword)));
    }
    // A password change never signs anybody out.
    QVERIFY(AuthService::instance().user());

    useRefusingBackend();
    // A refused connection returns false rather than throwing.
    QVERIFY(!awaitTask(AuthService::instance().updatePassword(kNewPassword, kPassword)));
}

void TestAuthService::onlyARefusedCurrentTokenEndsTheSession_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("sentToken");
    QTest::addColumn<bool>("ends");
    QTest::newRow("401 to the current token") << "GET" << "/api/logs/od" << 401 << kToken << true;
    QTest::newRow("401 to a POST with it") << "POST" << "/api/upload-form-od" << 401 << kToken << true;
    // A 401 to a request that bore some other token leaves the current session alone.
    QTest::newRow("401 to an older token") << "GET" << "/api/logs/od" << 401 << "jwt-of-last-session" << false;
    QTest::newRow("401 without a token") << "GET" << "/api/fetch-open-od" << 401 << QString() << false;
    // Only 401 ends the session; a 403 does not.
    QTest::newRow("403 to the current token") << "GET" << "/api/logs/od" << 403 << kToken << false;
    QTest::newRow("200 to the current token") << "GET" << "/api/logs/od" << 200 << kToken << false;
    // There a 401 refuses the old password.
    QTest::newRow("401 to a password change") << "PUT" << "/change-password" << 401 << kToken << false;
}

void TestAuthService::onlyARefusedCurrentTokenEndsTheSession()
{
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QString, sentToken);
    QFETCH(bool, ends);
    // Sign in first, so that a current token exists to be refused.
    m_backend->onJson(QStringLiteral("POST"), QStringLiteral("/api/login"), 200, loginAnswer(kUser));
    QVERIFY(awaitTask(AuthService::login(QStringLiteral("asha"), kPassword)));
    // The spy is attached before the request so that any emission is counted.
    QSignalSpy expired(&AuthService::instance(), &AuthService::sessionExpired);

    m_backend->onJson(method, path, status, R"({"detail":"Token expired"})");
    // The request is built by hand and sent through HttpSender, so the session only ends because
    // of how the sender handles the answer.
    HttpRequest request;
    request.method = method.toLatin1();
    request.url = m_backend->baseUrl() + path;
    if (!sentToken.isNull())
        request.headers.append({QStringLiteral("Authorization"), QStringLiteral("Bearer ") + sentToken});
    QCOMPARE(awaitTask(HttpSender::send(std::move(request))).statusCode, status);

    // Ending the session emits sessionExpired once and clears the token, the user and the stored
    // username.
    QCOMPARE(expired.count(), ends ? 1 : 0);
    QCOMPARE(AuthService::currentToken().has_value(), !ends);
    QCOMPARE(AuthService::instance().user().has_value(), !ends);
    QCOMPARE(prefs().contains(QStringLiteral("username")), !ends);
    if (!ends)
        return;
    // Later requests go out without the token, and their 401s end nothing more.
    m_backend->onJson(QStringLiteral("GET"), QStringLiteral("/api/x"), 401, "{}");
    awaitTask(ApiService::authenticatedGet(QStringLiteral("/api/x")));
    QVERIFY(!m_backend->lastRequest().hasHeader(QStringLiteral("Authorization")));
    // After the token is gone, a further 401 emits nothing more.
    QCOMPARE(expired.count(), 1);
}

void TestAuthService::homeRoutes_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("route");
    // Role matching ignores case but not surrounding blanks; an unknown role such as plain
    // "manager" leads to /login.
    QTest::newRow("admin") << QStringLiteral("admin") << QStringLiteral("/motor_home");
    QTest::newRow("manager od") << QStringLiteral("manager od") << QStringLiteral("/motor_home");
    QTest::newRow("Manager TPP") << QStringLiteral("Manager TPP") << QStringLiteral("/tpp_home");
    QTest::newRow("manager health") << QStringLiteral("MANAGER HEALTH") << QStringLiteral("/health_home");
    QTest::newRow("investigator") << QStringLiteral("investigator") << QStringLiteral("/investigator_home");
    // Employees share the tpp home with Manager TPP.
    QTest::newRow("employee") << QStringLiteral("employee") << QStringLiteral("/tpp_home");
    QTest::newRow("manager") << QStringLiteral("manager") << QStringLiteral("/login");
    QTest::newRow("trailing blank") << QStringLiteral("admin ") << QStringLiteral("/login");
    QTest::newRow("no role") << QString() << QStringLiteral("/login");
}

void TestAuthService::homeRoutes()
{
    QFETCH(QString, role);
    QFETCH(QString, route);
    AuthService::instance().setSessionForTesting(signedIn(role), kToken);
    QCOMPARE(AuthService::instance().getHomeRoute(), route);
}

void TestAuthService::echoedPasswordIsMaskedAsEscaped_data()
{
    // The password, and how the server wrote it back inside a JSON string.
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("echo");
    // Each row gives the password and the JSON-escaped form in which the server echoes it back.
    QTest::newRow("quote") << QStringLiteral("pa\"ss9") << QByteArray(R"(pa\"ss9)");
    QTest::newRow("backslash") << QStringLiteral("C:\\x9z") << QByteArray(R"(C:\\x9z)");
    QTest::newRow("non-ASCII as it is") << QStringLiteral("gr\u00fcn-K9") << QByteArray("gr\xc3\xbcn-K9");
    QTest::newRow("non-ASCII escaped") << QStringLiteral("gr\u00fcn-K9") << QByteArray(R"(gr\u00fcn-K9)");
    QTest::newRow("non-ASCII escaped in capitals") << QStringLiteral("gr\u00fcn-K9") << QByteArray(R"(gr\u00FCn-K9)");
    QTest::newRow("slash escaped") << QStringLiteral("a/b/c-9") << QByteArray(R"(a\/b\/c-9)");
}

void TestAuthService::echoedPasswordIsMaskedAsEscaped()
{
    QFETCH(QString, password);
    QFETCH(QByteArray, echo);
    // The server echoes the password inside a 401 message; the log must keep the rest of the
    // message but hold neither the raw nor the escaped password.
    m_backend->onJson(QStringLiteral("POST"), QStringLiteral("/api/login"), 401,
                      R"({"message":"no user with password \")" + echo + R"(\""})");
    m_log->clear();
    // The sign-in must throw for a 401.
    QVERIFY(VELMO_TEST_THROWS(awaitTask(AuthService::login(QStringLiteral("asha"), password))));
    // The escaped text exactly as it appears inside the JSON body.
    const QString echoed = QString::fromUtf8(echo);
    QVERIFY(m_log->contains(QStringLiteral("no user with password")));
    for (const QString &line : m_log->lines())
        QVERIFY2(!line.contains(echoed) && !line.contains(password), qPrintable(line));
}

QTEST_MAIN(TestAuthService)
#include "tst_auth_service.moc"
