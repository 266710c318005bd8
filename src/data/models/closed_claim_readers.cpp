/*
 * Reads closed OD and TPP claims under strict per-key rules, and reads whole lists of health,
 * motor or TPP claims while keeping a reason for every element that fails. Two tables pair each
 * backend key with a rule, a record member and an optional fallback. keyIndexOf turns a table into
 * a KeyIndex in table order, so the found values that locate returns line up slot for slot with
 * the table that readStrict walks. fromMap checks for an object before locating. readList catches
 * each element's exception, so one bad element does not stop the rest of the list.
 */
#include "data/models/closed_claim_readers.h"

#include "core/exceptions/app_exception.h"
#include "core/exceptions/text_exception.h"

#include <array>
#include <cmath>

using namespace record_fields;

namespace {

// The rule column is read by only one branch: readStrictInto chooses its reader from the member's
// C++ type, and looks at the rule only to tell AnyText from Text for QString members.
enum class Strict {
    Text,    // text; missing or null gives the fallback
    Whole,   // an integer, or a real without fraction (987.0)
    Amount,  // any number
    Flag,    // true or false
    AnyText, // any value's text: a text as it is, a number in decimal form
    Rows,    // rows by convertToListOfLists
};

// One table row. The member is a variant of pointers-to-member that readStrictInto visits, and its
// type decides how the value is read.
template <typename R>
struct StrictField {
    const char *key;
    Strict rule;
    Member<R> member;
    // Used only by strictText, and only when the key is missing; null reads a missing text as an
    // empty QString. The motor table gives claim_of "MOTOR" and the TPP table gives "MACT".
    const char *fallback = nullptr;
};

// A present value of any kind goes to readText, which gets the key so that its failure can name
// it.
QString strictText(const FieldValue &value, const char *key, const char *fallback)
{
    if (value.isMissing())
        return fallback ? QString::fromUtf8(fallback) : QString();
    return readText(value, key);
}

qint64 strictWhole(const FieldValue &value, const char *key)
{
    switch (value.kind) {
    case FieldValue::Kind::Missing:
        return 0;
    case FieldValue::Kind::Integer:
        return value.integer;
    // A value of the unsigned kind is refused with the range message, whatever its size.
    case FieldValue::Kind::Unsigned:
        JsonRead::fail(key, "a whole number in range", value.kindName());
    case FieldValue::Kind::Real: {
        // 987.0 is the number 987, as the open readers take it; 3.5 is no whole number.
        const double number = value.real;
        // 987.0 passes, since trunc leaves it equal, and reads as 987. 3.5 fails because trunc
        // gives 3. NaN and the infinities fail isfinite. The two bounds keep the cast below inside
        // qint64, because casting a double outside the target range is undefined. The upper test
        // is >= because that bound is one past the largest qint64.
        if (!std::isfinite(number) || std::trunc(number) != number || number >= 9.2233720368547758e18
            || number < -9.2233720368547758e18)
            JsonRead::fail(key, "a whole number", value.kindName());
        return static_cast<qint64>(number);
    }
    // Every kind not handled above is refused, naming the key.
    default:
        JsonRead::fail(key, "a whole number", value.kindName());
    }
}

// A JSON number is a number: 15 and 15.0 both read as 15.0.
double strictAmount(const FieldValue &value, const char *key)
{
    // An absent or null amount reads as 0.0 rather than failing.
    if (value.isMissing())
        return 0.0;
    if (!value.isNumber())
        JsonRead::fail(key, "a number", value.kindName());
    // Integer and real values alike come back as a double, so 15 and 15.0 both give 15.0.
    return value.number();
}

// Missing gives an empty text. Any other value gives its raw text, so the number 98 reads as "98".
QString anyText(const FieldValue &value) { return value.isMissing() ? QString() : rawText(value); }

// Any value that is not a list, missing included, gives no rows and never throws.
ClaimRows strictRows(const FieldValue &value)
{
    if (value.kind != FieldValue::Kind::List)
        return {};
    // A value backed by a JSON node goes through the same element rule as convertToListOfLists.
    if (value.json)
        return ClosedClaimReaders::convertToListOfLists(value.json);
    // The fast reader's lists of one claim share one block of text.
    if (value.textBlock)
        return ClaimRows::fromListText(*value.textBlock, value.text.data() - value.textBlock->constData(),
                                       static_cast<qsizetype>(value.text.size()), ClaimRows::LooseElement::OneCellRow);
    // Without a shared block, the text span is copied into its own QByteArray before parsing.
    return ClaimRows::fromListText(QByteArray(value.text.data(), static_cast<qsizetype>(value.text.size())),
                                   ClaimRows::LooseElement::OneCellRow);
}

// Writes one field through its pointer-to-member. The visit resolves the member's type at compile
// time, so each table row reaches exactly one reader.
template <typename R>
void readStrictInto(R &record, const StrictField<R> &field, const FieldValue &value)
{
    std::visit(
        [&](auto member) {
            using T = std::remove_reference_t<decltype(record.*member)>;
            if constexpr (std::is_same_v<T, QString>) {
                record.*member = field.rule == Strict::AnyText ? anyText(value)
                                                               : strictText(value, field.key, field.fallback);
            } else if constexpr (std::is_same_v<T, bool>) {
                record.*member = readStrictFlag(value, field.key);
            } else if constexpr (std::is_same_v<T, qint64>) {
                record.*member = strictWhole(value, field.key);
            } else if constexpr (std::is_same_v<T, double>) {
                record.*member = strictAmount(value, field.key);
            } else if constexpr (std::is_same_v<T, ClaimRows>) {
                record.*member = strictRows(value);
            } else {
                // This branch writes nothing and compiles only for an optional<qint64> member; any
                // other unlisted member type is a compile error.
                static_assert(std::is_same_v<T, std::optional<qint64>>);
            }
        },
        field.member);
}

using O = ODClaim;
using M = MACTClaim;

// In the order they are read: the first key at fault is the one named.
const std::array<StrictField<O>, 52> kMotorFields{{
    {"claim_no", Strict::Text, &O::claim_no},
    {"company", Strict::Text, &O::company},
    {"claim_of", Strict::Text, &O::claim_of, "MOTOR"},
    {"case_type", Strict::Text, &O::case_type},
    {"claim_type", Strict::Text, &O::claim_type},
    {"allocation_date", Strict::Text, &O::allocation_date},
    {"intimation_date", Strict::Text, &O::intimation_date},
    {"intimation_time", Strict::Text, &O::intimation_time},
    {"sub_product_name", Strict::Text, &O::sub_product_name},
    {"policy_no", Strict::Text, &O::policy_no},
    {"policy_start", Strict::Text, &O::policy_start},
    {"policy_end", Strict::Text, &O::policy_end},
    {"insured_name", Strict::Text, &O::insured_name},
    {"insured_add", Strict::Text, &O::insured_add},
    {"insured_loc", Strict::Text, &O::insured_loc},
    {"insured_no", Strict::Whole, &O::insured_no},
    {"vehicle_make", Strict::Text, &O::vehicle_make},
    {"vehicle_model", Strict::Text, &O::vehicle_model},
    {"iv_reg_no", Strict::Text, &O::iv_reg_no},
    {"engine_no", Strict::Text, &O::engine_no},
    {"chassis_no", Strict::Text, &O::chassis_no},
    {"date_of_loss", Strict::Text, &O::date_of_loss},
    {"time_of_loss", Strict::Text, &O::time_of_loss},
    {"place_of_loss", Strict::Text, &O::place_of_loss},
    {"garage_name", Strict::Text, &O::garage_name},
    {"garage_loc", Strict::Text, &O::garage_loc},
    {"garage_no", Strict::Text, &O::garage_no},
    {"driver_name", Strict::Text, &O::driver_name},
    {"driver_no", Strict::AnyText, &O::driver_no},
    {"insured_tab", Strict::Flag, &O::insured_tab},
    {"driver_tab", Strict::Flag, &O::driver_tab},
    {"garage_tab", Strict::Flag, &O::garage_tab},
    {"spot_tab", Strict::Flag, &O::spot_tab},
    {"police_tab", Strict::Flag, &O::police_tab},
    {"hospital_tab", Strict::Flag, &O::hospital_tab},
    {"hospitals", Strict::Rows, &O::hospitals},
    {"investigators", Strict::Rows, &O::investigators},
    {"triggers", Strict::Rows, &O::triggers},
    {"comments", Strict::Rows, &O::comments},
    {"appointments", Strict::Rows, &O::appointments},
    {"documents_status", Strict::Rows, &O::documents_status},
    {"case_open", Strict::Flag, &O::case_open},
    {"csm_name", Strict::Text, &O::csm_name},
    {"csm_email", Strict::Text, &O::csm_email},
    {"csm_no", Strict::Text, &O::csm_no},
    {"case_result", Strict::Text, &O::case_result},
    {"case_close_date", Strict::Text, &O::case_close_date},
    {"case_close__comments", Strict::Text, &O::case_close__comments},
    {"vehicle_type", Strict::Text, &O::vehicle_type},
    {"estimated_loss", Strict::Amount, &O::estimated_loss},
    {"case_progress", Strict::Whole, &O::case_progress},
    {"final_progress_at_close", Strict::Whole, &O::final_progress_at_close},
}};

// Same rule as the motor table: the order is the read order, so the first faulty key is the one
// reported. Here driver_no is a Whole number, while the motor table reads it as AnyText.
const std::array<StrictField<M>, 59> kTPPFields{{
    {"claim_no", Strict::Text, &M::claim_no},
    {"company", Strict::Text, &M::company},
    {"claim_of", Strict::Text, &M::claim_of, "MACT"},
    {"mact_no", Strict::Text, &M::mact_no},
    {"petition", Strict::Flag, &M::petition},
    {"petition_no", Strict::Text, &M::petition_no},
    {"court_loc", Strict::Text, &M::court_loc},
    {"iv_model", Strict::Text, &M::iv_model},
    {"iv_reg_no", Strict::Text, &M::iv_reg_no},
    {"allocation_date", Strict::Text, &M::allocation_date},
    {"applicant_name", Strict::Text, &M::applicant_name},
    {"applicant_add", Strict::Text, &M::applicant_add},
    {"applicant_loc", Strict::Text, &M::applicant_loc},
    {"applicant_no", Strict::Whole, &M::applicant_no},
    {"insured_name", Strict::Text, &M::insured_name},
    {"insured_add", Strict::Text, &M::insured_add},
    {"insured_loc", Strict::Text, &M::insured_loc},
    {"insured_no", Strict::Whole, &M::insured_no},
    {"driver_name", Strict::Text, &M::driver_name},
    {"driver_add", Strict::Text, &M::driver_add},
    {"driver_loc", Strict::Text, &M::driver_loc},
    {"driver_no", Strict::Whole, &M::driver_no},
    {"driver_dob", Strict::Text, &M::driver_dob},
    {"dl_no", Strict::Text, &M::dl_no},
    {"police_station", Strict::Text, &M::police_station},
    {"police_station_loc", Strict::Text, &M::police_station_loc},
    {"fir_no", Strict::Text, &M::fir_no},
    {"fir_date", Strict::Text, &M::fir_date},
    {"accident_date", Strict::Text, &M::accident_date},
    {"delay", Strict::Whole, &M::delay},
    {"cs_status", Strict::Text, &M::cs_status},
    {"cs_number", Strict::Text, &M::cs_number},
    {"accused_name", Strict::Text, &M::accused_name},
    {"insured_tab", Strict::Flag, &M::insured_tab},
    {"driver_tab", Strict::Flag, &M::driver_tab},
    {"garage_tab", Strict::Flag, &M::garage_tab},
    {"spot_tab", Strict::Flag, &M::spot_tab},
    {"police_tab", Strict::Flag, &M::police_tab},
    {"hospital_tab", Strict::Flag, &M::hospital_tab},
    {"applicant_tab", Strict::Flag, &M::applicant_tab},
    {"court_tab", Strict::Flag, &M::court_tab},
    {"case_type", Strict::Text, &M::case_type},
    {"hospitals", Strict::Rows, &M::hospitals},
    {"investigators", Strict::Rows, &M::investigators},
    {"triggers", Strict::Rows, &M::triggers},
    {"comments", Strict::Rows, &M::comments},
    {"appointments", Strict::Rows, &M::appointments},
    {"documents_status", Strict::Rows, &M::documents_status},
    {"case_open", Strict::Flag, &M::case_open},
    {"csm_name", Strict::Text, &M::csm_name},
    {"csm_email", Strict::Text, &M::csm_email},
    {"csm_no", Strict::Text, &M::csm_no},
    {"case_result", Strict::Text, &M::case_result},
    {"case_close_date", Strict::Text, &M::case_close_date},
    {"case_close__comments", Strict::Text, &M::case_close__comments},
    {"insured_value", Strict::Text, &M::insured_value},
    {"total_claim_amount", Strict::Amount, &M::total_claim_amount},
    {"case_progress", Strict::Whole, &M::case_progress},
    {"final_progress_at_close", Strict::Whole, &M::final_progress_at_close},
}};

// Keys are pushed in table order, so slot i of the index belongs to fields[i]. The pointers are to
// string literals and so outlive the index.
template <typename R, size_t N>
KeyIndex keyIndexOf(const std::array<StrictField<R>, N> &fields)
{
    std::vector<const char *> keys;
    keys.reserve(N);
    for (const auto &field : fields)
        keys.push_back(field.key);
    return KeyIndex(std::move(keys));
}

// found must hold at least N values aligned with fields. The first field whose reader throws ends
// the read, so the error names the earliest bad key in table order.
template <typename R, size_t N>
R readStrict(const std::array<StrictField<R>, N> &fields, std::span<const FieldValue> found)
{
    R record;
    for (size_t i = 0; i < N; ++i)
        readStrictInto(record, fields[i], found[i]);
    return record;
}

void requireObject(const Json &map, const char *recordName)
{
    if (!map.is_object())
        notAnObject(recordName, map.type_name());
}

// A value that is not an array gives an empty result with nothing skipped.
template <typename Record, typename ReadOne>
ClosedClaimReaders::Result<Record> readList(const Json &array, ReadOne readOne)
{
    ClosedClaimReaders::Result<Record> result;
    if (!array.is_array())
        return result;
    result.records.reserve(static_cast<qsizetype>(array.size()));
    // Counts every element, read or skipped, so each reason carries the element's position in the
    // array.
    qsizetype index = 0;
    for (const Json &element : array) {
        // AppException is caught first so its own message is kept; other standard exceptions go
        // through errorText. Exceptions of any other type are not caught here.
        try {
            result.records.append(readOne(element));
        } catch (const AppException &e) {
            result.skipped.append(ClosedClaimReaders::skipReason(index, e.message()));
        } catch (const std::exception &e) {
            result.skipped.append(ClosedClaimReaders::skipReason(index, errorText(e)));
        }
        ++index;
    }
    return result;
}

} // namespace

