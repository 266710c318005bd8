#include "presentation/screens/health/health_home_screen.h"

HealthHomeScreen::HealthHomeScreen(AppScope &scope, QWidget *parent)
    : PlaceholderScreen(scope, Content{"Health Dashboard", true, true, false, true, "Health claims", "The open health claims of your team are listed here."}, parent)
{
}
