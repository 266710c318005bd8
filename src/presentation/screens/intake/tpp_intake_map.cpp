/*
 * Turns what the TPP intake form holds into the JSON map of a new MACT claim. build trims texts,
 * puts "N/A" in empty optional texts, and parses contact numbers, the delay and the total amount
 * into numbers. It then adds row arrays for investigators, hospitals, triggers, one opening
 * comment and the document checklist, each row stamped with its own reading of the injected clock.
 * checklist flattens the per-tab document lists into (document, tab) pairs once and reuses them,
 * and keys hands on MACTClaim's body keys.
 */
#include "presentation/screens/intake/tpp_intake_map.h"

#include "data/models/mact_claim.h"

namespace {

// Shorthand for the std::string form that every Json text value here takes.
std::string utf8(const QString &text) { return toUtf8(text); }

// Stored for optional texts left empty, and as the petition number when there is no petition.
const QString kNotAvailable = QStringLiteral("N/A");

// Trims before testing, so "   " becomes "N/A" and " Pune " becomes "Pune".
std::string withNA(const QString &text)
{
    const QString trimmed = text.trimmed();
    return utf8(trimmed.isEmpty() ? kNotAvailable : trimmed);
}

// Unlike withNA, an empty or all-blank text stays an empty string.
std::string trimmed(const QString &text) { return utf8(text.trimmed()); }

// A decimal integer with an optional sign; anything else is 0.
qint64 wholeNumber(const QString &text)
{
    // Base 10 only, so "0x1F" fails; text with an inner space such as "98 76" or an out-of-range
    // value also fails and yields 0.
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    return ok ? value : 0;
}

// The date and time texts stamped on one row.
struct Moment {
    std::string date;
    std::string time;
};

// Calls now once per call, so every row gets its own reading. The date is zero-padded
// day/month/four-digit year, and the time is 24-hour hours and minutes.
Moment moment(const std::function<QDateTime()> &now)
{
    const QDateTime at = now();
    return {utf8(at.date().toString(QStringLiteral("dd/MM/yyyy"))), utf8(at.time().toString(QStringLiteral("HH:mm")))};
}

} // namespace

// The list is built on the first call and reused on every later call.
const QList<std::pair<QString, QString>> &TPPIntakeMap::checklist()
{
    // The names are the documents' names on the backend, spelling included.
    static const QList<std::pair<QString, QString>> list = [] {
        // Each pair is a tab label and its document names, in the order the rows are to appear.
        const QList<std::pair<QString, QStringList>> groups{
            {"Driver Tab",
             {"Driver's License (DL)", "Statement", "Timeline", "Photo Property", "Visit Photo",
              "Damaged Property/Death/Injury", "ID Documents (Aadhar, DL, Voting)", "FIR (if logged)",
              "Police Intimation", "Bail Papers", "Arrest Form", "Miscellaneous", "Conclusion Audio",
              "Conclusion text"}},
            {"Garage Tab",
             {"Vehicle Pictures", "Job Card", "Cost Estimate Photo", "Gate Entry", "Miscellaneous", "Conclusion Audio",
              "Conclusion text"}},
            {"Insured Tab",
             {"RC (Registration Certificate)", "DL (Driving License)", "Aadhar", "Policy", "Previous Policy",
              "Google Timeline", "Photo Property", "Statement", "Towing Receipt", "CCTV Capture Video", "Injury Photo",
              "Address Visit Photo", "Newspaper Article", "Service History", "Commercial Car Permit Copy",
              "Charge Sheet or Final Police Report", "Miscellaneous", "Conclusion Audio", "Conclusion text"}},
            {"Applicant Tab",
             {"RC (Registration Certificate)", "DL (Driving License)", "Aadhar/Victim ID Proof", "Policy",
              "Previous Policy", "Victim Photo Property", "Statement", "Towing Receipt", "CCTV Capture Video",
              "Injury Photo", "Address Visit Photo", "Address Visit Photo", "Newspaper Article",
              "Commercial Car Permit Copy", "Damaged Property/Death/Injury", "Victim Occupation(text input)",
              "Victim Occupation Poof Photo", "Victim MLC (Medico Legal Case)", "Hospital Bill", "Discharge Card",
              "Injury Report", "Pharmacy Bills", "Victim Related Police Papers", "Miscellaneous", "Conclusion Audio",
              "Conclusion text"}},
            {"Spot Tab",
             {"Spot Pictures", "CCTV Video", "Toll Visit", "Miscellaneous", "Conclusion Audio", "Conclusion text"}},
            {"Police Tab",
             {"GD Entry", "Panchanama", "FIR (if logged)", "Police Intimation", "IV Release Order", "Bail Papers",
              "Charge Sheet", "Arrest Report", "Witness Statement", "Police Medical Papers", "Postmortem Report",
              "Miscellaneous", "Conclusion Audio", "Conclusion text"}},
            {"Court Visit Tab", {"Charge Sheet", "Visit Photo", "Miscellaneous", "Conclusion Audio", "Conclusion text"}},
            {"Hospital Tab",
             {"Hospital Bill", "Discharge Card", "Injury Report", "Pharmacy Bills", "Medico Legal Cases (MLC)",
              "Miscellaneous", "Conclusion Audio", "Conclusion text"}},
        };
        // Rows keep group order, then document order within a group. A document named in several
        // groups, such as "Miscellaneous", gets one row per tab.
        QList<std::pair<QString, QString>> rows;
        for (const auto &[tab, documents] : groups) {
            for (const QString &document : documents)
                rows.append({document, tab});
        }
        return rows;
    }();
    return list;
}

