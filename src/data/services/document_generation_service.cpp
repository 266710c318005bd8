/*
 * Sends a document-generation POST and reads where the backend put the file. generate gets the
 * signed-in headers through requestHeaders, appends the form-encoded query and posts the JSON body
 * with the kTimeout deadline. It passes a successful body to filePathOf, which uses pathAfterAt to
 * trim a trailing "at <path>" message. failureMessage turns whatever generate threw into text for
 * the user, chosen by failure kind.
 */
#include "data/services/document_generation_service.h"

#include "core/exceptions/text_exception.h"
#include "core/utils/logging.h"
#include "data/services/api_config.h"
#include "data/services/auth_service.h"
#include "platform/clock.h"
#include "platform/http_sender.h"

#include <QRegularExpression>

namespace {

const QString kNoPath = QStringLiteral("Could not extract generated file path");

// "." of the backend's pattern stops at any line terminator and "$" means the
// very end of the text (not before a final newline, as in PCRE).
const QRegularExpression &atPattern()
{
    // The match is searched for, not anchored at the start, so the leftmost "at " whose rest
    // reaches the end wins: "Saved at /a at b" gives "/a at b", while "at x\nmore" has no match
    // and pathAfterAt returns the whole text.
    static const QRegularExpression pattern(QStringLiteral("at ([^\\n\\r\\x{2028}\\x{2029}]+)\\z"));
    return pattern;
}

const Json *member(const Json &object, const char *key)
{
    const auto it = object.find(key);
    // A null member counts as absent, so filePathOf falls through to the next key; an empty value
    // is still returned and ends the search there.
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

} // namespace

QString DocumentGenerationService::pathAfterAt(const QString &text)
{
    const QRegularExpressionMatch match = atPattern().match(text);
    return match.hasMatch() ? match.captured(1) : text;
}

QString DocumentGenerationService::filePathOf(const QByteArray &body)
{
    const Json reply = parseJson(body);
    // Only an object can say what happened; anything else is not an answer.
    if (!reply.is_object())
        throw TextException::withMessage(kNoPath);
    // Only a boolean false refuses; a "success" that is true, not a boolean, or absent lets the
    // path search go on.
    if (const Json *success = member(reply, "success"); success && success->is_boolean() && !success->get<bool>()) {
        const Json *message = member(reply, "message");
        const QString text = message ? jsonValueText(*message) : QString();
        throw TextException::withMessage(text.isEmpty() ? QStringLiteral("Document generation failed") : text);
    }
    const Json *value = member(reply, "file_path");
    if (!value)
        value = member(reply, "path");
    if (!value)
        value = member(reply, "message");
    // A value whose text has no trailing "at " is used whole; an empty result, like no value at
    // all, throws kNoPath.
    const QString path = value ? pathAfterAt(jsonValueText(*value)) : QString();
    if (path.isEmpty())
        throw TextException::withMessage(kNoPath);
    return path;
}

HttpHeaders DocumentGenerationService::requestHeaders(const HttpHeaders &signedIn)
{
    HttpHeaders headers{{QStringLiteral("Content-Type"), QStringLiteral("application/json")},
                        {QStringLiteral("Accept"), QStringLiteral("application/json")}};
    // Only Authorization is carried over from the signed-in set; any other headers it holds are
    // dropped.
    if (const auto authorization = headerValue(signedIn, QStringLiteral("Authorization")))
        headers.append({QStringLiteral("Authorization"), *authorization});
    return headers;
}

QString DocumentGenerationService::failureMessage(const std::exception &error)
{
    const QString text = errorText(error);
    switch (failureKindOf(error)) {
    case FailureKind::TimeOut:
        return QStringLiteral("Request timed out");
    case FailureKind::NoConnection:
    case FailureKind::LineBroken: {
        // The detail after the sender's "SocketException: ".
        static const qsizetype prefix = QStringLiteral("SocketException: ").size();
        return QStringLiteral("Network error: ") + text.mid(prefix);
    }
    default:
        return QStringLiteral("Error: ") + text;
    }
}

QCoro::Task<GeneratedDocument> DocumentGenerationService::generate(DocumentRequest request)
{
    const HttpHeaders headers = requestHeaders(co_await AuthService::getAuthHeaders());

    QString url = ApiConfig::baseUrl() + request.path;
    if (!request.query.isEmpty())
        url += QLatin1Char('?') + QueryEncoding::formQuery(request.query);
    if (request.logBody)
        qCDebug(lcHttp).noquote() << "Document request body:" << dumpJsonText(request.body);

    HttpRequest post = HttpRequest::withJson("POST", url, headers, request.body);
    // kTimeout of 30 s becomes 30000 ms, passed through Clock::interval before it is set as the
    // request's deadline.
    post.timeout = Clock::interval(std::chrono::duration_cast<std::chrono::milliseconds>(kTimeout));
    const HttpResponse response = co_await HttpSender::send(std::move(post));
    // A refused status never reaches filePathOf; its code and body text make up the thrown
    // message.
    if (!response.isSuccess()) {
        throw TextException::withMessage(QStringLiteral("Status ") + QString::number(response.statusCode)
                                         + QStringLiteral(": ") + response.bodyText());
    }
    GeneratedDocument document;
    document.filePath = filePathOf(response.body);
    document.responseBody = response.body;
    co_return document;
}
