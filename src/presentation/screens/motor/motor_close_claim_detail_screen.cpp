#include "presentation/screens/motor/motor_close_claim_detail_screen.h"

MotorCloseClaimDetailScreen::MotorCloseClaimDetailScreen(AppScope &scope, MotorClaim claim, QWidget *parent)
    : PlaceholderScreen(scope,
                        Content{QStringLiteral("Closed Claim"), false, true, true, false, QStringLiteral("Closed claim"),
                                QStringLiteral("Claim ") + claim.claim_no},
                        parent)
    , m_claim(std::move(claim))
{
}
