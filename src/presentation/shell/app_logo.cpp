#include "presentation/shell/app_logo.h"

#include <QPixmap>

namespace {
QPixmap scaled(const QString &path, const QSize &bound, qreal dpr)
{
    QPixmap source(path);
    if (source.isNull())
        return {};
    QPixmap result = source.scaled(bound * dpr, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    result.setDevicePixelRatio(dpr);
    return result;
}
} // namespace

QString AppLogo::resourcePath(Kind kind)
{
    return kind == Kind::withText ? QStringLiteral(":/images/logo_with_text.png")
                                  : QStringLiteral(":/images/old_logo.png");
}

AppLogo::AppLogo(Kind kind, int height, QWidget *parent)
    : QLabel(parent)
{
    setPixmap(scaled(resourcePath(kind), QSize(height * 10, height), devicePixelRatioF()));
    setAccessibleName(QStringLiteral("Velmo logo"));
}

AppLogo *AppLogo::withWidth(Kind kind, int width, QWidget *parent)
{
    auto *logo = new AppLogo(kind, 1, parent);
    logo->setPixmap(scaled(resourcePath(kind), QSize(width, width * 10), logo->devicePixelRatioF()));
    logo->setAlignment(Qt::AlignCenter);
    return logo;
}
