#include "presentation/theme/container_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

ContainerStyle::ContainerStyle(QWidget *child, Options options, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_options(std::move(options))
{
    auto *layout = new QVBoxLayout(this);
    const QMargins outer = outerSpace();
    const int border = static_cast<int>(std::ceil(m_options.borderWidth));
    layout->setContentsMargins(outer + m_options.padding + QMargins(border, border, border, border));
    layout->setSpacing(0);
    if (m_child)
        layout->addWidget(m_child);
    if (m_options.width)
        setFixedWidth(*m_options.width + outer.left() + outer.right());
}

ContainerStyle::ContainerStyle(QWidget *child, QWidget *parent)
    : ContainerStyle(child, Options{}, parent)
{
}

ContainerStyle::Corners ContainerStyle::corners() const
{
    if (m_options.corners)
        return *m_options.corners;
    const qreal r = m_options.borderRadius;
    return {r, r, r, r};
}

QMargins ContainerStyle::outerSpace() const
{
    // How far the visible shadow reaches beyond the box on each side.
    const qreal reach = std::max<qreal>(0, m_options.spreadRadius + m_options.blurRadius / 2);
    const QPointF off = m_options.shadowOffset;
    auto side = [&](int marginValue, qreal shift) {
        const int shadow = reach > 0 ? static_cast<int>(std::ceil(std::max<qreal>(0, reach + shift))) : 0;
        return std::max(marginValue, shadow);
    };
    const QMargins &m = m_options.margin;
    return {side(m.left(), -off.x()), side(m.top(), -off.y()), side(m.right(), off.x()),
            side(m.bottom(), off.y())};
}

QRectF ContainerStyle::boxRect() const
{
    return QRectF(rect()).marginsRemoved(outerSpace().toMarginsF());
}

QPainterPath ContainerStyle::boxPath(const QRectF &r) const
{
    const Corners c = corners();
    auto clamp = [&](qreal v) { return std::clamp<qreal>(v, 0, std::min(r.width(), r.height()) / 2); };
    const qreal tl = clamp(c.topLeft), tr = clamp(c.topRight), br = clamp(c.bottomRight), bl = clamp(c.bottomLeft);
    QPainterPath path;
    path.moveTo(r.left() + tl, r.top());
    path.lineTo(r.right() - tr, r.top());
    if (tr > 0)
        path.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(r.right(), r.bottom() - br);
    if (br > 0)
        path.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(r.left() + bl, r.bottom());
    if (bl > 0)
        path.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(r.left(), r.top() + tl);
    if (tl > 0)
        path.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

void ContainerStyle::renderShadow()
{
    m_shadow = QPixmap();
    const qreal blur = std::max<qreal>(0, m_options.blurRadius);
    const qreal spread = m_options.spreadRadius;
    if ((blur <= 0 && spread <= 0) || size().isEmpty())
        return;
    const qreal dpr = devicePixelRatioF();
    QPixmap pixmap(size() * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // A blur is approximated by stacked, ever smaller outlines of faint
    // black: the alpha ramps up linearly across the blur band.
    const QRectF box = boxRect().translated(m_options.shadowOffset);
    const int steps = blur > 0 ? std::max(4, static_cast<int>(blur)) : 1;
    const qreal total = shadowColor().alphaF();
    const qreal outer = spread + blur / 2;
    const qreal inner = spread - blur / 2;
    for (int i = 0; i < steps; ++i) {
        const qreal grow = steps == 1 ? spread : outer - (outer - inner) * i / (steps - 1);
        QColor layer(0, 0, 0);
        layer.setAlphaF(total / steps);
        p.setBrush(layer);
        p.drawPath(boxPath(box.adjusted(-grow, -grow, grow, grow)));
    }
    m_shadow = pixmap;
}

void ContainerStyle::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_shadow = QPixmap();
}

void ContainerStyle::paintEvent(QPaintEvent *)
{
    if (m_shadow.isNull())
        renderShadow();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = boxRect();
    if (!m_shadow.isNull()) {
        // The shadow shows only outside the box.
        p.save();
        QPainterPath outside;
        outside.addRect(QRectF(rect()));
        p.setClipPath(outside.subtracted(boxPath(box)));
        p.drawPixmap(0, 0, m_shadow);
        p.restore();
    }
    const qreal bw = m_options.borderWidth;
    p.setBrush(m_options.color);
    if (bw > 0) {
        p.setPen(QPen(borderColor(), bw));
        p.drawPath(boxPath(box.adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2)));
    } else {
        p.setPen(Qt::NoPen);
        p.drawPath(boxPath(box));
    }
}
