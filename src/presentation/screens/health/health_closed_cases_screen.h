#pragma once

#include "presentation/screens/shared/closed_cases_screen.h"

// The closed health claims.
class HealthClosedCasesScreen : public ClosedCasesScreen {
    Q_OBJECT
public:
    explicit HealthClosedCasesScreen(AppScope &scope, QWidget *parent = nullptr);

    // The line's table with its closed-claim screen as the row's action.
    static ClosedCasesTable lineTable();
};
