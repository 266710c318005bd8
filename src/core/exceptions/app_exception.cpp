/*
 * Builds the product's error values. Three parallel switches map each kind to a code, a class name
 * and a failure kind, and the constructor fixes all three when the error is made. The per-kind
 * subclasses only pass their kind to it. networkFailure wraps a foreign error's text under a fixed
 * message for the user.
 */
#include "core/exceptions/app_exception.h"

// The failure status starts at 0. The name is kept as a std::string member, so the pointer that
// what() returns stays valid as long as the exception does.
AppException::AppException(Kind kind, QString message, std::optional<QString> originalError)
    : Failure(failureKindOf(kind), 0)
    , m_kind(kind)
    , m_message(std::move(message))
    , m_originalError(std::move(originalError))
    , m_name(nameOf(kind).toStdString())
{
}

QString AppException::code() const { return codeOf(m_kind); }

QString AppException::toString() const { return nameOf(m_kind); }

// The code follows from the kind, so it needs no check of its own. A failure kind or status
// changed later through setFailure takes no part in equality.
bool AppException::operator==(const AppException &other) const
{
    return m_kind == other.m_kind && m_message == other.m_message
        && m_originalError == other.m_originalError;
}

QString AppException::codeOf(Kind kind)
{
    switch (kind) {
    case Kind::Authentication: return QStringLiteral("AUTH_ERROR");
    case Kind::Server: return QStringLiteral("SERVER_ERROR");
    case Kind::Validation: return QStringLiteral("VALIDATION_ERROR");
    case Kind::Network: return QStringLiteral("NETWORK_ERROR");
    case Kind::Data: return QStringLiteral("DATA_ERROR");
    case Kind::Cache: return QStringLiteral("CACHE_ERROR");
    case Kind::Unknown: break;
    }
    return QStringLiteral("UNKNOWN_ERROR");
}

// Validation, cache and unknown errors carry no connection or server meaning, so they fall to
// Other.
FailureKind AppException::failureKindOf(Kind kind)
{
    switch (kind) {
    case Kind::Authentication: return FailureKind::SessionExpired;
    case Kind::Server: return FailureKind::ServerError;
    case Kind::Network: return FailureKind::NoConnection;
    case Kind::Data: return FailureKind::UnexpectedAnswer;
    case Kind::Validation:
    case Kind::Cache:
    case Kind::Unknown: break;
    }
    return FailureKind::Other;
}

QString AppException::nameOf(Kind kind)
{
    switch (kind) {
    case Kind::Authentication: return QStringLiteral("AuthenticationException");
    case Kind::Server: return QStringLiteral("ServerException");
    case Kind::Validation: return QStringLiteral("ValidationException");
    case Kind::Network: return QStringLiteral("NetworkException");
    case Kind::Data: return QStringLiteral("DataException");
    case Kind::Cache: return QStringLiteral("CacheException");
    case Kind::Unknown: break;
    }
    return QStringLiteral("UnknownException");
}

NetworkException networkFailure(const QString &originalError)
{
    return NetworkException(QStringLiteral("Network connection failed. Please check your internet connection."),
                            originalError);
}