namespace record_fields {

// Built once, on the first call, from the motor table; later calls return the same index.
const KeyIndex &ClosedReading<MotorClaim>::keys()
{
    static const KeyIndex index = keyIndexOf(kMotorFields);
    return index;
}

// The row-ownership flag is ignored, because strict reading takes rows the same way in both cases.
MotorClaim ClosedReading<MotorClaim>::read(std::span<const FieldValue> found, bool)
{
    return MotorClaim(readStrict(kMotorFields, found));
}

// locate must use keys() so its slots match kMotorFields.
MotorClaim ClosedReading<MotorClaim>::fromMap(const Json &map)
{
    requireObject(map, recordName);
    return read(locate(map, keys()), false);
}

// Mirrors the motor reading, built from the TPP table.
const KeyIndex &ClosedReading<TPPClaim>::keys()
{
    static const KeyIndex index = keyIndexOf(kTPPFields);
    return index;
}

TPPClaim ClosedReading<TPPClaim>::read(std::span<const FieldValue> found, bool)
{
    return TPPClaim(readStrict(kTPPFields, found));
}

TPPClaim ClosedReading<TPPClaim>::fromMap(const Json &map)
{
    requireObject(map, recordName);
    return read(locate(map, keys()), false);
}

} // namespace record_fields

