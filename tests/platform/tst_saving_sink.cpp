/*
 * Checks SavingSink, which writes a download to a temporary file and on commit moves it to the
 * wanted name or a free numbered variant, never over an existing file. placeAtFreeName does that
 * move by itself and is run here from several threads at once. Discarding, or destroying the sink
 * without a commit, removes the temporary file.
 */
#include "platform/saving_sink.h"

#include <QDir>
#include <QSet>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <QFuture>

#include <optional>

class TestSavingSink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void concurrentPlacementsKeepEveryFile();
    void fileAppearingMidDownloadIsKept();
    void discardLeavesNothing();
    void takenLongNameGetsANumberThatFits();

private:
    // Returns a marker instead of an empty array when the file cannot be opened, so a missing file
    // never compares equal to empty content.
    static QByteArray contentOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
};

void TestSavingSink::concurrentPlacementsKeepEveryFile()
{
    // Eight files finishing at the same moment under one name: each claims
    // its own, none replaces another.
    QTemporaryDir dir;
    const QString wanted = dir.filePath(QStringLiteral("ACME_OD_12_files.zip"));
    constexpr int kCount = 8;
    QList<QFuture<std::optional<QString>>> placing;
    for (int i = 0; i < kCount; ++i) {
        const QString temporary = dir.filePath(QStringLiteral(".part-%1").arg(i));
        QFile file(temporary);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(i));
        file.close();
        // The lambda copies both paths because it runs on a pool thread after this loop iteration
        // has ended.
        placing << QtConcurrent::run([temporary, wanted] { return SavingSink::placeAtFreeName(temporary, wanted); });
    }
    QSet<QString> taken;
    QSet<QByteArray> contents;
    for (auto &future : placing) {
        const std::optional<QString> path = future.result();
        QVERIFY(path);
        taken.insert(*path);
        // Each temporary holds its own index, so eight distinct contents show that no placement
        // overwrote another.
        contents.insert(contentOf(*path));
    }
    QCOMPARE(taken.size(), kCount);
    QCOMPARE(contents.size(), kCount);
    QVERIFY(taken.contains(wanted));
    // Eight claimants take the wanted name and seven numbered ones, so the highest number expected
    // is (7).
    QVERIFY(taken.contains(dir.filePath(QStringLiteral("ACME_OD_12_files (7).zip"))));
    // No temporary file is left over.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).size(), kCount);
}

void TestSavingSink::fileAppearingMidDownloadIsKept()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("velmo-1.2.0.exe"));
    SavingSink sink(target, SavingSink::Checksum::sha256);
    // The target is still free at start(), and the clash appears only before commit, so commit
    // must check the name again.
    QVERIFY(sink.start());
    QCOMPARE(sink.write("new bytes"), qint64(9));
    {
        // Made by someone else while the download ran.
        QFile other(target);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("theirs");
    }
    QVERIFY(sink.commit());
    // The other writer's file stays as it was, and the download takes (1).
    QCOMPARE(contentOf(target), QByteArray("theirs"));
    QCOMPARE(sink.finalPath(), dir.filePath(QStringLiteral("velmo-1.2.0 (1).exe")));
    QCOMPARE(contentOf(sink.finalPath()), QByteArray("new bytes"));
    // The placed file must be readable by other users.
    QCOMPARE(QFile(sink.finalPath()).permissions() & QFileDevice::ReadOther, QFileDevice::ReadOther);
}

void TestSavingSink::discardLeavesNothing()
{
    QTemporaryDir dir;
    {
        SavingSink sink(dir.filePath(QStringLiteral("a.zip")));
        QVERIFY(sink.start());
        sink.write("partial");
        // discard() removes the temporary before the sink goes away.
        sink.discard();
    }
    {
        // Neither committed nor discarded: going away drops it too.
        SavingSink sink(dir.filePath(QStringLiteral("b.zip")));
        QVERIFY(sink.start());
        sink.write("partial");
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// A name near the file system's 255 bytes that is taken: " (1)" would
// push it past the limit, so the name gives way, never the file.
void TestSavingSink::takenLongNameGetsANumberThatFits()
{
    QTemporaryDir dir;
    const QString name = QStringLiteral("é").repeated(125) + QStringLiteral(".zip");
    // 125 two-byte letters make 250 bytes, plus four for .zip.
    QCOMPARE(name.toUtf8().size(), 254);
    QFile taken(dir.filePath(name));
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.close();
    SavingSink sink(dir.filePath(name));
    QVERIFY(sink.start());
    sink.write("archive");
    QVERIFY2(sink.commit(), qPrintable(sink.errorString()));
    const QString placed = QFileInfo(sink.finalPath()).fileName();
    // Adding " (1)" would make 258 bytes, so two letters are dropped: 123 times 2 is 246, plus 4
    // for the number and 4 for .zip gives 254.
    QCOMPARE(placed, QStringLiteral("é").repeated(123) + QStringLiteral(" (1).zip"));
    QCOMPARE(contentOf(sink.finalPath()), QByteArray("archive"));
}

QTEST_GUILESS_MAIN(TestSavingSink)
#include "tst_saving_sink.moc"
