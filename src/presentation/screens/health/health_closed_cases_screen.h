#pragma once

#include "presentation/screens/shared/placeholder_screen.h"

// The closed health claims.
class HealthClosedCasesScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit HealthClosedCasesScreen(AppScope &scope, QWidget *parent = nullptr);
};
