/*
 * Checks MongoService's three open-claim fetches, health, OD and MACT, against a FakeBackend: each
 * test primes one path, calls the matching getter on a fresh service and compares the claim
 * numbers, the error type or message, the recorded request and the captured log. The log capture
 * and the notice presenter are set up once for the whole case with product debug logging on, while
 * init gives every test a new fake backend, a signed-in session with a fixed bearer token and an
 * empty log. Failures must reach the caller, never turn into an empty list.
 */
#include "core/exceptions/app_exception.h"
#include "data/services/auth_service.h"
#include "data/services/mongo_service.h"
#include "platform/clock.h"
#include "platform/env_file.h"
#include "platform/preferences.h"
#include "platform/top_notice.h"
#include "debug_logging.h"
#include "support/await.h"
#include "support/claim_numbers.h"
#include "support/fake_backend.h"
#include "support/log_capture.h"
#include "support/refusing_port.h"
#include "support/test_session.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString kToken = QStringLiteral("bearer-Zq81-secret");

// Per line, the path the service asks for and the exact raw query expected on it; the health line
// sends none.
struct LineCase {
    QString path;
    QString query;
    QString formsText;
};

const QList<LineCase> kLines{{QStringLiteral("/api/fetch-open-health"), QString(), QStringLiteral("Health forms")},
                             {QStringLiteral("/api/fetch-open-od"), QStringLiteral("collection=claims"), QStringLiteral("OD forms")},
                             {QStringLiteral("/api/fetch-open-mact"), QStringLiteral("collection=claims"), QStringLiteral("MACT forms")}};

// The claim numbers one line's fetch gives.
QStringList fetch(int line)
{
    MongoService service;
    // The index follows kLines: 0 health, 1 OD, anything else MACT.
    if (line == 0)
        return numbersOf(awaitTask(service.getHealthForms()));
    if (line == 1)
        return numbersOf(awaitTask(service.getOdForms()));
    return numbersOf(awaitTask(service.getMactForms()));
}

// The claim numbers, or {"failed"} when the fetch passed a failure on.
QStringList fetchOrFailed(int line)
{
    try {
        return fetch(line);
    } catch (const std::exception &) {
        // Any std::exception becomes the marker row, so success and failure rows of answers share
        // one comparison.
        return {QStringLiteral("failed")};
    }
}
} // namespace

class TestMongoService : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<FakeBackend> m_backend;
    RefusingPort m_refusing;
    std::unique_ptr<LogCapture> m_log;
    QStringList m_notices;

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void answers_data();
    void answers();
    void unauthorisedIsAFailure();
    void failedStatusIsPassedOn_data();
    void failedStatusIsPassedOn();
    void refusedConnectionIsPassedOn();
    void silenceHitsTheDeadline();
};

