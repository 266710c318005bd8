/*
 * Checks the document service: listing a claim's uploaded files, fetching one case file into a
 * private temporary copy, and downloading a claim's whole archive, either into memory with
 * progress or into the downloads folder. A fake backend serves ordinary answers, while a fault
 * server sends raw, cut or oversized HTTP answers, and a refusing port stands for a server that
 * accepts no connection. init installs a session with a known token and shortens the clock's
 * intervals. cleanup fails the test if that token reached the log, then clears the folder override
 * and the session. Many tests point Folders at a temporary directory and then check that a failure
 * leaves no file behind, partial or temporary.
 */
#include "data/services/auth_service.h"
#include "data/services/document_service.h"
#include "platform/clock.h"
#include "platform/env_file.h"
#include "platform/folders.h"
#include "platform/preferences.h"
#include "support/await.h"
#include "core/exceptions/app_exception.h"
#include "core/exceptions/text_exception.h"
#include "support/fake_backend.h"
#include "support/fault_server.h"
#include "support/log_capture.h"
#include "support/refusing_port.h"
#include "support/test_session.h"
#include "support/zip_bytes.h"
#include "platform/top_notice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString kToken = QStringLiteral("doc-TOKEN-5");
const QString kCompany = QStringLiteral("A.B. General");
const QString kCaseType = QStringLiteral("Health-PA");
const QString kClaim = QStringLiteral("HC/1");
// The three case values as they are sent: the space in kCompany becomes "+" and the slash in
// kClaim becomes "%2F".
const QString kCaseQuery = QStringLiteral("company_name=A.B.+General&case_type=Health-PA&claim_number=HC%2F1");

// Builds a 22-byte body: "PK", the two given bytes and 18 zero bytes; the rows that use it name
// which ZIP record each byte pair starts.
QByteArray zipBytes(char third, char fourth)
{
    QByteArray bytes("PK");
    bytes.append(third).append(fourth).append(QByteArray(18, '\0'));
    return bytes;
}

// A whole archive: a stored file, its central directory and the end record
// with `comment`.
QByteArray archive(const QByteArray &comment = {})
{
    QByteArray data;
    // 4000 bytes of a fixed, varying pattern, so a cut or shifted copy does not compare equal by
    // chance.
    for (int i = 0; i < 4000; ++i)
        data += char(i * 31 % 251);
    return ZipBytes::stored({{"report.pdf", data}}, {.comment = comment}).bytes;
}

// The "No internet connection" notices raised while it lives.
class NoticeLog {
public:
    // Replaces the top-notice presenter for this object's lifetime and records each text; colour
    // and duration are ignored.
    NoticeLog()
    {
        TopNotice::setPresenter([this](const QString &text, const QColor &, std::chrono::milliseconds) { m_shown << text; });
    }
    // Puts back an empty presenter rather than whatever was set before.
    ~NoticeLog() { TopNotice::setPresenter({}); }
    // Copying is deleted because a copy's destructor would clear the presenter while the lambda
    // still captures the original's this.
    NoticeLog(const NoticeLog &) = delete;
    NoticeLog &operator=(const NoticeLog &) = delete;
    const QStringList &shown() const { return m_shown; }

private:
    QStringList m_shown;
};

QStringList filesIn(const QString &folder)
{
    // Hidden files are listed too, so a leftover dot-prefixed or partial file still counts.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}
} // namespace

class TestDocumentService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void filesList_data();
    void filesList();
    void singleFile_data();
    void singleFile();
    void largeCaseFileGoesToDiskNotMemory();
    void caseFileWithALongNameIsSaved();
    void bulkDownload_data();
    void bulkDownload();
    void bulkDownloadIntoDownloads();
    void downloadFailuresCarryTheirKind_data();
    void downloadFailuresCarryTheirKind();
    void cutDownloadsAreIncomplete_data();
    void cutDownloadsAreIncomplete();
    void archiveIsCheckedForItsEnd_data();
    void archiveIsCheckedForItsEnd();
    void saveArchiveFailures();
    void oneDownloadPerArchiveAtATime();
    void claimsSharingAFileNameDownloadSideBySide();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<FakeBackend> m_backend;
    RefusingPort m_refusing;
    std::unique_ptr<LogCapture> m_log;
};

void TestDocumentService::initTestCase()
{
    test_session::useTestPreferences(m_dir);
}

void TestDocumentService::init()
{
    m_backend = std::make_unique<FakeBackend>();
    test_session::pointAt(*m_backend);
    AuthService::instance().setSessionForTesting(Auth{}, kToken);
    // Scales timed intervals to a fifth to shorten the service's waits;
    // downloadFailuresCarryTheirKind lowers the scale further for its silent server.
    Clock::setIntervalScaleForTesting(0.2);
    m_log = std::make_unique<LogCapture>();
    m_log->clear();
}

