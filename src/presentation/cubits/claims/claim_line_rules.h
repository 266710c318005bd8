#pragma once

#include "data/models/health_claim.h"
#include "data/models/mact_claim.h"
#include "data/models/od_claim.h"
#include "presentation/cubits/claims/claim_editor.h"

// What each line does its own way when a claim page writes its claim.
namespace ClaimLines {
const ClaimLineRules<MotorClaim> &motor();
const ClaimLineRules<TPPClaim> &tpp();
const ClaimLineRules<HealthClaim> &health();
} // namespace ClaimLines

using MotorClaimEditor = ClaimEditor<MotorClaim>;
using TPPClaimEditor = ClaimEditor<TPPClaim>;
using HealthClaimEditor = ClaimEditor<HealthClaim>;
