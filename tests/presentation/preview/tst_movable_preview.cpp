/*
 * Tests the movable preview windows. MovablePreviewManager keeps one MovablePreviewOverlay per
 * key, formed from a kind prefix and the display name (for example pdf_report.pdf), in the
 * Previews layer of an OverlayHost. Each window hosts a PDF, DOCX, audio or video view with its
 * own move, minimise, maximise and zoom controls. The tests also cover DocxReader's rejection
 * rules and nesting caps, PdfPageScrollHead's pointer-to-page mapping, private temporary copies
 * and their removal, and how windows report a missing media pipeline or views module. Fixtures are
 * built in memory: ZIP packages through QuaZip, a generated WAV tone, and PDFs from pdf_fixture.
 * Every test gets a fresh 1280×900 host, and cleanup closes all windows, flushes deferred deletes
 * and tears the host down.
 */
#include "presentation/theme/app_theme.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "data/documents/docx_reader.h"
#include "presentation/preview/docx_viewer.h"
#include "presentation/overlay/in_window_dialog.h"
#include "platform/media_pipeline.h"
#include "platform/temporary_copy.h"
#include "presentation/preview/movable_preview_manager.h"
#include "presentation/preview/movable_preview_overlay.h"
#include "presentation/overlay/overlay_host.h"
#include "presentation/preview/pdf_page_scroll_head.h"
#include "presentation/preview/pdf_viewer_controller.h"
#include "presentation/preview/preview_views.h"
#include "support/pdf_fixture.h"
#include "support/await.h"
#include "support/log_capture.h"
#include "support/overlay_teardown.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextTable>
#include <QToolButton>
#include <QtEndian>

#include <quazip.h>
#include <quazipfile.h>

#include <cmath>
#include <memory>

// Qt 6.4's QPdfView leaks two small objects per view that no caller can free:
// the scroll gesture recognizer it grabs and its render thread's QThread
// object (the thread itself stops). Leak checking ignores those two only.
extern "C" const char *__lsan_default_suppressions()
{
    // Each newline-separated line is one LeakSanitizer pattern, matched against the frames of a
    // reported leak's stack.
    return "leak:QScroller::grabGesture\n"
           "leak:QPdfPageRenderer::setRenderMode\n";
}

namespace {

// A ZIP package holding the given entries.
QByteArray makeZip(const QList<std::pair<QString, QByteArray>> &entries)
{
    // QBuffer writes straight into bytes, so the package is complete once zip.close has written
    // the archive's directory. Any failure to open the archive or an entry returns an empty array.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        return {};
    for (const auto &[name, content] : entries) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)))
            return {};
        file.write(content);
        file.close();
    }
    zip.close();
    return bytes;
}

// Wraps body in a w:document and w:body root with the WordprocessingML namespace, which is what
// word/document.xml holds.
QByteArray wordXml(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
        + body + "</w:body></w:document>";
}

// One run (or paragraph) inside `depth` containers of the kinds Word nests.
QByteArray nestedContainers(int depth, bool inParagraph)
{
    // Two cycles of four element kinds: one for containers between a paragraph and its run, one
    // for containers around the paragraph.
    const QList<QByteArray> kinds = inParagraph
        ? QList<QByteArray>{"w:hyperlink", "w:ins", "w:smartTag", "w:sdtContent"}
        : QList<QByteArray>{"w:sdt", "w:sdtContent", "w:customXml", "w:ins"};
    QByteArray open;
    QByteArray close;
    for (int i = 0; i < depth; ++i) {
        // i % size repeats the cycle, so depth 6 inside a paragraph opens hyperlink, ins,
        // smartTag, sdtContent, hyperlink, ins.
        const QByteArray &kind = kinds[i % kinds.size()];
        open += '<' + kind + '>';
        // Prepending keeps the closing tags in reverse order of the opening ones, so the XML stays
        // well formed at any depth.
        close.prepend("</" + kind + '>');
    }
    const QByteArray run = "<w:r><w:t>deep</w:t></w:r>";
    // With inParagraph the containers sit between w:p and the run; otherwise they wrap the whole
    // paragraph. The run's text is always "deep".
    return inParagraph ? "<w:p>" + open + run + close + "</w:p>" : open + "<w:p>" + run + "</w:p>" + close;
}

QByteArray sampleDocx()
{
    // A Heading1 paragraph, a paragraph mixing plain, bold, italic with bold explicitly off and a
    // hyperlinked full stop, a 2×2 table, and a closing paragraph. docxShownAsFormattedText checks
    // each of these.
    const QByteArray body =
        "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>Survey report</w:t></w:r></w:p>"
        "<w:p><w:r><w:t xml:space=\"preserve\">The insured was </w:t></w:r>"
        "<w:r><w:rPr><w:b/></w:rPr><w:t>present</w:t></w:r>"
        "<w:r><w:t xml:space=\"preserve\"> and </w:t></w:r>"
        "<w:r><w:rPr><w:i/><w:b w:val=\"0\"/></w:rPr><w:t>cooperative</w:t></w:r>"
        "<w:hyperlink r:id=\"rId5\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<w:r><w:t>.</w:t></w:r></w:hyperlink></w:p>"
        "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>Item</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>Amount</w:t></w:r></w:p></w:tc></w:tr>"
        "<w:tr><w:tc><w:p><w:r><w:t>Bumper</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>4500</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
        "<w:p><w:r><w:t>Closing line</w:t></w:r></w:p>";
    // Only the content-types part and the document part are packed, which is all DocxReader needs
    // here.
    return makeZip({{QStringLiteral("[Content_Types].xml"), "<Types/>"},
                    {QStringLiteral("word/document.xml"), wordXml(body)}});
}

