/*
 * Builds a closed health claim's detail page from the shared closed-claim screen with health
 * rules, filling its parts with health sections and documents and passing both the open and closed
 * health claim loaders.
 */
#include "presentation/screens/health/health_close_claim_detail_screen.h"

#include "presentation/widgets/claim/health_documents_section.h"

HealthCloseClaimDetailScreen::HealthCloseClaimDetailScreen(AppScope &scope, HealthClaim claim, RowRead read, QWidget *parent)
    : ClosedClaimDetailScreen(scope, ClosedClaimRules::health(), claim.claim_no, parent)
{
    buildLineParts<HealthClaimDetailSections, HealthDocumentsSection>(
        m_parts, claim, {&ClaimsCubit::loadHealthClaims, &ClaimsCubit::loadClosedHealthClaims}, read);
}
