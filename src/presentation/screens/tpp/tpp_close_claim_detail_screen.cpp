#include "presentation/screens/tpp/tpp_close_claim_detail_screen.h"

TPPCloseClaimDetailScreen::TPPCloseClaimDetailScreen(AppScope &scope, TPPClaim claim, QWidget *parent)
    : PlaceholderScreen(scope,
                        Content{QStringLiteral("Closed Claim"), false, true, false, false, QStringLiteral("Closed claim"),
                                QStringLiteral("Claim ") + claim.claim_no},
                        parent)
    , m_claim(std::move(claim))
{
}