// Forwards to the claim model, so the map's key set and the model's body keys come from one list.
const QStringList &TPPIntakeMap::keys() { return MACTClaim::bodyKeys(); }

Json TPPIntakeMap::build(const TPPIntakeValues &v, const std::function<QDateTime()> &now)
{
    // Trimmed once and reused for _id, claim_no and the opening comment's two texts.
    const QString claimNumber = v.claimNumber.trimmed();

    Json investigators = Json::array();
    // Tabs with no investigator picked, or with an empty name, add no row. A name of blanks still
    // adds one, untrimmed.
    for (const auto &[tab, name] : v.investigators) {
        if (!name || name->isEmpty())
            continue;
        const Moment at = moment(now);
        investigators.push_back(Json::array({utf8(*name), utf8(tab), at.date, at.time, "active", "", "", "Admin"}));
    }
    Json hospitals = Json::array();
    // Every added hospital becomes a row with its texts as typed, marked "Pending" with two empty
    // trailing columns.
    for (const ProviderEntry &row : v.hospitals) {
        const Moment at = moment(now);
        hospitals.push_back(
            Json::array({utf8(row.name), utf8(row.address), utf8(row.location), at.date, at.time, "Pending", "", ""}));
    }
    Json triggers = Json::array();
    // One "Pending" row per trigger, in the order added.
    for (const QString &trigger : v.triggers) {
        const Moment at = moment(now);
        triggers.push_back(Json::array({utf8(trigger), at.date, at.time, "Pending", "Admin", ""}));
    }
    Json comments = Json::array();
    {
        // Exactly one comment row, of kind "case_created", naming the trimmed claim number.
        const Moment at = moment(now);
        comments.push_back(Json::array({at.date, at.time, "case_created",
                                        utf8(QStringLiteral("New MACT case created - Claim No: ") + claimNumber),
                                        "Admin", utf8(QStringLiteral("Claim: ") + claimNumber)}));
    }
    Json documents = Json::array();
    // Every checklist pair starts as "Awaiting document", with an empty third column.
    for (const auto &[document, tab] : checklist()) {
        const Moment at = moment(now);
        documents.push_back(
            Json::array({utf8(document), utf8(tab), "", at.date, at.time, "Admin", "", "", "Awaiting document"}));
    }

    Json map = Json::object();
    map["_id"] = utf8(claimNumber);
    map["claim_of"] = "MACT";
    map["claim_no"] = utf8(claimNumber);
    map["company"] = utf8(v.company);
    map["mact_no"] = trimmed(v.mactNumber);
    map["petition"] = v.petition;
    // Without a petition this is "N/A", whatever number was typed.
    map["petition_no"] = v.petition ? trimmed(v.petitionNumber) : utf8(kNotAvailable);
    map["court_loc"] = withNA(v.courtLocation);
    // JSON null when no model is picked; a picked model is stored untrimmed.
    map["iv_model"] = v.vehicleModel ? Json(utf8(*v.vehicleModel)) : Json(nullptr);
    map["iv_reg_no"] = trimmed(v.registrationNumber);
    // An unpicked case type becomes an empty string, whereas an unpicked charge-sheet status below
    // becomes "N/A".
    map["case_type"] = utf8(v.caseType.value_or(QString()));
    map["allocation_date"] = utf8(v.allocationDate);
    map["applicant_name"] = trimmed(v.claimantName);
    map["applicant_add"] = withNA(v.claimantAddress);
    map["applicant_loc"] = withNA(v.claimantLocation);
    // A number, not text: "9876543210" gives 9876543210, and "98765 43210" gives 0.
    map["applicant_no"] = wholeNumber(v.claimantContact);
    map["insured_name"] = trimmed(v.insuredName);
    map["insured_add"] = withNA(v.insuredAddress);
    map["insured_loc"] = withNA(v.insuredLocation);
    map["insured_no"] = wholeNumber(v.insuredContact);
    map["driver_name"] = trimmed(v.driverName);
    map["driver_add"] = withNA(v.driverAddress);
    map["driver_loc"] = withNA(v.driverLocation);
    map["driver_no"] = wholeNumber(v.driverContact);
    // Not trimmed: only an empty text becomes "N/A".
    map["driver_dob"] = utf8(v.driverBirthDate.isEmpty() ? kNotAvailable : v.driverBirthDate);
    map["dl_no"] = withNA(v.licenceNumber);
    map["police_station"] = withNA(v.policeStation);
    map["police_station_loc"] = withNA(v.policeStationLocation);
    map["fir_no"] = withNA(v.firNumber);
    map["fir_date"] = utf8(v.firDate);
    map["accident_date"] = utf8(v.accidentDate);
    map["delay"] = wholeNumber(v.delay);
    map["cs_status"] = utf8(v.chargeSheetStatus.value_or(kNotAvailable));
    map["cs_number"] = withNA(v.chargeSheetNumber);
    map["accused_name"] = withNA(v.accusedName);
    // Every one of the eight tab flags starts false.
    for (const char *tab : {"insured_tab", "driver_tab", "garage_tab", "spot_tab", "police_tab", "hospital_tab",
                            "applicant_tab", "court_tab"})
        map[tab] = false;
    map["hospitals"] = std::move(hospitals);
    map["investigators"] = std::move(investigators);
    map["triggers"] = std::move(triggers);
    map["comments"] = std::move(comments);
    map["appointments"] = Json::array();
    map["documents_status"] = std::move(documents);
    // A new claim starts open, with progress 0 and empty closing fields.
    map["case_open"] = true;
    map["csm_name"] = withNA(v.csmName);
    map["csm_email"] = withNA(v.csmEmail);
    map["csm_no"] = withNA(v.csmContact);
    map["case_result"] = "";
    map["case_close_date"] = "";
    map["case_close__comments"] = "";
    map["insured_value"] = withNA(v.insuredValue);
    // The form has no input for it; a text that is not a number counts as none.
    bool ok = false;
    // Uses C-locale parsing: "2500.50" gives 2500.5, while "2,500" fails and gives 0.0.
    const double total = v.totalClaimAmount.trimmed().toDouble(&ok);
    map["total_claim_amount"] = ok ? total : 0.0;
    map["case_progress"] = 0;
    return map;
}
