#pragma once

#include "data/models/mact_claim.h"
#include "presentation/screens/shared/closed_claim_detail_screen.h"
#include "presentation/screens/tpp/claim_detail/claim_detail_sections.h"
#include "presentation/widgets/claim/tpp_documents_section.h"

// A closed TPP claim: how it was closed, its cards (edits show at once and
// build on each other), its case files and comments, and reopening.
class TPPCloseClaimDetailScreen : public ClosedClaimDetailScreen {
    Q_OBJECT
public:
    // `read`: when the read of the row it opens from left, for a row of a
    // list the claim store does not hold.
    TPPCloseClaimDetailScreen(AppScope &scope, TPPClaim claim, RowRead read = {}, QWidget *parent = nullptr);

    // The page's current copy, with every saved edit.
    const TPPClaim &claim() const { return m_parts.claim->claim(); }
    const std::shared_ptr<TPPCurrentClaim> &currentClaim() const { return m_parts.claim; }
    ClaimDetailSections *sections() const { return m_parts.sections; }
    DocumentsSection *documents() const { return m_parts.documents; }
    ClaimDetailsCommentSection *comments() const { return m_parts.comments; }

private:
    LineParts<TPPClaim, ClaimDetailSections, DocumentsSection> m_parts;
};
