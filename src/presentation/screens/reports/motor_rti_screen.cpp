/*
 * Opens an RTI screen for an OD claim, keyed by its number, company and case type, prefilled from
 * the claim, signed-in user and today's date.
 */
#include "presentation/screens/reports/motor_rti_screen.h"

#include "data/services/auth_service.h"
#include "platform/clock.h"

MotorRTIScreen::MotorRTIScreen(const MotorClaim &claim, RtiType type, QWidget *parent)
    : DocumentRequestScreen(RtiForms::spec(type), ClaimKey{claim.claim_no, claim.company, claim.case_type},
                            RtiForms::prefill(claim, AuthService::instance().user(), Clock::today()), parent)
    , m_type(type)
{
    setObjectName(QStringLiteral("motorRTIScreen"));
}
