#include "presentation/theme/svg_icon.h"

#include <QHash>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

QPixmap SvgIcon::pixmap(const QString &path, const QSize &size, const QColor &tint, qreal devicePixelRatio)
{
    const QString key = QStringLiteral("svgicon|%1|%2x%3|%4|%5")
                            .arg(path)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(tint.name(QColor::HexArgb))
                            .arg(devicePixelRatio);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;

    QImage image(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    if (renderer.isValid()) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(image.size())));
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), tint);
    }
    QPixmap result = QPixmap::fromImage(image);
    result.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, result);
    return result;
}

QIcon SvgIcon::icon(const QString &path, const QColor &tint, const QSize &size)
{
    QIcon icon;
    icon.addPixmap(pixmap(path, size, tint, 1.0));
    icon.addPixmap(pixmap(path, size, tint, 2.0));
    return icon;
}

bool SvgIcon::isValid(const QString &path)
{
    QSvgRenderer renderer(path);
    return renderer.isValid();
}
