/*
 * The open health claims dashboard: the shared line home screen given the health settings.
 */
#include "presentation/screens/health/health_home_screen.h"

HealthHomeScreen::HealthHomeScreen(AppScope &scope, QWidget *parent)
    : LineHomeScreen(scope, LineHome::health(), parent)
{
}
