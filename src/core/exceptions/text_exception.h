#pragma once

#include "core/exceptions/failure_kind.h"

#include <QString>

#include <exception>
#include <stdexcept>

// A foreign-style error whose text is what users and logs read ("SocketException:
// ...", "Exception: ..."). What went wrong is its failure kind, set where the
// failure is found; the factories below are the only places the prefixes are spelled.
class TextException : public std::runtime_error, public Failure {
public:
    explicit TextException(const QString &text);
    TextException(FailureKind kind, const QString &text, int status = 0);

    QString text() const;
    // The words after "Exception: " for an error raised with a message, else the text.
    const QString &message() const { return m_message; }

    // "Exception: " + message: an error raised with a message. Wrapping another
    // error's text repeats the prefix once per level, as callers expect.
    static TextException withMessage(const QString &message);
    static TextException withMessage(FailureKind kind, const QString &message, int status = 0);
    static TextException socket(const QString &detail);
    static TextException timeout(const QString &detail);
    static TextException format(const QString &detail);

private:
    QString m_message;
};

// True for a lost connection or a missed deadline, which state holders report
// as a network failure.
bool isNetworkError(const std::exception &error);
bool isNetworkError(const std::exception_ptr &error);

// The text form of any error: an AppException gives its kind's name, any other
// error its own text.
QString errorText(const std::exception &error);
QString errorText(const std::exception_ptr &error);
