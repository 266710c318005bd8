#include "platform/http_sender.h"
#include "core/exceptions/text_exception.h"
#include "platform/answer_body.h"
#include "platform/query_encoding.h"
#include "platform/saving_sink.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/fault_server.h"
#include "support/refusing_port.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QBuffer>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class TestHttpSender : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void jsonBodyAndHeaders();
    void anyStatusIsAnAnswer_data();
    void anyStatusIsAnAnswer();
    void rawQueryReachesServer();
    void silentServerTimesOut();
    void refusedConnection();
    void aRefusingPortCannotBeTaken_data();
    void aRefusingPortCannotBeTaken();
    void invalidAddress();
    void multipartStreamsFiles();
    void missingUploadFile();
    void redaction();
    void excerptCutsBytesAtACharacterBoundary_data();
    void excerptCutsBytesAtACharacterBoundary();
    void sinkAndSilenceDeadline();
    void slowSteadyTransferFinishes();
    void brokenTransferFails_data();
    void brokenTransferFails();
    void intactGzipAnswerIsRead();
    void largeAnswersAreGatheredOnAWorker_data();
    void largeAnswersAreGatheredOnAWorker();
    void answerPastCeilingFailsWhileArriving_data();
    void answerPastCeilingFailsWhileArriving();
    void missingNetworkComponentIsTold();
    void bodyToDiskPastTheBombFloor_data();
    void bodyToDiskPastTheBombFloor();
    void slowDiskHoldsBackTheLineNotMemory();
    void requestsStillOutAreEnded();
    // Last: it leaves a request out for the application's end to end.
    void aRequestOutWhenTheApplicationGoesIsEnded();
};

namespace {
// A disk that writes at a steady pace: what it has not written yet is its
// bytesToWrite(), and it tells each step with bytesWritten(), as SavingSink does.
class SlowDisk : public QIODevice {
public:
    static constexpr qint64 kStep = 512 * 1024;

    SlowDisk()
    {
        open(QIODevice::WriteOnly);
        connect(&m_pace, &QTimer::timeout, this, [this] {
            const qint64 step = std::min(m_waiting, kStep);
            if (step == 0)
                return;
            m_waiting -= step;
            m_written += step;
            Q_EMIT bytesWritten(step);
        });
        m_pace.start(2);
    }
    qint64 bytesToWrite() const override { return m_waiting; }
    qint64 mostWaiting() const { return m_mostWaiting; }
    qint64 received() const { return m_written + m_waiting; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 size) override
    {
        m_waiting += size;
        m_mostWaiting = std::max(m_mostWaiting, m_waiting);
        return size;
    }

private:
    QTimer m_pace;
    qint64 m_waiting = 0;
    qint64 m_written = 0;
    qint64 m_mostWaiting = 0;
};

QByteArray sampleBody()
{
    // Varied enough not to shrink to nothing when compressed.
    QByteArray body;
    for (int i = 0; i < 40000; ++i)
        body += QByteArray::number(i * 7919 % 100003) + ',';
    return body;
}
} // namespace

void TestHttpSender::jsonBodyAndHeaders()
{
    FakeBackend backend;
    backend.onJson("POST", "/api/login", 200, R"({"ok":true})");
    Json body;
    body["username"] = "ü";
    body["amount"] = 150.0;
    const auto request = HttpRequest::withJson(
        "POST", backend.baseUrl() + "/api/login",
        {{"Accept", "application/json"}, {"Content-Type", "application/json"}}, body);
    const HttpResponse response = awaitTask(HttpSender::send(request));
    QCOMPARE(response.statusCode, 200);
    QCOMPARE(response.body, QByteArray(R"({"ok":true})"));
    const auto sent = backend.lastRequest();
    QCOMPARE(sent.method, QStringLiteral("POST"));
    QCOMPARE(sent.path, QStringLiteral("/api/login"));
    QCOMPARE(sent.body, QByteArray(R"({"username":"ü","amount":150.0})"));
    QCOMPARE(*sent.header("Content-Type"), QStringLiteral("application/json"));
    QCOMPARE(*sent.header("Accept"), QStringLiteral("application/json"));
}

void TestHttpSender::anyStatusIsAnAnswer_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("302 not followed") << 302;
    QTest::newRow("401") << 401;
    QTest::newRow("404") << 404;
    QTest::newRow("409") << 409;
    QTest::newRow("500") << 500;
    QTest::newRow("204") << 204;
}

