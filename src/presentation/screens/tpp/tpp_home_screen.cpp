/*
 * Opens the shared line home with the TPP settings.
 */
#include "presentation/screens/tpp/tpp_home_screen.h"

TPPHomeScreen::TPPHomeScreen(AppScope &scope, QWidget *parent)
    : LineHomeScreen(scope, LineHome::tpp(), parent)
{
}
