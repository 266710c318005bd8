/*
 * Builds and sends the PUT bodies that update an existing OD or MACT claim. Each Writer selects a
 * Table holding a path, a key order and rules: fixed values, tab flags forced false, a stamped
 * "updated_at" and whether Accept is sent. body walks the table's keys and fills each one from a
 * rule or from the claim's map form, throwing on a key the map lacks. send then PUTs that body
 * with the bearer token under a 60-second deadline and returns the raw response for the caller to
 * judge. The tables are built once, as function-local statics, on first use.
 */
#include "data/services/claim_update_service.h"

#include "core/exceptions/app_exception.h"
#include "core/exceptions/text_exception.h"
#include "core/utils/logging.h"
#include "core/utils/stored_time.h"
#include "data/services/api_config.h"
#include "data/services/auth_service.h"
#include "data/models/mact_claim.h"
#include "platform/clock.h"
#include "platform/query_encoding.h"

#include <chrono>

namespace {

// The time send allows for an update's answer, set as the request timeout.
constexpr std::chrono::seconds kDeadline{60};

using Keys = std::vector<std::string>;

// The OD body's keys in their standard order: the map form without
// "investigator_dict" and "final_progress_at_close", "claim_of" second.
const Keys &odKeys()
{
    static const Keys keys{
        "_id", "claim_of", "claim_no", "company", "case_type", "claim_type", "allocation_date", "intimation_date",
        "intimation_time", "sub_product_name", "policy_no", "policy_start", "policy_end", "insured_name",
        "insured_add", "insured_loc", "insured_no", "vehicle_make", "vehicle_model", "iv_reg_no", "engine_no",
        "chassis_no", "date_of_loss", "time_of_loss", "place_of_loss", "garage_name", "garage_loc", "garage_no",
        "driver_name", "driver_no", "insured_tab", "driver_tab", "garage_tab", "spot_tab", "police_tab",
        "hospital_tab", "hospitals", "investigators", "triggers", "comments", "appointments", "documents_status",
        "case_open", "csm_name", "csm_email", "csm_no", "case_result", "case_close_date", "case_close__comments",
        "vehicle_type", "estimated_loss", "case_progress"};
    return keys;
}

// `keys` with `key` moved to `position`.
Keys moved(Keys keys, const std::string &key, std::size_t position)
{
    // std::erase drops every copy of key, so the key appears once afterwards, and it is inserted
    // even when it was absent. position must not exceed the shortened size. Example: moving
    // "claim_no" to 1 in {"_id","claim_of","claim_no",...} gives
    // {"_id","claim_no","claim_of",...}.
    std::erase(keys, key);
    keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(position), key);
    return keys;
}

// The length test keeps a bare "_tab" from counting; "insured_tab" counts.
bool isTabFlag(const std::string &key) { return key.size() > 4 && key.ends_with("_tab"); }

ClaimUpdateService::Table odTable(Keys keys)
{
    ClaimUpdateService::Table table;
    table.path = QStringLiteral("/api/update-form-od");
    table.keys = std::move(keys);
    // The fixed value overrides whatever the map form holds for "claim_of".
    table.fixed = {{"claim_of", "MOTOR"}};
    return table;
}

// The TPP update body's keys.
const Keys &mactKeys()
{
    // MACTClaim::bodyKeys is converted to std::string once and reused by every MACT table.
    static const Keys keys = [] {
        Keys list;
        for (const QString &key : MACTClaim::bodyKeys())
            list.push_back(key.toStdString());
        return list;
    }();
    return keys;
}

ClaimUpdateService::Table mactTable(Keys keys)
{
    ClaimUpdateService::Table table;
    table.path = QStringLiteral("/api/update-form-mact");
    table.keys = std::move(keys);
    table.fixed = {{"claim_of", "MACT"}};
    return table;
}

// Returns nullptr for any writer that is not a MACT one, which is how table() falls through to the
// OD tables.
const ClaimUpdateService::Table *mactWriter(ClaimUpdateService::Writer writer)
{
    using Table = ClaimUpdateService::Table;
    static const Table fieldEdit = [] {
        Table t = mactTable(mactKeys());
        t.acceptsNoContent = true;
        return t;
    }();
    static const Table triggerChange = [] {
        Table t = mactTable(mactKeys());
        // Without sendsAccept, send leaves the Accept header out of the request.
        t.sendsAccept = false;
        return t;
    }();
    static const Table hospitalEdit = mactTable(mactKeys());
    // The full map form in its order, "claim_of" as the record holds it.
    static const Table hospitalAdd = [] {
        Keys keys;
        for (const QString &key : MACTClaim::mapKeys())
            keys.push_back(key.toStdString());
        keys.emplace_back("updated_at");
        Table t = mactTable(std::move(keys));
        // With the fixed value cleared, "claim_of" is copied from the map form. Tab flags are
        // written false, and "updated_at" is stamped, so the map form need not hold it.
        t.fixed.clear();
        t.tabFlagsFalse = true;
        t.stampsUpdatedAt = true;
        return t;
    }();
    switch (writer) {
    case ClaimUpdateService::Writer::mactFieldEdit: return &fieldEdit;
    case ClaimUpdateService::Writer::mactTriggerChange: return &triggerChange;
    case ClaimUpdateService::Writer::mactHospitalEdit: return &hospitalEdit;
    case ClaimUpdateService::Writer::mactHospitalAdd: return &hospitalAdd;
    default: return nullptr;
    }
}
} // namespace

