/*
 * Builds the investigators' dashboard as a placeholder screen with a fixed title, welcome heading
 * and short body text.
 */
#include "presentation/screens/shared/investigator_home_screen.h"

InvestigatorHomeScreen::InvestigatorHomeScreen(AppScope &scope, QWidget *parent)
    : PlaceholderScreen(scope, Content{"Investigator Dashboard", false, true, false, false, "Welcome to Investigator Dashboard", "Investigator dashboard content will be added here.", TextRole::headlineMedium}, parent)
{
}
