#include "presentation/screens/tpp/tpp_claim_form_screen.h"

TPPClaimFormScreen::TPPClaimFormScreen(AppScope &scope, QWidget *parent)
    : PlaceholderScreen(scope,
                        Content{"New TPP Claim", false, false, false, false, "New TPP Claim",
                                "Enter the details of the new TPP claim."},
                        parent)
{
}
