/*
 * Describes the motor and TPP final-report forms as data. Helpers in the anonymous namespace build
 * ReportField values with a kind, key, label, prefill and per-kind extras. pair marks a field to
 * share a row with the one after it, and when ties a field's visibility to a switch or drop-down
 * key. motor and tpp each fill a ReportFormSpec with form-wide settings and an ordered list of
 * numbered sections, prefilled from the claim record and the given day. ReportFormSpec::fields
 * flattens those sections in order.
 */
#include "presentation/screens/reports/final_report_fields.h"

namespace {

using Kind = ReportFieldKind;

// Prefill for detail texts that only show under a switch or drop-down choice, so such a field is
// not empty when it first appears.
const QString kNoDetails = QStringLiteral("No Details");

// Base of every helper below. It sets the four common members and leaves every other ReportField
// member at its default, so each caller adds only what its kind needs; an empty prefill means the
// field starts empty.
ReportField field(Kind kind, const QString &key, const QString &label, const QString &prefill = {})
{
    ReportField f;
    f.key = key;
    f.label = label;
    f.kind = kind;
    f.prefill = prefill;
    return f;
}

// Multi-line when `lines` is above 1; the forms use 2 for addresses and 3 to 5 for findings,
// summaries and conclusions.
ReportField text(const QString &key, const QString &label, const QString &prefill = {}, int lines = 1)
{
    ReportField f = field(Kind::text, key, label, prefill);
    f.lines = lines;
    return f;
}

// A text field with the number keyboard and no prefill; the kind stays text.
ReportField numberText(const QString &key, const QString &label)
{
    ReportField f = field(Kind::text, key, label);
    f.keyboard = KeyboardType::number;
    return f;
}

// The prefill string is stored as given and not parsed here; only `today` goes through fmt before
// reaching it.
ReportField date(const QString &key, const QString &label, const QString &prefill = {})
{
    return field(Kind::date, key, label, prefill);
}

// No prefill, so a drop-down starts with no choice; the options are stored in the order given.
ReportField drop(const QString &key, const QString &label, const QStringList &options)
{
    ReportField f = field(Kind::dropdown, key, label);
    f.options = options;
    return f;
}

// A switch is off unless `on` says otherwise; only the TPP form passes claim flags here.
ReportField toggle(const QString &key, const QString &label, bool on = false)
{
    ReportField f = field(Kind::toggle, key, label);
    f.switchOn = on;
    return f;
}

// Takes the field by value and returns the marked copy, so it can wrap any helper's result.
// spacing is 0 unless given; the motor form passes 16 once, for its licence validity dates.
ReportField pair(ReportField f, int spacing = 0)
{
    f.pairWithNext = true;
    f.pairSpacing = spacing;
    return f;
}

// Shown while the switch `key` is Yes, or the drop-down `key` holds `value`.
ReportField when(ReportField f, const QString &key, const QString &value = {})
{
    // An empty value is what a switch condition uses. A drop-down condition names the choice:
    // previousInsurerDetails shows only while previousInsurer holds "Detail".
    f.shownWhile = key;
    f.shownWhileValue = value;
    return f;
}

// Moves the field list into the section instead of copying it.
ReportSection section(const QString &title, QList<ReportField> fields) { return {title, std::move(fields)}; }

} // namespace

// Two-digit day and month and a four-digit year, separated by slashes; every `today` prefill in
// both forms goes through here.
QString FinalReportFields::fmt(QDate date) { return date.toString(QStringLiteral("dd/MM/yyyy")); }

// The pointers point into this spec's own sections, so they stay valid only while the spec lives
// and its sections are unchanged. The order is section order, then field order within each
// section.
QList<const ReportField *> ReportFormSpec::fields() const
{
    QList<const ReportField *> list;
    for (const ReportSection &s : sections) {
        for (const ReportField &f : s.fields)
            list.append(&f);
    }
    return list;
}