// [[1,2],3] gives two rows, [1,2] and [3]. A null pointer or a non-array gives no rows.
ClaimRows ClosedClaimReaders::convertToListOfLists(const Json *value)
{
    ClaimRows rows;
    if (!value || !value->is_array())
        return rows;
    rows.reserve(static_cast<qsizetype>(value->size()));
    for (const Json &element : *value) {
        if (element.is_array())
            rows.append(element);
        else
            rows.append(Json::array({element}));
    }
    return rows;
}

MotorClaim ClosedClaimReaders::readMotorClaim(const Json &map) { return ClosedReading<MotorClaim>::fromMap(map); }

TPPClaim ClosedClaimReaders::readTPPClaim(const Json &map) { return ClosedReading<TPPClaim>::fromMap(map); }

// Index 4 with reason "bad key" gives "element 4: bad key".
QString ClosedClaimReaders::skipReason(qsizetype objectIndex, const QString &reason)
{
    return QStringLiteral("element %1: %2").arg(objectIndex).arg(reason);
}

// Health elements are read by HealthClaim::fromMap under its own table rules, not the strict
// tables above.
ClosedClaimReaders::Result<HealthClaim> ClosedClaimReaders::readHealthList(const Json &array)
{
    return readList<HealthClaim>(array, [](const Json &map) { return HealthClaim::fromMap(map); });
}

ClosedClaimReaders::Result<MotorClaim> ClosedClaimReaders::readMotorList(const Json &array)
{
    return readList<MotorClaim>(array, &ClosedClaimReaders::readMotorClaim);
}

ClosedClaimReaders::Result<TPPClaim> ClosedClaimReaders::readTPPList(const Json &array)
{
    return readList<TPPClaim>(array, &ClosedClaimReaders::readTPPClaim);
}
