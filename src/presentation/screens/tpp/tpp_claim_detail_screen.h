#pragma once

#include "presentation/screens/shared/placeholder_screen.h"

#include "data/models/mact_claim.h"

// The open TPP claim: its number until the full screen arrives.
class TPPClaimDetailScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    TPPClaimDetailScreen(AppScope &scope, TPPClaim claim, QWidget *parent = nullptr);
    const TPPClaim &claim() const { return m_claim; }

private:
    TPPClaim m_claim;
};
