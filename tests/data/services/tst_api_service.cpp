/*
 * Tests the authenticated HTTP layer against a local fake backend: how GET and POST build their
 * requests, what a 401 does to the session, how a refused connection is reported, how answers
 * become result maps, and how a write's outcome is judged from its status, body or failure. init
 * starts a fresh backend for each test, points the environment at it and signs a user in with a
 * fixed token; cleanup drops the backend. One log capture and one notice presenter last for the
 * whole case, and cleanupTestCase scans every captured line, debug lines included, for the token.
 */
#include "core/exceptions/app_exception.h"
#include "data/services/api_config.h"
#include "data/services/api_service.h"
#include "data/services/auth_service.h"
#include "data/services/backend_answer.h"
#include "data/services/token_service.h"
#include "core/exceptions/text_exception.h"
#include "platform/env_file.h"
#include "platform/preferences.h"
#include "platform/top_notice.h"
#include "debug_logging.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/log_capture.h"
#include "support/refusing_port.h"
#include "support/test_session.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The token is distinctive enough that any log line containing it can be found by a plain
// substring search.
const QString kToken = QStringLiteral("tok-3f9a-secret");

Auth signedInUser() { return test_session::user(QStringLiteral("asha"), QStringLiteral("manager od")); }
} // namespace

class TestApiService : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<FakeBackend> m_backend;
    RefusingPort m_refusing;
    std::unique_ptr<LogCapture> m_log;
    QStringList m_notices;

    // The environment is replaced whole from one env-file text: BASE_URL pointing at the current
    // backend, then any extra lines.
    void configure(const QString &extra = {})
    {
        Env::set(EnvFile::parse(QStringLiteral("BASE_URL=") + m_backend->baseUrl() + QLatin1Char('\n') + extra));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Test mode keeps QStandardPaths lookups away from the user's real locations.
        QStandardPaths::setTestModeEnabled(true);
        // Debug lines too must stay free of secrets.
        enableProductDebugLogging();
        QVERIFY(m_dir.isValid());
        // Preferences live in the temporary directory, so the sign-out test can check removed keys
        // without touching real settings.
        Preferences::setInstance(std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.ini"))));
        // The capture starts after debug logging is switched on and lasts until cleanupTestCase,
        // so it sees every line of every slot.
        m_log = std::make_unique<LogCapture>();
        // Each notice is recorded as its text, colour name and duration in milliseconds joined by
        // "|", for example "No internet connection|#ff0000|3000".
        TopNotice::setPresenter([this](const QString &text, const QColor &background, std::chrono::milliseconds duration) {
            m_notices << QStringLiteral("%1|%2|%3").arg(text, background.name()).arg(duration.count());
        });
    }

    void init()
    {
        m_backend = std::make_unique<FakeBackend>();
        configure();
        // Undoes any base address a previous slot assigned, so AuthService follows the freshly
        // configured backend.
        AuthService::resetBaseUrl();
        // The user is signed in again for every test because the 401 slot signs them out.
        AuthService::instance().setSessionForTesting(signedInUser(), kToken);
        m_notices.clear();
    }

    void cleanup() { m_backend.reset(); }

    void cleanupTestCase()
    {
        TopNotice::setPresenter({});
        const QStringList lines = m_log->lines();
        // Every line captured over the whole case is checked, not only the last slot's lines.
        for (const QString &line : lines)
            QVERIFY2(!line.contains(kToken), qPrintable(line));
        m_log.reset();
    }

    void getSendsBearerSetAndReplacesQuery()
    {
        m_backend->onJson(QStringLiteral("GET"), QStringLiteral("/api/fetch-all-open-claims-by-investigator"), 200, "[]");
        // The path's own "?stale=1" is dropped and replaced by these items in order: spaces become
        // "+", "&" and "/" are percent-encoded, and "ü" is sent as its two UTF-8 bytes,
        // percent-encoded.
        const QueryItems query{{QStringLiteral("investigator_name"), QStringLiteral("Ravi Kumar & Sons/ü")},
                               {QStringLiteral("collection"), QStringLiteral("claims")}};
        const HttpResponse response = awaitTask(ApiService::authenticatedGet(
            QStringLiteral("/api/fetch-all-open-claims-by-investigator?stale=1"), query));
        QCOMPARE(response.statusCode, 200);

        const auto request = m_backend->lastRequest();
        QCOMPARE(request.path, QStringLiteral("/api/fetch-all-open-claims-by-investigator"));
        QCOMPARE(request.rawQuery, QStringLiteral("investigator_name=Ravi+Kumar+%26+Sons%2F%C3%BC&collection=claims"));
        // A GET sends the bearer token, a JSON Accept and a JSON Content-Type even though it has
        // no body.
        QCOMPARE(request.header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + kToken);
        QCOMPARE(request.header(QStringLiteral("Accept")), QStringLiteral("application/json"));
        QCOMPARE(request.header(QStringLiteral("Content-Type")), QStringLiteral("application/json"));
    }

    void unauthorisedAnswerSignsOutForLaterRequests_data()
    {
        QTest::addColumn<bool>("post");
        QTest::newRow("get") << false;
        QTest::newRow("post") << true;
    }

    void unauthorisedAnswerSignsOutForLaterRequests()
    {
        QFETCH(bool, post);
        // Stored sign-in details that the 401 must remove.
        Preferences::instance().setString(QStringLiteral("username"), QStringLiteral("asha"));
        Preferences::instance().setString(QStringLiteral("user_id"), QStringLiteral("u1"));
        m_backend->onJson(QStringLiteral("GET"), QStringLiteral("/api/x"), 401, R"({"detail":"expired"})");
        m_backend->onJson(QStringLiteral("POST"), QStringLiteral("/api/x"), 401, R"({"detail":"expired"})");

        const HttpResponse response = post
            ? awaitTask(ApiService::authenticatedPost(QStringLiteral("/api/x"), Json{{"a", 1}}))
            : awaitTask(ApiService::authenticatedGet(QStringLiteral("/api/x")));
        QCOMPARE(response.statusCode, 401);
        // The failing request itself still carried the token.
        QCOMPARE(m_backend->lastRequest().header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + kToken);
        // After the 401 the user is signed out, and the stored username and user id are gone.
        QVERIFY(!AuthService::instance().user());
        QVERIFY(!Preferences::instance().contains(QStringLiteral("username")));
        QVERIFY(!Preferences::instance().contains(QStringLiteral("user_id")));

        // Later requests go out with no Authorization header at all, and getAuthHeaders no longer
        // offers one.
        awaitTask(ApiService::authenticatedGet(QStringLiteral("/api/x")));
        QVERIFY(!m_backend->lastRequest().hasHeader(QStringLiteral("Authorization")));
        const HttpHeaders headers = awaitTask(AuthService::getAuthHeaders());
        QVERIFY(!headerValue(headers, QStringLiteral("Authorization")));
    }

    void postSendsJsonBodyWithBearerSet()
    {
        m_backend->onJson(QStringLiteral("POST"), QStringLiteral("/api/upload-form-od"), 201, R"({"ok":true})");
        // The body is sent as compact JSON that keeps the real 150.0 as written and the flags in
        // order.
        const Json body = Json::parse(R"({"claim_no":"C-1","amount":150.0,"flags":[true,false]})");
        const HttpResponse response = awaitTask(ApiService::authenticatedPost(QStringLiteral("/api/upload-form-od"), body));
        QCOMPARE(response.statusCode, 201);
        const auto request = m_backend->lastRequest();
        QCOMPARE(request.method, QStringLiteral("POST"));
        QCOMPARE(request.body, QByteArray(R"({"claim_no":"C-1","amount":150.0,"flags":[true,false]})"));
        QCOMPARE(request.header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + kToken);
        QCOMPARE(request.header(QStringLiteral("Content-Type")), QStringLiteral("application/json"));
    }

    void refusedConnectionShowsNoticeAndIsPassedOn()
    {
        // Nothing accepts connections on this port, so every request fails before any answer
        // arrives.
        Env::set(EnvFile::parse(QStringLiteral("BASE_URL=") + m_refusing.baseUrl()));
        // A refused GET fails with a SocketException, shows exactly one red three-second notice
        // and leaves the user signed in.
        const QString getError = VELMO_ERROR_TEXT(awaitTask(ApiService::authenticatedGet(QStringLiteral("/api/x"))));
        QVERIFY2(getError.startsWith(QLatin1String("SocketException: ")), qPrintable(getError));
        QCOMPARE(m_notices, QStringList{QStringLiteral("No internet connection|#ff0000|3000")});
        QVERIFY(AuthService::instance().user());

        // POST errors are passed on without the notice.
        const QString postError = VELMO_ERROR_TEXT(awaitTask(ApiService::authenticatedPost(QStringLiteral("/api/x"), Json::object())));
        QVERIFY2(postError.startsWith(QLatin1String("SocketException: ")), qPrintable(postError));
        // Still one notice, because the POST failure added none.
        QCOMPARE(m_notices.size(), 1);
    }

    // Defined below the class: moc loses its way in raw strings holding \".
    void handleResponseReadsStatuses_data();

    void handleResponseReadsStatuses()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, expected);
        QFETCH(bool, isError);
        QFETCH(QString, message);

        // Through the wire: every status must come back as an answer.
        m_backend->on(QStringLiteral("GET"), QStringLiteral("/api/thing"), FakeBackend::Response::json(status, body));
        const HttpResponse response = awaitTask(ApiService::authenticatedGet(QStringLiteral("/api/thing")));
        QCOMPARE(response.statusCode, status);
        // handleResponse turns any status into JSON: lists and objects from a 2xx pass through,
        // and every other case becomes an error map.
        const Json result = ApiService::handleResponse(response);
        QCOMPARE(dumpJson(result), expected);
        // isErrorResponse and getErrorMessage then read that result; for a non-error they give the
        // fallback message.
        QCOMPARE(ApiService::isErrorResponse(result), isError);
        QCOMPARE(ApiService::getErrorMessage(result), message);
    }

    // The one rule every write is judged by: done, refused (nothing was
    // done), or unknown (it may have been done).
    void writeOutcomes_data();
    // The response is built by hand, so ofWrite judges status and body alone, with no network
    // involved.
    void writeOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, success);
        QFETCH(bool, unknown);
        HttpResponse response;
        response.statusCode = status;
        response.body = body;
        const BackendAnswer::Outcome outcome = BackendAnswer::ofWrite(response);
        QCOMPARE(outcome.success, success);
        QCOMPARE(outcome.unknown, unknown);
    }

    void failuresBeforeAWholeAnswer_data()
    {
        QTest::addColumn<FailureKind>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("unknown");
        // A refused connection means nothing reached the backend, so the write is known not to be
        // done. A broken line, a passed deadline or an ending as the application closed leaves it
        // unknown.
        QTest::newRow("refused connection") << FailureKind::NoConnection << 0 << false;
        QTest::newRow("line broke before any answer") << FailureKind::LineBroken << 0 << true;
        QTest::newRow("deadline passed") << FailureKind::TimeOut << 0 << true;
        // A body that broke off goes by its status: 200 and 504 leave the write unknown, while 422
        // shows it was refused.
        QTest::newRow("2xx broke off") << FailureKind::Incomplete << 200 << true;
        QTest::newRow("504 broke off") << FailureKind::Incomplete << 504 << true;
        QTest::newRow("422 broke off") << FailureKind::Incomplete << 422 << false;
        QTest::newRow("ended as the application closed") << FailureKind::Cancelled << 0 << true;
        // A failure before anything was sent, such as a missing token, is known not to be done.
        QTest::newRow("no token, nothing sent") << FailureKind::Other << 0 << false;
    }
    void failuresBeforeAWholeAnswer()
    {
        QFETCH(FailureKind, kind);
        QFETCH(int, status);
        QFETCH(bool, unknown);
        // The exception carries the kind and status; failed reads them back, and unknownOutcome
        // applies the same rule to the pair directly.
        const BackendAnswer::Outcome outcome =
            BackendAnswer::failed(TextException::withMessage(kind, QStringLiteral("x"), status));
        QVERIFY(!outcome.success);
        QCOMPARE(outcome.unknown, unknown);
        QCOMPARE(BackendAnswer::unknownOutcome(kind, status), unknown);
    }

    // Answers the sender cannot hand back, as it fails them: a body past its
    // ceiling, a compressed body that is not what it says. Whether the write
    // may have been done goes by the status the failure carries.
    void unreadableAnswersThroughTheSender_data();
    void unreadableAnswersThroughTheSender()
    {
        QFETCH(QByteArray, answer);
        QFETCH(FailureKind, kind);
        QFETCH(int, status);
        QFETCH(bool, unknown);
        // The server sends the given raw answer byte for byte, and pointAt directs the session's
        // requests to it.
        FaultServer server;
        server.answerWith(answer);
        test_session::pointAt(server);
        std::optional<BackendAnswer::Outcome> outcome;
        try {
            (void)awaitTask(ApiService::authenticatedPost(QStringLiteral("/api/x"), Json{{"a", 1}}));
        } catch (const AwaitTimeout &) {
            throw;
        } catch (const std::exception &e) {
            outcome = BackendAnswer::failed(e);
        }
        QVERIFY2(outcome, "an answer the sender cannot read was handed back");
        // Exactly one request reached the server, so the POST was not repeated after the failure.
        QCOMPARE(server.requestCount(), 1);
        QVERIFY(!outcome->success);
        // The outcome keeps the failure's kind and the status of the answer that could not be
        // read.
        QCOMPARE(outcome->kind, kind);
        QCOMPARE(outcome->status, status);
        QCOMPARE(outcome->unknown, unknown);
    }

    void errorMapReadersOnOddValues()
    {
        // Only an object holding an "error" key counts as an error map; a list of such objects, a
        // null and a string do not.
        QVERIFY(!ApiService::isErrorResponse(Json::array({Json{{"error", "x"}}})));
        QVERIFY(!ApiService::isErrorResponse(Json()));
        QVERIFY(!ApiService::isErrorResponse(Json("error")));
        const Json nullError = Json::parse(R"({"error":null})");
        // A null error still marks an error map, and its message falls back to the default text,
        // as it does for a non-object.
        QVERIFY(ApiService::isErrorResponse(nullError));
        QCOMPARE(ApiService::getErrorMessage(nullError), QStringLiteral("Unknown error occurred"));
        QCOMPARE(ApiService::getErrorMessage(Json::array()), QStringLiteral("Unknown error occurred"));
        // A non-text error is a failure of the call; the callers catch it.
        QVERIFY_THROWS_EXCEPTION(DataException, ApiService::getErrorMessage(Json::parse(R"({"error":42})")));
    }

    void logFetchers_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("health") << 0 << QStringLiteral("/api/logs/health") << QStringLiteral("Health");
        QTest::newRow("motor") << 1 << QStringLiteral("/api/logs/motor") << QStringLiteral("Motor");
        QTest::newRow("mact") << 2 << QStringLiteral("/api/logs/mact") << QStringLiteral("MACT");
    }

    void logFetchers()
    {
        QFETCH(int, line);
        QFETCH(QString, path);
        QFETCH(QString, name);
        // Picks the fetcher by row, so one slot covers all three log kinds.
        auto fetch = [line] {
            return line == 0 ? ApiService::fetchHealthLogs()
                             : line == 1 ? ApiService::fetchMotorLogs() : ApiService::fetchMACTLogs();
        };

        // The logs arrive as a list of rows, each a list of cells read by position through
        // text(i).
        m_backend->queue(QStringLiteral("GET"), path,
                         FakeBackend::Response::json(200, R"({"success":true,"logs":[["C1","01/02/2025"]]})"));
        const ActivityLog logs = awaitTask(fetch());
        QVERIFY(logs.success);
        QCOMPARE(logs.rows.size(), 1);
        QCOMPARE(logs.rows.front().count(), 2);
        QCOMPARE(logs.rows.front().text(0), QStringLiteral("C1"));
        QCOMPARE(logs.rows.front().text(1), QStringLiteral("01/02/2025"));
        QCOMPARE(m_backend->lastRequest().header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + kToken);

        // Cleared so that the log check below sees only this call's lines.
        m_log->clear();
        // These fetchers treat a 204 as a failure: the error text carries the status, and the same
        // text is logged with the log's name.
        m_backend->queue(QStringLiteral("GET"), path, FakeBackend::Response::json(204, {}));
        QCOMPARE(VELMO_ERROR_TEXT(awaitTask(fetch())),
                 QStringLiteral("Exception: Failed to fetch %1 logs: 204").arg(name));
        QVERIFY(m_log->contains(QStringLiteral("Error fetching %1 logs: Exception: Failed to fetch %1 logs: 204").arg(name)));

        // Parsed JSON that is not an object fails with a FormatException, and so does text that is
        // not JSON.
        m_backend->queue(QStringLiteral("GET"), path, FakeBackend::Response::json(200, "[1,2]"));
        QVERIFY(VELMO_ERROR_TEXT(awaitTask(fetch())).startsWith(QLatin1String("FormatException: ")));
        m_backend->queue(QStringLiteral("GET"), path, FakeBackend::Response::json(200, "not json"));
        QVERIFY(VELMO_ERROR_TEXT(awaitTask(fetch())).startsWith(QLatin1String("FormatException: ")));
    }

    void fixedTokenHeaders()
    {
        // With no APPOINTMENT_TOKEN configured there is no token, and only the Content-Type header
        // is sent.
        QCOMPARE(TokenService::getToken(), std::nullopt);
        QCOMPARE(TokenService::getAuthHeaders(),
                 (HttpHeaders{{QStringLiteral("Content-Type"), QStringLiteral("application/json")}}));

        // configure replaces the whole environment, so the token comes from this line alone.
        configure(QStringLiteral("APPOINTMENT_TOKEN=fixed-deploy-token"));
        QCOMPARE(TokenService::getToken(), QStringLiteral("fixed-deploy-token"));
        QCOMPARE(TokenService::getAuthHeaders(),
                 (HttpHeaders{{QStringLiteral("Authorization"), QStringLiteral("Bearer fixed-deploy-token")},
                              {QStringLiteral("Content-Type"), QStringLiteral("application/json")}}));
        // The signed-in user's token never stands in for it.
        QVERIFY(!TokenService::getAuthHeaders().contains({QStringLiteral("Authorization"), QStringLiteral("Bearer ") + kToken}));
    }

    void baseAddressFollowsConfigurationUntilAssigned()
    {
        // Both read the configured BASE_URL while no address has been assigned.
        QCOMPARE(ApiConfig::baseUrl(), m_backend->baseUrl());
        QCOMPARE(AuthService::baseUrl(), m_backend->baseUrl());
        // Assigning an address to AuthService leaves ApiConfig on the configured one.
        AuthService::setBaseUrl(QStringLiteral("http://elsewhere.invalid"));
        QCOMPARE(AuthService::baseUrl(), QStringLiteral("http://elsewhere.invalid"));
        QCOMPARE(ApiConfig::baseUrl(), m_backend->baseUrl());
        AuthService::resetBaseUrl();

        // Without BASE_URL the configured address is empty, and a request fails with a plain
        // Exception.
        Env::set(EnvFile::parse(QStringLiteral("OTHER=1")));
        QCOMPARE(ApiConfig::baseUrl(), QString());
        const QString error = VELMO_ERROR_TEXT(awaitTask(ApiService::authenticatedGet(QStringLiteral("/api/x"))));
        QVERIFY2(error.startsWith(QLatin1String("Exception: ")), qPrintable(error));
    }
};

