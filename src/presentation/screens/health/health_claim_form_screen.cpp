#include "presentation/screens/health/health_claim_form_screen.h"

HealthClaimFormScreen::HealthClaimFormScreen(AppScope &scope, QWidget *parent)
    : PlaceholderScreen(scope, Content{"New Health Claim", false, false, false, true, "New Health Claim", "Enter the details of the new health claim."}, parent)
{
}