void TestHttpSender::anyStatusIsAnAnswer()
{
    QFETCH(int, status);
    FakeBackend backend;
    auto answer = FakeBackend::Response::json(status, status == 204 ? QByteArray() : QByteArray("body text"));
    if (status == 302)
        answer.headers.append(std::pair<QByteArray, QByteArray>("Location", "/elsewhere"));
    backend.on("GET", "/x", answer);
    const HttpResponse response = awaitTask(HttpSender::send(HttpRequest::get(backend.baseUrl() + "/x", {})));
    QCOMPARE(response.statusCode, status);
    if (status != 204)
        QCOMPARE(response.body, QByteArray("body text"));
    QCOMPARE(backend.requestCount(), 1);
}

void TestHttpSender::rawQueryReachesServer()
{
    FakeBackend backend;
    backend.onJson("PUT", "/api/close-claim-od", 200, "{}");
    const QString query = QueryEncoding::formQuery({{"form_id", "OD/12 A"}, {"case_result", "a&b = c+d #1"}});
    HttpRequest request;
    request.method = "PUT";
    request.url = backend.baseUrl() + "/api/close-claim-od?" + query;
    (void)awaitTask(HttpSender::send(request));
    const auto sent = backend.lastRequest();
    QCOMPARE(sent.rawQuery, QStringLiteral("form_id=OD%2F12+A&case_result=a%26b+%3D+c%2Bd+%231"));
    QCOMPARE(*sent.queryValue("case_result"), QStringLiteral("a&b = c+d #1"));
}

void TestHttpSender::silentServerTimesOut()
{
    FakeBackend backend;
    backend.on("GET", "/slow", FakeBackend::Response::silence());
    auto request = HttpRequest::get(backend.baseUrl() + "/slow", {});
    request.timeout = std::chrono::milliseconds(300);
    const std::optional<TextException> failure = taskFailure(HttpSender::send(request));
    QVERIFY(failure);
    // The request's own deadline, not the default one.
    QCOMPARE(failure->text(), QStringLiteral("TimeoutException after 0:00:00.300000: Future not completed"));
    QCOMPARE(failure->failureKind(), FailureKind::TimeOut);
}

void TestHttpSender::refusedConnection()
{
    const RefusingPort refusing;
    const auto request = HttpRequest::get(refusing.baseUrl() + QStringLiteral("/api/x"), {});
    const std::optional<TextException> failure = taskFailure(HttpSender::send(request));
    QVERIFY(failure);
    QVERIFY2(failure->text().startsWith("SocketException: "), qPrintable(failure->text()));
    QCOMPARE(failure->failureKind(), FailureKind::NoConnection);
}

namespace {
struct Endpoint {
    sockaddr_storage address{};
    socklen_t length = 0;
    int family = AF_INET;

    const sockaddr *get() const { return reinterpret_cast<const sockaddr *>(&address); }
};

Endpoint endpoint(const QByteArray &numeric, int port)
{
    Endpoint e;
    if (numeric.contains(':')) {
        auto *v6 = reinterpret_cast<sockaddr_in6 *>(&e.address);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET6, numeric.constData(), &v6->sin6_addr);
        e.length = sizeof *v6;
        e.family = AF_INET6;
    } else {
        auto *v4 = reinterpret_cast<sockaddr_in *>(&e.address);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, numeric.constData(), &v4->sin_addr);
        e.length = sizeof *v4;
    }
    return e;
}
} // namespace

// The port a test holds for refused connections stays refused while held:
// another program's server cannot bind it on any address, however it asks
// (cpp-httplib sets SO_REUSEPORT, Qt SO_REUSEADDR), and a connection to it
// is reset at once rather than answered or left waiting. Tests reach it by
// other loopback names too (the update feed's host checks), hence the rows
// beyond 127.0.0.1.
void TestHttpSender::aRefusingPortCannotBeTaken_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QByteArray>("reached"); // where a connection to that address lands
    QTest::addColumn<int>("option");
    const std::pair<QByteArray, QByteArray> addresses[] = {
        {"127.0.0.1", "127.0.0.1"}, {"127.4.5.6", "127.4.5.6"}, {"0.0.0.0", "127.0.0.1"}, {"::1", "::1"}, {"::", "::1"}};
    const std::pair<const char *, int> options[] = {
        {"plain", 0}, {"SO_REUSEADDR", SO_REUSEADDR}, {"SO_REUSEPORT", SO_REUSEPORT}};
    for (const auto &[address, reached] : addresses) {
        for (const auto &[name, option] : options)
            QTest::addRow("%s, %s", address.constData(), name) << address << reached << option;
    }
}

