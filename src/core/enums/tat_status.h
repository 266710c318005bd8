#pragma once

#include "core/enums/claim_types.h"

#include <QDate>
#include <QList>
#include <QString>

// Turn-around-time band of an open claim, by whole days since allocation.
enum class TATStatus { inTAT, closeToTAT, outOfTAT, all };

QString toString(TATStatus status);
QString label(TATStatus status);
// The four values in declaration order, as the filter lists them.
QList<TATStatus> allTATStatuses();

struct TATBands {
    int closeFrom; // first day that is close to TAT
    int outFrom;   // first day that is out of TAT
    static TATBands of(ClaimTypes type);
};

// The band of a claim allocated `elapsedDays` whole days ago.
TATStatus tatStatusFor(ClaimTypes type, qint64 elapsedDays);
// Whether a claim of that age matches the filter; `all` matches every claim.
bool tatMatches(TATStatus filter, ClaimTypes type, qint64 elapsedDays);
