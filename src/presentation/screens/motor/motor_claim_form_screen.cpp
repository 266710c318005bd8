#include "presentation/screens/motor/motor_claim_form_screen.h"

MotorClaimFormScreen::MotorClaimFormScreen(AppScope &scope, QWidget *parent)
    : PlaceholderScreen(scope,
                        Content{"New Motor Claim", false, false, true, false, "New Motor Claim",
                                "Enter the details of the new motor claim."},
                        parent)
{
}
