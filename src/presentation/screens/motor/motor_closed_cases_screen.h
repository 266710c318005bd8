#pragma once

#include "presentation/screens/shared/closed_cases_screen.h"

// The closed OD claims.
class MotorClosedCasesScreen : public ClosedCasesScreen {
    Q_OBJECT
public:
    explicit MotorClosedCasesScreen(AppScope &scope, QWidget *parent = nullptr);

    // The line's table with its closed-claim screen as the row's action.
    static ClosedCasesTable lineTable();
};
