/*
 * Shows a file, selected, in the desktop's file manager, and holds the replaceable process-wide
 * FileManager, which instance() builds as the base class on first use. showItem is a coroutine. On
 * Windows it starts Explorer detached; elsewhere it sends ShowItems over the session bus and
 * suspends until the reply or the timeout.
 */
#include "platform/file_manager.h"

#include "core/utils/logging.h"
#include "platform/latch.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QProcess>
#include <QStringList>
#include <QUrl>


namespace {
std::unique_ptr<FileManager> &shared()
{
    static std::unique_ptr<FileManager> manager;
    return manager;
}

// A file manager that does not answer within this long counts as absent.
constexpr int kAnswerMs = 3000;
} // namespace

FileManager::~FileManager() = default;

QCoro::Task<bool> FileManager::showItem(QString path)
{
#ifdef Q_OS_WIN
    co_return QProcess::startDetached(QStringLiteral("explorer"), {QStringLiteral("/select,"), path});
#else
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URIs and a startup id, which is left empty here.
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    QDBusPendingCallWatcher watcher(bus.asyncCall(call, kAnswerMs));
    // The watcher belongs to this frame: it cannot go before the signal.
    std::function<bool()> answered = [&watcher] { return watcher.isFinished(); };
    co_await waitUntil(&watcher, &QDBusPendingCallWatcher::finished, std::move(answered));
    // A reply that does not come within kAnswerMs arrives as an error too, so a missing service
    // and a silent one both give false.
    if (watcher.isError()) {
        qCWarning(lcFiles).noquote() << "No file manager showed the file:" << watcher.error().message();
        co_return false;
    }
    co_return true;
#endif
}

FileManager &FileManager::instance()
{
    auto &manager = shared();
    if (!manager)
        manager = std::make_unique<FileManager>();
    return *manager;
}

void FileManager::setInstance(std::unique_ptr<FileManager> manager) { shared() = std::move(manager); }