void TestApiService::writeOutcomes_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("success");
    QTest::addColumn<bool>("unknown");
    // In this table a write counts as done only for a 2xx whose body is a JSON object without
    // "success": false. A 2xx with an unreadable or non-object body, or an empty 204, leaves it
    // unknown.
    QTest::newRow("200 object") << 200 << QByteArray(R"({"message":"ok"})") << true << false;
    // An explicit "success": false is a refusal, so nothing was done.
    QTest::newRow("200 success false") << 200 << QByteArray(R"({"success":false})") << false << false;
    QTest::newRow("200 web page") << 200 << QByteArray("<html>proxy</html>") << false << true;
    QTest::newRow("204 empty") << 204 << QByteArray() << false << true;
    QTest::newRow("200 list, not an object") << 200 << QByteArray("[1]") << false << true;
    // 4xx answers and a 500 with a JSON body are refusals.
    QTest::newRow("400") << 400 << QByteArray(R"({"detail":"bad"})") << false << false;
    QTest::newRow("401") << 401 << QByteArray("{}") << false << false;
    QTest::newRow("500") << 500 << QByteArray("{}") << false << false;
    // Gateway pages on 502 and 504 leave the write unknown, while a 503 with a plain body counts
    // as refused.
    QTest::newRow("502 gateway") << 502 << QByteArray("<html>Bad Gateway</html>") << false << true;
    QTest::newRow("503") << 503 << QByteArray("down") << false << false;
    QTest::newRow("504 gateway") << 504 << QByteArray("<html>Gateway Timeout</html>") << false << true;
}

