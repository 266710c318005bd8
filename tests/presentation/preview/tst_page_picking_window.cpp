/*
 * Qt tests for the page-picking preview window. They cover zoom steps and limits, ticking page
 * boxes, handing confirmed pages to a callback, unreadable or empty input, frame resizing and
 * dragging, and closing every window on sign-out. init gives each test a fresh, shown OverlayHost
 * and an empty handed-pages list. openWindow builds a window with a close callback and a pages
 * callback, registers it under a key derived from the file name, and waits for its pages to be
 * listed. cleanup closes every registered window before the host is torn down.
 */
#include "presentation/overlay/overlay_host.h"
#include "presentation/preview/movable_preview_manager.h"
#include "presentation/preview/movable_preview_overlay_this.h"
#include "presentation/preview/page_window_registry.h"
#include "presentation/preview/pdf_viewer_controller.h"
#include "presentation/theme/app_theme.h"
#include "support/pdf_fixture.h"
#include "support/overlay_teardown.h"

#include <QAbstractScrollArea>
#include <QBuffer>
#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

class TestPagePickingWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppTheme::lightTheme().apply(*qApp); }
    void init();
    void cleanup();

    void zoomSteps_data();
    void zoomSteps();
    void tickingUpdatesInPlace();
    void confirmHandsPagesSortedAndClosesOriginOnly();
    void unreadableDocumentListsNoPages();
    void frameMinimiseMaximiseDrag();
    void signOutClosesPagePickers();

private:
    MovablePreviewOverlayThis *openWindow(const QByteArray &bytes, const QString &name = QStringLiteral("Case.pdf"));

    std::unique_ptr<OverlayHost> m_host;
    PageWindowRegistry m_registry;
    // Held by shared_ptr because each window's pages callback keeps its own copy, so the list it
    // appends to stays alive as long as that callback does.
    std::shared_ptr<QList<QList<int>>> m_handed;
};

void TestPagePickingWindow::init()
{
    m_host = std::make_unique<OverlayHost>();
    m_host->resize(1200, 900);
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    // A new list per test keeps pages handed in earlier tests out of the comparison in the confirm
    // test.
    m_handed = std::make_shared<QList<QList<int>>>();
}

void TestPagePickingWindow::cleanup()
{
    // Registered windows are closed first so none is left open when the host is torn down.
    for (const QString &key : m_registry.keys())
        m_registry.close(key);
    tearDownOverlayHost(m_host);
}

MovablePreviewOverlayThis *TestPagePickingWindow::openWindow(const QByteArray &bytes, const QString &name)
{
    // Example: "Case.pdf" becomes "pdf_case.pdf", so names that differ only in letter case share
    // one key.
    const QString key = QStringLiteral("pdf_") + name.toLower();
    // The key is captured by value, so a window closing itself removes exactly its own registry
    // entry.
    auto onClose = [this, key] { m_registry.close(key); };
    auto onPages = [handed = m_handed](const QList<int> &pages) { handed->append(pages); };
    auto *window = new MovablePreviewOverlayThis(bytes, name, onClose, onPages);
    m_registry.show(m_host.get(), key, window);
    // Listing pages may finish after construction, so this waits only when there are bytes and no
    // pages yet. The wait result is ignored, so input that never lists pages just costs up to five
    // seconds.
    if (!bytes.isEmpty() && window->pageCount() == 0) {
        QSignalSpy listed(window, &MovablePreviewOverlayThis::pagesListed);
        (void)listed.wait(5000);
    }
    return window;
}

void TestPagePickingWindow::zoomSteps_data()
{
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("red");
    QTest::addColumn<bool>("inEnabled");
    QTest::addColumn<bool>("outEnabled");
    QTest::addColumn<qreal>("scale");
    // Zooming in stops after 41 steps at 509% and scale 5.1, and further steps change nothing.
    // Zooming out reaches "0%" at step 10 with the smallest drawing scale. Below that the label
    // keeps counting down in red with "(Shrunk)" while the scale stays pinned at 0.1.
    QTest::newRow("start") << 0 << "100%" << false << true << true << 1.0;
    QTest::newRow("one in") << 1 << "110%" << false << true << true << 1.1;
    QTest::newRow("41 in stops") << 41 << "509%" << false << false << true << 5.1;
    QTest::newRow("60 in stays") << 60 << "509%" << false << false << true << 5.1;
    QTest::newRow("10 out") << -10 << "0%" << false << true << true << MovablePreviewOverlayThis::kSmallestDrawingScale;
    QTest::newRow("11 out") << -11 << "-9% (Shrunk)" << true << true << true << 0.1;
    QTest::newRow("61 out stops") << -61 << "-509% (Shrunk)" << true << true << false << 0.1;
    QTest::newRow("70 out stays") << -70 << "-509% (Shrunk)" << true << true << false << 0.1;
}