void TestDocumentService::cleanup()
{
    QVERIFY2(!m_log->contains(kToken), "the bearer token reached the log");
    m_log.reset();
    m_backend.reset();
    Clock::reset();
    // Tests that override folders get the default back here, even after a failed check.
    Folders::setInstance(nullptr);
    AuthService::instance().setSessionForTesting(std::nullopt, std::nullopt);
}

void TestDocumentService::filesList_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("expected");
    // Empty unless the list cannot be had.
    QTest::addColumn<QString>("failure");
    // Both snake_case and camelCase names are read; an empty object still yields an entry with an
    // empty name and path, shown as " -> ".
    QTest::newRow("files") << 200
                           << QByteArray(R"({"files":[{"file_name":"a.pdf","file_path":"x/a.pdf"},)"
                                         R"({"fileName":"b.mp3","filePath":"x/b.mp3"},{}],"count":3})")
                           << QStringList{"a.pdf -> x/a.pdf", "b.mp3 -> x/b.mp3", " -> "} << "";
    // Entries that are not objects, or whose name is not a string, are dropped without failing the
    // list: here 7 and {"file_name":1}.
    QTest::newRow("malformed entries skipped")
        << 200 << QByteArray(R"({"files":[7,{"file_name":1},{"file_name":"c.mp4","file_path":"y"}]})")
        << QStringList{"c.mp4 -> y"} << "";
    QTest::newRow("empty list") << 200 << QByteArray(R"({"files":[]})") << QStringList{} << "";
    // A missing "files" member means an empty list, but a "files" that is not a list, or a reply
    // that is not an object, is a failure.
    QTest::newRow("no files member") << 200 << QByteArray(R"({"ok":true})") << QStringList{} << "";
    QTest::newRow("files not a list") << 200 << QByteArray(R"({"files":{"a":1}})") << QStringList{}
                                      << "The server answered unexpectedly (\"files\" is not a list)";
    QTest::newRow("array reply") << 200 << QByteArray(R"([{"file_name":"a"}])") << QStringList{}
                                 << "The server answered unexpectedly (HTTP 200, not a file list)";
    QTest::newRow("refused") << 200 << QByteArray(R"({"success":false,"message":"No such claim"})") << QStringList{}
                             << "No such claim";
}

void TestDocumentService::filesList()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, expected);
    QFETCH(QString, failure);
    m_backend->onJson(QStringLiteral("GET"), QStringLiteral("/api/get-uploaded-files-list"), status, body);
    // The task is created before the branch so both branches await the same request.
    auto fetching = DocumentService::instance().fetchUploadedFilesList(kCaseType, kClaim, kCompany);
    if (failure.isEmpty()) {
        const auto files = awaitTask(std::move(fetching));
        QStringList got;
        for (const auto &file : files)
            got << file.fileName + QStringLiteral(" -> ") + file.filePath;
        QCOMPARE(got, expected);
    } else {
        // A list that cannot be had is a failure a screen can show, never an empty list.
        try {
            (void)awaitTask(std::move(fetching));
            QFAIL("an unusable answer was taken for a list");
        } catch (const AppException &e) {
            // message() is the text a screen would show, without an exception-type prefix.
            QCOMPARE(e.message(), failure);
        }
    }
    const auto request = m_backend->lastRequest();
    // Checked on success and failure alike: the request carries the case query and the bearer
    // token.
    QCOMPARE(request.rawQuery, kCaseQuery);
    QCOMPARE(request.header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + kToken);
}

void TestDocumentService::singleFile_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("returned");
    // The length 8 is given because the literal holds a zero byte, which would otherwise end it;
    // the copy must keep every byte.
    QTest::newRow("binary 200") << 200 << QByteArray("%PDF-\x00\xff\x01", 8) << true;
    // An empty 200 still yields a copy, of size 0.
    QTest::newRow("empty 200") << 200 << QByteArray() << true;
    QTest::newRow("404") << 404 << QByteArray(R"({"detail":"gone"})") << false;
    QTest::newRow("500") << 500 << QByteArray("oops") << false;
}

