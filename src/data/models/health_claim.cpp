/*
 * Reads, writes and edits HealthClaim through kFields, a table of backend keys, rules and members.
 * The key index appends three extra keys after the table, so "_id", the preferred discharge
 * spelling and "investigator_dict" sit at fixed slots just past its end. readClaim reads the table
 * in order, letting the preferred discharge key override the backend spelling. It then reads the
 * investigator map and rebuilds each empty provider list from its top-level fields. Finally it
 * takes "_id", or claim_no when "_id" is missing, as the id. The same table drives toMap, mapKeys,
 * setField and fieldValue.
 */
#include "data/models/health_claim.h"

#include "core/utils/logging.h"
#include "data/models/record_list.h"
#include "data/models/record_readings.h"

#include <array>

using namespace record_fields;

namespace {

using F = Field<HealthClaim>;
using H = HealthClaim;

// The map form after "_id", in declaration order. `time_of_discharge` is
// written under the backend's spelling "time_of_discharege".
const std::array<F, 65> kFields{{
    {"claim_no", Rule::Text, &H::claim_no},
    {"claim_of", Rule::Text, &H::claim_of},
    {"company", Rule::Text, &H::company},
    {"case_type", Rule::Text, &H::case_type},
    {"claim_type", Rule::Text, &H::claim_type},
    {"allocation_date", Rule::Text, &H::allocation_date},
    {"date_of_admission", Rule::Text, &H::date_of_admission},
    {"time_of_admission", Rule::Text, &H::time_of_admission},
    {"date_of_discharge", Rule::Text, &H::date_of_discharge},
    {"time_of_discharege", Rule::Text, &H::time_of_discharge},
    {"policy_no", Rule::Text, &H::policy_no},
    {"policy_start", Rule::Text, &H::policy_start},
    {"policy_end", Rule::Text, &H::policy_end},
    {"insured_name", Rule::Text, &H::insured_name},
    {"insured_add", Rule::Text, &H::insured_add},
    {"insured_loc", Rule::Text, &H::insured_loc},
    {"insured_no", Rule::DigitsInteger, &H::insured_no},
    {"relation_with_insured", Rule::Text, &H::relation_with_insured},
    {"insured_tab", Rule::LenientFlag, &H::insured_tab},
    {"driver_tab", Rule::LenientFlag, &H::driver_tab},
    {"garage_tab", Rule::LenientFlag, &H::garage_tab},
    {"spot_tab", Rule::LenientFlag, &H::spot_tab},
    {"police_tab", Rule::LenientFlag, &H::police_tab},
    {"hospital_tab", Rule::LenientFlag, &H::hospital_tab},
    {"pharmacy_tab", Rule::LenientFlag, &H::pharmacy_tab},
    {"pathology_tab", Rule::LenientFlag, &H::pathology_tab},
    {"radiology_tab", Rule::LenientFlag, &H::radiology_tab},
    {"other_consultation_tab", Rule::LenientFlag, &H::other_consultation_tab},
    {"occupation_tab", Rule::LenientFlag, &H::occupation_tab},
    {"hospitals", Rule::Rows, &H::hospitals},
    {"other_consultation", Rule::Rows, &H::other_consultation},
    {"pharmacy", Rule::Rows, &H::pharmacy},
    {"pathology", Rule::Rows, &H::pathology},
    {"radiology", Rule::Rows, &H::radiology},
    {"occupation", Rule::Rows, &H::occupation},
    {"investigators", Rule::Rows, &H::investigators},
    {"triggers", Rule::Rows, &H::triggers},
    {"comments", Rule::Rows, &H::comments},
    {"appointments", Rule::Rows, &H::appointments},
    {"documents_status", Rule::Rows, &H::documents_status},
    {"pathologylab_name", Rule::ProviderText, &H::pathologylab_name},
    {"pathologylab_add", Rule::ProviderText, &H::pathologylab_add},
    {"pathologylab_loc", Rule::ProviderText, &H::pathologylab_loc},
    {"pathologylab_no", Rule::DigitsInteger, &H::pathologylab_no},
    {"radiologylab_name", Rule::ProviderText, &H::radiologylab_name},
    {"radiologylab_add", Rule::ProviderText, &H::radiologylab_add},
    {"radiologylab_loc", Rule::ProviderText, &H::radiologylab_loc},
    {"radiologylab_no", Rule::DigitsInteger, &H::radiologylab_no},
    {"pharmacy_name", Rule::ProviderText, &H::pharmacy_name},
    {"pharmacy_add", Rule::ProviderText, &H::pharmacy_add},
    {"pharmacy_loc", Rule::ProviderText, &H::pharmacy_loc},
    {"pharmacy_no", Rule::DigitsInteger, &H::pharmacy_no},
    {"occupation_of_patient", Rule::ProviderText, &H::occupation_of_patient},
    {"occupation_add", Rule::ProviderText, &H::occupation_add},
    {"occupation_loc", Rule::ProviderText, &H::occupation_loc},
    {"occupation_no", Rule::DigitsInteger, &H::occupation_no},
    {"case_open", Rule::LenientFlag, &H::case_open},
    {"csm_name", Rule::Text, &H::csm_name},
    {"csm_email", Rule::Text, &H::csm_email},
    {"csm_no", Rule::Text, &H::csm_no},
    {"case_result", Rule::Text, &H::case_result},
    {"case_close_date", Rule::Text, &H::case_close_date},
    {"case_close__comments", Rule::Text, &H::case_close__comments},
    {"case_progress", Rule::DigitsInteger, &H::case_progress},
    {"final_progress_at_close", Rule::DigitsInteger, &H::final_progress_at_close},
}};

std::span<const F> fields() { return kFields; }

// Keys read besides the map form's own.
enum Extra { IdKey, DischargeSpelling, DictKey, ExtraCount };
// Index of the "time_of_discharege" row in kFields; kClaimNo is the index of "claim_no". Both must
// move if table rows are reordered.
constexpr size_t kTimeOfDischarge = 9;
// A read-only row that fills the same member from the other spelling.
const F kPreferredDischarge{"time_of_discharge", Rule::Text, &H::time_of_discharge};
constexpr size_t kClaimNo = 0;

// The extras follow the table in Extra's order: IdKey is "_id", DischargeSpelling is
// "time_of_discharge", DictKey is "investigator_dict". Changing one order without the other
// misreads the slots.
const KeyIndex &keyIndex()
{
    // "time_of_discharge" is the preferred spelling when the backend sends both.
    static const KeyIndex index(keysOf(fields(), {"_id", "time_of_discharge", "investigator_dict"}));
    return index;
}

// The slot is the table size plus the enum value; with 65 rows, DictKey is slot 67.
const FieldValue &extra(std::span<const FieldValue> found, Extra which)
{
    return found[kFields.size() + static_cast<size_t>(which)];
}

// A missing key gives nullopt, which is distinct from an empty map {}, which gives empty pairs. A
// non-map value, or a member whose value is not text, fails naming "investigator_dict". Pairs are
// kept in the order forEachMember visits them.
std::optional<TextPairs> readInvestigatorDict(const FieldValue &value)
{
    if (value.isMissing())
        return std::nullopt;
    TextPairs pairs;
    const bool isMap = forEachMember(value, [&pairs](std::string_view tab, const FieldValue &name) {
        if (name.kind != FieldValue::Kind::Text)
            JsonRead::fail("investigator_dict", "a map of texts", name.kindName());
        pairs.append({QString::fromUtf8(tab.data(), static_cast<qsizetype>(tab.size())),
                      QString::fromUtf8(name.text.data(), static_cast<qsizetype>(name.text.size()))});
    });
    if (!isMap)
        JsonRead::fail("investigator_dict", "a map of texts", value.kindName());
    return pairs;
}

// The first provider of a kind is also kept at the top level of the backend
// document; an empty list is rebuilt from it.
void rebuildProvider(ClaimRows &rows, const QString &name, const QString &address, const QString &location,
                     const char *what)
{
    static const QString missing = QStringLiteral("N/A");
    // Rebuilds only an empty list, and only if at least one of the three texts differs from "N/A".
    // For example, an empty pathology list with name "Lab A" and the other two "N/A" gets one row.
    if (!rows.isEmpty() || (name == missing && address == missing && location == missing))
        return;
    rows.append(ProviderRow::make(name, address, location));
    qCDebug(lcClaims).noquote() << QStringLiteral("🔧 Built %1 list from root fields: ").arg(QString::fromUtf8(what))
                                       + dumpJsonText(RowCells::toJson(rows));
}

HealthClaim readClaim(std::span<const FieldValue> found, bool ownsMap)
{
    qCDebug(lcClaims).noquote() << QStringLiteral("🔄 HealthClaim.fromMap - Raw _id: ")
                                       + rawText(extra(found, IdKey));
    qCDebug(lcClaims).noquote() << QStringLiteral("🔄 HealthClaim.fromMap - Raw claim_no: ")
                                       + rawText(found[kClaimNo]);

    HealthClaim claim;
    for (size_t i = 0; i < kFields.size(); ++i) {
        // When both spellings are present the preferred one wins; otherwise the table row reads
        // the backend spelling, or its default.
        if (i == kTimeOfDischarge && !extra(found, DischargeSpelling).isMissing())
            readInto(claim, kPreferredDischarge, extra(found, DischargeSpelling));
        else
            readInto(claim, kFields[i], found[i], ownsMap);
    }
    // The rebuild runs after the loop because the provider texts come later in the table than
    // their lists; pathologylab_name, for example, is read after pathology.
    claim.investigator_dict = readInvestigatorDict(extra(found, DictKey));
    rebuildProvider(claim.pathology, claim.pathologylab_name, claim.pathologylab_add, claim.pathologylab_loc,
                    "pathology");
    rebuildProvider(claim.radiology, claim.radiologylab_name, claim.radiologylab_add, claim.radiologylab_loc,
                    "radiology");
    rebuildProvider(claim.pharmacy, claim.pharmacy_name, claim.pharmacy_add, claim.pharmacy_loc, "pharmacy");
    rebuildProvider(claim.occupation, claim.occupation_of_patient, claim.occupation_add, claim.occupation_loc,
                    "occupation");
    // Must follow the loop, because the fallback is the claim_no just read; "_id" is used only
    // when present and read as text.
    claim.id = readOptionalText(extra(found, IdKey), "_id").value_or(claim.claim_no);
    return claim;
}

HealthClaim readMap(const Json &map, bool ownsMap)
{
    if (!map.is_object())
        notAnObject("HealthClaim", map.type_name());
    return readClaim(locate(map, keyIndex()), ownsMap);
}

} // namespace

