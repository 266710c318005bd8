/*
 * Reads the closed claim lists of the three lines and sends their close and reopen writes. A
 * closed-list fetch does an authenticated GET capped at kClaimListCeiling, parses the reply on a
 * worker thread and rethrows any parse failure on the awaiting coroutine, so fetches throw. A
 * close first asks RoleBasedAuth; health then sends the handed-in map unchanged, while OD and MACT
 * rebuild a body from it and share sendRebuiltClose. Every write is judged by
 * BackendAnswer::ofWrite, and an exception during a close or reopen becomes an outcome through
 * BackendAnswer::failed instead of a throw. closeWithAnswer folds a close into the CloseAnswer
 * kinds.
 */
#include "data/services/claim_service.h"

#include "core/exceptions/app_exception.h"
#include "core/exceptions/text_exception.h"
#include "core/utils/logging.h"
#include "core/utils/stored_time.h"
#include "data/services/api_config.h"
#include "data/services/api_service.h"
#include "data/models/record_readings.h"
#include "data/services/backend_answer.h"
#include "data/services/list_answer.h"
#include "data/services/read_off_thread.h"
#include "data/services/auth_service.h"
#include "data/services/role_based_auth.h"
#include "platform/clock.h"
#include "platform/http_sender.h"
#include "platform/query_encoding.h"

#include <exception>

