/*
 * Checks the document generation service in four areas: pulling a generated file's path out of an
 * answer, wording failures for the screen, ordering the request headers, and the requests and
 * failures of generate against a fake backend. init installs a session carrying a known token.
 * cleanup fails the test if that token reached the log, then clears the session so no test
 * inherits it. generate is run end to end, and its query, body and headers are read back from the
 * backend's last request.
 */
#include "data/services/debug_logging.h"
#include "data/services/auth_service.h"
#include "data/services/document_generation_service.h"
#include "core/exceptions/text_exception.h"
#include "platform/clock.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/log_capture.h"
#include "support/test_session.h"

#include <QTemporaryDir>
#include <QTest>

namespace {
const QString kToken = QStringLiteral("gen-TOKEN-7");
} // namespace

class TestDocumentGenerationService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void filePathOf_data();
    void filePathOf();
    void failureMessage_data();
    void failureMessage();
    void headerOrder();
    void requestShape();
    void withoutTokenNoAuthorization();
    void refusedAnswers_data();
    void refusedAnswers();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<LogCapture> m_log;
};

void TestDocumentGenerationService::initTestCase()
{
    test_session::useTestPreferences(m_dir);
    // The request lines these tests read are debug lines.
    enableProductDebugLogging();
}

void TestDocumentGenerationService::init()
{
    m_backend = std::make_unique<FakeBackend>();
    test_session::pointAt(*m_backend);
    // Auth{} is an empty user, yet the token alone is enough to produce an Authorization header,
    // as requestShape checks.
    AuthService::instance().setSessionForTesting(Auth{}, kToken);
    m_log = std::make_unique<LogCapture>();
}

void TestDocumentGenerationService::cleanup()
{
    QVERIFY2(!m_log->contains(kToken), "the bearer token reached the log");
    m_log.reset();
    m_backend.reset();
    Clock::reset();
    // Clearing both session parts here keeps one test's token, or its missing session, from
    // carrying into the next.
    AuthService::instance().setSessionForTesting(std::nullopt, std::nullopt);
}

void TestDocumentGenerationService::filePathOf_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("path");  // when it succeeds
    QTest::addColumn<QString>("error"); // when it fails: the start of the error text
    // Every row that finds no usable path expects this text as a prefix of the thrown error.
    const QString noPath = QStringLiteral("Exception: Could not extract generated file path");
    // Rows with a path expect it returned; rows with an error expect the thrown text to start with
    // it. The rows show the order tried: file_path, then path when file_path is null, then the
    // message's text after "at ", then the whole message when it has no "at ".
    QTest::newRow("file_path") << QByteArray(R"({"success":true,"file_path":"/c/1/letter.docx"})")
                               << QStringLiteral("/c/1/letter.docx") << QString();
    QTest::newRow("path when file_path is null") << QByteArray(R"({"file_path":null,"path":"/p.docx"})")
                                                 << QStringLiteral("/p.docx") << QString();
    QTest::newRow("message after 'at '") << QByteArray(R"({"message":"Report generated at C:\\docs\\r.docx"})")
                                         << QStringLiteral("C:\\docs\\r.docx") << QString();
    QTest::newRow("message without 'at '") << QByteArray(R"({"message":"done"})") << QStringLiteral("done")
                                           << QString();
    // From "saved at /a\nthen at /b" the result is "/b": the text after "at " must reach the end
    // of the message with no line break in it, so "/a", which a newline follows, is passed over.
    QTest::newRow("'at ' runs to the end, across no line break")
        << QByteArray(R"({"message":"saved at /a\nthen at /b"})") << QStringLiteral("/b") << QString();
    // A path that is not a string is turned into its text, 42 into "42".
    QTest::newRow("a number is text") << QByteArray(R"({"file_path":42})") << QStringLiteral("42") << QString();
    // An empty string still counts as present: it stops the search before the message is read, and
    // being empty it then fails.
    QTest::newRow("empty file_path is taken, not skipped")
        << QByteArray(R"({"file_path":"","message":"Report generated at /x.docx"})") << QString() << noPath;
    QTest::newRow("nothing named") << QByteArray(R"({"status":"ok"})") << QString() << noPath;
    // success false wins over any path. Its message becomes the error when there is one; otherwise
    // the fixed "Document generation failed" text is used.
    QTest::newRow("success false with a message")
        << QByteArray(R"({"success":false,"message":"Template missing at /t.docx"})") << QString()
        << QStringLiteral("Exception: Template missing at /t.docx");
    QTest::newRow("success false with a path") << QByteArray(R"({"success":false,"file_path":"/x"})") << QString()
                                               << QStringLiteral("Exception: Document generation failed");
    // Only a JSON object is searched: a list or a bare string that names a path still fails, and
    // text that is not JSON fails to parse.
    QTest::newRow("list naming a path") << QByteArray(R"(["generated at /x.docx"])") << QString() << noPath;
    QTest::newRow("bare string") << QByteArray(R"("generated at /x.docx")") << QString() << noPath;
    QTest::newRow("not JSON") << QByteArray("<html>generated at /x</html>") << QString()
                              << QStringLiteral("FormatException");
}

