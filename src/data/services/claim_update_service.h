#pragma once

#include "core/utils/json.h"
#include "platform/http_sender.h"

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <map>
#include <string>
#include <vector>

// The one request that writes an OD or TPP claim's own data: PUT to the
// line's update address with a body rebuilt from the record's map form.
// Each writer sends the same values in a key order of its own, so a writer
// is a table (its keys in order and the few values it sets itself), not code.
struct ClaimUpdateService {
    enum class Writer {
        odFieldEdit,
        odTriggerChange,
        odHospitalEdit,
        odHospitalAdd,
        mactFieldEdit,
        mactTriggerChange,
        mactHospitalEdit,
        mactHospitalAdd,
    };

    struct Table {
        // The address after the base, without the query.
        QString path;
        // The body's keys in order; each takes the map form's value unless
        // `fixed` or the flags below say otherwise.
        std::vector<std::string> keys;
        // Values the writer sets whatever the record holds ("claim_of").
        std::map<std::string, Json> fixed;
        // Every tab-completion flag ("..._tab") is sent false.
        bool tabFlagsFalse = false;
        // "updated_at": the local time of sending, with microseconds.
        bool stampsUpdatedAt = false;
        bool sendsAccept = true;
        // An empty 204 ("done, nothing to say") counts as success (the claim
        // editor's one success rule reads it).
        bool acceptsNoContent = false;
    };

    static const Table &table(Writer writer);

    // The body from a map form (the change already applied). A key the map
    // form lacks throws DataException naming it.
    static Json body(const Table &table, const Json &mapForm, const QDateTime &now);
    static Json body(Writer writer, const Json &mapForm);

    // Sends `body` for `claimNumber` with the signed-in bearer, within the
    // deadline the claim's write queue relies on. Without a token nothing is
    // sent and "Exception: Authentication token not found" is thrown.
    static QCoro::Task<HttpResponse> send(Writer writer, QString claimNumber, Json body);

    // Whether a token is held: a write that needs one is not even queued without it.
    static QCoro::Task<bool> signedIn();

    // prefix + status + " - " + body: what a refused write reports.
    static QString failureText(const QString &prefix, const HttpResponse &response);
};
