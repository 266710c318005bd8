#include "presentation/shell/app_logo.h"

#include <QImageReader>
#include <QPixmap>
#include <QResource>
#include <QSysInfo>

#include <png.h>

#include <array>
#include <future>

namespace {
struct Decoded {
    QImage source;
    // Scaled ahead for the first screen that shows it, at a device pixel
    // ratio of 1, in the form a pixmap takes without converting.
    QImage scaled;
};

// One decode per kind for the whole process: the sign-in page, the homes'
// title bars and the window icon share it.
std::shared_future<Decoded> &slotOf(AppLogo::Kind kind)
{
    static std::array<std::shared_future<Decoded>, 2> slots;
    return slots[kind == AppLogo::Kind::old ? 1 : 0];
}

// Premultiplied first: Qt scales that form by itself, while other forms go
// through a painter, which needs the application object.
QImage scaledInto(const QImage &source, const QSize &pixels)
{
    return source.convertToFormat(QImage::Format_ARGB32_Premultiplied)
        .scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// The compiled-in PNG read with libpng: unlike Qt's image reader, it needs
// no application object and no image format plugins, so it can run before
// either exists.
QImage readPng(const QString &path)
{
    const QByteArray bytes = QResource(path).uncompressedData();
    if (bytes.isEmpty())
        return {};
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.constData(), static_cast<size_t>(bytes.size())))
        return {};
    // QImage::Format_ARGB32 is one 32-bit word per pixel: B, G, R, A in
    // memory on a little-endian machine.
    png.format = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    QImage image(static_cast<int>(png.width), static_cast<int>(png.height), QImage::Format_ARGB32);
    if (image.isNull()
        || !png_image_finish_read(&png, nullptr, image.bits(), static_cast<png_int_32>(image.bytesPerLine()), nullptr)) {
        png_image_free(&png);
        return {};
    }
    return image;
}

QImage read(const QString &path)
{
    QImage image = readPng(path);
    if (image.isNull()) {
        QImageReader reader(path, "png");
        image = reader.read();
    }
    return image;
}

Decoded decode(const QString &path, const QSize &bound)
{
    Decoded decoded{read(path), {}};
    if (!decoded.source.isNull() && bound.isValid())
        decoded.scaled = scaledInto(decoded.source, bound);
    return decoded;
}
} // namespace

QString AppLogo::resourcePath(Kind kind)
{
    return kind == Kind::withText ? QStringLiteral(":/images/logo_with_text.png")
                                  : QStringLiteral(":/images/old_logo.png");
}

void AppLogo::preload(Kind kind, const QSize &bound)
{
    std::shared_future<Decoded> &slot = slotOf(kind);
    if (!slot.valid())
        slot = std::async(std::launch::async, decode, resourcePath(kind), bound).share();
}

QImage AppLogo::source(Kind kind)
{
    std::shared_future<Decoded> &slot = slotOf(kind);
    if (!slot.valid()) {
        std::promise<Decoded> done;
        done.set_value(decode(resourcePath(kind), {}));
        slot = done.get_future().share();
    }
    return slot.get().source;
}

AppLogo::AppLogo(Kind, QWidget *parent)
    : QLabel(parent)
{
    setAccessibleName(QStringLiteral("Velmo logo"));
}

AppLogo::AppLogo(Kind kind, int height, QWidget *parent)
    : AppLogo(kind, parent)
{
    showScaled(kind, QSize(height * 10, height));
}

AppLogo *AppLogo::withWidth(Kind kind, int width, QWidget *parent)
{
    auto *logo = new AppLogo(kind, parent);
    logo->showScaled(kind, widthBound(width));
    logo->setAlignment(Qt::AlignCenter);
    return logo;
}

void AppLogo::showScaled(Kind kind, const QSize &bound)
{
    const QImage image = source(kind);
    if (image.isNull())
        return;
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = image.size().scaled(bound * dpr, Qt::KeepAspectRatio);
    const QImage &ahead = slotOf(kind).get().scaled;
    QImage shown;
    if (ahead.size() == pixels)
        shown = ahead;
    else if (image.size() == pixels) // a ratio of 2 on the sign-in page: the image as it is
        shown = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    else
        shown = scaledInto(image, bound * dpr);
    QPixmap result = QPixmap::fromImage(shown);
    result.setDevicePixelRatio(dpr);
    setPixmap(result);
}
