/*
 * Gives every floating preview window the same frame: a rounded card painted by hand, a title bar
 * (drag handle, elided title, and buttons to minimise, maximise and close) and a content host that
 * subclasses fill through contentLayout. Position and size live in m_position, m_width and
 * m_height rather than in the widget itself. The toggles change that state and call the virtual
 * redraw; its default runs applyFrame, which copies the state onto the widget. Mouse events drag
 * the whole frame in the parent's coordinates. A process-wide list of QPointers records each frame
 * as it is built, so openFrames can report the live ones in the order they were created.
 */
#include "presentation/preview/movable_preview_frame.h"

#include "presentation/theme/app_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// A function-local static, created on first use. Its QPointers go null if a frame is deleted, and
// openFrames skips such entries.
QList<QPointer<MovablePreviewFrame>> &liveFrames()
{
    static QList<QPointer<MovablePreviewFrame>> frames;
    return frames;
}
} // namespace

MovablePreviewFrame::MovablePreviewFrame(QString title, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent)
    , m_titleText(std::move(title))
    , m_onClose(std::move(onClose))
{
    // The frame is registered before anything else is set up, so its place in the list follows the
    // order of construction.
    liveFrames().append(this);
    setObjectName(QStringLiteral("previewWindow"));
    setAccessibleName(m_titleText);
    setAccessibleDescription(QStringLiteral("Preview window"));
    // Mouse events this frame does not accept stay here instead of going on to the host widget
    // underneath.
    setAttribute(Qt::WA_NoMousePropagation);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildTitleBar();
    layout->addWidget(m_titleBar);

    // The content host has no parent until the outer layout adds it, with stretch 1 so it takes
    // all height below the title bar.
    m_contentHost = new QWidget;
    m_contentLayout = new QVBoxLayout(m_contentHost);
    m_contentLayout->setContentsMargins(kContentMargin, kContentMargin, kContentMargin, kContentMargin);
    m_contentLayout->setSpacing(0);
    layout->addWidget(m_contentHost, 1);
}

MovablePreviewFrame::~MovablePreviewFrame()
{
    // Entries that have already gone null are dropped along with this frame's own, so the list
    // does not collect dead pointers.
    liveFrames().removeIf([this](const QPointer<MovablePreviewFrame> &frame) {
        return frame.isNull() || frame == this;
    });
}

QList<MovablePreviewFrame *> MovablePreviewFrame::openFrames()
{
    QList<MovablePreviewFrame *> frames;
    for (const QPointer<MovablePreviewFrame> &frame : std::as_const(liveFrames())) {
        if (frame)
            frames.append(frame);
    }
    return frames;
}

