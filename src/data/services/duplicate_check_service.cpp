/*
 * Runs one duplicate check in two steps: ask builds a GET from the base URL, the path and a single
 * URI-encoded query parameter, with the signed-in user's auth headers, and read turns the response
 * into an Answer by the shape the caller expects. check chains the two and turns any exception
 * into an unusable answer, so its callers never see one.
 */
#include "data/services/duplicate_check_service.h"

#include "core/exceptions/text_exception.h"
#include "core/utils/json.h"
#include "data/services/api_config.h"
#include "data/services/auth_service.h"
#include "platform/query_encoding.h"

QCoro::Task<HttpResponse> DuplicateCheckService::ask(QString path, QString parameter, QString value)
{
    // An exception from getting the headers or from sending leaves ask unhandled; check is where
    // it becomes an answer.
    HttpHeaders headers = co_await AuthService::getAuthHeaders();
    const QueryItems query{{parameter, value}};
    const QString url = ApiConfig::baseUrl() + path + QLatin1Char('?') + QueryEncoding::uriQuery(query);
    HttpRequest request = HttpRequest::get(url, std::move(headers));
    co_return co_await HttpSender::send(std::move(request));
}

DuplicateCheckService::Answer DuplicateCheckService::read(AnswerShape shape, const HttpResponse &response)
{
    using Kind = Answer::Kind;
    if (response.statusCode != 200) {
        // The registration check of the motor form treats a refusal as "not found".
        if (shape == AnswerShape::anyValue)
            return {Kind::notFound, {}, {}};
        // Only the claim-text shape keeps the status and body for the log: a 404 with body "gone"
        // gives the problem "404 - gone", while the boolean shape gives an empty problem.
        const QString problem = shape == AnswerShape::claimText
            ? QString::number(response.statusCode) + QStringLiteral(" - ") + response.bodyText()
            : QString();
        return {Kind::unusable, {}, problem};
    }
    Json body;
    try {
        body = parseJson(response.body);
    } catch (const std::exception &e) {
        return {Kind::unusable, {}, errorText(e)};
    }
    switch (shape) {
    case AnswerShape::boolean:
        if (!body.is_boolean())
            return {Kind::unusable, {}, QStringLiteral("Exception: the answer is not true or false: ") + dumpJsonText(body)};
        return {body.get<bool>() ? Kind::found : Kind::notFound, {}, {}};
    case AnswerShape::claimText:
        if (!body.is_string())
            return {Kind::unusable, {}, QStringLiteral("Exception: the answer is not a claim number: ") + dumpJsonText(body)};
        return {Kind::found, toQString(body.get<std::string>()), {}};
    case AnswerShape::anyValue: {
        // A JSON null means none; any other value is turned into text, and an empty text (such as
        // "") also reads as not found.
        const QString text = body.is_null() ? QString() : jsonValueText(body);
        if (text.isEmpty())
            return {Kind::notFound, {}, {}};
        return {Kind::found, text, {}};
    }
    }
    // Reached only when `shape` holds a value outside the three enumerators.
    return {Kind::unusable, {}, {}};
}

QCoro::Task<DuplicateCheckService::Answer> DuplicateCheckService::check(AnswerShape shape, QString path,
                                                                        QString parameter, QString value)
{
    try {
        const HttpResponse response = co_await ask(std::move(path), std::move(parameter), std::move(value));
        co_return read(shape, response);
    } catch (const std::exception &e) {
        co_return Answer{Answer::Kind::unusable, {}, errorText(e)};
    }
}