void TestHttpSender::aRefusingPortCannotBeTaken()
{
    QFETCH(QByteArray, address);
    QFETCH(QByteArray, reached);
    QFETCH(int, option);
    const RefusingPort refusing;

    const Endpoint taking = endpoint(address, refusing.port());
    const int other = ::socket(taking.family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (other < 0 && taking.family == AF_INET6)
        QSKIP("No IPv6 on this machine");
    QVERIFY(other >= 0);
    const auto closeOther = qScopeGuard([other] { ::close(other); });
    const int yes = 1;
    if (option != 0)
        QVERIFY(::setsockopt(other, SOL_SOCKET, option, &yes, sizeof yes) == 0);
    const int bound = ::bind(other, taking.get(), taking.length);
    const int bindError = errno;
    if (bound != 0 && bindError == EADDRNOTAVAIL && taking.family == AF_INET6)
        QSKIP("No IPv6 loopback on this machine");
    QCOMPARE(bound, -1);
    QCOMPARE(bindError, EADDRINUSE);

    const Endpoint target = endpoint(reached, refusing.port());
    const int client = ::socket(target.family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(client >= 0);
    const auto closeClient = qScopeGuard([client] { ::close(client); });
    const int connected = ::connect(client, target.get(), target.length);
    const int connectError = errno;
    QCOMPARE(connected, -1);
    QCOMPARE(connectError, ECONNREFUSED);
}

void TestHttpSender::invalidAddress()
{
    for (const QString &url : {QString("/api/login"), QString(""), QString("ftp://host/x")}) {
        const std::optional<TextException> failure = taskFailure(HttpSender::send(HttpRequest::get(url, {})));
        QVERIFY(failure);
        QVERIFY2(failure->text().startsWith("Exception: "), qPrintable(failure->text()));
        QCOMPARE(failure->failureKind(), FailureKind::BadAddress);
    }
}

void TestHttpSender::multipartStreamsFiles()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("report one.pdf");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray content = QByteArray("%PDF-1.4 ") + QByteArray(200000, 'x');
    file.write(content);
    file.close();

    FakeBackend backend;
    backend.onJson("POST", "/api/upload-case-files", 200, R"({"message":"ok"})");
    HttpRequest request;
    request.method = "POST";
    request.url = backend.baseUrl() + "/api/upload-case-files?claim_no=A%201";
    request.headers = {{"Accept", "application/json"}, {"Content-Type", "application/json"}, {"Authorization", "Bearer t"}};
    request.multipart = QList<MultipartPart>{MultipartPart::field("claim_no", "A 1"),
                                             MultipartPart::file("files", path, "report one.pdf", "application/pdf")};
    const auto response = awaitTask(HttpSender::send(request));
    QCOMPARE(response.statusCode, 200);
    const auto sent = backend.lastRequest();
    QVERIFY(sent.header("Content-Type")->startsWith("multipart/form-data; boundary="));
    QCOMPARE(*sent.header("Authorization"), QStringLiteral("Bearer t"));
    QCOMPARE(sent.parts.size(), 2);
    for (const auto &part : sent.parts) {
        if (part.name == "files") {
            QCOMPARE(part.fileName, QStringLiteral("report one.pdf"));
            QCOMPARE(part.contentType, QStringLiteral("application/pdf"));
            QCOMPARE(part.content, content);
        } else {
            QCOMPARE(part.name, QStringLiteral("claim_no"));
            QCOMPARE(part.content, QByteArray("A 1"));
        }
    }
}

void TestHttpSender::missingUploadFile()
{
    FakeBackend backend;
    HttpRequest request;
    request.method = "POST";
    request.url = backend.baseUrl() + "/api/upload-case-files";
    request.multipart = QList<MultipartPart>{MultipartPart::file("files", "/no/such/file.pdf", "file.pdf")};
    const QString text = VELMO_ERROR_TEXT(awaitTask(HttpSender::send(request)));
    QVERIFY2(text.startsWith("Exception: Cannot open file /no/such/file.pdf"), qPrintable(text));
    QCOMPARE(backend.requestCount(), 0);
}

void TestHttpSender::redaction()
{
    const HttpHeaders headers{{"Accept", "application/json"},
                              {"Authorization", "Bearer secret-token"},
                              {"proxy-authorization", "Basic cHJveHk6cHc="},
                              {"Cookie", "session=s3cret"},
                              {"Set-Cookie", "session=n3w; HttpOnly"}};
    const QString text = redactedHeaders(headers);
    for (const char *secret : {"secret-token", "cHJveHk6cHc=", "s3cret", "n3w"})
        QVERIFY2(!text.contains(QLatin1String(secret)), qPrintable(text));
    QCOMPARE(text, QStringLiteral("{Accept: application/json}"));
    QCOMPARE(*headerValue(headers, "authorization"), QStringLiteral("Bearer secret-token"));
}

void TestHttpSender::excerptCutsBytesAtACharacterBoundary_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("excerpt");
    QTest::newRow("short") << QByteArray("[1,2]") << 10 << "[1,2]";
    QTest::newRow("ascii cut") << QByteArray("abcdefgh") << 3 << "abc… (8 bytes)";
    // "₹" is three bytes: a cut inside it backs off to before it.
    QTest::newRow("inside a character") << QByteArray("ab\xe2\x82\xb9" "cd") << 3 << "ab… (7 bytes)";
    QTest::newRow("after a character") << QByteArray("ab\xe2\x82\xb9" "cd") << 5 << "ab₹… (7 bytes)";
}