QToolButton *MovablePreviewFrame::iconButton(Glyph glyph, const QColor &color, int iconSize, const QString &tip)
{
    auto *button = new QToolButton;
    button->setIcon(PaintedIcon::icon(glyph, color, iconSize, PaintedIcon::Disabled::faded));
    button->setIconSize(QSize(iconSize, iconSize));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void MovablePreviewFrame::setButtonGlyph(QToolButton *button, Glyph glyph, const QColor &color, const QString &tip)
{
    // The size chosen when the button was made is read back from the button, so swapping the glyph
    // never changes the button's size.
    const int size = button->iconSize().width();
    button->setIcon(PaintedIcon::icon(glyph, color, size, PaintedIcon::Disabled::faded));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
}

MovablePreviewFrame::ZoomControls MovablePreviewFrame::addZoomControls(QHBoxLayout *row)
{
    // Value-initialised, so all four pointers start null before they are filled.
    ZoomControls controls{};
    controls.zoomOut = iconButton(Glyph::zoomOut, AppColors::onSurface(), 22, QStringLiteral("Zoom Out"));
    controls.label = new QLabel;
    controls.label->setObjectName(QStringLiteral("zoomLabel"));
    controls.label->setMinimumWidth(48);
    controls.label->setAlignment(Qt::AlignCenter);
    AppTheme::textStyle(TextRole::bodyMedium).withWeight(QFont::Medium).applyTo(controls.label);
    controls.zoomIn = iconButton(Glyph::zoomIn, AppColors::onSurface(), 22, QStringLiteral("Zoom In"));
    controls.reset = new QPushButton(QStringLiteral("Reset"));
    controls.reset->setProperty("variant", "text");
    row->addWidget(controls.zoomOut);
    row->addWidget(controls.label);
    row->addWidget(controls.zoomIn);
    row->addSpacing(16);
    row->addWidget(controls.reset);
    return controls;
}

void MovablePreviewFrame::toggleMinimize()
{
    m_isMinimized = !m_isMinimized;
    // Minimising always sets the height to 60, and restoring always sets it to 600, whatever the
    // height was before. Example: a frame maximised in a 1000x700 host becomes 1000x60 when
    // minimised and 1000x600 when restored, with m_isMaximized still true.
    m_height = m_isMinimized ? kMinimizedHeight : kDefaultHeight;
    redraw();
}

void MovablePreviewFrame::toggleMaximize()
{
    m_isMaximized = !m_isMaximized;
    if (m_isMaximized) {
        const QWidget *host = parentWidget();
        // The host's size is taken once, at the moment of the toggle; a later resize of the host
        // does not change it. Without a parent the frame falls back to 800x600. The position stays
        // as it is.
        m_width = host ? host->width() : kDefaultWidth;
        m_height = host ? host->height() : kDefaultHeight;
    } else {
        m_width = kDefaultWidth;
        m_height = kDefaultHeight;
    }
    redraw();
}

void MovablePreviewFrame::closeWindow()
{
    // Nothing here hides or deletes the widget; only the callback runs, so a frame without one
    // stays open.
    if (m_onClose)
        m_onClose();
}

// The base redraw only applies the frame; subclasses override it to rebuild their content as well.
void MovablePreviewFrame::redraw() { applyFrame(); }

void MovablePreviewFrame::applyFrame()
{
    // Rounded and kept at one pixel or more: a width of 0.4 rounds to 0 and becomes 1.
    setGeometry(m_position.x(), m_position.y(), std::max(1, qRound(m_width)), std::max(1, qRound(m_height)));
    // Hiding the content host leaves only the title bar in the 60-pixel height of a minimised
    // frame.
    m_contentHost->setVisible(!m_isMinimized);
    setButtonGlyph(m_minimizeButton, m_isMinimized ? Glyph::expand : Glyph::minimize, Qt::white,
                   m_isMinimized ? QStringLiteral("Restore") : QStringLiteral("Minimize"));
    setButtonGlyph(m_maximizeButton, m_isMaximized ? Glyph::exitFullscreen : Glyph::fullscreen, Qt::white,
                   m_isMaximized ? QStringLiteral("Exit full screen") : QStringLiteral("Maximize"));
    update();
}

void MovablePreviewFrame::buildTitleBar()
{
    m_titleBar = new QWidget;
    m_titleBar->setObjectName(QStringLiteral("previewTitleBar"));
    m_titleBar->setFixedHeight(kTitleBarHeight);
    auto *row = new QHBoxLayout(m_titleBar);
    row->setContentsMargins(12, 0, 8, 0);
    row->setSpacing(6);

    auto *handle = new QLabel;
    handle->setPixmap(PaintedIcon::pixmap(Glyph::dragHandle, Qt::white, 20, devicePixelRatioF()));
    handle->setToolTip(QStringLiteral("Drag to move"));
    row->addWidget(handle);

    m_title = new QLabel(m_titleText);
    m_title->setObjectName(QStringLiteral("previewTitle"));
    AppTheme::textStyle(TextRole::titleMedium).withColor(Qt::white).withWeight(QFont::Bold).applyTo(m_title);
    // The Ignored horizontal policy lets the label shrink below its text's width, and updateTitle
    // then elides the text instead of the bar growing wider.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_title->setAccessibleName(m_titleText);
    // The filter notices when the label is resized or moved, so the title can be elided again.
    m_title->installEventFilter(this);
    row->addWidget(m_title, 1);

    m_minimizeButton = iconButton(Glyph::minimize, Qt::white, 20, QStringLiteral("Minimize"));
    m_maximizeButton = iconButton(Glyph::fullscreen, Qt::white, 20, QStringLiteral("Maximize"));
    m_closeButton = iconButton(Glyph::close, Qt::white, 20, QStringLiteral("Close"));
    for (QToolButton *button : {m_minimizeButton, m_maximizeButton, m_closeButton}) {
        button->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 16px; padding: 6px; }"
                                             "QToolButton:hover { background-color: rgba(255,255,255,40); }"));
        row->addWidget(button);
    }
    connect(m_minimizeButton, &QToolButton::clicked, this, &MovablePreviewFrame::toggleMinimize);
    connect(m_maximizeButton, &QToolButton::clicked, this, &MovablePreviewFrame::toggleMaximize);
    connect(m_closeButton, &QToolButton::clicked, this, &MovablePreviewFrame::closeWindow);
}

