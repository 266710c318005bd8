#pragma once

#include "core/exceptions/app_exception.h"
#include "data/models/auth.h"

#include <QString>

#include <variant>

// The sign-in states. Equal when of the same kind with equal fields.
struct AuthInitial {
    bool operator==(const AuthInitial &) const = default;
};
struct AuthLoading {
    bool operator==(const AuthLoading &) const = default;
};
struct AuthAuthenticated {
    Auth user;
    QString token;
    bool operator==(const AuthAuthenticated &) const = default;
};
struct AuthError {
    AppException error;
    bool operator==(const AuthError &) const = default;
};
// The backend refused the signed-in session's token: the session has ended
// and the sign-in screen says why.
struct AuthSessionExpired {
    QString message;
    bool operator==(const AuthSessionExpired &) const = default;
};
using AuthState = std::variant<AuthInitial, AuthLoading, AuthAuthenticated, AuthError, AuthSessionExpired>;

// The registration states.
struct RegistrationInitial {
    bool operator==(const RegistrationInitial &) const = default;
};
struct RegistrationLoading {
    bool operator==(const RegistrationLoading &) const = default;
};
struct RegistrationSuccess {
    QString message;
    bool operator==(const RegistrationSuccess &) const = default;
};
struct RegistrationError {
    AppException error;
    bool operator==(const RegistrationError &) const = default;
};
using RegistrationState =
    std::variant<RegistrationInitial, RegistrationLoading, RegistrationSuccess, RegistrationError>;

// The kind's name, as the screens print it ("AuthLoading").
QString stateName(const AuthState &state);
QString stateName(const RegistrationState &state);