void TestMongoService::initTestCase()
{
    // Test mode keeps QStandardPaths away from the user's real locations.
    QStandardPaths::setTestModeEnabled(true);
    // Debug lines too must stay free of secrets.
    enableProductDebugLogging();
    QVERIFY(m_dir.isValid());
    Preferences::setInstance(std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.ini"))));
    m_log = std::make_unique<LogCapture>();
    // The presenter only records the text; colour and duration are ignored.
    TopNotice::setPresenter([this](const QString &text, const QColor &, std::chrono::milliseconds) { m_notices << text; });
}

void TestMongoService::init()
{
    m_backend = std::make_unique<FakeBackend>();
    test_session::pointAt(*m_backend);
    Auth user;
    user.username = QStringLiteral("asha");
    AuthService::instance().setSessionForTesting(user, kToken);
    m_notices.clear();
    m_log->clear();
}

void TestMongoService::cleanupTestCase()
{
    m_backend.reset();
    TopNotice::setPresenter({});
    // Walks every captured line so a failure message shows the offending line.
    for (const QString &line : m_log->lines())
        QVERIFY2(!line.contains(kToken), qPrintable(line));
    m_log.reset();
}

void TestMongoService::answers_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("expected");

    const QByteArray two = R"([{"claim_no":"C-1","company":"Acko GIC"},{"claim_no":"C-2"}])";
    // One claim whose text key holds a number and one element that is no
    // object: both are skipped, the others kept.
    const QByteArray withBad = R"([{"claim_no":"C-1"},{"claim_no":5},"text",{"claim_no":"C-4"}])";
    const QStringList names{QStringLiteral("health"), QStringLiteral("od"), QStringLiteral("mact")};
    // Each line gets the same four success rows, named after it, so the three getters are held to
    // one parser.
    for (int line = 0; line < 3; ++line) {
        const QByteArray name = names[line].toUtf8();
        QTest::newRow(name + " bare list") << line << two << QStringList{QStringLiteral("C-1"), QStringLiteral("C-2")};
        QTest::newRow(name + " wrapped") << line << QByteArray(R"({"success":true,"data":)" + two + "}")
                                         << QStringList{QStringLiteral("C-1"), QStringLiteral("C-2")};
        QTest::newRow(name + " malformed claim skipped")
            << line << withBad << QStringList{QStringLiteral("C-1"), QStringLiteral("C-4")};
        QTest::newRow(name + " wrapped malformed skipped")
            << line << QByteArray(R"({"success":true,"data":)" + withBad + "}")
            << QStringList{QStringLiteral("C-1"), QStringLiteral("C-4")};
    }
    // Only a list is a list: every other answer is a failure, never "no claims".
    const QStringList failed{QStringLiteral("failed")};
    // A wrapped answer with success true and no data is an empty list, logged as a wrapped
    // response of 0 claims.
    QTest::newRow("wrapped without data") << 1 << QByteArray(R"({"success":true})") << QStringList();
    // success must be the boolean true: false, or the string "true" in the next row, fails even
    // with valid data.
    QTest::newRow("success false") << 2 << QByteArray(R"({"success":false,"data":[{"claim_no":"C-1"}]})") << failed;
    QTest::newRow("success as text") << 0 << QByteArray(R"({"success":"true","data":[{"claim_no":"C-1"}]})") << failed;
    QTest::newRow("data not a list") << 0 << QByteArray(R"({"success":true,"data":{"claim_no":"C-1"}})") << failed;
    QTest::newRow("scalar") << 1 << QByteArray("42") << failed;
    QTest::newRow("not json") << 2 << QByteArray("<html>") << failed;
    QTest::newRow("broken json") << 0 << QByteArray(R"([{"claim_no":"C-1"},)") << failed;
    // An empty bare list is an empty result, unlike the failures above.
    QTest::newRow("empty list") << 0 << QByteArray("[]") << QStringList();
}

void TestMongoService::answers()
{
    QFETCH(int, line);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, expected);

    m_backend->onJson(QStringLiteral("GET"), kLines[line].path, 200, body);
    QCOMPARE(fetchOrFailed(line), expected);

    // Exactly one request: no retry after a malformed or failed answer.
    QCOMPARE(m_backend->requestCount(), 1);
    const auto request = m_backend->lastRequest();
    QCOMPARE(request.path, kLines[line].path);
    QCOMPARE(request.rawQuery, kLines[line].query);
    QCOMPARE(request.header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + kToken);
    // Rows are picked by tag text, so renaming a row changes which extra checks run.
    if (QByteArray(QTest::currentDataTag()).contains("malformed")) {
        // Index 2 is the plain string, logged as unknown because it carries no claim number.
        QVERIFY(m_log->contains(QStringLiteral("⚠️ Skipped malformed claim unknown at index 2 of ")));
        // The reason names the key at fault.
        QVERIFY(m_log->contains(QStringLiteral("⚠️ Skipped malformed claim unknown at index 1 of ")));
        QVERIFY(m_log->contains(QStringLiteral(R"(Invalid value for "claim_no": expected text, got number)")));
    }
    if (QByteArray(QTest::currentDataTag()) == "wrapped without data")
        QVERIFY(m_log->contains(QStringLiteral("📋 Wrapped response with 0 claims")));
}

