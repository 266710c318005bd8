#pragma once

#include "core/exceptions/app_exception.h"
#include "data/models/health_claim.h"
#include "data/models/mact_claim.h"
#include "data/models/od_claim.h"

#include <QDateTime>
#include <QList>

#include <optional>
#include <variant>

struct ClaimsInitial {
    bool operator==(const ClaimsInitial &) const = default;
};

struct ClaimsLoading {
    bool operator==(const ClaimsLoading &) const = default;
};

// The claim lists of all three lines. Lists are implicitly shared: a state
// made from another shares the lists it did not replace, and published lists
// are never modified. A list no load has filled is empty.
struct ClaimsLoaded {
    QList<TPPClaim> tppClaims;
    QList<MotorClaim> motorClaims;
    QList<HealthClaim> healthClaims;
    QList<TPPClaim> closedTPPClaims;
    QList<MotorClaim> closedMotorClaims;
    QList<HealthClaim> closedHealthClaims;
    QDateTime lastUpdated;

    // The lists to replace; the others are the source's own.
    struct Changes {
        std::optional<QList<TPPClaim>> tppClaims = std::nullopt;
        std::optional<QList<MotorClaim>> motorClaims = std::nullopt;
        std::optional<QList<HealthClaim>> healthClaims = std::nullopt;
        std::optional<QList<TPPClaim>> closedTPPClaims = std::nullopt;
        std::optional<QList<MotorClaim>> closedMotorClaims = std::nullopt;
        std::optional<QList<HealthClaim>> closedHealthClaims = std::nullopt;
    };
    ClaimsLoaded copyWith(Changes changes, QDateTime lastUpdated) const;

    // Same instant and the six lists equal element by element. The time is
    // compared first, and lists that are shared compare without a walk.
    bool operator==(const ClaimsLoaded &other) const;
};

struct ClaimsError {
    AppException error;
    bool operator==(const ClaimsError &) const = default;
};

using ClaimsState = std::variant<ClaimsInitial, ClaimsLoading, ClaimsLoaded, ClaimsError>;
