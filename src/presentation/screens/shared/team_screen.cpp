#include "presentation/screens/shared/team_screen.h"

TeamScreen::TeamScreen(AppScope &scope, bool isMotor, bool isHealth, QWidget *parent)
    : PlaceholderScreen(scope,
                        Content{"Team Management", false, true, isMotor, isHealth, "Team Management",
                                "Investigators with their statistics and claims are listed here."},
                        parent)
    , m_isMotor(isMotor)
    , m_isHealth(isHealth)
{
}
