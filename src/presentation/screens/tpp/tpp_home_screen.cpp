#include "presentation/screens/tpp/tpp_home_screen.h"

TPPHomeScreen::TPPHomeScreen(AppScope &scope, QWidget *parent)
    : PlaceholderScreen(scope, Content{"TPP Dashboard", true, true, false, false, "TPP claims", "The open TPP claims of your team are listed here."}, parent)
{
}
