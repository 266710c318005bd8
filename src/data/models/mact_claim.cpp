/*
 * Reads and writes MACT claims through one table that pairs each map key with its reading rule and
 * its member. That table plus a trailing "_id" slot makes the key index; a map is located against
 * it once, and readClaim walks the found values in table order. So the table, kClaimNo and the
 * "_id" slot must stay in step. RecordReading lets the investigator reader reuse readClaim with
 * values already in this key order. Writing, key lists, single-field edits and field reads go
 * through the same table.
 */
#include "data/models/mact_claim.h"

#include "core/utils/logging.h"
#include "data/models/record_list.h"
#include "data/models/record_readings.h"

#include <array>

using namespace record_fields;

namespace {

using F = Field<MACTClaim>;
using M = MACTClaim;

// The map form after "_id", in declaration order (`investigator_dict` is not
// part of it). Integers take a number or the text of one: a whole real such
// as 987.0 is the number 987, not 0.
const std::array<F, 59> kFields{{
    {"claim_no", Rule::Text, &M::claim_no},
    {"company", Rule::Text, &M::company},
    {"claim_of", Rule::Text, &M::claim_of},
    {"mact_no", Rule::Text, &M::mact_no},
    {"petition", Rule::StrictFlag, &M::petition},
    {"petition_no", Rule::Text, &M::petition_no},
    {"court_loc", Rule::Text, &M::court_loc},
    {"iv_model", Rule::Text, &M::iv_model},
    {"iv_reg_no", Rule::Text, &M::iv_reg_no},
    {"allocation_date", Rule::Text, &M::allocation_date},
    {"applicant_name", Rule::Text, &M::applicant_name},
    {"applicant_add", Rule::Text, &M::applicant_add},
    {"applicant_loc", Rule::Text, &M::applicant_loc},
    {"applicant_no", Rule::Integer, &M::applicant_no},
    {"insured_name", Rule::Text, &M::insured_name},
    {"insured_add", Rule::Text, &M::insured_add},
    {"insured_loc", Rule::Text, &M::insured_loc},
    {"insured_no", Rule::Integer, &M::insured_no},
    {"driver_name", Rule::Text, &M::driver_name},
    {"driver_add", Rule::Text, &M::driver_add},
    {"driver_loc", Rule::Text, &M::driver_loc},
    {"driver_no", Rule::Integer, &M::driver_no},
    {"driver_dob", Rule::Text, &M::driver_dob},
    {"dl_no", Rule::Text, &M::dl_no},
    {"police_station", Rule::Text, &M::police_station},
    {"police_station_loc", Rule::Text, &M::police_station_loc},
    {"fir_no", Rule::Text, &M::fir_no},
    {"fir_date", Rule::Text, &M::fir_date},
    {"accident_date", Rule::Text, &M::accident_date},
    {"delay", Rule::Integer, &M::delay},
    {"cs_status", Rule::Text, &M::cs_status},
    {"cs_number", Rule::Text, &M::cs_number},
    {"accused_name", Rule::Text, &M::accused_name},
    {"insured_tab", Rule::StrictFlag, &M::insured_tab},
    {"driver_tab", Rule::StrictFlag, &M::driver_tab},
    {"garage_tab", Rule::StrictFlag, &M::garage_tab},
    {"spot_tab", Rule::StrictFlag, &M::spot_tab},
    {"police_tab", Rule::StrictFlag, &M::police_tab},
    {"hospital_tab", Rule::StrictFlag, &M::hospital_tab},
    {"applicant_tab", Rule::StrictFlag, &M::applicant_tab},
    {"court_tab", Rule::StrictFlag, &M::court_tab},
    {"case_type", Rule::Text, &M::case_type},
    {"hospitals", Rule::Rows, &M::hospitals},
    {"investigators", Rule::Rows, &M::investigators},
    {"triggers", Rule::Rows, &M::triggers},
    {"comments", Rule::Rows, &M::comments},
    {"appointments", Rule::Rows, &M::appointments},
    {"documents_status", Rule::Rows, &M::documents_status},
    {"case_open", Rule::StrictFlag, &M::case_open},
    {"csm_name", Rule::Text, &M::csm_name},
    {"csm_email", Rule::Text, &M::csm_email},
    {"csm_no", Rule::Text, &M::csm_no},
    {"case_result", Rule::Text, &M::case_result},
    {"case_close_date", Rule::Text, &M::case_close_date},
    {"case_close__comments", Rule::Text, &M::case_close__comments},
    {"insured_value", Rule::Text, &M::insured_value},
    {"total_claim_amount", Rule::Real, &M::total_claim_amount},
    {"case_progress", Rule::Integer, &M::case_progress},
    {"final_progress_at_close", Rule::Integer, &M::final_progress_at_close},
}};

std::span<const F> fields() { return kFields; }

// Position of "claim_no" in kFields; moving that entry means changing this index.
constexpr size_t kClaimNo = 0;

const KeyIndex &keyIndex()
{
    // The table keys in order, then "_id", so the found span has 60 slots with "_id" at index 59;
    // built once, on first call.
    static const KeyIndex index(keysOf(fields(), {"_id"}));
    return index;
}

MACTClaim readClaim(std::span<const FieldValue> found, bool ownsMap)
{
    // The slot after the 59 table fields holds "_id".
    const FieldValue &rawId = found[kFields.size()];
    // Logged before any field is read, so both raw values show even for a row whose reading later
    // throws.
    qCDebug(lcClaims).noquote() << QStringLiteral("🔄 MACTClaim.fromMap - Raw _id: ") + rawText(rawId);
    qCDebug(lcClaims).noquote() << QStringLiteral("🔄 MACTClaim.fromMap - Raw claim_no: ") + rawText(found[kClaimNo]);
    MACTClaim claim;
    // Fields are read in table order; a field that throws ends the read, and the part-filled claim
    // is dropped.
    for (size_t i = 0; i < kFields.size(); ++i)
        readInto(claim, kFields[i], found[i], ownsMap);
    // "_id" repeats the claim number; it must still be text.
    checkOptionalText(rawId, "_id");
    return claim;
}

MACTClaim readMap(const Json &map, bool ownsMap)
{
    // A non-object answer goes to notAnObject with its type name before any key is located.
    if (!map.is_object())
        notAnObject("MACTClaim", map.type_name());
    return readClaim(locate(map, keyIndex()), ownsMap);
}

} // namespace

