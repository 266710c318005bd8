#pragma once

#include "presentation/screens/shared/line_home_screen.h"

// Dashboard of open OD claims.
class MotorHomeScreen : public LineHomeScreen {
    Q_OBJECT
public:
    explicit MotorHomeScreen(AppScope &scope, QWidget *parent = nullptr);
};
