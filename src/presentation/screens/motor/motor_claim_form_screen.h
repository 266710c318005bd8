#pragma once

#include "presentation/screens/shared/placeholder_screen.h"

// The intake form that creates an OD claim (no side bar).
class MotorClaimFormScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit MotorClaimFormScreen(AppScope &scope, QWidget *parent = nullptr);
};