namespace {
void log(const QString &line) { qCInfo(lcClaims).noquote() << line; }
void warn(const QString &line) { qCWarning(lcClaims).noquote() << line; }

QString text(const Json &value) { return dumpJsonText(value); }

// This is only a label for log lines: AppException is tested first, and any error of neither type
// is reported as "Exception".
QString errorKind(const std::exception &error)
{
    if (dynamic_cast<const AppException *>(&error))
        return QStringLiteral("AppException");
    if (dynamic_cast<const TextException *>(&error))
        return QStringLiteral("ClientException");
    return QStringLiteral("Exception");
}

bool isClientError(const std::exception &error)
{
    // Only connection faults, as isNetworkError decides them, count as client errors here.
    return isNetworkError(error);
}

// The failure of an operation, its kind and, for a connection fault, its details.
void warnException(const char *operation, const std::exception &e)
{
    warn(QStringLiteral("🔥 Exception in %1: ").arg(QLatin1String(operation)) + errorText(e));
    warn(QStringLiteral("🔥 Exception type: ") + errorKind(e));
    // For a connection fault, the same text is logged a second time under the details line.
    if (isClientError(e))
        warn(QStringLiteral("🔥 Client Exception details: ") + errorText(e));
}

// Carries either a result or a captured exception out of the worker thread, since a throw there
// cannot reach the awaiting coroutine directly.
template <typename Record>
struct ClosedList {
    ClosedClaimReaders::Result<Record> result;
    std::exception_ptr failure;
};

// Runs on a worker thread: the closed lists hold thousands of claims, read
// straight from the reply's bytes. A bare array or an array under "data" is
// the list; an answer of any other shape is a failure, never an empty list.
// Only objects are claims: anything else in the list is skipped and logged
// here, so one bad element does not hide the others; a claim the store's
// rules refuse is kept as a reason for the caller.
template <typename Record, typename Reading>
ClosedList<Record> readClosedList(HttpResponse response, QString source)
{
    ClosedList<Record> list;
    try {
        ClaimListAnswer<Record> answer = ListAnswer::read<Record, Reading>(std::move(response));
        // Throws with this text for an answer of any other shape; the catch below captures that
        // throw like any parse failure.
        ListAnswer::requireListUnderData(answer, QStringLiteral("The server answered unexpectedly (no list of claims)"));
        qsizetype notObjects = 0;
        for (const auto &skipped : answer.skipped) {
            // A non-object is only logged; a refused claim's index leaves out the non-objects
            // counted so far. Example: with element 1 a number and element 4 refused, the reason
            // names element 3.
            if (skipped.notAnObject) {
                warn(QStringLiteral("⚠️ Skipped element %1 of %2: expected a claim object, got %3")
                         .arg(skipped.index)
                         .arg(source, QString::fromUtf8(skipped.notAnObject)));
                ++notObjects;
                continue;
            }
            // Counted among the objects, as the store counts the claims it received.
            list.result.skipped.append(ClosedClaimReaders::skipReason(skipped.index - notObjects, skipped.reason));
        }
        // Records are moved out only after every skip is handled, so a throw above leaves only
        // `failure` set.
        list.result.records = std::move(answer.records);
    } catch (...) {
        // catch (...) keeps any thrown value, not only std::exception, so it can be rethrown on
        // the awaiting side.
        list.failure = std::current_exception();
    }
    return list;
}

// The count the log reports as fetched: records plus refused claims. Non-objects are not in
// result.skipped, so 10 records, 2 refused and 1 number count 12.
template <typename Record>
qsizetype receivedCount(const ClosedClaimReaders::Result<Record> &result)
{
    return result.records.size() + result.skipped.size();
}

// An AppException is logged as its toString() and its message; any other error is logged through
// errorText.
QString describe(const std::exception &error)
{
    if (const auto *app = dynamic_cast<const AppException *>(&error))
        return app->toString() + QStringLiteral(": ") + app->message();
    return errorText(error);
}

template <typename Record, typename Reading>
QCoro::Task<ClosedClaimReaders::Result<Record>> readClosedOffThread(HttpResponse response, QString source)
{
    ClosedList<Record> list = co_await readOffThread(&readClosedList<Record, Reading>, std::move(response),
                                                     std::move(source));
    // Rethrown here, after the worker has returned, so the caller's catch sees the original
    // exception type.
    if (list.failure)
        std::rethrow_exception(list.failure);
    co_return std::move(list.result);
}

// The literal texts that tell the OD and MACT fetches apart; each points at a string literal, so
// copying the struct into a coroutine keeps them valid.
struct ClosedFetch {
    const char *startLine;
    const char *path;
    const char *lineName;
    const char *exceptionLine;
};

template <typename Record>
QCoro::Task<ClosedClaimReaders::Result<Record>> fetchClosedViaRestClient(ClosedFetch fetch)
{
    try {
        log(QString::fromUtf8(fetch.startLine));
        const QueryItems query{{QStringLiteral("collection"), QStringLiteral("claims")}};
        // The query asks for collection=claims, and the ceiling bounds how large the inflated
        // answer may grow.
        HttpResponse response = co_await ApiService::authenticatedGet(QString::fromUtf8(fetch.path), query,
                                                                        kClaimListCeiling);
        ClosedClaimReaders::Result<Record> claims = co_await readClosedOffThread<Record, record_fields::ClosedReading<Record>>(
            std::move(response), QString::fromUtf8(fetch.path));
        // The count includes refused claims, so it is what the server sent as objects, not what
        // the store keeps.
        log(QStringLiteral("✅ Successfully fetched %1 closed %2 claims")
                .arg(receivedCount(claims))
                .arg(QString::fromUtf8(fetch.lineName)));
        co_return claims;
    } catch (const std::exception &e) {
        warn(QString::fromUtf8(fetch.exceptionLine) + describe(e));
        // Fetches log and rethrow, unlike closes, so the caller decides what a failed list means.
        throw;
    }
}

// A member of the handed-in map, or the default when it is missing or null.
Json valueOr(const Json &map, const char *key, Json fallback)
{
    if (map.is_object()) {
        const auto it = map.find(key);
        if (it != map.end() && !it->is_null())
            return *it;
    }
    return fallback;
}

// The lists, the case manager and the closing data: the same members, in the
// same order, in both rebuilt close bodies.
void putClosingMembers(Json &body, const Json &map, const QString &closeComments, const QString &caseResult,
                       const QDateTime &closedAt)
{
    // Shared by both builders: case_open is always false and the close date always comes from
    // closedAt, whatever the map holds.
    const Json empty = "";
    for (const char *key : {"hospitals", "investigators", "triggers", "comments", "appointments", "documents_status"})
        body[key] = valueOr(map, key, Json::array());
    body["case_open"] = false;
    for (const char *key : {"csm_name", "csm_email", "csm_no"})
        body[key] = valueOr(map, key, empty);
    body["case_result"] = toUtf8(caseResult);
    body["case_close_date"] = toUtf8(StoredTime::write(closedAt));
    body["case_close__comments"] = toUtf8(closeComments);
}

// Used only in the health log: the first `count` members in the Json's own iteration order, each
// written as key: dumped value.
QString firstEntries(const Json &map, int count)
{
    QStringList parts;
    if (map.is_object()) {
        // Stops as soon as `count` entries are collected; a non-object map gives {}.
        for (auto it = map.begin(); it != map.end() && parts.size() < count; ++it)
            parts << toQString(it.key()) + QStringLiteral(": ") + text(it.value());
    }
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QString keyList(const Json &map)
{
    QStringList keys;
    if (map.is_object()) {
        for (auto it = map.begin(); it != map.end(); ++it)
            keys << toQString(it.key());
    }
    // Every key, in iteration order, for the log; a non-object gives [].
    return QLatin1Char('[') + keys.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// The claim number goes in as form_id, and the result and comments travel in the query next to any
// body.
QString closeUrl(const char *path, const QString &claimNumber, const QString &caseResult, const QString &comments)
{
    const QueryItems query{{QStringLiteral("form_id"), claimNumber},
                           {QStringLiteral("case_result"), caseResult},
                           {QStringLiteral("case_close__comments"), comments}};
    return ApiConfig::baseUrl() + QString::fromUtf8(path) + QLatin1Char('?') + QueryEncoding::formQuery(query);
}

// Content type and accept first, then the bearer when one is held.
QCoro::Task<HttpHeaders> rebuiltCloseHeaders()
{
    // Only Authorization is taken from the auth headers; anything else they carry is not sent with
    // an OD or MACT close.
    const HttpHeaders auth = co_await AuthService::getAuthHeaders();
    HttpHeaders headers{{QStringLiteral("Content-Type"), QStringLiteral("application/json")},
                        {QStringLiteral("Accept"), QStringLiteral("application/json")}};
    // Without a held bearer, the close goes out with only the two fixed headers.
    if (const auto bearer = headerValue(auth, QStringLiteral("Authorization")))
        headers.append({QStringLiteral("Authorization"), *bearer});
    co_return headers;
}

// Replaces the value of the first header whose name matches case-insensitively, or else appends
// one, so no second Content-Type is sent.
void setHeader(HttpHeaders &headers, const QString &name, const QString &value)
{
    for (auto &[key, current] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            current = value;
            return;
        }
    }
    headers.append({name, value});
}

// The close and reopen requests: a PUT with the query in `url` and, for a
// close, the claim's body.
QCoro::Task<HttpResponse> sendPut(QString url, HttpHeaders headers, std::optional<QByteArray> body)
{
    HttpRequest request;
    request.method = "PUT";
    request.url = std::move(url);
    request.headers = std::move(headers);
    request.body = std::move(body);
    co_return co_await HttpSender::send(std::move(request));
}

// A close as it went: the outcome, and what a dialog needs besides it.
struct SentClose {
    BackendAnswer::Outcome outcome;
    // The signed-in user may not close claims; nothing was sent.
    bool notAllowed = false;
    // The close date the body carried (OD and MACT); empty where the backend sets it.
    QString closeDate;
};

// What separates the OD close from the MACT one: the label that selects the MACT-only log lines,
// the log texts, the path and the body builder.
struct RebuiltClose {
    const char *label;       // "OD" / "MACT"
    const char *startLine;
    const char *path;
    const char *exceptionLine;
    Json (*buildBody)(const QString &claimNumber, const QString &closeComments, const QString &caseResult,
                      const Json &claimMap, const QDateTime &closedAt);
};

// OD and MACT share everything after the body is built.
QCoro::Task<SentClose> sendRebuiltClose(RebuiltClose kind, QString claimNumber, QString closeComments,
                                        QString caseResult, Json body)
{
    const QString label = QString::fromUtf8(kind.label);
    log(QString::fromUtf8(kind.startLine));
    log(QStringLiteral("Claim Number: ") + claimNumber);
    log(QStringLiteral("Case Result: ") + caseResult);
    const QString url = closeUrl(kind.path, claimNumber, caseResult, closeComments);
    // The label decides the extra logging: MACT logs its URL and comments here, its body sample
    // below and its 422 body before the shared switch.
    if (label == QLatin1String("MACT")) {
        log(QStringLiteral("Close MACT claim URL: ") + url);
        log(QStringLiteral("🔍 Full API URL with query params: ") + url);
        log(QStringLiteral("🔍 MACT Request details:"));
        log(QStringLiteral("  - Claim Number: ") + claimNumber);
        log(QStringLiteral("  - Case Result: ") + caseResult);
        log(QStringLiteral("  - Case Close Comments: ") + closeComments);
    }
    log(QStringLiteral("🔍 %1 Request Structure:").arg(label));
    log(QStringLiteral("  - Form ID: ") + claimNumber);
    log(QStringLiteral("  - Case result: ") + caseResult);
    log(QStringLiteral("  - Case close comments: ") + closeComments);
    // body.size() counts the top-level members of the rebuilt object.
    log(QStringLiteral("  - Request body fields: %1").arg(body.size()));

    // Headers are fetched after the body is built; a failure here is caught by closeRebuilt and
    // turned into an outcome by BackendAnswer::failed.
    HttpHeaders headers = co_await rebuiltCloseHeaders();
    log(QStringLiteral("Auth headers: ") + redactedHeaders(headers));

    const QByteArray json = dumpJson(body);
    // The serialized bytes are what is sent; the same bytes are measured and sampled in the logs
    // below.
    const HttpResponse response = co_await sendPut(url, headers, json);

    // Counted in UTF-16 characters after decoding, so for non-ASCII text it can differ from the
    // byte count of `json`.
    log(QStringLiteral("🔍 %1 Request body size: %2 characters").arg(label).arg(QString::fromUtf8(json).size()));
    log(QStringLiteral("🔍 %1 Request body keys: ").arg(label) + keyList(body));
    if (label == QLatin1String("MACT"))
        log(QStringLiteral("🔍 MACT Request body sample: ") + QString::fromUtf8(json).left(200) + QStringLiteral("..."));
    log(QStringLiteral("🔍 %1 Request headers sent: ").arg(label) + redactedHeaders(headers));
    log(QStringLiteral("Close %1 claim response status: %2").arg(label).arg(response.statusCode));
    log(QStringLiteral("Close %1 claim response headers: ").arg(label) + redactedHeaders(response.headers));
    log(QStringLiteral("🔍 %1 Request completed - Status: %2").arg(label).arg(response.statusCode));

    const QString bodyText = response.bodyExcerpt();
    // For MACT, a 422 body excerpt is warned here and then again through the switch's shared
    // validation line.
    if (label == QLatin1String("MACT") && response.statusCode == 422) {
        warn(QStringLiteral("❌ MACT Validation error details: ") + bodyText);
        warn(QStringLiteral("❌ MACT Validation error response length: %1").arg(response.body.size()));
    }
    SentClose sent;
    // Read back from the body, so a successful close reports the date putClosingMembers wrote from
    // closedAt.
    sent.closeDate = toQString(body.value("case_close_date", std::string()));
    // Success and the unknown flag come only from ofWrite; the status switch below only chooses
    // log lines.
    sent.outcome = BackendAnswer::ofWrite(response);
    const BackendAnswer::Outcome &outcome = sent.outcome;
    if (outcome.success) {
        log(QStringLiteral("✅ Successfully closed %1 claim: ").arg(label) + claimNumber);
        co_return sent;
    }
    switch (response.statusCode) {
    case 401:
        warn(QStringLiteral("❌ Authentication required - Check if user is logged in"));
        break;
    case 404:
        warn(QStringLiteral("❌ Case not found or close operation failed - Check claim number"));
        break;
    case 422:
        warn(QStringLiteral("❌ Validation error - Check request format"));
        if (label == QLatin1String("OD")) {
            warn(QStringLiteral("❌ OD Validation error response length: %1").arg(response.body.size()));
            // Parsed inside its own try, so an unreadable 422 body is logged raw instead of ending
            // the close with a throw.
            try {
                const Json details = parseJson(response.body);
                warn(QStringLiteral("❌ Error details: ") + text(details));
                if (details.is_object() && details.contains("detail"))
                    warn(QStringLiteral("❌ Validation detail: ") + text(details["detail"]));
                if (details.is_object() && details.contains("errors"))
                    warn(QStringLiteral("❌ Field errors: ") + text(details["errors"]));
            } catch (const std::exception &e) {
                warn(QStringLiteral("❌ Could not parse error response: ") + errorText(e));
                warn(QStringLiteral("❌ Raw error response: ") + bodyText);
            }
        }
        break;
    case 500:
        warn(QStringLiteral("❌ Server error - Check server logs"));
        break;
    default:
        warn(QStringLiteral("❌ Failed to close %1 claim: %2").arg(label).arg(response.statusCode));
        break;
    }
    // Every failure, whatever its status, ends with the reason ofWrite derived and returns the
    // outcome rather than throwing.
    warn(QStringLiteral("❌ Close %1 claim not confirmed: ").arg(label) + outcome.message);
    co_return sent;
}

// No request is made; success and unknown stay false, and closeWithAnswer reports notAllowed from
// the flag.
SentClose notPermitted()
{
    warn(QStringLiteral("❌ User does not have permission to close claims"));
    SentClose sent;
    sent.notAllowed = true;
    sent.outcome.message = QStringLiteral("You do not have permission to close claims");
    return sent;
}

// A close that threw becomes an outcome; whether it counts as unknown is left to
// BackendAnswer::failed.
SentClose failedClose(const std::exception &error)
{
    SentClose sent;
    sent.outcome = BackendAnswer::failed(error);
    return sent;
}

// Closing needs the right to close; the body is rebuilt only when it is held.
QCoro::Task<SentClose> closeRebuilt(RebuiltClose kind, QString claimNumber, QString closeComments,
                                    QString caseResult, Json claimMap)
{
    try {
        // Permission comes first: without it, no body is built, no headers are fetched and nothing
        // is sent.
        if (!co_await RoleBasedAuth::canCloseClaims())
            co_return notPermitted();
        // Clock::now() is read once here and becomes the body's case_close_date.
        Json body = kind.buildBody(claimNumber, closeComments, caseResult, claimMap, Clock::now());
        co_return co_await sendRebuiltClose(kind, claimNumber, closeComments, caseResult, std::move(body));
    } catch (const std::exception &e) {
        warn(QString::fromUtf8(kind.exceptionLine) + errorText(e));
        // Any std::exception from the check, the build or the send ends here as an outcome, not a
        // throw.
        co_return failedClose(e);
    }
}

// The motor line closes through the OD path and the TPP line through MACT; closeWithAnswer and the
// named close methods pick between these two.
const RebuiltClose kODClose{"OD", "=== CLOSE OD CLAIM ===", "/api/close-claim-od", "🔥 Exception in closeODClaim: ",
                            &ClaimService::buildODCloseBody};
const RebuiltClose kMACTClose{"MACT", "=== CLOSE MACT CLAIM ===", "/api/close-claim-mact",
                              "🔥 Exception in closeMACTClaim: ", &ClaimService::buildMACTCloseBody};

// The health body is the handed-in map unchanged; the backend sets the close date.
QCoro::Task<SentClose> closeHealth(QString claimNumber, QString closeComments, QString caseResult, Json claimMap)
{
    try {
        if (!co_await RoleBasedAuth::canCloseClaims())
            co_return notPermitted();
        log(QStringLiteral("=== CLOSE HEALTH CLAIM ==="));
        log(QStringLiteral("Claim Number: ") + claimNumber);
        log(QStringLiteral("Case Result: ") + caseResult);
        const QString url = closeUrl("/api/close-claim-health", claimNumber, caseResult, closeComments);
        HttpHeaders headers = co_await AuthService::getAuthHeaders();
        // Unlike the rebuilt closes, the auth headers are kept whole and only Content-Type is set,
        // replacing any value they carried.
        setHeader(headers, QStringLiteral("Content-Type"), QStringLiteral("application/json"));
        // The body is the caller's map as it stands, with no defaults filled in.
        const QByteArray json = dumpJson(claimMap);

        log(QStringLiteral("Close Health claim URL: ") + url);
        log(QStringLiteral("🔍 Health Request details:"));
        log(QStringLiteral("  - Claim Number: ") + claimNumber);
        log(QStringLiteral("  - Form ID (using claim number): ") + claimNumber);
        log(QStringLiteral("  - Case Result: ") + caseResult);
        log(QStringLiteral("  - Case Close Comments: ") + closeComments);
        log(QStringLiteral("🔍 Headers: ") + redactedHeaders(headers));
        log(QStringLiteral("🔍 Content-Type in headers: ")
            + headerValue(headers, QStringLiteral("Content-Type")).value_or(QString()));
        log(QStringLiteral("🔍 Request Body JSON: ") + utf8Excerpt(json));
        log(QStringLiteral("🔍 Claim Data Keys: ") + keyList(claimMap));
        log(QStringLiteral("🔍 Claim Data Sample: ") + firstEntries(claimMap, 5));

        // Sent with the headers as modified above; when the close fails, the response excerpt is
        // logged a second time below.
        const HttpResponse response = co_await sendPut(url, headers, json);
        log(QStringLiteral("📶 Response Status: %1").arg(response.statusCode));
        log(QStringLiteral("📄 Response Body: ") + response.bodyExcerpt());
        SentClose sent;
        // The one reading of a write's answer the three lines share: a page
        // from a proxy becomes a short text with its status, never the page.
        sent.outcome = BackendAnswer::ofWrite(response);
        if (sent.outcome.success) {
            log(QStringLiteral("✅ Health claim closed successfully"));
            co_return sent;
        }
        warn(QStringLiteral("❌ Failed to close Health claim: %1").arg(response.statusCode));
        warn(QStringLiteral("❌ Error Response: ") + response.bodyExcerpt());
        warn(QStringLiteral("❌ Reason: ") + sent.outcome.message);
        co_return sent;
    } catch (const std::exception &e) {
        warnException("closeHealthClaim", e);
        // Logged with its type; a close that threw still returns an outcome rather than
        // rethrowing.
        co_return failedClose(e);
    }
}
} // namespace

// A function-local static: created on first use and shared by every caller.
ClaimService &ClaimService::instance()
{
    static ClaimService service;
    return service;
}

QCoro::Task<ClosedClaimReaders::Result<HealthClaim>> ClaimService::fetchClosedHealthClaims()
{
    try {
        log(QStringLiteral("=== FETCH CLOSED HEALTH CLAIMS ==="));
        // Unlike the OD and MACT fetches, this one builds its own request: it has no collection
        // query but the same list ceiling, and its rows are read with RecordReading instead of
        // ClosedReading.
        const QString url = ApiConfig::baseUrl() + QStringLiteral("/api/fetch-close-health");
        log(QStringLiteral("🔗 URL: ") + url);
        HttpHeaders headers = co_await AuthService::getAuthHeaders();
        log(QStringLiteral("🔍 Headers: ") + redactedHeaders(headers));
        HttpRequest request = HttpRequest::get(url, std::move(headers));
        request.answerCeiling = kClaimListCeiling;
        HttpResponse response = co_await HttpSender::send(std::move(request));
        log(QStringLiteral("📶 Response Status: %1").arg(response.statusCode));
        log(QStringLiteral("📄 Response Body: ") + response.bodyExcerpt());
        ClosedClaimReaders::Result<HealthClaim> claims
            = co_await readClosedOffThread<HealthClaim, record_fields::RecordReading<HealthClaim>>(
                std::move(response), QStringLiteral("/api/fetch-close-health"));
        log(QStringLiteral("✅ Successfully fetched closed health claims"));
        co_return claims;
    } catch (const std::exception &e) {
        warn(QStringLiteral("🔥 Exception in fetchClosedHealthClaims: ") + describe(e));
        throw;
    }
}

QCoro::Task<ClosedClaimReaders::Result<MotorClaim>> ClaimService::fetchClosedODClaims()
{
    // Shares fetchClosedViaRestClient with the MACT fetch; only the texts and the record type
    // differ.
    return fetchClosedViaRestClient<MotorClaim>({"=== FETCH CLOSED OD CLAIMS ===", "/api/fetch-close-od", "OD",
                                     "🔥 Exception in fetchClosedODClaims: "});
}

QCoro::Task<ClosedClaimReaders::Result<TPPClaim>> ClaimService::fetchClosedMACTClaims()
{
    return fetchClosedViaRestClient<TPPClaim>({"=== FETCH CLOSED MACT CLAIMS ===", "/api/fetch-close-mact", "MACT",
                                     "🔥 Exception in fetchClosedMACTClaims: "});
}

QCoro::Task<ClaimService::Outcome> ClaimService::closeHealthClaim(QString claimNumber, QString closeComments,
                                                                  QString caseResult, Json claimMap)
{
    auto closing = closeHealth(std::move(claimNumber), std::move(closeComments), std::move(caseResult),
                               std::move(claimMap));
    // The permission flag and close date are dropped; only the outcome reaches the caller.
    co_return (co_await std::move(closing)).outcome;
}

QCoro::Task<ClaimService::CloseAnswer> ClaimService::closeWithAnswer(ClaimTypes line, QString claimNumber,
                                                                      QString closeComments, QString caseResult,
                                                                      Json claimMap)
{
    using Kind = CloseAnswer::Kind;
    // motor closes as OD; any line that is neither health nor motor closes as MACT.
    auto closing = line == ClaimTypes::health ? closeHealth(std::move(claimNumber), std::move(closeComments),
                                                            std::move(caseResult), std::move(claimMap))
                   : closeRebuilt(line == ClaimTypes::motor ? kODClose : kMACTClose, std::move(claimNumber),
                                  std::move(closeComments), std::move(caseResult), std::move(claimMap));
    const SentClose sent = co_await std::move(closing);
    CloseAnswer answer;
    answer.message = sent.outcome.message;
    // closeDate is set only for a confirmed close, and failure only for a refused or unknown one.
    if (sent.outcome.success) {
        answer.kind = Kind::closed;
        answer.closeDate = sent.closeDate;
    } else if (sent.notAllowed) {
        answer.kind = Kind::notAllowed;
    } else {
        // A close that may well have been done is never reported as refused.
        answer.kind = sent.outcome.unknown ? Kind::unknown : Kind::refused;
        // Example: going by BackendAnswer, a gateway's 502 gives Kind::unknown and a 404 gives
        // Kind::refused; either way the failure kind is passed on.
        answer.failure = sent.outcome.kind;
    }
    co_return answer;
}

QCoro::Task<ClaimService::Outcome> ClaimService::closeODClaim(QString claimNumber, QString closeComments,
                                                          QString caseResult, Json claimMap)
{
    auto closing = closeRebuilt(kODClose, std::move(claimNumber), std::move(closeComments), std::move(caseResult),
                                std::move(claimMap));
    co_return (co_await std::move(closing)).outcome;
}

QCoro::Task<ClaimService::Outcome> ClaimService::closeMotorClaim(QString claimNumber, QString closeComments,
                                                          QString caseResult, Json claimMap)
{
    // Motor is the OD close under another name.
    return closeODClaim(std::move(claimNumber), std::move(closeComments), std::move(caseResult), std::move(claimMap));
}

QCoro::Task<ClaimService::Outcome> ClaimService::closeMACTClaim(QString claimNumber, QString closeComments,
                                                          QString caseResult, Json claimMap)
{
    auto closing = closeRebuilt(kMACTClose, std::move(claimNumber), std::move(closeComments), std::move(caseResult),
                                std::move(claimMap));
    co_return (co_await std::move(closing)).outcome;
}

QCoro::Task<ClaimService::Outcome> ClaimService::closeTPPClaim(QString claimNumber, QString closeComments,
                                                          QString caseResult, Json claimMap)
{
    // TPP is the MACT close under another name.
    return closeMACTClaim(std::move(claimNumber), std::move(closeComments), std::move(caseResult), std::move(claimMap));
}

// Rebuilds the full motor claim from the handed-in map. _id and id are the claim number, claim_no
// falls back to it, and claim_of is always MOTOR. Every other member takes the map's value or a
// typed default ("", 0, 0.0 or false). Example: a map without insured_no, or with it null, sends
// insured_no 0.
Json ClaimService::buildODCloseBody(const QString &claimNumber, const QString &closeComments,
                                    const QString &caseResult, const Json &map, const QDateTime &closedAt)
{
    const Json number = toUtf8(claimNumber);
    const Json empty = "";
    Json body = Json::object();
    body["_id"] = number;
    body["id"] = number;
    body["claim_no"] = valueOr(map, "claim_no", number);
    body["claim_of"] = "MOTOR";
    for (const char *key : {"company", "case_type", "claim_type", "allocation_date", "intimation_date",
                            "intimation_time", "sub_product_name", "policy_no", "policy_start", "policy_end",
                            "insured_name", "insured_add", "insured_loc"})
        body[key] = valueOr(map, key, empty);
    body["insured_no"] = valueOr(map, "insured_no", 0);
    for (const char *key : {"vehicle_make", "vehicle_model", "iv_reg_no", "engine_no", "chassis_no", "date_of_loss",
                            "time_of_loss", "place_of_loss", "garage_name", "garage_loc", "garage_no", "driver_name",
                            "driver_no"})
        body[key] = valueOr(map, key, empty);
    for (const char *key : {"insured_tab", "driver_tab", "garage_tab", "spot_tab", "police_tab", "hospital_tab"})
        body[key] = valueOr(map, key, false);
    putClosingMembers(body, map, closeComments, caseResult, closedAt);
    body["vehicle_type"] = valueOr(map, "vehicle_type", empty);
    body["estimated_loss"] = valueOr(map, "estimated_loss", 0.0);
    body["case_progress"] = valueOr(map, "case_progress", 0);
    return body;
}

// The MACT counterpart: claim_of comes from the map rather than a fixed value, no id is sent, and
// the applicant, court and police members are added.
Json ClaimService::buildMACTCloseBody(const QString &claimNumber, const QString &closeComments,
                                      const QString &caseResult, const Json &map, const QDateTime &closedAt)
{
    const Json number = toUtf8(claimNumber);
    const Json empty = "";
    Json body = Json::object();
    body["_id"] = number;
    body["claim_of"] = valueOr(map, "claim_of", empty);
    body["claim_no"] = valueOr(map, "claim_no", number);
    for (const char *key : {"company", "mact_no"})
        body[key] = valueOr(map, key, empty);
    body["petition"] = valueOr(map, "petition", false);
    for (const char *key : {"petition_no", "court_loc", "iv_model", "iv_reg_no"})
        body[key] = valueOr(map, key, empty);
    // Example: a map with claim_type "TP" and no case_type sends case_type "TP"; a map with
    // neither sends an empty string.
    body["case_type"] = valueOr(map, "case_type", valueOr(map, "claim_type", empty));
    for (const char *key : {"allocation_date", "applicant_name", "applicant_add", "applicant_loc"})
        body[key] = valueOr(map, key, empty);
    body["applicant_no"] = valueOr(map, "applicant_no", 0);
    for (const char *key : {"insured_name", "insured_add", "insured_loc"})
        body[key] = valueOr(map, key, empty);
    body["insured_no"] = valueOr(map, "insured_no", 0);
    for (const char *key : {"driver_name", "driver_add", "driver_loc"})
        body[key] = valueOr(map, key, empty);
    body["driver_no"] = valueOr(map, "driver_no", 0);
    for (const char *key : {"driver_dob", "dl_no", "police_station", "police_station_loc", "fir_no", "fir_date",
                            "accident_date"})
        body[key] = valueOr(map, key, empty);
    body["delay"] = valueOr(map, "delay", 0);
    for (const char *key : {"cs_status", "accused_name"})
        body[key] = valueOr(map, key, empty);
    for (const char *key : {"insured_tab", "driver_tab", "garage_tab", "spot_tab", "police_tab", "hospital_tab",
                            "applicant_tab", "court_tab"})
        body[key] = valueOr(map, key, false);
    putClosingMembers(body, map, closeComments, caseResult, closedAt);
    body["insured_value"] = valueOr(map, "insured_value", empty);
    body["total_claim_amount"] = valueOr(map, "total_claim_amount", 0.0);
    body["case_progress"] = valueOr(map, "case_progress", 0);
    return body;
}

// Reopens by PUT with no body; the form id and the comment travel in the query.
QCoro::Task<ClaimService::Outcome> ClaimService::reopenClaim(ClaimTypes claimType, QString claimNumber, QString reopenComment,
                                        StillShown stillShown, RouteReplacer replaceRoute)
{
    try {
        log(QStringLiteral("=== REOPEN CLAIM ==="));
        log(QStringLiteral("Claim Type: ") + toString(claimType));
        log(QStringLiteral("Claim Number: ") + claimNumber);
        log(QStringLiteral("Reopen Comment: ") + reopenComment);
        // Health is the default: any claim type other than tpp or motor reopens through the health
        // path.
        QString path = QStringLiteral("/api/reopen-claim-health");
        if (claimType == ClaimTypes::tpp)
            path = QStringLiteral("/api/reopen-claim-mact");
        else if (claimType == ClaimTypes::motor)
            path = QStringLiteral("/api/reopen-claim-od");
        const QueryItems query{{QStringLiteral("form_id"), claimNumber},
                               {QStringLiteral("reopen_comments"), reopenComment}};
        const QString url = ApiConfig::baseUrl() + path + QLatin1Char('?') + QueryEncoding::formQuery(query);
        log(QStringLiteral("Reopen claim URL: ") + url);
        log(QStringLiteral("🔍 Full API URL with query params: ") + url);
        log(QStringLiteral("🔍 Reopen Request details:"));
        log(QStringLiteral("  - Claim Type: ") + toString(claimType));
        log(QStringLiteral("  - Claim Number: ") + claimNumber);
        log(QStringLiteral("  - Reopen Comment: ") + reopenComment);

        HttpHeaders headers = co_await AuthService::getAuthHeaders();
        setHeader(headers, QStringLiteral("Content-Type"), QStringLiteral("application/json"));
        log(QStringLiteral("🔍 Headers: ") + redactedHeaders(headers));
        log(QStringLiteral("🔍 Content-Type in headers: ")
            + headerValue(headers, QStringLiteral("Content-Type")).value_or(QString()));

        auto reopening = sendPut(url, std::move(headers), std::nullopt);
        const HttpResponse response = co_await std::move(reopening);
        log(QStringLiteral("📶 Response Status: %1").arg(response.statusCode));
        log(QStringLiteral("📄 Response Body: ") + response.bodyExcerpt());
        const Outcome outcome = BackendAnswer::ofWrite(response);
        // A failed reopen returns before any navigation, so no route is replaced.
        if (!outcome.success) {
            warn(QStringLiteral("❌ Failed to reopen claim: ") + outcome.message);
            co_return outcome;
        }

        // Only a dialog that is still shown may navigate: a closed one is gone or hidden.
        if (stillShown && stillShown() && replaceRoute) {
            // Motor, the default, goes to the motor list and TPP to its own; health also passes
            // isHealth true.
            QString route = QStringLiteral("/motor_closed_cases");
            QVariantMap arguments;
            if (claimType == ClaimTypes::tpp) {
                route = QStringLiteral("/tpp_closed_cases");
            } else if (claimType == ClaimTypes::health) {
                route = QStringLiteral("/health_closed_cases");
                arguments.insert(QStringLiteral("isHealth"), true);
            }
            replaceRoute(route, arguments);
        }
        log(QStringLiteral("✅ Claim reopened successfully"));
        co_return outcome;
    } catch (const std::exception &e) {
        warnException("reopenClaim", e);
        // Any std::exception becomes an outcome through BackendAnswer::failed, so reopenClaim does
        // not rethrow it.
        co_return BackendAnswer::failed(e);
    }
}
