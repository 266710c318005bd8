#pragma once

#include "data/models/od_claim.h"
#include "presentation/screens/motor/claim_detail/motor_claim_detail_sections.h"
#include "presentation/screens/shared/closed_claim_detail_screen.h"
#include "presentation/widgets/claim/motor_documents_section.h"

// A closed OD claim: how it was closed, its cards (edits show at once and
// build on each other), its case files and comments, and reopening.
class MotorCloseClaimDetailScreen : public ClosedClaimDetailScreen {
    Q_OBJECT
public:
    // `read`: when the read of the row it opens from left, for a row of a
    // list the claim store does not hold.
    MotorCloseClaimDetailScreen(AppScope &scope, MotorClaim claim, RowRead read = {}, QWidget *parent = nullptr);

    // The page's current copy, with every saved edit.
    const MotorClaim &claim() const { return m_parts.claim->claim(); }
    const std::shared_ptr<MotorCurrentClaim> &currentClaim() const { return m_parts.claim; }
    MotorClaimDetailSections *sections() const { return m_parts.sections; }
    MotorDocumentsSection *documents() const { return m_parts.documents; }
    ClaimDetailsCommentSection *comments() const { return m_parts.comments; }

private:
    LineParts<MotorClaim, MotorClaimDetailSections, MotorDocumentsSection> m_parts;
};