void TestDocumentGenerationService::filePathOf()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, path);
    QFETCH(QString, error);
    // An empty error column marks a row that must succeed.
    if (error.isEmpty()) {
        QCOMPARE(DocumentGenerationService::filePathOf(body), path);
        return;
    }
    const QString got = VELMO_ERROR_TEXT(DocumentGenerationService::filePathOf(body));
    // The thrown text is printed on mismatch so the row shows what actually came back.
    QVERIFY2(got.startsWith(error), qPrintable(got));
}

void TestDocumentGenerationService::failureMessage_data()
{
    // The kind travels as an int column and is cast back to FailureKind when the exception is
    // built.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("shown");
    // Time-out and no-connection kinds get their own wording, and a connection failure keeps the
    // text after "SocketException: ". The other kinds get "Error: " in front of the whole error
    // text.
    QTest::newRow("time-out") << int(FailureKind::TimeOut)
                              << QStringLiteral("TimeoutException after 0:00:30.000000: Future not completed")
                              << QStringLiteral("Request timed out");
    QTest::newRow("connection") << int(FailureKind::NoConnection)
                                << QStringLiteral("SocketException: Connection refused, address = 127.0.0.1, port = 9")
                                << QStringLiteral("Network error: Connection refused, address = 127.0.0.1, port = 9");
    QTest::newRow("status") << int(FailureKind::Other) << QStringLiteral("Exception: Status 500: oops")
                            << QStringLiteral("Error: Exception: Status 500: oops");
    QTest::newRow("not JSON") << int(FailureKind::UnexpectedAnswer) << QStringLiteral("FormatException: Unexpected character")
                              << QStringLiteral("Error: FormatException: Unexpected character");
    // The kind decides, not the words: a message that merely starts alike.
    QTest::newRow("words alone") << int(FailureKind::Other) << QStringLiteral("TimeoutException in the template")
                                 << QStringLiteral("Error: TimeoutException in the template");
}

void TestDocumentGenerationService::failureMessage()
{
    QFETCH(int, kind);
    QFETCH(QString, error);
    QFETCH(QString, shown);
    QCOMPARE(DocumentGenerationService::failureMessage(TextException(static_cast<FailureKind>(kind), error)), shown);
}

