#include "presentation/shell/app_logo.h"

#include <QPixmap>

#include <array>
#include <future>

namespace {
// One decode per kind for the whole process: the sign-in page, the homes'
// title bars and the window icon share it.
std::array<std::shared_future<QImage>, 2> &decodes()
{
    static std::array<std::shared_future<QImage>, 2> slots;
    return slots;
}

std::shared_future<QImage> &slotOf(AppLogo::Kind kind) { return decodes()[kind == AppLogo::Kind::old ? 1 : 0]; }

QImage decode(const QString &path) { return QImage(path); }
} // namespace

QString AppLogo::resourcePath(Kind kind)
{
    return kind == Kind::withText ? QStringLiteral(":/images/logo_with_text.png")
                                  : QStringLiteral(":/images/old_logo.png");
}

void AppLogo::preload(Kind kind)
{
    std::shared_future<QImage> &slot = slotOf(kind);
    if (!slot.valid())
        slot = std::async(std::launch::async, decode, resourcePath(kind)).share();
}

QImage AppLogo::source(Kind kind)
{
    std::shared_future<QImage> &slot = slotOf(kind);
    if (!slot.valid()) {
        std::promise<QImage> done;
        done.set_value(decode(resourcePath(kind)));
        slot = done.get_future().share();
    }
    return slot.get();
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
    logo->showScaled(kind, QSize(width, width * 10));
    logo->setAlignment(Qt::AlignCenter);
    return logo;
}

void AppLogo::showScaled(Kind kind, const QSize &bound)
{
    const QImage image = source(kind);
    if (image.isNull())
        return;
    const qreal dpr = devicePixelRatioF();
    QPixmap result = QPixmap::fromImage(image.scaled(bound * dpr, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    result.setDevicePixelRatio(dpr);
    setPixmap(result);
}
