/*
 * Tests AuthCubit and RegistrationCubit against a FakeBackend. It covers the states each cubit
 * publishes while signing in or registering, the message each failure becomes, the home route
 * chosen by role, and how foreign exceptions map to error codes. init gives every test a fresh
 * backend, points AuthService at it, clears the session and fixes Clock's time, so timestamps in
 * the stored user and in the sent body are predictable; cleanup undoes all three. Listeners record
 * only state names, so each test compares the exact sequence published. Several tests also capture
 * the log and scan it for the password.
 */
#include "core/constants/app_constants.h"
#include "core/exceptions/text_exception.h"
#include "data/services/api_service.h"
#include "data/services/auth_service.h"
#include "platform/clock.h"
#include "platform/http_sender.h"
#include "presentation/cubits/auth/auth_cubit.h"
#include "presentation/cubits/auth/registration_cubit.h"
#include "presentation/ui_harness.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/log_capture.h"
#include "support/refusing_port.h"

#include <QScopeGuard>
#include <QTest>

namespace {

// A distinctive password, so the log scan can find any line that leaks it.
const QString kPassword = QStringLiteral("pw-S3cret!");

// Builds a successful login body with the given role. A null QString writes JSON null for the
// role, unlike an empty one, and the "no role" row relies on that. The user also carries a
// password field so the test can check that it is dropped.
QByteArray loginAnswer(const QString &role)
{
    const QString roleJson = role.isNull() ? QStringLiteral("null") : QStringLiteral("\"%1\"").arg(role);
    return QStringLiteral(R"({"success":true,"token":"tok-1","user":{"_id":"u-1","username":"asha","phone":"98400",)"
                          R"("full_name":"Asha Rao","email":"asha@example.com","role":%1,"password":"hash"}})")
        .arg(roleJson)
        .toUtf8();
}

} // namespace

class TestAuthCubits : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Recreated in every init, so each test starts with no routes and no recorded requests.
    std::unique_ptr<FakeBackend> m_backend;
    // A port nothing listens on, used by the refused-connection row.
    RefusingPort m_refusing;

