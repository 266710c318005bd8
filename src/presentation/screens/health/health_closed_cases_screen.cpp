#include "presentation/screens/health/health_closed_cases_screen.h"

HealthClosedCasesScreen::HealthClosedCasesScreen(AppScope &scope, QWidget *parent)
    : PlaceholderScreen(scope, Content{"Health Closed Cases", false, true, false, true, "Health Closed Cases", "Closed health claims with their statistics are listed here."}, parent)
{
}
