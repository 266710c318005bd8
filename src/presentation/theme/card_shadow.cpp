#include "presentation/theme/card_shadow.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace card_shadow {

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

namespace {

bool hasShadow(const Geometry &g)
{
    return (g.blur > 0 || g.spread > 0) && !g.deviceSize.isEmpty();
}

// One layer's outline in device pixels, corner radii clamped as roundedBox() does.
struct Outline {
    qreal left = 0, top = 0, right = 0, bottom = 0;
    qreal topLeft = 0, topRight = 0, bottomRight = 0, bottomLeft = 0;
    bool empty = true;
};

Outline outlineOf(const QRectF &logical, const Corners &c, qreal dpr)
{
    Outline o;
    if (!(logical.width() > 0 && logical.height() > 0)) // a layer shrunk past the box covers nothing
        return o;
    const QRectF r(logical.topLeft() * dpr, logical.size() * dpr);
    const qreal most = std::min(r.width(), r.height()) / 2;
    auto clamp = [&](qreal v) { return std::clamp<qreal>(v * dpr, 0, most); };
    o = {r.left(), r.top(), r.right(), r.bottom(), clamp(c.topLeft), clamp(c.topRight),
         clamp(c.bottomRight), clamp(c.bottomLeft), false};
    return o;
}

// How much of the device pixel whose centre is (x, y) the outline covers,
// from the centre's signed distance to it: exact along the straight edges,
// which is what lets the small drawing be stretched without a seam.
qreal coverage(const Outline &o, qreal x, qreal y)
{
    const qreal straight = std::max(std::max(o.left - x, x - o.right), std::max(o.top - y, y - o.bottom));
    if (o.empty || straight >= 0.5) // a corner's arc lies inside its straight edges
        return 0;
    // Inside a corner's square the distance is to its arc ...
    auto arc = [&](qreal cx, qreal cy, qreal r) {
        const qreal dx = x - cx, dy = y - cy;
        return std::sqrt(dx * dx + dy * dy) - r;
    };
    qreal distance;
    if (x < o.left + o.topLeft && y < o.top + o.topLeft)
        distance = arc(o.left + o.topLeft, o.top + o.topLeft, o.topLeft);
    else if (x > o.right - o.topRight && y < o.top + o.topRight)
        distance = arc(o.right - o.topRight, o.top + o.topRight, o.topRight);
    else if (x > o.right - o.bottomRight && y > o.bottom - o.bottomRight)
        distance = arc(o.right - o.bottomRight, o.bottom - o.bottomRight, o.bottomRight);
    else if (x < o.left + o.bottomLeft && y > o.bottom - o.bottomLeft)
        distance = arc(o.left + o.bottomLeft, o.bottom - o.bottomLeft, o.bottomLeft);
    else // ... elsewhere to the nearest straight edge.
        distance = straight;
    return std::clamp<qreal>(0.5 - distance, 0, 1);
}

// Every layer of faint black laid over the last, computed per pixel rather
// than painted: a painter fill of the layers cost more than the rest of a
// card's first paint. `columns` and `rows` list, per pixel of the image, the
// device column and row of the full-size shadow it shows.
QImage drawLayers(const Geometry &g, const std::vector<int> &columns, const std::vector<int> &rows)
{
    QImage image(static_cast<int>(columns.size()), static_cast<int>(rows.size()),
                 QImage::Format_ARGB32_Premultiplied);
    const std::vector<qreal> grows = layerGrows(g);
    std::vector<Outline> outlines;
    outlines.reserve(grows.size());
    for (const qreal grow : grows)
        outlines.push_back(outlineOf(g.box.adjusted(-grow, -grow, grow, grow), g.corners, g.dpr));
    const qreal layerAlpha = ContainerStyle::shadowColor().alphaF() / static_cast<qreal>(grows.size());
    auto shade = [&](qreal x, qreal y, bool coveredByAll) {
        qreal clear = 1; // how much of the page shows through the layers so far
        for (const Outline &o : outlines)
            clear *= 1 - layerAlpha * (coveredByAll ? 1 : coverage(o, x, y));
        return static_cast<quint32>(qRound((1 - clear) * 255)) << 24; // black, premultiplied
    };
    // The layers grow outwards from the last, so a pixel half a pixel past
    // the first one's bounds is under none of them, and one deeper inside
    // the last one than any corner reaches is wholly under all of them.
    const auto nonEmpty = std::find_if(outlines.rbegin(), outlines.rend(), [](const Outline &o) { return !o.empty; });
    const Outline outer = outlines.front();
    const Outline inner = nonEmpty == outlines.rend() ? Outline{} : *nonEmpty;
    qreal reach = 0;
    for (const Outline &o : outlines)
        reach = std::max({reach, o.topLeft, o.topRight, o.bottomRight, o.bottomLeft});
    const quint32 underAll = shade(0, 0, true);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        const qreal cy = rows[static_cast<size_t>(y)] + 0.5;
        for (int x = 0; x < image.width(); ++x) {
            const qreal cx = columns[static_cast<size_t>(x)] + 0.5;
            if (outer.empty || std::max({outer.left - cx, cx - outer.right, outer.top - cy, cy - outer.bottom}) >= 0.5)
                line[x] = 0;
            else if (!inner.empty
                     && std::min({cx - inner.left, inner.right - cx, cy - inner.top, inner.bottom - cy}) >= reach + 0.5)
                line[x] = underAll;
            else
                line[x] = shade(cx, cy, false);
        }
    }
    image.setDevicePixelRatio(g.dpr);
    return image;
}