void TestPagePickingWindow::zoomSteps()
{
    QFETCH(int, steps);
    QFETCH(QString, label);
    QFETCH(bool, red);
    QFETCH(bool, inEnabled);
    QFETCH(bool, outEnabled);
    QFETCH(qreal, scale);
    MovablePreviewOverlayThis *window = openWindow(pdf_fixture::makePdf(3));
    // The sign of steps picks the direction, and its magnitude the number of clicks.
    for (int i = 0; i < std::abs(steps); ++i) {
        if (steps > 0)
            window->zoomIn();
        else
            window->zoomOut();
    }
    QCOMPARE(window->zoomTextLabel()->text(), label);
    // The row's red flag is true exactly when the label's text colour equals the theme's error
    // colour.
    QCOMPARE(window->zoomTextLabel()->palette().color(QPalette::WindowText) == AppColors::error(), red);
    QCOMPARE(window->zoomInButton()->isEnabled(), inEnabled);
    QCOMPARE(window->zoomOutButton()->isEnabled(), outEnabled);
    // Each tooltip switches to a limit message only when its button is disabled.
    QCOMPARE(window->zoomInButton()->toolTip(),
             inEnabled ? QStringLiteral("Zoom In") : QStringLiteral("Maximum zoom reached (500%)"));
    QCOMPARE(window->zoomOutButton()->toolTip(),
             outEnabled ? QStringLiteral("Zoom Out") : QStringLiteral("Minimum zoom reached (-500%)"));
    // Compared with a tolerance because the qreal scale is reached through repeated steps.
    QVERIFY(std::abs(window->pdfController()->currentZoom() - scale) < 1e-6);
    // Reset must return to 100% and scale 1.0 from every row, including the clamped ones.
    QTest::mouseClick(window->resetButton(), Qt::LeftButton);
    QCOMPARE(window->zoomTextLabel()->text(), QStringLiteral("100%"));
    QCOMPARE(window->pdfController()->currentZoom(), 1.0);
}

void TestPagePickingWindow::tickingUpdatesInPlace()
{
    MovablePreviewOverlayThis *window = openWindow(pdf_fixture::makePdf(6));
    QCOMPARE(window->pageCount(), 6);
    QCOMPARE(window->selectedPagesLabel()->text(), QStringLiteral("Seleted Pages : []"));
    QAbstractScrollArea *view = window->pdfView();
    const QList<QCheckBox *> boxes = window->pageBoxes();
    QVERIFY(!window->confirmButton()->isEnabled());

    const auto tick = [&boxes](int page) {
        // Pages are 1-based, so page p is box p-1. The click lands near the box's left edge,
        // halfway down.
        QTest::mouseClick(boxes.at(page - 1), Qt::LeftButton, {}, QPoint(8, boxes.at(page - 1)->height() / 2));
    };
    tick(5);
    tick(2);
    // The label lists pages in tick order, not sorted.
    QCOMPARE(window->selectedPagesLabel()->text(), QStringLiteral("Seleted Pages : [5, 2]"));
    QVERIFY(window->confirmButton()->isEnabled());
    // The viewer went to the last ticked page.
    QVERIFY(QTest::qWaitFor([window] { return window->pdfController()->currentPage() == 2; }, 3000));
    // The glide to the page ends.
    QTest::qWait(400);
    // The scroll position is read only after the glide has settled, so the untick check below
    // compares a stable value.
    const int scrolled = view->verticalScrollBar()->value();
    // Unticking does not move the viewer.
    tick(2);
    QTest::qWait(300);
    QCOMPARE(view->verticalScrollBar()->value(), scrolled);
    // Unticking page 2 leaves only page 5 ticked.
    QCOMPARE(window->tickedPages(), QList<int>{5});
    tick(5);
    // With no page ticked, confirm is disabled again.
    QVERIFY(!window->confirmButton()->isEnabled());

    // A zoom round trip must not rebuild the page column or replace the view or boxes.
    window->zoomIn();
    window->zoomOut();
    // Nothing was rebuilt or reloaded.
    QCOMPARE(window->pdfView(), view);
    QCOMPARE(window->pageBoxes(), boxes);
    QCOMPARE(window->pageColumnBuilds(), 1);
}

