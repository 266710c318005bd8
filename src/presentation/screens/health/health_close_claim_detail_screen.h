#pragma once

#include "data/models/health_claim.h"
#include "presentation/screens/health/claim_detail/health_claim_detail_sections.h"
#include "presentation/screens/shared/closed_claim_detail_screen.h"
#include "presentation/widgets/claim/health_documents_section.h"

// A closed health claim: how it was closed, its thirteen cards (edits show at
// once and build on each other), its case files and comments, and reopening.
class HealthCloseClaimDetailScreen : public ClosedClaimDetailScreen {
    Q_OBJECT
public:
    // `read`: when the read of the row it opens from left, for a row of a
    // list the claim store does not hold.
    HealthCloseClaimDetailScreen(AppScope &scope, HealthClaim claim, RowRead read = {}, QWidget *parent = nullptr);

    // The page's current copy, with every saved edit.
    const HealthClaim &claim() const { return m_parts.claim->claim(); }
    const std::shared_ptr<HealthCurrentClaim> &currentClaim() const { return m_parts.claim; }
    HealthClaimDetailSections *sections() const { return m_parts.sections; }
    HealthDocumentsSection *documents() const { return m_parts.documents; }
    ClaimDetailsCommentSection *comments() const { return m_parts.comments; }

private:
    LineParts<HealthClaim, HealthClaimDetailSections, HealthDocumentsSection> m_parts;
};
