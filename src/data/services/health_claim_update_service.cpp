/*
 * Builds the JSON bodies that write a health claim and sends them by PUT, one body per Body kind.
 * standardBody starts from "id", merges the record's map form over it and then writes the root
 * provider fields taken from the first row of each provider list. otherConsultationBody is that
 * body without "id", and addHospitalBody is the bare map form stamped with "updated_at".
 * settleRootFields uses the same kRootFields table as putRootFields, so after an accepted write
 * the record holds what the standard body sent. send adds the bearer token and a 60-second
 * deadline and returns any status for the caller to judge.
 */
#include "data/services/health_claim_update_service.h"

#include "core/exceptions/text_exception.h"
#include "core/utils/logging.h"
#include "core/utils/stored_time.h"
#include "data/services/api_config.h"
#include "data/services/auth_service.h"
#include "platform/clock.h"
#include "platform/query_encoding.h"

#include <chrono>

namespace {

// Turned into the request's timer by Clock::interval in send.
constexpr std::chrono::seconds kDeadline{60};

// The first entry of a provider list, kept flat at the record's top level.
struct RootFields {
    // The provider list whose first row supplies the values; the four texts below are the JSON
    // keys written at the body's top level.
    ClaimRows HealthClaim::*list;
    const char *name;
    const char *address;
    const char *location;
    const char *number;
    // Where the record keeps them; the hospital's are not part of the record.
    QString HealthClaim::*nameField = nullptr;
    QString HealthClaim::*addressField = nullptr;
    QString HealthClaim::*locationField = nullptr;
    qint64 HealthClaim::*numberField = nullptr;
};

using H = HealthClaim;
// One entry per provider list, with hospital last and without record fields.
const RootFields kRootFields[] = {
    {&H::pharmacy, "pharmacy_name", "pharmacy_add", "pharmacy_loc", "pharmacy_no", &H::pharmacy_name,
     &H::pharmacy_add, &H::pharmacy_loc, &H::pharmacy_no},
    {&H::pathology, "pathologylab_name", "pathologylab_add", "pathologylab_loc", "pathologylab_no",
     &H::pathologylab_name, &H::pathologylab_add, &H::pathologylab_loc, &H::pathologylab_no},
    {&H::radiology, "radiologylab_name", "radiologylab_add", "radiologylab_loc", "radiologylab_no",
     &H::radiologylab_name, &H::radiologylab_add, &H::radiologylab_loc, &H::radiologylab_no},
    {&H::occupation, "occupation_of_patient", "occupation_add", "occupation_loc", "occupation_no",
     &H::occupation_of_patient, &H::occupation_add, &H::occupation_loc, &H::occupation_no},
    {&H::hospitals, "hospital_name", "hospital_add", "hospital_loc", "hospital_no"},
};

// Writes the root fields of every list; keys of the map form keep their
// place, the hospital keys (not in the map form) go to the end.
void putRootFields(Json &body, const HealthClaim &record)
{
    // Cells 0, 1 and 2 of the first row become name, address and location. A pharmacy list whose
    // first row is ["City Pharma", null] gives "City Pharma", then "NA" for the null cell, then
    // "NA" for the missing third cell. The number is always 0, whatever the row holds.
    for (const RootFields &root : kRootFields) {
        const ClaimRows &rows = record.*(root.list);
        body[root.name] = toUtf8(HealthClaimUpdateService::safeGet(rows, 0));
        body[root.address] = toUtf8(HealthClaimUpdateService::safeGet(rows, 1));
        body[root.location] = toUtf8(HealthClaimUpdateService::safeGet(rows, 2));
        body[root.number] = 0;
    }
}

} // namespace

void HealthClaimUpdateService::settleRootFields(HealthClaim &record)
{
    for (const RootFields &root : kRootFields) {
        // The hospital entry has no record fields to settle.
        if (!root.nameField)
            continue;
        const ClaimRows &rows = record.*(root.list);
        record.*(root.nameField) = safeGet(rows, 0);
        record.*(root.addressField) = safeGet(rows, 1);
        record.*(root.locationField) = safeGet(rows, 2);
        record.*(root.numberField) = 0;
    }
}

