/*
 * Decides whether the signed-in user's role grants an action. Each check reads the user from
 * AuthService, lowercases the role and asks RolePermissions, logging the question and the answer.
 * The named checks pass fixed action names to canPerformAction.
 */
#include "data/services/role_based_auth.h"

#include "core/constants/role_permissions.h"
#include "core/utils/logging.h"
#include "data/services/auth_service.h"

namespace {
QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
} // namespace

QCoro::Task<bool> RoleBasedAuth::canPerformAction(QString action)
{
    const std::optional<Auth> user = AuthService::instance().user();
    // Nobody signed in is refused before any role lookup.
    if (!user)
        co_return false;
    // A user with no role is looked up under the empty role, and lowercasing gives the lookup one
    // case.
    const QString role = user->role.value_or(QString()).toLower();
    qCDebug(lcAuth).noquote() << "🔐 Checking permission for action: " + action + ", role: " + role;
    const bool allowed = RolePermissions::hasCapability(role, action);
    qCDebug(lcAuth).noquote() << "🔐 Role " + role + " has capability " + action + ": " + boolText(allowed);
    co_return allowed;
}

QCoro::Task<bool> RoleBasedAuth::canCloseClaims()
{
    const std::optional<Auth> user = AuthService::instance().user();
    if (!user)
        co_return false;
    qCDebug(lcAuth).noquote() << "🔐 Checking close claims permission for role: "
            + user->role.value_or(QString()).toLower();
    // The general check reads the user again, so a sign-out in between gives false.
    const bool allowed = co_await canPerformAction(QStringLiteral("close_cases"));
    qCDebug(lcAuth).noquote() << "🔐 Close claims permission result: " + boolText(allowed);
    co_return allowed;
}

QCoro::Task<bool> RoleBasedAuth::canCreateHealthClaims()
{
    // Hands back canPerformAction's task as it is, with no logging of its own.
    return canPerformAction(QStringLiteral("create_health_claims"));
}

QCoro::Task<bool> RoleBasedAuth::canCreateMotorClaims()
{
    return canPerformAction(QStringLiteral("create_motor_claims"));
}