// Builds the motor closing form for one claim. Every prefill is copied from `c` and `today` when
// this runs, so the returned spec does not follow later changes to the claim.
ReportFormSpec FinalReportFields::motor(const MotorClaim &c, QDate today)
{
    // A default-built spec; only the settings assigned below differ from ReportFormSpec's
    // defaults.
    ReportFormSpec spec;
    spec.title = QStringLiteral("Motor Close Claim Form");
    // A form-wide pair spacing of 8, where the TPP form uses 12; pair() also stores a spacing on
    // each field.
    spec.pairSpacing = 8;
    // A later lower date bound than the TPP form's.
    spec.earliestDate = QDate(1900, 1, 1);
    // The motor form uses nameThenContact, where the TPP form uses nameOnly.
    spec.investigator = ReportFormSpec::Investigator::nameThenContact;
    // The claim key takes case type, claim number and company, in that order, as tpp does.
    spec.claim = {c.case_type, c.claim_no, c.company};
    // The claim's investigator rows are copied whole.
    spec.investigators = c.investigators;
    // Eight numbered sections. Some claim values prefill two fields: claim_no fills caseRefNo and
    // claimNo, and policy_no fills policyNo and policyNumberDetails. makeModel joins make and
    // model with one space, so make "A" and model "B" give "A B". insuredContact is
    // QString::number(c.insured_no), so a number 98 becomes "98". The NCB field starts at "0".
    // Most Yes/No switches in sections 4, 5 and 7 are followed by a detail field shown only while
    // the switch is on. The FIR switch governs both the upload card and the FIR number.
    spec.sections = {
        section(QStringLiteral("1. General Details"),
                {pair(date(QStringLiteral("irDate"), QStringLiteral("Date of IR Prepared"), fmt(today))),
                 text(QStringLiteral("investigatorName"), QStringLiteral("Name of Investigator")),
                 pair(text(QStringLiteral("caseRefNo"), QStringLiteral("Case Ref. No."), c.claim_no)),
                 text(QStringLiteral("investigatorContact"), QStringLiteral("Contact Details of Investigator")),
                 pair(text(QStringLiteral("trigger"), QStringLiteral("Trigger of Investigation"))),
                 text(QStringLiteral("claimNo"), QStringLiteral("Claim No."), c.claim_no),
                 pair(text(QStringLiteral("policyNo"), QStringLiteral("Policy No."), c.policy_no)),
                 date(QStringLiteral("lossDate"), QStringLiteral("Date of Loss"), c.date_of_loss),
                 pair(date(QStringLiteral("intimationDate"), QStringLiteral("Date of Claim Intimation"),
                           c.intimation_date)),
                 text(QStringLiteral("lateIntimationReason"), QStringLiteral("Reasons for Late Intimation"))}),
        section(QStringLiteral("2. Insured Details"),
                {text(QStringLiteral("insuredName"), QStringLiteral("Name of Insured"), c.insured_name),
                 field(Kind::card, QStringLiteral("insuredPhoto"), QStringLiteral("Insured's Photo")),
                 text(QStringLiteral("panCardNo"), QStringLiteral("Pan Card No.")),
                 text(QStringLiteral("insuredProfession"), QStringLiteral("Insured Profession")),
                 text(QStringLiteral("insuredAddress"), QStringLiteral("Address (As per policy)"), c.insured_add, 2),
                 text(QStringLiteral("insuredContact"), QStringLiteral("Contact No."), QString::number(c.insured_no)),
                 field(Kind::card, QStringLiteral("insuredStatementPhoto"), QStringLiteral("Photo of Insured with Statement")),
                 field(Kind::textWithFile, QStringLiteral("insuredStatement"),
                       QStringLiteral("Statement of Insured (Narration of Accident)")),
                 field(Kind::textWithFile, QStringLiteral("insuredTimeline"), QStringLiteral("Timeline of Insured")),
                 text(QStringLiteral("rehabilitationDetails"), QStringLiteral("Rehabilitation Details (Towing)")),
                 text(QStringLiteral("firstContactDetails"), QStringLiteral("First Contact Details")),
                 field(Kind::textWithFile, QStringLiteral("callLogDetails"), QStringLiteral("Call Log Details"))}),
        section(QStringLiteral("3. Vehicle Details"),
                {field(Kind::card, QStringLiteral("rcPhoto"), QStringLiteral("RC Photo")),
                 text(QStringLiteral("vehicleRegNo"), QStringLiteral("Vehicle Registration No."), c.iv_reg_no),
                 text(QStringLiteral("invoiceDetails"), QStringLiteral("New Vehicle Invoice Details")),
                 text(QStringLiteral("makeModel"), QStringLiteral("Make & Model"),
                      c.vehicle_make + QLatin1Char(' ') + c.vehicle_model),
                 field(Kind::year, QStringLiteral("manufacturingYear"), QStringLiteral("Manufacturing Year")),
                 drop(QStringLiteral("ownerSerial"), QStringLiteral("Owner Serial Number"),
                      {QStringLiteral("1st"), QStringLiteral("2nd"), QStringLiteral("3rd"), QStringLiteral("4th"),
                       QStringLiteral("5th"), QStringLiteral("6th"), QStringLiteral("7th"), QStringLiteral("8th+")}),
                 text(QStringLiteral("chassisNo"), QStringLiteral("Chassis Number (at time of survey)"), c.chassis_no),
                 date(QStringLiteral("registrationDate"), QStringLiteral("Registration Date")),
                 text(QStringLiteral("hypDetails"), QStringLiteral("HYP Details (Financier)")),
                 field(Kind::textWithFile, QStringLiteral("fastTagDetails"),
                       QStringLiteral("Fast-Tag Details (if have number enter number / enter any details / if have "
                                      "photo pick photo)"))}),
        section(QStringLiteral("4. Policy Details"),
                {text(QStringLiteral("policyNumberDetails"), QStringLiteral("Policy Number"), c.policy_no),
                 pair(date(QStringLiteral("policyPeriodStart"), QStringLiteral("Policy Period Start"), c.policy_start)),
                 date(QStringLiteral("policyPeriodEnd"), QStringLiteral("Policy Period End"), c.policy_end),
                 text(QStringLiteral("policyType"), QStringLiteral("Policy Type"), c.sub_product_name),
                 drop(QStringLiteral("proximateDetails"), QStringLiteral("Select Proximity"),
                      {QStringLiteral("Close Proximity"), QStringLiteral("End Proximity")}),
                 text(QStringLiteral("agentName"), QStringLiteral("Name of Agent/Dealer"), c.garage_name),
                 drop(QStringLiteral("previousInsurer"), QStringLiteral("Previous Insurer Details"),
                      {QStringLiteral("No Detail"), QStringLiteral("Detail")}),
                 when(text(QStringLiteral("previousInsurerDetails"), QStringLiteral("Enter Previous Insurer Details"),
                           kNoDetails),
                      QStringLiteral("previousInsurer"), QStringLiteral("Detail")),
                 field(Kind::ncb, QStringLiteral("ncb"), QStringLiteral("NCB (No Claim Bonus) %"), QStringLiteral("0")),
                 toggle(QStringLiteral("previousClaimHistory"), QStringLiteral("Previous Claim History")),
                 when(text(QStringLiteral("previousClaimHistoryDetails"), QStringLiteral("Previous Claim History Details"),
                           kNoDetails),
                      QStringLiteral("previousClaimHistory")),
                 toggle(QStringLiteral("breakIn"), QStringLiteral("Break-in Details (if applicable)"))}),
        section(QStringLiteral("5. Loss Details"),
                {text(QStringLiteral("placeOfLoss"), QStringLiteral("Place of Loss"), c.place_of_loss),
                 pair(date(QStringLiteral("lossDate"), QStringLiteral("Date of Loss"), c.date_of_loss)),
                 field(Kind::time, QStringLiteral("lossTime"), QStringLiteral("Time of Loss"), c.time_of_loss),
                 field(Kind::card, QStringLiteral("natureOfDamages"), QStringLiteral("Nature of Damages")),
                 text(QStringLiteral("causeOfLoss"), QStringLiteral("Cause of Loss")),
                 drop(QStringLiteral("purposeOfTravel"), QStringLiteral("Purpose of Travel"),
                      {QStringLiteral("Personal"), QStringLiteral("Commercial"), QStringLiteral("Other")}),
                 field(Kind::textWithFile, QStringLiteral("lossLocation"), QStringLiteral("Loss Location (Coordinates/Map)")),
                 text(QStringLiteral("spotFindings"), QStringLiteral("Spot Visit/Enquiry Findings"), {}, 3),
                 text(QStringLiteral("spotClues"), QStringLiteral("Co-relating Spot Clues (Tyre marks, etc.)")),
                 toggle(QStringLiteral("eyeWitness"), QStringLiteral("Eye Witness Details")),
                 when(text(QStringLiteral("eyeWitnessDetails"), QStringLiteral("Eye Witness Statement & Recording Details"),
                           kNoDetails),
                      QStringLiteral("eyeWitness")),
                 toggle(QStringLiteral("policeHospitalCheck"), QStringLiteral("Nearest Police Station & Hospital Check")),
                 when(text(QStringLiteral("policeHospitalDetails"),
                           QStringLiteral("Details (Accident report to police/hospital)"), kNoDetails),
                      QStringLiteral("policeHospitalCheck")),
                 toggle(QStringLiteral("cctvStatus"), QStringLiteral("CCTV Footage Status")),
                 when(text(QStringLiteral("cctvStatusFootage"), QStringLiteral("CCTV Footage Details"), kNoDetails),
                      QStringLiteral("cctvStatus")),
                 toggle(QStringLiteral("tollTaxReceipt"), QStringLiteral("Toll Tax Receipt Confirmation")),
                 when(text(QStringLiteral("tollTaxDetails"), QStringLiteral("Toll Tax Details"), kNoDetails),
                      QStringLiteral("tollTaxReceipt")),
                 toggle(QStringLiteral("ambulanceCheck"), QStringLiteral("Ambulance/Highway Patrol Check")),
                 when(text(QStringLiteral("ambulanceDetails"), QStringLiteral("Ambulance Details"), kNoDetails),
                      QStringLiteral("ambulanceCheck")),
                 field(Kind::textWithFile, QStringLiteral("realTimePhotos"), QStringLiteral("Real-time Photos Availability"))}),
        section(QStringLiteral("6. Driver Details"),
                {text(QStringLiteral("driverName"), QStringLiteral("Driver Name"), c.driver_name),
                 field(Kind::card, QStringLiteral("driverPhoto"), QStringLiteral("Driver Photo")),
                 field(Kind::card, QStringLiteral("dlPhotoCopy"), QStringLiteral("DL Photo Copy")),
                 text(QStringLiteral("employmentStability"), QStringLiteral("Employment Stability")),
                 text(QStringLiteral("dlDetails"), QStringLiteral("DL Details & Endorsements")),
                 text(QStringLiteral("rto"), QStringLiteral("RTO (Licensing Authority)")),
                 text(QStringLiteral("eligibleCategories"),
                      QStringLiteral("Eligible to Drive Categories (LMV, MCWG, MCWOG, LMV-TR etc)")),
                 pair(date(QStringLiteral("licenseValidityFrom"), QStringLiteral("License Validity From")), 16),
                 date(QStringLiteral("licenseValidityTo"), QStringLiteral("License Validity To")),
                 drop(QStringLiteral("driverInjury"), QStringLiteral("Driver Injury Status"),
                      {QStringLiteral("Safe"), QStringLiteral("Injured"), QStringLiteral("Fatal")}),
                 drop(QStringLiteral("driverRelation"), QStringLiteral("Driver Relationship to Insured"),
                      {QStringLiteral("Paid Driver"), QStringLiteral("Relative"), QStringLiteral("Friend"),
                       QStringLiteral("Self")}),
                 field(Kind::card, QStringLiteral("attestedStatement"), QStringLiteral("Attested Statement Copy")),
                 field(Kind::textWithFile, QStringLiteral("driverGtl"),
                       QStringLiteral("Driver Google Timeline (GTL) & Handset Location"))}),
        section(QStringLiteral("7. FIR"),
                {toggle(QStringLiteral("firCopy"), QStringLiteral("FIR Copy Available")),
                 when(field(Kind::card, QStringLiteral("firCopyFile"), QStringLiteral("Upload FIR Copy")),
                      QStringLiteral("firCopy")),
                 when(numberText(QStringLiteral("firNumber"), QStringLiteral("FIR Number")), QStringLiteral("firCopy")),
                 field(Kind::textWithFile, QStringLiteral("panchanamaDetails"), QStringLiteral("Panchanama Details")),
                 field(Kind::textWithFile, QStringLiteral("hospitalRecords"), QStringLiteral("Hospital Records")),
                 text(QStringLiteral("injuryDetails"), QStringLiteral("Injury Details (Insured/Driver/TP)")),
                 toggle(QStringLiteral("firEyeWitness"), QStringLiteral("Eye Witness (FIR)")),
                 when(text(QStringLiteral("firEyeWitnessDetails"), QStringLiteral("Eye Witness Details"), kNoDetails),
                      QStringLiteral("firEyeWitness"))}),
        section(QStringLiteral("8. Investigation Findings & Conclusion"),
                {text(QStringLiteral("neighbourEnquiry"), QStringLiteral("Neighbour/Security Enquiry")),
                 text(QStringLiteral("documentedEvidence"), QStringLiteral("Documented Evidence Collected")),
                 text(QStringLiteral("discrepancies"), QStringLiteral("Discrepancies Observed")),
                 text(QStringLiteral("caseSummary"), QStringLiteral("Case Summary and Observations"), {}, 4),
                 text(QStringLiteral("finalConclusion"), QStringLiteral("Final Conclusion"), {}, 5)}),
    };
    // Fields with no prefill start empty, and every switch starts off, because this form passes no
    // switch state from the claim.
    return spec;
}

