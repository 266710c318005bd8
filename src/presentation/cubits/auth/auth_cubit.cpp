/*
 * Drives sign-in. login() publishes AuthLoading, awaits the service's login and then its token,
 * and ends in AuthAuthenticated or AuthError. Every failure is turned into an AppException by
 * mapToAppException, which keeps AppExceptions as they are and sorts the rest by connection kind
 * or by credential words. The service's sessionExpired signal arrives queued and turns only an
 * authenticated state into AuthSessionExpired. A QPointer is checked after each resumption, so a
 * cubit destroyed while a request runs publishes nothing more.
 */
#include "presentation/cubits/auth/auth_cubit.h"

#include "core/constants/app_constants.h"
#include "core/exceptions/text_exception.h"
#include "data/services/auth_service.h"
#include "platform/clock.h"

#include <QPointer>

namespace {
// Network words come first: a timed-out 409 is still a network failure.
QString kindOf(const std::exception_ptr &error)
{
    // The exception is rethrown only to learn its type: an AppException logs its own toString, and
    // anything else logs a generic label.
    try {
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        return e.toString();
    } catch (const std::exception &) {
        return QStringLiteral("Exception");
    } catch (...) {
        return QStringLiteral("unknown");
    }
}
} // namespace

AuthCubit::AuthCubit(AuthService &service, const Logger &logger, QObject *parent)
    : Cubit(AuthInitial{}, parent)
    , m_service(service)
    , m_logger(logger)
{
    // Queued: the answer that ended the session is still being handled
    // where it arrived; screens change only after that code has run.
    connect(&service, &AuthService::sessionExpired, this, [this] {
        // Only an authenticated session can expire. A refusal that arrives in any other state,
        // such as a sign-in still loading, is ignored.
        if (std::holds_alternative<AuthAuthenticated>(state()))
            showSessionExpired();
    }, Qt::QueuedConnection);
}

void AuthCubit::showSessionExpired()
{
    m_logger.warning(QStringLiteral("The session has expired; showing sign-in"));
    emitState(AuthSessionExpired{AuthService::sessionExpiredMessage()});
}

std::unique_ptr<AuthCubit> AuthCubit::createForRoot()
{
    return std::make_unique<AuthCubit>(AuthService::instance(), AppConstants::logger());
}

AppException AuthCubit::mapToAppException(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        return e;
    } catch (...) {
    }
    const QString text = errorText(error);
    // This is tested before the credential words, so an error that counts as a connection failure
    // is reported as one even when its text also holds "401".
    if (isConnectionKind(failureKindOrWordsOf(error)))
        return networkFailure(text);
    // These are case-sensitive substring tests: "Invalid token" and "HTTP 401" map to an
    // authentication failure, but "invalid" in lower case does not.
    if (text.contains(QLatin1String("Invalid")) || text.contains(QLatin1String("401")) ||
        text.contains(QLatin1String("Unauthorized")))
        return AuthenticationException(QStringLiteral("Authentication failed. Please check your credentials."), text);
    return UnknownException(QStringLiteral("An unexpected error occurred during authentication: ") + text, text);
}

QCoro::Task<> AuthCubit::login(QString username, QString password)
{
    // This guard is checked after every co_await, because the cubit may be destroyed while a
    // request runs.
    QPointer<AuthCubit> self(this);
    try {
        m_logger.info(QStringLiteral("Username: ") + username);
        emitState(AuthLoading{});
        const std::optional<Auth> user = co_await AuthService::login(username, password);
        if (!self)
            co_return;
        m_logger.info(QStringLiteral("AuthService login result: ") +
                      (user ? QStringLiteral("Auth(username: %1, role: %2)").arg(user->username, user->role.value_or(QString()))
                            : QStringLiteral("null")));
        if (!user) {
            m_logger.warning(QStringLiteral("Sign-in answered without a user"));
            // An answer without a user is reported as wrong credentials, not as an unexpected
            // error.
            emitState(AuthError{AuthenticationException(QStringLiteral("Invalid username or password"))});
            co_return;
        }
        // The token is read only after a successful login. A missing token is published as an
        // empty string and does not fail the sign-in.
        const std::optional<QString> token = co_await AuthService::getToken();
        if (!self)
            co_return;
        Auth signedIn = *user;
        // The password is cleared so the published state does not carry it.
        signedIn.password.clear();
        // The last-login time is stamped locally from Clock in ISO form with milliseconds; it is
        // not taken from the service's answer.
        signedIn.last_login = Clock::now().toString(Qt::ISODateWithMs);
        emitState(AuthAuthenticated{signedIn, token.value_or(QString())});
        m_logger.info(QStringLiteral("User logged in successfully: ") + signedIn.username +
                      QStringLiteral(" with role: ") + signedIn.role.value_or(QString()));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // When the cubit is gone, the failure is dropped without being logged.
        if (!self)
            co_return;
        m_logger.error(QStringLiteral("Error type: ") + kindOf(error), QStringLiteral("Error message: ") + errorText(error));
        emitState(AuthError{mapToAppException(error)});
    }
}

QString AuthCubit::getHomeRoute() const
{
    // Any state other than authenticated, including an expired session or an error, leads to the
    // sign-in route.
    if (!std::holds_alternative<AuthAuthenticated>(state()))
        return QStringLiteral("/login");
    return m_service.getHomeRoute();
}
