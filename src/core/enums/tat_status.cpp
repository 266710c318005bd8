/*
 * Maps turn-around-time bands to their text and labels, and decides a claim's band from its age.
 * tatStatusFor looks up the claim type's two thresholds through TATBands::of and compares them
 * with the elapsed days. tatMatches applies a filter on top of that, and the all filter passes
 * every claim.
 */
#include "core/enums/tat_status.h"

QString toString(TATStatus status)
{
    switch (status) {
    case TATStatus::inTAT: return QStringLiteral("TATStatus.inTAT");
    case TATStatus::closeToTAT: return QStringLiteral("TATStatus.closeToTAT");
    case TATStatus::outOfTAT: return QStringLiteral("TATStatus.outOfTAT");
    case TATStatus::all: break;
    }
    return QStringLiteral("TATStatus.all");
}

QString label(TATStatus status)
{
    switch (status) {
    case TATStatus::inTAT: return QStringLiteral("In TAT");
    case TATStatus::closeToTAT: return QStringLiteral("Close to TAT");
    case TATStatus::outOfTAT: return QStringLiteral("Out of TAT");
    case TATStatus::all: break;
    }
    return QStringLiteral("All");
}

QList<TATStatus> allTATStatuses()
{
    return {TATStatus::inTAT, TATStatus::closeToTAT, TATStatus::outOfTAT, TATStatus::all};
}

// Thresholds are in whole days: health 7 and 10, motor 5 and 7, tpp 20 and 30. A value outside the
// enum also gets the tpp bands.
TATBands TATBands::of(ClaimTypes type)
{
    switch (type) {
    case ClaimTypes::health: return {7, 10};
    case ClaimTypes::motor: return {5, 7};
    case ClaimTypes::tpp: break;
    }
    return {20, 30};
}

// The later threshold is checked first, so a motor claim is out at day 7, close at day 6 and in at
// day 4. A negative age, meaning an allocation date after today, counts as in TAT.
TATStatus tatStatusFor(ClaimTypes type, qint64 elapsedDays)
{
    const auto bands = TATBands::of(type);
    if (elapsedDays >= bands.outFrom)
        return TATStatus::outOfTAT;
    if (elapsedDays >= bands.closeFrom)
        return TATStatus::closeToTAT;
    return TATStatus::inTAT;
}

bool tatMatches(TATStatus filter, ClaimTypes type, qint64 elapsedDays)
{
    return filter == TATStatus::all || tatStatusFor(type, elapsedDays) == filter;
}
