#include "data/services/auth_service.h"
#include "data/services/document_service.h"
#include "platform/clock.h"
#include "platform/env_file.h"
#include "platform/folders.h"
#include "platform/preferences.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/log_capture.h"
#include "support/test_session.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString kToken = QStringLiteral("doc-TOKEN-5");
const QString kCompany = QStringLiteral("A.B. General");
const QString kCaseType = QStringLiteral("Health-PA");
const QString kClaim = QStringLiteral("HC/1");
const QString kCaseQuery = QStringLiteral("company_name=A.B.+General&case_type=Health-PA&claim_number=HC%2F1");

QByteArray zipBytes(char third, char fourth)
{
    QByteArray bytes("PK");
    bytes.append(third).append(fourth).append(QByteArray(18, '\0'));
    return bytes;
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
    void bulkDownload_data();
    void bulkDownload();
    void bulkDownloadIntoDownloads();
    void notAnArchiveWritesNothing_data();
    void notAnArchiveWritesNothing();
    void saveArchiveFailures();
    void oneDownloadPerArchiveAtATime();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<FakeBackend> m_backend;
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
    Folders::setInstance(nullptr);
    AuthService::instance().setSessionForTesting(std::nullopt, std::nullopt);
}

void TestDocumentService::filesList_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("files") << 200
                           << QByteArray(R"({"files":[{"file_name":"a.pdf","file_path":"x/a.pdf"},)"
                                         R"({"fileName":"b.mp3","filePath":"x/b.mp3"},{}],"count":3})")
                           << QStringList{"a.pdf -> x/a.pdf", "b.mp3 -> x/b.mp3", " -> "};
    QTest::newRow("malformed entries skipped")
        << 200 << QByteArray(R"({"files":[7,{"file_name":1},{"file_name":"c.mp4","file_path":"y"}]})")
        << QStringList{"c.mp4 -> y"};
    QTest::newRow("empty list") << 200 << QByteArray(R"({"files":[]})") << QStringList{};
    QTest::newRow("no files member") << 200 << QByteArray(R"({"ok":true})") << QStringList{};
    QTest::newRow("files not a list") << 200 << QByteArray(R"({"files":{"a":1}})") << QStringList{};
    QTest::newRow("array reply") << 200 << QByteArray(R"([{"file_name":"a"}])") << QStringList{};
    QTest::newRow("not found") << 404 << QByteArray(R"({"detail":"x"})") << QStringList{};
}

void TestDocumentService::filesList()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, expected);
    m_backend->onJson(QStringLiteral("GET"), QStringLiteral("/api/get-uploaded-files-list"), status, body);
    const auto files = awaitTask(DocumentService::instance().getUploadedFilesList(kCaseType, kClaim, kCompany));
    QStringList got;
    for (const auto &file : files)
        got << file.fileName + QStringLiteral(" -> ") + file.filePath;
    QCOMPARE(got, expected);
    const auto request = m_backend->lastRequest();
    QCOMPARE(request.rawQuery, kCaseQuery);
    QCOMPARE(request.header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + kToken);
}

void TestDocumentService::singleFile_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("returned");
    QTest::newRow("binary 200") << 200 << QByteArray("%PDF-\x00\xff\x01", 8) << true;
    QTest::newRow("empty 200") << 200 << QByteArray() << true;
    QTest::newRow("404") << 404 << QByteArray(R"({"detail":"gone"})") << false;
    QTest::newRow("500") << 500 << QByteArray("oops") << false;
}

void TestDocumentService::singleFile()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, returned);
    FakeBackend::Response response = FakeBackend::Response::json(status, body);
    response.contentType = "application/octet-stream";
    m_backend->on(QStringLiteral("GET"), QStringLiteral("/api/get-case-files"), response);
    const auto bytes = awaitTask(
        DocumentService::instance().getCaseFiles(kCaseType, kClaim, kCompany, QStringLiteral("My report.pdf")));
    QCOMPARE(bytes.has_value(), returned);
    if (returned)
        QCOMPARE(*bytes, body);
    QCOMPARE(m_backend->lastRequest().rawQuery, kCaseQuery + QStringLiteral("&file_name=My+report.pdf"));
}

