#include "presentation/screens/tpp/tpp_claim_detail_screen.h"

TPPClaimDetailScreen::TPPClaimDetailScreen(AppScope &scope, TPPClaim claim, QWidget *parent)
    : PlaceholderScreen(scope,
                        Content{"Claim Details", false, true, false, false, "Claim #" + claim.claim_no,
                                "The details of this claim will be shown here."},
                        parent)
    , m_claim(std::move(claim))
{
}
