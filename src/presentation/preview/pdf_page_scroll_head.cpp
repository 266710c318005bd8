/*
 * Draws a rounded track with a thumb set by the viewer's current page, and turns pointer input
 * into page jumps through the controller. Press, move and release form a small state machine:
 * m_pressed marks a left press, m_isDragging starts once the pointer passes the platform drag
 * distance, and m_dragPage holds the page the bubble shows until release goes there. Changed
 * signals from the controller move the thumb, and hover or dragging raises its opacity from 0.7 to
 * 1.0.
 */
#include "presentation/preview/pdf_page_scroll_head.h"

#include "presentation/theme/app_theme.h"
#include "platform/clock.h"
#include "presentation/preview/pdf_viewer_controller.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <chrono>
#include <cmath>

using namespace std::chrono_literals;

PdfPageScrollHead::PdfPageScrollHead(PdfViewerController *controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_thumbAnimation(new QVariantAnimation(this))
    , m_opacityAnimation(new QVariantAnimation(this))
{
    setAccessibleName(QStringLiteral("Page scroll handle"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_NoMousePropagation);
    setMouseTracking(true);
    setFixedWidth(kTrackWidth);

    // A child of the parent rather than of this widget, so the bubble is not clipped to the narrow
    // track; the destructor deletes it through the guarded pointer.
    m_bubble = new QLabel(parent);
    m_bubble->setObjectName(QStringLiteral("pageBubble"));
    m_bubble->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_bubble->setStyleSheet(QStringLiteral("QLabel { background-color: %1; color: white; font-weight: bold;"
                                           " border-radius: 8px; padding: 6px 10px; }")
                                .arg(AppColors::accentTeal().name()));
    m_bubble->hide();

    m_thumbAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_thumbAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_thumbTop = value.toReal();
        update();
    });
    connect(m_opacityAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_opacity = value.toReal();
        update();
    });
    if (controller)
        connect(controller, &PdfViewerController::changed, this, &PdfPageScrollHead::onControllerChanged);
    updateThumb(false);
}

PdfPageScrollHead::~PdfPageScrollHead()
{
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    // A sibling: the parent may have deleted it already.
    delete m_bubble.data();
}

void PdfPageScrollHead::placeOver(const QRect &viewer)
{
    // Example: a viewer at top 0, 500 tall, with right edge 399 gives a track at x 380 from y 60,
    // 380 tall; a viewer under 120 tall gets height 0.
    const int top = viewer.top() + 60;
    const int height = std::max(0, viewer.height() - 120);
    setGeometry(viewer.right() + 1 - 8 - kTrackWidth, top, kTrackWidth, height);
}

int PdfPageScrollHead::pageAt(qreal y, qreal height, int pageCount)
{
    if (pageCount < 1)
        return 1;
    // Rounds to the nearest page: on a 300-high track with 5 pages, y 100 gives 0.333 * 4 + 0.5 =
    // 1.83, floored to 1, so page 2; y outside the track clamps to page 1 or 5, and zero height
    // gives page 1.
    const qreal fraction = height > 0 ? std::clamp(y / height, 0.0, 1.0) : 0.0;
    const int page = static_cast<int>(std::floor(fraction * (pageCount - 1) + 0.5)) + 1;
    return std::clamp(page, 1, pageCount);
}

qreal PdfPageScrollHead::thumbTopFor(int page, int pageCount, qreal height)
{
    if (pageCount < 2)
        return 0;
    // Page 3 of 5 on a 300-high track takes 0.5 of the 240 left after the 60-high thumb, so 120; a
    // track shorter than the thumb keeps it at 0.
    const qreal fraction = std::clamp(static_cast<qreal>(page - 1) / (pageCount - 1), 0.0, 1.0);
    return std::max<qreal>(0, height - kThumbHeight) * fraction;
}

int PdfPageScrollHead::currentPage() const
{
    return m_controller ? m_controller->currentPage().value_or(1) : 1;
}

void PdfPageScrollHead::onControllerChanged()
{
    // While dragging, the thumb ignores controller changes; the release realigns it itself.
    if (!m_isDragging)
        updateThumb(true);
}

void PdfPageScrollHead::updateThumb(bool animate)
{
    const int pages = m_controller ? m_controller->pageCount() : 0;
    const qreal target = thumbTopFor(currentPage(), pages, height());
    const int duration = Clock::intervalMs(200ms);
    // No interval, a drag or a hidden widget set the thumb at once, so it is already in place when
    // the widget appears.
    if (!animate || m_isDragging || duration <= 0 || !isVisible()) {
        m_thumbAnimation->stop();
        m_thumbTop = target;
        update();
        return;
    }
    // A running animation already heading there is left alone, so the stream of changed signals
    // during scrolling does not restart it.
    if (m_thumbAnimation->state() == QAbstractAnimation::Running && m_thumbAnimation->endValue().toReal() == target)
        return;
    // Under half a pixel away: snap rather than animate.
    if (std::abs(target - m_thumbTop) < 0.5) {
        m_thumbTop = target;
        update();
        return;
    }
    m_thumbAnimation->stop();
    m_thumbAnimation->setDuration(duration);
    m_thumbAnimation->setStartValue(m_thumbTop);
    m_thumbAnimation->setEndValue(target);
    m_thumbAnimation->start();
}