void TestHttpSender::excerptCutsBytesAtACharacterBoundary()
{
    QFETCH(QByteArray, body);
    QFETCH(int, limit);
    QFETCH(QString, excerpt);
    QCOMPARE(utf8Excerpt(body, limit), excerpt);
}

// A transfer's deadline is on silence: a body sink receives a 2xx answer as
// it arrives, and a stalled transfer ends with a time-out.
void TestHttpSender::sinkAndSilenceDeadline()
{
    FakeBackend backend;
    const QByteArray payload = QByteArray("PK\x03\x04") + QByteArray(300000, 'z');
    FakeBackend::Response file = FakeBackend::Response::json(200, payload);
    file.contentType = "application/zip";
    backend.on("GET", "/file", file);
    QBuffer sink;
    QVERIFY(sink.open(QIODevice::WriteOnly));
    HttpRequest request = HttpRequest::get(backend.baseUrl() + "/file", {});
    request.bodySink = &sink;
    const HttpResponse response = awaitTask(HttpSender::send(request));
    QVERIFY(response.streamed);
    QVERIFY(response.body.isEmpty());
    QCOMPARE(sink.data(), payload);

    // An error answer is kept for its message, never written to the sink.
    backend.onJson("GET", "/file", 500, R"({"error":"down"})");
    QBuffer untouched;
    QVERIFY(untouched.open(QIODevice::WriteOnly));
    request.bodySink = &untouched;
    const HttpResponse failed = awaitTask(HttpSender::send(request));
    QCOMPARE(failed.statusCode, 500);
    QCOMPARE(failed.body, QByteArray(R"({"error":"down"})"));
    QVERIFY(untouched.data().isEmpty());

    backend.on("GET", "/file", FakeBackend::Response::silence());
    request.silenceTimeout = std::chrono::milliseconds(300);
    const QString text = VELMO_ERROR_TEXT(awaitTask(HttpSender::send(request)));
    QCOMPARE(text, QStringLiteral("TimeoutException: no data for 0:00:00.300000"));
}

// Eight pieces 250 ms apart take two seconds: a deadline of one second on the
// whole exchange cuts the file off, the same deadline on silence lets it
// finish (with room for a loaded machine's late pieces).
void TestHttpSender::slowSteadyTransferFinishes()
{
    FakeBackend backend;
    const QByteArray payload(80000, 'q');
    FakeBackend::Response slow = FakeBackend::Response::json(200, payload);
    slow.contentType = "application/octet-stream";
    slow.chunkDelay = std::chrono::milliseconds(250);
    slow.chunks = 8;
    backend.on("GET", "/update.bin", slow);

    QBuffer sink;
    QVERIFY(sink.open(QIODevice::WriteOnly));
    HttpRequest request = HttpRequest::get(backend.baseUrl() + "/update.bin", {});
    request.bodySink = &sink;
    request.silenceTimeout = std::chrono::milliseconds(1000);
    const HttpResponse response = awaitTask(HttpSender::send(request));
    QCOMPARE(response.statusCode, 200);
    QCOMPARE(sink.data(), payload);

    HttpRequest whole = HttpRequest::get(backend.baseUrl() + "/update.bin", {});
    whole.timeout = std::chrono::milliseconds(1000);
    const QString text = VELMO_ERROR_TEXT(awaitTask(HttpSender::send(whole)));
    QVERIFY2(text.startsWith("TimeoutException after"), qPrintable(text));
}

