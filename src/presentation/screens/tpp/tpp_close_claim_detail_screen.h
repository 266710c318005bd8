#pragma once

#include "presentation/screens/shared/placeholder_screen.h"

#include "data/models/mact_claim.h"

// One closed TPP claim. Until its own screen arrives it names the claim.
class TPPCloseClaimDetailScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    TPPCloseClaimDetailScreen(AppScope &scope, TPPClaim claim, QWidget *parent = nullptr);
    const TPPClaim &claim() const { return m_claim; }

private:
    TPPClaim m_claim;
};