// The file arrives as a private copy on disk, exactly as sent, and goes
// with its last handle; a failure leaves nothing behind.
void TestDocumentService::singleFile()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, returned);
    QTemporaryDir temporary;
    // Only the temporary folder is set, so the copy is made under a directory this test can list
    // and then watch disappear.
    Folders::setInstance(std::make_unique<FixedFolders>(QString(), QString(), temporary.path()));
    FakeBackend::Response response = FakeBackend::Response::json(status, body);
    response.contentType = "application/octet-stream";
    m_backend->on(QStringLiteral("GET"), QStringLiteral("/api/get-case-files"), response);
    // "../My report.pdf" is sent to the server as given, but the directory part is dropped from
    // the saved name, so the copy stays inside its folder.
    std::optional<TemporaryCopy> copy = awaitTask(
        DocumentService::instance().getCaseFiles(kCaseType, kClaim, kCompany, QStringLiteral("../My report.pdf")));
    QCOMPARE(copy.has_value(), returned);
    // The file name is appended after the case query, with its slash as %2F and its space as "+".
    QCOMPARE(m_backend->lastRequest().rawQuery, kCaseQuery + QStringLiteral("&file_name=..%2FMy+report.pdf"));
    if (!returned) {
        // A failure logs this line and leaves the temporary folder empty, without even a
        // subfolder.
        QVERIFY(m_log->contains(QStringLiteral("❌ Failed to fetch case file: ")));
        QCOMPARE(QDir(temporary.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
        return;
    }
    // Named after the file, inside a folder only this user can open.
    const QFileInfo file(copy->path());
    QCOMPARE(file.fileName(), QStringLiteral("My report.pdf"));
    // section(0, -2) drops the last path component, so the copy's folder sits directly under the
    // temporary root.
    QCOMPARE(file.absolutePath().section(QLatin1Char('/'), 0, -2), QDir(temporary.path()).absolutePath());
    // Neither group nor others may read the folder holding the copy.
    QCOMPARE(QFile(file.absolutePath()).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    QFile read(copy->path());
    QVERIFY(read.open(QIODevice::ReadOnly));
    QCOMPARE(read.readAll(), body);
    read.close();
    QCOMPARE(filesIn(file.absolutePath()), QStringList{QStringLiteral("My report.pdf")});
    // A copied handle shares the file: resetting the optional leaves it in place, and only
    // dropping the last handle removes the folder.
    TemporaryCopy kept = *copy;
    copy.reset();
    QCOMPARE(kept.size(), body.size());
    kept = {};
    QVERIFY(!QFileInfo::exists(file.absolutePath()));
}

// A 50 MB case file is far past what an answer in memory may hold (8 MB):
// it streams to its copy on disk, and no answer body ever holds it.
void TestDocumentService::largeCaseFileGoesToDiskNotMemory()
{
    QTemporaryDir temporary;
    Folders::setInstance(std::make_unique<FixedFolders>(QString(), QString(), temporary.path()));
    // 50 << 20 is 52,428,800 bytes, sent as fifty repeats of the 1 MiB block.
    const qint64 size = qint64(50) << 20;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < block.size(); ++i)
        block[i] = char(i * 131 % 253);
    FaultServer server;
    // The Content-Length is announced up front, and the server produces the body block by block.
    server.answerWith(FaultServer::rawAnswer("HTTP/1.1 200 OK",
                                             {"Content-Type: video/mp4", "Content-Length: " + QByteArray::number(size)}, {}),
                      FaultServer::repeated(block, size));
    test_session::pointAt(server);
    // Every answer the sender hands back, as the one place that sees them all.
    QList<std::pair<bool, qsizetype>> answers;
    HttpSender::ResponseObserver previous;
    // Chains to any observer already set so it still runs; the scope guard puts the previous
    // observer back even if a check fails.
    previous = HttpSender::setResponseObserver([&answers, &previous](const HttpRequest &request, const HttpResponse &response) {
        answers.append({response.streamed, response.body.size()});
        if (previous)
            previous(request, response);
    });
    const auto restore = qScopeGuard([&previous] { HttpSender::setResponseObserver(previous); });

    std::optional<TemporaryCopy> copy =
        awaitTask(DocumentService::instance().getCaseFiles(kCaseType, kClaim, kCompany, QStringLiteral("interview.mp4")));
    // If no copy came back, the captured log is printed to show why.
    QVERIFY2(copy, qPrintable(m_log->lines().join(QLatin1Char('\n'))));
    QCOMPARE(server.lastTarget(), QByteArray("/api/get-case-files?") + kCaseQuery.toLatin1() + "&file_name=interview.mp4");
    // Exactly one answer, marked streamed and with an empty body, so the 50 MB never passed
    // through an in-memory body.
    QCOMPARE(answers, (QList<std::pair<bool, qsizetype>>{{true, 0}}));
    QCOMPARE(copy->size(), size);
    QFile file(copy->path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Reads the file back one block at a time; the failing offset is printed on mismatch.
    for (qint64 at = 0; at < size; at += block.size())
        QVERIFY2(file.read(block.size()) == block, qPrintable(QString::number(at)));
    file.close();
    const QString folder = QFileInfo(copy->path()).absolutePath();
    copy.reset();
    // Dropping the only handle removes the folder along with the 50 MB file.
    QVERIFY(!QFileInfo::exists(folder));
}

// A name of 200 "é" is 400 bytes, past what a file system takes: it is cut
// to fit, whole characters and extension kept, and the file is saved.
void TestDocumentService::caseFileWithALongNameIsSaved()
{
    QTemporaryDir temporary;
    Folders::setInstance(std::make_unique<FixedFolders>(QString(), QString(), temporary.path()));
    FakeBackend::Response response = FakeBackend::Response::json(200, "%PDF-1.4 long");
    response.contentType = "application/pdf";
    m_backend->on(QStringLiteral("GET"), QStringLiteral("/api/get-case-files"), response);
    // 200 two-byte characters plus ".pdf" is 404 bytes in UTF-8.
    const QString name = QStringLiteral("é").repeated(200) + QStringLiteral(".pdf");
    const std::optional<TemporaryCopy> copy =
        awaitTask(DocumentService::instance().getCaseFiles(kCaseType, kClaim, kCompany, name));
    QVERIFY2(copy, qPrintable(m_log->lines().join(QLatin1Char('\n'))));
    // The full name still goes to the server; only the saved name is shortened.
    QCOMPARE(*m_backend->lastRequest().queryValue(QStringLiteral("file_name")), name);
    const QString saved = QFileInfo(copy->path()).fileName();
    // 125 "é" take 250 bytes, and ".pdf" brings the name to 254; the cut falls between characters,
    // so no "é" is split.
    QCOMPARE(saved, QStringLiteral("é").repeated(125) + QStringLiteral(".pdf"));
    // 13 is the length of "%PDF-1.4 long".
    QCOMPARE(copy->size(), qint64(13));
}

void TestDocumentService::bulkDownload_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("returned");
    QTest::addColumn<bool>("reportsNinety");
    // As the rows show, a 22-byte body starting with "PK" and any of these byte pairs is returned
    // as is; HTML, the three bytes "PK\x03" and an empty body are refused.
    QTest::newRow("local file header") << 200 << zipBytes(3, 4) << true << true;
    QTest::newRow("empty archive") << 200 << zipBytes(5, 6) << true << true;
    QTest::newRow("mixed signature sets") << 200 << zipBytes(3, 8) << true << true;
    QTest::newRow("html error page with 200") << 200 << QByteArray("<html>error</html>") << false << true;
    QTest::newRow("three bytes") << 200 << QByteArray("PK\x03") << false << true;
    QTest::newRow("empty body") << 200 << QByteArray() << false << true;
    // A 404 fails before the 0.9 step, but the other refused rows still report it, so 0.9 marks an
    // answer received rather than a good one.
    QTest::newRow("not found") << 404 << QByteArray(R"({"detail":"none"})") << false << false;
}

void TestDocumentService::bulkDownload()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, returned);
    QFETCH(bool, reportsNinety);
    FakeBackend::Response response = FakeBackend::Response::json(status, body);
    response.contentType = "application/zip";
    m_backend->on(QStringLiteral("GET"), QStringLiteral("/api/get-bulk-case-files"), response);

    QList<double> progress;
    QList<int> requestsSeen;
    // Records, with each progress value, how many requests the backend had seen at that moment.
    auto onProgress = [&](double value) {
        progress << value;
        requestsSeen << m_backend->requestCount();
    };
    const auto bytes = awaitTask(
        DocumentService::instance().downloadBulkCaseFilesWithProgress(kCaseType, kClaim, kCompany, onProgress));
    QCOMPARE(bytes.has_value(), returned);
    if (returned)
        QCOMPARE(*bytes, body);

    // Expected values: 0.1, then ten steps of 0.1 + 0.07·i, that is 0.1, 0.17 … 0.73, then 0.9
    // when an answer came; 12 values in all, or 11 on a 404.
    QList<double> expected{0.1};
    for (int i = 0; i < 10; ++i)
        expected << 0.1 + 0.07 * i;
    if (reportsNinety)
        expected << 0.9;
    QCOMPARE(progress.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        QVERIFY2(qFuzzyCompare(progress[i], expected[i]), qPrintable(QString::number(i)));
    // The eleven early values come before the request is sent.
    QCOMPARE(requestsSeen.mid(0, 11), QList<int>(11, 0));
    QCOMPARE(m_backend->lastRequest().rawQuery, kCaseQuery);
}

