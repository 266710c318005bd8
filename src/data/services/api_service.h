#pragma once

#include "core/utils/json.h"
#include "data/models/activity_log.h"
#include "platform/http_sender.h"
#include "platform/query_encoding.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The shared REST client: requests that carry the signed-in user's bearer
// set, the reading of answers into JSON or an error map, and the three
// activity-log lists. A 401 answer to the current token ends the session
// (AuthService watches every answer).
struct ApiService {
    // "Accept" and "Content-Type" "application/json": the set of requests that
    // carry no token (sign-in, registration).
    static HttpHeaders plainJsonHeaders();

    // GET AuthService::baseUrl() + path with the bearer set. Given query
    // parameters replace any query the path holds; values are form-encoded in
    // the given order. Any status is returned; a refused connection raises the
    // "No internet connection" notice and is passed on. An answer larger
    // than `answerCeiling` (inflated) fails as too large while it arrives.
    static QCoro::Task<HttpResponse> authenticatedGet(QString path,
                                                      std::optional<QueryItems> queryParameters = std::nullopt,
                                                      qint64 answerCeiling = AnswerCeiling::standard);
    // POST of the body as JSON text with the bearer set. Any status is
    // returned. `noDeadline`: wait as long as the server takes.
    static QCoro::Task<HttpResponse> authenticatedPost(QString path, Json body, bool noDeadline = false);

    // 2xx: the decoded body. Otherwise (or an unreadable 2xx body) an error map
    // {"error", "details", "status_code"[, "body"]}.
    static Json handleResponse(const HttpResponse &response);
    // True for an object holding the key "error", whatever its value.
    static bool isErrorResponse(const Json &value);
    // The text under "error", or "Unknown error occurred". Throws a
    // DataException when "error" holds something other than text.
    static QString getErrorMessage(const Json &value);

    // The activity-log answers, read on a worker thread (a big book's log
    // has hundreds of thousands of rows; see ActivityLogReader). A status
    // other than 200 fails with "Exception: Failed to fetch <line> logs:
    // <status>", an unreadable answer with a "FormatException: "; every
    // failure is logged and passed on.
    static QCoro::Task<ActivityLog> fetchHealthLogs();
    static QCoro::Task<ActivityLog> fetchMotorLogs();
    static QCoro::Task<ActivityLog> fetchMACTLogs();
};
