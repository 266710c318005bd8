#include "presentation/screens/motor/motor_claim_detail_screen.h"

MotorClaimDetailScreen::MotorClaimDetailScreen(AppScope &scope, MotorClaim claim, QWidget *parent)
    : PlaceholderScreen(scope,
                        Content{"Claim Details", false, true, true, false, "Claim #" + claim.claim_no,
                                "The details of this claim will be shown here."},
                        parent)
    , m_claim(std::move(claim))
{
}
