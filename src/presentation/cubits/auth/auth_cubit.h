#pragma once

#include "presentation/cubits/auth/auth_state.h"
#include "presentation/cubits/cubit.h"

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>

class AuthService;
class Logger;

// Signs a user in and publishes the sign-in state the application root and
// the sign-in screen follow; knows the signed-in user's home route.
class AuthCubit : public Cubit<AuthState> {
    Q_OBJECT
public:
    AuthCubit(AuthService &service, const Logger &logger, QObject *parent = nullptr);
    // With the shared sign-in service and logger (the application root's way).
    static std::unique_ptr<AuthCubit> createForRoot();

    // User name and password already trimmed by the sign-in screen. Ends
    // after the last state is published; never fails.
    QCoro::Task<> login(QString username, QString password);
    // The home route of the signed-in user; "/login" unless authenticated.
    QString getHomeRoute() const;
    // Publishes AuthSessionExpired. Called when the service reports that the
    // backend refused the session, and by a fresh root started because of it.
    void showSessionExpired();

    static AppException mapToAppException(const std::exception_ptr &error);

private:
    AuthService &m_service;
    const Logger &m_logger;
};
