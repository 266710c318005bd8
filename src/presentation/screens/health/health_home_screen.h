#pragma once

#include "presentation/screens/shared/line_home_screen.h"

// Dashboard of open health claims.
class HealthHomeScreen : public LineHomeScreen {
    Q_OBJECT
public:
    explicit HealthHomeScreen(AppScope &scope, QWidget *parent = nullptr);
};
