#include "presentation/theme/card_shadow.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace card_shadow {

namespace {

// A blur is approximated by stacked, ever smaller outlines of faint black:
// the alpha ramps up linearly across the blur band. How far each outline
// grows the box, outermost first.
std::vector<qreal> layerGrows(const Geometry &g)
{
    const int steps = g.blur > 0 ? std::max(4, static_cast<int>(g.blur)) : 1;
    const qreal outer = g.spread + g.blur / 2;
    const qreal inner = g.spread - g.blur / 2;
    std::vector<qreal> grows;
    grows.reserve(static_cast<size_t>(steps));
    for (int i = 0; i < steps; ++i)
        grows.push_back(steps == 1 ? g.spread : outer - (outer - inner) * i / (steps - 1));
    return grows;
}

bool hasShadow(const Geometry &g)
{
    return (g.blur > 0 || g.spread > 0) && !g.deviceSize.isEmpty();
}

// Drawn a few rows at a time: Qt hands a fill of more than about a hundred
// spans to helper threads and waits for them, which on a card's first paint
// costs more than the fill itself.
constexpr int bandRows = 8;

QImage drawLayers(const QSize &deviceSize, qreal dpr, const QRectF &box, const Geometry &g, int rowsPerPass = bandRows)
{
    QImage image(deviceSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const std::vector<qreal> grows = layerGrows(g);
    QColor layer(0, 0, 0);
    layer.setAlphaF(ContainerStyle::shadowColor().alphaF() / static_cast<qreal>(grows.size()));
    std::vector<QPainterPath> paths;
    paths.reserve(grows.size());
    for (const qreal grow : grows)
        paths.push_back(roundedBox(box.adjusted(-grow, -grow, grow, grow), g.corners));
    // The painter ends here, before the image is handed on, so nothing forces a copy.
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(layer);
    for (int top = 0; top < deviceSize.height(); top += rowsPerPass) {
        p.resetTransform();
        p.setClipRect(QRect(0, top, deviceSize.width(), rowsPerPass));
        p.scale(dpr, dpr);
        for (const QPainterPath &path : paths)
            p.drawPath(path);
    }
    p.end();
    image.setDevicePixelRatio(dpr);
    return image;
}

// Where to stretch along one direction: the device column (or row) `keep` is
// repeated `cut` extra times.
struct Stretch {
    int keep = 0;
    int cut = 0;
};

// `start`/`length`: the box along this direction (logical pixels); `startRadius`/
// `endRadius`: the largest corner radius on either end; `deviceLength`: the image.
Stretch stretchAlong(qreal start, qreal length, qreal startRadius, qreal endRadius, qreal maxRadius,
                     qreal leastGrow, qreal dpr, int deviceLength)
{
    // Room against rounding in the rasteriser and the flattening of the arcs.
    constexpr qreal slack = 2;
    // The first device column past the start corners of every layer; the
    // most shrunken layer's corner ends last.
    const qreal keep = std::max<qreal>(0, std::ceil((start - leastGrow + startRadius) * dpr) + slack);
    // The small box must still keep that column before the end corners of
    // every layer, and stay long enough that no radius gets clamped in it.
    const qreal needed = std::max(keep + 1 + slack - start * dpr + (endRadius - leastGrow) * dpr,
                                  2 * (maxRadius - leastGrow) * dpr + slack);
    const qreal spare = std::min(std::floor(length * dpr - needed), deviceLength - 1 - keep);
    if (!(spare >= 1)) // also when anything above is not a number
        return {};
    return {static_cast<int>(keep), static_cast<int>(spare)};
}

struct Plan {
    Stretch across;
    Stretch down;
};

Plan plan(const Geometry &g)
{
    if (!hasShadow(g))
        return {};
    const std::vector<qreal> grows = layerGrows(g);
    const qreal leastGrow = *std::min_element(grows.begin(), grows.end());
    const Corners &c = g.corners;
    auto radius = [](qreal a, qreal b) { return std::max<qreal>({0, a, b}); };
    const qreal maxRadius = std::max(radius(c.topLeft, c.topRight), radius(c.bottomLeft, c.bottomRight));
    return {stretchAlong(g.box.left(), g.box.width(), radius(c.topLeft, c.bottomLeft),
                         radius(c.topRight, c.bottomRight), maxRadius, leastGrow, g.dpr, g.deviceSize.width()),
            stretchAlong(g.box.top(), g.box.height(), radius(c.topLeft, c.topRight),
                         radius(c.bottomLeft, c.bottomRight), maxRadius, leastGrow, g.dpr,
                         g.deviceSize.height())};
}

// Source index in the small image for index `i` of the full one.
int sourceOf(int i, const Stretch &s)
{
    if (i <= s.keep)
        return i;
    return i <= s.keep + s.cut ? s.keep : i - s.cut;
}

} // namespace

Geometry of(const ContainerStyle &card, qreal dpr)
{
    const ContainerStyle::Options &o = card.options();
    return {card.size() * dpr, dpr, card.boxRect().translated(o.shadowOffset), card.corners(),
            std::max<qreal>(0, o.blurRadius), o.spreadRadius};
}

QPainterPath roundedBox(const QRectF &r, const Corners &c)
{
    const qreal most = std::max<qreal>(0, std::min(r.width(), r.height()) / 2);
    auto clamp = [&](qreal v) { return std::clamp<qreal>(v, 0, most); };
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

QImage drawFull(const Geometry &g)
{
    if (!hasShadow(g))
        return {};
    return drawLayers(g.deviceSize, g.dpr, g.box, g);
}

QImage drawFullInOnePass(const Geometry &g)
{
    if (!hasShadow(g))
        return {};
    return drawLayers(g.deviceSize, g.dpr, g.box, g, g.deviceSize.height());
}

QSize cut(const Geometry &g)
{
    const Plan p = plan(g);
    return {p.across.cut, p.down.cut};
}

QImage draw(const Geometry &g)
{
    const Plan p = plan(g);
    if (p.across.cut == 0 && p.down.cut == 0)
        return drawFull(g);
    // Every layer is the box grown by the same corners, so along the straight
    // edges nothing changes: a box shorter by a whole number of device pixels
    // draws the same corners, and the rest is the kept column and row again.
    const QSize smallSize = g.deviceSize - QSize(p.across.cut, p.down.cut);
    const QRectF smallBox = g.box.adjusted(0, 0, -p.across.cut / g.dpr, -p.down.cut / g.dpr);
    const QImage small = drawLayers(smallSize, g.dpr, smallBox, g);

    QImage full(g.deviceSize, QImage::Format_ARGB32_Premultiplied);
    full.setDevicePixelRatio(g.dpr);
    const int keep = p.across.keep;
    const auto left = static_cast<size_t>(keep + 1) * sizeof(quint32);
    const auto right = static_cast<size_t>(smallSize.width() - keep - 1) * sizeof(quint32);
    for (int y = 0; y < full.height(); ++y) {
        const auto *from = reinterpret_cast<const quint32 *>(small.constScanLine(sourceOf(y, p.down)));
        auto *to = reinterpret_cast<quint32 *>(full.scanLine(y));
        std::memcpy(to, from, left);
        std::fill_n(to + keep + 1, p.across.cut, from[keep]);
        std::memcpy(to + keep + 1 + p.across.cut, from + keep + 1, right);
    }
    return full;
}

} // namespace card_shadow
