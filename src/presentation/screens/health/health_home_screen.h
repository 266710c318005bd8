#pragma once

#include "presentation/screens/shared/placeholder_screen.h"

// Dashboard of open health claims.
class HealthHomeScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit HealthHomeScreen(AppScope &scope, QWidget *parent = nullptr);
};
