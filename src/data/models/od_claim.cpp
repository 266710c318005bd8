/*
 * Reads and writes OD claims through one table that pairs each map key with its rule and its
 * member, in the same way as the MACT claim. The table plus a trailing "_id" slot makes the key
 * index, and readClaim walks the found values in table order. RecordReading lets the investigator
 * reader reuse readClaim. Writing, key lists, edits and field reads go through the same table.
 */
#include "data/models/od_claim.h"

#include "data/models/record_list.h"
#include "data/models/record_readings.h"

#include <array>

using namespace record_fields;

namespace {

using F = Field<ODClaim>;
using O = ODClaim;

// The map form after "_id", in declaration order.
const std::array<F, 52> kFields{{
    {"claim_no", Rule::Text, &O::claim_no},
    {"company", Rule::Text, &O::company},
    {"claim_of", Rule::Text, &O::claim_of},
    {"case_type", Rule::Text, &O::case_type},
    {"claim_type", Rule::Text, &O::claim_type},
    {"allocation_date", Rule::Text, &O::allocation_date},
    {"intimation_date", Rule::Text, &O::intimation_date},
    {"intimation_time", Rule::Text, &O::intimation_time},
    {"sub_product_name", Rule::Text, &O::sub_product_name},
    {"policy_no", Rule::Text, &O::policy_no},
    {"policy_start", Rule::Text, &O::policy_start},
    {"policy_end", Rule::Text, &O::policy_end},
    {"insured_name", Rule::Text, &O::insured_name},
    {"insured_add", Rule::Text, &O::insured_add},
    {"insured_loc", Rule::Text, &O::insured_loc},
    {"insured_no", Rule::Integer, &O::insured_no},
    {"vehicle_make", Rule::Text, &O::vehicle_make},
    {"vehicle_model", Rule::Text, &O::vehicle_model},
    {"iv_reg_no", Rule::Text, &O::iv_reg_no},
    {"engine_no", Rule::Text, &O::engine_no},
    {"chassis_no", Rule::Text, &O::chassis_no},
    {"date_of_loss", Rule::Text, &O::date_of_loss},
    {"time_of_loss", Rule::Text, &O::time_of_loss},
    {"place_of_loss", Rule::Text, &O::place_of_loss},
    {"garage_name", Rule::Text, &O::garage_name},
    {"garage_loc", Rule::Text, &O::garage_loc},
    {"garage_no", Rule::Text, &O::garage_no},
    {"driver_name", Rule::Text, &O::driver_name},
    {"driver_no", Rule::Text, &O::driver_no},
    {"insured_tab", Rule::StrictFlag, &O::insured_tab},
    {"driver_tab", Rule::StrictFlag, &O::driver_tab},
    {"garage_tab", Rule::StrictFlag, &O::garage_tab},
    {"spot_tab", Rule::StrictFlag, &O::spot_tab},
    {"police_tab", Rule::StrictFlag, &O::police_tab},
    {"hospital_tab", Rule::StrictFlag, &O::hospital_tab},
    {"hospitals", Rule::Rows, &O::hospitals},
    {"investigators", Rule::Rows, &O::investigators},
    {"triggers", Rule::Rows, &O::triggers},
    {"comments", Rule::Rows, &O::comments},
    {"appointments", Rule::Rows, &O::appointments},
    {"documents_status", Rule::Rows, &O::documents_status},
    {"case_open", Rule::StrictFlag, &O::case_open},
    {"csm_name", Rule::Text, &O::csm_name},
    {"csm_email", Rule::Text, &O::csm_email},
    {"csm_no", Rule::Text, &O::csm_no},
    {"case_result", Rule::Text, &O::case_result},
    {"case_close_date", Rule::Text, &O::case_close_date},
    {"case_close__comments", Rule::Text, &O::case_close__comments},
    {"vehicle_type", Rule::Text, &O::vehicle_type},
    {"estimated_loss", Rule::Real, &O::estimated_loss},
    {"case_progress", Rule::Integer, &O::case_progress},
    {"final_progress_at_close", Rule::Integer, &O::final_progress_at_close},
}};

std::span<const F> fields() { return kFields; }

const KeyIndex &keyIndex()
{
    // The 52 table keys, then "_id", so "_id" sits at index 52 of the found span, as readClaim
    // expects.
    static const KeyIndex index(keysOf(fields(), {"_id"}));
    return index;
}

// Unlike the MACT table, "driver_no" and "garage_no" are read by the text rule here. A row with
// "driver_no": 98765 throws naming "driver_no", while "insured_no": "98765" reads as 98765.
ODClaim readClaim(std::span<const FieldValue> found, bool ownsMap)
{
    ODClaim claim;
    for (size_t i = 0; i < kFields.size(); ++i)
        readInto(claim, kFields[i], found[i], ownsMap);
    // "_id" repeats the claim number; it must still be text.
    checkOptionalText(found[kFields.size()], "_id");
    return claim;
}

ODClaim readMap(const Json &map, bool ownsMap)
{
    // A non-object answer goes to notAnObject with its type name before any key is located.
    if (!map.is_object())
        notAnObject("ODClaim", map.type_name());
    return readClaim(locate(map, keyIndex()), ownsMap);
}

} // namespace

namespace record_fields {
const KeyIndex &RecordReading<ODClaim>::keys() { return keyIndex(); }
// `found` must follow the order of keys(), as the investigator reader's readLine arranges it.
ODClaim RecordReading<ODClaim>::read(std::span<const FieldValue> found, bool ownsRows)
{
    return readClaim(found, ownsRows);
}
// The OD reading keeps no slot.
int RecordReading<ODClaim>::keptMapSlot() { return -1; }
} // namespace record_fields

ODClaim ODClaim::fromMap(const Json &map) { return readMap(map, false); }

// Passes true so that readInto may take the row lists from `map` instead of copying them.
ODClaim ODClaim::fromMap(Json &&map) { return readMap(map, true); }

QList<ODClaim> ODClaim::listFromJson(Json &&array)
{
    return readRecordList<ODClaim>(std::move(array), "ODClaim");
}

QList<ODClaim> ODClaim::listFromJson(const Json &array)
{
    return readRecordList<ODClaim>(array, "ODClaim");
}

// claim_no is handed over as the value written under "_id".
Json ODClaim::toMap() const { return mapOf(*this, fields(), claim_no); }

const QStringList &ODClaim::mapKeys()
{
    // Built from the table on first call, then cached.
    static const QStringList keys = mapKeysOf(fields());
    return keys;
}

bool ODClaim::setField(const QString &key, const Json &value)
{
    return record_fields::setField(*this, fields(), key, value);
}

std::optional<Json> ODClaim::fieldValue(const QString &key) const
{
    // claim_no answers for "_id", as toMap writes it.
    return record_fields::fieldValue(*this, fields(), key, claim_no);
}
