#pragma once

#include "presentation/screens/shared/line_home_screen.h"

// Dashboard of open TPP claims.
class TPPHomeScreen : public LineHomeScreen {
    Q_OBJECT
public:
    explicit TPPHomeScreen(AppScope &scope, QWidget *parent = nullptr);
};
