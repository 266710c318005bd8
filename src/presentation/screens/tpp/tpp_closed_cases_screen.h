#pragma once

#include "presentation/screens/shared/closed_cases_screen.h"

// The closed TPP claims.
class TPPClosedCasesScreen : public ClosedCasesScreen {
    Q_OBJECT
public:
    explicit TPPClosedCasesScreen(AppScope &scope, QWidget *parent = nullptr);

    // The line's table with its closed-claim screen as the row's action.
    static ClosedCasesTable lineTable();
};
