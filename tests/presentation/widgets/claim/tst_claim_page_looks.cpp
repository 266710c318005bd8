#include "presentation/theme/app_theme.h"
#include "presentation/widgets/claim/claim_triggers_panel.h"
#include "presentation/widgets/claim/close_claim_dialog.h"
#include "presentation/widgets/common/progress_ring.h"
#include "presentation/ui_harness.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The darkest pixel of a drawn button: its text on a light background, or
// the background itself under light text.
int darkestGrey(const QImage &image)
{
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    }
    return darkest;
}

} // namespace

// How the claim pages' shared pieces are drawn on each line.
class TestClaimPageLooks : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase() { ui_harness::prepare(m_dir); }

    void closeButtonLooksOfTheLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<bool>("darkText");
        QTest::newRow("health: red, white text") << "health" << QColor(0xF44336) << false;
        QTest::newRow("motor: orange, black text") << "motor" << QColor(0xFF9800) << true;
        QTest::newRow("tpp: red, white text") << "tpp" << QColor(0xF44336) << false;
    }

    // Read from the drawn pixels, so a style sheet rule that does not take shows.
    void closeButtonLooksOfTheLine()
    {
        QFETCH(QString, line);
        QFETCH(QColor, background);
        QFETCH(bool, darkText);
        const CloseClaimRules rules = line == QLatin1String("health") ? CloseClaimRules::health()
                                      : line == QLatin1String("motor") ? CloseClaimRules::motor()
                                                                       : CloseClaimRules::tpp();
        CloseClaimDialog dialog(QStringLiteral("C/1"), rules, {});
        dialog.show();
        QPushButton *close = dialog.closeButton();
        const QImage drawn = close->grab().toImage();
        QCOMPARE(QColor(drawn.pixel(drawn.width() / 2, 3)), background);
        // Black text leaves pixels near black; white text on these colours none below mid grey.
        QCOMPARE(darkestGrey(drawn) < 60, darkText);
    }

    void triggersBusyLineIsOrange()
    {
        ClaimTriggersPanel panel(TriggerPanelRules::motor(), {}, {});
        auto *ring = panel.busyLine()->findChild<ProgressRing *>();
        QVERIFY(ring);
        QCOMPARE(ring->color(), QColor(0xFF9800));
        QCOMPARE(ring->sizeHint(), QSize(16, 16));
        auto *text = panel.busyLine()->findChild<QLabel *>();
        QVERIFY(text);
        QCOMPARE(text->text(), QStringLiteral("Updating triggers..."));
        text->ensurePolished();
        QCOMPARE(text->palette().color(QPalette::WindowText), QColor(0xFF9800));
        QVERIFY(text->font().italic());
        QCOMPARE(text->font().pixelSize(), 12);
    }
};

QTEST_MAIN(TestClaimPageLooks)
#include "tst_claim_page_looks.moc"
