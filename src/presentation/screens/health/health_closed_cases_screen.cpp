/*
 * Lists closed health claims by giving the shared closed-cases screen the health table, whose row
 * action opens the claim's closed detail screen.
 */
#include "presentation/screens/health/health_closed_cases_screen.h"

#include "presentation/navigation/app_scope.h"
#include "presentation/navigation/navigator.h"
#include "presentation/screens/health/health_close_claim_detail_screen.h"

ClosedCasesTable HealthClosedCasesScreen::lineTable()
{
    ClosedCasesTable table = ClosedCasesTable::health();
    table.openDetail = [](QWidget *context, const ClaimsLoaded &source, const ClaimGridRow &row) {
        AppScope *scope = AppScope::of(context);
        Navigator *navigator = Navigator::of(context);
        // Returns without navigating when the widget has no app scope or navigator, or when the
        // row's source index falls outside the loaded closed claims; for example, source 5 with 5
        // claims loaded opens nothing.
        if (!scope || !navigator || row.source < 0 || row.source >= source.closedHealthClaims.size())
            return;
        navigator->push(new HealthCloseClaimDetailScreen(*scope, source.closedHealthClaims[row.source]));
    };
    return table;
}

HealthClosedCasesScreen::HealthClosedCasesScreen(AppScope &scope, QWidget *parent)
    : ClosedCasesScreen(scope, lineTable(), parent)
{
}
