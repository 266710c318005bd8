/*
 * Draws a card: a box with optional rounded corners, a border and a soft shadow, around one child
 * widget laid out inside it. outerSpace() reserves room outside the box for the shadow. The shadow
 * is kept as a small pixmap from card_shadow, stretched when painted. Every resize drops that
 * pixmap, and the next paint rebuilds it. The paint clips the shadow to outside the box, then
 * fills and strokes the box.
 */
#include "presentation/theme/container_style.h"

#include "presentation/theme/card_shadow.h"

#include <QResizeEvent>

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
    // The child sits inside the shadow room, the padding and the border rounded up to whole
    // pixels. For example, spread 2, blur 8, no offset and zero margin give 6 per side, so padding
    // 16 and border 1 give margins of 23.
    layout->setContentsMargins(outer + m_options.padding + QMargins(border, border, border, border));
    layout->setSpacing(0);
    if (m_child)
        layout->addWidget(m_child);
    // The width option is the box's width; the shadow room is added so the box itself keeps it.
    if (m_options.width)
        setFixedWidth(*m_options.width + outer.left() + outer.right());
}

ContainerStyle::ContainerStyle(QWidget *child, QWidget *parent)
    : ContainerStyle(child, Options{}, parent)
{
}

// Fills owner edge to edge with a childless card and returns it together with a zero-margin,
// zero-spacing column layout for the caller's rows.
ContainerStyle::Column ContainerStyle::columnIn(QWidget *owner)
{
    auto *outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new ContainerStyle(nullptr, Options{}, owner);
    outer->addWidget(card);
    auto *content = new QWidget(card);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return {card, column};
}

void ContainerStyle::setChild(QWidget *child)
{
    // Only for a card built without a child; a second call or a null child trips the assert in
    // debug builds.
    Q_ASSERT(!m_child && child);
    m_child = child;
    layout()->addWidget(child);
}

ContainerStyle::Corners ContainerStyle::corners() const
{
    if (m_options.corners)
        return *m_options.corners;
    const qreal r = m_options.borderRadius;
    return {r, r, r, r};
}

// Each side takes the larger of its margin and the shadow's reach shifted by the offset. With
// reach 6 and offset (0, 4), the top gets ceil(2) = 2 and the bottom ceil(10) = 10.
QMargins ContainerStyle::outerSpace() const
{
    // How far the visible shadow reaches beyond the box on each side.
    const qreal reach = std::max<qreal>(0, m_options.spreadRadius + m_options.blurRadius / 2);
    const QPointF off = m_options.shadowOffset;
    auto side = [&](int marginValue, qreal shift) {
        // With no blur or spread there is no shadow room, even when an offset is set.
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
    return card_shadow::roundedBox(r, corners());
}

void ContainerStyle::renderShadow()
{
    // Kept small and stretched when painted; the pixmap is made from the
    // finished image, so no copy is taken.
    card_shadow::Pieces pieces = card_shadow::drawPieces(card_shadow::of(*this, devicePixelRatioF()));
    m_shadowKeep = pieces.keep;
    m_shadowCut = pieces.cut;
    m_shadow = QPixmap::fromImage(std::move(pieces.small));
}

void ContainerStyle::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Any resize discards the shadow, which only fits the old size; paintEvent draws it again.
    m_shadow = QPixmap();
    if (!testAttribute(Qt::WA_StaticContents))
        return;
    // A card that only grows taller keeps its drawing above its old bottom
    // edge: the edge, its corners and shadow are drawn again with what is
    // new below them. Anything else redraws the whole card.
    const QSize before = event->oldSize();
    // Redraws everything when the width changes, the card shrinks, or there was no earlier size.
    if (before.width() != width() || before.height() > height() || before.height() <= 0) {
        update();
        return;
    }
    const Corners c = corners();
    const qreal radius = std::max({c.topLeft, c.topRight, c.bottomRight, c.bottomLeft});
    const qreal reach = std::max<qreal>(0, m_options.spreadRadius + m_options.blurRadius / 2);
    // The band covers the rows above the old bottom that its shadow, corners and border could
    // reach. For example, bottom room 6, reach 6, radius 8 and border 1 give ceil(6 + 28 + 1) + 4
    // = 39.
    const int band = static_cast<int>(std::ceil(outerSpace().bottom() + 2 * (reach + radius) + m_options.borderWidth))
                     + 4;
    const int from = std::max(0, before.height() - band);
    update(QRect(0, from, width(), height() - from));
}

void ContainerStyle::paintEvent(QPaintEvent *)
{
    // Rendering happens here, lazily, so several resizes before one paint cost a single render.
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
        card_shadow::paintPieces(p, m_shadow, m_shadowKeep, m_shadowCut);
        p.restore();
    }
    const qreal bw = m_options.borderWidth;
    p.setBrush(m_options.color);
    if (bw > 0) {
        p.setPen(QPen(borderColor(), bw));
        // A pen straddles its path, so the box is inset by half the border width to keep the
        // stroke inside boxRect().
        p.drawPath(boxPath(box.adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2)));
    } else {
        p.setPen(Qt::NoPen);
        p.drawPath(boxPath(box));
    }
}
