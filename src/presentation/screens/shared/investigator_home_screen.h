#pragma once

#include "presentation/screens/shared/placeholder_screen.h"

// The investigators' dashboard: a welcome card, in the frame with the TPP side bar.
class InvestigatorHomeScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit InvestigatorHomeScreen(AppScope &scope, QWidget *parent = nullptr);
};
