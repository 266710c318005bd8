#include "core/exceptions/text_exception.h"

TextException::TextException(const QString &text)
    : std::runtime_error(text.toStdString())
{
}

QString TextException::text() const { return QString::fromUtf8(what()); }

TextException TextException::withMessage(const QString &message)
{
    return TextException(QStringLiteral("Exception: ") + message);
}

TextException TextException::socket(const QString &detail)
{
    return TextException(QStringLiteral("SocketException: ") + detail);
}

TextException TextException::timeout(const QString &detail)
{
    return TextException(QStringLiteral("TimeoutException: ") + detail);
}

TextException TextException::format(const QString &detail)
{
    return TextException(QStringLiteral("FormatException: ") + detail);
}

bool isNetworkErrorText(const QString &text)
{
    return text.contains(QLatin1String("SocketException")) || text.contains(QLatin1String("TimeoutException"))
        || text.contains(QLatin1String("ConnectionException"));
}

bool isConnectionFailureText(const QString &text)
{
    return text.startsWith(QLatin1String("SocketException")) || text.startsWith(QLatin1String("TimeoutException"));
}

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
