/*
 * Reads closed motor and TPP claim records from JSON objects field by field with strict type
 * checks, and reads arrays of motor, TPP or health records into a Result of records plus skip
 * messages. StrictReader wraps one object: a key JsonRead::find does not return gives a default
 * (the fallback or empty text, 0, 0.0, false), while a present key of the wrong type goes to
 * JsonRead::fail. readList catches what one element throws and records it by index, so the rest of
 * the array is still read.
 */
#include "presentation/cubits/claims/closed_claim_readers.h"

#include "core/exceptions/app_exception.h"
#include "core/exceptions/text_exception.h"

#include <cmath>
#include <limits>

namespace {

// Holds only a reference to the object, so it lives no longer than the read of one record.
class StrictReader {
public:
    explicit StrictReader(const Json &map)
        : m_map(map)
    {
    }

    // The fallback applies only to an absent key; a present number such as 42 is not converted to
    // text but goes to fail, unlike anyText.
    QString text(const char *key, const QString &fallback = {}) const
    {
        const Json *value = JsonRead::find(m_map, key);
        if (!value)
            return fallback;
        if (!value->is_string())
            JsonRead::fail(key, "text", *value);
        return toQString(value->get_ref<const std::string &>());
    }

    // Accepts unsigned integers up to the qint64 maximum, signed integers, and floats with no
    // fractional part inside the qint64 range; an absent key reads as 0.
    qint64 whole(const char *key) const
    {
        const Json *value = JsonRead::find(m_map, key);
        if (!value)
            return 0;
        if (value->is_number_unsigned()) {
            const auto number = value->get<std::uint64_t>();
            // For example, 18446744073709551615 arrives as unsigned and exceeds the qint64
            // maximum, so it fails instead of wrapping negative.
            if (number > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
                JsonRead::fail(key, "a whole number in range", *value);
            return static_cast<qint64>(number);
        }
        if (value->is_number_float()) {
            // 987.0 is the number 987, as the open readers take it; 3.5 is no whole number.
            const double number = value->get<double>();
            // The bounds are ±2^63: 2^63 itself does not fit in qint64, so >= rejects it, while
            // -2^63 fits exactly, so only values below it fail; 1e19 fails, 987.0 passes.
            if (!std::isfinite(number) || std::trunc(number) != number || number >= 9.2233720368547758e18
                || number < -9.2233720368547758e18)
                JsonRead::fail(key, "a whole number", *value);
            // The checks above leave only integral values inside qint64 range, so the cast drops
            // nothing.
            return static_cast<qint64>(number);
        }
        // Anything left that is not an integer, such as the text "987" or true, fails here.
        if (!value->is_number_integer())
            JsonRead::fail(key, "a whole number", *value);
        return value->get<qint64>();
    }

    // A JSON number is a number: 15 and 15.0 both read as 15.0.
    double real(const char *key) const
    {
        const Json *value = JsonRead::find(m_map, key);
        if (!value)
            return 0.0;
        // The JSON text "15" is not a number and fails.
        if (!value->is_number())
            JsonRead::fail(key, "a number", *value);
        return value->get<double>();
    }

    bool flag(const char *key) const
    {
        const Json *value = JsonRead::find(m_map, key);
        if (!value)
            return false;
        // The text "true" and the number 1 both fail; only a JSON boolean passes.
        if (!value->is_boolean())
            JsonRead::fail(key, "true or false", *value);
        return value->get<bool>();
    }

    // Any value as its text: a text as it is, a number in decimal form.
    QString anyText(const char *key) const
    {
        const Json *value = JsonRead::find(m_map, key);
        if (!value)
            return {};
        if (value->is_string())
            return toQString(value->get_ref<const std::string &>());
        // Every other kind of value, including a boolean or an array, comes out as dumpJsonText
        // renders it.
        return dumpJsonText(*value);
    }

    // An absent key gives find a null pointer, which convertToListOfLists turns into empty rows.
    ClaimRows rows(const char *key) const { return ClosedClaimReaders::convertToListOfLists(JsonRead::find(m_map, key)); }

private:
    const Json &m_map;
};

void requireObject(const Json &map, const char *recordName)
{
    // Checked before any field is read, so a record that is an array fails with its JSON type name
    // rather than at its first key.
    if (!map.is_object())
        throw DataException(QStringLiteral("Invalid %1: expected an object, got %2")
                                .arg(QString::fromUtf8(recordName), QString::fromUtf8(map.type_name())));
}

// The members motor and TPP records both hold under the same keys, read by
// the same rules; each group stands where both records read it.
template <typename Claim>
void readSectionTabs(Claim &c, const StrictReader &r)
{
    c.insured_tab = r.flag("insured_tab");
    c.driver_tab = r.flag("driver_tab");
    c.garage_tab = r.flag("garage_tab");
    c.spot_tab = r.flag("spot_tab");
    c.police_tab = r.flag("police_tab");
    c.hospital_tab = r.flag("hospital_tab");
}

// The six row lists, the case_open flag and the closing texts, read in the same way for both
// record kinds.
template <typename Claim>
void readListsAndClosing(Claim &c, const StrictReader &r)
{
    c.hospitals = r.rows("hospitals");
    c.investigators = r.rows("investigators");
    c.triggers = r.rows("triggers");
    c.comments = r.rows("comments");
    c.appointments = r.rows("appointments");
    c.documents_status = r.rows("documents_status");
    c.case_open = r.flag("case_open");
    c.csm_name = r.text("csm_name");
    c.csm_email = r.text("csm_email");
    c.csm_no = r.text("csm_no");
    c.case_result = r.text("case_result");
    c.case_close_date = r.text("case_close_date");
    c.case_close__comments = r.text("case_close__comments");
}

template <typename Record, typename ReadOne>
ClosedClaimReaders::Result<Record> readList(const Json &array, ReadOne readOne)
{
    ClosedClaimReaders::Result<Record> result;
    // A non-array input gives a Result with no records and no skip messages.
    if (!array.is_array())
        return result;
    result.records.reserve(static_cast<qsizetype>(array.size()));
    // Counts every element, skipped or not, so a message names the element's position in the
    // input: for [object, 5, object] the motor reader returns two records and one message
    // beginning "element 1:".
    qsizetype index = 0;
    for (const Json &element : array) {
        try {
            result.records.append(readOne(element));
        } catch (const AppException &e) {
            result.skipped.append(QStringLiteral("element %1: %2").arg(index).arg(e.message()));
        } catch (const std::exception &e) {
            result.skipped.append(QStringLiteral("element %1: %2").arg(index).arg(errorText(e)));
        }
        ++index;
    }
    return result;
}

} // namespace

ClaimRows ClosedClaimReaders::convertToListOfLists(const Json *value)
{
    ClaimRows rows;
    // A null pointer or a non-array value gives empty rows.
    if (!value || !value->is_array())
        return rows;
    rows.reserve(static_cast<qsizetype>(value->size()));
    for (const Json &element : *value) {
        // An array element is kept as a row; any other element is wrapped in a one-element row, so
        // [[1,2],"x"] becomes [[1,2],["x"]].
        if (element.is_array())
            rows.append(element);
        else
            rows.append(Json::array({element}));
    }
    return rows;
}

MotorClaim ClosedClaimReaders::readMotorClaim(const Json &map)
{
    // Fields are read in order, so the first field of the wrong type ends the read and the whole
    // record is skipped by readList.
    requireObject(map, "closed OD claim");
    const StrictReader r(map);
    MotorClaim c;
    c.claim_no = r.text("claim_no");
    c.company = r.text("company");
    // "MOTOR" only when the key is absent; a present empty text stays empty.
    c.claim_of = r.text("claim_of", QStringLiteral("MOTOR"));
    c.case_type = r.text("case_type");
    c.claim_type = r.text("claim_type");
    c.allocation_date = r.text("allocation_date");
    c.intimation_date = r.text("intimation_date");
    c.intimation_time = r.text("intimation_time");
    c.sub_product_name = r.text("sub_product_name");
    c.policy_no = r.text("policy_no");
    c.policy_start = r.text("policy_start");
    c.policy_end = r.text("policy_end");
    c.insured_name = r.text("insured_name");
    c.insured_add = r.text("insured_add");
    c.insured_loc = r.text("insured_loc");
    c.insured_no = r.whole("insured_no");
    c.vehicle_make = r.text("vehicle_make");
    c.vehicle_model = r.text("vehicle_model");
    c.iv_reg_no = r.text("iv_reg_no");
    c.engine_no = r.text("engine_no");
    c.chassis_no = r.text("chassis_no");
    c.date_of_loss = r.text("date_of_loss");
    c.time_of_loss = r.text("time_of_loss");
    c.place_of_loss = r.text("place_of_loss");
    c.garage_name = r.text("garage_name");
    c.garage_loc = r.text("garage_loc");
    c.garage_no = r.text("garage_no");
    c.driver_name = r.text("driver_name");
    // Read as any text, so a number or a text both pass, whereas insured_no above must be a whole
    // number.
    c.driver_no = r.anyText("driver_no");
    readSectionTabs(c, r);
    readListsAndClosing(c, r);
    c.vehicle_type = r.text("vehicle_type");
    c.estimated_loss = r.real("estimated_loss");
    c.case_progress = r.whole("case_progress");
    c.final_progress_at_close = r.whole("final_progress_at_close");
    return c;
}

TPPClaim ClosedClaimReaders::readTPPClaim(const Json &map)
{
    requireObject(map, "closed TPP claim");
    const StrictReader r(map);
    TPPClaim c;
    c.claim_no = r.text("claim_no");
    c.company = r.text("company");
    // "MACT" only when the key is absent.
    c.claim_of = r.text("claim_of", QStringLiteral("MACT"));
    c.mact_no = r.text("mact_no");
    c.petition = r.flag("petition");
    c.petition_no = r.text("petition_no");
    c.court_loc = r.text("court_loc");
    c.iv_model = r.text("iv_model");
    c.iv_reg_no = r.text("iv_reg_no");
    c.allocation_date = r.text("allocation_date");
    c.applicant_name = r.text("applicant_name");
    c.applicant_add = r.text("applicant_add");
    c.applicant_loc = r.text("applicant_loc");
    c.applicant_no = r.whole("applicant_no");
    c.insured_name = r.text("insured_name");
    c.insured_add = r.text("insured_add");
    c.insured_loc = r.text("insured_loc");
    c.insured_no = r.whole("insured_no");
    c.driver_name = r.text("driver_name");
    c.driver_add = r.text("driver_add");
    c.driver_loc = r.text("driver_loc");
    // Unlike the motor record, driver_no must be a whole number here.
    c.driver_no = r.whole("driver_no");
    c.driver_dob = r.text("driver_dob");
    c.dl_no = r.text("dl_no");
    c.police_station = r.text("police_station");
    c.police_station_loc = r.text("police_station_loc");
    c.fir_no = r.text("fir_no");
    c.fir_date = r.text("fir_date");
    c.accident_date = r.text("accident_date");
    c.delay = r.whole("delay");
    c.cs_status = r.text("cs_status");
    c.cs_number = r.text("cs_number");
    c.accused_name = r.text("accused_name");
    readSectionTabs(c, r);
    // These two tabs exist only on the TPP record and are read after the shared ones.
    c.applicant_tab = r.flag("applicant_tab");
    c.court_tab = r.flag("court_tab");
    c.case_type = r.text("case_type");
    readListsAndClosing(c, r);
    // insured_value is read as text while total_claim_amount must be a JSON number.
    c.insured_value = r.text("insured_value");
    c.total_claim_amount = r.real("total_claim_amount");
    c.case_progress = r.whole("case_progress");
    c.final_progress_at_close = r.whole("final_progress_at_close");
    return c;
}

ClosedClaimReaders::Result<HealthClaim> ClosedClaimReaders::readHealthList(const Json &array)
{
    // Health records are read by HealthClaim::fromMap with its own rules, not by StrictReader;
    // what it throws is caught per element all the same.
    return readList<HealthClaim>(array, [](const Json &map) { return HealthClaim::fromMap(map); });
}

ClosedClaimReaders::Result<MotorClaim> ClosedClaimReaders::readMotorList(const Json &array)
{
    // The same per-element skipping applies to motor and TPP lists, through the strict readers
    // above.
    return readList<MotorClaim>(array, &ClosedClaimReaders::readMotorClaim);
}

ClosedClaimReaders::Result<TPPClaim> ClosedClaimReaders::readTPPList(const Json &array)
{
    return readList<TPPClaim>(array, &ClosedClaimReaders::readTPPClaim);
}