const ClaimUpdateService::Table &ClaimUpdateService::table(Writer writer)
{
    // MACT writers are answered first; the OD statics below are built only on the first call that
    // gets past this check.
    if (const Table *mact = mactWriter(writer))
        return *mact;
    static const Table fieldEdit = odTable(odKeys());
    static const Table triggerChange = [] {
        // Gives "_id", "claim_no", "claim_of" and then the rest of the standard order.
        Table t = odTable(moved(odKeys(), "claim_no", 1));
        t.sendsAccept = false;
        return t;
    }();
    // "_id", "hospitals", "claim_no", "claim_of", then the rest; the flags as
    // held: correcting a hospital's name must not reopen finished tabs.
    static const Table hospitalEdit = odTable(moved(moved(odKeys(), "claim_no", 1), "hospitals", 1));
    // The full map form in its own order, "claim_of" as the record holds it.
    static const Table hospitalAdd = [] {
        // After "claim_of" is erased, index 3 falls after "company": "_id", "claim_no", "company",
        // "claim_of", and so on.
        Keys keys = moved(odKeys(), "claim_of", 3);
        keys.emplace_back("final_progress_at_close");
        keys.emplace_back("updated_at");
        Table t = odTable(std::move(keys));
        t.fixed.clear();
        t.tabFlagsFalse = true;
        t.stampsUpdatedAt = true;
        return t;
    }();
    switch (writer) {
    case Writer::odTriggerChange: return triggerChange;
    case Writer::odHospitalEdit: return hospitalEdit;
    case Writer::odHospitalAdd: return hospitalAdd;
    // odFieldEdit and any writer matched by no case both get the standard OD table.
    case Writer::odFieldEdit:
    default: break;
    }
    return fieldEdit;
}

// For each key the first rule that applies wins: a fixed value, then the "updated_at" stamp, then
// a false tab flag, else the map form's value. Example: for the OD hospital add, "claim_of" comes
// from the map, "insured_tab" is false, and a map without "updated_at" still passes.
Json ClaimUpdateService::body(const Table &table, const Json &mapForm, const QDateTime &now)
{
    Json body = Json::object();
    for (const std::string &key : table.keys) {
        if (const auto fixed = table.fixed.find(key); fixed != table.fixed.end()) {
            body[key] = fixed->second;
        } else if (table.stampsUpdatedAt && key == "updated_at") {
            body[key] = toUtf8(StoredTime::write(now));
        } else if (table.tabFlagsFalse && isTabFlag(key)) {
            body[key] = false;
        } else {
            const auto found = mapForm.find(key);
            if (found == mapForm.end())
                throw DataException(QStringLiteral("Missing key: ") + QString::fromStdString(key));
            body[key] = *found;
        }
    }
    return body;
}

// The same body stamped with the current time.
Json ClaimUpdateService::body(Writer writer, const Json &mapForm) { return body(table(writer), mapForm, Clock::now()); }

QCoro::Task<HttpResponse> ClaimUpdateService::send(Writer writer, QString claimNumber, Json body)
{
    const Table &spec = table(writer);
    const std::optional<QString> token = co_await AuthService::getToken();
    // The token is checked before anything is built or sent; an empty token counts as no token.
    if (!token || token->isEmpty())
        throw TextException::withMessage(QStringLiteral("Authentication token not found"));

    HttpHeaders headers{{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
    if (spec.sendsAccept)
        headers.append({QStringLiteral("Accept"), QStringLiteral("application/json")});
    headers.append({QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *token});

    // The claim number travels form-encoded as the form_id query value, and the body goes as JSON.
    HttpRequest request = HttpRequest::withJson(
        "PUT", ApiConfig::baseUrl() + spec.path + QStringLiteral("?form_id=") + QueryEncoding::formComponent(claimNumber),
        std::move(headers), body);
    // The claim's write queue waits on this answer: never wait for ever.
    request.timeout = Clock::interval(kDeadline);
    // body.size() counts the body's top-level keys.
    qCInfo(lcClaims).noquote() << "Updating claim" << claimNumber << "at" << spec.path << "with" << body.size()
                               << "keys";
    const HttpResponse response = co_await HttpSender::send(std::move(request));
    qCInfo(lcClaims).noquote() << "Claim update answered" << response.statusCode;
    // The response is returned unjudged; callers read its status themselves, for instance through
    // failureText.
    co_return response;
}

QCoro::Task<bool> ClaimUpdateService::signedIn()
{
    const std::optional<QString> token = co_await AuthService::getToken();
    // Uses the same test as send, so a true answer means send will not throw for a missing token.
    co_return token && !token->isEmpty();
}


QString ClaimUpdateService::failureText(const QString &prefix, const HttpResponse &response)
{
    // No separator is added after prefix. Example: prefix "Update failed: " with a 404 answer
    // gives "Update failed: 404 - " followed by the body text.
    return prefix + QString::number(response.statusCode) + QStringLiteral(" - ") + response.bodyText();
}
