#pragma once

#include "data/models/health_claim.h"
#include "data/models/mact_claim.h"
#include "data/models/od_claim.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

// The open claims of the three lines of business as typed records. A failed
// fetch (no connection, a missed deadline, a status outside 2xx, an answer
// that is not a list of claims) throws, so that it is never taken for an
// empty list: the network text exceptions pass unchanged, the others are
// AppExceptions carrying the server's message (see BackendAnswer). A
// malformed claim is skipped and logged; the rest of the list is returned.
class MongoService {
public:
    virtual ~MongoService() = default;

    // ApiConfig::baseUrl(): the address of the logged URLs.
    static QString apiBaseUrl();

    virtual QCoro::Task<QList<HealthClaim>> getHealthForms() const;
    virtual QCoro::Task<QList<ODClaim>> getOdForms() const;
    virtual QCoro::Task<QList<MACTClaim>> getMactForms() const;
};
