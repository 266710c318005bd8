/*
 * Turns the health intake form's values into the JSON map uploaded for a new claim. build fills
 * empty dates with today's date as dd/MM/yyyy and empty times with "00:00". It trims the claim
 * number, policy number, insured and CSM texts. Each provider kind goes out twice: as its first
 * row in root keys (or "NA" without rows) and as a full list. Every investigator row is stamped
 * with the same date and time. The helpers in the unnamed namespace do the conversions to UTF-8,
 * lists and whole numbers.
 */
#include "presentation/screens/intake/health_intake_map.h"

#include "data/models/claim_rows.h"

namespace {

std::string utf8(const QString &text) { return toUtf8(text); }

Json providerList(const QList<ProviderEntry> &rows)
{
    // Each row becomes one ProviderRow entry; no rows give an empty array.
    Json list = Json::array();
    for (const ProviderEntry &row : rows)
        list.push_back(ProviderRow::make(row.name, row.address, row.location));
    return list;
}

// A member of the first row, or "NA" without rows.
std::string firstOr(const QList<ProviderEntry> &rows, QString ProviderEntry::*member)
{
    // Only the first row counts here. Pharmacies [A, B] give A's name, while B still appears in
    // the "pharmacy" list.
    return rows.isEmpty() ? std::string("NA") : utf8(rows.first().*member);
}

// Only an exactly empty text falls back; a text of spaces is sent as it is.
std::string orText(const QString &text, const QString &fallback) { return utf8(text.isEmpty() ? fallback : text); }

// A whole number from digits; 0 for an empty or unreadable text.
qint64 wholeNumber(const QString &text)
{
    bool ok = false;
    // Trims first and reads base 10, so " 9876543210 " gives 9876543210, while "98-76" or "" gives
    // 0.
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    return ok ? value : 0;
}

} // namespace

Json HealthIntakeMap::investigatorRows(const QList<std::pair<QString, QString>> &investigators, const QDateTime &now)
{
    // One moment for every row of the submission.
    const std::string date = utf8(now.date().toString(QStringLiteral("yyyy-MM-dd")));
    const std::string time = utf8(now.time().toString(QStringLiteral("HH:mm")));
    Json rows = Json::array();
    for (const auto &[tab, name] : investigators)
        rows.push_back(Json::array({utf8(name), utf8(tab), date, time, "active", "", "", "Admin"}));
    return rows;
}

Json HealthIntakeMap::build(const HealthIntakeValues &v, const QDateTime &now)
{
    // The fallback for empty allocation, admission and discharge dates, in dd/MM/yyyy, unlike the
    // ISO dates of the investigator rows.
    const QString today = now.date().toString(QStringLiteral("dd/MM/yyyy"));
    // The same trimmed number is written as "_id", "id" and "claim_no".
    const QString claimNumber = v.claimNumber.trimmed();
    // An unpicked case type counts as "Reimbursement", and that value is also what the Health-PA
    // test below compares.
    const QString caseType = v.caseType.value_or(QStringLiteral("Reimbursement"));

    Json map = Json::object();
    map["_id"] = utf8(claimNumber);
    map["id"] = utf8(claimNumber);
    map["claim_no"] = utf8(claimNumber);
    map["claim_of"] = "HEALTH";
    map["company"] = utf8(v.company);
    map["case_type"] = utf8(caseType);
    map["claim_type"] = utf8(v.claimType.value_or(QStringLiteral("Full")));
    // Only the "Health-PA" case type adds sub_product_name; every other type leaves the key out.
    if (caseType == QLatin1String("Health-PA"))
        map["sub_product_name"] = "Health-PA";
    map["allocation_date"] = orText(v.allocationDate, today);
    map["date_of_admission"] = orText(v.dateOfAdmission, today);
    map["time_of_admission"] = orText(v.timeOfAdmission, QStringLiteral("00:00"));
    map["date_of_discharge"] = orText(v.dateOfDischarge, today);
    map["time_of_discharege"] = orText(v.timeOfDischarge, QStringLiteral("00:00"));
    map["policy_no"] = utf8(v.policyNumber.trimmed());
    map["policy_start"] = utf8(v.policyStart);
    map["policy_end"] = utf8(v.policyEnd);
    map["insured_name"] = utf8(v.insuredName.trimmed());
    map["insured_add"] = utf8(v.insuredAddress.trimmed());
    map["insured_loc"] = utf8(v.insuredLocation.trimmed());
    // The contact goes out as a number, not as text; an unreadable contact becomes 0.
    map["insured_no"] = wholeNumber(v.insuredContact);
    map["relation_with_insured"] = utf8(v.relationWithInsured.trimmed());
    // Every tab flag starts false in a new claim.
    for (const char *flag : {"insured_tab", "hospital_tab", "pharmacy_tab", "pathology_tab", "radiology_tab",
                             "other_consultation_tab", "occupation_tab"})
        map[flag] = false;
    map["hospitals"] = providerList(v.hospitals);
    map["other_consultation"] = providerList(v.otherConsultations);
    map["pathologylab_name"] = firstOr(v.pathologies, &ProviderEntry::name);
    map["pathologylab_add"] = firstOr(v.pathologies, &ProviderEntry::address);
    // The per-kind number keys are always 0, whatever the rows hold.
    map["pathologylab_no"] = 0;
    map["pathologylab_loc"] = firstOr(v.pathologies, &ProviderEntry::location);
    map["radiologylab_name"] = firstOr(v.radiologies, &ProviderEntry::name);
    map["radiologylab_add"] = firstOr(v.radiologies, &ProviderEntry::address);
    map["radiologylab_no"] = 0;
    map["radiologylab_loc"] = firstOr(v.radiologies, &ProviderEntry::location);
    map["pharmacy_name"] = firstOr(v.pharmacies, &ProviderEntry::name);
    map["pharmacy_add"] = firstOr(v.pharmacies, &ProviderEntry::address);
    map["pharmacy_no"] = 0;
    map["pharmacy_loc"] = firstOr(v.pharmacies, &ProviderEntry::location);
    map["occupation_of_patient"] = firstOr(v.occupations, &ProviderEntry::name);
    map["occupation_add"] = firstOr(v.occupations, &ProviderEntry::address);
    map["occupation_loc"] = firstOr(v.occupations, &ProviderEntry::location);
    map["occupation_no"] = 0;
    // Every row of these kinds, not only the first.
    map["pharmacy"] = providerList(v.pharmacies);
    map["pathology"] = providerList(v.pathologies);
    map["radiology"] = providerList(v.radiologies);
    map["occupation"] = providerList(v.occupations);
    // Given the same now, so the investigator rows share the moment build works with.
    map["investigators"] = investigatorRows(v.investigators, now);
    Json triggers = Json::array();
    // Each trigger becomes a two-element array [name, comment], in the order the triggers were
    // added.
    for (const auto &[name, comment] : v.triggers)
        triggers.push_back(Json::array({utf8(name), utf8(comment)}));
    map["triggers"] = triggers;
    map["comments"] = Json::array();
    map["appointments"] = Json::array();
    map["documents_status"] = Json::array();
    // A new claim starts open, with empty close fields and progress 0.
    map["case_open"] = true;
    map["csm_name"] = utf8(v.csmName.trimmed());
    map["csm_email"] = utf8(v.csmEmail.trimmed());
    map["csm_no"] = utf8(v.csmContact.trimmed());
    map["case_result"] = "";
    map["case_close_date"] = "";
    map["case_close__comments"] = "";
    map["case_progress"] = 0;
    return map;
}