void TestDocumentService::bulkDownload_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("returned");
    QTest::addColumn<bool>("reportsNinety");
    QTest::newRow("local file header") << 200 << zipBytes(3, 4) << true << true;
    QTest::newRow("empty archive") << 200 << zipBytes(5, 6) << true << true;
    QTest::newRow("mixed signature sets") << 200 << zipBytes(3, 8) << true << true;
    QTest::newRow("html error page with 200") << 200 << QByteArray("<html>error</html>") << false << true;
    QTest::newRow("three bytes") << 200 << QByteArray("PK\x03") << false << true;
    QTest::newRow("empty body") << 200 << QByteArray() << false << true;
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
    auto onProgress = [&](double value) {
        progress << value;
        requestsSeen << m_backend->requestCount();
    };
    const auto bytes = awaitTask(
        DocumentService::instance().downloadBulkCaseFilesWithProgress(kCaseType, kClaim, kCompany, onProgress));
    QCOMPARE(bytes.has_value(), returned);
    if (returned)
        QCOMPARE(*bytes, body);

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
    const QByteArray archive = zipBytes(3, 4) + QByteArray("payload");
    m_backend->onJson(QStringLiteral("GET"), QStringLiteral("/api/get-bulk-case-files"), 200, archive);
    // A file of the same name is never overwritten: the new one gets " (1)".
    const QString earlierPath = downloads.path() + QStringLiteral("/AB_General_Health-PA_HC1_files.zip");
    QFile earlier(earlierPath);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("old old old old old old old old");
    earlier.close();

    const auto saved = awaitTask(
        DocumentService::instance().downloadBulkCaseFilesToDownloads(kCaseType, kClaim, kCompany, {}));
    const QString expectedPath = downloads.path() + QStringLiteral("/AB_General_Health-PA_HC1_files (1).zip");
    QCOMPARE(saved.filePath, expectedPath);
    QCOMPARE(saved.fileName, QStringLiteral("AB_General_Health-PA_HC1_files (1).zip"));
    QFile written(expectedPath);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), archive);
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("old old old old old old old old"));
    QCOMPARE(m_backend->lastRequest().header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + kToken);
}

void TestDocumentService::notAnArchiveWritesNothing_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("error");
    QTest::newRow("refused") << "refused" << "Exception: Download failed: no connection to the server (Connection refused)";
    QTest::newRow("silent") << "silent" << "Exception: Download failed: the server stopped sending (time-out)";
    QTest::newRow("401") << "401" << "Exception: Download failed: not signed in, or the session has expired (401)";
    QTest::newRow("500") << "500" << "Exception: Download failed: the server failed (500): Archive store down";
    QTest::newRow("html 200") << "html" << "Exception: Download failed: the server did not send a ZIP archive";
    QTest::newRow("empty 200") << "empty" << "Exception: Download failed: the server sent an empty answer";
}

