/*
 * Stores the four motor and TPP claim lists in one JSON file without blocking the caller.
 * cacheClaims checks the load time, takes a rising ticket, runs writeCacheFile on a worker thread
 * through QtConcurrent and awaits it. Under one process-wide lock, the worker drops a stale
 * ticket, copies over from the current file each list the data marks as not written, and commits
 * the new file through QSaveFile. A worker failure comes back as text and is rethrown on the
 * awaiting side as a CacheException.
 */
#include "data/services/cache_service.h"

#include "core/exceptions/app_exception.h"
#include "core/exceptions/text_exception.h"
#include "core/utils/json.h"
#include "core/utils/logging.h"
#include "core/utils/stored_time.h"
#include "platform/preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <atomic>
#include <optional>

namespace {
// Each claim becomes its toMap() object, in list order; an empty list gives an empty array, never
// null.
template <typename Claim>
Json claimMaps(const QList<Claim> &claims)
{
    Json list = Json::array();
    for (const Claim &claim : claims)
        list.push_back(claim.toMap());
    return list;
}

// Each write takes a ticket; a write whose ticket is older than the last one
// written is dropped, so a slow earlier snapshot never replaces a newer one.
std::atomic<quint64> &nextTicket()
{
    static std::atomic<quint64> ticket{0};
    return ticket;
}

QMutex &writeLock()
{
    // Holds the ticket check, the read of the held file and the commit together as one step, so
    // lastWritten always names the latest writer of the file.
    static QMutex lock;
    return lock;
}

quint64 &lastWritten()
{
    static quint64 written = 0;
    return written;
}

// The lists the file holds now, or an empty object when it holds none that
// can be read.
Json heldLists(const QString &path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return Json::object();
    try {
        Json held = parseJson(file.readAll());
        return held.is_object() ? held : Json::object();
    } catch (const std::exception &e) {
        qCWarning(lcStorage).noquote() << "The claims cache could not be read; its lists start empty: " + errorText(e);
        return Json::object();
    }
}

// A list written anew, or the one the file holds when it is not written.
template <typename Claim>
Json listFor(bool written, const QList<Claim> &claims, const Json &held, const char *key)
{
    if (written)
        return claimMaps(claims);
    const Json *kept = JsonRead::find(held, key);
    // Example: with written false and the file holding "tppClaims" as an object rather than an
    // array, the result is an empty array.
    return kept && kept->is_array() ? *kept : Json::array();
}

// Runs on a worker thread: the lists can hold thousands of claims.
std::optional<QString> writeCacheFile(ClaimsCacheData data, QString path, quint64 ticket)
{
    try {
        const ClaimsCacheData::Written &w = data.written;
        // The old file is read only when some list is left out; with all four written, it is not
        // opened.
        const bool keepsSome = !(w.tppClaims && w.motorClaims && w.closedTPPClaims && w.closedMotorClaims);
        QMutexLocker locker(&writeLock());
        // Example: tickets 1 and 2 overlap and 2 commits first; 1 then finds lastWritten at 2 and
        // returns without writing, which cacheClaims treats as success.
        if (ticket < lastWritten())
            return std::nullopt;
        // Read under the lock: a write finishing meanwhile is what is kept.
        const Json held = keepsSome ? heldLists(path) : Json::object();
        Json cache = Json::object();
        cache["claims_last_updated"] = toUtf8(StoredTime::write(data.lastUpdated));
        cache["tppClaims"] = listFor(w.tppClaims, data.tppClaims, held, "tppClaims");
        cache["motorClaims"] = listFor(w.motorClaims, data.motorClaims, held, "motorClaims");
        cache["closedTPPClaims"] = listFor(w.closedTPPClaims, data.closedTPPClaims, held, "closedTPPClaims");
        cache["closedMotorClaims"] = listFor(w.closedMotorClaims, data.closedMotorClaims, held, "closedMotorClaims");
        const QByteArray bytes = dumpJson(cache);

        if (!QDir().mkpath(QFileInfo(path).path()))
            return QStringLiteral("Exception: The folder of %1 cannot be made").arg(path);
        QSaveFile file(path);
        // QSaveFile writes to a temporary file and renames it only on commit, so a short write or
        // a failed commit leaves the previous file whole.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            return QStringLiteral("Exception: ") + file.errorString();
        lastWritten() = ticket;
        return std::nullopt;
    } catch (const std::exception &e) {
        // The error is returned as text rather than thrown, so it crosses back from the worker
        // thread as a value.
        return errorText(e);
    }
}
} // namespace

CacheService::CacheService(QString filePath)
    : m_filePath(filePath.isEmpty() ? defaultPath() : std::move(filePath))
{
}

QString CacheService::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/claims_cache.json");
}

void CacheService::removeLegacyPreferences()
{
    Preferences &prefs = Preferences::instance();
    for (const QString &key : {QStringLiteral("claims_cache"), QStringLiteral("claims_last_updated")}) {
        if (prefs.contains(key) && !prefs.remove(key))
            qCWarning(lcStorage).noquote() << "An old claims cache value could not be removed from the preferences store";
    }
}

QCoro::Task<> CacheService::cacheClaims(ClaimsCacheData data) const
{
    const QString path = m_filePath;
    try {
        // Checked before a ticket is taken, and thrown inside the try, so it also reaches the
        // caller as a CacheException.
        if (!data.lastUpdated.isValid())
            throw TextException::withMessage(QStringLiteral("The time of the load is missing"));
        const quint64 ticket = ++nextTicket();
        auto future = QtConcurrent::run(&writeCacheFile, std::move(data), path, ticket);
        const std::optional<QString> failure = co_await future;
        if (failure)
            throw TextException(*failure);
    } catch (const std::exception &e) {
        const QString reason = errorText(e);
        qCWarning(lcStorage).noquote() << "Cache error details: " + reason;
        throw CacheException(QStringLiteral("Failed to cache claims data: ") + reason, reason);
    }
}
