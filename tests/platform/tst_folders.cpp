/*
 * Tests how the downloads folder is chosen. A FixedFolders creates the downloads folder it is
 * given. When that folder is missing or cannot be made, it falls back to the documents folder or
 * to a private one, and never to the temporary folder. QStandardPaths test mode keeps the real
 * lookup away from the user's own folders, and cleanup resets the shared instance after each test.
 */
#include "platform/folders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestFolders : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Runs after every test, so a replaced instance never carries over into the next one.
    void cleanup() { Folders::setInstance(nullptr); }

    void downloadsFolderIsCreated();
    void fallbackWhenNoDownloads_data();
    void fallbackWhenNoDownloads();
    void fallbackWhenDownloadsCannotBeCreated();
    void instanceCanBeReplaced();
};

void TestFolders::downloadsFolderIsCreated()
{
    QTemporaryDir root;
    const QString downloads = root.path() + QStringLiteral("/Downloads");
    FixedFolders folders(downloads);
    QCOMPARE(folders.downloads(), downloads);
    QVERIFY(QFileInfo(downloads).isDir());
}

void TestFolders::fallbackWhenNoDownloads_data()
{
    QTest::addColumn<int>("fallback");
    QTest::addColumn<QString>("expectedSub");
    // Stored as int and cast back in the test, so the column needs no registered enum type.
    QTest::newRow("documents") << int(Folders::Fallback::Documents) << "docs";
    QTest::newRow("private") << int(Folders::Fallback::Private) << "private";
}

void TestFolders::fallbackWhenNoDownloads()
{
    QFETCH(int, fallback);
    QFETCH(QString, expectedSub);
    QTemporaryDir root;
    // No downloads path is given, and the other three are separate subfolders of one root, so the
    // returned path shows which one was chosen.
    FixedFolders folders(QString(), root.path() + QStringLiteral("/docs"), root.path() + QStringLiteral("/tmp"),
                         root.path() + QStringLiteral("/private"));
    // Both documents and private could be made here; only the fallback argument decides, giving
    // root/docs for Documents and root/private for Private.
    QCOMPARE(folders.downloads(static_cast<Folders::Fallback>(fallback)), root.path() + QLatin1Char('/') + expectedSub);
    if (expectedSub == QLatin1String("private")) {
        // Only its owner can open it, never the shared temporary folder.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        // Any group or other permission bit on the folder fails this check; the owner bits are not
        // examined.
        QVERIFY(!(QFile::permissions(root.path() + QStringLiteral("/private")) & others));
    }
}

void TestFolders::fallbackWhenDownloadsCannotBeCreated()
{
    QTemporaryDir root;
    // A file where the folder should be: the folder cannot be made.
    QFile blocker(root.path() + QStringLiteral("/blocked"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // blocked is a plain file, so blocked/Downloads cannot be created and the default fallback
    // gives the documents folder.
    FixedFolders folders(blocker.fileName() + QStringLiteral("/Downloads"), root.path() + QStringLiteral("/docs"));
    QCOMPARE(folders.downloads(), root.path() + QStringLiteral("/docs"));

    // Neither Downloads nor Documents: the private folder, not /tmp.
    FixedFolders none(blocker.fileName() + QStringLiteral("/Downloads"), blocker.fileName() + QStringLiteral("/docs"),
                      root.path() + QStringLiteral("/tmp"), root.path() + QStringLiteral("/private"));
    // The documents path also sits under the file, so it fails too, and the default fallback goes
    // on to the private folder rather than tmp.
    QCOMPARE(none.downloads(), root.path() + QStringLiteral("/private"));
}

void TestFolders::instanceCanBeReplaced()
{
    QTemporaryDir root;
    Folders::setInstance(std::make_unique<FixedFolders>(root.path()));
    // Compared with cleanPath, so the replaced instance must answer the path in cleaned form.
    QCOMPARE(Folders::instance().downloads(), QDir::cleanPath(root.path()));
    // nullptr returns instance() to the real lookup, which test mode keeps in test locations.
    Folders::setInstance(nullptr);
    // The real lookup answers some existing folder.
    QVERIFY(QFileInfo(Folders::instance().downloads()).isDir());
}

QTEST_GUILESS_MAIN(TestFolders)
#include "tst_folders.moc"
