/*
 * Draws the form glyphs with QPainter on a 24 x 24 unit grid and turns them into pixmaps and icons
 * of any size and tint. drawGlyph paints one glyph in grid units with a 2-unit round-capped
 * stroke, and FormIcons::pixmap scales the painter so that grid fills the requested size.
 * FormIcons::icon bundles a 1x and a 2x pixmap so the QIcon has a sharp image on high-density
 * screens.
 */
#include "presentation/widgets/forms/form_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

void drawGlyph(QPainter &p, FormGlyph glyph, const QColor &color)
{
    // Every glyph starts as an outline in the tint. Only arrowDown switches to a solid fill
    // through the fill lambda.
    const QPen stroke(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(stroke);
    p.setBrush(Qt::NoBrush);
    // Drops the pen and fills with the tint, so a filled shape has no stroked edge widening it.
    const auto fill = [&] {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
    };
    // Shared sheet for the file glyphs: an outline whose top-right corner is cut off, plus the
    // folded flap drawn by the polyline. A non-empty mark is written in bold 6-unit text across
    // the lower part of the sheet, as pdfFile does.
    const auto page = [&](const QString &mark) {
        QPainterPath outline;
        outline.moveTo(6, 3);
        outline.lineTo(14, 3);
        outline.lineTo(19, 8);
        outline.lineTo(19, 21);
        outline.lineTo(6, 21);
        outline.closeSubpath();
        p.drawPath(outline);
        p.drawPolyline(QPolygonF({QPointF(14, 3), QPointF(14, 8), QPointF(19, 8)}));
        if (!mark.isEmpty()) {
            QFont font;
            font.setPixelSize(6);
            font.setBold(true);
            p.setFont(font);
            p.drawText(QRectF(6, 11, 13, 8), Qt::AlignCenter, mark);
        }
    };

    switch (glyph) {
    case FormGlyph::calendar:
        p.drawRoundedRect(QRectF(4, 5, 16, 15), 2, 2);
        p.drawLine(QPointF(4, 10), QPointF(20, 10));
        p.drawLine(QPointF(8, 3), QPointF(8, 7));
        p.drawLine(QPointF(16, 3), QPointF(16, 7));
        break;
    case FormGlyph::clock:
        p.drawEllipse(QRectF(3, 3, 18, 18));
        p.drawPolyline(QPolygonF({QPointF(12, 7), QPointF(12, 12), QPointF(15.5, 14)}));
        break;
    case FormGlyph::person:
        p.drawEllipse(QRectF(8, 3, 8, 8));
        // QPainter::drawArc takes angles in sixteenths of a degree, so 0 to 180 * 16 is the upper
        // half of the ellipse, giving the shoulders.
        p.drawArc(QRectF(4, 13, 16, 14), 0, 180 * 16);
        break;
    case FormGlyph::email:
        p.drawRoundedRect(QRectF(3, 6, 18, 13), 2, 2);
        p.drawPolyline(QPolygonF({QPointF(3.5, 7), QPointF(12, 13.5), QPointF(20.5, 7)}));
        break;
    case FormGlyph::phone:
        p.drawRoundedRect(QRectF(7, 2.5, 10, 19), 2, 2);
        p.drawLine(QPointF(11, 18.5), QPointF(13, 18.5));
        break;
    case FormGlyph::listAdd:
        p.drawLine(QPointF(3, 6), QPointF(14, 6));
        p.drawLine(QPointF(3, 11), QPointF(14, 11));
        p.drawLine(QPointF(3, 16), QPointF(10, 16));
        p.drawLine(QPointF(17, 13), QPointF(17, 21));
        p.drawLine(QPointF(13, 17), QPointF(21, 17));
        break;
    case FormGlyph::plus:
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case FormGlyph::addCircle:
        p.drawEllipse(QRectF(3, 3, 18, 18));
        p.drawLine(QPointF(12, 8), QPointF(12, 16));
        p.drawLine(QPointF(8, 12), QPointF(16, 12));
        break;
    case FormGlyph::pencil:
        p.drawPolygon(QPolygonF({QPointF(4, 20), QPointF(5, 15), QPointF(16, 4), QPointF(20, 8), QPointF(9, 19)}));
        p.drawLine(QPointF(13.5, 6.5), QPointF(17.5, 10.5));
        break;
    case FormGlyph::close:
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case FormGlyph::bin:
        p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
        p.drawPolyline(QPolygonF({QPointF(9, 6.5), QPointF(9.5, 3.5), QPointF(14.5, 3.5), QPointF(15, 6.5)}));
        p.drawPolygon(QPolygonF({QPointF(6, 6.5), QPointF(7, 21), QPointF(17, 21), QPointF(18, 6.5)}));
        p.drawLine(QPointF(10, 10), QPointF(10, 17));
        p.drawLine(QPointF(14, 10), QPointF(14, 17));
        break;
    case FormGlyph::refresh:
        // The arc starts at 60 degrees and runs 290 degrees, leaving a 70-degree gap near the top
        // where the arrowhead polyline sits.
        p.drawArc(QRectF(4, 4, 16, 16), 60 * 16, 290 * 16);
        p.drawPolyline(QPolygonF({QPointF(15, 3), QPointF(17.5, 5.5), QPointF(14.5, 8)}));
        break;
    case FormGlyph::eye:
    // Both eye glyphs share the almond outline and pupil. Only eyeOff adds the diagonal strike.
    case FormGlyph::eyeOff: {
        QPainterPath eye;
        eye.moveTo(2, 12);
        eye.quadTo(12, 2, 22, 12);
        eye.quadTo(12, 22, 2, 12);
        p.drawPath(eye);
        p.drawEllipse(QRectF(9, 9, 6, 6));
        if (glyph == FormGlyph::eyeOff)
            p.drawLine(QPointF(4, 3), QPointF(20, 21));
        break;
    }
    case FormGlyph::paperclip: {
        QPainterPath clip;
        clip.moveTo(16, 7);
        clip.lineTo(16, 16);
        // QPainterPath::arcTo takes plain degrees, unlike drawArc, and negative sweeps run
        // clockwise. The clip is built from three nested U-turns joined by straight runs.
        clip.arcTo(QRectF(8, 12, 8, 8), 0, -180);
        clip.lineTo(8, 6);
        clip.arcTo(QRectF(8, 2, 6, 6), 180, -180);
        clip.lineTo(14, 15);
        clip.arcTo(QRectF(10, 13, 4, 4), 0, -180);
        clip.lineTo(10, 8);
        p.drawPath(clip);
        break;
    }
    case FormGlyph::pdfFile:
        page(QStringLiteral("PDF"));
        break;
    case FormGlyph::documentFile:
        // An empty mark gives a blank sheet, and the text lines are drawn over it afterwards.
        page(QString());
        p.drawLine(QPointF(9, 12), QPointF(16, 12));
        p.drawLine(QPointF(9, 15), QPointF(16, 15));
        p.drawLine(QPointF(9, 18), QPointF(14, 18));
        break;
    case FormGlyph::imageFile:
        p.drawRoundedRect(QRectF(3, 4, 18, 16), 2, 2);
        p.drawEllipse(QRectF(7, 7, 3.5, 3.5));
        p.drawPolyline(QPolygonF({QPointF(4, 18), QPointF(10, 12), QPointF(14, 16), QPointF(16.5, 13.5),
                                  QPointF(20, 17)}));
        break;
    case FormGlyph::plainFile:
        page(QString());
        break;
    case FormGlyph::info:
        p.drawEllipse(QRectF(3, 3, 18, 18));
        p.drawLine(QPointF(12, 11), QPointF(12, 16.5));
        p.drawPoint(QPointF(12, 7.5));
        break;
    case FormGlyph::check:
        p.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19, 7)}));
        break;
    case FormGlyph::comment: {
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(3, 4, 18, 13), 3, 3);
        p.drawPath(bubble);
        p.drawPolyline(QPolygonF({QPointF(8, 17), QPointF(7, 21), QPointF(12, 17)}));
        p.drawLine(QPointF(7, 9), QPointF(17, 9));
        p.drawLine(QPointF(7, 12.5), QPointF(14, 12.5));
        break;
    }
    case FormGlyph::arrowDown:
        fill();
        p.drawPolygon(QPolygonF({QPointF(7, 10), QPointF(17, 10), QPointF(12, 15)}));
        break;
    case FormGlyph::description:
        page(QString());
        p.drawLine(QPointF(9, 13), QPointF(16, 13));
        p.drawLine(QPointF(9, 17), QPointF(16, 17));
        break;
    }
}

} // namespace

