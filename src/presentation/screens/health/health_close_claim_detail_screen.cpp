#include "presentation/screens/health/health_close_claim_detail_screen.h"

HealthCloseClaimDetailScreen::HealthCloseClaimDetailScreen(AppScope &scope, HealthClaim claim, QWidget *parent)
    : PlaceholderScreen(scope,
                        Content{"Closed Claim Details", false, true, false, true, "Closed Claim Details",
                                "The closed claim with its closing comment."},
                        parent)
    , m_claim(std::move(claim))
{
}
