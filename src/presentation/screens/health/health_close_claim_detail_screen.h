#pragma once

#include "data/models/health_claim.h"
#include "presentation/screens/health/claim_detail/health_claim_detail_sections.h"
#include "presentation/screens/shared/closed_claim_detail_screen.h"

#include <memory>

class ClaimDetailsCommentSection;
class HealthDocumentsSection;

// A closed health claim: how it was closed, its thirteen cards (edits show at
// once and build on each other), its case files and comments, and reopening.
class HealthCloseClaimDetailScreen : public ClosedClaimDetailScreen {
    Q_OBJECT
public:
    HealthCloseClaimDetailScreen(AppScope &scope, HealthClaim claim, QWidget *parent = nullptr);

    // The page's current copy, with every saved edit.
    const HealthClaim &claim() const { return m_claim->claim(); }
    const std::shared_ptr<HealthCurrentClaim> &currentClaim() const { return m_claim; }
    HealthClaimDetailSections *sections() const { return m_sections; }
    HealthDocumentsSection *documents() const { return m_documents; }
    ClaimDetailsCommentSection *comments() const { return m_comments; }

private:
    void showClaim(const HealthClaim &claim);

    std::shared_ptr<HealthCurrentClaim> m_claim;
    HealthClaimDetailSections *m_sections = nullptr;
    HealthDocumentsSection *m_documents = nullptr;
    ClaimDetailsCommentSection *m_comments = nullptr;
    std::optional<HealthClaim> m_lastShown;
};
