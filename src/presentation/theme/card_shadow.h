#pragma once

#include "presentation/theme/container_style.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPoint>
#include <QPainterPath>
#include <QRectF>
#include <QSize>

#include <vector>

// The card's soft shadow, drawn off screen in device pixels. Internal to the
// card; the functions are apart so the cheap drawing can be checked against
// the plain one.
namespace card_shadow {

using Corners = ContainerStyle::Corners;

struct Geometry {
    QSize deviceSize; // the whole widget, in device pixels
    qreal dpr = 1;
    QRectF box; // where the shadow's box lies (offset included), in logical pixels
    Corners corners;
    qreal blur = 0;
    qreal spread = 0;
};

// The geometry of the given card's shadow at the given device pixel ratio.
Geometry of(const ContainerStyle &card, qreal dpr);

// A blur is approximated by stacked, ever smaller outlines of faint black:
// the alpha ramps up linearly across the blur band. How far each outline
// grows the box, outermost first.
std::vector<qreal> layerGrows(const Geometry &g);

// The outline of `rect` with the given corners, each radius clamped to half
// the shorter side.
QPainterPath roundedBox(const QRectF &rect, const Corners &corners);

// Every pixel computed at full size. Null when there is no shadow.
QImage drawFull(const Geometry &g);

// How many device pixels across and down the small drawing leaves out
// (0: that direction is drawn at full size).
QSize cut(const Geometry &g);

// The same picture as drawFull(): only an image smaller by cut() is
// computed, whose one column and row in the straight part of every edge are
// then repeated to the full size.
QImage draw(const Geometry &g);

// The small image draw() stretches, and where: its device column keep.x()
// is repeated cut.width() more times, its row keep.y() cut.height() more
// times. A card keeps this rather than a full-size picture, which for a
// card as tall as a page is tens of megabytes to fill and copy.
struct Pieces {
    QImage small; // null when there is no shadow
    QPoint keep{0, 0};
    QSize cut{0, 0};
};
Pieces drawPieces(const Geometry &g);

// Paints the pieces stretched to the full size at the painter's origin,
// the picture draw() gives; `small` is the pieces' image as a pixmap.
void paintPieces(QPainter &painter, const QPixmap &small, const QPoint &keep, const QSize &cut);

} // namespace card_shadow
