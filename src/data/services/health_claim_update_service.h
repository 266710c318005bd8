#pragma once

#include "core/utils/json.h"
#include "data/models/health_claim.h"
#include "platform/http_sender.h"

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

// The one request that writes a health claim's own data: the whole record
// by PUT to "/api/update-form-health". The builders take the record with
// the change already applied; no body carries "investigator_dict", so the
// backend keeps its own.
struct HealthClaimUpdateService {
    enum class Body {
        standard,          // "id", the map form, root provider fields recomputed
        otherConsultation, // the standard body without "id"
        addHospital,       // the map form and "updated_at"
    };

    // "NA" when the list has no rows, its first row lacks the cell or holds
    // null there; otherwise the cell as text (an empty cell stays empty).
    static QString safeGet(const ClaimRows &rows, int cell);

    // The record's root provider fields as the standard body sends them (the
    // first row's cells, "NA" where missing, the number 0): what the backend
    // holds after an accepted write, so a later body never sends older ones.
    static void settleRootFields(HealthClaim &record);

    static Json standardBody(const HealthClaim &record);
    static Json otherConsultationBody(const HealthClaim &record);
    static Json addHospitalBody(const HealthClaim &record, const QDateTime &now);
    static Json body(Body kind, const HealthClaim &record);

    // Sends the body for `claimNumber` with the signed-in bearer, within 60
    // seconds. Without a token it sends nothing and throws "Exception:
    // Authentication token not found".
    static QCoro::Task<HttpResponse> send(QString claimNumber, Json body, Body kind);

    // prefix + status + " - " + body: what a refused write reports.
    static QString failureText(const QString &prefix, const HttpResponse &response);
};
