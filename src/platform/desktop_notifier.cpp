#include "platform/desktop_notifier.h"

#include "core/utils/logging.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QVariantMap>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

std::shared_ptr<DesktopNotifier> &shared()
{
    static std::shared_ptr<DesktopNotifier> notifier;
    return notifier;
}
} // namespace

DesktopNotifier::~DesktopNotifier() = default;

std::shared_ptr<DesktopNotifier> DesktopNotifier::instance()
{
    auto &notifier = shared();
    if (!notifier)
        notifier = std::make_shared<FreedesktopNotifier>(QString::fromLatin1(kApplicationId));
    return notifier;
}

void DesktopNotifier::setInstance(std::shared_ptr<DesktopNotifier> notifier) { shared() = std::move(notifier); }

FreedesktopNotifier::FreedesktopNotifier(QString applicationId)
    : m_applicationId(std::move(applicationId))
{
}

void FreedesktopNotifier::show(const Toast &toast)
{
    if (showOverDBus(toast) || showInTray(toast))
        return;
    qCInfo(lcNotify).noquote() << "No desktop notification service; toast:" << toast.title;
}

bool FreedesktopNotifier::showOverDBus(const Toast &toast)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kService))
        return false;
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), m_applicationId);
    // Not a replacement key: two toasts of one claim must both stay visible.
    hints.insert(QStringLiteral("x-velmo-tag"), toast.tag);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    call << m_applicationId << uint(0) << QString() << toast.title << toast.body << QStringList() << hints
         << int(-1);
    // Asynchronous: a slow notification daemon must not stall the window.
    bus.asyncCall(call);
    return true;
}

bool FreedesktopNotifier::showInTray(const Toast &toast)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()) || !QSystemTrayIcon::isSystemTrayAvailable()
        || !QSystemTrayIcon::supportsMessages())
        return false;
    if (!m_tray) {
        QIcon icon = QApplication::windowIcon();
        if (icon.isNull())
            icon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
        m_tray = new QSystemTrayIcon(icon, QCoreApplication::instance());
        m_tray->show();
    }
    m_tray->showMessage(toast.title, toast.body);
    return true;
}

RecordingNotifier::RecordingNotifier(QString applicationId)
    : m_applicationId(std::move(applicationId))
{
}
