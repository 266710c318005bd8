/*
 * Sends authenticated requests to the backend and turns their answers into JSON or error maps.
 * authenticatedGet and authenticatedPost first await the auth headers, then build the URL from
 * AuthService::baseUrl and the path, log the request with its headers redacted, and send it; the
 * response is returned whatever its status. handleResponse then parses a 2xx body or builds an
 * error map with error, details and status_code, which isErrorResponse and getErrorMessage read
 * back. The three log fetches share fetchLogs, which requires status 200 and reads the body on a
 * worker.
 */
#include "data/services/api_service.h"

#include "core/exceptions/text_exception.h"
#include "core/utils/logging.h"
#include "data/services/auth_service.h"
#include "data/services/backend_answer.h"
#include "data/services/read_off_thread.h"
#include "platform/top_notice.h"

namespace {
// Answers can be whole claim lists; the log keeps their beginning.
QString loggableBody(const QByteArray &body) { return utf8Excerpt(body); }

// Without parameters the URL is kept whole, query and fragment included. With parameters, any
// fragment and existing query are dropped first, so "/a?x=1#f" with an empty list gives "/a", and
// with items gives "/a?" followed by their encoded form.
QString withQuery(const QString &url, const std::optional<QueryItems> &queryParameters)
{
    if (!queryParameters)
        return url;
    QString base = url;
    // The fragment is cut before the query search, so a '?' inside a fragment is never taken for a
    // query.
    const qsizetype fragment = base.indexOf(QLatin1Char('#'));
    if (fragment >= 0)
        base.truncate(fragment);
    const qsizetype query = base.indexOf(QLatin1Char('?'));
    if (query >= 0)
        base.truncate(query);
    if (queryParameters->isEmpty())
        return base;
    return base + QLatin1Char('?') + QueryEncoding::formQuery(*queryParameters);
}

// The shape every error map has; isErrorResponse looks only for its error key.
Json errorMap(const char *error, const QString &details, int status)
{
    Json map = Json::object();
    map["error"] = error;
    map["details"] = toUtf8(details);
    map["status_code"] = status;
    return map;
}

QCoro::Task<ActivityLog> fetchLogs(QString path, QString failedText, QString errorPrefix)
{
    try {
        // Passes the same answer ceiling that claim lists use.
        HttpResponse response = co_await ApiService::authenticatedGet(path, std::nullopt, kClaimListCeiling);
        // Any status but 200, other 2xx included, counts as failure, e.g. "Failed to fetch Health
        // logs: 204".
        if (response.statusCode != 200)
            throw TextException::withMessage(failedText + QString::number(response.statusCode));
        // A big book's log is hundreds of thousands of rows: read, and its
        // body freed, on a worker.
        co_return co_await readOffThread(&ActivityLogReader::read, std::move(response.body));
    } catch (const std::exception &e) {
        qCWarning(lcHttp).noquote() << errorPrefix + errorText(e);
        // Rethrown unchanged, so the caller sees the original error after the log line.
        throw;
    }
}
} // namespace

