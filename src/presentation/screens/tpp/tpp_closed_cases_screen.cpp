/*
 * Makes the closed TPP screen from the TPP table, adding a row action that pushes the claim's
 * closed detail screen.
 */
#include "presentation/screens/tpp/tpp_closed_cases_screen.h"

#include "presentation/navigation/app_scope.h"
#include "presentation/navigation/navigator.h"
#include "presentation/screens/tpp/tpp_close_claim_detail_screen.h"

ClosedCasesTable TPPClosedCasesScreen::lineTable()
{
    ClosedCasesTable table = ClosedCasesTable::tpp();
    table.openDetail = [](QWidget *context, const ClaimsLoaded &source, const ClaimGridRow &row) {
        AppScope *scope = AppScope::of(context);
        Navigator *navigator = Navigator::of(context);
        // Does nothing when the widget has no scope or navigator, or when the row index falls
        // outside the loaded closed TPP claims.
        if (!scope || !navigator || row.source < 0 || row.source >= source.closedTPPClaims.size())
            return;
        navigator->push(new TPPCloseClaimDetailScreen(*scope, source.closedTPPClaims[row.source]));
    };
    return table;
}

TPPClosedCasesScreen::TPPClosedCasesScreen(AppScope &scope, QWidget *parent)
    : ClosedCasesScreen(scope, lineTable(), parent)
{
}