// Builds the TPP general final report form for one claim. Like motor, it copies every prefill when
// called. Unlike motor, it sets markEveryPress and starts three switches from claim flags.
ReportFormSpec FinalReportFields::tpp(const TPPClaim &c, QDate today)
{
    // A default-built spec; only the settings assigned below differ from ReportFormSpec's
    // defaults.
    ReportFormSpec spec;
    spec.title = QStringLiteral("TPP General Final Report Form");
    // A pair spacing of 12, where the motor form uses 8.
    spec.pairSpacing = 12;
    // An earlier lower date bound than the motor form's.
    spec.earliestDate = QDate(1800, 1, 1);
    // The nameOnly mode, where the motor form uses nameThenContact.
    spec.investigator = ReportFormSpec::Investigator::nameOnly;
    // Only this form sets markEveryPress; the motor form leaves it at its default.
    spec.markEveryPress = true;
    // Same claim key layout as motor: case type, claim number, company.
    spec.claim = {c.case_type, c.claim_no, c.company};
    // The claim's investigator rows are copied whole, as in motor.
    spec.investigators = c.investigators;
    // Local shorthands for kinds this form uses often. None passes a prefill, so every amount,
    // age, time and card field starts empty.
    const auto amount = [](const QString &key, const QString &label) { return field(Kind::amount, key, label); };
    const auto age = [](const QString &key, const QString &label) { return field(Kind::age, key, label); };
    // Unlike motor's lossTime, no TPP time field is prefilled from the claim.
    const auto time = [](const QString &key, const QString &label) { return field(Kind::time, key, label); };
    const auto card = [](const QString &key, const QString &label) { return field(Kind::card, key, label); };
    // Eight numbered sections. The claim prefills the appointment date from allocation_date, the
    // accident and FIR dates, the police station and its location, mact_no, names, addresses,
    // dl_no and cs_status. delayInFir is QString::number(c.delay), so a delay of 3 becomes "3".
    // vehiclesInvolved starts as the IV registration plus " , ", with nothing after the separator.
    // applicant_name and applicant_add each fill two fields, the deceased's and the claimant's.
    // The three visit switches start from spot_tab, insured_tab and applicant_tab. Only eyeWitness
    // governs another field.
    spec.sections = {
        section(QStringLiteral("1. General Report Information"),
                {text(QStringLiteral("investigatorName"), QStringLiteral("Investigator Name")),
                 date(QStringLiteral("dateOfAppointment"), QStringLiteral("Date of Appointment"), c.allocation_date),
                 date(QStringLiteral("dateOfReport"), QStringLiteral("Date of Report Submission"), fmt(today)),
                 text(QStringLiteral("claimNo"), QStringLiteral("Claim Number"), c.claim_no),
                 text(QStringLiteral("policyNo"), QStringLiteral("Policy Number")),
                 text(QStringLiteral("mactCaseNo"), QStringLiteral("MACT/WC Case No"), c.mact_no),
                 pair(text(QStringLiteral("billNo"), QStringLiteral("Bill No"))),
                 date(QStringLiteral("billDate"), QStringLiteral("Bill Date")),
                 amount(QStringLiteral("investigationFee"), QStringLiteral("Investigation Fee Total (₹ Rs)"))}),
        section(QStringLiteral("2. Accident Details"),
                {pair(date(QStringLiteral("dateOfAccident"), QStringLiteral("Date of Accident"), c.accident_date)),
                 time(QStringLiteral("timeOfAccident"), QStringLiteral("Time of Accident")),
                 drop(QStringLiteral("natureOfCasualty"), QStringLiteral("Nature of Casualty"),
                      {QStringLiteral("Injury"), QStringLiteral("Death"), QStringLiteral("Property Damage")}),
                 text(QStringLiteral("placeOfAccident"), QStringLiteral("Place of Accident"), c.police_station_loc, 2),
                 text(QStringLiteral("policeStation"), QStringLiteral("Police Station"), c.police_station),
                 text(QStringLiteral("firNumber"), QStringLiteral("FIR Number"), c.fir_no),
                 pair(date(QStringLiteral("firDate"), QStringLiteral("Date of FIR"), c.fir_date)),
                 time(QStringLiteral("firTime"), QStringLiteral("Time of FIR")),
                 text(QStringLiteral("delayInFir"), QStringLiteral("Delay in FIR"), QString::number(c.delay)),
                 text(QStringLiteral("vehiclesInvolved"), QStringLiteral("Vehicles Involved (IV vs TP)"),
                      c.iv_reg_no + QStringLiteral(" , ")),
                 text(QStringLiteral("descriptionOfAccident"), QStringLiteral("Description of Accident"), {}, 4),
                 numberText(QStringLiteral("numberOfCasualties"), QStringLiteral("Number of Deaths/Injuries")),
                 text(QStringLiteral("ipcSections"), QStringLiteral("IPC/MV Act Sections Applied"))}),
        section(QStringLiteral("3. Insured Vehicle (IV) Details"),
                {text(QStringLiteral("ivOwnerName"), QStringLiteral("IV Owner Name"), c.insured_name),
                 text(QStringLiteral("ivOwnerAddress"), QStringLiteral("IV Owner Address"), c.insured_add, 2),
                 text(QStringLiteral("ivRegNo"), QStringLiteral("IV Registration No"), c.iv_reg_no),
                 text(QStringLiteral("ivMakeModel"), QStringLiteral("IV Make & Model"), c.iv_model),
                 text(QStringLiteral("ivChassisNo"), QStringLiteral("IV Chassis No")),
                 text(QStringLiteral("ivEngineNo"), QStringLiteral("IV Engine No")),
                 drop(QStringLiteral("ivType"), QStringLiteral("IV Type/Class"),
                      {QStringLiteral("Goods Carrier"), QStringLiteral("Passenger"), QStringLiteral("Private")})}),
        section(QStringLiteral("4. Driver Details"),
                {text(QStringLiteral("permitDetails"), QStringLiteral("Permit Details")),
                 date(QStringLiteral("fitnessValidity"), QStringLiteral("Fitness Certificate Validity")),
                 text(QStringLiteral("insuredDriverName"), QStringLiteral("Insured Driver Name"), c.driver_name),
                 text(QStringLiteral("insuredDriverLicense"), QStringLiteral("Insured Driver License No"), c.dl_no),
                 pair(date(QStringLiteral("licenseValidityFrom"), QStringLiteral("License Valid From"))),
                 date(QStringLiteral("licenseValidityTo"), QStringLiteral("License Valid To")),
                 text(QStringLiteral("driverAuthorization"), QStringLiteral("Driver Authorization (Class)")),
                 drop(QStringLiteral("driverRelation"), QStringLiteral("Driver Relationship to Insured"),
                      {QStringLiteral("Self"), QStringLiteral("Paid Driver"), QStringLiteral("Relative")})}),
        section(QStringLiteral("5. Third Party (TP) / Deceased Details"),
                {text(QStringLiteral("deceasedName"), QStringLiteral("Deceased Name"), c.applicant_name),
                 age(QStringLiteral("deceasedAge"), QStringLiteral("Age")),
                 drop(QStringLiteral("deceasedGender"), QStringLiteral("Gender"),
                      {QStringLiteral("Male"), QStringLiteral("Female"), QStringLiteral("Other")}),
                 text(QStringLiteral("deceasedOccupation"), QStringLiteral("Occupation")),
                 drop(QStringLiteral("deceasedMaritalStatus"), QStringLiteral("Marital Status"),
                      {QStringLiteral("Married"), QStringLiteral("Unmarried")}),
                 text(QStringLiteral("deceasedAddress"), QStringLiteral("Address"), c.applicant_add, 2),
                 text(QStringLiteral("employerName"), QStringLiteral("Employer Name")),
                 amount(QStringLiteral("monthlyIncome"), QStringLiteral("Monthly Income/Salary (₹ Rs)")),
                 drop(QStringLiteral("incomeProof"), QStringLiteral("Income Proof Type"),
                      {QStringLiteral("Salary Slip"), QStringLiteral("ITR"), QStringLiteral("None")}),
                 text(QStringLiteral("tpVehicleRegNo"), QStringLiteral("TP Vehicle Reg No"))}),
        section(QStringLiteral("6. Claimant Details"),
                {text(QStringLiteral("claimantName"), QStringLiteral("Claimant Name"), c.applicant_name),
                 age(QStringLiteral("claimantAge"), QStringLiteral("Claimant Age")),
                 text(QStringLiteral("claimantRelation"), QStringLiteral("Relationship with Deceased")),
                 text(QStringLiteral("claimantAddress"), QStringLiteral("Claimant Address"), c.applicant_add, 2),
                 text(QStringLiteral("advocateName"), QStringLiteral("Advocate Name")),
                 text(QStringLiteral("otherLegalHeirs"), QStringLiteral("Other Legal Heirs/Dependents")),
                 toggle(QStringLiteral("familyPension"), QStringLiteral("Family Pension Eligibility"))}),
        section(QStringLiteral("7. Investigation Findings & Document"),
                {toggle(QStringLiteral("spotVisit"), QStringLiteral("Spot Visit Conducted"), c.spot_tab),
                 toggle(QStringLiteral("insuredVisit"), QStringLiteral("Insured Visited/Statement Taken"), c.insured_tab),
                 toggle(QStringLiteral("claimantVisit"), QStringLiteral("Claimant Visited/Statement Taken"),
                        c.applicant_tab),
                 toggle(QStringLiteral("eyeWitness"), QStringLiteral("Eye Witness Available")),
                 when(text(QStringLiteral("eyeWitnessNames"), QStringLiteral("Eye Witness Names"), {}, 2),
                      QStringLiteral("eyeWitness")),
                 text(QStringLiteral("courtCaseStatus"), QStringLiteral("Court Case Status"), c.cs_status),
                 toggle(QStringLiteral("postMortem"), QStringLiteral("Post Mortem Report Available")),
                 toggle(QStringLiteral("fraudSuspected"), QStringLiteral("Fraud Suspected")),
                 text(QStringLiteral("finalConclusion"), QStringLiteral("Final Conclusion"), {}, 4)}),
        section(QStringLiteral("8. Attachments/Enclosures"),
                {card(QStringLiteral("spotPhotos"), QStringLiteral("Spot Photographs")),
                 card(QStringLiteral("insuredStatement"), QStringLiteral("Insured Statement/Photo")),
                 card(QStringLiteral("claimantStatement"), QStringLiteral("Claimant Statement/Photo")),
                 card(QStringLiteral("salarySlips"), QStringLiteral("Salary Slips/Income Proof")),
                 card(QStringLiteral("courtStatus"), QStringLiteral("Court Status Screenshot")),
                 card(QStringLiteral("dlExtract"), QStringLiteral("Driving License Extract"))}),
    };
    // Section 8 holds only attachment cards, none of them conditional. Every switch other than the
    // three visit switches starts off.
    return spec;
}
