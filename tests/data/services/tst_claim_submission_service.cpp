/*
 * Tests ClaimSubmissionService against a FakeBackend by checking both how each answer is judged
 * and the exact request the backend received. Before every test, init builds a fresh backend,
 * points the test session at it, installs an admin session with kToken and starts capturing the
 * log. After every test, cleanup fails the test if the token appears in the captured log, then
 * clears the backend, the Clock and the session. The tests cover judging a claim post, the
 * existence check, both shapes of attachment upload, and the error text when the server never
 * answers.
 */
#include "core/exceptions/text_exception.h"
#include "data/services/auth_service.h"
#include "data/services/claim_submission_service.h"
#include "platform/clock.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/log_capture.h"
#include "support/test_session.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Distinctive value, so that the cleanup check can search the log for it and the tests can compare
// it in the Authorization header.
const QString kToken = QStringLiteral("sub-TOKEN-5c");
const QString kUpload = QStringLiteral("/api/upload-case-files");
} // namespace

// The requests of a new claim's submission, as the backend receives them.
class TestClaimSubmissionService : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<LogCapture> m_log;

    // Writes content into the temporary directory and returns the path. The path is returned even
    // if opening the file failed, so the upload tests rely on the directory being writable.
    QString file(const QString &name, const QByteArray &content)
    {
        const QString path = m_dir.filePath(name);
        QFile out(path);
        if (out.open(QIODevice::WriteOnly))
            out.write(content);
        return path;
    }