void TestDocumentService::bulkDownloadIntoDownloads()
{
    QTemporaryDir downloads;
    Folders::setInstance(std::make_unique<FixedFolders>(downloads.path()));
    const QByteArray archive = ::archive();
    m_backend->onJson(QStringLiteral("GET"), QStringLiteral("/api/get-bulk-case-files"), 200, archive);
    // A file of the same name is never overwritten: the new one gets " (1)".
    const QString earlierPath = downloads.path() + QStringLiteral("/AB_General_Health-PA_HC1_files.zip");
    QFile earlier(earlierPath);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("old old old old old old old old");
    earlier.close();

    const auto saved = awaitTask(
        DocumentService::instance().downloadBulkCaseFilesToDownloads(kCaseType, kClaim, kCompany, {}));
    // From kCompany, kCaseType and kClaim the name is AB_General_Health-PA_HC1_files.zip: the dots
    // and the claim's slash are dropped and the space becomes an underscore. The earlier file
    // already holds that name, so " (1)" is added.
    const QString expectedPath = downloads.path() + QStringLiteral("/AB_General_Health-PA_HC1_files (1).zip");
    QCOMPARE(saved.filePath, expectedPath);
    QCOMPARE(saved.fileName, QStringLiteral("AB_General_Health-PA_HC1_files (1).zip"));
    QFile written(expectedPath);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), archive);
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    // The earlier file keeps its old contents.
    QCOMPARE(earlier.readAll(), QByteArray("old old old old old old old old"));
    QCOMPARE(m_backend->lastRequest().header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + kToken);
}

