#pragma once

#include "data/models/claim_rows.h"

#include <QString>

#include <qcoro/qcorotask.h>

// The appointments of one claim, asked with the deployment's fixed
// appointment token (never the signed-in user's).
struct AppointmentService {
    // GET "/api/get-appointments" with `form_id` and `case_of`. A 200 answer
    // gives its "appointments" list (empty when the answer holds none); any
    // other status fails with "Refresh API error: <status>", an unreadable
    // body with the reader's error.
    static QCoro::Task<ClaimRows> fetchAppointments(QString formId, QString caseOf);
};
