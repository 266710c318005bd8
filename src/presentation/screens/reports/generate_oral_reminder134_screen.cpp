/*
 * Opens the oral report, reminder or Form 134 screen for a claim of any line. The motor, TPP and
 * health constructors each wrap their claim in a LetterClaim and delegate to the LetterClaim
 * constructor. That constructor takes the spec from the type and prefills it from the claim, the
 * signed-in user and today's date.
 */
#include "presentation/screens/reports/generate_oral_reminder134_screen.h"

#include "data/services/auth_service.h"
#include "platform/clock.h"

GenerateOralReminder134Screen::GenerateOralReminder134Screen(const LetterClaim &claim, GenerateType type,
                                                             QWidget *parent)
    : DocumentRequestScreen(LetterForms::spec(type), LetterForms::claimKey(claim),
                            LetterForms::prefill(claim, AuthService::instance().user(), Clock::today()), parent)
    , m_type(type)
{
    setObjectName(QStringLiteral("generateOralReminder134Screen"));
}

// Delegating keeps a single place where the spec, claim key and prefill are chosen for every line.
GenerateOralReminder134Screen::GenerateOralReminder134Screen(const MotorClaim &claim, GenerateType type,
                                                             QWidget *parent)
    : GenerateOralReminder134Screen(LetterClaim(claim), type, parent)
{
}

GenerateOralReminder134Screen::GenerateOralReminder134Screen(const TPPClaim &claim, GenerateType type,
                                                             QWidget *parent)
    : GenerateOralReminder134Screen(LetterClaim(claim), type, parent)
{
}

GenerateOralReminder134Screen::GenerateOralReminder134Screen(const HealthClaim &claim, GenerateType type,
                                                             QWidget *parent)
    : GenerateOralReminder134Screen(LetterClaim(claim), type, parent)
{
}