void TestDocumentGenerationService::headerOrder()
{
    // The signed-in set comes in its own order; the generator's is fixed.
    const HttpHeaders signedIn{{QStringLiteral("Accept"), QStringLiteral("application/json")},
                               {QStringLiteral("Authorization"), QStringLiteral("Bearer t")},
                               {QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
    // Whatever order the signed-in headers arrive in, the output is Content-Type, Accept,
    // Authorization.
    QCOMPARE(DocumentGenerationService::requestHeaders(signedIn),
             (HttpHeaders{{QStringLiteral("Content-Type"), QStringLiteral("application/json")},
                          {QStringLiteral("Accept"), QStringLiteral("application/json")},
                          {QStringLiteral("Authorization"), QStringLiteral("Bearer t")}}));
    const HttpHeaders anonymous{{QStringLiteral("Accept"), QStringLiteral("application/json")}};
    // With only Accept given, two headers come back.
    QCOMPARE(DocumentGenerationService::requestHeaders(anonymous).size(), 2);
}

void TestDocumentGenerationService::requestShape()
{
    m_backend->onJson(QStringLiteral("POST"), QStringLiteral("/api/generate-rti-application-police"), 200,
                      R"({"success":true,"file_path":"/cases/P1/rti.docx"})");
    DocumentRequest request;
    request.path = QStringLiteral("/api/generate-rti-application-police");
    // Query pairs go out in this order; the values hold "&", "=", "/" and spaces to exercise
    // encoding.
    request.query = {{QStringLiteral("company_name"), QStringLiteral("A&B=C Insurance")},
                     {QStringLiteral("case_type"), QStringLiteral("MACT")},
                     {QStringLiteral("claim_number"), QStringLiteral("T/9 1")},
                     {QStringLiteral("rti_type"), QStringLiteral("POLICE")}};
    request.body = Json::object();
    request.body["claim_number"] = "T/9 1";
    request.body["date"] = "01/02/2026";
    request.body["police_station"] = "  Central  ";
    // logBody asks for the request body to be logged, which the "Central" check at the end relies
    // on.
    request.logBody = true;
    const GeneratedDocument document = awaitTask(DocumentGenerationService::generate(request));
    QCOMPARE(document.filePath, QStringLiteral("/cases/P1/rti.docx"));

    const FakeBackend::Request sent = m_backend->lastRequest();
    QCOMPARE(sent.method, QStringLiteral("POST"));
    // Values are form-encoded: "&" becomes %26, "=" %3D, "/" %2F and a space "+", so "T/9 1" goes
    // out as "T%2F9+1".
    QCOMPARE(sent.rawQuery,
             QStringLiteral("company_name=A%26B%3DC+Insurance&case_type=MACT&claim_number=T%2F9+1&rti_type=POLICE"));
    // The body is compact JSON in insertion order, and the padded police_station goes out
    // untrimmed.
    QCOMPARE(sent.body, QByteArray(R"({"claim_number":"T/9 1","date":"01/02/2026","police_station":"  Central  "})"));
    QCOMPARE(sent.header(QStringLiteral("Content-Type")), QStringLiteral("application/json"));
    QCOMPARE(sent.header(QStringLiteral("Accept")), QStringLiteral("application/json"));
    QCOMPARE(sent.header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + kToken);
    // The RTI body is logged; the token is not (checked in cleanup).
    QVERIFY(m_log->contains(QStringLiteral("Central")));
}

void TestDocumentGenerationService::withoutTokenNoAuthorization()
{
    // No session and no token at all: generate must still send the request.
    AuthService::instance().setSessionForTesting(std::nullopt, std::nullopt);
    m_backend->onJson(QStringLiteral("POST"), QStringLiteral("/api/generate-form-134"), 200,
                      R"({"file_path":"/f.docx"})");
    DocumentRequest request;
    request.path = QStringLiteral("/api/generate-form-134");
    (void)awaitTask(DocumentGenerationService::generate(request));
    // Without a token the request carries no Authorization header at all, not an empty one.
    QVERIFY(!m_backend->lastRequest().hasHeader(QStringLiteral("Authorization")));
}

void TestDocumentGenerationService::refusedAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");
    // A non-2xx status fails with "Status", the code and the raw body; an empty 204 fails parsing;
    // a 200 that refuses fails with its own message.
    QTest::newRow("server error") << 500 << QByteArray("oops") << QStringLiteral("Exception: Status 500: oops");
    QTest::newRow("not found") << 404 << QByteArray(R"({"detail":"no claim"})")
                               << QStringLiteral(R"(Exception: Status 404: {"detail":"no claim"})");
    QTest::newRow("empty 204") << 204 << QByteArray() << QStringLiteral("FormatException");
    QTest::newRow("200 refusing") << 200 << QByteArray(R"({"success":false,"message":"No template"})")
                                  << QStringLiteral("Exception: No template");
}

void TestDocumentGenerationService::refusedAnswers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    m_backend->onJson(QStringLiteral("POST"), QStringLiteral("/api/generate-oral-report"), status, body);
    DocumentRequest request;
    request.path = QStringLiteral("/api/generate-oral-report");
    // The error text need only start with the expected one, since a FormatException carries parser
    // details after its name.
    const QString got = VELMO_ERROR_TEXT(awaitTask(DocumentGenerationService::generate(request)));
    QVERIFY2(got.startsWith(error), qPrintable(got));
}

QTEST_MAIN(TestDocumentGenerationService)
#include "tst_document_generation_service.moc"
