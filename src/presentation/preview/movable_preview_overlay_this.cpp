/*
 * A floating window that shows one PDF and lets the user tick some of its pages, then hands the
 * sorted page numbers to a callback and closes. The two public constructors pass either bytes or a
 * temporary copy to a third constructor, whose initializeFile picks the source and builds the view
 * once. The viewer controller reports status through its changed signal; the first time the
 * document is ready, that builds the column of page checkboxes. Ticks from a box or from
 * setPageTicked keep m_tickedPages, the header label and the Confirm button in step. Zoom changes
 * go through updateZoom, which turns the window's factor into the controller's drawing scale.
 */
#include "presentation/preview/movable_preview_overlay_this.h"

#include "presentation/overlay/overlay_host.h"
#include "presentation/preview/pdf_viewer_controller.h"
#include "presentation/theme/app_theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// For bytes already in memory: an empty TemporaryCopy goes along, so the bytes are the only source
// initializeFile can use.
MovablePreviewOverlayThis::MovablePreviewOverlayThis(QByteArray pdfBytes, QString fileName,
                                                     std::function<void()> onClose, PagesSelected onPagesSelected,
                                                     QWidget *parent)
    : MovablePreviewOverlayThis(std::move(pdfBytes), TemporaryCopy(), std::move(fileName), std::move(onClose),
                                std::move(onPagesSelected), parent)
{
}

// For a file on disk: the empty byte array makes initializeFile fall through to the copy's path.
MovablePreviewOverlayThis::MovablePreviewOverlayThis(TemporaryCopy pdfFile, QString fileName,
                                                     std::function<void()> onClose, PagesSelected onPagesSelected,
                                                     QWidget *parent)
    : MovablePreviewOverlayThis(QByteArray(), std::move(pdfFile), std::move(fileName), std::move(onClose),
                                std::move(onPagesSelected), parent)
{
}

// The controller is made in the initializer list, so it exists before initializeFile opens the
// document through it.
MovablePreviewOverlayThis::MovablePreviewOverlayThis(QByteArray pdfBytes, TemporaryCopy pdfFile, QString fileName,
                                                     std::function<void()> onClose, PagesSelected onPagesSelected,
                                                     QWidget *parent)
    : MovablePreviewFrame(fileName, std::move(onClose), parent)
    , m_fileName(std::move(fileName))
    , m_pdfBytes(std::move(pdfBytes))
    , m_pdfFile(std::move(pdfFile))
    , m_onPagesSelected(std::move(onPagesSelected))
    , m_pdfController(new PdfViewerController(this))
{
    setObjectName(QStringLiteral("pagePickingWindow"));
    // Runs to the end inside the constructor: once it returns, the view is built and the window no
    // longer counts as loading.
    initializeFile();
}

MovablePreviewOverlayThis::~MovablePreviewOverlayThis()
{
    // The document reports its end while this window is no longer whole:
    // nothing of it reaches the window. The viewer goes before the document.
    m_pdfController->disconnect(this);
    delete m_pdfController;
    m_pdfController = nullptr;
}

// Bytes win when both sources are given, and a copy of size zero counts as no file. With neither,
// the body is a muted label with no header, and updateSelection and updateZoom guard against the
// missing widgets.
void MovablePreviewOverlayThis::initializeFile()
{
    // The bytes are in memory, or the file on disk, already: the window is
    // ready as soon as it is built.
    if (!m_pdfBytes.isEmpty())
        m_documentBytes = m_pdfBytes;
    else if (m_pdfFile.size() > 0)
        m_documentPath = m_pdfFile.path();
    m_isLoading = false;
    m_content = m_documentBytes || m_documentPath ? buildPdfViewer() : nullptr;
    if (!m_content) {
        auto *label = new QLabel(QStringLiteral("PDF not loaded"));
        label->setAlignment(Qt::AlignCenter);
        AppTheme::textStyle(TextRole::bodyLarge).withColor(AppColors::mutedText()).applyTo(label);
        m_content = label;
    }
    contentLayout()->addWidget(m_content);
    redraw();
    // Sets the header text and the Confirm state for the empty selection; updateZoom then sends
    // the starting factor to the controller.
    updateSelection();
    updateZoom();
}

QString MovablePreviewOverlayThis::zoomLabel(qreal zoom)
{
    // Truncates toward zero: 1.257 gives "125%", and -0.5 gives "-50% (Shrunk)".
    const auto percent = static_cast<long long>(std::trunc(zoom * 100));
    return QString::number(percent) + (zoom < 0 ? QStringLiteral("% (Shrunk)") : QStringLiteral("%"));
}

qreal MovablePreviewOverlayThis::drawingScale(qreal zoom)
{
    // Negative factors draw at the fixed kShrunkScale, and the result never falls below
    // kSmallestDrawingScale, so a factor of 0 draws at that floor rather than at zero.
    return std::max(zoom >= 0 ? zoom : kShrunkScale, kSmallestDrawingScale);
}

