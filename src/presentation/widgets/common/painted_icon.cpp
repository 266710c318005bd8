/*
 * Draws the application's icons in code and hands them out as pixmaps and QIcons. pixmap() builds
 * a cache key from the glyph, colour, size and pixel ratio, and returns the cached copy when
 * QPixmapCache has one. Otherwise it paints the glyph onto a transparent square, scaled from the
 * 24-unit grid. icon() puts 1× and 2× pixmaps together and, when asked, adds faded copies for the
 * disabled state. drawGlyph starts every glyph as a round-capped 2-unit outline and switches to a
 * solid fill only where a glyph calls for it.
 */
#include "presentation/widgets/common/painted_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

#include <cmath>

namespace {

// Every glyph is drawn on a 24 x 24 grid and scaled to the requested size.
void drawGlyph(QPainter &p, Glyph glyph, const QColor &color)
{
    // A 2-unit stroke becomes 2 px at size 24 and 1 px at size 12, because the whole painter is
    // scaled.
    QPen stroke(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(stroke);
    p.setBrush(Qt::NoBrush);

    // Switches from outline to solid fill. A glyph that draws strokes after calling this must set
    // its own pen again, as checkCircle and error do.
    const auto filled = [&] {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
    };
    // A sheet with a folded corner, marked with a short text when one is given.
    const auto page = [&](const QString &mark) {
        QPainterPath outline;
        // The outline cuts the top-right corner diagonally from (14,3) to (19,8); the polyline
        // below draws the fold behind that cut.
        outline.moveTo(6, 3);
        outline.lineTo(14, 3);
        outline.lineTo(19, 8);
        outline.lineTo(19, 21);
        outline.lineTo(6, 21);
        outline.closeSubpath();
        p.drawPath(outline);
        p.drawPolyline(QPolygonF({QPointF(14, 3), QPointF(14, 8), QPointF(19, 8)}));
        // plainFile, documentFile and description pass an empty mark; pdfFile passes its label.
        if (!mark.isEmpty()) {
            QFont font;
            // The pixel size is given in grid units, so the text scales with the icon. Its box
            // (6,11)–(19,19) sits inside the page, below the fold.
            font.setPixelSize(6);
            font.setBold(true);
            p.setFont(font);
            p.drawText(QRectF(6, 11, 13, 8), Qt::AlignCenter, mark);
        }
    };


    // Every Glyph value has a case here. A value added later without one would leave its pixmap
    // fully transparent.
    switch (glyph) {
    case Glyph::upload:
        // Up arrow from y 16 to 4 over an open tray whose sides rise from y 20 to 15.
        p.drawLine(QPointF(12, 16), QPointF(12, 4));
        p.drawPolyline(QPolygonF({QPointF(7, 9), QPointF(12, 4), QPointF(17, 9)}));
        p.drawPolyline(QPolygonF({QPointF(4, 15), QPointF(4, 20), QPointF(20, 20), QPointF(20, 15)}));
        break;
    case Glyph::checkCircle:
        filled();
        p.drawEllipse(QRectF(2, 2, 20, 20));
        // A white tick 2.4 units wide, drawn over the filled disc.
        p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(7, 12.5), QPointF(10.5, 16), QPointF(17, 9)}));
        break;
    case Glyph::error:
        filled();
        p.drawEllipse(QRectF(2, 2, 20, 20));
        // White marks cut into the filled disc. With the round cap, drawPoint makes a dot as wide
        // as the pen.
        p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12, 7), QPointF(12, 13));
        p.drawPoint(QPointF(12, 17));
        break;
    case Glyph::errorOutline:
        p.drawEllipse(QRectF(3, 3, 18, 18));
        p.drawLine(QPointF(12, 7.5), QPointF(12, 13));
        p.drawPoint(QPointF(12, 16.5));
        break;
    // Shares its ring with errorOutline; here the dot sits above the bar instead of below it.
    case Glyph::infoOutline:
        p.drawEllipse(QRectF(3, 3, 18, 18));
        p.drawLine(QPointF(12, 11), QPointF(12, 16.5));
        p.drawPoint(QPointF(12, 7.5));
        break;
    case Glyph::dragHandle:
        filled();
        // Columns at x 9 and 15 and rows at y 6, 12 and 18 give six dots of radius 1.6.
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
        // Four corner brackets turned outwards. exitFullscreen uses the same corners with each
        // bracket turned inwards.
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
    // Both zoom glyphs share the lens, the handle and the minus bar. Only zoomIn adds the vertical
    // stroke that makes a plus.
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
        // Two note heads, two stems and a slanted beam across the stem tops, all filled.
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
    case Glyph::plainFile:
        page(QString());
        break;
    // Almond outline from two quadratic curves, then a solid pupil. The eye case below draws its
    // pupil as an outline ring instead.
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
        // A negative sweep runs clockwise on screen: from the right side at 0°, round the bottom
        // to the left, forming the lower bend. The next arc bends over the top to x 13.
        clip.arcTo(QRectF(8, 12, 8, 8), 0, -180);
        clip.lineTo(8, 6);
        clip.arcTo(QRectF(8, 3, 5, 5), 180, -180);
        clip.lineTo(13, 15);
        p.drawPath(clip);
        break;
    }
    case Glyph::calendar:
        p.drawRoundedRect(QRectF(4, 5, 16, 15), 2, 2);
        p.drawLine(QPointF(4, 10), QPointF(20, 10));
        p.drawLine(QPointF(8, 3), QPointF(8, 7));
        p.drawLine(QPointF(16, 3), QPointF(16, 7));
        break;
    case Glyph::clock:
        p.drawEllipse(QRectF(3, 3, 18, 18));
        p.drawPolyline(QPolygonF({QPointF(12, 7), QPointF(12, 12), QPointF(15.5, 14)}));
        break;
    case Glyph::person:
        p.drawEllipse(QRectF(8, 3, 8, 8));
        // drawArc counts in sixteenths of a degree, so 180 * 16 is the upper half of the ellipse.
        // Its centre is at y 20, so the shoulders span y 13 to 20.
        p.drawArc(QRectF(4, 13, 16, 14), 0, 180 * 16);
        break;
    case Glyph::email:
        p.drawRoundedRect(QRectF(3, 6, 18, 13), 2, 2);
        p.drawPolyline(QPolygonF({QPointF(3.5, 7), QPointF(12, 13.5), QPointF(20.5, 7)}));
        break;
    case Glyph::phone:
        p.drawRoundedRect(QRectF(7, 2.5, 10, 19), 2, 2);
        p.drawLine(QPointF(11, 18.5), QPointF(13, 18.5));
        break;
    case Glyph::listAdd:
        p.drawLine(QPointF(3, 6), QPointF(14, 6));
        p.drawLine(QPointF(3, 11), QPointF(14, 11));
        p.drawLine(QPointF(3, 16), QPointF(10, 16));
        p.drawLine(QPointF(17, 13), QPointF(17, 21));
        p.drawLine(QPointF(13, 17), QPointF(21, 17));
        break;
    case Glyph::plus:
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case Glyph::addCircle:
        p.drawEllipse(QRectF(3, 3, 18, 18));
        p.drawLine(QPointF(12, 8), QPointF(12, 16));
        p.drawLine(QPointF(8, 12), QPointF(16, 12));
        break;
    case Glyph::pencil:
        // The pencil body is one closed outline from the tip at the bottom left. The extra line
        // crosses it near the top end.
        p.drawPolygon(QPolygonF({QPointF(4, 20), QPointF(5, 15), QPointF(16, 4), QPointF(20, 8), QPointF(9, 19)}));
        p.drawLine(QPointF(13.5, 6.5), QPointF(17.5, 10.5));
        break;
    case Glyph::bin:
        p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
        p.drawPolyline(QPolygonF({QPointF(9, 6.5), QPointF(9.5, 3.5), QPointF(14.5, 3.5), QPointF(15, 6.5)}));
        // Lid line, handle above it, tapered body and two ribs inside.
        p.drawPolygon(QPolygonF({QPointF(6, 6.5), QPointF(7, 21), QPointF(17, 21), QPointF(18, 6.5)}));
        p.drawLine(QPointF(10, 10), QPointF(10, 17));
        p.drawLine(QPointF(14, 10), QPointF(14, 17));
        break;
    case Glyph::refresh:
        // Starting at 60° and sweeping 290° leaves a 70° gap at the upper right, where the
        // arrowhead is drawn.
        p.drawArc(QRectF(4, 4, 16, 16), 60 * 16, 290 * 16);
        p.drawPolyline(QPolygonF({QPointF(15, 3), QPointF(17.5, 5.5), QPointF(14.5, 8)}));
        break;
    case Glyph::eye:
    case Glyph::eyeOff: {
        QPainterPath eye;
        eye.moveTo(2, 12);
        eye.quadTo(12, 2, 22, 12);
        eye.quadTo(12, 22, 2, 12);
        p.drawPath(eye);
        p.drawEllipse(QRectF(9, 9, 6, 6));
        // eyeOff adds a slash from the top left to the bottom right across the open eye.
        if (glyph == Glyph::eyeOff)
            p.drawLine(QPointF(4, 3), QPointF(20, 21));
        break;
    }
    case Glyph::paperclip: {
        QPainterPath clip;
        clip.moveTo(16, 7);
        clip.lineTo(16, 16);
        // Three clockwise arcs trace the clip: the outer lower bend, the upper bend from x 8 to
        // 14, and a small inner lower bend from x 14 back to 10, ending on a stroke up to y 8.
        clip.arcTo(QRectF(8, 12, 8, 8), 0, -180);
        clip.lineTo(8, 6);
        clip.arcTo(QRectF(8, 2, 6, 6), 180, -180);
        clip.lineTo(14, 15);
        clip.arcTo(QRectF(10, 13, 4, 4), 0, -180);
        clip.lineTo(10, 8);
        p.drawPath(clip);
        break;
    }
    case Glyph::pdfFile:
        page(QStringLiteral("PDF"));
        break;
    case Glyph::documentFile:
        page(QString());
        // Three text lines, the last one shorter. description draws two full lines lower on the
        // same page.
        p.drawLine(QPointF(9, 12), QPointF(16, 12));
        p.drawLine(QPointF(9, 15), QPointF(16, 15));
        p.drawLine(QPointF(9, 18), QPointF(14, 18));
        break;
    case Glyph::imageFile:
        p.drawRoundedRect(QRectF(3, 4, 18, 16), 2, 2);
        // A sun at the top left and a mountain line along the bottom of a framed picture.
        p.drawEllipse(QRectF(7, 7, 3.5, 3.5));
        p.drawPolyline(QPolygonF({QPointF(4, 18), QPointF(10, 12), QPointF(14, 16), QPointF(16.5, 13.5),
                                  QPointF(20, 17)}));
        break;
    case Glyph::check:
        p.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19, 7)}));
        break;
    case Glyph::comment: {
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(3, 4, 18, 13), 3, 3);
        p.drawPath(bubble);
        // The tail hangs from the bubble's lower edge at y 17 down to (7,21).
        p.drawPolyline(QPolygonF({QPointF(8, 17), QPointF(7, 21), QPointF(12, 17)}));
        p.drawLine(QPointF(7, 9), QPointF(17, 9));
        p.drawLine(QPointF(7, 12.5), QPointF(14, 12.5));
        break;
    }
    case Glyph::arrowDown:
        filled();
        p.drawPolygon(QPolygonF({QPointF(7, 10), QPointF(17, 10), QPointF(12, 15)}));
        break;
    case Glyph::description:
        page(QString());
        p.drawLine(QPointF(9, 13), QPointF(16, 13));
        p.drawLine(QPointF(9, 17), QPointF(16, 17));
        break;
    case Glyph::lock:
        p.drawRoundedRect(QRectF(5, 11, 14, 10), 1.5, 1.5);
        // The shackle is the upper half of an ellipse centred at y 10. The short strokes from y 10
        // to 11 join it to the body, and the centre stroke is the keyhole.
        p.drawArc(QRectF(8, 4, 8, 12), 0, 180 * 16);
        p.drawLine(QPointF(8, 10), QPointF(8, 11));
        p.drawLine(QPointF(16, 10), QPointF(16, 11));
        p.drawLine(QPointF(12, 15), QPointF(12, 17));
        break;
    case Glyph::hospital:
        p.drawRoundedRect(QRectF(4, 4, 16, 16), 2, 2);
        p.drawLine(QPointF(12, 8), QPointF(12, 16));
        p.drawLine(QPointF(8, 12), QPointF(16, 12));
        break;
    case Glyph::pin: {
        QPainterPath pin;
        pin.moveTo(12, 21.5);
        // Teardrop: cubic curves run from the point at the bottom to both sides of a circle
        // centred at (12,9), and arcTo draws that circle's upper half. The inner ring marks the
        // head.
        pin.cubicTo(7, 15, 5, 12, 5, 9);
        pin.arcTo(QRectF(5, 2, 14, 14), 180, -180);
        pin.cubicTo(19, 12, 17, 15, 12, 21.5);
        p.drawPath(pin);
        p.drawEllipse(QRectF(9.5, 6.5, 5, 5));
        break;
    }
    case Glyph::place:
        p.drawEllipse(QRectF(7, 3, 10, 10));
        p.drawLine(QPointF(12, 13), QPointF(12, 21));
        p.drawLine(QPointF(8, 21), QPointF(16, 21));
        break;
    case Glyph::copy:
        // A sheet over the corner of another.
        p.drawPolyline(QPolygonF({QPointF(15, 4), QPointF(6, 4), QPointF(4.5, 5.5), QPointF(4.5, 16)}));
        p.drawRoundedRect(QRectF(8.5, 8, 11, 13), 1.5, 1.5);
        break;
    case Glyph::openInNew:
        // A box open at its top right, an arrow leaving through the gap.
        p.drawPolyline(QPolygonF({QPointF(11, 4.5), QPointF(4.5, 4.5), QPointF(4.5, 19.5), QPointF(19.5, 19.5),
                                  QPointF(19.5, 13)}));
        p.drawLine(QPointF(11, 13), QPointF(19.5, 4.5));
        p.drawPolyline(QPolygonF({QPointF(14, 4.5), QPointF(19.5, 4.5), QPointF(19.5, 10)}));
        break;
    }
}

} // namespace

