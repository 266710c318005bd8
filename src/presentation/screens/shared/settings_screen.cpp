#include "presentation/screens/shared/settings_screen.h"

SettingsScreen::SettingsScreen(AppScope &scope, bool isMotor, bool isHealth, QWidget *parent)
    : PlaceholderScreen(scope, Content{"Settings", false, true, isMotor, isHealth, "Settings", {}}, parent)
    , m_isMotor(isMotor)
    , m_isHealth(isHealth)
{
}
