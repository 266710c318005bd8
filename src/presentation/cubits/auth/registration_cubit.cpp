/*
 * Registers a new account. registerUser() first checks the role against offeredRoles() and rejects
 * a wrong one before anything is published. It then publishes RegistrationLoading, builds an
 * active Auth record stamped with the current time, and awaits the service. The outcome becomes
 * RegistrationSuccess or RegistrationError. Exceptions go through mapToAppException, which keeps
 * AppExceptions and classifies the rest by connection kind or by conflict words.
 */
#include "presentation/cubits/auth/registration_cubit.h"

#include "core/constants/app_constants.h"
#include "core/exceptions/text_exception.h"
#include "data/services/auth_service.h"
#include "platform/clock.h"

#include <QPointer>

RegistrationCubit::RegistrationCubit(AuthService &service, const Logger &logger, QObject *parent)
    : Cubit(RegistrationInitial{}, parent)
    , m_service(service)
    , m_logger(logger)
{
}

const QStringList &RegistrationCubit::offeredRoles()
{
    // The roles are kept in lower case because registerUser lowers the chosen role before
    // comparing, so "Manager OD" matches "manager od".
    static const QStringList roles{QStringLiteral("manager od"), QStringLiteral("manager tpp"),
                                   QStringLiteral("manager health")};
    return roles;
}

AppException RegistrationCubit::mapToAppException(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        return e;
    } catch (...) {
    }
    const QString text = errorText(error);
    // This is tested before the conflict words, so an error that counts as a connection failure
    // still reads as a network failure even when its text mentions 409.
    if (isConnectionKind(failureKindOrWordsOf(error)))
        return networkFailure(text);
    // These are case-sensitive substring tests on the error's text; a match becomes a validation
    // error asking for different credentials.
    if (text.contains(QLatin1String("Conflict")) || text.contains(QLatin1String("409")) ||
        text.contains(QLatin1String("already exists")))
        return ValidationException(
            QStringLiteral("Username or email already exists. Please choose different credentials."), text);
    return UnknownException(QStringLiteral("An unexpected error occurred during registration: ") + text, text);
}

QCoro::Task<> RegistrationCubit::registerUser(QString username, QString fullName, QString email, QString phone,
                                              QString password, QString role)
{
    QPointer<RegistrationCubit> self(this);
    m_logger.info(QStringLiteral("Username: ") + username);
    m_logger.info(QStringLiteral("Full Name: ") + fullName);
    m_logger.info(QStringLiteral("Email: ") + email);
    m_logger.info(QStringLiteral("Phone: ") + phone);
    m_logger.info(QStringLiteral("Role: ") + role);

    // An empty role passes this check and is stored empty. Any other role must match an offered
    // one after lowering; for example, "Manager TPP" becomes "manager tpp" and is accepted.
    if (!role.isEmpty() && !offeredRoles().contains(role.toLower())) {
        m_logger.warning(QStringLiteral("Invalid role: ") + role);
        emitState(RegistrationError{ValidationException(
            QStringLiteral("Invalid role. Please select either \"Manager OD\", \"Manager TPP\", or \"Manager Health\"."))});
        co_return;
    }

    try {
        emitState(RegistrationLoading{});
        Auth account;
        account.username = username;
        account.password = password;
        account.email = email;
        account.phone = phone;
        account.full_name = fullName;
        // The role is stored lowered, in the same form offeredRoles() lists.
        account.role = role.toLower();
        account.status = QStringLiteral("active");
        // The two stamps come from separate Clock::now() calls, so they can differ by the time
        // between those calls.
        account.created_at = Clock::now().toString(Qt::ISODateWithMs);
        account.updated_at = Clock::now().toString(Qt::ISODateWithMs);
        account.department.reset();
        account.last_login.reset();
        const bool registered = co_await m_service.registerUser(account);
        if (!self)
            co_return;
        // A false answer without an exception becomes a generic validation error, not an unknown
        // one.
        if (registered) {
            m_logger.info(QStringLiteral("Registration successful for user: ") + username);
            emitState(RegistrationSuccess{successMessage});
        } else {
            m_logger.warning(QStringLiteral("Registration failed for user: ") + username);
            emitState(RegistrationError{ValidationException(QStringLiteral("Registration failed. Please try again."))});
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // A cubit destroyed while registering logs nothing and publishes nothing.
        if (!self)
            co_return;
        const AppException mapped = mapToAppException(error);
        m_logger.error(QStringLiteral("Registration error: ") + errorText(error), mapped.message());
        emitState(RegistrationError{mapped});
    }
}