QPixmap PaintedIcon::pixmap(Glyph glyph, const QColor &color, int size, qreal devicePixelRatio)
{
    // A ratio of zero or below falls back to 1, so the physical size stays positive.
    if (devicePixelRatio <= 0)
        devicePixelRatio = 1.0;
    // A claim page shows the same few icons on every row (a pencil, a lock):
    // each is painted once and then shared.
    const QString key = QStringLiteral("glyph|%1|%2|%3|%4")
                            .arg(static_cast<int>(glyph))
                            .arg(color.name(QColor::HexArgb))
                            .arg(size)
                            .arg(devicePixelRatio);
    // The colour is keyed by its HexArgb name, so the faded copies that icon() makes are cached
    // apart from the opaque ones.
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    // Physical side: size 24 at ratio 1.5 gives 36 px. A size of 0 still gives a valid 1-pixel
    // pixmap.
    const int side = std::max(1, static_cast<int>(std::ceil(size * devicePixelRatio)));
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    // With the ratio set, the painter works in logical pixels, so scaling by size / 24 maps the
    // grid onto the requested size at any ratio; size 16 scales by 0.667.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    drawGlyph(p, glyph, color);
    // The painter has to be ended before the pixmap is cached and returned.
    p.end();
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QIcon PaintedIcon::icon(Glyph glyph, const QColor &color, int size, Disabled disabledLook)
{
    QIcon icon;
    // The 1× and 2× pixmaps let QIcon choose the sharper one on high-density screens.
    icon.addPixmap(pixmap(glyph, color, size, 1.0));
    icon.addPixmap(pixmap(glyph, color, size, 2.0));
    if (disabledLook == Disabled::style)
        return icon;
    QColor disabled = color;
    // Alpha is set to 0.38 outright, whatever alpha the given colour had.
    disabled.setAlphaF(0.38);
    icon.addPixmap(pixmap(glyph, disabled, size, 1.0), QIcon::Disabled);
    icon.addPixmap(pixmap(glyph, disabled, size, 2.0), QIcon::Disabled);
    return icon;
}
