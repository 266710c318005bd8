#include "presentation/screens/health/health_close_claim_detail_screen.h"

#include "presentation/widgets/claim/comments_section.h"
#include "presentation/widgets/claim/health_documents_section.h"

HealthCloseClaimDetailScreen::HealthCloseClaimDetailScreen(AppScope &scope, HealthClaim claim, QWidget *parent)
    : ClosedClaimDetailScreen(scope, ClosedClaimRules::health(), claim.claim_no, parent)
{
    const QString number = claim.claim_no;
    m_claim = HealthCurrentClaim::createReloadingWhenStale(
        claim, closedListLoader<HealthClaim>(this, number, &ClaimsCubit::loadClosedHealthClaims,
                                             &ClaimsCubit::getClosedHealthClaimById));
    QPointer<HealthCloseClaimDetailScreen> page(this);
    m_claim->onReloadFailed([page](const QString &error) {
        if (page)
            page->reportReloadFailure(error);
    });
    m_sections = new HealthClaimDetailSections(m_claim);
    m_documents = new HealthDocumentsSection(claim);
    m_comments = new ClaimDetailsCommentSection(claim, std::nullopt, ClaimTypes::health);
    setSections(m_sections, m_documents, m_comments);
    m_claim->listen(this, [this](const HealthCurrentClaim::State &state) { showClaim(state.claim); });
    showClaim(m_claim->claim());
}

void HealthCloseClaimDetailScreen::showClaim(const HealthClaim &claim)
{
    if (m_lastShown && *m_lastShown == claim)
        return;
    m_lastShown = claim;
    showCloseDetails(CloseDetails::of(claim));
    m_comments->setClaim(claim);
}
