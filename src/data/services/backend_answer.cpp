#include "data/services/backend_answer.h"

#include "core/exceptions/app_exception.h"
#include "core/exceptions/text_exception.h"

namespace {
std::optional<Json> decoded(const QByteArray &body)
{
    try {
        return parseJson(body);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

QString unexpected(const HttpResponse &response)
{
    const QString type = headerValue(response.headers, QStringLiteral("Content-Type")).value_or(QString());
    if (response.body.trimmed().isEmpty())
        return QStringLiteral("The server answered unexpectedly (HTTP %1, an empty answer)").arg(response.statusCode);
    if (type.contains(QLatin1String("html"), Qt::CaseInsensitive) || response.body.trimmed().startsWith('<'))
        return QStringLiteral("The server answered unexpectedly (HTTP %1, a web page instead of data)")
            .arg(response.statusCode);
    return QStringLiteral("The server answered unexpectedly (HTTP %1, not JSON)").arg(response.statusCode);
}
} // namespace

QString BackendAnswer::messageOf(const Json &body)
{
    if (!body.is_object())
        return {};
    for (const char *key : {"message", "error", "detail"}) {
        const Json *value = JsonRead::find(body, key);
        if (value && value->is_string() && !value->get_ref<const std::string &>().empty())
            return toQString(value->get<std::string>());
    }
    return {};
}

QString BackendAnswer::failureMessage(const HttpResponse &response)
{
    const std::optional<Json> body = decoded(response.body);
    if (body) {
        const QString message = messageOf(*body);
        if (!message.isEmpty())
            return message;
    }
    if (response.isSuccess())
        return unexpected(response);
    // A short plain-text answer is the server's message; a page is not.
    const QByteArray text = response.body.trimmed();
    const QString type = headerValue(response.headers, QStringLiteral("Content-Type")).value_or(QString());
    if (!body && !text.isEmpty() && text.size() <= 200 && !text.startsWith('<')
        && !type.contains(QLatin1String("html"), Qt::CaseInsensitive))
        return QString::fromUtf8(text);
    return QStringLiteral("The server answered with status %1").arg(response.statusCode);
}

BackendAnswer::Outcome BackendAnswer::ofWrite(const HttpResponse &response)
{
    Outcome outcome;
    const std::optional<Json> body = decoded(response.body);
    if (body && body->is_object())
        outcome.body = *body;
    const QString said = body ? messageOf(*body) : QString();
    if (!response.isSuccess()) {
        outcome.message = said.isEmpty() ? failureMessage(response) : said;
        return outcome;
    }
    if (!body) {
        outcome.message = unexpected(response);
        return outcome;
    }
    if (!body->is_object()) {
        outcome.message = QStringLiteral("The server answered unexpectedly (HTTP %1, not a JSON object)")
                              .arg(response.statusCode);
        return outcome;
    }
    const Json *success = JsonRead::find(*body, "success");
    outcome.success = !(success && success->is_boolean() && !success->get<bool>());
    outcome.message = said.isEmpty() && !outcome.success ? QStringLiteral("The server refused the request") : said;
    return outcome;
}

QString BackendAnswer::unreadable(const HttpResponse &response) { return unexpected(response); }

Json BackendAnswer::ofRead(const HttpResponse &response)
{
    if (response.statusCode == 401)
        throw AuthenticationException(failureMessage(response), QStringLiteral("HTTP 401"));
    if (!response.isSuccess())
        throw ServerException(failureMessage(response), QStringLiteral("HTTP %1").arg(response.statusCode));
    std::optional<Json> body = decoded(response.body);
    if (!body)
        throw DataException(unexpected(response), QStringLiteral("HTTP %1").arg(response.statusCode));
    return std::move(*body);
}

QString BackendAnswer::failureText(const std::exception &error)
{
    if (const auto *app = dynamic_cast<const AppException *>(&error))
        return app->message();
    const QString text = errorText(error);
    if (text.startsWith(QLatin1String("TimeoutException")))
        return QStringLiteral("The server did not answer in time");
    if (isNetworkErrorText(text))
        return QStringLiteral("No internet connection");
    return text.startsWith(QLatin1String("Exception: ")) ? text.mid(11) : text;
}

BackendAnswer::Outcome BackendAnswer::failed(const std::exception &error)
{
    Outcome outcome;
    outcome.message = failureText(error);
    return outcome;
}