QPixmap FormIcons::pixmap(FormGlyph glyph, const QColor &color, int size, qreal devicePixelRatio)
{
    // A zero or negative ratio falls back to 1, so the pixmap never gets a zero or negative size.
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    // The backing store is in physical pixels. For example, size 24 at ratio 2.0 makes a 48 x 48
    // pixmap that lays out as 24 x 24 once the ratio is set.
    QPixmap pixmap(static_cast<int>(size * ratio), static_cast<int>(size * ratio));
    pixmap.setDevicePixelRatio(ratio);
    // Starts transparent so only the strokes carry color and the icon sits on any background.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Maps the 24-unit grid onto the logical size, and the painter applies the device ratio on
    // top. For size 20 and ratio 2, the scale is 20 / 24, so grid point (24, 24) lands at logical
    // 20, which is physical pixel 40.
    painter.scale(size / 24.0, size / 24.0);
    drawGlyph(painter, glyph, color);
    return pixmap;
}

QIcon FormIcons::icon(FormGlyph glyph, const QColor &color, int size)
{
    QIcon icon;
    // Qt picks whichever of the two pixmaps best matches the screen's pixel ratio when the icon is
    // drawn.
    icon.addPixmap(pixmap(glyph, color, size, 1.0));
    icon.addPixmap(pixmap(glyph, color, size, 2.0));
    return icon;
}
