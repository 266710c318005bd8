/*
 * Checks claims against per-line key lists before the backend keeps them, and answers which roles
 * may create or close claims. problem picks the key lists by line and reports the first wrong
 * value as a message. Absent or null keys pass, so only a value of the wrong JSON kind is
 * reported. The role checks compare the lowercased role name against fixed strings.
 */
#include "claim_rules.h"

#include "text_util.h"

#include <initializer_list>

namespace claim_rules {

namespace {

using Keys = std::initializer_list<const char *>;

// Keys whose values must be text or null on health claims; health passes no flag keys.
const Keys healthText = {"_id", "claim_no", "claim_of", "company", "case_type", "claim_type", "allocation_date",
                         "date_of_admission", "time_of_admission", "date_of_discharge", "time_of_discharge",
                         "time_of_discharege", "policy_no", "policy_start", "policy_end", "insured_name",
                         "insured_add", "insured_loc", "relation_with_insured", "csm_name", "csm_email", "csm_no",
                         "case_result", "case_close_date", "case_close__comments"};

const Keys odText = {"_id", "claim_no", "company", "claim_of", "case_type", "claim_type", "allocation_date",
                     "intimation_date", "intimation_time", "sub_product_name", "policy_no", "policy_start",
                     "policy_end", "insured_name", "insured_add", "insured_loc", "vehicle_make", "vehicle_model",
                     "iv_reg_no", "engine_no", "chassis_no", "date_of_loss", "time_of_loss", "place_of_loss",
                     "garage_name", "garage_loc", "garage_no", "driver_name", "driver_no", "csm_name", "csm_email",
                     "csm_no", "case_result", "case_close_date", "case_close__comments", "vehicle_type"};
// Keys whose values must be true, false or null on OD claims.
const Keys odFlags = {"insured_tab", "driver_tab", "garage_tab", "spot_tab", "police_tab", "hospital_tab", "case_open"};

const Keys mactText = {"_id", "claim_no", "company", "claim_of", "mact_no", "petition_no", "court_loc", "iv_model",
                       "iv_reg_no", "allocation_date", "applicant_name", "applicant_add", "applicant_loc",
                       "insured_name", "insured_add", "insured_loc", "driver_name", "driver_add", "driver_loc",
                       "driver_dob", "dl_no", "police_station", "police_station_loc", "fir_no", "fir_date",
                       "accident_date", "cs_status", "cs_number", "accused_name", "case_type", "csm_name",
                       "csm_email", "csm_no", "case_result", "case_close_date", "case_close__comments",
                       "insured_value"};
const Keys mactFlags = {"petition", "insured_tab", "driver_tab", "garage_tab", "spot_tab", "police_tab",
                        "hospital_tab", "applicant_tab", "court_tab", "case_open"};

// Text keys are checked before flag keys, each list in its own order, and the first offender is
// returned: a claim with "claim_no": 5 and "case_open": "yes" is reported for claim_no.
std::optional<std::string> checkKinds(const Json &claim, const Keys &textKeys, const Keys &flagKeys)
{
    for (const char *key : textKeys) {
        const auto found = claim.find(key);
        if (found != claim.end() && !found->is_null() && !found->is_string())
            return std::string("Field '") + key + "' must be text";
    }
    for (const char *key : flagKeys) {
        const auto found = claim.find(key);
        if (found != claim.end() && !found->is_null() && !found->is_boolean())
            return std::string("Field '") + key + "' must be true or false";
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> problem(Line line, const Json &claim)
{
    if (!claim.is_object())
        return "A claim must be a JSON object";
    switch (line) {
    case Line::Health: {
        if (auto found = checkKinds(claim, healthText, {}))
            return found;
        // Health claims may also carry an object of tab-to-name texts. A null or missing value
        // passes, an array or a number fails, and so does any entry that is not text, whose tab is
        // then named in the message.
        const auto dict = claim.find("investigator_dict");
        if (dict != claim.end() && !dict->is_null()) {
            if (!dict->is_object())
                return std::string("Field 'investigator_dict' must be an object");
            for (const auto &[tab, name] : dict->items()) {
                if (!name.is_string())
                    return "Field 'investigator_dict' must map tabs to names (" + tab + ")";
            }
        }
        return std::nullopt;
    }
    case Line::Od:
        return checkKinds(claim, odText, odFlags);
    case Line::Mact:
        return checkKinds(claim, mactText, mactFlags);
    }
    // Reached only by a Line value outside the three cases above.
    return std::nullopt;
}

bool mayCreate(const std::string &role, Line line)
{
    // Lowercased first, so "Admin" and "ADMIN" both match.
    const std::string r = text_util::lower(role);
    if (r == "admin")
        return true;
    switch (line) {
    case Line::Health: return r == "manager health";
    case Line::Od: return r == "manager od";
    // "employee" may create only MACT claims, and mayClose gives it no right to close any claim.
    case Line::Mact: return r == "manager tpp" || r == "employee";
    }
    return false;
}

bool mayClose(const std::string &role)
{
    const std::string r = text_util::lower(role);
    return r == "admin" || r == "manager od" || r == "manager tpp" || r == "manager health";
}

} // namespace claim_rules
