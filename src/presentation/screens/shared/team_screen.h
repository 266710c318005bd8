#pragma once

#include "presentation/screens/shared/placeholder_screen.h"

// Team management: the investigators of the line the flags select (neither
// set means the TPP line).
class TeamScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    TeamScreen(AppScope &scope, bool isMotor, bool isHealth, QWidget *parent = nullptr);
    bool isMotor() const { return m_isMotor; }
    bool isHealth() const { return m_isHealth; }

private:
    bool m_isMotor;
    bool m_isHealth;
};