void TestMongoService::unauthorisedIsAFailure()
{
    // No repeat without the token: a client whose session ended shows
    // sign-in, never anonymous data.
    for (int line = 0; line < 3; ++line) {
        // Cleared per line so the count below is for this line only.
        m_backend->clearRequests();
        m_backend->on(QStringLiteral("GET"), kLines[line].path, FakeBackend::Response::json(401, R"({"detail":"expired"})"));
        QVERIFY_THROWS_EXCEPTION(AuthenticationException, fetch(line));
        QCOMPARE(m_backend->requestCount(), 1);
        QCOMPARE(m_backend->lastRequest().header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + kToken);
        // The 401 answered the current token: the session has ended.
        QVERIFY(!AuthService::instance().user());
        QCOMPARE(AuthService::currentToken(), std::nullopt);
        // Restores the signed-in session, since the 401 cleared it and the next line needs the
        // token.
        AuthService::instance().setSessionForTesting(test_session::user(QStringLiteral("asha"), QStringLiteral("admin")), kToken);
    }
}

void TestMongoService::failedStatusIsPassedOn_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    // Without a message in the body the text falls back to naming the status; an HTML body is not
    // read as a message either.
    QTest::newRow("404 without words") << 1 << 404 << QByteArray("{}") << "The server answered with status 404";
    QTest::newRow("500 with a message") << 0 << 500 << QByteArray(R"({"message":"Database down"})") << "Database down";
    QTest::newRow("502 proxy page") << 2 << 502 << QByteArray("<html>Bad gateway</html>")
                                    << "The server answered with status 502";
}

void TestMongoService::failedStatusIsPassedOn()
{
    QFETCH(int, line);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    m_backend->onJson(QStringLiteral("GET"), kLines[line].path, status, body);
    try {
        fetch(line);
        QFAIL("the failed fetch answered a list");
    } catch (const ServerException &e) {
        QCOMPARE(e.message(), message);
    }
    // The failure is logged as well as thrown.
    QVERIFY(m_log->contains(QStringLiteral("🔥 Exception in ")));
    QCOMPARE(m_backend->requestCount(), 1);
}

void TestMongoService::refusedConnectionIsPassedOn()
{
    Env::set(EnvFile::parse(QStringLiteral("BASE_URL=") + m_refusing.baseUrl()));
    // On the MACT line the socket error reaches the caller, a single notice tells the user there
    // is no connection, and the log names the failing getter.
    const QString text = VELMO_ERROR_TEXT(fetch(2));
    QVERIFY2(text.startsWith(QLatin1String("SocketException: ")), qPrintable(text));
    QCOMPARE(m_notices, QStringList{QStringLiteral("No internet connection")});
    QVERIFY(m_log->contains(QStringLiteral("🔥 Exception in getMactForms: SocketException: ")));

    // With the environment reset, the health fetch must still fail rather than return data.
    Env::resetForTesting();
    QVERIFY(VELMO_TEST_THROWS(fetch(0)));
}

void TestMongoService::silenceHitsTheDeadline()
{
    // 30 s become 600 ms; a server that never answers fails the fetch.
    Clock::setIntervalScaleForTesting(0.02);
    m_backend->on(QStringLiteral("GET"), kLines[1].path, FakeBackend::Response::silence());
    const QString text = VELMO_ERROR_TEXT(fetch(1));
    // Reset before the assertion, so a failing check cannot leave the clock scaled for later
    // tests.
    Clock::reset();
    QVERIFY2(text.startsWith(QLatin1String("TimeoutException")), qPrintable(text));
}

QTEST_MAIN(TestMongoService)
#include "tst_mongo_service.moc"
