#pragma once

#include "presentation/cubits/auth/auth_state.h"
#include "presentation/cubits/cubit.h"

#include <qcoro/qcorotask.h>

#include <exception>

class AuthService;
class Logger;

// Checks the chosen role, builds the new account and registers it,
// publishing the registration state. Lives as long as its screen.
class RegistrationCubit : public Cubit<RegistrationState> {
    Q_OBJECT
public:
    RegistrationCubit(AuthService &service, const Logger &logger, QObject *parent = nullptr);

    static inline const QString successMessage = QStringLiteral("Registration successful. Please login to continue.");
    // The roles a new account may have, in the order they are offered.
    static const QStringList &offeredRoles();

    // Ends after the last state is published; never fails.
    QCoro::Task<> registerUser(QString username, QString fullName, QString email, QString phone,
                               QString password, QString role);

    static AppException mapToAppException(const std::exception_ptr &error);

private:
    AuthService &m_service;
    const Logger &m_logger;
};
