/*
 * Motor dashboard: the shared line home screen set up with the motor line's home data.
 */
#include "presentation/screens/motor/motor_home_screen.h"

MotorHomeScreen::MotorHomeScreen(AppScope &scope, QWidget *parent)
    : LineHomeScreen(scope, LineHome::motor(), parent)
{
}
