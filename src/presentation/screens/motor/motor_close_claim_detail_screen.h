#pragma once

#include "presentation/screens/shared/placeholder_screen.h"

#include "data/models/od_claim.h"

// One closed OD claim. Until its own screen arrives it names the claim.
class MotorCloseClaimDetailScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    MotorCloseClaimDetailScreen(AppScope &scope, MotorClaim claim, QWidget *parent = nullptr);
    const MotorClaim &claim() const { return m_claim; }

private:
    MotorClaim m_claim;
};