void TestHttpSender::brokenTransferFails_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("toSink");
    QTest::addColumn<FailureKind>("kind");
    QTest::addColumn<int>("status");
    const QByteArray body = sampleBody();
    const QByteArray packed = FaultServer::gzip(body);
    QByteArray corrupted = packed;
    for (qsizetype i = packed.size() * 4 / 5; i < packed.size() * 4 / 5 + 64; ++i)
        corrupted[i] = static_cast<char>(corrupted[i] ^ 0x5a);
    const QByteArray gzipLength = "Content-Length: " + QByteArray::number(packed.size());
    const QList<QByteArray> gzipHeaders{"Content-Type: application/zip", "Content-Encoding: gzip", gzipLength};
    // A chunk announced and never finished, nor the closing zero chunk.
    const QByteArray halfChunk = QByteArray::number(body.size(), 16) + "\r\n" + body.left(body.size() / 2);

    for (const bool toSink : {true, false}) {
        const char *where = toSink ? "to disk" : "in memory";
        QTest::addRow("gzip corrupted mid-stream, %s", where)
            << FaultServer::rawAnswer("HTTP/1.1 200 OK", gzipHeaders, corrupted) << toSink
            << FailureKind::UnexpectedAnswer << 200;
        QTest::addRow("gzip cut short of its length, %s", where)
            << FaultServer::rawAnswer("HTTP/1.1 200 OK", gzipHeaders, packed.left(packed.size() * 4 / 5)) << toSink
            << FailureKind::Incomplete << 200;
        QTest::addRow("plain body cut short of its length, %s", where)
            << FaultServer::rawAnswer("HTTP/1.1 200 OK", {"Content-Length: " + QByteArray::number(body.size())},
                                      body.left(body.size() / 2))
            << toSink << FailureKind::Incomplete << 200;
        QTest::addRow("unfinished chunked body, %s", where)
            << FaultServer::rawAnswer("HTTP/1.1 200 OK", {"Transfer-Encoding: chunked"}, halfChunk) << toSink
            << FailureKind::Incomplete << 200;
        QTest::addRow("gateway answer cut short, %s", where)
            << FaultServer::rawAnswer("HTTP/1.1 504 Gateway Timeout", {"Content-Length: 400"}, "<html>") << toSink
            << FailureKind::Incomplete << 504;
        // The request arrived and the line went without a word: it may have
        // been carried out, unlike a refused connection.
        QTest::addRow("closed before any answer, %s", where) << QByteArray() << toSink << FailureKind::LineBroken << 0;
    }
}

void TestHttpSender::brokenTransferFails()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, toSink);
    QFETCH(FailureKind, kind);
    QFETCH(int, status);
    FaultServer server;
    server.answerWith(answer);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("case_files.zip"));
    SavingSink sink(target);
    QVERIFY(sink.start());
    HttpRequest request = HttpRequest::get(server.baseUrl() + QStringLiteral("/file"), {});
    if (toSink)
        request.bodySink = &sink;
    const std::optional<TextException> failure = taskFailure(HttpSender::send(std::move(request)));
    QVERIFY2(failure, "a broken transfer was taken as an answer");
    QCOMPARE(failure->failureKind(), kind);
    QCOMPARE(failure->failureStatus(), status);
    // What a download does on a failure: nothing of it stays.
    sink.discard();
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

void TestHttpSender::intactGzipAnswerIsRead()
{
    // The control for the broken cases: the same answer whole is read whole.
    const QByteArray body = sampleBody();
    const QByteArray packed = FaultServer::gzip(body);
    FaultServer server;
    server.answerWith(FaultServer::rawAnswer(
        "HTTP/1.1 200 OK", {"Content-Encoding: gzip", "Content-Length: " + QByteArray::number(packed.size())}, packed));
    const HttpResponse response = awaitTask(HttpSender::send(HttpRequest::get(server.baseUrl() + QStringLiteral("/x"), {})));
    QCOMPARE(response.statusCode, 200);
    QCOMPARE(response.body, body);
}

