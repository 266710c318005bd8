#pragma once

#include "presentation/screens/shared/placeholder_screen.h"

// Settings: user information, password change, sign-out and version.
class SettingsScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    SettingsScreen(AppScope &scope, bool isMotor, bool isHealth, QWidget *parent = nullptr);
    bool isMotor() const { return m_isMotor; }
    bool isHealth() const { return m_isHealth; }

private:
    bool m_isMotor;
    bool m_isHealth;
};
