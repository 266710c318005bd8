#include "presentation/widgets/common/painted_icon.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// Every glyph is drawn on a 24 x 24 grid and scaled to the requested size.
void drawGlyph(QPainter &p, Glyph glyph, const QColor &color)
{
    QPen stroke(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(stroke);
    p.setBrush(Qt::NoBrush);

    const auto filled = [&] {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
    };

    switch (glyph) {
    case Glyph::upload:
        p.drawLine(QPointF(12, 16), QPointF(12, 4));
        p.drawPolyline(QPolygonF({QPointF(7, 9), QPointF(12, 4), QPointF(17, 9)}));
        p.drawPolyline(QPolygonF({QPointF(4, 15), QPointF(4, 20), QPointF(20, 20), QPointF(20, 15)}));
        break;
    case Glyph::checkCircle:
        filled();
        p.drawEllipse(QRectF(2, 2, 20, 20));
        p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(7, 12.5), QPointF(10.5, 16), QPointF(17, 9)}));
        break;
    case Glyph::error:
        filled();
        p.drawEllipse(QRectF(2, 2, 20, 20));
        p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12, 7), QPointF(12, 13));
        p.drawPoint(QPointF(12, 17));
        break;
    case Glyph::errorOutline:
        p.drawEllipse(QRectF(3, 3, 18, 18));
        p.drawLine(QPointF(12, 7.5), QPointF(12, 13));
        p.drawPoint(QPointF(12, 16.5));
        break;
    case Glyph::infoOutline:
        p.drawEllipse(QRectF(3, 3, 18, 18));
        p.drawLine(QPointF(12, 11), QPointF(12, 16.5));
        p.drawPoint(QPointF(12, 7.5));
        break;
    case Glyph::dragHandle:
        filled();
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 2; ++col)
                p.drawEllipse(QPointF(9 + col * 6, 6 + row * 6), 1.6, 1.6);
        }
        break;
    case Glyph::minimize:
        p.drawLine(QPointF(6, 18), QPointF(18, 18));
        break;
    case Glyph::expand:
        p.drawPolyline(QPolygonF({QPointF(6, 15), QPointF(12, 9), QPointF(18, 15)}));
        break;
    case Glyph::fullscreen:
        p.drawPolyline(QPolygonF({QPointF(4, 9), QPointF(4, 4), QPointF(9, 4)}));
        p.drawPolyline(QPolygonF({QPointF(15, 4), QPointF(20, 4), QPointF(20, 9)}));
        p.drawPolyline(QPolygonF({QPointF(20, 15), QPointF(20, 20), QPointF(15, 20)}));
        p.drawPolyline(QPolygonF({QPointF(9, 20), QPointF(4, 20), QPointF(4, 15)}));
        break;
    case Glyph::exitFullscreen:
        p.drawPolyline(QPolygonF({QPointF(4, 9), QPointF(9, 9), QPointF(9, 4)}));
        p.drawPolyline(QPolygonF({QPointF(15, 4), QPointF(15, 9), QPointF(20, 9)}));
        p.drawPolyline(QPolygonF({QPointF(20, 15), QPointF(15, 15), QPointF(15, 20)}));
        p.drawPolyline(QPolygonF({QPointF(9, 20), QPointF(9, 15), QPointF(4, 15)}));
        break;
    case Glyph::close:
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case Glyph::zoomIn:
    case Glyph::zoomOut:
        p.drawEllipse(QRectF(3.5, 3.5, 13, 13));
        p.drawLine(QPointF(14.5, 14.5), QPointF(20.5, 20.5));
        p.drawLine(QPointF(7, 10), QPointF(13, 10));
        if (glyph == Glyph::zoomIn)
            p.drawLine(QPointF(10, 7), QPointF(10, 13));
        break;
    case Glyph::play:
        filled();
        p.drawPolygon(QPolygonF({QPointF(8, 5), QPointF(19, 12), QPointF(8, 19)}));
        break;
    case Glyph::pause:
        filled();
        p.drawRoundedRect(QRectF(6, 5, 4, 14), 1, 1);
        p.drawRoundedRect(QRectF(14, 5, 4, 14), 1, 1);
        break;
    case Glyph::audio: {
        filled();
        p.drawEllipse(QRectF(4, 14, 7, 6));
        p.drawEllipse(QRectF(13, 12, 7, 6));
        p.drawRect(QRectF(9, 5, 2, 12));
        p.drawRect(QRectF(18, 3, 2, 12));
        QPainterPath beam;
        beam.moveTo(9, 5);
        beam.lineTo(20, 2.5);
        beam.lineTo(20, 6);
        beam.lineTo(9, 8.5);
        beam.closeSubpath();
        p.drawPath(beam);
        break;
    }
    case Glyph::file: {
        QPainterPath sheet;
        sheet.moveTo(6, 3);
        sheet.lineTo(14, 3);
        sheet.lineTo(19, 8);
        sheet.lineTo(19, 21);
        sheet.lineTo(6, 21);
        sheet.closeSubpath();
        p.drawPath(sheet);
        p.drawPolyline(QPolygonF({QPointF(14, 3), QPointF(14, 8), QPointF(19, 8)}));
        break;
    }
    case Glyph::preview: {
        QPainterPath eye;
        eye.moveTo(2, 12);
        eye.quadTo(12, 2, 22, 12);
        eye.quadTo(12, 22, 2, 12);
        p.drawPath(eye);
        filled();
        p.drawEllipse(QPointF(12, 12), 3, 3);
        break;
    }
    case Glyph::attach: {
        QPainterPath clip;
        clip.moveTo(16, 7);
        clip.lineTo(16, 16);
        clip.arcTo(QRectF(8, 12, 8, 8), 0, -180);
        clip.lineTo(8, 6);
        clip.arcTo(QRectF(8, 3, 5, 5), 180, -180);
        clip.lineTo(13, 15);
        p.drawPath(clip);
        break;
    }
    }
}

} // namespace

QPixmap PaintedIcon::pixmap(Glyph glyph, const QColor &color, int size, qreal devicePixelRatio)
{
    const int side = std::max(1, static_cast<int>(std::ceil(size * devicePixelRatio)));
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    drawGlyph(p, glyph, color);
    return pixmap;
}

QIcon PaintedIcon::icon(Glyph glyph, const QColor &color, int size)
{
    QIcon icon;
    icon.addPixmap(pixmap(glyph, color, size, 1.0));
    icon.addPixmap(pixmap(glyph, color, size, 2.0));
    QColor disabled = color;
    disabled.setAlphaF(0.38);
    icon.addPixmap(pixmap(glyph, disabled, size, 1.0), QIcon::Disabled);
    icon.addPixmap(pixmap(glyph, disabled, size, 2.0), QIcon::Disabled);
    return icon;
}
