#include "presentation/screens/tpp/tpp_closed_cases_screen.h"

TPPClosedCasesScreen::TPPClosedCasesScreen(AppScope &scope, QWidget *parent)
    : PlaceholderScreen(scope, Content{"TPP Closed Cases", false, true, false, false, "TPP Closed Cases", "Closed TPP claims with their statistics are listed here."}, parent)
{
}