HttpHeaders ApiService::plainJsonHeaders()
{
    return {{QStringLiteral("Accept"), QStringLiteral("application/json")},
            {QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
}

QCoro::Task<HttpResponse> ApiService::authenticatedGet(QString path, std::optional<QueryItems> queryParameters,
                                                       qint64 answerCeiling)
{
    try {
        // Headers are awaited before the URL is built; a failure there takes the catch path just
        // as a send failure does.
        HttpHeaders headers = co_await AuthService::getAuthHeaders();
        // The query is merged only after the path has been appended to the base address.
        const QString url = withQuery(AuthService::baseUrl() + path, queryParameters);
        qCDebug(lcHttp).noquote() << "=== AUTHENTICATED GET REQUEST ===";
        qCDebug(lcHttp).noquote() << "URL: " + url;
        qCDebug(lcHttp).noquote() << "Headers: " + redactedHeaders(headers);

        HttpRequest request = HttpRequest::get(url, std::move(headers));
        request.answerCeiling = answerCeiling;
        HttpResponse response = co_await HttpSender::send(std::move(request));
        qCDebug(lcHttp).noquote() << "Response status: " + QString::number(response.statusCode);
        // A 401 to the current token has already ended the session (AuthService).
        if (response.statusCode == 401)
            qCWarning(lcHttp).noquote() << "Authentication failed (401)";
        // Every status, 401 and 5xx included, is returned rather than thrown; handleResponse or
        // the caller decides what it means.
        co_return response;
    } catch (const std::exception &e) {
        // A lost connection shows the no-internet notice and skips the warning log; other errors
        // are logged. Both are rethrown.
        if (isLostLine(failureKindOf(e))) {
            TopNotice::showNoInternet();
            throw;
        }
        qCWarning(lcHttp).noquote() << "Authenticated GET error: " + errorText(e);
        throw;
    }
}

QCoro::Task<HttpResponse> ApiService::authenticatedPost(QString path, Json body, bool noDeadline)
{
    try {
        HttpHeaders headers = co_await AuthService::getAuthHeaders();
        // Unlike the GET, there are no query parameters, and a lost connection gets no notice,
        // only the warning below.
        const QString url = AuthService::baseUrl() + path;
        qCDebug(lcHttp).noquote() << "=== AUTHENTICATED POST REQUEST ===";
        qCDebug(lcHttp).noquote() << "URL: " + url;
        qCDebug(lcHttp).noquote() << "Headers: " + redactedHeaders(headers);
        // The body is dumped only for the log, through the same excerpt that answers use.
        qCDebug(lcHttp).noquote() << "Body: " + loggableBody(dumpJson(body));

        HttpRequest request = HttpRequest::withJson("POST", url, std::move(headers), body);
        request.noDeadline = noDeadline;
        HttpResponse response = co_await HttpSender::send(std::move(request));
        qCDebug(lcHttp).noquote() << "Response status: " + QString::number(response.statusCode);
        if (response.statusCode == 401)
            qCWarning(lcHttp).noquote() << "Authentication failed (401)";
        co_return response;
    } catch (const std::exception &e) {
        qCWarning(lcHttp).noquote() << "POST request error: " + errorText(e);
        throw;
    }
}

Json ApiService::handleResponse(const HttpResponse &response)
{
    const int status = response.statusCode;
    qCDebug(lcHttp).noquote() << "=== RESPONSE HANDLING ===";
    qCDebug(lcHttp).noquote() << "Status code: " + QString::number(status);
    qCDebug(lcHttp).noquote() << "Response body: " + loggableBody(response.body);

    // Any 2xx counts as success; a body that parseJson rejects lands in the catch and becomes an
    // error map carrying the real 2xx status.
    if (status >= 200 && status <= 299) {
        try {
            Json data = parseJson(response.body);
            qCDebug(lcHttp).noquote() << "Successfully parsed response data";
            return data;
        } catch (const std::exception &e) {
            qCWarning(lcHttp).noquote() << "Error parsing response: " + errorText(e);
            return errorMap("Invalid response format", QStringLiteral("Failed to parse JSON response"), status);
        }
    }

    // Statuses under 500 not named below, such as 400 or 422, get the generic map, which alone
    // also carries the body text.
    Json map;
    if (status == 401) {
        map = errorMap("Authentication required", QStringLiteral("Please login again"), status);
    } else if (status == 403) {
        map = errorMap("Access denied", QStringLiteral("You do not have permission to access this resource"), status);
    } else if (status == 404) {
        map = errorMap("Resource not found", QStringLiteral("The requested resource was not found"), status);
    } else if (status == 409) {
        map = errorMap("Resource already exists",
                       QStringLiteral("The resource you are trying to create already exists"), status);
    } else if (status >= 500) {
        map = errorMap("Server error", QStringLiteral("An internal server error occurred"), status);
    } else {
        map = errorMap("Request failed", QStringLiteral("Request failed with status: ") + QString::number(status),
                       status);
        map["body"] = toUtf8(response.bodyText());
    }
    // The 409 line names the conflict; the others log the map's error text.
    qCWarning(lcHttp).noquote() << (status == 409 ? QStringLiteral("Conflict - resource already exists")
                                                  : toQString(map["error"].get<std::string>()));
    // No status makes this throw; callers test the result with isErrorResponse.
    return map;
}

// A 2xx body that is itself an object with an error key also counts as an error.
bool ApiService::isErrorResponse(const Json &value) { return value.is_object() && value.contains("error"); }

QString ApiService::getErrorMessage(const Json &value)
{
    // Non-objects, such as a parsed list, get the generic message.
    if (!value.is_object())
        return QStringLiteral("Unknown error occurred");
    return JsonRead::text(value, "error", QStringLiteral("Unknown error occurred"));
}

QCoro::Task<ActivityLog> ApiService::fetchHealthLogs()
{
    // The Health, motor and MACT fetches differ only in their path and message texts.
    return fetchLogs(QStringLiteral("/api/logs/health"), QStringLiteral("Failed to fetch Health logs: "),
                     QStringLiteral("Error fetching Health logs: "));
}

QCoro::Task<ActivityLog> ApiService::fetchMotorLogs()
{
    return fetchLogs(QStringLiteral("/api/logs/motor"), QStringLiteral("Failed to fetch Motor logs: "),
                     QStringLiteral("Error fetching Motor logs: "));
}

QCoro::Task<ActivityLog> ApiService::fetchMACTLogs()
{
    return fetchLogs(QStringLiteral("/api/logs/mact"), QStringLiteral("Failed to fetch MACT logs: "),
                     QStringLiteral("Error fetching MACT logs: "));
}
