/*
 * A ring that spins only while it is visible. A 16 ms timer moves the angle on and repaints, and
 * the show and hide events start and stop that timer. BusyButton clears its text, disables itself
 * and centres a white ring over itself while busy, then restores the stored label.
 */
#include "presentation/widgets/common/progress_ring.h"

#include <QPainter>

ProgressRing::ProgressRing(const QColor &color, int diameter, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
    , m_diameter(diameter)
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QStringLiteral("Working"));
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // 8° every 16 ms is a full turn in 45 ticks, about 0.72 s. The modulo keeps the angle
        // between 0 and 359.
        m_angle = (m_angle + 8) % 360;
        update();
    });
}

void ProgressRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The stroke is a ninth of the diameter, but at least 2 (2.2 for the default 20). The
    // rectangle is inset by that width so the stroke stays inside the widget.
    const qreal pen = std::max(2.0, m_diameter / 9.0);
    const QRectF r = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    QColor track = m_color;
    track.setAlphaF(0.25f);
    p.setPen(QPen(track, pen));
    p.drawEllipse(r);
    p.setPen(QPen(m_color, pen, Qt::SolidLine, Qt::RoundCap));
    // A negative start angle turns the 100° arc clockwise as m_angle grows.
    p.drawArc(r, -m_angle * 16, 100 * 16);
}

void ProgressRing::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer.start();
}

void ProgressRing::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

BusyButton::BusyButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
    , m_label(text)
    , m_ring(new ProgressRing(Qt::white, 20, this))
{
    m_ring->hide();
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(text);
}

void BusyButton::setBusy(bool busy)
{
    // A repeat call with the same state changes nothing.
    if (m_busy == busy)
        return;
    m_busy = busy;
    setEnabled(!busy);
    setText(busy ? QString() : m_label);
    m_ring->setVisible(busy);
    setAccessibleDescription(busy ? QStringLiteral("Working") : QString());
}

void BusyButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    // Re-centred on every resize, so the ring stays in the middle when the button's size changes.
    m_ring->move((width() - m_ring->width()) / 2, (height() - m_ring->height()) / 2);
}