namespace record_fields {
const KeyIndex &RecordReading<MACTClaim>::keys() { return keyIndex(); }
// `found` must follow the order of keys(), as the investigator reader's readLine arranges it.
MACTClaim RecordReading<MACTClaim>::read(std::span<const FieldValue> found, bool ownsRows)
{
    return readClaim(found, ownsRows);
}
// The MACT reading keeps no slot.
int RecordReading<MACTClaim>::keptMapSlot() { return -1; }
} // namespace record_fields

MACTClaim MACTClaim::fromMap(const Json &map) { return readMap(map, false); }

// Passes true so that readInto may take the row lists from `map` instead of copying them.
MACTClaim MACTClaim::fromMap(Json &&map) { return readMap(map, true); }

QList<MACTClaim> MACTClaim::listFromJson(Json &&array)
{
    return readRecordList<MACTClaim>(std::move(array), "MACTClaim");
}

QList<MACTClaim> MACTClaim::listFromJson(const Json &array)
{
    return readRecordList<MACTClaim>(array, "MACTClaim");
}

// claim_no is handed over as the value written under "_id".
Json MACTClaim::toMap() const { return mapOf(*this, fields(), claim_no); }

const QStringList &MACTClaim::bodyKeys()
{
    // A literal list, not derived from kFields: a field added to the table reaches the backend
    // body only when it is listed here too.
    static const QStringList keys{
        "_id", "claim_of", "claim_no", "company", "mact_no", "petition", "petition_no", "court_loc", "iv_model",
        "iv_reg_no", "case_type", "allocation_date", "applicant_name", "applicant_add", "applicant_loc",
        "applicant_no", "insured_name", "insured_add", "insured_loc", "insured_no", "driver_name", "driver_add",
        "driver_loc", "driver_no", "driver_dob", "dl_no", "police_station", "police_station_loc", "fir_no",
        "fir_date", "accident_date", "delay", "cs_status", "cs_number", "accused_name", "insured_tab", "driver_tab",
        "garage_tab", "spot_tab", "police_tab", "hospital_tab", "applicant_tab", "court_tab", "hospitals",
        "investigators", "triggers", "comments", "appointments", "documents_status", "case_open", "csm_name",
        "csm_email", "csm_no", "case_result", "case_close_date", "case_close__comments", "insured_value",
        "total_claim_amount", "case_progress"};
    return keys;
}

const QStringList &MACTClaim::mapKeys()
{
    // Derived from the table on first call, then cached.
    static const QStringList keys = mapKeysOf(fields());
    return keys;
}

bool MACTClaim::setField(const QString &key, const Json &value)
{
    return record_fields::setField(*this, fields(), key, value);
}

std::optional<Json> MACTClaim::fieldValue(const QString &key) const
{
    // claim_no answers for "_id", matching what toMap writes there.
    return record_fields::fieldValue(*this, fields(), key, claim_no);
}
