/*
 * Lists closed motor claims on the shared closed-cases screen, using the motor table with a row
 * action that pushes that claim's detail screen.
 */
#include "presentation/screens/motor/motor_closed_cases_screen.h"

#include "presentation/navigation/app_scope.h"
#include "presentation/navigation/navigator.h"
#include "presentation/screens/motor/motor_close_claim_detail_screen.h"

ClosedCasesTable MotorClosedCasesScreen::lineTable()
{
    ClosedCasesTable table = ClosedCasesTable::motor();
    table.openDetail = [](QWidget *context, const ClaimsLoaded &source, const ClaimGridRow &row) {
        AppScope *scope = AppScope::of(context);
        Navigator *navigator = Navigator::of(context);
        // A context without a scope or navigator, or a row whose source index is outside the
        // loaded closed motor claims, opens nothing.
        if (!scope || !navigator || row.source < 0 || row.source >= source.closedMotorClaims.size())
            return;
        navigator->push(new MotorCloseClaimDetailScreen(*scope, source.closedMotorClaims[row.source]));
    };
    return table;
}

MotorClosedCasesScreen::MotorClosedCasesScreen(AppScope &scope, QWidget *parent)
    : ClosedCasesScreen(scope, lineTable(), parent)
{
}