// Half a second of a 440 Hz tone, 8 kHz mono 16-bit PCM.
QByteArray makeWav()
{
    // rate / 2 gives 4000 samples of 2 bytes each, so pcm is 8000 bytes.
    const int rate = 8000;
    const int samples = rate / 2;
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i)
        qToLittleEndian<qint16>(static_cast<qint16>(8000 * std::sin(2 * M_PI * 440 * i / rate)), pcm.data() + 2 * i);
    QByteArray wav;
    auto u32 = [&wav](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        wav.append(b, 4);
    };
    auto u16 = [&wav](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        wav.append(b, 2);
    };
    wav.append("RIFF");
    // The RIFF size counts "WAVE" (4), the fmt chunk (8 + 16) and the data header (8), i.e. 36
    // plus the data: 36 + 8000 = 8036.
    u32(36 + pcm.size());
    wav.append("WAVEfmt ");
    // fmt chunk: size 16, format 1 (PCM), 1 channel, sample rate 8000, byte rate rate × 2 = 16000,
    // block align 2, and 16 bits per sample.
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    wav.append("data");
    u32(pcm.size());
    wav.append(pcm);
    return wav;
}

MovablePreviewOverlay *waitForWindow(const QString &key)
{
    MovablePreviewOverlay *window = MovablePreviewManager::window(key);
    // Waits up to 5 s for contentReady, but only while the window is loading. A window that has
    // already loaded, or a missing one, is returned at once, so callers still check for null.
    if (window && window->isLoading()) {
        QSignalSpy ready(window, &MovablePreviewOverlay::contentReady);
        ready.wait(5000);
    }
    return window;
}

QToolButton *buttonWithTip(QWidget *root, const QString &tip)
{
    const auto buttons = root->findChildren<QToolButton *>();
    for (QToolButton *button : buttons) {
        // Only a visible button is returned, so a hidden button with the same tip is passed over.
        if (button->toolTip() == tip && button->isVisible())
            return button;
    }
    return nullptr;
}

QLabel *zoomLabel(QWidget *window) { return window->findChild<QLabel *>(QStringLiteral("zoomLabel")); }

} // namespace

