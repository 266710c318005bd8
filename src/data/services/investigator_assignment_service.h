#pragma once

#include <QSet>
#include <QStringList>

#include "core/utils/json.h"
#include "platform/http_sender.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

// Gives a claim's investigation tabs their investigators: the assign and
// reassign requests (query parameters only, no body, no time limit, the
// signed-in user's bearer set) and the assignment step that the submission
// dialogs run after posting a new claim.
struct InvestigatorAssignmentService {
    using WarningCallback = std::function<void(const QString &)>;

    // The line of business the backend files a case type under:
    // "MOTOR", "HEALTH", or "MACT" for anything else.
    static QString caseOfForCaseType(const QString &caseType);

    // PUT /api/assign-investigator-to-tab (assigned_by "Admin"). Any status
    // is returned; a connection failure throws.
    static QCoro::Task<HttpResponse> assign(QString formId, QString investigatorName, QString tabName, QString caseOf);
    // PUT /api/reassign-investigator-tab (changed_by "Admin").
    static QCoro::Task<HttpResponse> reassign(QString formId, QString oldInvestigator, QString newInvestigator,
                                              QString tabName, QString caseOf);

    // How the backend took one tab's request, by the one rule of writes
    // (BackendAnswer::ofWrite, BackendAnswer::failed), with what a refusal is
    // reported with.
    struct TabAnswer {
        bool accepted = false;
        // Not taken, but the backend may have done it all the same (no
        // answer in time, a line broken before the answer was whole, a
        // 502/504, an unreadable 2xx: BackendAnswer::unknownOutcome).
        bool unknown = false;
        int status = 0;
        QString body; // the answer's body as text
        // Why it failed in the one rule's words ("The server answered with
        // status 504", "The server did not answer in time").
        QString reason;
        // The error of a request that got no answer; empty when one came.
        QString failure;
    };
    // The two requests above, judged; they never throw.
    static QCoro::Task<TabAnswer> assignTab(QString formId, QString investigatorName, QString tabName,
                                            QString caseOf);
    static QCoro::Task<TabAnswer> reassignTab(QString formId, QString oldInvestigator, QString newInvestigator,
                                              QString tabName, QString caseOf);

    // What an assignment run did: the rows the backend accepted (by rowKey)
    // and a text per failure.
    struct Report {
        QSet<QString> assigned;
        // Rows whose request went out with no knowable outcome.
        QSet<QString> unknown;
        QStringList failures;
    };
    static QString rowKey(const QString &tab, const QString &name);

    // One assign request per chosen tab of `formData` ("claim_no" and the
    // "investigators" rows), one after another, skipping the rows in
    // `alreadyAssigned` (a retry repeats only what failed). An assignment
    // succeeds by the one rule of writes (BackendAnswer::ofWrite). Rows of
    // an earlier run whose outcome is `unknown` are settled first by reading
    // the claim's rows from its line's open list: one it holds counts as
    // assigned, one it lacks is sent again, and while the claim cannot be
    // read they stay unknown and are not sent. Never throws: each refused,
    // failed or unknown row, and a malformed form, goes to `onWarning` and
    // into the report's failures, and the next row is still sent.
    static QCoro::Task<Report> assignFromForm(Json formData, QString caseType, WarningCallback onWarning,
                                              QSet<QString> alreadyAssigned = {}, QSet<QString> unknown = {});
    // The rows (by rowKey) the backend holds for the claim, read from its
    // line's open list; throws when the list cannot be read or lacks it.
    static QCoro::Task<QSet<QString>> heldRows(QString claimNumber, QString caseOf);
};
