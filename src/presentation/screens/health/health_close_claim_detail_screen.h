#pragma once

#include "presentation/screens/shared/placeholder_screen.h"

#include "data/models/health_claim.h"

// A closed health claim with its closing comment and a reopen action.
class HealthCloseClaimDetailScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    HealthCloseClaimDetailScreen(AppScope &scope, HealthClaim claim, QWidget *parent = nullptr);
    const HealthClaim &claim() const { return m_claim; }

private:
    HealthClaim m_claim;
};