void TestDocumentService::downloadFailuresCarryTheirKind_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("error");
    // Callers branch on the kind and status columns; status is 0 when no HTTP answer arrived.
    QTest::addColumn<FailureKind>("kind");
    QTest::addColumn<int>("status");
    QTest::newRow("refused") << "refused" << "Exception: Download failed: no connection to the server (Connection refused)"
                             << FailureKind::NoConnection << 0;
    QTest::newRow("silent") << "silent" << "Exception: Download failed: the server stopped sending (time-out)"
                            << FailureKind::TimeOut << 0;
    QTest::newRow("401") << "401" << "Exception: Download failed: not signed in, or the session has expired (401)"
                         << FailureKind::SessionExpired << 401;
    QTest::newRow("403") << "403" << "Exception: Download failed: the server refused it (403): Not your claim"
                         << FailureKind::Refused << 403;
    QTest::newRow("500") << "500" << "Exception: Download failed: the server failed (500): Archive store down"
                         << FailureKind::ServerError << 500;
    QTest::newRow("html 200") << "html" << "Exception: Download failed: the server did not send a ZIP archive"
                              << FailureKind::UnexpectedAnswer << 200;
    QTest::newRow("empty 200") << "empty" << "Exception: Download failed: the server sent an empty answer"
                               << FailureKind::UnexpectedAnswer << 200;
}

// Each failure names its cause, carries its kind (code decides by it, never
// by the words) and writes nothing, not even a partial file.
void TestDocumentService::downloadFailuresCarryTheirKind()
{
    QFETCH(QString, failure);
    QFETCH(QString, error);
    QFETCH(FailureKind, kind);
    QFETCH(int, status);
    QTemporaryDir downloads;
    Folders::setInstance(std::make_unique<FixedFolders>(downloads.path()));
    const QString path = QStringLiteral("/api/get-bulk-case-files");
    if (failure == QLatin1String("refused")) {
        // Points the base URL at a port that refuses connections; resetBaseUrl makes the service
        // pick up the new value.
        Env::set(EnvFile::parse(QStringLiteral("BASE_URL=") + m_refusing.baseUrl()));
        AuthService::resetBaseUrl();
    } else if (failure == QLatin1String("silent")) {
        Clock::setIntervalScaleForTesting(0.01); // 60 s of silence wait 600 ms
        m_backend->on(QStringLiteral("GET"), path, FakeBackend::Response::silence());
    } else if (failure == QLatin1String("401")) {
        m_backend->onJson(QStringLiteral("GET"), path, 401, R"({"detail":"Not authenticated"})");
    } else if (failure == QLatin1String("403")) {
        m_backend->onJson(QStringLiteral("GET"), path, 403, R"({"message":"Not your claim"})");
    } else if (failure == QLatin1String("500")) {
        m_backend->onJson(QStringLiteral("GET"), path, 500, R"({"error":"Archive store down"})");
    } else {
        // The html and empty rows both answer 200 with text/html; the errors tell them apart by
        // the body, empty or not a ZIP.
        FakeBackend::Response page = FakeBackend::Response::json(200, failure == QLatin1String("html") ? "<html>login</html>" : "");
        page.contentType = "text/html";
        m_backend->on(QStringLiteral("GET"), path, page);
    }
    // Created after the server setup, so only notices raised by the download itself are recorded.
    const NoticeLog notices;
    const std::optional<TextException> thrown =
        taskFailure(DocumentService::instance().downloadBulkCaseFilesToDownloads(kCaseType, kClaim, kCompany, {}));
    QVERIFY(thrown);
    QCOMPARE(thrown->text(), error);
    // Only a connection that never carried the request is a lost line.
    QCOMPARE(notices.shown(),
             failure == QLatin1String("refused") ? QStringList{QStringLiteral("No internet connection")} : QStringList());
    QCOMPARE(thrown->failureKind(), kind);
    QCOMPARE(thrown->failureStatus(), status);
    // Nothing is left in downloads, not even a partial file.
    QCOMPARE(filesIn(downloads.path()), QStringList());
    // For the HTML page the log shows the body's first four bytes in hex, here those of "<htm".
    if (failure == QLatin1String("html"))
        QVERIFY(m_log->contains(QStringLiteral("📄 File signature: 0x3c 0x68 0x74 0x6d")));
}

