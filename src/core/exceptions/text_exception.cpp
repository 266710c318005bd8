/*
 * Builds errors that carry text. The full text goes to runtime_error for what(), and a separate
 * message keeps the words without the prefix when one was added. The free functions classify any
 * error by its failure kind and read its text through what(). They rethrow exception pointers to
 * reach the object behind them.
 */
#include "core/exceptions/text_exception.h"

TextException::TextException(const QString &text)
    : TextException(FailureKind::Other, text)
{
}

TextException::TextException(FailureKind kind, const QString &text, int status)
    : std::runtime_error(text.toStdString())
    , Failure(kind, status)
    , m_message(text)
{
}

QString TextException::text() const { return QString::fromUtf8(what()); }

TextException TextException::withMessage(const QString &message)
{
    return withMessage(FailureKind::Other, message);
}

// The constructor first stores the prefixed text as both what() and the message, and the message
// is then replaced. So for "Exception: x", message() reads back x while text() gives the whole
// text.
TextException TextException::withMessage(FailureKind kind, const QString &message, int status)
{
    TextException error(kind, QStringLiteral("Exception: ") + message, status);
    error.m_message = message;
    return error;
}

TextException TextException::socket(const QString &detail)
{
    return TextException(FailureKind::NoConnection, QStringLiteral("SocketException: ") + detail);
}

TextException TextException::timeout(const QString &detail)
{
    return TextException(FailureKind::TimeOut, QStringLiteral("TimeoutException: ") + detail);
}

TextException TextException::format(const QString &detail)
{
    return TextException(FailureKind::UnexpectedAnswer, QStringLiteral("FormatException: ") + detail);
}

// This goes by failure kind alone, with no word scanning, so an error that is not a Failure is
// never a network error here.
bool isNetworkError(const std::exception &error) { return isConnectionKind(failureKindOf(error)); }

bool isNetworkError(const std::exception_ptr &error) { return isConnectionKind(failureKindOf(error)); }

QString errorText(const std::exception &error) { return QString::fromUtf8(error.what()); }

QString errorText(const std::exception_ptr &error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return errorText(e);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}
