#pragma once

#include "presentation/screens/shared/placeholder_screen.h"

// The closed TPP claims.
class TPPClosedCasesScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit TPPClosedCasesScreen(AppScope &scope, QWidget *parent = nullptr);
};
