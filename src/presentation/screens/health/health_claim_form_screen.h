#pragma once

#include "presentation/screens/shared/placeholder_screen.h"

// The intake form that creates a health claim (no side bar).
class HealthClaimFormScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit HealthClaimFormScreen(AppScope &scope, QWidget *parent = nullptr);
};
