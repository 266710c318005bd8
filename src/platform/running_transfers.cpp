#include "platform/running_transfers.h"

#include "core/utils/logging.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <map>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Younger entries may be a transfer's that has not taken its lock yet.
constexpr qint64 kSettledSeconds = 60;

struct Registry {
    // Held while an end runs, so an owner going on another thread waits
    // for it instead of leaving it a dangling transfer.
    QMutex lock;
    std::map<RunningTransfers::Id, std::function<void()>> ends;
    RunningTransfers::Id last = 0;
};

Registry &registry()
{
    static Registry shared;
    return shared;
}

// Ours, unchanged for a while, of the kind asked for; read from the opened
// entry itself, so nothing swapped in after the listing is taken for it.
bool mayGo(int descriptor, bool folder, const QDateTime &settled)
{
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || status.st_uid != ::getuid())
        return false;
    if (folder ? !S_ISDIR(status.st_mode) : !S_ISREG(status.st_mode))
        return false;
    return QDateTime::fromSecsSinceEpoch(status.st_mtim.tv_sec, Qt::UTC) < settled;
}
} // namespace

RunningTransfers::Id RunningTransfers::add(std::function<void()> end)
{
    Registry &shared = registry();
    QMutexLocker lock(&shared.lock);
    const Id id = ++shared.last;
    shared.ends.emplace(id, std::move(end));
    return id;
}

void RunningTransfers::remove(Id id)
{
    Registry &shared = registry();
    QMutexLocker lock(&shared.lock);
    shared.ends.erase(id);
}

void RunningTransfers::endAll()
{
    Registry &shared = registry();
    QMutexLocker lock(&shared.lock);
    if (!shared.ends.empty())
        qCInfo(lcFiles).noquote() << QStringLiteral("Quitting: %1 running transfer(s) ended").arg(shared.ends.size());
    // The latest first: a download into a preview's folder drops its file
    // before the folder goes.
    for (auto entry = shared.ends.rbegin(); entry != shared.ends.rend(); ++entry)
        entry->second();
    shared.ends.clear();
}

bool RunningTransfers::holdInUse(int descriptor)
{
    return descriptor >= 0 && ::flock(descriptor, LOCK_SH | LOCK_NB) == 0;
}

QStringList RunningTransfers::sweep(const QString &folder, const QRegularExpression &name, bool folders)
{
    QStringList removed;
    if (folder.isEmpty())
        return removed;
    // File times are the system's own: the real time, not the app's clock.
    const QDateTime settled = QDateTime::currentDateTimeUtc().addSecs(-kSettledSeconds);
    QDirIterator entries(folder, (folders ? QDir::Dirs : QDir::Files) | QDir::Hidden | QDir::NoSymLinks
                                     | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        const QString path = entries.next();
        if (!name.match(entries.fileName()).hasMatch())
            continue;
        const int descriptor =
            ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | (folders ? O_DIRECTORY : 0));
        if (descriptor < 0)
            continue;
        // A running instance holds its own shared; this exclusive one is
        // only had when none does.
        if (mayGo(descriptor, folders, settled) && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
            const bool gone = folders ? QDir(path).removeRecursively() : QFile::remove(path);
            if (gone)
                removed << path;
        }
        ::close(descriptor);
    }
    for (const QString &path : removed)
        qCInfo(lcFiles).noquote() << "Removed what an earlier run left:" << path;
    return removed;
}
