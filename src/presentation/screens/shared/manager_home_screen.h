#pragma once

#include "presentation/screens/shared/placeholder_screen.h"

// The managers' dashboard: a welcome card, in the frame with the TPP side bar.
class ManagerHomeScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit ManagerHomeScreen(AppScope &scope, QWidget *parent = nullptr);
};
