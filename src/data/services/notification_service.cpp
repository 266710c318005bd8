/*
 * Builds a toast from the title and body, tags it with the current epoch milliseconds and shows it
 * through the shared desktop notifier.
 */
#include "data/services/notification_service.h"

#include "platform/clock.h"
#include "platform/desktop_notifier.h"

void NotificationService::show(const QString &title, const QString &body)
{
    Toast toast;
    toast.title = title;
    toast.body = body;
    toast.tag = QString::number(Clock::now().toMSecsSinceEpoch());
    DesktopNotifier::instance()->show(toast);
}