QString HealthClaimUpdateService::safeGet(const ClaimRows &rows, int cell)
{
    // Empty list, a first row that is not an array, a cell index past the row's end and a null
    // cell all give this same "NA".
    const QString na = QStringLiteral("NA");
    if (rows.isEmpty())
        return na;
    const Json &first = rows.first();
    if (!first.is_array() || cell >= static_cast<int>(first.size()) || first[cell].is_null())
        return na;
    // An empty text cell comes back empty here, not as "NA": only null or missing cells are
    // replaced.
    return RowCells::text(first, cell);
}

Json HealthClaimUpdateService::standardBody(const HealthClaim &record)
{
    Json body = Json::object();
    // Written first, so a key "id" in the map form would replace it in the merge below.
    body["id"] = toUtf8(record.claim_no);
    Json map = record.toMap();
    for (auto &[key, value] : map.items())
        body[key] = std::move(value);
    // Runs after the merge, so the values derived from the lists replace whatever the map form
    // held under the same keys.
    putRootFields(body, record);
    return body;
}

Json HealthClaimUpdateService::otherConsultationBody(const HealthClaim &record)
{
    Json body = standardBody(record);
    // Everything else, the recomputed root fields included, is the same as the standard body.
    body.erase("id");
    return body;
}

Json HealthClaimUpdateService::addHospitalBody(const HealthClaim &record, const QDateTime &now)
{
    // Neither "id" nor recomputed root fields: the root keys carry whatever toMap holds.
    Json body = record.toMap();
    // `now` is a parameter so that body() supplies Clock::now() and a caller can pass a fixed
    // time.
    body["updated_at"] = toUtf8(StoredTime::write(now));
    return body;
}

Json HealthClaimUpdateService::body(Body kind, const HealthClaim &record)
{
    // Standard only breaks out, so the return after the switch also covers any value the switch
    // does not list.
    switch (kind) {
    case Body::otherConsultation: return otherConsultationBody(record);
    case Body::addHospital: return addHospitalBody(record, Clock::now());
    case Body::standard: break;
    }
    return standardBody(record);
}

QCoro::Task<HttpResponse> HealthClaimUpdateService::send(QString claimNumber, Json body, Body kind)
{
    // Checked before anything is built, so a missing or empty token sends no request.
    const std::optional<QString> token = co_await AuthService::getToken();
    if (!token || token->isEmpty())
        throw TextException::withMessage(QStringLiteral("Authentication token not found"));

    HttpHeaders headers{{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
    // Only the add-hospital write asks for a JSON answer explicitly.
    if (kind == Body::addHospital)
        headers.append({QStringLiteral("Accept"), QStringLiteral("application/json")});
    headers.append({QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *token});

    // The claim number is form-encoded into the form_id query item, and `body` goes as the JSON
    // payload.
    HttpRequest request = HttpRequest::withJson(
        "PUT",
        ApiConfig::baseUrl() + QStringLiteral("/api/update-form-health?form_id=")
            + QueryEncoding::formComponent(claimNumber),
        std::move(headers), body);
    // The claim's write queue waits on this answer: never wait for ever.
    request.timeout = Clock::interval(kDeadline);
    // body.size() is the count of top-level keys, not of bytes.
    qCInfo(lcClaims).noquote() << "Updating health claim" << claimNumber << "with" << body.size() << "keys";
    const HttpResponse response = co_await HttpSender::send(std::move(request));
    // The status is only logged here; refusals are judged by the caller, for instance with
    // failureText.
    qCInfo(lcClaims).noquote() << "Health claim update answered" << response.statusCode;
    co_return response;
}


// Prefix "Update failed: ", status 422 and body "bad" give "Update failed: 422 - bad".
QString HealthClaimUpdateService::failureText(const QString &prefix, const HttpResponse &response)
{
    return prefix + QString::number(response.statusCode) + QStringLiteral(" - ") + response.bodyText();
}
