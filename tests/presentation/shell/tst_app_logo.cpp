#include "app/app_resources.h"
#include "app/main_window.h"
#include "presentation/shell/app_logo.h"
#include "presentation/ui_harness.h"

#include <QTest>

// The logo is decoded once per process and shared; the window's icon comes
// from it once the first frame is on the screen.
class TestAppLogo : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        ui_harness::prepare(m_dir);
        loadAppResources();
    }

    void decodedOnceWhetherPreloadedOrNot()
    {
        // Preloaded on a worker: the image arrives whole and later calls share it.
        AppLogo::preload(AppLogo::Kind::old, AppLogo::widthBound(430));
        AppLogo::preload(AppLogo::Kind::old);
        const QImage old = AppLogo::source(AppLogo::Kind::old);
        QCOMPARE(old.size(), QSize(860, 240));
        QCOMPARE(AppLogo::source(AppLogo::Kind::old).cacheKey(), old.cacheKey());
        QCOMPARE(old, QImage(AppLogo::resourcePath(AppLogo::Kind::old)));
        // Never preloaded: decoded where it is first asked for.
        const QImage withText = AppLogo::source(AppLogo::Kind::withText);
        QCOMPARE(withText.size(), QSize(560, 144));
        QCOMPARE(AppLogo::source(AppLogo::Kind::withText).cacheKey(), withText.cacheKey());
    }

    void scaledToTheAskedHeightOrWidth()
    {
        AppLogo byHeight(AppLogo::Kind::withText, 40);
        QCOMPARE(byHeight.pixmap().deviceIndependentSize().toSize(), QSize(155, 40));
        QCOMPARE(byHeight.accessibleName(), QStringLiteral("Velmo logo"));
        // The size scaled ahead and any other size look the same.
        std::unique_ptr<AppLogo> ahead(AppLogo::withWidth(AppLogo::Kind::old, 430));
        QCOMPARE(ahead->pixmap().deviceIndependentSize().toSize(), QSize(430, 120));
        QCOMPARE(ahead->alignment(), Qt::AlignCenter);
        const QImage expected = AppLogo::source(AppLogo::Kind::old)
                                    .convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                    .scaled(QSize(430, 4300), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QCOMPARE(ahead->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), expected);
        std::unique_ptr<AppLogo> other(AppLogo::withWidth(AppLogo::Kind::old, 300));
        QCOMPARE(other->pixmap().deviceIndependentSize().toSize(), QSize(300, 83));
    }

    void windowIconArrivesAfterTheFirstFrame()
    {
        MainWindow window;
        QVERIFY(window.windowIcon().isNull());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(!window.windowIcon().isNull());
        QVERIFY(!window.windowIcon().pixmap(QSize(64, 64)).isNull());
    }
};

QTEST_MAIN(TestAppLogo)
#include "tst_app_logo.moc"
