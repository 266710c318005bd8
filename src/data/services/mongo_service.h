#pragma once

#include "data/models/health_claim.h"
#include "data/models/mact_claim.h"
#include "data/models/od_claim.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

// The open claims of the three lines of business as typed records. The
// fetches never fail: every failure is logged and gives an empty list. A 401
// is not repeated without authorisation: it has ended the session, and a
// signed-out client shows sign-in, not anonymous data. A malformed claim is
// skipped and logged; the rest of the list is returned.
class MongoService {
public:
    virtual ~MongoService() = default;

    // ApiConfig::baseUrl(): the address of the logged URLs.
    static QString apiBaseUrl();

    virtual QCoro::Task<QList<HealthClaim>> getHealthForms() const;
    virtual QCoro::Task<QList<ODClaim>> getOdForms() const;
    virtual QCoro::Task<QList<MACTClaim>> getMactForms() const;
};