void TestApiService::unreadableAnswersThroughTheSender_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<FailureKind>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("unknown");
    // A write's answer is read into memory up to 8 MB.
    const QByteArray large(9 << 20, ' ');
    // Spaces compress to a small gzip body, so the ceiling is passed only once the body is
    // inflated.
    const QByteArray packed = FaultServer::gzip(large);
    QTest::newRow("201 past its ceiling")
        << FaultServer::rawAnswer("HTTP/1.1 201 Created", {"Content-Type: application/json"}, large)
        << FailureKind::TooLarge << 201 << true;
    QTest::newRow("200 past its ceiling once inflated")
        << FaultServer::rawAnswer("HTTP/1.1 200 OK", {"Content-Type: application/json", "Content-Encoding: gzip"}, packed)
        << FailureKind::TooLarge << 200 << true;
    // Past the ceiling, a 422 still shows the write was refused, while a 2xx leaves it unknown.
    QTest::newRow("422 past its ceiling")
        << FaultServer::rawAnswer("HTTP/1.1 422 Unprocessable Entity", {"Content-Type: application/json"}, large)
        << FailureKind::TooLarge << 422 << false;
    // Said to be gzip, and not: the body cannot be read.
    const QByteArray page("<html><body>The gateway could not reach the backend</body></html>");
    // The headers claim gzip but the body is the plain page, with a Content-Length that matches
    // it. The transfer therefore completes, and only decoding fails.
    const auto broken = [&page](const QByteArray &statusLine) {
        return FaultServer::rawAnswer(statusLine,
                                      {"Content-Type: text/html", "Content-Encoding: gzip",
                                       "Content-Length: " + QByteArray::number(page.size())},
                                      page);
    };
    // As with oversize bodies, 2xx, 502 and 504 leave the write unknown, while 500 counts as
    // refused.
    QTest::newRow("502 with a broken gzip body") << broken("HTTP/1.1 502 Bad Gateway") << FailureKind::UnexpectedAnswer
                                                 << 502 << true;
    QTest::newRow("504 with a broken gzip body") << broken("HTTP/1.1 504 Gateway Timeout")
                                                 << FailureKind::UnexpectedAnswer << 504 << true;
    QTest::newRow("200 with a broken gzip body") << broken("HTTP/1.1 200 OK") << FailureKind::UnexpectedAnswer << 200
                                                 << true;
    QTest::newRow("500 with a broken gzip body") << broken("HTTP/1.1 500 Internal Server Error")
                                                 << FailureKind::UnexpectedAnswer << 500 << false;
}