void PdfPageScrollHead::updateOpacity()
{
    const qreal target = (m_isHovering || m_isDragging) ? 1.0 : 0.7;
    const int duration = Clock::intervalMs(150ms);
    m_opacityAnimation->stop();
    if (duration <= 0) {
        m_opacity = target;
        update();
        return;
    }
    m_opacityAnimation->setDuration(duration);
    m_opacityAnimation->setStartValue(m_opacity);
    m_opacityAnimation->setEndValue(target);
    m_opacityAnimation->start();
}

void PdfPageScrollHead::updateBubble()
{
    if (!m_bubble)
        return;
    const int pages = m_controller ? m_controller->pageCount() : 0;
    // Shown only while a drag has a page and the document has two or more pages, the same case in
    // which paintEvent draws.
    if (!m_isDragging || !m_dragPage || pages < 2) {
        m_bubble->hide();
        return;
    }
    m_bubble->setText(QStringLiteral("Page %1 / %2").arg(*m_dragPage).arg(pages));
    m_bubble->adjustSize();
    const QRect handle = geometry();
    // In parent coordinates, shared with the bubble: its right side sits 20 inside the handle's
    // right edge and 20 below the thumb top, so a 100-wide bubble by a handle at x 380 starts at x
    // 272.
    m_bubble->move(handle.right() + 1 - 20 - m_bubble->width(), handle.top() + qRound(m_thumbTop) + 20);
    m_bubble->show();
    m_bubble->raise();
}

void PdfPageScrollHead::paintEvent(QPaintEvent *)
{
    const int pages = m_controller ? m_controller->pageCount() : 0;
    // Nothing is drawn for one page or a viewer not yet ready, though mouse events still arrive.
    if (!m_controller || !m_controller->isReady() || pages < 2)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal radius = kTrackWidth / 2.0;

    QColor track = AppColors::divider();
    track.setAlphaF(0.5);
    p.setBrush(track);
    p.drawRoundedRect(QRectF(0, 0, kTrackWidth, height()), radius, radius);

    p.setOpacity(m_opacity);
    const QRectF thumb(0, m_thumbTop, kTrackWidth, std::min<qreal>(kThumbHeight, height()));
    p.setBrush(m_isDragging ? AppColors::accentTeal() : QColor(0xFF616161));
    p.drawRoundedRect(thumb, radius, radius);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawRoundedRect(QRectF(thumb.center().x() - 2, thumb.center().y() - 8, 4, 16), 2, 2);
}

void PdfPageScrollHead::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = true;
    m_pressY = event->position().y();
    event->accept();
}

void PdfPageScrollHead::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_pressed)
        return;
    const int pages = m_controller ? m_controller->pageCount() : 0;
    if (!m_isDragging) {
        if (std::abs(event->position().y() - m_pressY) < QApplication::startDragDistance())
            return;
        m_isDragging = true;
        m_thumbAnimation->stop();
        updateOpacity();
    }
    // Only the bubble follows the pointer; the viewer stays put until release.
    m_dragPage = pageAt(event->position().y(), height(), pages);
    updateBubble();
    update();
}

void PdfPageScrollHead::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_pressed)
        return;
    m_pressed = false;
    if (!m_controller)
        return;
    if (m_isDragging) {
        const std::optional<int> page = m_dragPage;
        if (page)
            m_controller->goToPage(*page);
        // Cleared before the updates below: with drag state still set, the bubble would stay,
        // opacity could stay at 1.0 and updateThumb would snap instead of animating.
        m_isDragging = false;
        m_dragPage.reset();
        updateBubble();
        updateOpacity();
        updateThumb(true);
        return;
    }
    // A tap: the page under the pointer.
    m_controller->goToPage(pageAt(event->position().y(), height(), m_controller->pageCount()));
}

void PdfPageScrollHead::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_isHovering = true;
    updateOpacity();
}

void PdfPageScrollHead::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_isHovering = false;
    // Mid-drag the page is kept, since the release still follows and uses it.
    if (!m_isDragging)
        m_dragPage.reset();
    updateBubble();
    updateOpacity();
}

void PdfPageScrollHead::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateThumb(false);
    updateBubble();
}

void PdfPageScrollHead::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    updateBubble();
}

void PdfPageScrollHead::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_bubble)
        m_bubble->hide();
}