void TestPagePickingWindow::confirmHandsPagesSortedAndClosesOriginOnly()
{
    MovablePreviewOverlayThis *window = openWindow(pdf_fixture::makePdf(6));
    auto *origin = new QLabel(QStringLiteral("origin"));
    auto *other = new QLabel(QStringLiteral("other"));
    // Both dialogs are open, with other shown before origin, so the test can check that confirm
    // closes only the origin dialog.
    QCoro::connect(m_host->showDialog(other), m_host.get(), [](const QVariant &) {});
    QCoro::connect(m_host->showDialog(origin), m_host.get(), [](const QVariant &) {});
    QPointer<QLabel> originAlive(origin);
    QPointer<QLabel> otherAlive(other);
    window->setOriginDialog(origin);
    window->setPageTicked(5, true);
    window->setPageTicked(2, true);
    QPointer<MovablePreviewOverlayThis> alive(window);
    QTest::mouseClick(window->confirmButton(), Qt::LeftButton);
    // Pages ticked as 5 then 2 arrive as one sorted list, {2, 5}, in a single callback.
    QCOMPARE(*m_handed, QList<QList<int>>{QList<int>({2, 5})});
    // The window and the origin dialog go away after the click returns, so the test polls for both
    // pointers to clear.
    QVERIFY(QTest::qWaitFor([&] { return alive.isNull() && originAlive.isNull(); }, 3000));
    QVERIFY(otherAlive);
    // Only other is still open. The test closes it itself so cleanup starts from no dialogs.
    QCOMPARE(m_host->openDialogCount(), 1);
    OverlayHost::closeDialog(other);
}

void TestPagePickingWindow::unreadableDocumentListsNoPages()
{
    // The bytes are not empty, so openWindow waits for pagesListed before this check runs.
    MovablePreviewOverlayThis *window = openWindow("not a pdf at all");
    QTest::qWait(300);
    QCOMPARE(window->pageCount(), 0);
    QVERIFY(window->pageBoxes().isEmpty());
    QVERIFY(!window->confirmButton()->isEnabled());

    // Empty bytes skip the listing wait. The window then holds no document and shows a "PDF not
    // loaded" label instead.
    MovablePreviewOverlayThis *empty = openWindow(QByteArray(), QStringLiteral("Empty.pdf"));
    QVERIFY(!empty->documentBytes());
    QVERIFY(empty->findChild<QLabel *>() != nullptr);
    bool shown = false;
    for (QLabel *label : empty->findChildren<QLabel *>())
        shown = shown || label->text() == QLatin1String("PDF not loaded");
    QVERIFY(shown);
}

void TestPagePickingWindow::frameMinimiseMaximiseDrag()
{
    MovablePreviewOverlayThis *window = openWindow(pdf_fixture::makePdf(2));
    // A new window opens at (100, 100) with size 800x600.
    QCOMPARE(window->position(), QPoint(100, 100));
    QCOMPARE(window->size(), QSize(800, 600));
    window->toggleMaximize();
    QCOMPARE(window->size(), m_host->size());
    window->toggleMinimize();
    // Minimising while maximised keeps the host's width at a height of 60. Restoring keeps that
    // width with the height back at 600.
    QCOMPARE(window->size(), QSize(m_host->width(), 60));
    window->toggleMinimize();
    QCOMPARE(window->size(), QSize(m_host->width(), 600));
    window->toggleMaximize();
    QCOMPARE(window->size(), QSize(800, 600));

    // A drag has no bounds: the window can leave the main window.
    QLabel *title = window->findChild<QLabel *>(QStringLiteral("previewTitle"));
    // The drag is planned in host coordinates, and at converts each point back into the title's
    // own coordinates for QTest.
    const QPoint start = title->mapTo(m_host.get(), QPoint(10, 10));
    const auto at = [&](QPoint hostPoint) { return title->mapFrom(m_host.get(), hostPoint); };
    QTest::mousePress(title, Qt::LeftButton, {}, at(start));
    QTest::mouseMove(title, at(start + QPoint(700, 5)));
    QTest::mouseRelease(title, Qt::LeftButton, {}, at(start + QPoint(700, 5)));
    // (100, 100) moved by (700, 5) gives (800, 105). No clamping keeps the window inside the host.
    QCOMPARE(window->position(), QPoint(800, 105));
    window->toggleMaximize();
    // After the drag, toggling maximise leaves the position at (800, 105), and the right edge
    // stays past the host's width.
    QCOMPARE(window->position(), QPoint(800, 105));
    QVERIFY(window->geometry().right() > m_host->width());
}

void TestPagePickingWindow::signOutClosesPagePickers()
{
    QPointer<MovablePreviewOverlayThis> window = openWindow(pdf_fixture::makePdf(2));
    // The windows are closed by a static call rather than through the registry. The registry still
    // ends up empty, which is what the onClose callback does by closing its key.
    MovablePreviewManager::closeAll();
    QVERIFY(QTest::qWaitFor([&window] { return window.isNull(); }, 3000));
    QVERIFY(m_registry.keys().isEmpty());
}

QTEST_MAIN(TestPagePickingWindow)
#include "tst_page_picking_window.moc"
