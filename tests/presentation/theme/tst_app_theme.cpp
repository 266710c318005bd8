/*
 * Checks that AppTheme::installedFamilies keeps only those wanted families found in the installed
 * list. The result follows the wanted order, not the installed order, and uses the wanted spelling
 * even when the installed name differs only in case. The data rows cover each of these cases.
 */
#include "presentation/theme/app_theme.h"

#include <QTest>

class TestAppTheme : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A missing first choice must not hide an installed later one: the
    // system's substitution for a missing family would never pick it.
    void installedFamiliesKeepTheOrderOfChoice_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QStringList>("expected");
        const QString segoe = QStringLiteral("Segoe UI"), inter = QStringLiteral("Inter"),
                      dejavu = QStringLiteral("DejaVu Sans");
        QTest::newRow("first choice installed") << QStringList{dejavu, segoe, inter} << QStringList{segoe, inter, dejavu};
        QTest::newRow("first choice missing") << QStringList{dejavu, QStringLiteral("Noto Serif"), inter}
                                              << QStringList{inter, dejavu};
        QTest::newRow("names differ in case") << QStringList{QStringLiteral("dejavu sans")} << QStringList{dejavu};
        // If none of the wanted families is installed, or no installed list is given, the full
        // wanted list is returned unchanged, so the system's own substitution still decides.
        QTest::newRow("none installed: left to the system")
            << QStringList{QStringLiteral("Liberation Serif")} << QStringList{segoe, inter, dejavu};
        QTest::newRow("no font list") << QStringList{} << QStringList{segoe, inter, dejavu};
    }
    void installedFamiliesKeepTheOrderOfChoice()
    {
        QFETCH(QStringList, installed);
        QFETCH(QStringList, expected);
        const QStringList wanted{QStringLiteral("Segoe UI"), QStringLiteral("Inter"), QStringLiteral("DejaVu Sans")};
        QCOMPARE(AppTheme::installedFamilies(wanted, installed), expected);
    }
};

QTEST_MAIN(TestAppTheme)
#include "tst_app_theme.moc"
