/*
 * Shows one closed motor claim on the shared closed-claim page with the motor rules, filling its
 * parts with motor sections, documents and two claim loaders.
 */
#include "presentation/screens/motor/motor_close_claim_detail_screen.h"

MotorCloseClaimDetailScreen::MotorCloseClaimDetailScreen(AppScope &scope, MotorClaim claim, RowRead read, QWidget *parent)
    : ClosedClaimDetailScreen(scope, ClosedClaimRules::motor(), claim.claim_no, parent)
{
    buildLineParts<MotorClaimDetailSections, MotorDocumentsSection>(
        m_parts, claim, {&ClaimsCubit::loadMotorClaims, &ClaimsCubit::loadClosedODClaims}, read);
}