namespace record_fields {
const KeyIndex &RecordReading<HealthClaim>::keys() { return keyIndex(); }
HealthClaim RecordReading<HealthClaim>::read(std::span<const FieldValue> found, bool ownsRows)
{
    return readClaim(found, ownsRows);
}
// Names the investigator_dict slot: 65 + DictKey = 67.
int RecordReading<HealthClaim>::keptMapSlot() { return static_cast<int>(kFields.size()) + DictKey; }
} // namespace record_fields

HealthClaim HealthClaim::fromMap(const Json &map) { return readMap(map, false); }

// Same reading, but with ownsMap true for the moved-in map.
HealthClaim HealthClaim::fromMap(Json &&map) { return readMap(map, true); }

QList<HealthClaim> HealthClaim::listFromJson(Json &&array)
{
    return readRecordList<HealthClaim>(std::move(array), "HealthClaim");
}

QList<HealthClaim> HealthClaim::listFromJson(const Json &array)
{
    return readRecordList<HealthClaim>(array, "HealthClaim");
}

// Writes the id and every table key, so the discharge time goes out under "time_of_discharege".
Json HealthClaim::toMap() const { return mapOf(*this, fields(), id); }

const QStringList &HealthClaim::mapKeys()
{
    static const QStringList keys = mapKeysOf(fields());
    return keys;
}

bool HealthClaim::setField(const QString &key, const Json &value)
{
    return record_fields::setField(*this, fields(), key, value);
}

std::optional<Json> HealthClaim::fieldValue(const QString &key) const
{
    return record_fields::fieldValue(*this, fields(), key, id);
}

QString HealthClaim::toString() const
{
    return QStringLiteral("HealthClaim(id: %1, claim_no: %2, claim_of: %3, company: %4)")
        .arg(id, claim_no, claim_of, company);
}
