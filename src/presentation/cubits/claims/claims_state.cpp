/*
 * Builds the next loaded claims state from the current one and compares two states. copyWith takes
 * each of the six lists from Changes when it holds one, moving it out of the by-value argument,
 * and otherwise keeps this state's own list; the time is always the one passed in.
 */
#include "presentation/cubits/claims/claims_state.h"

ClaimsLoaded ClaimsLoaded::copyWith(Changes changes, QDateTime time) const
{
    ClaimsLoaded next;
    next.tppClaims = changes.tppClaims ? std::move(*changes.tppClaims) : tppClaims;
    next.motorClaims = changes.motorClaims ? std::move(*changes.motorClaims) : motorClaims;
    next.healthClaims = changes.healthClaims ? std::move(*changes.healthClaims) : healthClaims;
    next.closedTPPClaims = changes.closedTPPClaims ? std::move(*changes.closedTPPClaims) : closedTPPClaims;
    next.closedMotorClaims = changes.closedMotorClaims ? std::move(*changes.closedMotorClaims) : closedMotorClaims;
    next.closedHealthClaims =
        changes.closedHealthClaims ? std::move(*changes.closedHealthClaims) : closedHealthClaims;
    next.lastUpdated = std::move(time);
    return next;
}

bool ClaimsLoaded::operator==(const ClaimsLoaded &other) const
{
    // A different lastUpdated alone makes two states unequal, even when all six lists match.
    return lastUpdated == other.lastUpdated && tppClaims == other.tppClaims && motorClaims == other.motorClaims
        && healthClaims == other.healthClaims && closedTPPClaims == other.closedTPPClaims
        && closedMotorClaims == other.closedMotorClaims && closedHealthClaims == other.closedHealthClaims;
}
