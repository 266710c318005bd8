#pragma once

#include "data/models/mact_claim.h"
#include "data/models/od_claim.h"

#include <QDateTime>
#include <QList>

#include <qcoro/qcorotask.h>

// What the claim store hands the cache: the motor and TPP lists and the time
// of the load. Health claims are never cached.
struct ClaimsCacheData {
    QList<TPPClaim> tppClaims;
    QList<MotorClaim> motorClaims;
    QList<TPPClaim> closedTPPClaims;
    QList<MotorClaim> closedMotorClaims;
    QDateTime lastUpdated;
};

// Writes the claim lists to the preferences store under "claims_cache" (the
// JSON text of {"tppClaims", "motorClaims", "closedTPPClaims",
// "closedMotorClaims"}) and the load time under "claims_last_updated".
class CacheService {
public:
    virtual ~CacheService() = default;

    // Fails with CacheException "Failed to cache claims data: " + the reason.
    virtual QCoro::Task<> cacheClaims(ClaimsCacheData data) const;
};
