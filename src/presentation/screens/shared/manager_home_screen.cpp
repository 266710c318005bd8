/*
 * Builds the managers' dashboard on the placeholder screen: title text, side bar, no line flags,
 * and a welcome heading and line.
 */
#include "presentation/screens/shared/manager_home_screen.h"

ManagerHomeScreen::ManagerHomeScreen(AppScope &scope, QWidget *parent)
    : PlaceholderScreen(scope, Content{"Manager Dashboard", false, true, false, false, "Welcome to Manager Dashboard", "Manager dashboard content will be added here.", TextRole::headlineMedium}, parent)
{
}
