#include "data/services/cache_service.h"

#include "core/exceptions/app_exception.h"
#include "core/exceptions/text_exception.h"
#include "core/utils/json.h"
#include "core/utils/logging.h"
#include "core/utils/stored_time.h"
#include "platform/preferences.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <optional>

namespace {
const QString kCacheKey = QStringLiteral("claims_cache");
const QString kTimeKey = QStringLiteral("claims_last_updated");

template <typename Claim>
Json claimMaps(const QList<Claim> &claims)
{
    Json list = Json::array();
    for (const Claim &claim : claims)
        list.push_back(claim.toMap());
    return list;
}

struct CacheText {
    QString text;
    std::optional<QString> failure;
};

// Runs on a worker thread: the lists can hold thousands of claims.
CacheText buildCacheText(ClaimsCacheData data)
{
    CacheText result;
    try {
        Json cache = Json::object();
        cache["tppClaims"] = claimMaps(data.tppClaims);
        cache["motorClaims"] = claimMaps(data.motorClaims);
        cache["closedTPPClaims"] = claimMaps(data.closedTPPClaims);
        cache["closedMotorClaims"] = claimMaps(data.closedMotorClaims);
        result.text = dumpJsonText(cache);
    } catch (const std::exception &e) {
        result.failure = errorText(e);
    }
    return result;
}

QCoro::Task<> writeCache(ClaimsCacheData data)
{
    try {
        if (!data.lastUpdated.isValid())
            throw TextException::withMessage(QStringLiteral("The time of the load is missing"));
        auto future = QtConcurrent::run(&buildCacheText, data);
        const CacheText cache = co_await future;
        if (cache.failure)
            throw TextException(*cache.failure);
        Preferences &prefs = Preferences::instance();
        if (!prefs.setString(kCacheKey, cache.text))
            throw TextException::withMessage(QStringLiteral("The preferences store could not be written"));
        if (!prefs.setString(kTimeKey, StoredTime::write(data.lastUpdated)))
            throw TextException::withMessage(QStringLiteral("The preferences store could not be written"));
    } catch (const std::exception &e) {
        const QString reason = errorText(e);
        qCWarning(lcStorage).noquote() << "Cache error details: " + reason;
        throw CacheException(QStringLiteral("Failed to cache claims data: ") + reason, reason);
    }
}
} // namespace

QCoro::Task<> CacheService::cacheClaims(ClaimsCacheData data) const { return writeCache(std::move(data)); }
