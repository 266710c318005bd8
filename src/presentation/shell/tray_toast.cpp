/*
 * Shows a toast as a balloon message from a tray icon, creating the icon on first use and reusing
 * it afterwards; it reports false without a widget application or when the tray cannot show
 * messages.
 */
#include "presentation/shell/tray_toast.h"

#include "platform/desktop_notifier.h"

#include <QApplication>
#include <QPointer>
#include <QStyle>
#include <QSystemTrayIcon>

bool TrayToast::show(const Toast &toast)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()) || !QSystemTrayIcon::isSystemTrayAvailable()
        || !QSystemTrayIcon::supportsMessages())
        return false;
    // Owned by the application object, so it never outlives it.
    static QPointer<QSystemTrayIcon> tray;
    // The QPointer reads null once the application object has deleted the icon, and a new one is
    // made then.
    if (!tray) {
        QIcon icon = QApplication::windowIcon();
        if (icon.isNull())
            icon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
        tray = new QSystemTrayIcon(icon, QCoreApplication::instance());
        tray->show();
    }
    tray->showMessage(toast.title, toast.body);
    return true;
}
