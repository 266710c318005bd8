/*
 * Maps a MessageKind to an AppColors colour and hands the text to the OverlayHost that serves the
 * context widget. All three entry points share the same guard. A null context shows nothing. With
 * no live host at all, the text only goes to the lcUi log and null is returned.
 */
#include "presentation/overlay/message_bar.h"

#include "presentation/theme/app_theme.h"
#include "core/utils/logging.h"
#include "presentation/overlay/overlay_host.h"

QColor MessageBar::colorOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::success: return AppColors::success();
    case MessageKind::failure: return AppColors::error();
    case MessageKind::warning: return AppColors::warning();
    case MessageKind::info: return AppColors::info();
    }
    // Reached only for a value outside the four kinds, such as one cast from an integer; it then
    // gets the plain snack-bar colour.
    return AppColors::snackBar();
}

MessageBarWidget *MessageBar::show(const QWidget *context, const QString &text, MessageKind kind,
                                   std::chrono::milliseconds duration, const QString &actionLabel,
                                   std::function<void()> action)
{
    if (!context)
        return nullptr;
    OverlayHost *host = OverlayHost::of(context);
    if (!host) {
        qCInfo(lcUi).noquote() << "Message:" << text;
        return nullptr;
    }
    return host->showMessageBar(text, colorOf(kind), duration, actionLabel, std::move(action));
}

MessageBarWidget *MessageBar::showColored(const QWidget *context, const QString &text, const QColor &background,
                                          std::chrono::milliseconds duration)
{
    if (!context)
        return nullptr;
    OverlayHost *host = OverlayHost::of(context);
    if (!host) {
        qCInfo(lcUi).noquote() << "Message:" << text;
        return nullptr;
    }
    return host->showMessageBar(text, background, duration);
}

MessageBarWidget *MessageBar::showWithIcon(const QWidget *context, const QString &text, MessageKind kind,
                                           const QIcon &icon, std::chrono::milliseconds duration)
{
    if (!context)
        return nullptr;
    OverlayHost *host = OverlayHost::of(context);
    if (!host) {
        qCInfo(lcUi).noquote() << "Message:" << text;
        return nullptr;
    }
    // An empty label and action give the bar no button, only the trailing spacing.
    return host->showMessageBar(text, colorOf(kind), duration, {}, {}, icon);
}
