#pragma once

#include "core/exceptions/app_exception.h"
#include "core/exceptions/failure_kind.h"
#include "core/utils/json.h"
#include "platform/http_sender.h"

#include <QString>

#include <exception>

// How large a claim (or activity) list answer may grow once inflated: room for 50,000
// claims of the largest line (a full demo claim is under 3 KB as JSON; 4 KB
// each leaves room for longer texts).
inline constexpr qint64 kClaimListCeiling = qint64(200) << 20; // 50,000 x about 4.2 KB

// The two rules every backend answer is read by, so that no service reports
// a failure as success or an error page as an empty list.
struct BackendAnswer {
    struct Outcome {
        bool success = false;
        // A failure whose outcome nobody knows: the request went out and its
        // answer never came whole (see unknownOutcome). The write may have
        // been done; nothing may be decided on a guess.
        bool unknown = false;
        // What went wrong, for a failure.
        FailureKind kind = FailureKind::Other;
        // The status of a failing answer, 0 when there was none.
        int status = 0;
        // The server's own words when it gave any ("message", else "error" or
        // "detail"); for a failure without them, what went wrong.
        QString message;
        // The decoded object, when the body was one.
        Json body;
    };

    // A write succeeded when the answer is 2xx, its body is a JSON object and
    // its "success" is not false. An HTML page answered 200 by a proxy, an
    // empty body and a 200 with "success": false are failures; the first two
    // and a gateway's 502 or 504 are failures of unknown outcome.
    static Outcome ofWrite(const HttpResponse &response);

    // The one rule for whether a write that failed may still have been done
    // on the backend. Unknown: the request went out and then no answer came
    // within its deadline, the line broke before the answer was whole (or
    // the application ended it), a gateway answered 502 or 504 (whether or
    // not its body can be read), or a 2xx answer cannot be read, breaks off
    // or passes its ceiling. A refused connection, any other 4xx/5xx and
    // "success": false are refusals: nothing was done. `status` is the
    // answer's, 0 when none came.
    static bool unknownOutcome(FailureKind kind, int status);

    // The decoded body of a read. A 401 throws AuthenticationException, any
    // other status outside 2xx ServerException, both with the server's
    // message; a 2xx body that is not JSON throws DataException.
    static Json ofRead(const HttpResponse &response);

    // What a 2xx answer that cannot be read as JSON was: "The server answered
    // unexpectedly (HTTP 200, a web page instead of data)", "…, not JSON)" or
    // "…, an empty answer)".
    static QString unreadable(const HttpResponse &response);
    // The DataException for a 2xx answer that could not be read; `found` is
    // the parser's failure kind (TooDeep says so in the text and the kind).
    static DataException unreadableError(const HttpResponse &response, FailureKind found);

    // The server's message in a failed answer, else "The server answered with
    // status N" (an unreadable 2xx: "The server answered unexpectedly").
    static QString failureMessage(const HttpResponse &response);
    // The "message", "error" or "detail" text of a decoded object, if any.
    static QString messageOf(const Json &body);

    // What a user is told about a request that failed before any answer: "No
    // internet connection" for a lost connection, "The server did not answer
    // in time" for a missed deadline, an AppException's message, else the text.
    static QString failureText(const std::exception &error);
    // A write that ended without a whole answer, as an outcome (unknown by
    // unknownOutcome).
    static Outcome failed(const std::exception &error);
};
