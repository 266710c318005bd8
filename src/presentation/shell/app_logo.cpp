#include "presentation/shell/app_logo.h"

#include <QPixmap>
#include <QThreadPool>

#include <array>
#include <future>
#include <memory>

namespace {
struct Decoded {
    QImage source;
    // Scaled ahead for the first screen that shows it, in the form a pixmap
    // takes without converting.
    QImage scaled;
};

// One decode per kind for the whole process: the sign-in page, the homes'
// title bars and the window icon share it.
std::shared_future<Decoded> &slotOf(AppLogo::Kind kind)
{
    static std::array<std::shared_future<Decoded>, 2> slots;
    return slots[kind == AppLogo::Kind::old ? 1 : 0];
}

QImage scaledInto(const QImage &source, const QSize &pixels)
{
    return source.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

Decoded decode(const QString &path, const QSize &pixels)
{
    Decoded decoded{QImage(path), {}};
    if (!decoded.source.isNull() && pixels.isValid())
        decoded.scaled = scaledInto(decoded.source, pixels);
    return decoded;
}
} // namespace

QString AppLogo::resourcePath(Kind kind)
{
    return kind == Kind::withText ? QStringLiteral(":/images/logo_with_text.png")
                                  : QStringLiteral(":/images/old_logo.png");
}

void AppLogo::preload(Kind kind, const QSize &bound, qreal devicePixelRatio)
{
    std::shared_future<Decoded> &slot = slotOf(kind);
    if (slot.valid())
        return;
    auto done = std::make_shared<std::promise<Decoded>>();
    slot = done->get_future().share();
    // On a pool thread, where Qt's image code does not split the work over
    // further threads.
    const QString path = resourcePath(kind);
    const QSize pixels = bound.isValid() ? bound * devicePixelRatio : QSize();
    QThreadPool::globalInstance()->start([done, path, pixels] { done->set_value(decode(path, pixels)); });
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
    QPixmap result = QPixmap::fromImage(ahead.size() == pixels ? ahead : scaledInto(image, bound * dpr));
    result.setDevicePixelRatio(dpr);
    setPixmap(result);
}
