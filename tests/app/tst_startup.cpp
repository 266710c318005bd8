#include "app/startup.h"
#include "data/services/auth_service.h"
#include "data/services/document_service.h"
#include "platform/folders.h"
#include "platform/running_transfers.h"
#include "platform/saving_sink.h"
#include "platform/temporary_copy.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/test_session.h"
#include "support/zip_bytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/time.h>

namespace {
void write(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Every file under `folder`, hidden ones and those in sub-folders too.
QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    return files;
}

// Last changed two hours ago: what a run long gone left.
void makeOld(const QString &path)
{
    timeval times[2]{};
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= 2 * 3600;
    times[1] = times[0];
    QVERIFY2(::utimes(QFile::encodeName(path).constData(), times) == 0, qPrintable(path));
}
} // namespace

class TestStartup : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        test_session::useTestPreferences(m_dir);
        // As main() does.
        Startup::endTransfersOnQuit();
    }

    void cleanup() { Folders::setInstance(nullptr); }

    void envIsLookedForInTheWorkingFolderThenBesideTheProgram()
    {
        const QStringList both = Startup::envCandidates(QStringLiteral("/work/run"), QStringLiteral("/opt/velmo/bin"));
        QCOMPARE(both, (QStringList{"/work/run/.env", "/opt/velmo/bin/.env"}));
        QCOMPARE(Startup::envCandidates(QStringLiteral("/opt/a"), QStringLiteral("/opt/a/")).size(), 1);
    }

    void onlyAnEmptyFileStopsStartUp_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("starts");
        QTest::newRow("empty file") << QByteArray() << false;
        QTest::newRow("comments only") << QByteArray("# nothing yet\n") << false;
        // The sign-in screen reports the missing address when Login is pressed.
        QTest::newRow("no base url") << QByteArray("APPOINTMENT_TOKEN=abc\n") << true;
        QTest::newRow("blank base url") << QByteArray("BASE_URL=\nAPPOINTMENT_TOKEN=abc\n") << true;
    }
    void onlyAnEmptyFileStopsStartUp()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, starts);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral(".env"));
        write(path, content);
        const auto result = Startup::loadEnv({path});
        QCOMPARE(result.env.has_value(), starts);
        if (starts) {
            QVERIFY(result.error.isEmpty());
            QCOMPARE(result.env->value(QStringLiteral("APPOINTMENT_TOKEN")), QStringLiteral("abc"));
            return;
        }
        QVERIFY2(result.error.contains(QStringLiteral("is empty")), qPrintable(result.error));
        QVERIFY(result.error.contains(path));
        QVERIFY(result.error.contains(QStringLiteral("BASE_URL")));
    }

    void missingFileNamesWhereItLooked()
    {
        QTemporaryDir dir;
        const QStringList candidates = Startup::envCandidates(dir.filePath(QStringLiteral("a")), dir.filePath(QStringLiteral("b")));
        const auto result = Startup::loadEnv(candidates);
        QVERIFY(!result.env);
        QVERIFY(result.error.contains(QStringLiteral(".env was not found")));
        QVERIFY(result.error.contains(candidates.first()) && result.error.contains(candidates.last()));
        QVERIFY(result.error.contains(QStringLiteral("BASE_URL")));
    }

    void firstExistingFileWins()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("cwd"));
        QDir(dir.path()).mkpath(QStringLiteral("bin"));
        write(dir.filePath(QStringLiteral("bin/.env")), "BASE_URL=http://beside.example\n");
        const QStringList candidates = Startup::envCandidates(dir.filePath(QStringLiteral("cwd")), dir.filePath(QStringLiteral("bin")));
        auto result = Startup::loadEnv(candidates);
        QVERIFY(result.env);
        QCOMPARE(result.env->value(QStringLiteral("BASE_URL")), QStringLiteral("http://beside.example"));
        write(dir.filePath(QStringLiteral("cwd/.env")), "BASE_URL=http://working.example\nUPDATE_FEED_URL=http://u/updates/app-archive.json\n");
        result = Startup::loadEnv(candidates);
        QCOMPARE(result.env->value(QStringLiteral("BASE_URL")), QStringLiteral("http://working.example"));
        QVERIFY(result.error.isEmpty());
    }

    void quitLeavesNoPartialFile_data()
    {
        QTest::addColumn<bool>("caseFile");
        QTest::newRow("the claim's archive into Downloads") << false;
        QTest::newRow("a case file into its private preview folder") << true;
    }

    // Quitting while a download runs: the app's quit path (aboutToQuit, as
    // the event loop of main() ends) ends it, and its partial file goes.
    // Cut off there, the transfer itself never resumes to remove it.
    void quitLeavesNoPartialFile()
    {
        QFETCH(bool, caseFile);
        QTemporaryDir root;
        const QString downloads = root.filePath(QStringLiteral("Downloads"));
        const QString temporary = root.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(downloads) && QDir().mkpath(temporary));
        Folders::setInstance(std::make_unique<FixedFolders>(downloads, QString(), temporary));
        FakeBackend backend;
        // A slow, steady line: five seconds for the whole body.
        FakeBackend::Response slow = FakeBackend::Response::json(200, ZipBytes::ofSize(256 * 1024));
        slow.contentType = "application/zip";
        slow.chunks = 50;
        slow.chunkDelay = std::chrono::milliseconds(100);
        backend.on(QStringLiteral("GET"), caseFile ? QStringLiteral("/api/get-case-files") : QStringLiteral("/api/get-bulk-case-files"), slow);
        test_session::pointAt(backend);
        AuthService::instance().setSessionForTesting(Auth{}, QStringLiteral("quit-token"));
        auto &service = DocumentService::instance();
        const QString caseType = QStringLiteral("Health-PA");
        const QString claim = QStringLiteral("HC/9");
        const QString company = QStringLiteral("A.B. General");
        std::optional<QCoro::Task<std::optional<TemporaryCopy>>> fetching;
        std::optional<QCoro::Task<DocumentService::SavedArchive>> downloading;
        if (caseFile)
            fetching = service.getCaseFiles(caseType, claim, company, QStringLiteral("scan.pdf"));
        else
            downloading = service.downloadBulkCaseFilesToDownloads(caseType, claim, company, {});
        // Under way: the request is out, its file or folder made.
        QVERIFY(backend.waitForRequests(1));
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        QCoreApplication::exec();
        // Nothing left by the time the process would end.
        QCOMPARE(filesUnder(downloads), QStringList());
        QCOMPARE(QDir(temporary).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        // Ended: it fails instead of saving a file after all.
        if (caseFile)
            QVERIFY(!awaitTask(std::move(*fetching)));
        else
            QVERIFY(taskFailure(std::move(*downloading)));
        QCOMPARE(filesUnder(root.path()), QStringList());
        AuthService::instance().setSessionForTesting(std::nullopt, std::nullopt);
    }

    // At start-up the app removes what its earlier runs left: partial files
    // of its own names where downloads go, its own old preview folders.
    // Nothing else: not a user's file, not another program's, not what a
    // running instance is writing or showing.
    void startUpSweepsOnlyItsOwnLeftovers()
    {
        QTemporaryDir root;
        const QString downloads = root.filePath(QStringLiteral("Downloads"));
        const QString documents = root.filePath(QStringLiteral("Documents"));
        const QString temporary = root.filePath(QStringLiteral("tmp"));
        const QString outside = root.filePath(QStringLiteral("outside"));
        for (const QString &folder : {downloads, documents, temporary, outside})
            QVERIFY(QDir().mkpath(folder));
        Folders::setInstance(std::make_unique<FixedFolders>(downloads, documents, temporary));

        // Partial files of today's name and of earlier builds', each with
        // the six letters or digits of its template; the preview folder last.
        const QStringList swept{downloads + QStringLiteral("/.download-velmo-Ab12Cd.part"),
                                downloads + QStringLiteral("/.download-Ab12Cd.part"),
                                documents + QStringLiteral("/.download-velmo-Qw3rTy.part"),
                                temporary + QStringLiteral("/velmo-preview-a1B2c3")};
        const QStringList kept{downloads + QStringLiteral("/report.pdf"),
                               downloads + QStringLiteral("/holiday.download-velmo-x1Y2z3.part"),
                               downloads + QStringLiteral("/.download-velmo-x1Y2z3.part.zip"),
                               downloads + QStringLiteral("/download-velmo-x1Y2z3.part"),
                               temporary + QStringLiteral("/other-app-a1B2c3/cache.bin"),
                               temporary + QStringLiteral("/velmo-preview-notes/mine.txt"),
                               outside + QStringLiteral("/target.txt"),
                               // Another program's partial files, however old.
                               downloads + QStringLiteral("/.download-foo.part"),
                               downloads + QStringLiteral("/.download-Ab12C.part"),
                               downloads + QStringLiteral("/.download-Ab12Cde.part"),
                               downloads + QStringLiteral("/.download-velmo-x.part")};
        for (const QString &file : kept)
            QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QVERIFY(QDir().mkpath(swept.last()));
        for (const QString &file : swept.mid(0, swept.size() - 1) + kept)
            write(file, "bytes");
        write(swept.last() + QStringLiteral("/scan.pdf"), "%PDF");
        // A link of our name is not followed, nor is what it points at removed.
        const QString link = downloads + QStringLiteral("/.download-velmo-L1nkEd.part");
        QVERIFY(QFile::link(outside + QStringLiteral("/target.txt"), link));
        // Made just now: a transfer that may not have taken its lock yet.
        const QString fresh = downloads + QStringLiteral("/.download-velmo-FrEsH1.part");
        write(fresh, "just begun");
        // In use by a running instance, however old they look: a partial file
        // that holds the lock SavingSink takes, a preview that is open.
        SavingSink running(downloads + QStringLiteral("/claim.zip"));
        QVERIFY(running.start());
        const QString inUse = downloads + QStringLiteral("/.download-velmo-Bu5y01.part");
        write(inUse, "being written");
        QFile held(inUse);
        QVERIFY(held.open(QIODevice::ReadOnly));
        QVERIFY(RunningTransfers::holdInUse(held.handle()));
        const TemporaryCopy shown = TemporaryCopy::create(QStringLiteral("shown.pdf"));
        QVERIFY(!shown.isNull());
        write(shown.path(), "%PDF");
        const QStringList busy{inUse, QFileInfo(shown.path()).path()};
        for (const QString &path : swept + kept + busy)
            makeOld(path);
        for (const QString &folder : {QFileInfo(kept.at(4)).path(), QFileInfo(kept.at(5)).path()})
            makeOld(folder);

        QStringList removed = Startup::sweepLeftovers();
        removed.sort();
        QStringList expected = swept;
        expected.sort();
        QCOMPARE(removed, expected);
        for (const QString &path : swept)
            QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
        for (const QString &path : kept + busy + QStringList{fresh, shown.path()})
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        QVERIFY(QFileInfo(link).isSymLink());
        running.discard();
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
