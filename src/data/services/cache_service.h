#pragma once

#include "data/models/mact_claim.h"
#include "data/models/od_claim.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

// What the claim store hands the cache: the motor and TPP lists and the time
// of the load. Health claims are never cached.
struct ClaimsCacheData {
    QList<TPPClaim> tppClaims;
    QList<MotorClaim> motorClaims;
    QList<TPPClaim> closedTPPClaims;
    QList<MotorClaim> closedMotorClaims;
    QDateTime lastUpdated;
    // Which lists are written. A list the store does not hold from a good
    // load (its load failed, or it was never loaded) is left out: the file
    // keeps the list it had, so a failure never empties the cache.
    struct Written {
        bool tppClaims = true;
        bool motorClaims = true;
        bool closedTPPClaims = true;
        bool closedMotorClaims = true;
        bool operator==(const Written &) const = default;
    } written;
};

// Writes the claim lists to their own file in the application-data folder
// ("claims_cache.json": {"claims_last_updated", "tppClaims", "motorClaims",
// "closedTPPClaims", "closedMotorClaims"}), built and written on a worker
// thread through a temporary file renamed into place. The lists can run to
// megabytes: they do not belong in the preferences store, which every small
// preference write rewrites whole.
class CacheService {
public:
    // `filePath` empty: defaultPath().
    explicit CacheService(QString filePath = {});
    virtual ~CacheService() = default;

    // Fails with CacheException "Failed to cache claims data: " + the reason.
    // Of overlapping writes, the one started last is what stays.
    virtual QCoro::Task<> cacheClaims(ClaimsCacheData data) const;

    const QString &filePath() const { return m_filePath; }
    static QString defaultPath();
    // Removes the "claims_cache" and "claims_last_updated" values earlier
    // builds kept in the preferences store.
    static void removeLegacyPreferences();

private:
    QString m_filePath;
};
