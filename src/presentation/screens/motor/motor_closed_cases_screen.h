#pragma once

#include "presentation/screens/shared/placeholder_screen.h"

// The closed OD claims.
class MotorClosedCasesScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit MotorClosedCasesScreen(AppScope &scope, QWidget *parent = nullptr);
};
