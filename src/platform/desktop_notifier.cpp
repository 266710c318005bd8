/*
 * Holds the process-wide desktop notifier and sends toasts through the freedesktop notification
 * service. instance() creates a FreedesktopNotifier on first use unless setInstance put another
 * one there. Its show() tries the session bus, then the shared fallback, and otherwise only logs.
 * The fallback lives in its own static, so setFallback reaches every FreedesktopNotifier,
 * including ones made before it was set.
 */
#include "platform/desktop_notifier.h"

#include "core/utils/logging.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QVariantMap>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

std::shared_ptr<DesktopNotifier> &shared()
{
    static std::shared_ptr<DesktopNotifier> notifier;
    return notifier;
}

FreedesktopNotifier::Fallback &sharedFallback()
{
    static FreedesktopNotifier::Fallback fallback;
    return fallback;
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

void FreedesktopNotifier::setFallback(Fallback fallback) { sharedFallback() = std::move(fallback); }

FreedesktopNotifier::FreedesktopNotifier(QString applicationId)
    : m_applicationId(std::move(applicationId))
{
}

void FreedesktopNotifier::show(const Toast &toast)
{
    const Fallback &fallback = sharedFallback();
    // A toast counts as shown once the D-Bus call has been sent, so the fallback runs only when no
    // service is registered on the bus.
    if (showOverDBus(toast) || (fallback && fallback(toast)))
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
    // Notify's arguments in the spec's order: the app name, 0 to ask for a new notification rather
    // than replace one, no icon, the summary, the body, no actions, the hints, and -1 for the
    // server's default timeout.
    call << m_applicationId << uint(0) << QString() << toast.title << toast.body << QStringList() << hints
         << int(-1);
    // Asynchronous: a slow notification daemon must not stall the window.
    bus.asyncCall(call);
    return true;
}

RecordingNotifier::RecordingNotifier(QString applicationId)
    : m_applicationId(std::move(applicationId))
{
}
