#include "app/routes.h"

#include "presentation/navigation/app_scope.h"
#include "presentation/navigation/navigator.h"
#include "presentation/screens/auth/login_screen.h"
#include "presentation/screens/auth/register_screen.h"
#include "presentation/screens/health/health_claim_form_screen.h"
#include "presentation/screens/health/health_close_claim_detail_screen.h"
#include "presentation/screens/health/health_closed_cases_screen.h"
#include "presentation/screens/health/health_home_screen.h"
#include "presentation/screens/motor/motor_closed_cases_screen.h"
#include "presentation/screens/motor/motor_home_screen.h"
#include "presentation/screens/shared/investigator_home_screen.h"
#include "presentation/screens/shared/manager_home_screen.h"
#include "presentation/screens/shared/settings_screen.h"
#include "presentation/screens/shared/team_screen.h"
#include "presentation/screens/tpp/tpp_closed_cases_screen.h"
#include "presentation/screens/tpp/tpp_home_screen.h"

namespace {
// An absent key, or a value that is not a boolean, reads as false.
bool flag(const QVariantMap &arguments, const QString &key)
{
    const QVariant value = arguments.value(key);
    return value.typeId() == QMetaType::Bool && value.toBool();
}
} // namespace

QStringList Routes::table()
{
    return {login,     registration,      motorHome,       motorClosedCases,       tppHome,
            tppClosedCases, healthHome,   healthClosedCases, healthClaimForm,      healthCloseClaimDetail,
            managerHome, investigatorHome, team,           settings};
}

QWidget *Routes::build(const RouteSettings &request, AppScope &scope)
{
    const QString &name = request.name;
    const QVariantMap &arguments = request.arguments;
    if (name == login)
        return new LoginScreen(scope);
    if (name == registration)
        return new RegisterScreen(scope);
    if (name == motorHome)
        return new MotorHomeScreen(scope);
    if (name == motorClosedCases)
        return new MotorClosedCasesScreen(scope);
    if (name == tppHome)
        return new TPPHomeScreen(scope);
    if (name == tppClosedCases)
        return new TPPClosedCasesScreen(scope);
    if (name == healthHome)
        return new HealthHomeScreen(scope);
    if (name == healthClosedCases)
        return new HealthClosedCasesScreen(scope);
    if (name == healthClaimForm)
        return new HealthClaimFormScreen(scope);
    if (name == healthCloseClaimDetail) {
        const QVariant claim = arguments.value(QStringLiteral("claim"));
        if (claim.metaType() != QMetaType::fromType<HealthClaim>())
            return new LoginScreen(scope);
        return new HealthCloseClaimDetailScreen(scope, claim.value<HealthClaim>());
    }
    if (name == managerHome)
        return new ManagerHomeScreen(scope);
    if (name == investigatorHome)
        return new InvestigatorHomeScreen(scope);
    if (name == team)
        return new TeamScreen(scope, flag(arguments, QStringLiteral("isMotor")), flag(arguments, QStringLiteral("isHealth")));
    if (name == settings)
        return new SettingsScreen(scope, flag(arguments, QStringLiteral("isMotor")), flag(arguments, QStringLiteral("isHealth")));
    return new LoginScreen(scope);
}

bool Routes::isHomeRoute(const QString &route)
{
    return route == motorHome || route == tppHome || route == healthHome || route == managerHome ||
           route == investigatorHome;
}

QWidget *Routes::buildHome(const QString &route, AppScope &scope)
{
    if (!isHomeRoute(route))
        return nullptr;
    return build(RouteSettings{route, {}}, scope);
}