void MovablePreviewFrame::updateTitle()
{
    // The text is elided to the width the label has now, and the full text stays in m_titleText
    // for later passes.
    const int available = std::max(0, m_title->width());
    m_title->setText(m_title->fontMetrics().elidedText(m_titleText, Qt::ElideRight, available));
}

void MovablePreviewFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A half-pixel inset puts the 1-pixel outline on pixel centres, so it is not clipped at the
    // widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    constexpr qreal radius = 12;
    QPainterPath outline;
    outline.addRoundedRect(box, radius, radius);
    p.setPen(QPen(QColor(0, 0, 0, 45), 1));
    p.setBrush(Qt::white);
    p.drawPath(outline);

    // The title bar keeps the window's rounded top corners.
    QPainterPath titleArea;
    // The strip is clamped to min(50, height), and intersecting it with the rounded outline gives
    // the title fill rounded top corners and a square bottom edge.
    titleArea.addRect(QRectF(0, 0, width(), std::min(kTitleBarHeight, height())));
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::accentTeal());
    p.drawPath(outline.intersected(titleArea));
}

// m_position is in the parent's coordinates, so the pointer is mapped there too. Local coordinates
// would shift as the frame itself moves.
QPoint MovablePreviewFrame::pointerInHost(const QPointF &local) const { return mapToParent(local.toPoint()); }

void MovablePreviewFrame::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_dragging = true;
    // Example: the frame is at (100,100) and the pointer at (150,120) in the parent, so the offset
    // is (50,20). When the pointer reaches (300,220), the frame moves to (250,200).
    m_dragOffset = pointerInHost(event->position()) - m_position;
    event->accept();
}

void MovablePreviewFrame::mouseMoveEvent(QMouseEvent *event)
{
    // Move events are always accepted, even when no drag is running, so none reach the host.
    event->accept();
    if (!m_dragging)
        return;
    // Not bounded: a window may be dragged partly out of the main window.
    m_position = pointerInHost(event->position()) - m_dragOffset;
    move(m_position);
}

void MovablePreviewFrame::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // Any button's release ends the drag, not only the left button's.
    m_dragging = false;
}

void MovablePreviewFrame::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape) {
        // Every key other than Escape is handled as usual by QWidget.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    closeWindow();
}

void MovablePreviewFrame::moveEvent(QMoveEvent *event)
{
    // m_position follows moves made from outside, so the next applyFrame does not put the frame
    // back where it was.
    QWidget::moveEvent(event);
    // The host may move a window back into view when the main window shrinks.
    m_position = pos();
}

void MovablePreviewFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The frame's width changed, so the title is elided again for its new width.
    updateTitle();
}

bool MovablePreviewFrame::eventFilter(QObject *watched, QEvent *event)
{
    // Only the title label's resizes and moves matter here; every event is still passed on to the
    // base filter.
    if (watched == m_title && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        updateTitle();
    return QWidget::eventFilter(watched, event);
}