class TestMovablePreview : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<OverlayHost> m_host;
    std::unique_ptr<LogCapture> m_log;

    void closeAll()
    {
        for (const QString &key : MovablePreviewManager::openKeys())
            MovablePreviewManager::closeWindow(key);
        // Flushes the deferred deletes of closed windows so they are gone before the host is torn
        // down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QString messageText() const
    {
        // Gives an empty string when no bar is showing, so comparisons fail with a readable
        // difference.
        return m_host->currentMessageBar() ? m_host->currentMessageBar()->text() : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Test mode points QStandardPaths at test locations, away from the user's own folders.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        AppTheme::lightTheme().apply(*qApp);
        // Downloads and temp are placed under the temporary dir;
        // audioPlaysOrSaysWhyFromAPrivateCopy checks that its copy lies beneath tmp.
        Folders::setInstance(std::make_unique<FixedFolders>(m_dir.filePath(QStringLiteral("downloads")), QString(),
                                                            m_dir.filePath(QStringLiteral("tmp"))));
        QDir().mkpath(m_dir.filePath(QStringLiteral("tmp")));
        // Installed once for all tests, so tests that check the log call clear first.
        m_log = std::make_unique<LogCapture>();
    }

    void init()
    {
        m_host = std::make_unique<OverlayHost>();
        m_host->setContent(new QWidget);
        m_host->resize(1280, 900);
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    }

    void cleanup()
    {
        closeAll();
        tearDownOverlayHost(m_host);
    }

    void sameKeyReplacesOtherKindsAddWindows()
    {
        const QByteArray pdf = pdf_fixture::makePdf(1);
        MovablePreviewManager::showPdfPreview(m_host.get(), QStringLiteral("report.pdf"), pdf);
        MovablePreviewOverlay *first = waitForWindow(QStringLiteral("pdf_report.pdf"));
        QVERIFY(first);
        QPointer<MovablePreviewOverlay> firstGuard(first);
        // The first window is maximised and zoomed so the check below shows that the replacement
        // starts again from the defaults.
        first->toggleMaximize();
        first->zoomIn();

        // The same name from another claim: the same key, so a fresh window.
        MovablePreviewManager::showPdfPreview(m_host.get(), QStringLiteral("report.pdf"), pdf);
        MovablePreviewOverlay *second = waitForWindow(QStringLiteral("pdf_report.pdf"));
        QVERIFY(second && second != first);
        // The replaced window is deleted later; flushing makes the null check below deterministic.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(firstGuard.isNull());
        // A fresh window sits at (100, 100), measures 800×600 and shows 100%.
        QCOMPARE(second->geometry(), QRect(100, 100, 800, 600));
        QCOMPARE(second->zoomText(), QStringLiteral("100%"));

        const QString docPath = m_dir.filePath(QStringLiteral("report.pdf.docx"));
        QFile out(docPath);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(sampleDocx());
        out.close();
        // The same display name with a different kind gives the key docx_report.pdf, which lives
        // beside pdf_report.pdf instead of replacing it.
        MovablePreviewManager::showDocxPreview(m_host.get(), docPath, QStringLiteral("report.pdf"));
        QCOMPARE(MovablePreviewManager::openKeys(),
                 QStringList({QStringLiteral("pdf_report.pdf"), QStringLiteral("docx_report.pdf")}));
        // The newest lies on top, and every window above the screen.
        const QList<QWidget *> previews = m_host->widgetsInLayer(OverlayHost::Layer::Previews);
        QCOMPARE(previews.size(), 2);
        // widgetsInLayer lists from bottom to top, so the last entry is the window shown most
        // recently.
        QCOMPARE(previews.last(), MovablePreviewManager::window(QStringLiteral("docx_report.pdf")));

        MovablePreviewManager::closeWindow(QStringLiteral("pdf_report.pdf"));
        // Closing a key that has no window does nothing.
        MovablePreviewManager::closeWindow(QStringLiteral("no_such_key"));
        QCOMPARE(MovablePreviewManager::openKeys(), QStringList({QStringLiteral("docx_report.pdf")}));
    }

    void dragMinimiseMaximiseAndClose()
    {
        MovablePreviewManager::showPdfPreview(m_host.get(), QStringLiteral("a.pdf"), pdf_fixture::makePdf(1));
        MovablePreviewOverlay *window = waitForWindow(QStringLiteral("pdf_a.pdf"));
        QVERIFY(window);
        QCOMPARE(window->position(), QPoint(100, 100));

        // The title is part of the handle: drag it by (150, 80), and beyond the edge.
        QLabel *title = window->findChild<QLabel *>(QStringLiteral("previewTitle"));
        QVERIFY(title);
        // Events go to the label (which leaves them to the window), at the
        // label's own coordinates of a pointer that moves over the host.
        const QPoint start = title->mapTo(m_host.get(), QPoint(10, 10));
        const auto at = [&](QPoint hostPoint) { return title->mapFrom(m_host.get(), hostPoint); };
        QTest::mousePress(title, Qt::LeftButton, {}, at(start));
        QTest::mouseMove(title, at(start + QPoint(60, 30)));
        QTest::mouseMove(title, at(start + QPoint(150, 80)));
        QTest::mouseRelease(title, Qt::LeftButton, {}, at(start + QPoint(150, 80)));
        // (100, 100) plus the drag of (150, 80) gives (250, 180), both for the window's own
        // position and for its widget pos.
        QCOMPARE(window->position(), QPoint(250, 180));
        QCOMPARE(window->pos(), QPoint(250, 180));

        QToolButton *minimise = buttonWithTip(window, QStringLiteral("Minimize"));
        QVERIFY(minimise);
        QTest::mouseClick(minimise, Qt::LeftButton);
        QVERIFY(window->isMinimized());
        // Minimising keeps the 800 width and shrinks the window to a 60-pixel bar.
        QCOMPARE(window->height(), 60);
        QCOMPARE(window->width(), 800);

        // Maximise keeps the top-left corner and takes the main window's size.
        QToolButton *maximise = buttonWithTip(window, QStringLiteral("Maximize"));
        QVERIFY(maximise);
        QTest::mouseClick(maximise, Qt::LeftButton);
        QVERIFY(window->isMaximized());
        // Maximise keeps (250, 180) and takes the host's full size, so the window reaches past the
        // host's edge.
        QCOMPARE(window->geometry(), QRect(QPoint(250, 180), m_host->size()));
        // Restoring from minimised while maximised gives 600, as the window's own rule says.
        QTest::mouseClick(buttonWithTip(window, QStringLiteral("Restore")), Qt::LeftButton);
        QVERIFY(!window->isMinimized());
        QCOMPARE(window->height(), 600);
        QCOMPARE(window->width(), m_host->width());
        QTest::mouseClick(buttonWithTip(window, QStringLiteral("Exit full screen")), Qt::LeftButton);
        // Leaving full screen returns to the 800×600 the window had before maximising.
        QCOMPARE(window->size(), QSize(800, 600));

        QPointer<MovablePreviewOverlay> guard(window);
        QTest::mouseClick(buttonWithTip(window, QStringLiteral("Close")), Qt::LeftButton);
        // Close removes the key at once, while the widget itself is deleted later, hence the
        // polling.
        QVERIFY(MovablePreviewManager::openKeys().isEmpty());
        QTRY_VERIFY(guard.isNull());
    }

    void ownZoomSteps_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("docx") << int(PreviewType::docx);
        QTest::newRow("video") << int(PreviewType::video);
    }

    void ownZoomSteps()
    {
        QFETCH(int, kind);
        const QString docPath = m_dir.filePath(QStringLiteral("zoom.docx"));
        QFile out(docPath);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(sampleDocx());
        out.close();
        // Video content is not needed to test the window's own factor.
        auto *window = new MovablePreviewOverlay(PreviewType(kind), docPath, std::nullopt, QStringLiteral("zoom"),
                                                 {}, QStringLiteral("zoom"), m_host.get());
        m_host->addToLayer(window, OverlayHost::Layer::Previews);
        // The unique_ptr deletes the window at the end of the test, including on an early QVERIFY
        // return.
        const std::unique_ptr<MovablePreviewOverlay> owner(window);
        QTRY_VERIFY(!window->isLoading());
        if (PreviewType(kind) == PreviewType::video) {
            // The zoom bar shows once the player started; drive the operations directly.
            QStringList labels;
            // Eleven steps of 0.2 from 1.0: the tenth reaches 300% and the eleventh stays there,
            // which shows the upper limit.
            for (int i = 0; i < 11; ++i) {
                window->zoomIn();
                labels << window->zoomText();
            }
            QCOMPARE(labels.first(), QStringLiteral("120%"));
            QCOMPARE(labels.at(9), QStringLiteral("300%"));
            QCOMPARE(labels.last(), QStringLiteral("300%"));
            window->resetZoom();
            // Four steps down from 100% give 80, 60, 40 and then stay at 40, the lower limit.
            window->zoomOut();
            window->zoomOut();
            window->zoomOut();
            window->zoomOut();
            QCOMPARE(window->zoomText(), QStringLiteral("40%"));
            return;
        }

        QToolButton *zoomIn = buttonWithTip(window, QStringLiteral("Zoom In"));
        QToolButton *zoomOut = buttonWithTip(window, QStringLiteral("Zoom Out"));
        QVERIFY(zoomIn && zoomOut);
        QCOMPARE(zoomLabel(window)->text(), QStringLiteral("100%"));
        QStringList labels;
        for (int i = 0; i < 10; ++i) {
            QVERIFY(zoomIn->isEnabled());
            QTest::mouseClick(zoomIn, Qt::LeftButton);
            labels << zoomLabel(window)->text();
        }
        QCOMPARE(labels, QStringList({"120%", "140%", "160%", "180%", "200%", "220%", "240%", "260%", "280%", "300%"}));
        // At the 300% limit the zoom-in button is disabled.
        QVERIFY(!zoomIn->isEnabled());
        // The window's only QPushButton is Reset.
        QTest::mouseClick(window->findChild<QPushButton *>(), Qt::LeftButton); // Reset
        QCOMPARE(zoomLabel(window)->text(), QStringLiteral("100%"));
        labels.clear();
        for (int i = 0; i < 3; ++i) {
            QTest::mouseClick(zoomOut, Qt::LeftButton);
            labels << zoomLabel(window)->text();
        }
        QCOMPARE(labels, QStringList({"80%", "60%", "40%"}));
        // Three clicks reach the 40% floor, which disables zoom out and leaves zoom in enabled.
        QVERIFY(!zoomOut->isEnabled());
        QVERIFY(zoomIn->isEnabled());
        // The text itself grows with the window's factor.
        QTRY_VERIFY(window->docxViewer() && window->docxViewer()->isLoaded());
        // The DOCX viewer applies the window's own zoom factor.
        QCOMPARE(window->docxViewer()->zoom(), window->zoomLevel());
    }

    void pdfZoomFollowsViewerOnceReady()
    {
        MovablePreviewManager::showPdfPreview(m_host.get(), QStringLiteral("z.pdf"), pdf_fixture::makePdf(3));
        MovablePreviewOverlay *window = MovablePreviewManager::window(QStringLiteral("pdf_z.pdf"));
        QVERIFY(window && window->isLoading());
        // Before the viewer is ready only the window's own factor moves.
        window->zoomIn();
        QCOMPARE(window->zoomLevel(), 1.2);
        QCOMPARE(window->zoomText(), QStringLiteral("120%"));
        QTRY_VERIFY(window->pdfController()->isReady());
        // Once the controller is ready, the label shows the controller's zoom, which starts at
        // 100% whatever the earlier factor was.
        QCOMPARE(window->zoomText(), QStringLiteral("100%"));

        QToolButton *zoomIn = buttonWithTip(window, QStringLiteral("Zoom In"));
        QTest::mouseClick(zoomIn, Qt::LeftButton);
        // The controller steps through its own zoom list, here from 100% to 110%, while the window
        // factor stays at 1.2.
        QTRY_COMPARE(zoomLabel(window)->text(), QStringLiteral("110%"));
        QCOMPARE(window->zoomLevel(), 1.2);
        // Thirty steps go past the end of the list, so the controller must stop at its last entry.
        for (int i = 0; i < 30; ++i)
            window->zoomIn();
        QTRY_COMPARE(window->pdfController()->currentZoom(), PdfViewerController::zoomSteps().last());
        QTest::mouseClick(window->findChild<QPushButton *>(), Qt::LeftButton); // Reset
        QTRY_COMPARE(zoomLabel(window)->text(), QStringLiteral("100%"));
    }

    void pageHandleTapsAndDrags()
    {
        MovablePreviewManager::showPdfPreview(m_host.get(), QStringLiteral("one.pdf"), pdf_fixture::makePdf(1));
        MovablePreviewOverlay *single = waitForWindow(QStringLiteral("pdf_one.pdf"));
        QTRY_VERIFY(single->pdfController()->isReady());
        // A one-page PDF gets no page handle.
        QVERIFY(!single->pageScrollHead());

        MovablePreviewManager::showPdfPreview(m_host.get(), QStringLiteral("ten.pdf"), pdf_fixture::makePdf(10));
        MovablePreviewOverlay *window = waitForWindow(QStringLiteral("pdf_ten.pdf"));
        QTRY_VERIFY(window->pageScrollHead());
        PdfPageScrollHead *handle = window->pageScrollHead();
        PdfViewerController *controller = window->pdfController();
        QCOMPARE(controller->pageCount(), 10);
        // Pages are numbered from 1.
        QCOMPARE(controller->currentPage(), std::optional<int>(1));
        // Over the viewer's right edge, 60 in from its top and bottom.
        const QRect viewer(window->pdfView()->mapTo(handle->parentWidget(), QPoint()), window->pdfView()->size());
        // The handle's right edge lies 8 pixels inside the viewer, and its top and bottom 60
        // pixels inside.
        QCOMPARE(handle->geometry().right(), viewer.right() - 8);
        QCOMPARE(handle->geometry().top(), viewer.top() + 60);
        QCOMPARE(handle->geometry().bottom(), viewer.bottom() - 60);

        // A tap on the track's last pixel jumps to page 10, and a tap on pixel 0 back to page 1.
        QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(6, handle->height() - 1));
        QTRY_COMPARE(controller->currentPage(), std::optional<int>(10));
        QTest::qWait(300); // the 200 ms scroll
        QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(6, 0));
        QTRY_COMPARE(controller->currentPage(), std::optional<int>(1));
        QTest::qWait(300);

        // A drag shows where it would go and leaves the viewer still until released.
        const int scrollBefore = window->pdfView()->verticalScrollBar()->value();
        // The press near the top and the moves start a drag. The drag page follows the pointer
        // while the viewer's scroll position stays unchanged until release.
        QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(6, 2));
        QTest::mouseMove(handle, QPoint(6, handle->height() / 4));
        // The middle of the track (the lower of two middle pixels when its height is odd).
        const int middle = (handle->height() + 1) / 2;
        QTest::mouseMove(handle, QPoint(6, middle));
        QVERIFY(handle->isDragging());
        // The middle of the track maps to page 6 of 10, the same rounding that pageFromPointer
        // checks.
        QCOMPARE(handle->dragPage(), std::optional<int>(6));
        QVERIFY(handle->bubble()->isVisible());
        QCOMPARE(handle->bubble()->text(), QStringLiteral("Page 6 / 10"));
        QTest::qWait(50);
        QCOMPARE(window->pdfView()->verticalScrollBar()->value(), scrollBefore);
        // Releasing ends the drag, hides the bubble and only then moves the viewer to the drag
        // page.
        QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(6, middle));
        QVERIFY(!handle->isDragging());
        QVERIFY(!handle->bubble()->isVisible());
        QTRY_COMPARE(controller->currentPage(), std::optional<int>(6));
        // The thumb follows the page once the viewer got there.
        QTRY_COMPARE(handle->thumbTop(), PdfPageScrollHead::thumbTopFor(6, 10, handle->height()));
    }

    void pageFromPointer_data()
    {
        QTest::addColumn<qreal>("y");
        QTest::addColumn<int>("page");
        // pageAt takes the pointer y, the track height and the page count. The rows fit page =
        // round(y / height × (pages − 1)) + 1 with y clamped to the track: 500 gives 4.5 → 5 →
        // page 6, 55 gives 0.495 → page 1, −40 gives 1, and 1400 gives 10.
        QTest::newRow("top") << 0.0 << 1;
        QTest::newRow("above the track") << -40.0 << 1;
        QTest::newRow("middle rounds half up") << 500.0 << 6;
        QTest::newRow("just below a ninth") << 55.0 << 1;
        QTest::newRow("bottom") << 1000.0 << 10;
        QTest::newRow("below the track") << 1400.0 << 10;
    }

    void pageFromPointer()
    {
        QFETCH(qreal, y);
        QFETCH(int, page);
        QCOMPARE(PdfPageScrollHead::pageAt(y, 1000, 10), page);
    }

    void docxShownAsFormattedText()
    {
        const QString path = m_dir.filePath(QStringLiteral("survey.docx"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(sampleDocx());
        out.close();
        MovablePreviewManager::showDocxPreview(m_host.get(), path, QStringLiteral("survey.docx"));
        MovablePreviewOverlay *window = waitForWindow(QStringLiteral("docx_survey.docx"));
        QVERIFY(window && window->docxViewer());
        QTRY_VERIFY(window->docxViewer()->isLoaded());
        QTextDocument *doc = window->docxViewer()->textView()->document();
        const QString text = doc->toPlainText();
        QVERIFY2(text.contains(QStringLiteral("Survey report")), qPrintable(text));
        // The hyperlinked full stop appears right after "cooperative", and the preserved spaces
        // keep the words apart.
        QVERIFY(text.contains(QStringLiteral("The insured was present and cooperative.")));
        QVERIFY(text.contains(QStringLiteral("Closing line")));

        QTextCursor bold = doc->find(QStringLiteral("present"));
        QVERIFY(!bold.isNull());
        QCOMPARE(bold.charFormat().fontWeight(), int(QFont::Bold));
        QTextCursor italic = doc->find(QStringLiteral("cooperative"));
        QVERIFY(italic.charFormat().fontItalic());
        // The explicit w:b with value 0 turns bold off, so "cooperative" is italic at normal
        // weight.
        QCOMPARE(italic.charFormat().fontWeight(), int(QFont::Normal));
        // Body text is 18 pixels at 100%.
        QCOMPARE(doc->find(QStringLiteral("insured")).charFormat().property(QTextFormat::FontPixelSize).toInt(), 18);

        QTextCursor cell = doc->find(QStringLiteral("Bumper"));
        QTextTable *table = cell.currentTable();
        QVERIFY(table);
        QCOMPARE(table->rows(), 2);
        QCOMPARE(table->columns(), 2);
        // cellAt counts from zero, so (1, 1) is the second row's second cell, holding the amount.
        QCOMPARE(table->cellAt(1, 1).firstCursorPosition().block().text(), QStringLiteral("4500"));
    }

    void fetchedFilesShowFromDisk_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("pdf") << int(PreviewType::pdf);
        QTest::newRow("docx") << int(PreviewType::docx);
    }

    // A fetched case file is read by its view from its private copy on disk
    // (it may be larger than memory allows), and the copy goes with the window.
    void fetchedFilesShowFromDisk()
    {
        QFETCH(int, kind);
        const auto type = PreviewType(kind);
        const QString name = type == PreviewType::pdf ? QStringLiteral("scan.pdf") : QStringLiteral("survey.docx");
        // The copy is made under the configured temp folder and written before the window opens.
        TemporaryCopy copy = TemporaryCopy::create(name);
        QVERIFY(!copy.isNull());
        QFile out(copy.path());
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(type == PreviewType::pdf ? pdf_fixture::makePdf(3) : sampleDocx());
        out.close();
        const QString path = copy.path();
        // The copy is moved into the manager, whose window then reads the file and removes it when
        // it closes.
        MovablePreviewManager::showFetchedFile(m_host.get(), type, name, std::move(copy));
        const QString key = (type == PreviewType::pdf ? QStringLiteral("pdf_") : QStringLiteral("docx_")) + name;
        MovablePreviewOverlay *window = waitForWindow(key);
        QVERIFY(window);
        // The window holds no bytes in memory; the view reads from filePath.
        QVERIFY(!window->fileBytes());
        QCOMPARE(window->filePath(), std::optional<QString>(path));
        if (type == PreviewType::pdf) {
            QTRY_VERIFY(window->pdfController()->isReady());
            QCOMPARE(window->pdfController()->pageCount(), 3);
        } else {
            QTRY_VERIFY(window->docxViewer() && window->docxViewer()->isLoaded());
            QVERIFY(window->docxViewer()->textView()->toPlainText().contains(QStringLiteral("Survey report")));
        }
        QVERIFY(QFileInfo::exists(path));
        MovablePreviewManager::closeWindow(key);
        QVERIFY(!QFileInfo::exists(path));
        // The copy's own folder is removed along with the file.
        QVERIFY(!QFileInfo::exists(QFileInfo(path).absolutePath()));
    }

    void docxReaderRefusesWhatItCannotTrust_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        // Each row pairs the input bytes with a fragment that the exception message must contain.
        QTest::newRow("not a zip") << QByteArray("%PDF-1.4 not a word file") << QStringLiteral("not a ZIP package");
        // Only the casing of the part name differs, and the reader still reports that
        // word/document.xml is missing.
        QTest::newRow("no document part")
            << makeZip({{QStringLiteral("word/Document.XML"), wordXml("<w:p/>")}})
            << QStringLiteral("it has no word/document.xml");
        // Both entity rows expect the same refusal of the document type declaration. The test also
        // checks that the message holds no text from the referenced file.
        QTest::newRow("entity expansion")
            << makeZip({{QStringLiteral("word/document.xml"),
                         "<?xml version=\"1.0\"?><!DOCTYPE w:document [<!ENTITY a \"aaaaaaaaaa\">"
                         "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                         "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                         "<w:body><w:p><w:r><w:t>&b;</w:t></w:r></w:p></w:body></w:document>"}})
            << QStringLiteral("declares a document type");
        QTest::newRow("external entity")
            << makeZip({{QStringLiteral("word/document.xml"),
                         "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                         "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                         "<w:body><w:p><w:r><w:t>&x;</w:t></w:r></w:p></w:body></w:document>"}})
            << QStringLiteral("declares a document type");
        QTest::newRow("broken xml")
            << makeZip({{QStringLiteral("word/document.xml"), wordXml("<w:p><w:r><w:t>cut")}})
            << QStringLiteral("The document is damaged");
        // kMaxDocumentXmlBytes spaces plus the wrapper put the part over the size limit.
        QTest::newRow("too large")
            << makeZip({{QStringLiteral("word/document.xml"),
                         wordXml(QByteArray(DocxReader::kMaxDocumentXmlBytes, ' '))}})
            << QStringLiteral("too large to show");
        QByteArray nested;
        // i runs from 0 to kMaxNesting + 1 inclusive, opening kMaxNesting + 2 table levels and
        // never closing them. The depth refusal must come before the missing end tags are noticed.
        for (int i = 0; i <= DocxReader::kMaxNesting + 1; ++i)
            nested += "<w:tbl><w:tr><w:tc>";
        QTest::newRow("nested too deeply")
            << makeZip({{QStringLiteral("word/document.xml"), wordXml(nested)}}) << QStringLiteral("too deeply");
        QTest::newRow("run containers 10,000 deep")
            << makeZip({{QStringLiteral("word/document.xml"), wordXml(nestedContainers(10000, true))}})
            << QStringLiteral("nests its content too deeply");
        QTest::newRow("body containers 10,000 deep")
            << makeZip({{QStringLiteral("word/document.xml"), wordXml(nestedContainers(10000, false))}})
            << QStringLiteral("nests its content too deeply");
        // One level over kMaxContainerNesting is refused, while docxContainersReadUpToTheCap shows
        // that the cap itself is still read.
        QTest::newRow("one container past the cap")
            << makeZip({{QStringLiteral("word/document.xml"),
                         wordXml(nestedContainers(DocxReader::kMaxContainerNesting + 1, true))}})
            << QStringLiteral("nests its content too deeply");
    }

    void docxReaderRefusesWhatItCannotTrust()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        // An empty array would mean makeZip failed to build the row.
        QVERIFY(!bytes.isEmpty());
        QString text;
        try {
            (void)DocxReader::read(bytes);
        } catch (const std::exception &e) {
            text = QString::fromUtf8(e.what());
        }
        // Every refusal message carries the "Exception: " prefix before its reason.
        QVERIFY2(text.startsWith(QStringLiteral("Exception: ")), qPrintable(text));
        QVERIFY2(text.contains(error), qPrintable(text));
        // The message must not echo any content read through the external entity.
        QVERIFY(!text.contains(QStringLiteral("root:")));
    }

    void docxContainersReadUpToTheCap_data()
    {
        QTest::addColumn<bool>("inParagraph");
        QTest::newRow("run containers") << true;
        QTest::newRow("body containers") << false;
    }

    void docxContainersReadUpToTheCap()
    {
        QFETCH(bool, inParagraph);
        const DocxDocument document =
            DocxReader::parseDocumentXml(wordXml(nestedContainers(DocxReader::kMaxContainerNesting, inParagraph)));
        // At exactly the cap, whether the containers wrap the run or the paragraph, the run's text
        // survives.
        QCOMPARE(document.plainText(), QStringLiteral("deep"));
    }

    void unreadableDocxShowsItsReason()
    {
        const QString path = m_dir.filePath(QStringLiteral("fake.docx"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // Plain text, not a ZIP package, under a .docx name.
        out.write("plain text pretending");
        out.close();
        m_log->clear();
        MovablePreviewManager::showDocxPreview(m_host.get(), path, QStringLiteral("fake.docx"));
        MovablePreviewOverlay *window = waitForWindow(QStringLiteral("docx_fake.docx"));
        QVERIFY(window->docxViewer());
        // errorText is filled in after the read fails, not by the time the window is returned.
        QTRY_VERIFY(!window->docxViewer()->errorText().isEmpty());
        QVERIFY(window->docxViewer()->findChild<QLabel *>()->text().startsWith(
            QStringLiteral("This document cannot be shown: This is not a Word document")));
        // LogCapture records the same reason with a "DocX Error: " prefix.
        QVERIFY(m_log->contains(QStringLiteral("DocX Error: Exception: This is not a Word document")));
    }

    void missingFileShowsErrorAndNotLoaded()
    {
        MovablePreviewManager::showDocxPreview(m_host.get(), m_dir.filePath(QStringLiteral("gone.docx")),
                                               QStringLiteral("gone.docx"));
        MovablePreviewOverlay *window = waitForWindow(QStringLiteral("docx_gone.docx"));
        QVERIFY(window);
        // A missing file ends loading, raises a bar in the error colour and leaves a "DocX not
        // loaded" label in the window.
        QVERIFY(!window->isLoading());
        QCOMPARE(messageText(), QStringLiteral("Error loading file: Exception: File not found"));
        QCOMPARE(m_host->currentMessageBar()->background(), AppColors::error());
        QVERIFY(window->findChild<QLabel *>() != nullptr);
        bool shown = false;
        for (QLabel *label : window->findChildren<QLabel *>())
            shown = shown || label->text() == QStringLiteral("DocX not loaded");
        QVERIFY(shown);
    }

    void closingWhileLoadingLeavesNothing()
    {
        // The key comes from the display name late.docx, not from the path, and the window is
        // closed while its load is still pending.
        MovablePreviewManager::showDocxPreview(m_host.get(), m_dir.filePath(QStringLiteral("gone.docx")),
                                               QStringLiteral("late.docx"));
        QPointer<MovablePreviewOverlay> window = MovablePreviewManager::window(QStringLiteral("docx_late.docx"));
        MovablePreviewManager::closeWindow(QStringLiteral("docx_late.docx"));
        // Long enough for a late load failure to surface: none may raise a bar or leave a preview
        // in the layer.
        QTest::qWait(200);
        QVERIFY(window.isNull());
        QVERIFY(!m_host->currentMessageBar());
        QVERIFY(m_host->widgetsInLayer(OverlayHost::Layer::Previews).isEmpty());
    }

    void temporaryName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // Each character other than letters, digits, '.', '-' and '_' becomes '_': the spaces and
        // é in the first row, '/' and '\' in the second. The dots stay.
        QTest::newRow("spaces and accents") << QStringLiteral("Call récord 1.mp3") << QStringLiteral("Call_r_cord_1.mp3");
        QTest::newRow("separators") << QStringLiteral("../../x\\y.mp4") << QStringLiteral(".._.._x_y.mp4");
        QTest::newRow("plain") << QStringLiteral("clip-01_a.mp4") << QStringLiteral("clip-01_a.mp4");
    }

    void temporaryName()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(MovablePreviewOverlay::temporaryName(name), expected);
    }

    void audioPlaysOrSaysWhyFromAPrivateCopy()
    {
        MovablePreviewManager::showAudioPreview(m_host.get(), makeWav(), QStringLiteral("Call récord 1.wav"));
        MovablePreviewOverlay *window = waitForWindow(QStringLiteral("audio_Call récord 1.wav"));
        QVERIFY(window);
        // Either a player is built or a problem is reported.
        QTRY_VERIFY(window->audioPlayer() || !window->playerProblem().isEmpty());
        if (!window->audioPlayer()->isAvailable()) {
            // Without a usable media back end the test only checks the message.
            QVERIFY(messageText().contains(QStringLiteral("media back end")));
            return;
        }
        QTRY_VERIFY(!window->temporaryCopyPath().isEmpty());
        const QString copy = window->temporaryCopyPath();
        QCOMPARE(QFileInfo(copy).fileName(), QStringLiteral("Call_r_cord_1.wav"));
        // The private copy carries the sanitised name and sits under the configured tmp folder.
        QVERIFY(QFileInfo(copy).absolutePath().startsWith(m_dir.filePath(QStringLiteral("tmp"))));
        // The copy's folder must not be readable by group or others.
        QCOMPARE(QFileInfo(QFileInfo(copy).absolutePath()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                 QFile::Permissions());
        QToolButton *play = buttonWithTip(window, QStringLiteral("Play"));
        QVERIFY(play && play->isEnabled());
        QTest::mouseClick(play, Qt::LeftButton);
        // Playback may fail on a machine without codecs; a reported problem also ends the wait.
        QTRY_VERIFY_WITH_TIMEOUT(window->isPlaying() || !window->playerProblem().isEmpty(), 5000);
        if (window->isPlaying())
            QVERIFY(buttonWithTip(window, QStringLiteral("Pause")));

        // The copy goes with its window.
        MovablePreviewManager::closeWindow(window->windowKey());
        QVERIFY(!QFileInfo::exists(copy));
        QVERIFY(!QFileInfo::exists(QFileInfo(copy).absolutePath()));
    }

    void videoStartsOrSaysWhy()
    {
        // Not a real video: the player either reports the problem, or has no back end.
        MovablePreviewManager::showVideoPreview(m_host.get(), QStringLiteral("clip.mp4"), QByteArray(4096, 'x'));
        MovablePreviewOverlay *window = waitForWindow(QStringLiteral("video_clip.mp4"));
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(window->videoPlayer() || !window->playerProblem().isEmpty(), 5000);
        if (window->videoPlayer() && !window->videoPlayer()->isAvailable()) {
            QVERIFY(messageText().contains(QStringLiteral("media back end")));
            // A missing back end is shown in the warning colour, not the error colour.
            QCOMPARE(m_host->currentMessageBar()->background(), AppColors::warning());
            return;
        }
        // Invalid data should either start or fail, so the wait ends on either outcome.
        QTRY_VERIFY_WITH_TIMEOUT(window->isVideoStarted() || !window->playerProblem().isEmpty(), 10000);
        if (!window->isVideoStarted()) {
            bool shown = false;
            for (QLabel *label : window->findChildren<QLabel *>())
                shown = shown || label->text().startsWith(QStringLiteral("This video cannot be played"));
            QVERIFY(shown);
        }
    }

    void playersSayWhyWithoutPipelineElements_data()
    {
        QTest::addColumn<bool>("video");
        QTest::newRow("audio") << false;
        QTest::newRow("video") << true;
    }
    void playersSayWhyWithoutPipelineElements()
    {
        QFETCH(bool, video);
        // CTest also runs this with GStreamer's plug-in folder emptied, as on
        // a machine without the playback packages; otherwise one is hidden.
        const bool realMachine = qEnvironmentVariableIsSet("GST_PLUGIN_SYSTEM_PATH_1_0");
        if (!realMachine)
            MediaPipeline::setElementLookupForTesting([](const QByteArray &name) { return name != "videoconvert"; });
        // Restores the default lookup even when a QVERIFY returns early.
        const auto restore = qScopeGuard([] { MediaPipeline::setElementLookupForTesting({}); });
        const QString key = video ? QStringLiteral("video_clip.mp4") : QStringLiteral("audio_call.wav");
        if (video)
            MovablePreviewManager::showVideoPreview(m_host.get(), QStringLiteral("clip.mp4"), makeWav());
        else
            MovablePreviewManager::showAudioPreview(m_host.get(), makeWav(), QStringLiteral("call.wav"));
        MovablePreviewOverlay *window = waitForWindow(key);
        QVERIFY(window);
        QTRY_VERIFY(!window->playerProblem().isEmpty());
        // The problem text names the missing element and the package that provides it.
        const QString prefix = video ? QStringLiteral("This video cannot be played: the media elements ")
                                     : QStringLiteral("This recording cannot be played: the media elements ");
        QVERIFY2(window->playerProblem().startsWith(prefix), qPrintable(window->playerProblem()));
        QVERIFY(window->playerProblem().contains(QStringLiteral("videoconvert")));
        QVERIFY(window->playerProblem().contains(QStringLiteral("gstreamer1.0-plugins-base")));
        // No player was built, so there is nothing to crash and nothing to play.
        QVERIFY(!window->videoPlayer() && !window->audioPlayer());
        bool shown = false;
        for (QLabel *label : window->findChildren<QLabel *>())
            shown = shown || (label->isVisible() && label->text() == window->playerProblem());
        QVERIFY(shown);
        if (!video) {
            QToolButton *play = buttonWithTip(window, QStringLiteral("Play"));
            // Without a player the play button stays disabled.
            QVERIFY(play && !play->isEnabled());
        }
        // No temporary copy is made when no player is built.
        QVERIFY(window->temporaryCopyPath().isEmpty());
    }

    void missingViewsModuleIsToldInTheWindow_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("pdf") << int(PreviewType::pdf);
        QTest::newRow("audio") << int(PreviewType::audio);
        QTest::newRow("video") << int(PreviewType::video);
    }
    void missingViewsModuleIsToldInTheWindow()
    {
        QFETCH(int, kind);
        // As on an installation that lost the module: the window says so, the rest stays usable.
        PreviewViews::setModuleFileForTesting(QStringLiteral("libvelmo_no_such_views.so"));
        const auto restore = qScopeGuard([] { PreviewViews::setModuleFileForTesting({}); });
        // Every media element is reported present, so only the module failure is in play.
        MediaPipeline::setElementLookupForTesting([](const QByteArray &) { return true; });
        const auto restorePipeline = qScopeGuard([] { MediaPipeline::setElementLookupForTesting({}); });
        QString key;
        switch (PreviewType(kind)) {
        case PreviewType::pdf:
            MovablePreviewManager::showPdfPreview(m_host.get(), QStringLiteral("a.pdf"), pdf_fixture::makePdf(2));
            key = QStringLiteral("pdf_a.pdf");
            break;
        case PreviewType::audio:
            MovablePreviewManager::showAudioPreview(m_host.get(), makeWav(), QStringLiteral("a.wav"));
            key = QStringLiteral("audio_a.wav");
            break;
        default:
            MovablePreviewManager::showVideoPreview(m_host.get(), QStringLiteral("a.mp4"), makeWav());
            key = QStringLiteral("video_a.mp4");
            break;
        }
        MovablePreviewOverlay *window = waitForWindow(key);
        QVERIFY(window);
        const auto shownProblem = [window] {
            for (QLabel *label : window->findChildren<QLabel *>()) {
                if (label->isVisible() && label->text().contains(QStringLiteral("libvelmo_no_such_views.so"))
                    && label->text().contains(QStringLiteral("could not be loaded")))
                    return true;
            }
            return false;
        };
        QTRY_VERIFY(shownProblem());
        // None of the views was created.
        QVERIFY(!window->pdfView() && !window->audioPlayer() && !window->videoPlayer());
        // Zooming or playing a window without its view does nothing.
        window->zoomIn();
        window->togglePlayPause();
        // The problem label is still shown after those calls.
        QVERIFY(shownProblem());

        // Once the module is there again, a new window shows its view.
        PreviewViews::setModuleFileForTesting({});
        // The failed window is closed before a fresh one is shown with the real module.
        MovablePreviewManager::closeWindow(key);
        MovablePreviewManager::showPdfPreview(m_host.get(), QStringLiteral("b.pdf"), pdf_fixture::makePdf(2));
        MovablePreviewOverlay *again = waitForWindow(QStringLiteral("pdf_b.pdf"));
        QVERIFY(again);
        QTRY_VERIFY(again->pdfController()->isReady());
    }

    void windowsStayAboveDialogsAndAcrossScreens()
    {
        auto *panel = new QWidget;
        panel->setMinimumSize(300, 200);
        // The dialog task is kept so it can be awaited at the end of the test.
        auto dialog = m_host->showDialog(panel);
        QCOMPARE(m_host->openDialogCount(), 1);

        MovablePreviewManager::showPdfPreview(m_host.get(), QStringLiteral("over.pdf"), pdf_fixture::makePdf(2));
        MovablePreviewOverlay *window = waitForWindow(QStringLiteral("pdf_over.pdf"));
        QTRY_VERIFY(window->pdfController()->isReady());
        // The preview is on top of the dialog and takes clicks while the dialog stays open.
        QToolButton *zoomIn = buttonWithTip(window, QStringLiteral("Zoom In"));
        const QPoint centre = zoomIn->mapTo(m_host.get(), zoomIn->rect().center());
        // childAt at the button's centre hits the button itself, so nothing of the dialog lies
        // over it.
        QCOMPARE(m_host->childAt(centre), zoomIn);
        QTest::mouseClick(zoomIn, Qt::LeftButton);
        QTRY_COMPARE(zoomLabel(window)->text(), QStringLiteral("110%"));
        // The click went to the preview and left the dialog open.
        QCOMPARE(m_host->openDialogCount(), 1);

        // A new screen (content) keeps the window.
        QWidget *old = m_host->setContent(new QWidget);
        delete old;
        QCOMPARE(MovablePreviewManager::window(QStringLiteral("pdf_over.pdf")), window);
        QVERIFY(window->isVisible());
        QVERIFY(InWindowDialog::close(panel, {}));
        // Closing with an empty value makes the awaited dialog give an invalid QVariant.
        QVERIFY(!awaitTask(std::move(dialog)).isValid());
    }
};

QTEST_MAIN(TestMovablePreview)
#include "tst_movable_preview.moc"