QString MovablePreviewOverlayThis::pageListText(const QList<int> &pages)
{
    // Keeps the list's order: {3, 1} gives "[3, 1]", and an empty list gives "[]".
    QStringList parts;
    for (int page : pages)
        parts << QString::number(page);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QWidget *MovablePreviewOverlayThis::buildHeader()
{
    auto *bar = new QWidget;
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 8);
    row->setSpacing(4);
    // The stretches at both ends centre the selection label and the zoom controls in the row.
    row->addStretch();
    m_selectedLabel = new QLabel;
    m_selectedLabel->setObjectName(QStringLiteral("selectedPages"));
    m_selectedLabel->setTextFormat(Qt::PlainText);
    AppTheme::textStyle(TextRole::titleLarge).withSize(20).withWeight(QFont::Bold).applyTo(m_selectedLabel);
    row->addWidget(m_selectedLabel);
    row->addSpacing(16);
    // The frame builds the zoom widgets and only their pointers are kept here; updateZoom uses all
    // four.
    const ZoomControls zoom = addZoomControls(row);
    m_zoomOutButton = zoom.zoomOut;
    m_zoomLabel = zoom.label;
    m_zoomInButton = zoom.zoomIn;
    m_resetButton = zoom.reset;
    row->addStretch();
    connect(m_zoomOutButton, &QToolButton::clicked, this, &MovablePreviewOverlayThis::zoomOut);
    connect(m_zoomInButton, &QToolButton::clicked, this, &MovablePreviewOverlayThis::zoomIn);
    connect(m_resetButton, &QPushButton::clicked, this, &MovablePreviewOverlayThis::resetZoom);
    return bar;
}

QWidget *MovablePreviewOverlayThis::buildPdfViewer()
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(buildHeader());

    auto *body = new QHBoxLayout;
    body->setSpacing(8);
    m_pageList = new QWidget;
    m_pageList->setObjectName(QStringLiteral("pageList"));
    m_pageListLayout = new QVBoxLayout(m_pageList);
    m_pageListLayout->setContentsMargins(4, 4, 4, 4);
    m_pageListLayout->setSpacing(0);
    // This stretch stays below the page boxes, which buildPageColumn inserts ahead of it.
    m_pageListLayout->addStretch();
    auto *scroll = new QScrollArea;
    scroll->setWidget(m_pageList);
    scroll->setWidgetResizable(true);
    scroll->setFixedWidth(kPageColumnWidth);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: #F5F5F5; }"));
    body->addWidget(scroll);

    layout->addLayout(body, 1);

    m_confirmButton = new QPushButton(QStringLiteral("Confirm Selected Pages"));
    m_confirmButton->setObjectName(QStringLiteral("confirmPages"));
    m_confirmButton->setCursor(Qt::PointingHandCursor);
    m_confirmButton->setMinimumHeight(40);
    m_confirmButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                                  " border-radius: 8px; padding: 8px 16px; font-weight: bold; }"
                                                  "QPushButton:disabled { background: #E0E0E0; color: #9E9E9E; }")
                                       .arg(AppColors::accentOrange().name()));
    connect(m_confirmButton, &QPushButton::clicked, this, &MovablePreviewOverlayThis::confirm);
    layout->addWidget(m_confirmButton, 0, Qt::AlignHCenter);

    // Last: the document's status may change as soon as it is read.
    connect(m_pdfController, &PdfViewerController::changed, this, &MovablePreviewOverlayThis::documentStatusChanged);
    QString problem;
    // A path is taken before bytes; initializeFile sets at most one of them.
    const PreviewViews::DocumentSource source = m_documentPath
        ? PreviewViews::DocumentSource{*m_documentPath, {}}
        : PreviewViews::DocumentSource{{}, m_documentBytes.value_or(QByteArray())};
    // On failure, the controller's problem text takes the viewer's place in the row.
    if (m_pdfController->open(source, m_fileName, &problem)) {
        m_pdfView = m_pdfController->view();
        // Clicks on the document belong to the viewer, not to dragging the window.
        m_pdfView->viewport()->setAttribute(Qt::WA_NoMousePropagation);
        body->addWidget(m_pdfView, 1);
    } else {
        auto *label = new QLabel(problem);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        AppTheme::textStyle(TextRole::bodyLarge).withColor(AppColors::error()).applyTo(label);
        body->addWidget(label, 1);
    }
    return column;
}

void MovablePreviewOverlayThis::documentStatusChanged()
{
    // A document the viewer cannot read never lists pages: Confirm stays off.
    if (!m_pdfController->isReady() || m_pageColumnBuilds > 0)
        return;
    buildPageColumn(m_pdfController->pageCount());
}

