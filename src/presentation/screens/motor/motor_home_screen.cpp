#include "presentation/screens/motor/motor_home_screen.h"

MotorHomeScreen::MotorHomeScreen(AppScope &scope, QWidget *parent)
    : PlaceholderScreen(scope, Content{"Motor Dashboard", true, true, true, false, "Motor claims", "The open OD claims of your team are listed here."}, parent)
{
}