private Q_SLOTS:
    // Runs once for the whole run, so every test reads preferences kept in the temporary
    // directory.
    void initTestCase() { test_session::useTestPreferences(m_dir); }

    void init()
    {
        m_backend = std::make_unique<FakeBackend>();
        test_session::pointAt(*m_backend);
        AuthService::instance().setSessionForTesting(test_session::user(QStringLiteral("a"), QStringLiteral("admin")),
                                                     kToken);
        m_log = std::make_unique<LogCapture>();
    }

    void cleanup()
    {
        // Runs after each data row too, so every answer kind is checked for token leaks.
        QVERIFY2(!m_log->contains(kToken), "the bearer token reached the log");
        m_log.reset();
        m_backend.reset();
        // Undoes the interval scale set by silentServerFailsWithTheCallersText, so later tests run
        // with the normal clock.
        Clock::reset();
        AuthService::instance().setSessionForTesting(std::nullopt, std::nullopt);
    }

    // The post is judged here, by the one rule of writes: what the backend
    // may hold (a 2xx that cannot be read) is never a plain refusal.
    void claimPostIsJudged_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("detail");
        using Kind = ClaimSubmissionService::Answer::Kind;
        // A 201 carrying a record is accepted with an empty detail.
        QTest::newRow("201 record") << 201 << QByteArray(R"({"id":"x"})") << int(Kind::accepted) << QString();
        QTest::newRow("200 success false") << 200 << QByteArray(R"({"success":false,"message":"Duplicate"})")
                                           << int(Kind::refused) << "Duplicate";
        // A 2xx that cannot be read as data is judged unknown, not refused, and the detail names
        // the HTTP status and what arrived instead.
        QTest::newRow("200 web page") << 200 << QByteArray("<html>ok</html>") << int(Kind::unknown)
                                      << "The server answered unexpectedly (HTTP 200, a web page instead of data)";
        QTest::newRow("200 empty") << 200 << QByteArray() << int(Kind::unknown)
                                   << "The server answered unexpectedly (HTTP 200, an empty answer)";
        // For a 4xx, the detail is the raw body text, here the JSON exactly as sent.
        QTest::newRow("422 detail") << 422 << QByteArray(R"({"detail":"no"})") << int(Kind::refused)
                                    << R"({"detail":"no"})";
        QTest::newRow("409 text") << 409 << QByteArray("Claim number already exists") << int(Kind::refused)
                                  << "Claim number already exists";
    }
    void claimPostIsJudged()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        QFETCH(QString, detail);
        FakeBackend::Response answer = FakeBackend::Response::json(status, body);
        // Bodies that do not start with '{' get a non-JSON content type: '<html>ok</html>' becomes
        // text/html, while an empty body or 'Claim number already exists' becomes text/plain.
        if (body.startsWith('<') || !body.startsWith('{'))
            answer.contentType = body.startsWith('<') ? "text/html" : "text/plain";
        m_backend->on(QStringLiteral("POST"), QStringLiteral("/api/upload-form-od"), answer);
        const Json map = Json::parse(R"({"_id":"OD-1","claim_no":"OD-1","estimated_loss":12.0})");
        const ClaimSubmissionService::Answer judged = awaitTask(
            ClaimSubmissionService::postClaim(QStringLiteral("/api/upload-form-od"), map, QStringLiteral("OD"), true));
        QCOMPARE(int(judged.kind), kind);
        QCOMPARE(judged.status, status);
        QCOMPARE(judged.detail, detail);
        const FakeBackend::Request request = m_backend->lastRequest();
        // The claim map must reach the backend byte for byte, including the 12.0.
        QCOMPARE(request.body, QByteArray(R"({"_id":"OD-1","claim_no":"OD-1","estimated_loss":12.0})"));
        QCOMPARE(request.header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + kToken);
    }

    void claimExistsAsksByTheClaimNumber()
    {
        const QString check = QStringLiteral("/api/check-claim-no-exists");
        m_backend->onJson(QStringLiteral("GET"), check, 200, "true");
        QVERIFY(awaitTask(ClaimSubmissionService::claimExists(QStringLiteral("HC/1 2"))));
        // The claim number goes in the query under the key vehicle_number, percent-encoded: 'HC/1
        // 2' becomes HC%2F1%202.
        QCOMPARE(m_backend->lastRequest().rawQuery, QStringLiteral("vehicle_number=HC%2F1%202"));
        m_backend->onJson(QStringLiteral("GET"), check, 200, "false");
        QVERIFY(!awaitTask(ClaimSubmissionService::claimExists(QStringLiteral("HC-3"))));
        // An answer that does not say is no answer: the caller must not guess.
        m_backend->onJson(QStringLiteral("GET"), check, 500, "down");
        // A 500 must throw rather than return false, so a failed check is never read as 'does not
        // exist'.
        QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(ClaimSubmissionService::claimExists(QStringLiteral("HC-4"))));
    }

    void attachmentsTakeTheLineShape_data()
    {
        QTest::addColumn<bool>("nameInQuery");
        QTest::addColumn<bool>("declaresJson");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("partNames");
        QTest::newRow("name as a field, URI query")
            << false << true << "company_name=New%20India%20GIC&case_type=Pay%20and%20Recovery&claim_number=OD%2F7"
            << QStringList{"filename", "files", "files"};
        QTest::newRow("name in a form query")
            << true << false
            << "company_name=New+India+GIC&case_type=Pay+and+Recovery&claim_number=OD%2F7&filename=Attached_Files"
            << QStringList{"files", "files"};
    }
    void attachmentsTakeTheLineShape()
    {
        QFETCH(bool, nameInQuery);
        QFETCH(bool, declaresJson);
        QFETCH(QString, query);
        QFETCH(QStringList, partNames);
        m_backend->onJson(QStringLiteral("POST"), kUpload, 200, R"({"message":"saved"})");
        ClaimSubmissionService::AttachmentUpload upload;
        upload.companyName = QStringLiteral("New India GIC");
        upload.caseType = QStringLiteral("Pay and Recovery");
        upload.claimNumber = QStringLiteral("OD/7");
        upload.files = {file(QStringLiteral("a.pdf"), "AAA"), file(QStringLiteral("b.png"), "BB")};
        upload.nameInQuery = nameInQuery;
        upload.declaresJson = declaresJson;
        const ClaimSubmissionService::Answer answer =
            awaitTask(ClaimSubmissionService::uploadAttachments(upload, QStringLiteral("timed out")));
        QCOMPARE(answer.kind, ClaimSubmissionService::Answer::Kind::accepted);

        const FakeBackend::Request request = m_backend->lastRequest();
        QCOMPARE(request.rawQuery, query);
        QCOMPARE(request.header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + kToken);
        // The Accept header is present exactly when declaresJson is set.
        QCOMPARE(request.header(QStringLiteral("Accept")).has_value(), declaresJson);
        QVERIFY(request.header(QStringLiteral("Content-Type"))->startsWith(QLatin1String("multipart/form-data")));
        QStringList names;
        for (const FakeBackend::Part &part : request.parts)
            names << part.name;
        QCOMPARE(names, partNames);
        // Files keep their order: the last part is b.png with its two bytes.
        const FakeBackend::Part &last = request.parts.last();
        QCOMPARE(last.fileName, QStringLiteral("b.png"));
        QCOMPARE(last.content, QByteArray("BB"));
        // Only the field shape carries the name, as the first part's content.
        if (!nameInQuery)
            QCOMPARE(request.parts.first().content, QByteArray("Attached_Files"));
    }

    void silentServerFailsWithTheCallersText()
    {
        // Scales the Clock's intervals by 0.005, so the wait on a silent server ends quickly.
        Clock::setIntervalScaleForTesting(0.005);
        m_backend->on(QStringLiteral("POST"), kUpload, FakeBackend::Response::silence());
        ClaimSubmissionService::AttachmentUpload upload;
        upload.claimNumber = QStringLiteral("T-1");
        upload.files = {file(QStringLiteral("c.pdf"), "C")};
        QString error;
        try {
            awaitTask(ClaimSubmissionService::uploadAttachments(upload, QStringLiteral("TPP File upload timed out")));
        } catch (const std::exception &e) {
            error = errorText(e);
        }
        // The caller's timeout text comes back through errorText with the 'Exception: ' prefix.
        QCOMPARE(error, QStringLiteral("Exception: TPP File upload timed out"));
    }
};

QTEST_MAIN(TestClaimSubmissionService)
#include "tst_claim_submission_service.moc"