void TestDocumentService::cutDownloadsAreIncomplete_data()
{
    QTest::addColumn<bool>("caseFile");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("error");
    const QByteArray whole = archive();
    const QByteArray half = whole.left(whole.size() / 2);
    // A chunk announced and never finished, nor the closing zero chunk.
    const QByteArray halfChunk = QByteArray::number(whole.size(), 16) + "\r\n" + half;
    const QString archiveCut = QStringLiteral("Exception: The download ended early: the archive arrived incomplete and "
                                              "was not saved. Please try again.");
    const QString fileCut = QStringLiteral("Exception: The download ended early: the file arrived incomplete and was "
                                           "not saved. Please try again.");
    // Each form of cut is tried on both the case-file path and the archive path, and the message
    // names which one was cut.
    for (const bool caseFile : {false, true}) {
        const char *what = caseFile ? "case file" : "archive";
        const QString error = caseFile ? fileCut : archiveCut;
        QTest::addRow("%s cut at half its length", what) << caseFile << FaultServer::cutAtHalf("application/zip", whole)
                                                         << error;
        QTest::addRow("%s in an unfinished chunked body", what)
            << caseFile
            << FaultServer::rawAnswer("HTTP/1.1 200 OK", {"Content-Type: application/zip", "Transfer-Encoding: chunked"},
                                      halfChunk)
            << error;
    }
}

// A body that began and broke off is an incomplete download with its own
// kind and words, not a lost connection: no "No internet connection"
// notice, and nothing of it stays.
void TestDocumentService::cutDownloadsAreIncomplete()
{
    QFETCH(bool, caseFile);
    QFETCH(QByteArray, answer);
    QFETCH(QString, error);
    QTemporaryDir folder;
    // Downloads and the temporary folder are the same directory, so one listing checks both for
    // leftovers.
    Folders::setInstance(std::make_unique<FixedFolders>(folder.path(), QString(), folder.path()));
    FaultServer server;
    server.answerWith(answer);
    test_session::pointAt(server);
    const NoticeLog notices;
    std::optional<TextException> thrown;
    if (caseFile)
        thrown = taskFailure(DocumentService::instance().getCaseFiles(kCaseType, kClaim, kCompany, QStringLiteral("a.pdf")));
    else
        thrown = taskFailure(DocumentService::instance().downloadBulkCaseFilesToDownloads(kCaseType, kClaim, kCompany, {}));
    QVERIFY2(thrown, "a cut download was taken as whole");
    QCOMPARE(thrown->text(), error);
    // A cut answer is Incomplete with status 200, because the status line arrived before the body
    // broke off.
    QCOMPARE(thrown->failureKind(), FailureKind::Incomplete);
    QCOMPARE(thrown->failureStatus(), 200);
    // No "No internet connection" notice, unlike a refused connection.
    QCOMPARE(notices.shown(), QStringList());
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

void TestDocumentService::archiveIsCheckedForItsEnd_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("saved");
    const QByteArray whole = archive();
    // A 300-byte comment moves the end record 300 bytes further from the end of the body.
    const QByteArray commented = archive(QByteArray(300, 'c'));
    QTest::newRow("whole") << whole << true;
    QTest::newRow("whole, with a comment") << commented << true;
    // The smallest whole archive: an end record alone, 22 bytes, with no entries.
    QTest::newRow("empty archive") << QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0') << true;
    const QList<ZipBytes::Entry> two{{"a.txt", "alpha"}, {"b.txt", "beta"}};
    using Zip64 = ZipBytes::Zip64;
    QTest::newRow("zip64, whole") << ZipBytes::stored(two, {.zip64 = Zip64::marked}).bytes << true;
    // Writers add the Zip64 records once the directory starts past 2 GiB,
    // while the 32-bit fields still hold the real values.
    QTest::newRow("zip64 beside real 32-bit values, whole")
        << ZipBytes::stored(two, {.comment = "made by a writer", .zip64 = Zip64::realValues}).bytes << true;
    // A self-extractor: a stub before the archive, its offsets counted from
    // the archive's start or, adjusted, from the body's.
    const QByteArray stub = QByteArray("#!/bin/sh\nexec unzip \"$0\"\n") + QByteArray(300, '\0');
    QTest::newRow("stub before the archive") << ZipBytes::stored(two, {.prefix = stub}).bytes << true;
    QTest::newRow("stub before the archive, offsets adjusted")
        << ZipBytes::stored(two, {.prefix = stub, .offsetsFromBodyStart = true}).bytes << true;
    QTest::newRow("stub before a zip64 archive")
        << ZipBytes::stored(two, {.zip64 = Zip64::realValues, .prefix = stub}).bytes << true;
    // The truncated rows: cut at half, inside the end record (last 5 bytes gone), inside the
    // comment (100 of its 300 bytes gone), and a Zip64 archive missing its final 22 bytes.
    QTest::newRow("cut at half") << whole.left(whole.size() / 2) << false;
    QTest::newRow("cut inside the end record") << whole.chopped(5) << false;
    QTest::newRow("cut inside the comment") << commented.chopped(100) << false;
    QTest::newRow("zip64, cut before its end record")
        << ZipBytes::stored(two, {.zip64 = Zip64::marked}).bytes.chopped(22) << false;
    // An archive that stores a ZIP file as its last entry, cut right after
    // that file's data: the body then ends with the inner file's own end
    // record, whose directory is not where the body's would be.
    const QByteArray inner = ZipBytes::stored({{"inner.txt", "inside"}, {"more.txt", QByteArray(500, 'm')}}).bytes;
    const ZipBytes outer = ZipBytes::stored({{"photo.jpg", QByteArray(2000, 'p')}, {"evidence.zip", inner}});
    // dataStarts.last() is where the inner archive's data begins, so adding its size ends the body
    // exactly at the inner end record.
    QTest::newRow("cut just after a stored ZIP file")
        << outer.bytes.left(outer.dataStarts.last() + inner.size()) << false;
    // When whole, the outer end record follows the inner file, and the archive is saved.
    QTest::newRow("whole, ending with a stored ZIP file") << outer.bytes << true;
    const QByteArray inner64 = ZipBytes::stored(two, {.zip64 = Zip64::realValues}).bytes;
    const ZipBytes outer64 = ZipBytes::stored({{"photo.jpg", QByteArray(2000, 'p')}, {"evidence.zip", inner64}});
    QTest::newRow("cut just after a stored Zip64 file")
        << outer64.bytes.left(outer64.dataStarts.last() + inner64.size()) << false;
}