void TestHttpSender::largeAnswersAreGatheredOnAWorker_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("onWorker");
    const QByteArray small = sampleBody().left(2000);
    const QByteArray packedSmall = FaultServer::gzip(small);
    const QByteArray large = sampleBody().repeated(2);
    const QByteArray packedLarge = FaultServer::gzip(large);
    QVERIFY(packedSmall.size() <= AnswerBody::kInlineCompressed);
    QVERIFY(packedLarge.size() > AnswerBody::kInlineCompressed);
    QVERIFY(large.size() > AnswerBody::kInlinePlain);
    auto withLength = [](const QByteArray &body, QList<QByteArray> headers) {
        headers.append("Content-Length: " + QByteArray::number(body.size()));
        return FaultServer::rawAnswer("HTTP/1.1 200 OK", headers, body);
    };
    QTest::newRow("small plain") << withLength(small, {}) << small << false;
    QTest::newRow("small gzip") << withLength(packedSmall, {"Content-Encoding: gzip"}) << small << false;
    QTest::newRow("large plain") << withLength(large, {}) << large << true;
    QTest::newRow("large gzip") << withLength(packedLarge, {"Content-Encoding: gzip"}) << large << true;
    // Without a length it is told by what has come.
    QTest::newRow("large gzip, no length")
        << FaultServer::rawAnswer("HTTP/1.1 200 OK", {"Content-Encoding: gzip"}, packedLarge) << large << true;
    QTest::newRow("large plain on an error status")
        << FaultServer::rawAnswer("HTTP/1.1 500 Internal Server Error",
                                  {"Content-Length: " + QByteArray::number(large.size())}, large)
        << large << true;
}

// The window keeps turning while a list of thousands of claims arrives: a
// large body is inflated and gathered on a worker, a small one where it is
// read. Either way the answer is the same.
void TestHttpSender::largeAnswersAreGatheredOnAWorker()
{
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, body);
    QFETCH(bool, onWorker);
    FaultServer server;
    server.answerWith(answer);
    const int before = AnswerBody::offThreadCount();
    HttpRequest request = HttpRequest::get(server.baseUrl() + QStringLiteral("/list"), {});
    request.answerCeiling = qint64(8) << 20;
    const HttpResponse response = awaitTask(HttpSender::send(std::move(request)));
    QCOMPARE(response.body.size(), body.size());
    QVERIFY(response.body == body);
    QCOMPARE(AnswerBody::offThreadCount() - before, onWorker ? 1 : 0);
}

void TestHttpSender::answerPastCeilingFailsWhileArriving_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("piece");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("status");
    // A gzip bomb that never ends: only a sender that stops it as it
    // inflates ever ends this request.
    const QByteArray bomb = FaultServer::gzipZeros(qint64(16) << 20);
    const qint64 endless = std::numeric_limits<qint64>::max();
    QTest::newRow("endless gzip bomb") << FaultServer::rawAnswer("HTTP/1.1 200 OK", {"Content-Encoding: gzip"}, {})
                                       << bomb << endless << 200;
    QTest::newRow("endless gzip bomb on an error status")
        << FaultServer::rawAnswer("HTTP/1.1 500 Internal Server Error", {"Content-Encoding: gzip"}, {}) << bomb
        << endless << 500;
    const qint64 plain = 3 << 20;
    QTest::newRow("plain 3 MB") << FaultServer::rawAnswer("HTTP/1.1 200 OK", {"Content-Length: " + QByteArray::number(plain)}, {})
                                << QByteArray(1 << 20, 'x') << plain << 200;
    QTest::newRow("plain 3 MB, no length") << FaultServer::rawAnswer("HTTP/1.1 200 OK", {}, {}) << QByteArray(1 << 20, 'x')
                                           << plain << 200;
    // Small enough to be inflated where it arrives, not on a worker.
    const QByteArray smallBomb = FaultServer::gzipZeros(qint64(4) << 20);
    QTest::newRow("small gzip bomb, 4 MB inflated")
        << FaultServer::rawAnswer("HTTP/1.1 200 OK",
                                  {"Content-Encoding: gzip", "Content-Length: " + QByteArray::number(smallBomb.size())}, {})
        << smallBomb << qint64(smallBomb.size()) << 200;
}

void TestHttpSender::answerPastCeilingFailsWhileArriving()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, piece);
    QFETCH(qint64, total);
    QFETCH(int, status);
    FaultServer server;
    server.answerWith(head, FaultServer::repeated(piece, total));
    HttpRequest request = HttpRequest::get(server.baseUrl() + QStringLiteral("/list"), {});
    request.answerCeiling = qint64(1) << 20;
    const std::optional<TextException> failure = taskFailure(HttpSender::send(std::move(request)));
    QVERIFY2(failure, "an answer past its ceiling was read");
    QCOMPARE(failure->failureKind(), FailureKind::TooLarge);
    QCOMPARE(failure->message(), QStringLiteral("The server's answer is larger than 1 MB, more than this request accepts."));
    // The answer's status: a 2xx cut at its ceiling may have been carried out.
    QCOMPARE(failure->failureStatus(), status);
}

