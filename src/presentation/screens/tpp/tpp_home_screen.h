#pragma once

#include "presentation/screens/shared/placeholder_screen.h"

// Dashboard of open TPP claims.
class TPPHomeScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit TPPHomeScreen(AppScope &scope, QWidget *parent = nullptr);
};
