#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

// A foreign-style error whose whole meaning is its text. State holders
// classify errors by the words the text starts with, so the factories below
// are the only places those prefixes are spelled.
class TextException : public std::runtime_error {
public:
    explicit TextException(const QString &text);

    QString text() const;

    // "Exception: " + message: an error raised with a message. Wrapping another
    // error's text repeats the prefix once per level, as callers expect.
    static TextException withMessage(const QString &message);
    static TextException socket(const QString &detail);
    static TextException timeout(const QString &detail);
    static TextException format(const QString &detail);
};

// True for the text of a lost connection or a missed deadline, which state
// holders report as a network failure.
bool isNetworkErrorText(const QString &text);

// True when the text is the sender's own connection failure or time-out.
bool isConnectionFailureText(const QString &text);

// The text form of any error: an AppException gives its kind's name, any other
// error its own text.
QString errorText(const std::exception &error);
QString errorText(const std::exception_ptr &error);
