#pragma once

#include "presentation/screens/shared/placeholder_screen.h"

#include "data/models/od_claim.h"

// The open OD claim: its number until the full screen arrives.
class MotorClaimDetailScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    MotorClaimDetailScreen(AppScope &scope, MotorClaim claim, QWidget *parent = nullptr);
    const MotorClaim &claim() const { return m_claim; }

private:
    MotorClaim m_claim;
};
