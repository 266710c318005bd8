#include "presentation/screens/motor/motor_closed_cases_screen.h"

MotorClosedCasesScreen::MotorClosedCasesScreen(AppScope &scope, QWidget *parent)
    : PlaceholderScreen(scope, Content{"Motor Closed Cases", false, true, true, false, "Motor Closed Cases", "Closed OD claims with their statistics are listed here."}, parent)
{
}