void MovablePreviewOverlayThis::buildPageColumn(int pageCount)
{
    ++m_pageColumnBuilds;
    m_pageCount = pageCount;
    m_pageBoxes.reserve(pageCount);
    for (int page = 1; page <= pageCount; ++page) {
        auto *box = new QCheckBox(QStringLiteral("Page ") + QString::number(page));
        // Each box starts from the current tick list.
        box->setChecked(m_tickedPages.contains(page));
        // The captured page number is 1-based, matching the tick list and goToPage.
        connect(box, &QCheckBox::toggled, this, [this, page](bool on) { setPageTicked(page, on); });
        // Index page - 1 keeps the boxes in page order ahead of the trailing stretch: page 3 goes
        // to index 2, after pages 1 and 2.
        m_pageListLayout->insertWidget(page - 1, box);
        m_pageBoxes.append(box);
    }
    Q_EMIT pagesListed(pageCount);
}

void MovablePreviewOverlayThis::setPageTicked(int page, bool ticked)
{
    // Out-of-range pages and repeats are ignored, so m_tickedPages holds each page at most once,
    // in the order it was ticked.
    if (page < 1 || page > m_pageCount)
        return;
    const bool was = m_tickedPages.contains(page);
    if (ticked == was)
        return;
    if (ticked) {
        m_tickedPages.append(page);
        // Ticking scrolls the viewer to that page; unticking leaves the view where it is.
        m_pdfController->goToPage(page);
    } else {
        m_tickedPages.removeAll(page);
    }
    // value() gives null past the end. The blocker keeps the box's toggled signal from calling
    // back here. A tick that came from the box itself already matches it and is left alone.
    QCheckBox *box = m_pageBoxes.value(page - 1);
    if (box && box->isChecked() != ticked) {
        const QSignalBlocker quiet(box);
        box->setChecked(ticked);
    }
    updateSelection();
}

void MovablePreviewOverlayThis::updateSelection()
{
    if (m_selectedLabel)
        m_selectedLabel->setText(QStringLiteral("Seleted Pages : ") + pageListText(m_tickedPages));
    if (m_confirmButton)
        m_confirmButton->setEnabled(!m_tickedPages.isEmpty());
}

void MovablePreviewOverlayThis::zoomIn()
{
    // The factor moves in kZoomStep steps and stops once it reaches the bound, which updateZoom
    // also uses to disable the button.
    if (m_zoom < kMaxZoom) {
        m_zoom += kZoomStep;
        updateZoom();
    }
}

void MovablePreviewOverlayThis::zoomOut()
{
    if (m_zoom > kMinZoom) {
        m_zoom -= kZoomStep;
        updateZoom();
    }
}

void MovablePreviewOverlayThis::resetZoom()
{
    m_zoom = 1.0;
    updateZoom();
}

void MovablePreviewOverlayThis::updateZoom()
{
    // Returns before reaching the controller when no header was built.
    if (!m_zoomLabel)
        return;
    m_zoomLabel->setText(zoomLabel(m_zoom));
    AppTheme::textStyle(TextRole::bodyMedium)
        .withWeight(QFont::Medium)
        .withColor(m_zoom < 0 ? AppColors::error() : AppColors::onSurface())
        .applyTo(m_zoomLabel);
    const bool canZoomIn = m_zoom < kMaxZoom;
    const bool canZoomOut = m_zoom > kMinZoom;
    m_zoomInButton->setEnabled(canZoomIn);
    m_zoomOutButton->setEnabled(canZoomOut);
    const QString inTip = canZoomIn ? QStringLiteral("Zoom In") : QStringLiteral("Maximum zoom reached (500%)");
    const QString outTip = canZoomOut ? QStringLiteral("Zoom Out") : QStringLiteral("Minimum zoom reached (-500%)");
    m_zoomInButton->setToolTip(inTip);
    m_zoomOutButton->setToolTip(outTip);
    // The controller gets the value mapped by drawingScale, never the raw factor, so negative
    // factors do not reach it.
    m_pdfController->setZoomNow(drawingScale(m_zoom));
}

void MovablePreviewOverlayThis::confirm()
{
    if (m_tickedPages.isEmpty())
        return;
    // Works on a sorted copy: ticking page 5 and then page 2 hands [2, 5] to the callback.
    QList<int> pages = m_tickedPages;
    std::sort(pages.begin(), pages.end());
    // The callback may delete this window; the guard then skips closeWindow.
    QPointer<MovablePreviewOverlayThis> self(this);
    // Held apart from the window, which the close below removes.
    const QPointer<QWidget> origin = m_originDialog;
    if (m_onPagesSelected)
        m_onPagesSelected(pages);
    if (self)
        closeWindow();
    // The origin dialog closes after the window, and only if it still exists.
    if (origin)
        OverlayHost::closeDialog(origin);
}
