#pragma once

#include "presentation/screens/shared/placeholder_screen.h"

// Dashboard of open OD claims.
class MotorHomeScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit MotorHomeScreen(AppScope &scope, QWidget *parent = nullptr);
};
