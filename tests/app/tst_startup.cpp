#include "app/startup.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
void write(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}
} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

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
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
