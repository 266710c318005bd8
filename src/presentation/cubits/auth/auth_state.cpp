/*
 * Names each state by its variant index. The arrays must list the kinds in the same order as the
 * AuthState and RegistrationState alternatives, or every name after a difference shifts.
 */
#include "presentation/cubits/auth/auth_state.h"

QString stateName(const AuthState &state)
{
    static const char *const names[] = {"AuthInitial", "AuthLoading", "AuthAuthenticated", "AuthError",
                                        "AuthSessionExpired"};
    return QString::fromLatin1(names[state.index()]);
}

QString stateName(const RegistrationState &state)
{
    static const char *const names[] = {"RegistrationInitial", "RegistrationLoading", "RegistrationSuccess",
                                        "RegistrationError"};
    return QString::fromLatin1(names[state.index()]);
}
