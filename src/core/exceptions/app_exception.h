#pragma once

#include "core/exceptions/failure_kind.h"

#include <QString>

#include <optional>
#include <stdexcept>
#include <string>

// The error value of the product. Every kind carries a fixed code; two
// exceptions are equal when kind, message, code and wrapped error agree.
// The text form (what()) is the kind's name; screens show message(). Its
// failure kind follows from the kind unless set where the failure was found.
class AppException : public std::exception, public Failure {
public:
    enum class Kind { Authentication, Server, Validation, Network, Data, Cache, Unknown };

    AppException(Kind kind, QString message, std::optional<QString> originalError = std::nullopt);

    Kind kind() const { return m_kind; }
    const QString &message() const { return m_message; }
    QString code() const;
    // The wrapped foreign error, kept as its text form.
    const std::optional<QString> &originalError() const { return m_originalError; }
    QString toString() const;
    const char *what() const noexcept override { return m_name.c_str(); }

    bool operator==(const AppException &other) const;

    static QString codeOf(Kind kind);
    static QString nameOf(Kind kind);
    static FailureKind failureKindOf(Kind kind);

private:
    Kind m_kind;
    QString m_message;
    std::optional<QString> m_originalError;
    std::string m_name;
};

#define VELMO_APP_EXCEPTION_KIND(Name, KindValue)                                              \
    class Name : public AppException {                                                          \
    public:                                                                                     \
        explicit Name(QString message, std::optional<QString> originalError = std::nullopt)      \
            : AppException(Kind::KindValue, std::move(message), std::move(originalError)) {}    \
    };

VELMO_APP_EXCEPTION_KIND(AuthenticationException, Authentication)
VELMO_APP_EXCEPTION_KIND(ServerException, Server)
VELMO_APP_EXCEPTION_KIND(ValidationException, Validation)
VELMO_APP_EXCEPTION_KIND(NetworkException, Network)
VELMO_APP_EXCEPTION_KIND(DataException, Data)
VELMO_APP_EXCEPTION_KIND(CacheException, Cache)
VELMO_APP_EXCEPTION_KIND(UnknownException, Unknown)

#undef VELMO_APP_EXCEPTION_KIND

// What every state holder says when the connection failed or timed out.
NetworkException networkFailure(const QString &originalError);
