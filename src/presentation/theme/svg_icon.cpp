/*
 * Draws an SVG file into a pixmap of a given logical size and device pixel ratio, tinted with one
 * colour, and keeps each result in the global QPixmapCache. pixmap() and icon() both go through
 * draw(), which checks the cache first and only parses the SVG on a miss. icon() asks for ratios 1
 * and 2 with one shared renderer, so the file is read at most once per call. isValid() parses the
 * file on its own and caches nothing.
 */
#include "presentation/theme/svg_icon.h"

#include <QHash>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <optional>

namespace {

// The tint goes in as #AARRGGBB, so two tints that differ only in alpha get separate entries; for
// example "a.svg", 24x24, opaque black, ratio 2 gives "svgicon|a.svg|24x24|#ff000000|2".
QString cacheKey(const QString &path, const QSize &size, const QColor &tint, qreal devicePixelRatio)
{
    return QStringLiteral("svgicon|%1|%2x%3|%4|%5")
        .arg(path)
        .arg(size.width())
        .arg(size.height())
        .arg(tint.name(QColor::HexArgb))
        .arg(devicePixelRatio);
}

// `renderer` is made on first need and kept, so the drawing is read once
// for all the ratios asked of it.
QPixmap draw(std::optional<QSvgRenderer> &renderer, const QString &path, const QSize &size, const QColor &tint,
             qreal devicePixelRatio)
{
    const QString key = cacheKey(path, size, tint, devicePixelRatio);
    QPixmap cached;
    // A cache hit returns before any renderer is made, so a fully cached icon() never reads the
    // file.
    if (QPixmapCache::find(key, &cached))
        return cached;

    // The image is in device pixels: 24x24 at ratio 2.0 becomes 48x48, and setDevicePixelRatio
    // below brings it back to 24x24 logical.
    QImage image(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!renderer)
        renderer.emplace(path);
    // A file that fails to parse gives a fully transparent pixmap, and that pixmap is cached like
    // any other.
    if (renderer->isValid()) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        renderer->render(&p, QRectF(QPointF(0, 0), QSizeF(image.size())));
        // SourceIn keeps the alpha the SVG painted and replaces every colour with the tint.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), tint);
    }
    QPixmap result = QPixmap::fromImage(image);
    result.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, result);
    return result;
}

} // namespace

QPixmap SvgIcon::pixmap(const QString &path, const QSize &size, const QColor &tint, qreal devicePixelRatio)
{
    std::optional<QSvgRenderer> renderer;
    return draw(renderer, path, size, tint, devicePixelRatio);
}

QIcon SvgIcon::icon(const QString &path, const QColor &tint, const QSize &size)
{
    std::optional<QSvgRenderer> renderer;
    QIcon icon;
    icon.addPixmap(draw(renderer, path, size, tint, 1.0));
    icon.addPixmap(draw(renderer, path, size, tint, 2.0));
    return icon;
}

bool SvgIcon::isValid(const QString &path)
{
    QSvgRenderer renderer(path);
    return renderer.isValid();
}
