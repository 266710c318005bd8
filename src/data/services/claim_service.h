#pragma once

#include "core/enums/claim_types.h"
#include "core/utils/json.h"
#include "data/models/closed_claim_readers.h"
#include "data/services/backend_answer.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>

// The end of a claim's life on the backend: the closed claims of each line,
// closing an open claim and reopening a closed one. The fetches pass every
// failure on; the writes answer an outcome with the message to show.
class ClaimService {
public:
    using Outcome = BackendAnswer::Outcome;

    // How the backend answered a close, for a dialog that shows it.
    struct CloseAnswer {
        enum class Kind {
            closed,     // a 2xx JSON object whose "success" is not false
            refused,    // a refusal (BackendAnswer): nothing was done
            unknown,    // closed or not, nobody knows (BackendAnswer's `unknown`: no answer in
                        // time, a broken line, a gateway's 502/504, a 2xx that cannot be read)
            notAllowed, // the signed-in user may not close claims; nothing was sent
        };
        Kind kind = Kind::refused;
        // The server's message, else BackendAnswer's words for what went
        // wrong ("No internet connection", "The server answered with status
        // 502"), as the motor and TPP closings give them. A claim page's
        // editor words an unknown outcome in full once it has read the claim again.
        QString message;
        // For a closed claim, the close date the request itself wrote (the OD
        // and MACT bodies carry one); empty where the backend sets its own.
        QString closeDate;
        // What went wrong when it was not closed (BackendAnswer's kind).
        FailureKind failure = FailureKind::Other;
    };

    // Replaces the caller's current route (the reopen dialog's) by a named route.
    using RouteReplacer = std::function<void(const QString &route, const QVariantMap &arguments)>;

    static ClaimService &instance();

    // Closed claims read straight from the answer's bytes off the GUI
    // thread, health claims by their own rules and the others by the claim
    // store's stricter ones (ClosedClaimReaders). Elements that are not
    // objects are skipped and logged; a claim the rules refuse is left out
    // with its reason. A failed fetch throws as MongoService's do; it never
    // reads as an empty list.
    QCoro::Task<ClosedClaimReaders::Result<HealthClaim>> fetchClosedHealthClaims();
    QCoro::Task<ClosedClaimReaders::Result<MotorClaim>> fetchClosedODClaims();
    QCoro::Task<ClosedClaimReaders::Result<TPPClaim>> fetchClosedMACTClaims();

    // Success when the backend closed the claim (BackendAnswer::ofWrite),
    // else the message to show. Sends nothing when the signed-in user may not
    // close claims. Never throws.
    QCoro::Task<Outcome> closeHealthClaim(QString claimNumber, QString closeComments, QString caseResult, Json claimMap);
    // The close of a claim of `line` (the same requests as below) answered
    // in full, for a dialog that tells a refusal from an answer that cannot
    // say whether the claim was closed. Never throws.
    QCoro::Task<CloseAnswer> closeWithAnswer(ClaimTypes line, QString claimNumber, QString closeComments,
                                             QString caseResult, Json claimMap);
    QCoro::Task<Outcome> closeODClaim(QString claimNumber, QString closeComments, QString caseResult, Json claimMap);
    QCoro::Task<Outcome> closeMotorClaim(QString claimNumber, QString closeComments, QString caseResult, Json claimMap);
    QCoro::Task<Outcome> closeMACTClaim(QString claimNumber, QString closeComments, QString caseResult, Json claimMap);
    QCoro::Task<Outcome> closeTPPClaim(QString claimNumber, QString closeComments, QString caseResult, Json claimMap);

    // Whether the screen that asked (the reopen dialog) is still shown.
    using StillShown = std::function<bool()>;

    // PUT reopen-claim-<line> with the query only. On success, while
    // `stillShown` answers true, `replaceRoute` gets the line's closed-cases
    // route. The outcome carries the server's message for a failure, which a
    // screen shows in red. Never throws.
    QCoro::Task<Outcome> reopenClaim(ClaimTypes claimType, QString claimNumber, QString reopenComment,
                              StillShown stillShown, RouteReplacer replaceRoute);

    // The close bodies of OD (53 members) and MACT (58 members) claims,
    // rebuilt from the record's map form with the closing data.
    static Json buildODCloseBody(const QString &claimNumber, const QString &closeComments, const QString &caseResult,
                                 const Json &claimMap, const QDateTime &closedAt);
    static Json buildMACTCloseBody(const QString &claimNumber, const QString &closeComments,
                                   const QString &caseResult, const Json &claimMap, const QDateTime &closedAt);

private:
    ClaimService() = default;
};
