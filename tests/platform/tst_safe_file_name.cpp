/*
 * Checks SafeFileName, which turns names from outside into file names that stay inside a chosen
 * folder and fit the file system. archiveName builds a zip name from three parts, and baseName
 * reduces any path to one cleaned component. pathInside joins that component to a folder, and
 * unusedPath picks a numbered variant when a name is taken. The last slots check that cuts made
 * for kMaxNameBytes fall on whole characters, keep the extension and leave room for a collision
 * number.
 */
#include "platform/safe_file_name.h"

#include <QDir>
#include <QTemporaryDir>
#include <QFile>
#include <QTest>

class TestSafeFileName : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void archiveName_data();
    void archiveName();
    void baseName_data();
    void baseName();
    void pathInsideStaysInFolder_data();
    void pathInsideStaysInFolder();
    void pathInsideWithoutFolder();
    void unusedPathNeverReplacesAFile();
    void longNamesFitTheFileSystem_data();
    void longNamesFitTheFileSystem();
};

namespace {
// Counts UTF-8 bytes, the unit of the file system's limit, not QString's UTF-16 units.
qsizetype bytesOf(const QString &name) { return name.toUtf8().size(); }
} // namespace

void TestSafeFileName::archiveName_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("caseType");
    QTest::addColumn<QString>("claimNumber");
    QTest::addColumn<QString>("expected");
    // Parts are joined with '_' and end in _files.zip. Dots and slashes are dropped and blanks
    // become '_', so "A.B. General Insurance" gives AB_General_Insurance and HC/2024/17 gives
    // HC202417.
    QTest::newRow("health example") << "A.B. General Insurance" << "Health-PA" << "HC/2024/17"
                                    << "AB_General_Insurance_Health-PA_HC202417_files.zip";
    QTest::newRow("motor example") << "ABC General Ins. Co." << "OD" << "CL/2024/001"
                                   << "ABC_General_Ins_Co_OD_CL2024001_files.zip";
    // Because dots and both kinds of separator are dropped, no path survives: ../../etc becomes
    // etc and ..\x becomes x.
    QTest::newRow("traversal removed") << "../../etc" << "OD" << "..\\x" << "etc_OD_x_files.zip";
    QTest::newRow("non-ASCII letters dropped") << "Société Générale" << "PA" << "Ü1"
                                               << "Socit_Gnrale_PA_1_files.zip";
    QTest::newRow("tab and newline become underscores") << "A\tB\nC" << "OD" << "1" << "A_B_C_OD_1_files.zip";
    // Three empty parts still get their separators: two underscores between them plus _files.zip
    // give ___files.zip.
    QTest::newRow("empty parts") << "" << "" << "" << "___files.zip";
}

void TestSafeFileName::archiveName()
{
    QFETCH(QString, company);
    QFETCH(QString, caseType);
    QFETCH(QString, claimNumber);
    QFETCH(QString, expected);
    QCOMPARE(SafeFileName::archiveName(company, caseType, claimNumber), expected);
}

void TestSafeFileName::baseName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "report.pdf" << "report.pdf";
    // Only the text after the last '/' or '\' is kept, whichever path style is used.
    QTest::newRow("server path") << "uploads/HC-1/report.pdf" << "report.pdf";
    QTest::newRow("windows path") << "C:\\x\\report.pdf" << "report.pdf";
    // When nothing usable remains after the cut, as with "..", a trailing separator or dots only,
    // the name falls back to file.
    QTest::newRow("parent only") << ".." << "file";
    QTest::newRow("trailing separator") << "a/b/" << "file";
    QTest::newRow("dots only after cut") << "x/..." << "file";
    // Each control character and each character forbidden in Windows names becomes one '_'.
    QTest::newRow("control characters") << QStringLiteral("a\nb\u0001.pdf") << "a_b_.pdf";
    QTest::newRow("forbidden characters") << "a:b*c?.pdf" << "a_b_c_.pdf";
    QTest::newRow("blanks trimmed") << "  spaced name.pdf  " << "spaced name.pdf";
    QTest::newRow("empty") << "" << "file";
}

void TestSafeFileName::baseName()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(SafeFileName::baseName(name), expected);
}

void TestSafeFileName::pathInsideStaysInFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expectedBase");
    QTest::newRow("plain") << "a.zip" << "a.zip";
    QTest::newRow("escape attempt") << "../../outside.zip" << "outside.zip";
    QTest::newRow("absolute path") << "/etc/passwd" << "passwd";
    QTest::newRow("dot dot alone") << ".." << "file";
}

