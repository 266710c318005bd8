#pragma once

#include "presentation/screens/shared/placeholder_screen.h"

// The intake form that creates a TPP claim (no side bar).
class TPPClaimFormScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit TPPClaimFormScreen(AppScope &scope, QWidget *parent = nullptr);
};
