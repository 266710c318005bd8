/*
 * Turns backend HTTP answers into JSON or into a message and failure kind. decoded() parses a body
 * once and records why parsing failed: the kind a TextException carries, or UnexpectedAnswer for
 * any other exception. failureMessage, ofWrite and ofRead all build on it. ofWrite classifies a
 * write's answer into an Outcome without throwing. ofRead returns the body or throws an exception
 * of the matching kind, and failed() builds an Outcome from an exception already thrown.
 * unknownOutcome decides which failures leave open whether the backend carried the request out.
 */
#include "data/services/backend_answer.h"

#include "core/exceptions/app_exception.h"
#include "core/exceptions/text_exception.h"

namespace {
// The body as JSON, or why not: unreadable, or nested too deep.
struct Decoded {
    std::optional<Json> json;
    // Stays Other when parsing succeeded. Callers read it only when json is empty.
    FailureKind failure = FailureKind::Other;
    explicit operator bool() const { return json.has_value(); }
    const Json &operator*() const { return *json; }
    const Json *operator->() const { return &*json; }
};

Decoded decoded(const QByteArray &body)
{
    try {
        return {parseJson(body), FailureKind::Other};
    } catch (const TextException &e) {
        return {std::nullopt, e.failureKind()};
    } catch (const std::exception &) {
        return {std::nullopt, FailureKind::UnexpectedAnswer};
    }
}

QString tooDeepText(int status)
{
    return QStringLiteral("The server answered unexpectedly (HTTP %1, data nested deeper than %2 levels)")
        .arg(status)
        .arg(kMaxJsonDepth);
}

QString unexpected(const HttpResponse &response, FailureKind found = FailureKind::Other)
{
    // The checks run in order: too deep, empty after trimming, HTML by Content-Type or a leading
    // '<', then plain "not JSON". A proxy's 502 page served as text/html gives "(HTTP 502, a web
    // page instead of data)".
    if (found == FailureKind::TooDeep)
        return tooDeepText(response.statusCode);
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
    // The first non-empty string among message, error and detail wins. {"message": "", "error":
    // "x"} gives "x", and a non-object body gives an empty string.
    for (const char *key : {"message", "error", "detail"}) {
        const Json *value = JsonRead::find(body, key);
        if (value && value->is_string() && !value->get_ref<const std::string &>().empty())
            return toQString(value->get<std::string>());
    }
    return {};
}

QString BackendAnswer::failureMessage(const HttpResponse &response)
{
    const Decoded body = decoded(response.body);
    if (body) {
        const QString message = messageOf(*body);
        if (!message.isEmpty())
            return message;
    }
    // A 2xx that reaches this point had no usable message, so it is described as unexpected.
    if (response.isSuccess())
        return unexpected(response, body.failure);
    // A short plain-text answer is the server's message; a page is not.
    const QByteArray text = response.body.trimmed();
    const QString type = headerValue(response.headers, QStringLiteral("Content-Type")).value_or(QString());
    // A 404 whose plain body is "Not found" returns "Not found". A body longer than 200 bytes, a
    // page, or a JSON body without a message gives "The server answered with status 404".
    if (!body && !text.isEmpty() && text.size() <= 200 && !text.startsWith('<')
        && !type.contains(QLatin1String("html"), Qt::CaseInsensitive))
        return QString::fromUtf8(text);
    return QStringLiteral("The server answered with status %1").arg(response.statusCode);
}

BackendAnswer::Outcome BackendAnswer::ofWrite(const HttpResponse &response)
{
    Outcome outcome;
    const Decoded body = decoded(response.body);
    if (body && body->is_object())
        outcome.body = *body;
    const QString said = body ? messageOf(*body) : QString();
    // Status is 0 for every 2xx and the failing status otherwise.
    outcome.status = response.isSuccess() ? 0 : response.statusCode;
    if (!response.isSuccess()) {
        // Every non-2xx except 401 counts as ServerError, 4xx included.
        outcome.kind = response.statusCode == 401 ? FailureKind::SessionExpired : FailureKind::ServerError;
        outcome.message = said.isEmpty() ? failureMessage(response) : said;
        // A 504 leaves the outcome unknown; a 500 or 400 does not.
        outcome.unknown = unknownOutcome(outcome.kind, response.statusCode);
        return outcome;
    }
    if (!body) {
        outcome.kind = body.failure == FailureKind::TooDeep ? FailureKind::TooDeep : FailureKind::UnexpectedAnswer;
        outcome.message = unexpected(response, body.failure);
        outcome.unknown = true;
        return outcome;
    }
    if (!body->is_object()) {
        outcome.kind = FailureKind::UnexpectedAnswer;
        outcome.message = QStringLiteral("The server answered unexpectedly (HTTP %1, not a JSON object)")
                              .arg(response.statusCode);
        outcome.unknown = true;
        return outcome;
    }
    const Json *success = JsonRead::find(*body, "success");
    // Only an explicit boolean false refuses. A missing key, or "success": "no", counts as
    // success.
    outcome.success = !(success && success->is_boolean() && !success->get<bool>());
    if (!outcome.success)
        outcome.kind = FailureKind::Refused;
    outcome.message = said.isEmpty() && !outcome.success ? QStringLiteral("The server refused the request") : said;
    return outcome;
}

QString BackendAnswer::unreadable(const HttpResponse &response) { return unexpected(response); }

DataException BackendAnswer::unreadableError(const HttpResponse &response, FailureKind found)
{
    DataException error(unexpected(response, found), QStringLiteral("HTTP %1").arg(response.statusCode));
    if (found == FailureKind::TooDeep)
        error.setFailure(FailureKind::TooDeep);
    return error;
}

Json BackendAnswer::ofRead(const HttpResponse &response)
{
    // A 401 throws before the body is parsed; its message still comes from the body through
    // failureMessage.
    if (response.statusCode == 401)
        throw AuthenticationException(failureMessage(response), QStringLiteral("HTTP 401"));
    if (!response.isSuccess()) {
        ServerException error(failureMessage(response), QStringLiteral("HTTP %1").arg(response.statusCode));
        error.setFailure(FailureKind::ServerError, response.statusCode);
        throw error;
    }
    Decoded body = decoded(response.body);
    if (!body)
        throw unreadableError(response, body.failure);
    // The parsed value is moved out of the local rather than copied.
    return std::move(*body.json);
}

QString BackendAnswer::failureText(const std::exception &error)
{
    // An AppException's own message comes first, then a fixed text for timing and connection
    // kinds, then a TextException's message, and last errorText.
    if (const auto *app = dynamic_cast<const AppException *>(&error))
        return app->message();
    switch (failureKindOf(error)) {
    case FailureKind::TimeOut:
        return QStringLiteral("The server did not answer in time");
    case FailureKind::NoConnection:
    case FailureKind::LineBroken:
        return QStringLiteral("No internet connection");
    case FailureKind::Incomplete:
        return QStringLiteral("The server's answer broke off before it was complete");
    default:
        break;
    }
    if (const auto *text = dynamic_cast<const TextException *>(&error))
        return text->message();
    return errorText(error);
}

bool BackendAnswer::unknownOutcome(FailureKind kind, int status)
{
    // True means the request may have been carried out although no answer confirms it. An
    // Incomplete answer with status 0 or 504 gives true; with 404 it gives false.
    switch (kind) {
    case FailureKind::TimeOut:
    case FailureKind::LineBroken:
    case FailureKind::Cancelled:
        return true;
    case FailureKind::Incomplete:
        // A refusal whose body broke off is a refusal all the same.
        return status == 0 || (status >= 200 && status < 300) || status == 502 || status == 504;
    case FailureKind::ServerError:
        return status == 502 || status == 504;
    case FailureKind::UnexpectedAnswer:
    case FailureKind::TooDeep:
    case FailureKind::TooLarge:
        // An answer that cannot be read (its encoding broken, past its
        // ceiling): a 2xx may have been carried out, and a gateway's 502 or
        // 504 tells nothing of what the backend did, whatever its body.
        return (status >= 200 && status < 300) || status == 502 || status == 504;
    default:
        return false;
    }
}

BackendAnswer::Outcome BackendAnswer::failed(const std::exception &error)
{
    Outcome outcome;
    outcome.kind = failureKindOf(error);
    // The status stays at Outcome's default unless the exception is a Failure carrying one.
    if (const auto *failure = dynamic_cast<const Failure *>(&error))
        outcome.status = failure->failureStatus();
    outcome.message = failureText(error);
    outcome.unknown = unknownOutcome(outcome.kind, outcome.status);
    return outcome;
}