void TestHttpSender::missingNetworkComponentIsTold()
{
    FaultServer server;
    server.answerWith(FaultServer::rawAnswer("HTTP/1.1 200 OK", {"Content-Length: 2"}, "{}"));
    const QString url = server.baseUrl() + QStringLiteral("/x");
    HttpSender::setTransportFileForTesting(QStringLiteral("libvelmo_no_such_component.so"));
    const std::optional<TextException> failure = taskFailure(HttpSender::send(HttpRequest::get(url, {})));
    HttpSender::setTransportFileForTesting({});
    QVERIFY(failure);
    QCOMPARE(failure->failureKind(), FailureKind::Unavailable);
    QCOMPARE(failure->message(), QStringLiteral("The network component could not be loaded (libvelmo_no_such_component.so"
                                                " was not found next to the application). Reinstalling the application"
                                                " should restore it."));
    // Found again, the same request goes through.
    QCOMPARE(awaitTask(HttpSender::send(HttpRequest::get(url, {}))).statusCode, 200);
}

void TestHttpSender::bodyToDiskPastTheBombFloor_data()
{
    QTest::addColumn<qint64>("inflated");
    QTest::addColumn<bool>("refused");
    // What a download to disk is (an archive, a case file) comes compressed
    // already: past 64 MB, inflating more than forty-fold is a bomb.
    QTest::newRow("1 GiB of zeros from 1 MB") << (qint64(1) << 30) << true;
    QTest::newRow("60 MB of zeros, below the floor") << (qint64(60) << 20) << false;
}

