#pragma once

#include "platform/http_sender.h"

#include <QString>

#include <qcoro/qcorotask.h>

// The duplicate checks of the intake forms: has a claim already got this
// claim number, name or registration? One GET per check with a single query
// parameter and the signed-in user's bearer set, and the readings of its
// three answer shapes.
struct DuplicateCheckService {
    // What the backend answers with.
    enum class AnswerShape {
        boolean,   // JSON true or false (the claim-number check)
        claimText, // the number of the claim holding the value as JSON text, else null
        anyValue,  // any JSON value naming the claim; null or "" for none
    };

    struct Answer {
        enum class Kind {
            found,    // `claimNumber` holds the value (may be empty)
            notFound, // the backend says no
            unusable, // no answer, another status or an unreadable body
        };
        Kind kind = Kind::unusable;
        QString claimNumber;
        // Why it is unusable, for the log; empty when nothing is worth logging.
        QString problem;
        bool operator==(const Answer &) const = default;
    };

    // The claim-number check (a yes/no answer; the backend reads the number
    // under "vehicle_number").
    static constexpr const char *kClaimNumberPath = "/api/check-claim-no-exists";
    static constexpr const char *kClaimNumberParameter = "vehicle_number";

    // GET base URL + path + "?" + parameter=value, the value URI-component
    // encoded ("A & B" -> A%20%26%20B), read as `shape`. Never throws: no
    // connection is an unusable answer with the failure's text.
    static QCoro::Task<Answer> check(AnswerShape shape, QString path, QString parameter, QString value);

    // The request alone: any status is returned; a connection failure throws.
    static QCoro::Task<HttpResponse> ask(QString path, QString parameter, QString value);

    // Reads one answer; never throws.
    static Answer read(AnswerShape shape, const HttpResponse &response);
};