void TestSafeFileName::pathInsideStaysInFolder()
{
    QFETCH(QString, name);
    QFETCH(QString, expectedBase);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto path = SafeFileName::pathInside(dir.path(), name);
    QVERIFY(path.has_value());
    // The result is the folder plus the cleaned base name, so escape attempts and absolute paths
    // land directly inside the folder.
    QCOMPARE(*path, QDir::cleanPath(dir.path() + QLatin1Char('/') + expectedBase));

    // A long name keeps its extension and stays a usable file name.
    const auto longPath = SafeFileName::pathInside(dir.path(), QString(300, QLatin1Char('x')) + QStringLiteral(".pdf"));
    QVERIFY(longPath.has_value());
    QVERIFY(longPath->endsWith(QStringLiteral(".pdf")));
    // 300 x plus .pdf make 304 bytes, so the name is cut to exactly the limit and keeps .pdf at
    // its end.
    QCOMPARE(bytesOf(QFileInfo(*longPath).fileName()), SafeFileName::kMaxNameBytes);
}

void TestSafeFileName::pathInsideWithoutFolder()
{
    // With no folder there is nothing to stay inside, so no path is returned.
    QVERIFY(!SafeFileName::pathInside(QString(), QStringLiteral("a.zip")).has_value());
}

void TestSafeFileName::unusedPathNeverReplacesAFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmo-1.2.0.exe"));
    // A free path comes back unchanged.
    QCOMPARE(SafeFileName::unusedPath(path), path);
    for (const QString &taken : {path, dir.filePath(QStringLiteral("velmo-1.2.0 (1).exe"))}) {
        QFile file(taken);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // With the name and its (1) variant both taken, the first free number is 2. The number goes
    // only before the last suffix, so the earlier dots in the name stay where they are.
    QCOMPARE(SafeFileName::unusedPath(path), dir.filePath(QStringLiteral("velmo-1.2.0 (2).exe")));
    const QString bare = dir.filePath(QStringLiteral("README"));
    QFile readme(bare);
    QVERIFY(readme.open(QIODevice::WriteOnly));
    // A name without an extension gets the number at its end.
    QCOMPARE(SafeFileName::unusedPath(bare), dir.filePath(QStringLiteral("README (1)")));
}

void TestSafeFileName::longNamesFitTheFileSystem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");
    const QString e = QStringLiteral("é");
    // Two bytes each: 200 of them are 400 bytes, far past the limit of 255.
    QTest::newRow("200 é and an extension") << e.repeated(200) + QStringLiteral(".pdf") << ".pdf";
    QTest::newRow("200 é, no extension") << e.repeated(200) << "";
    // Four bytes each, two UTF-16 units: never split in half.
    QTest::newRow("emoji") << QStringLiteral("😀").repeated(100) + QStringLiteral(".mp4") << ".mp4";
    // A letter with a combining accent stays whole.
    QTest::newRow("combining accents") << QStringLiteral("é").repeated(120) + QStringLiteral(".docx") << ".docx";
    // Ninety three-byte letters make 270 bytes, plus four for .zip, which is past the limit.
    QTest::newRow("three-byte letters") << QStringLiteral("₹").repeated(90) + QStringLiteral(".zip") << ".zip";
}

// A name the server gives is cut to the file system's 255 bytes, not 255
// characters, at a character boundary, and keeps its extension; the
// numbered name that a collision takes fits as well.
void TestSafeFileName::longNamesFitTheFileSystem()
{
    QFETCH(QString, name);
    QFETCH(QString, extension);
    const QString safe = SafeFileName::baseName(name);
    QVERIFY2(bytesOf(safe) <= SafeFileName::kMaxNameBytes, qPrintable(QString::number(bytesOf(safe))));
    // Nothing more was cut than the limit asks: one more character would not fit.
    QVERIFY(bytesOf(safe) > SafeFileName::kMaxNameBytes - 8);
    QVERIFY(safe.endsWith(extension));
    // The kept stem is a prefix of the original, so only the end of the stem was cut and never the
    // extension.
    QVERIFY(name.startsWith(safe.chopped(extension.size())));
    // Whole characters only: the text survives a round trip through UTF-8,
    // and a combining accent is never left without its letter.
    QCOMPARE(QString::fromUtf8(safe.toUtf8()), safe);
    // In the combining row, a stem ending in a bare 'e' would mean its accent had been cut off.
    QVERIFY(!safe.chopped(extension.size()).endsWith(QLatin1Char('e')));

    // Each one saves: the name itself, then " (1)" and " (2)" beside it.
    QTemporaryDir dir;
    const QString path = dir.filePath(safe);
    for (const QString &number : {QString(), QStringLiteral(" (1)"), QStringLiteral(" (2)")}) {
        // Each pass creates the file it was given, so the next call must take the next number, and
        // the stem must shrink for " (1)" or " (2)" to fit the limit.
        const QString taken = SafeFileName::unusedPath(path);
        QVERIFY2(taken.endsWith(number + extension), qPrintable(taken));
        QVERIFY2(bytesOf(QFileInfo(taken).fileName()) <= SafeFileName::kMaxNameBytes, qPrintable(taken));
        QFile file(taken);
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    }
}

QTEST_GUILESS_MAIN(TestSafeFileName)
#include "tst_safe_file_name.moc"