// Whether or not the answer had a length, only the archive's own end
// record, where its central directory says, tells that it is whole: with no
// length the body ends where the connection did, and a length may be that
// of an archive already cut.
void TestDocumentService::archiveIsCheckedForItsEnd()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, saved);
    // Each body is served twice, without and with Content-Length; over HTTP/1.0 with no length the
    // body ends when the server closes.
    for (const bool withLength : {false, true}) {
        QTemporaryDir downloads;
        Folders::setInstance(std::make_unique<FixedFolders>(downloads.path()));
        QList<QByteArray> headers{"Content-Type: application/zip"};
        if (withLength)
            headers << "Content-Length: " + QByteArray::number(body.size());
        FaultServer server;
        server.answerWith(FaultServer::rawAnswer("HTTP/1.0 200 OK", headers, body));
        test_session::pointAt(server);
        auto downloading = DocumentService::instance().downloadBulkCaseFilesToDownloads(kCaseType, kClaim, kCompany, {});
        if (!saved) {
            const std::optional<TextException> thrown = taskFailure(std::move(downloading));
            QVERIFY2(thrown, withLength ? "a truncated archive with a length was saved" : "a truncated archive was saved");
            QCOMPARE(thrown->text(), QStringLiteral("Exception: The download ended early: the archive arrived incomplete "
                                                    "and was not saved. Please try again."));
            QCOMPARE(thrown->failureKind(), FailureKind::Incomplete);
            QCOMPARE(filesIn(downloads.path()), QStringList());
            // After a row that must be refused, the loop moves on to the other length setting.
            continue;
        }
        std::optional<DocumentService::SavedArchive> archiveSaved;
        try {
            archiveSaved = awaitTask(std::move(downloading));
        } catch (const TextException &e) {
            // A whole archive that is refused fails the test and shows the thrown text.
            QFAIL(qPrintable(QStringLiteral("a whole archive was refused: ") + e.text()));
        }
        QFile file(archiveSaved->filePath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), body);
        // Exactly one file remains, the one named in the result.
        QCOMPARE(filesIn(downloads.path()), QStringList{archiveSaved->fileName});
    }
}

