/*
 * Turns the motor intake form's raw texts into the JSON object posted for a new OD claim. Each
 * field is normalized in one of a few ways: trimmed with an "N/A" fallback, kept as typed with an
 * "N/A" fallback, parsed to a number with 0 on failure, or copied unchanged. Row lists (hospitals,
 * investigators, triggers) become arrays of arrays. The case starts open, with every tab flag
 * false and progress 0. keys() lists the same keys in the order build sets them.
 */
#include "presentation/screens/intake/motor_intake_map.h"

#include <cmath>

namespace {

std::string utf8(const QString &text) { return toUtf8(text); }

const QString kNotAvailable = QStringLiteral("N/A");

// Trimmed, or "N/A" when nothing is left.
std::string withNA(const QString &text)
{
    // Whitespace-only text counts as empty: "  " gives "N/A", and " Pune " gives "Pune".
    const QString trimmed = text.trimmed();
    return utf8(trimmed.isEmpty() ? kNotAvailable : trimmed);
}

// As typed, or "N/A" when empty.
std::string rawOrNA(const QString &text) { return utf8(text.isEmpty() ? kNotAvailable : text); }

qint64 wholeNumber(const QString &text)
{
    bool ok = false;
    // Trimmed and parsed in base 10. Empty text, anything that is not a whole number, or a value
    // beyond qint64 fails the parse and gives 0. For example, " 98765 " gives 98765 and "98-76"
    // gives 0.
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    return ok ? value : 0;
}

double decimalNumber(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // Parsed infinities and NaN also become 0.0, so the field is always a finite number.
    return ok && std::isfinite(value) ? value : 0.0;
}

} // namespace

Json MotorIntakeMap::build(const MotorIntakeValues &v, const QDateTime &now)
{
    // Trimmed once and used for _id, id and claim_no alike, so the three always match.
    const std::string claimNumber = utf8(v.claimNumber.trimmed());
    // Every row of the submission carries its moment.
    const std::string date = utf8(now.date().toString(QStringLiteral("dd/MM/yyyy")));
    const std::string time = utf8(now.time().toString(QStringLiteral("HH:mm")));

    Json hospitals = Json::array();
    for (const ProviderEntry &row : v.hospitals)
        hospitals.push_back(Json::array({utf8(row.name), utf8(row.address), utf8(row.location), date, time, "Pending", "", ""}));
    Json investigators = Json::array();
    for (const auto &[tab, name] : v.investigators)
        investigators.push_back(Json::array({utf8(tab), utf8(name.value_or(kNotAvailable))}));
    Json triggers = Json::array();
    for (const auto &[trigger, comment] : v.triggers)
        triggers.push_back(Json::array({utf8(trigger), utf8(comment)}));

    Json map = Json::object();
    map["_id"] = claimNumber;
    map["id"] = claimNumber;
    map["claim_no"] = claimNumber;
    map["claim_of"] = "MOTOR";
    // Company, case type and claim type are sent as given: not trimmed and with no "N/A" fallback.
    // The same holds for vehicle_type below.
    map["company"] = utf8(v.company);
    map["case_type"] = utf8(v.caseType);
    map["claim_type"] = utf8(v.claimType);
    map["allocation_date"] = rawOrNA(v.allocationDate);
    map["intimation_date"] = rawOrNA(v.intimationDate);
    map["intimation_time"] = rawOrNA(v.intimationTime);
    map["sub_product_name"] = withNA(v.subProductName);
    map["policy_no"] = withNA(v.policyNumber);
    map["policy_start"] = rawOrNA(v.policyStart);
    map["policy_end"] = rawOrNA(v.policyEnd);
    map["insured_name"] = rawOrNA(v.insuredName);
    map["insured_add"] = withNA(v.insuredAddress);
    map["insured_loc"] = withNA(v.insuredLocation);
    // The insured contact is sent as a number, 0 when it does not parse. The garage, driver and
    // CSM contacts stay text.
    map["insured_no"] = wholeNumber(v.insuredContact);
    map["vehicle_make"] = withNA(v.vehicleMake);
    map["vehicle_model"] = withNA(v.vehicleModel);
    map["iv_reg_no"] = rawOrNA(v.registrationNumber);
    map["engine_no"] = withNA(v.engineNumber);
    map["chassis_no"] = withNA(v.chassisNumber);
    map["date_of_loss"] = rawOrNA(v.dateOfLoss);
    map["time_of_loss"] = rawOrNA(v.timeOfLoss);
    map["place_of_loss"] = withNA(v.placeOfLoss);
    map["garage_name"] = withNA(v.garageName);
    map["garage_loc"] = withNA(v.garageLocation);
    map["garage_no"] = withNA(v.garageContact);
    map["driver_name"] = rawOrNA(v.driverName);
    map["driver_no"] = withNA(v.driverContact);
    // All six tab flags start false for a new claim.
    for (const char *tab : {"insured_tab", "driver_tab", "garage_tab", "spot_tab", "police_tab", "hospital_tab"})
        map[tab] = false;
    map["hospitals"] = std::move(hospitals);
    map["investigators"] = std::move(investigators);
    map["triggers"] = std::move(triggers);
    map["comments"] = Json::array();
    map["appointments"] = Json::array();
    map["documents_status"] = Json::array();
    map["case_open"] = true;
    map["csm_name"] = withNA(v.csmName);
    map["csm_email"] = withNA(v.csmEmail);
    map["csm_no"] = withNA(v.csmContact);
    map["case_result"] = "";
    map["case_close_date"] = "";
    map["case_close__comments"] = "";
    map["vehicle_type"] = utf8(v.vehicleType);
    map["estimated_loss"] = decimalNumber(v.estimatedLoss);
    map["case_progress"] = 0;
    return map;
}

const QStringList &MotorIntakeMap::keys()
{
    // Must be kept in step with build: adding, removing or reordering a key there needs the same
    // change here.
    static const QStringList list{
        "_id", "id", "claim_no", "claim_of", "company", "case_type", "claim_type", "allocation_date",
        "intimation_date", "intimation_time", "sub_product_name", "policy_no", "policy_start", "policy_end",
        "insured_name", "insured_add", "insured_loc", "insured_no", "vehicle_make", "vehicle_model", "iv_reg_no",
        "engine_no", "chassis_no", "date_of_loss", "time_of_loss", "place_of_loss", "garage_name", "garage_loc",
        "garage_no", "driver_name", "driver_no", "insured_tab", "driver_tab", "garage_tab", "spot_tab", "police_tab",
        "hospital_tab", "hospitals", "investigators", "triggers", "comments", "appointments", "documents_status",
        "case_open", "csm_name", "csm_email", "csm_no", "case_result", "case_close_date", "case_close__comments",
        "vehicle_type", "estimated_loss", "case_progress"};
    return list;
}