// Each failure names its cause and writes nothing, not even a partial file.
void TestDocumentService::notAnArchiveWritesNothing()
{
    QFETCH(QString, failure);
    QFETCH(QString, error);
    QTemporaryDir downloads;
    Folders::setInstance(std::make_unique<FixedFolders>(downloads.path()));
    const QString path = QStringLiteral("/api/get-bulk-case-files");
    if (failure == QLatin1String("refused")) {
        Env::set(EnvFile::parse(QStringLiteral("BASE_URL=http://127.0.0.1:%1").arg(FakeBackend::unusedPort())));
        AuthService::resetBaseUrl();
    } else if (failure == QLatin1String("silent")) {
        Clock::setIntervalScaleForTesting(0.01); // 60 s of silence wait 600 ms
        m_backend->on(QStringLiteral("GET"), path, FakeBackend::Response::silence());
    } else if (failure == QLatin1String("401")) {
        m_backend->onJson(QStringLiteral("GET"), path, 401, R"({"detail":"Not authenticated"})");
    } else if (failure == QLatin1String("500")) {
        m_backend->onJson(QStringLiteral("GET"), path, 500, R"({"error":"Archive store down"})");
    } else {
        FakeBackend::Response page = FakeBackend::Response::json(200, failure == QLatin1String("html") ? "<html>login</html>" : "");
        page.contentType = "text/html";
        m_backend->on(QStringLiteral("GET"), path, page);
    }
    QCOMPARE(VELMO_ERROR_TEXT(awaitTask(
                 DocumentService::instance().downloadBulkCaseFilesToDownloads(kCaseType, kClaim, kCompany, {}))),
             error);
    QVERIFY(QDir(downloads.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    if (failure == QLatin1String("html"))
        QVERIFY(m_log->contains(QStringLiteral("📄 File signature: 0x3c 0x68 0x74 0x6d")));
}

void TestDocumentService::saveArchiveFailures()
{
    QTemporaryDir root;
    QCOMPARE(VELMO_ERROR_TEXT(DocumentService::saveArchive(QByteArray(), root.path(), kCompany, kCaseType, kClaim)),
             QStringLiteral("Exception: No data received from server or empty response"));
    // A folder that cannot hold files: below a plain file.
    QFile blocker(root.path() + QStringLiteral("/plain"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString error = VELMO_ERROR_TEXT(
        DocumentService::saveArchive(zipBytes(3, 4), blocker.fileName(), kCompany, kCaseType, kClaim));
    QVERIFY2(error.startsWith(QStringLiteral("Exception: Failed to write file: ")), qPrintable(error));
    // Names from the claim never leave the folder.
    const auto saved = DocumentService::saveArchive(zipBytes(3, 4), root.path(), QStringLiteral("../../x"),
                                                    QStringLiteral("/etc"), QStringLiteral(".."));
    QCOMPARE(saved.filePath, root.path() + QStringLiteral("/x_etc__files.zip"));
}

void TestDocumentService::oneDownloadPerArchiveAtATime()
{
    // Whichever page starts it: while a claim's archive streams, a second
    // download of it is refused; another claim's is not held up.
    QTemporaryDir downloads;
    Folders::setInstance(std::make_unique<FixedFolders>(downloads.path()));
    FakeBackend::Response slow = FakeBackend::Response::json(200, zipBytes(3, 4) + QByteArray("payload"));
    slow.delay = std::chrono::milliseconds(400);
    m_backend->on(QStringLiteral("GET"), QStringLiteral("/api/get-bulk-case-files"), slow);
    auto &service = DocumentService::instance();

    auto first = service.downloadBulkCaseFilesToDownloads(kCaseType, kClaim, kCompany, {});
    QVERIFY(DocumentService::isDownloadingArchive(kCaseType, kClaim, kCompany));
    QVERIFY(!DocumentService::isDownloadingArchive(kCaseType, QStringLiteral("HC/2"), kCompany));
    QCOMPARE(VELMO_ERROR_TEXT(awaitTask(service.downloadBulkCaseFilesToDownloads(kCaseType, kClaim, kCompany, {}))),
             QStringLiteral("Exception: These documents are already downloading"));
    const auto other = awaitTask(service.downloadBulkCaseFilesToDownloads(kCaseType, QStringLiteral("HC/2"), kCompany, {}));
    QCOMPARE(other.fileName, QStringLiteral("AB_General_Health-PA_HC2_files.zip"));
    const auto saved = awaitTask(std::move(first));
    QCOMPARE(saved.fileName, QStringLiteral("AB_General_Health-PA_HC1_files.zip"));
    QVERIFY(!DocumentService::isDownloadingArchive(kCaseType, kClaim, kCompany));
    // Once it ended, the claim's archive can be fetched again (and is kept apart).
    const auto again = awaitTask(service.downloadBulkCaseFilesToDownloads(kCaseType, kClaim, kCompany, {}));
    QCOMPARE(again.fileName, QStringLiteral("AB_General_Health-PA_HC1_files (1).zip"));
    QCOMPARE(m_backend->requestCount(), 3);
}

QTEST_MAIN(TestDocumentService)
#include "tst_document_service.moc"