void TestHttpSender::bodyToDiskPastTheBombFloor()
{
    QFETCH(qint64, inflated);
    QFETCH(bool, refused);
    // Gzip members of 4 MB of zeros each, one after another as the line
    // takes them: the bomb is never made whole, here or in the server.
    const qint64 member = qint64(4) << 20;
    const QByteArray packed = FaultServer::gzipZeros(member);
    FaultServer server;
    server.answerWith(FaultServer::rawAnswer("HTTP/1.1 200 OK", {"Content-Type: application/zip", "Content-Encoding: gzip"}, {}),
                      FaultServer::repeated(packed, packed.size() * (inflated / member)));
    QTemporaryDir dir;
    SavingSink sink(dir.filePath(QStringLiteral("case_files.zip")));
    QVERIFY(sink.start());
    HttpRequest request = HttpRequest::get(server.baseUrl() + QStringLiteral("/api/get-bulk-case-files"), {});
    request.bodySink = &sink;
    const std::optional<TextException> failure = taskFailure(HttpSender::send(std::move(request)));
    if (!refused) {
        QVERIFY2(!failure, failure ? qPrintable(failure->text()) : "");
        QCOMPARE(sink.written(), inflated);
        return;
    }
    QVERIFY2(failure, "a bomb was written to disk whole");
    QCOMPARE(failure->failureKind(), FailureKind::TooLarge);
    QCOMPARE(failure->message(), QStringLiteral("The server's answer was refused: it inflates more than 40-fold once "
                                                "past 64 MB, which no real file does."));
    QVERIFY2(sink.written() < (qint64(100) << 20), qPrintable(QString::number(sink.written())));
    sink.discard();
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// A disk slower than the line: the answer waits in the connection, not in
// memory. Without the pause a local line would pile up all 32 MB here.
void TestHttpSender::slowDiskHoldsBackTheLineNotMemory()
{
    const qint64 size = qint64(32) << 20;
    FaultServer server;
    server.answerWith(FaultServer::rawAnswer("HTTP/1.1 200 OK", {"Content-Length: " + QByteArray::number(size)}, {}),
                      FaultServer::repeated(QByteArray(1 << 20, 'v'), size));
    SlowDisk disk;
    HttpRequest request = HttpRequest::get(server.baseUrl() + QStringLiteral("/api/get-case-files"), {});
    request.bodySink = &disk;
    const HttpResponse response = awaitTask(HttpSender::send(std::move(request)));
    QCOMPARE(response.statusCode, 200);
    QVERIFY(response.streamed);
    QCOMPARE(disk.received(), size);
    QVERIFY2(disk.mostWaiting() < (qint64(8) << 20), qPrintable(QString::number(disk.mostWaiting())));
}

// Requests still out are ended with a failure of their own kind, so what
// waits on them unwinds at once instead of staying suspended; later
// requests go out as before.
void TestHttpSender::requestsStillOutAreEnded()
{
    FakeBackend backend;
    backend.on("GET", "/slow", FakeBackend::Response::silence());
    backend.on("POST", "/slow", FakeBackend::Response::silence());
    backend.onJson("GET", "/quick", 200, "{}");
    auto reading = HttpSender::send(HttpRequest::get(backend.baseUrl() + "/slow", {}));
    auto writing = HttpSender::send(HttpRequest::withJson("POST", backend.baseUrl() + "/slow", {}, Json{{"a", 1}}));
    QVERIFY(backend.waitForRequests(2));
    QCOMPARE(HttpSender::runningRequests(), 2);
    QCOMPARE(HttpSender::endRunningRequests(), 2);
    QCOMPARE(HttpSender::runningRequests(), 0);
    for (auto *task : {&reading, &writing}) {
        const std::optional<TextException> failure = taskFailure(std::move(*task));
        QVERIFY2(failure, "a request that was ended came back as an answer");
        QCOMPARE(failure->failureKind(), FailureKind::Cancelled);
        QCOMPARE(failure->text(), QStringLiteral("Exception: The request was ended before its answer came"));
    }
    QCOMPARE(HttpSender::endRunningRequests(), 0);
    QCOMPARE(awaitTask(HttpSender::send(HttpRequest::get(backend.baseUrl() + "/quick", {}))).statusCode, 200);
}

namespace {
// How the request left out at the program's end ended: -1 while it is out,
// else its failure kind (or 0 for an answer).
int g_leftOutEnd = -1;

QCoro::Task<> recordEnd(QCoro::Task<HttpResponse> request)
{
    try {
        (void)co_await std::move(request);
        g_leftOutEnd = 0;
    } catch (const TextException &e) {
        g_leftOutEnd = int(e.failureKind());
    }
}

// Whether the network manager went while the application object was still
// whole: -1 while it is there.
int g_networkWentWhileWhole = -1;

// Once the application object has gone: without the end its coroutine would
// still be suspended here, for LeakSanitizer to report.
void checkLeftOutRequestEnded()
{
    if (g_leftOutEnd != int(FailureKind::Cancelled)) {
        std::fprintf(stderr, "FAIL!  : the request still out when the application went was not ended (%d)\n",
                     g_leftOutEnd);
        std::_Exit(1);
    }
    // Qt's network thread deletes its objects through events, and no thread
    // gets events once the application object has started going: a manager
    // that goes after that leaves behind whatever its thread had not deleted
    // yet (which depends on which thread was quicker).
    if (g_networkWentWhileWhole != 1) {
        std::fprintf(stderr, "FAIL!  : the network manager did not go while the application was whole (%d)\n",
                     g_networkWentWhileWhole);
        std::_Exit(1);
    }
}
} // namespace

// A request still out when the program ends (a page that loads on show, a
// test that is over) is ended as the application object goes, and the
// network is wound up before that object stops delivering events.
void TestHttpSender::aRequestOutWhenTheApplicationGoesIsEnded()
{
    // A port that takes connections and never answers: the system accepts
    // them into the backlog of a socket that listens and never accepts.
    const int listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(listening >= 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    QVERIFY(::bind(listening, reinterpret_cast<sockaddr *>(&address), length) == 0);
    QVERIFY(::listen(listening, 4) == 0);
    QVERIFY(::getsockname(listening, reinterpret_cast<sockaddr *>(&address), &length) == 0);
    const QString url = QStringLiteral("http://127.0.0.1:%1/slow").arg(ntohs(address.sin_port));
    HttpRequest request = HttpRequest::get(url, {});
    request.noDeadline = true;
    auto sending = HttpSender::send(std::move(request));
    auto recording = recordEnd(std::move(sending));
    QObject *network = nullptr;
    for (QObject *child : QCoreApplication::instance()->children()) {
        if (child->inherits("QNetworkAccessManager"))
            network = child;
    }
    QVERIFY(network);
    QObject::connect(network, &QObject::destroyed,
                     [] { g_networkWentWhileWhole = QCoreApplication::instance() ? 1 : 0; });
    QVERIFY(std::atexit(checkLeftOutRequestEnded) == 0);
    QCOMPARE(g_leftOutEnd, -1);
}

QTEST_GUILESS_MAIN(TestHttpSender)
#include "tst_http_sender.moc"