void TestDocumentService::saveArchiveFailures()
{
    QTemporaryDir root;
    // An empty body fails before any file is written.
    QCOMPARE(VELMO_ERROR_TEXT(DocumentService::saveArchive(QByteArray(), root.path(), kCompany, kCaseType, kClaim)),
             QStringLiteral("Exception: No data received from server or empty response"));
    // A folder that cannot hold files: below a plain file.
    QFile blocker(root.path() + QStringLiteral("/plain"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The folder given is a plain file, so any write below it fails.
    const QString error = VELMO_ERROR_TEXT(
        DocumentService::saveArchive(zipBytes(3, 4), blocker.fileName(), kCompany, kCaseType, kClaim));
    QVERIFY2(error.startsWith(QStringLiteral("Exception: Failed to write file: ")), qPrintable(error));
    // Names from the claim never leave the folder.
    const auto saved = DocumentService::saveArchive(zipBytes(3, 4), root.path(), QStringLiteral("../../x"),
                                                    QStringLiteral("/etc"), QStringLiteral(".."));
    // "../../x", "/etc" and ".." lose their dots and slashes, leaving "x", "etc" and an empty
    // claim, joined as x_etc__files.zip inside root.
    QCOMPARE(saved.filePath, root.path() + QStringLiteral("/x_etc__files.zip"));
}

void TestDocumentService::oneDownloadPerArchiveAtATime()
{
    // Whichever page starts it: while a claim's archive streams, a second
    // download of it is refused; another claim's is not held up.
    QTemporaryDir downloads;
    Folders::setInstance(std::make_unique<FixedFolders>(downloads.path()));
    FakeBackend::Response slow = FakeBackend::Response::json(200, archive());
    // The 400 ms delay keeps the first download open while the other calls run.
    slow.delay = std::chrono::milliseconds(400);
    m_backend->on(QStringLiteral("GET"), QStringLiteral("/api/get-bulk-case-files"), slow);
    // The service is one shared instance, so its busy marks persist across calls and must clear
    // once a download ends.
    auto &service = DocumentService::instance();

    auto first = service.downloadBulkCaseFilesToDownloads(kCaseType, kClaim, kCompany, {});
    // The claim is marked busy as soon as the download starts, before it is awaited.
    QVERIFY(DocumentService::isDownloadingArchive(kCaseType, kClaim, kCompany));
    QVERIFY(!DocumentService::isDownloadingArchive(kCaseType, QStringLiteral("HC/2"), kCompany));
    // The repeat fails at once with this text and sends no request, as the final count of 3 shows.
    QCOMPARE(VELMO_ERROR_TEXT(awaitTask(service.downloadBulkCaseFilesToDownloads(kCaseType, kClaim, kCompany, {}))),
             QStringLiteral("Exception: These documents are already downloading"));
    // Another claim goes through while the first is still waiting on its delay.
    const auto other = awaitTask(service.downloadBulkCaseFilesToDownloads(kCaseType, QStringLiteral("HC/2"), kCompany, {}));
    QCOMPARE(other.fileName, QStringLiteral("AB_General_Health-PA_HC2_files.zip"));
    const auto saved = awaitTask(std::move(first));
    QCOMPARE(saved.fileName, QStringLiteral("AB_General_Health-PA_HC1_files.zip"));
    // Once the first download finishes, its claim is no longer marked busy.
    QVERIFY(!DocumentService::isDownloadingArchive(kCaseType, kClaim, kCompany));
    // Once it ended, the claim's archive can be fetched again (and is kept apart).
    const auto again = awaitTask(service.downloadBulkCaseFilesToDownloads(kCaseType, kClaim, kCompany, {}));
    // The plain name already exists from the first download, so " (1)" is added.
    QCOMPARE(again.fileName, QStringLiteral("AB_General_Health-PA_HC1_files (1).zip"));
    // Three requests: the first, the other claim and the repeat after it ended; the refused repeat
    // sent none.
    QCOMPARE(m_backend->requestCount(), 3);
}

// The guard is the claim, not the file name: "C/1" and "C1" reduce to one
// name, and each is saved, the second as " (1)".
void TestDocumentService::claimsSharingAFileNameDownloadSideBySide()
{
    QTemporaryDir downloads;
    Folders::setInstance(std::make_unique<FixedFolders>(downloads.path()));
    FakeBackend::Response slow = FakeBackend::Response::json(200, archive());
    slow.contentType = "application/zip";
    slow.delay = std::chrono::milliseconds(300);
    m_backend->on(QStringLiteral("GET"), QStringLiteral("/api/get-bulk-case-files"), slow);
    auto &service = DocumentService::instance();

    auto slashed = service.downloadBulkCaseFilesToDownloads(kCaseType, QStringLiteral("C/1"), kCompany, {});
    QVERIFY(DocumentService::isDownloadingArchive(kCaseType, QStringLiteral("C/1"), kCompany));
    // The busy mark follows the claim value, so "C1" stays free while "C/1" downloads.
    QVERIFY(!DocumentService::isDownloadingArchive(kCaseType, QStringLiteral("C1"), kCompany));
    auto plain = service.downloadBulkCaseFilesToDownloads(kCaseType, QStringLiteral("C1"), kCompany, {});
    QVERIFY(DocumentService::isDownloadingArchive(kCaseType, QStringLiteral("C1"), kCompany));
    // Both requests reach the backend before either is awaited, so the two downloads truly
    // overlap.
    QVERIFY(m_backend->waitForRequests(2));
    const auto first = awaitTask(std::move(slashed));
    const auto second = awaitTask(std::move(plain));
    // Which download takes the plain name depends on which finishes first. Sorting makes the check
    // independent of that order, and " (1)" sorts first because a space comes before ".".
    const QStringList names{QStringLiteral("AB_General_Health-PA_C1_files (1).zip"),
                            QStringLiteral("AB_General_Health-PA_C1_files.zip")};
    QStringList saved{first.fileName, second.fileName};
    saved.sort();
    QCOMPARE(saved, names);
    QCOMPARE(filesIn(downloads.path()), names);
    const auto queries = m_backend->requestsTo(QStringLiteral("GET"), QStringLiteral("/api/get-bulk-case-files"));
    QStringList claims;
    for (const auto &request : queries)
        claims << *request.queryValue(QStringLiteral("claim_number"));
    claims.sort();
    // Each claim is sent as given, with the slash kept in the query value.
    QCOMPARE(claims, (QStringList{QStringLiteral("C/1"), QStringLiteral("C1")}));
}

QTEST_MAIN(TestDocumentService)
#include "tst_document_service.moc"