private Q_SLOTS:
    // Prepares the UI harness once for the whole run, using the temporary directory.
    void initTestCase() { ui_harness::prepare(m_dir); }
    void init()
    {
        m_backend = std::make_unique<FakeBackend>();
        AuthService::setBaseUrl(m_backend->baseUrl());
        // Clearing the session keeps one test's token from reaching the next.
        AuthService::instance().setSessionForTesting(std::nullopt, std::nullopt);
        // Every timestamp the code takes from Clock becomes this instant, which is why last_login
        // and created_at compare equal to a fixed string that includes milliseconds.
        Clock::setNowForTesting([] { return QDateTime(QDate(2024, 3, 9), QTime(10, 15, 30, 250)); });
    }
    void cleanup()
    {
        // The backend is dropped first, so no route or request aimed at it outlives the test.
        m_backend.reset();
        Clock::reset();
        AuthService::resetBaseUrl();
    }

    // Role matching ignores case. The OD manager and admin roles lead to the motor home, TPP
    // manager and employee to the TPP home, health manager to the health home and investigator to
    // its own home. Any other role, or no role at all, falls back to the login route.
    void signInPublishesTheSignedInCopyAndTheRolesHome_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("home");
        QTest::newRow("manager od, any case") << "Manager OD" << "/motor_home";
        QTest::newRow("admin") << "admin" << "/motor_home";
        QTest::newRow("manager tpp") << "MANAGER TPP" << "/tpp_home";
        QTest::newRow("employee in capitals") << "EMPLOYEE" << "/tpp_home";
        QTest::newRow("manager health") << "manager health" << "/health_home";
        QTest::newRow("investigator") << "investigator" << "/investigator_home";
        QTest::newRow("other role") << "user" << "/login";
        QTest::newRow("no role") << QString() << "/login";
    }
    void signInPublishesTheSignedInCopyAndTheRolesHome()
    {
        QFETCH(QString, role);
        QFETCH(QString, home);
        m_backend->onJson("POST", "/api/login", 200, loginAnswer(role));
        AuthCubit cubit(AuthService::instance(), AppConstants::logger());
        QStringList seen;
        cubit.listen(this, [&seen](const AuthState &s) { seen << stateName(s); });
        // Before any sign-in, the home route is the login page.
        QCOMPARE(cubit.getHomeRoute(), QStringLiteral("/login"));
        awaitTask(cubit.login(QStringLiteral("asha"), kPassword));
        // Exactly one loading state and then one authenticated state, with no repeats.
        QCOMPARE(seen, (QStringList{"AuthLoading", "AuthAuthenticated"}));
        const auto &signedIn = std::get<AuthAuthenticated>(cubit.state());
        QCOMPARE(signedIn.user.username, QStringLiteral("asha"));
        // The password hash the server sent must not be kept in the published user.
        QVERIFY(signedIn.user.password.isEmpty());
        // last_login is set from Clock at sign-in, because the server's answer has no such field.
        QCOMPARE(signedIn.user.last_login, QStringLiteral("2024-03-09T10:15:30.250"));
        QCOMPARE(signedIn.token, QStringLiteral("tok-1"));
        QCOMPARE(cubit.getHomeRoute(), home);
    }

    // Status -1 and -2 are not HTTP codes. With -1 the service is pointed at the refusing port,
    // and with -2 the network transport cannot be loaded; every other status is served as given.
    // Each row names the exception class expected and its user text.
    void refusalsBecomeTheirMessages_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("401") << 401 << QByteArray(R"({"error":"bad"})") << "AuthenticationException"
                             << "Invalid username or password. Please try again.";
        QTest::newRow("500") << 500 << QByteArray("{}") << "ServerException"
                             << "Server error during login. Please try again later.";
        // A 200 is not enough. success false counts as an authentication refusal, while a body
        // that is not JSON, or a user whose field has the wrong type, counts as a server fault.
        QTest::newRow("success false") << 200 << QByteArray(R"({"success":false})") << "AuthenticationException"
                                       << "Invalid login response. Please try again.";
        QTest::newRow("not json") << 200 << QByteArray("not json") << "ServerException"
                                  << "The server answered the sign-in unexpectedly. Please try again later.";
        QTest::newRow("user unreadable") << 200 << QByteArray(R"({"success":true,"token":"t","user":{"_id":7}})")
                                         << "ServerException"
                                         << "The server answered the sign-in unexpectedly. Please try again later.";
        QTest::newRow("refused connection") << -1 << QByteArray() << "NetworkException"
                                            << "Network connection failed. Please check your internet connection.";
        // A broken installation is told as such, not as bad credentials.
        QTest::newRow("network component missing")
            << -2 << QByteArray() << "UnknownException"
            << "An unexpected error occurred during authentication: Exception: The network component could not be"
               " loaded (libvelmo_gone.so was not found next to the application). Reinstalling the application"
               " should restore it.";
    }
    void refusalsBecomeTheirMessages()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, kind);
        QFETCH(QString, message);
        if (status == -1)
            AuthService::setBaseUrl(m_refusing.baseUrl());
        else if (status == -2)
            HttpSender::setTransportFileForTesting(QStringLiteral("libvelmo_gone.so"));
        else
            m_backend->onJson("POST", "/api/login", status, body);
        // Installed after the setup, so the transport override is cleared even when a check fails
        // and returns early; clearing it does no harm in rows that never set it.
        const auto restore = qScopeGuard([] { HttpSender::setTransportFileForTesting({}); });
        LogCapture log;
        AuthCubit cubit(AuthService::instance(), AppConstants::logger());
        QStringList seen;
        cubit.listen(this, [&seen](const AuthState &s) { seen << stateName(s); });
        awaitTask(cubit.login(QStringLiteral("asha"), kPassword));
        // Signing in twice checks that the second error is published even though it equals the
        // first.
        awaitTask(cubit.login(QStringLiteral("asha"), kPassword));
        // Loading lies between the two equal errors, so both go out.
        QCOMPARE(seen, (QStringList{"AuthLoading", "AuthError", "AuthLoading", "AuthError"}));
        // The last state must be the error, carrying the row's exception kind and message.
        const AppException &error = std::get<AuthError>(cubit.state()).error;
        QCOMPARE(error.toString(), kind);
        QCOMPARE(error.message(), message);
        // A failed sign-in leaves the home route at login.
        QCOMPARE(cubit.getHomeRoute(), QStringLiteral("/login"));
        // Every captured line is scanned for the password, whatever path the failure took.
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains(kPassword), qPrintable(line));
    }

    // Two cubits share the one AuthService, but only the one that signed in should react to the
    // expiry.
    void aRefusedCurrentTokenPublishesTheExpiryOnce()
    {
        m_backend->onJson("POST", "/api/login", 200, loginAnswer(QStringLiteral("admin")));
        AuthCubit cubit(AuthService::instance(), AppConstants::logger());
        AuthCubit idle(AuthService::instance(), AppConstants::logger());
        awaitTask(cubit.login(QStringLiteral("asha"), kPassword));
        QVERIFY(holds<AuthAuthenticated>(cubit.state()));
        QStringList seen;
        cubit.listen(this, [&seen](const AuthState &s) { seen << stateName(s); });

        // The late answer of an earlier session's request changes nothing.
        m_backend->onJson("GET", "/api/logs/health", 401, R"({"detail":"expired"})");
        // This request carries an older token and gets a 401. Since that token is not the current
        // one, the refusal must neither end the session nor publish anything.
        HttpRequest late = HttpRequest::get(m_backend->baseUrl() + QStringLiteral("/api/logs/health"),
                                            {{QStringLiteral("Authorization"), QStringLiteral("Bearer tok-0")}});
        awaitTask(HttpSender::send(std::move(late)));
        // Gives any queued expiry handling time to run before the test checks that nothing
        // arrived.
        QTest::qWait(20);
        QVERIFY(seen.isEmpty());
        // The session still holds the token from the sign-in.
        QCOMPARE(AuthService::currentToken(), QStringLiteral("tok-1"));

        // Two requests of this session refused: one expiry.
        awaitTask(ApiService::authenticatedGet(QStringLiteral("/api/logs/health")));
        awaitTask(ApiService::authenticatedGet(QStringLiteral("/api/logs/health")));
        QTRY_COMPARE(seen, QStringList{QStringLiteral("AuthSessionExpired")});
        QCOMPARE(std::get<AuthSessionExpired>(cubit.state()).message,
                 QStringLiteral("Your session has expired. Please sign in again."));
        QCOMPARE(cubit.getHomeRoute(), QStringLiteral("/login"));
        // Waits again, so a late second expiry would have time to show up in seen.
        QTest::qWait(20);
        QCOMPARE(seen.size(), 1);
        // A holder nobody signed in through has no session to end.
        QVERIFY(holds<AuthInitial>(idle.state()));
    }

    // The cubits classify a plain exception by substrings of its text. Network words win over
    // conflict words, as the timeout row shows. 401 or Unauthorized means an auth error only at
    // sign-in, a conflict or "already exists" means a validation error only at registration, and
    // matching is case-sensitive.
    void foreignErrorsAreMappedByTheirText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("signIn");
        QTest::addColumn<QString>("registration");
        QTest::newRow("socket") << "SocketException: refused" << "NETWORK_ERROR" << "NETWORK_ERROR";
        QTest::newRow("connection") << "ConnectionException: reset" << "NETWORK_ERROR" << "NETWORK_ERROR";
        QTest::newRow("timeout beats 409") << "TimeoutException: 409 Conflict" << "NETWORK_ERROR" << "NETWORK_ERROR";
        QTest::newRow("401") << "Exception: HTTP 401" << "AUTH_ERROR" << "UNKNOWN_ERROR";
        QTest::newRow("unauthorized") << "Unauthorized" << "AUTH_ERROR" << "UNKNOWN_ERROR";
        QTest::newRow("conflict") << "Exception: Conflict" << "UNKNOWN_ERROR" << "VALIDATION_ERROR";
        QTest::newRow("already exists") << "user already exists" << "UNKNOWN_ERROR" << "VALIDATION_ERROR";
        QTest::newRow("case matters") << "socketexception" << "UNKNOWN_ERROR" << "UNKNOWN_ERROR";
    }
    void foreignErrorsAreMappedByTheirText()
    {
        QFETCH(QString, text);
        QFETCH(QString, signIn);
        QFETCH(QString, registration);
        // TextException is not an AppException, so both cubits must map it by its text alone.
        const auto error = std::make_exception_ptr(TextException(text));
        const AppException a = AuthCubit::mapToAppException(error);
        const AppException r = RegistrationCubit::mapToAppException(error);
        QCOMPARE(a.code(), signIn);
        QCOMPARE(r.code(), registration);
        // The mapped error keeps the original text, whatever code it was given.
        QCOMPARE(a.originalError(), std::optional<QString>(text));
        // Only an unknown error has the original text appended to the generic authentication
        // prefix.
        if (signIn == QLatin1String("UNKNOWN_ERROR"))
            QCOMPARE(a.message(), QStringLiteral("An unexpected error occurred during authentication: ") + text);
        if (registration == QLatin1String("VALIDATION_ERROR"))
            QCOMPARE(r.message(), QStringLiteral("Username or email already exists. Please choose different credentials."));
        // An AppException passes unchanged.
        const ServerException server(QStringLiteral("down"));
        // An exception that already is an AppException comes back equal to itself, not wrapped in
        // another.
        QCOMPARE(AuthCubit::mapToAppException(std::make_exception_ptr(server)), AppException(server));
    }

    // Registration rejects a role outside the three manager roles locally: it publishes one error
    // state with no loading state before it, and no request reaches the backend.
    void registrationChecksTheRoleBeforeAnyRequest()
    {
        RegistrationCubit cubit(AuthService::instance(), AppConstants::logger());
        QStringList seen;
        cubit.listen(this, [&seen](const RegistrationState &s) { seen << stateName(s); });
        awaitTask(cubit.registerUser("asha", "Asha Rao", "a@x.in", "98400", kPassword, "admin"));
        QCOMPARE(seen, QStringList{"RegistrationError"});
        const AppException &error = std::get<RegistrationError>(cubit.state()).error;
        QCOMPARE(error.code(), QStringLiteral("VALIDATION_ERROR"));
        QCOMPARE(error.message(), QStringLiteral("Invalid role. Please select either \"Manager OD\", \"Manager TPP\", or \"Manager Health\"."));
        QCOMPARE(m_backend->requestCount(), 0);
    }

    // The rows cover a role in capitals (sent lowered), an empty role that still succeeds, a 200
    // refused by success false, a 400 mapped to the username message, and a 409 and a 500 that
    // each map to their own text.
    void registrationSendsTheAccountAndReportsTheOutcome_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("message");
        QTest::newRow("accepted, role in capitals") << "MANAGER HEALTH" << 200 << QByteArray(R"({"success":true,"user_id":"u-9"})")
                                                    << "RegistrationSuccess"
                                                    << "Registration successful. Please login to continue.";
        QTest::newRow("no role sent empty") << "" << 200 << QByteArray(R"({"success":true})") << "RegistrationSuccess"
                                            << "Registration successful. Please login to continue.";
        QTest::newRow("refused without reason") << "manager od" << 200 << QByteArray(R"({"success":false,"message":"no"})")
                                                << "RegistrationError" << "Registration failed. Please try again.";
        QTest::newRow("400 taken") << "manager od" << 400 << QByteArray(R"({"message":"Username exists"})")
                                   << "RegistrationError" << "Username already exists. Please choose a different username.";
        QTest::newRow("409") << "manager od" << 409 << QByteArray(R"({"message":"conflict"})") << "RegistrationError"
                             << "Registration failed. Please try again.";
        QTest::newRow("500") << "manager tpp" << 500 << QByteArray("{}") << "RegistrationError"
                             << "Server error during registration. Please try again later.";
    }
    void registrationSendsTheAccountAndReportsTheOutcome()
    {
        QFETCH(QString, role);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, state);
        QFETCH(QString, message);
        m_backend->onJson("POST", "/api/register", status, body);
        LogCapture log;
        RegistrationCubit cubit(AuthService::instance(), AppConstants::logger());
        QStringList seen;
        cubit.listen(this, [&seen](const RegistrationState &s) { seen << stateName(s); });
        awaitTask(cubit.registerUser("asha", "Asha Rao", "a@x.in", "98400", kPassword, role));
        // One loading state, then the row's final state.
        QCOMPARE(seen, (QStringList{"RegistrationLoading", state}));
        if (const auto *success = std::get_if<RegistrationSuccess>(&cubit.state()))
            QCOMPARE(success->message, message);
        else
            QCOMPARE(std::get<RegistrationError>(cubit.state()).error.message(), message);
        // The body of the last request is parsed to check what registration sent.
        const Json sent = parseJson(m_backend->lastRequest().body);
        // The sent role is the lowered input, so the empty role goes out as an empty string.
        QCOMPARE(toQString(sent["role"].get<std::string>()), role.toLower());
        QCOMPARE(toQString(sent["username"].get<std::string>()), QStringLiteral("asha"));
        // created_at comes from the fixed Clock, in the same local format as last_login.
        QCOMPARE(toQString(sent["created_at"].get<std::string>()), QStringLiteral("2024-03-09T10:15:30.250"));
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains(kPassword), qPrintable(line));
    }
};

QTEST_MAIN(TestAuthCubits)
#include "tst_auth_cubits.moc"
