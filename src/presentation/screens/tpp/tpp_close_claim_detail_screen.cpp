/*
 * Opens a closed TPP claim under the TPP closed-claim rules and its claim number, then builds its
 * sections and documents into m_parts.
 */
#include "presentation/screens/tpp/tpp_close_claim_detail_screen.h"

TPPCloseClaimDetailScreen::TPPCloseClaimDetailScreen(AppScope &scope, TPPClaim claim, RowRead read, QWidget *parent)
    : ClosedClaimDetailScreen(scope, ClosedClaimRules::tpp(), claim.claim_no, parent)
{
    buildLineParts<ClaimDetailSections, DocumentsSection>(
        m_parts, claim, {&ClaimsCubit::loadTPPClaims, &ClaimsCubit::loadClosedMACTClaims}, read);
}
