#pragma once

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

    // One assign request per chosen tab of `formData` ("claim_no" and the
    // "investigators" rows), one after another. Never fails: each refused or
    // failed row, and a malformed form, goes to `onWarning` with its text and
    // the next row is still sent.
    static QCoro::Task<> assignFromForm(Json formData, QString caseType, WarningCallback onWarning);
};