std::vector<int> identity(int length)
{
    std::vector<int> indices(static_cast<size_t>(std::max(0, length)));
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<int>(i);
    return indices;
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
    // Room to spare past the corners.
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
    return drawLayers(g, identity(g.deviceSize.width()), identity(g.deviceSize.height()));
}

QSize cut(const Geometry &g)
{
    const Plan p = plan(g);
    return {p.across.cut, p.down.cut};
}

Pieces drawPieces(const Geometry &g)
{
    const Plan p = plan(g);
    if (p.across.cut == 0 && p.down.cut == 0)
        return {drawFull(g), QPoint(0, 0), QSize(0, 0)};
    // Every layer is the box grown by the same corners, so along the straight
    // edges nothing changes from one column (or row) to the next: only the
    // pixels of a smaller image are computed, and the kept column and row are
    // repeated over the ones left out.
    const QSize smallSize = g.deviceSize - QSize(p.across.cut, p.down.cut);
    // The small image's pixels are those of the full shadow less the left-out ones.
    auto skipping = [](int length, const Stretch &s) {
        std::vector<int> indices = identity(length);
        for (size_t i = static_cast<size_t>(s.keep) + 1; i < indices.size(); ++i)
            indices[i] += s.cut;
        return indices;
    };
    return {drawLayers(g, skipping(smallSize.width(), p.across), skipping(smallSize.height(), p.down)),
            QPoint(p.across.keep, p.down.keep), QSize(p.across.cut, p.down.cut)};
}

QImage draw(const Geometry &g)
{
    const Pieces pieces = drawPieces(g);
    if (pieces.cut.isNull())
        return pieces.small;
    const QImage &small = pieces.small;
    const Stretch across{pieces.keep.x(), pieces.cut.width()};
    const Stretch down{pieces.keep.y(), pieces.cut.height()};
    QImage full(g.deviceSize, QImage::Format_ARGB32_Premultiplied);
    full.setDevicePixelRatio(g.dpr);
    const int keep = across.keep;
    const auto left = static_cast<size_t>(keep + 1) * sizeof(quint32);
    const auto right = static_cast<size_t>(small.width() - keep - 1) * sizeof(quint32);
    for (int y = 0; y < full.height(); ++y) {
        const auto *from = reinterpret_cast<const quint32 *>(small.constScanLine(sourceOf(y, down)));
        auto *to = reinterpret_cast<quint32 *>(full.scanLine(y));
        std::memcpy(to, from, left);
        std::fill_n(to + keep + 1, across.cut, from[keep]);
        std::memcpy(to + keep + 1 + across.cut, from + keep + 1, right);
    }
    return full;
}

void paintPieces(QPainter &painter, const QPixmap &small, const QPoint &keep, const QSize &cut)
{
    if (small.isNull())
        return;
    // Along one direction: (where in the full picture, how long, where in the
    // small image, how long), all in device pixels. The kept line is drawn
    // stretched over the ones left out.
    struct Span {
        int at, length, from, fromLength;
    };
    auto spans = [](int smallLength, int kept, int left) {
        std::vector<Span> out;
        if (left == 0) {
            out.push_back({0, smallLength, 0, smallLength});
            return out;
        }
        out.push_back({0, kept + 1, 0, kept + 1});
        out.push_back({kept + 1, left, kept, 1});
        out.push_back({kept + 1 + left, smallLength - kept - 1, kept + 1, smallLength - kept - 1});
        return out;
    };
    const qreal dpr = small.devicePixelRatio();
    for (const Span &x : spans(small.width(), keep.x(), cut.width())) {
        for (const Span &y : spans(small.height(), keep.y(), cut.height())) {
            if (x.length <= 0 || y.length <= 0)
                continue;
            const QRectF target(x.at / dpr, y.at / dpr, x.length / dpr, y.length / dpr);
            painter.drawPixmap(target, small, QRectF(x.from, y.from, x.fromLength, y.fromLength));
        }
    }
}

} // namespace card_shadow