void TestApiService::handleResponseReadsStatuses_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("isError");
    QTest::addColumn<QString>("message");

    // A readable 2xx body passes through unchanged, even an object holding its own "error".
    QTest::newRow("200 list") << 200 << QByteArray(R"([{"a":1}])") << QByteArray(R"([{"a":1}])") << false
                              << QStringLiteral("Unknown error occurred");
    QTest::newRow("200 object holding error")
        << 200 << QByteArray(R"({"error":"soft","n":2})") << QByteArray(R"({"error":"soft","n":2})") << true
        << QStringLiteral("soft");
    // An empty or unreadable 2xx body becomes a format error that carries the status.
    QTest::newRow("200 empty body")
        << 200 << QByteArray()
        << QByteArray(R"({"error":"Invalid response format","details":"Failed to parse JSON response","status_code":200})")
        << true << QStringLiteral("Invalid response format");
    QTest::newRow("201 unreadable")
        << 201 << QByteArray("<html>")
        << QByteArray(R"({"error":"Invalid response format","details":"Failed to parse JSON response","status_code":201})")
        << true << QStringLiteral("Invalid response format");
    // Statuses without a message of their own get "Request failed", with the status in the details
    // and the raw body kept as text, escaped quotes included.
    QTest::newRow("302") << 302 << QByteArray("moved")
                         << QByteArray(R"({"error":"Request failed","details":"Request failed with status: 302","status_code":302,"body":"moved"})")
                         << true << QStringLiteral("Request failed");
    QTest::newRow("400") << 400 << QByteArray(R"({"detail":"bad"})")
                         << QByteArray(R"({"error":"Request failed","details":"Request failed with status: 400","status_code":400,"body":"{\"detail\":\"bad\"}"})")
                         << true << QStringLiteral("Request failed");
    // 401, 403, 404 and 409 each have their own message, and their body is not kept.
    QTest::newRow("401") << 401 << QByteArray("{}")
                         << QByteArray(R"({"error":"Authentication required","details":"Please login again","status_code":401})")
                         << true << QStringLiteral("Authentication required");
    QTest::newRow("403") << 403 << QByteArray("{}")
                         << QByteArray(R"({"error":"Access denied","details":"You do not have permission to access this resource","status_code":403})")
                         << true << QStringLiteral("Access denied");
    QTest::newRow("404") << 404 << QByteArray("{}")
                         << QByteArray(R"({"error":"Resource not found","details":"The requested resource was not found","status_code":404})")
                         << true << QStringLiteral("Resource not found");
    QTest::newRow("409") << 409 << QByteArray("{}")
                         << QByteArray(R"({"error":"Resource already exists","details":"The resource you are trying to create already exists","status_code":409})")
                         << true << QStringLiteral("Resource already exists");
    // 503 falls under the general server error message, and its body is not kept.
    QTest::newRow("503") << 503 << QByteArray("down")
                         << QByteArray(R"({"error":"Server error","details":"An internal server error occurred","status_code":503})")
                         << true << QStringLiteral("Server error");
}

QTEST_MAIN(TestApiService)
#include "tst_api_service.moc"
