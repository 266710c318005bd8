/*
 * Describes the three letter forms and the three RTI application forms as data, and turns a filled
 * form into a document request. Each spec lays out the form as rows of fields, maps request JSON
 * keys to field keys, and names the endpoint, the query and the texts emptied after a success. The
 * prefill tables give every field key its starting text from the claim record, today's date, the
 * signed-in user or the first hospital row, with the record key chosen by the claim's line. A
 * screen takes a spec and its prefill, runs check on field texts, then passes the spec, claim key
 * and typed texts to request.
 */
#include "presentation/screens/reports/document_forms.h"

#include "data/models/claim_rows.h"

#include <QRegularExpression>

namespace {

// A plain field with the struct defaults: required check, editable, no picker, text keyboard, no
// amount filter. Label and key are read as UTF-8.
DocumentField text(const char *label, const char *key, Glyph icon = Glyph::description)
{
    return DocumentField{QString::fromUtf8(label), QString::fromUtf8(key), icon};
}

// Both helpers take the field by value and return the changed copy, so they nest inline, as the
// RTO PIN field does with a check inside a keyboard.
DocumentField withCheck(DocumentField field, FieldCheck check)
{
    field.check = check;
    return field;
}

DocumentField withKeyboard(DocumentField field, KeyboardType keyboard)
{
    field.keyboard = keyboard;
    return field;
}

// A date the user may type or pick.
DocumentField dateField(const char *label, const char *key, bool readOnly)
{
    // Keeps the default required check unless the caller wraps it in withCheck, as the two "Date
    // *" fields do with FieldCheck::date.
    DocumentField field = text(label, key, Glyph::calendar);
    field.picker = FieldPicker::date;
    field.readOnly = readOnly;
    return field;
}

// Like dateField with the clock icon and time picker, but always editable.
DocumentField timeField(const char *label, const char *key)
{
    DocumentField field = text(label, key, Glyph::clock);
    field.picker = FieldPicker::time;
    return field;
}

// ---- reading the records ----

// A record value as the screens show it: texts as stored, numbers as decimal text.
template <typename Record>
QString valueOf(const Record &record, const char *key)
{
    // A missing key and a stored JSON null both give an empty string.
    const std::optional<Json> value = record.fieldValue(QString::fromUtf8(key));
    return value && !value->is_null() ? jsonValueText(*value) : QString();
}

// Reads cell `index` of the first row of the record's hospitals array. A missing value, a
// non-array or an empty array gives an empty string. fill takes cell 0 as the hospital name and
// cell 2 as its location.
template <typename Record>
QString hospitalCell(const Record &record, int index)
{
    const std::optional<Json> rows = record.fieldValue(QStringLiteral("hospitals"));
    if (!rows || !rows->is_array() || rows->empty())
        return {};
    return RowCells::text(rows->front(), index);
}

// Only the exact text "N/A" is cleared; "n/a" or " N/A " pass through unchanged.
QString withoutNA(const QString &value) { return value == QLatin1String("N/A") ? QString() : value; }

// Where a prefill value comes from: a record key, today's date, the signed-in user's name or
// phone, the first hospital row, or nothing at all.
enum class Source { record, today, userName, userPhone, hospitalName, hospitalLocation, empty };

// One starting text: where it comes from for OD, TPP and any other record.
struct Prefill {
    // The field key the value is stored under in the text map.
    const char *key;
    // Record rows read anyKey if set, otherwise the line's own key.
    Source source = Source::record;
    const char *anyKey = nullptr; // every record
    const char *odKey = nullptr;  // OD records only
    const char *tppKey = nullptr; // TPP records only
    // Turns a stored "N/A" into an empty starting text for this row only.
    bool clearNA = false;
};

// The letters' 28 texts, in the order of the screen's text map.
const QList<Prefill> &letterPrefills()
{
    // Built once on the first call and shared by every later call. Keys match the letter specs'
    // fields, but each letter shows only some of them. For example, policyNumber fills only for OD
    // records, dateOfLoss reads date_of_loss for OD and accident_date for TPP, and intimatedBy
    // reads insured_name for any record. spec clears all of these keys after a success.
    static const QList<Prefill> table{
        {"claimNumber", Source::record, "claim_no"},
        {"date", Source::today},
        {"insuredName", Source::record, "insured_name", nullptr, nullptr, true},
        {"insuredAddress", Source::record, "insured_add", nullptr, nullptr, true},
        {"insuredLocation", Source::record, "insured_loc", nullptr, nullptr, true},
        {"policyNumber", Source::record, nullptr, "policy_no", nullptr, true},
        {"vehicleNo", Source::record, nullptr, "iv_reg_no", "iv_reg_no", true},
        {"dateOfLoss", Source::record, nullptr, "date_of_loss", "accident_date", true},
        {"lossLocation", Source::record, nullptr, "place_of_loss", nullptr, true},
        {"driverName", Source::record, nullptr, "driver_name", "driver_name"},
        {"driverMobile", Source::record, nullptr, "driver_no", "driver_no"},
        {"timeOfLoss", Source::record, nullptr, "time_of_loss"},
        {"garageName", Source::record, nullptr, "garage_name"},
        {"applicantName", Source::userName},
        {"applicantMobile", Source::userPhone},
        {"firNo", Source::record, nullptr, nullptr, "fir_no"},
        {"courtLocation", Source::record, nullptr, nullptr, "court_loc"},
        {"compensation", Source::empty},
        {"insuredNumber", Source::record, "insured_no"},
        {"intimatedDate", Source::record, nullptr, "intimation_date"},
        {"driverAddress", Source::record, nullptr, nullptr, "driver_add"},
        {"oralComment", Source::empty},
        {"policeStation", Source::record, nullptr, nullptr, "police_station"},
        {"hospitalName", Source::hospitalName},
        {"hospitalDistrict", Source::hospitalLocation},
        {"intimatedBy", Source::record, "insured_name"},
        {"vehicleLocation", Source::empty},
        {"other", Source::empty},
    };
    return table;
}

// The RTI screens' 23 texts (taken as stored). Motor claims read `odKey`,
// TPP claims `tppKey`; a key left out starts empty on that screen.
const QList<Prefill> &rtiPrefills()
{
    // No row sets anyKey or clearNA, so every record value comes from odKey or tppKey and is taken
    // as stored. For example, firNo and policeStation fill only for TPP claims, while driverName
    // and vehicleNo fill for both.
    static const QList<Prefill> table{
        {"date", Source::today},
        {"policeStation", Source::record, nullptr, nullptr, "police_station"},
        {"driverName", Source::record, nullptr, "driver_name", "driver_name"},
        {"vehicleNo", Source::record, nullptr, "iv_reg_no", "iv_reg_no"},
        {"insuredName", Source::record, nullptr, "insured_name", "insured_name"},
        {"policeDistrict", Source::record, nullptr, nullptr, "police_station_loc"},
        {"firNo", Source::record, nullptr, nullptr, "fir_no"},
        {"firDate", Source::record, nullptr, nullptr, "fir_date"},
        {"applicantName", Source::userName},
        {"applicantMobile", Source::userPhone},
        {"accidentDate", Source::record, nullptr, "date_of_loss", "accident_date"},
        {"mactNo", Source::record, nullptr, nullptr, "mact_no"},
        {"courtLocation", Source::record, nullptr, nullptr, "court_loc"},
        {"dlNumber", Source::record, nullptr, nullptr, "dl_no"},
        {"driverDob", Source::record, nullptr, nullptr, "driver_dob"},
        {"hospitalName", Source::hospitalName},
        {"hospitalDistrict", Source::hospitalLocation},
        {"deceasedName", Source::empty},
        {"pincode", Source::empty},
        {"permitOwner", Source::empty},
        {"rtoDistrict", Source::empty},
        {"rtoName", Source::empty},
        {"rtoAddress", Source::empty},
    };
    return table;
}

// lineKey points at the Prefill member, odKey or tppKey, that applies to this record; null leaves
// only anyKey rows reading the record. Each table row adds one entry in table order, and the table
// keys are all distinct.
template <typename Record>
OrderedTextMap fill(const QList<Prefill> &table, const Record &record, const char *Prefill::*lineKey,
                    const std::optional<Auth> &user, QDate today)
{
    OrderedTextMap values;
    for (const Prefill &row : table) {
        QString value;
        switch (row.source) {
        case Source::record:
            // anyKey wins, so a row that sets it never looks at odKey or tppKey. With no line key
            // (a health claim), or no key for this line, the value stays empty.
            if (row.anyKey)
                value = valueOf(record, row.anyKey);
            else if (lineKey && row.*lineKey)
                value = valueOf(record, row.*lineKey);
            break;
        // Dates go out as dd/MM/yyyy through DocumentForms::fmt.
        case Source::today: value = DocumentForms::fmt(today); break;
        // Without a signed-in user, the applicant name and mobile start empty.
        case Source::userName: value = user ? user->full_name : QString(); break;
        case Source::userPhone: value = user ? user->phone : QString(); break;
        // Hospital name from cell 0 and district from cell 2 of the first hospital row.
        case Source::hospitalName: value = hospitalCell(record, 0); break;
        case Source::hospitalLocation: value = hospitalCell(record, 2); break;
        case Source::empty: break;
        }
        // clearNA is applied after the value is read, so two rows on one key can differ. A stored
        // insured_name of "N/A" gives an empty insuredName but an intimatedBy of "N/A".
        values.insert(QString::fromUtf8(row.key), row.clearNA ? withoutNA(value) : value);
    }
    return values;
}

} // namespace

// ---- shared ----

QString DocumentForms::fmt(QDate date)
{
    // Day and month are padded to two digits with zeros and the year is written as is: day 5 of
    // month 3 starts "05/03/".
    return QStringLiteral("%1/%2/%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year());
}

QString DocumentForms::formatEndpointName(const QString &pathName)
{
    // Splits on hyphens, uppercases only the first letter of each non-empty piece and joins the
    // pieces with spaces. Empty pieces from doubled hyphens stay as extra spaces: "a--b" gives "A
    // B".
    QStringList pieces = pathName.split(QLatin1Char('-'));
    for (QString &piece : pieces) {
        if (!piece.isEmpty())
            piece[0] = piece[0].toUpper();
    }
    return pieces.join(QLatin1Char(' '));
}

bool DocumentForms::isValidMobile(const QString &text)
{
    // Compiled once. anchoredPattern makes the whole text match, and the text is not trimmed, so a
    // leading or trailing space fails.
    static const QRegularExpression mobile(QRegularExpression::anchoredPattern(QStringLiteral("[6-9]\\d{9}")));
    return mobile.match(text).hasMatch();
}

std::optional<QString> DocumentForms::check(FieldCheck check, const QString &text)
{
    // Returns the message to show, or nullopt when the text passes.
    const auto fail = [](const char *message) { return std::optional<QString>(QString::fromUtf8(message)); };
    switch (check) {
    // These three test only for emptiness, so a text of spaces passes.
    case FieldCheck::required: return text.isEmpty() ? fail("Required") : std::nullopt;
    case FieldCheck::claimNumber: return text.isEmpty() ? fail("Claim Number required") : std::nullopt;
    case FieldCheck::date: return text.isEmpty() ? fail("Date required") : std::nullopt;
    case FieldCheck::amount: {
        if (text.isEmpty())
            return fail("Required");
        bool ok = false;
        const double amount = text.trimmed().toDouble(&ok);
        if (!ok)
            return fail("Enter valid amount");
        if (amount < 0)
            return fail("Amount cannot be negative");
        return std::nullopt;
    }
    case FieldCheck::pin: {
        // Exactly six digits and nothing else. The text is not trimmed, so "123456 " fails.
        static const QRegularExpression pin(QRegularExpression::anchoredPattern(QStringLiteral("\\d{6}")));
        if (text.isEmpty())
            return fail("Required");
        return pin.match(text).hasMatch() ? std::nullopt : fail("Enter valid 6-digit PIN");
    }
    case FieldCheck::mobile:
        if (text.isEmpty())
            return fail("Required");
        // "N/A" in any letter case, with or without spaces around it, gets its own message before
        // the format check. The format check itself runs on the untrimmed text.
        if (text.trimmed().toLower() == QLatin1String("n/a"))
            return fail("Enter Correct value");
        return isValidMobile(text) ? std::nullopt : fail("Enter valid 10-digit mobile");
    }
    return std::nullopt;
}

QStringList DocumentForms::shownKeys(const DocumentFormSpec &spec)
{
    QStringList keys;
    // Row by row, left field then right. The claim-number line from claimNumberLine is not a
    // field, so it is not listed.
    for (const DocumentRow &row : spec.rows) {
        for (const DocumentField &field : row)
            keys << field.key;
    }
    return keys;
}

DocumentRequest DocumentForms::request(const DocumentFormSpec &spec, const ClaimKey &claim,
                                       const OrderedTextMap &values)
{
    DocumentRequest request;
    request.path = spec.path;
    // The query always starts with company, case type and claim number from the claim key,
    // followed by the spec's extra items, such as rti_type for RTI forms.
    request.query = {{QStringLiteral("company_name"), claim.company},
                     {QStringLiteral("case_type"), claim.caseType},
                     {QStringLiteral("claim_number"), claim.claimNo}};
    request.query.append(spec.extraQuery);
    // One UTF-8 body value per entry, in spec order. An entry with an empty field key, like the
    // claim_number entry every spec starts with, sends claim.claimNo rather than any typed text.
    for (const BodyEntry &entry : spec.body) {
        // Texts go as typed: blanks are the user's.
        const QString value = entry.fieldKey.isEmpty() ? claim.claimNo : values.value(entry.fieldKey);
        request.body[entry.jsonKey] = toUtf8(value);
    }
    // True only for RTI specs; letters keep the default false.
    request.logBody = spec.logExchange;
    return request;
}

// ---- letters ----

QString LetterForms::pathName(GenerateType type)
{
    // form134, and any value the switch does not match, gives "form-134". title below follows the
    // same pattern.
    switch (type) {
    case GenerateType::oralReport: return QStringLiteral("oral-report");
    case GenerateType::reminderLetter: return QStringLiteral("reminder-letter");
    case GenerateType::form134: break;
    }
    return QStringLiteral("form-134");
}

QString LetterForms::title(GenerateType type)
{
    switch (type) {
    case GenerateType::oralReport: return QStringLiteral("Oral Report");
    case GenerateType::reminderLetter: return QStringLiteral("Reminder Letter");
    case GenerateType::form134: break;
    }
    return QStringLiteral("Form 134");
}

DocumentFormSpec LetterForms::spec(GenerateType type)
{
    // Every letter starts with the same three rows: read-only claim number and date, insured name,
    // insured address. It then adds its own rows and body entries. For oralReport, the app bar
    // reads "Oral Report", the path is /api/generate-oral-report and the success text is "Oral
    // Report application generated".
    DocumentFormSpec spec;
    const QString name = title(type);
    spec.appBarTitle = name;
    spec.headerTitle = name + QStringLiteral(" Application Form");
    spec.buttonLabel = QStringLiteral("Generate ") + name + QStringLiteral(" Application");
    spec.successMessage = DocumentForms::formatEndpointName(pathName(type)) + QStringLiteral(" application generated");
    spec.path = QStringLiteral("/api/generate-") + pathName(type);
    spec.feedback = DocumentFormSpec::Feedback::topNotice;
    // Letters use wrapping fields that grow, unlike the one-line RTI fields.
    spec.growingFields = true;

    // Read-only, and checked with the claim-number message if its prefilled text is empty.
    DocumentField claimNumber = withCheck(text("Claim Number *", "claimNumber", Glyph::documentFile),
                                          FieldCheck::claimNumber);
    claimNumber.readOnly = true;
    // Read-only; the date picker is its only control.
    const DocumentField date = withCheck(dateField("Date *", "date", true), FieldCheck::date);
    spec.rows = {
        {claimNumber, date},
        {text("Insured Name *", "insuredName", Glyph::person)},
        {text("Insured Address *", "insuredAddress")},
    };
    // The empty field key makes request send the record's own number for claim_number, not the
    // claimNumber field's text.
    spec.body = {{"claim_number", {}},
                 {"date", QStringLiteral("date")},
                 {"insured_name", QStringLiteral("insuredName")},
                 {"insured_address", QStringLiteral("insuredAddress")}};

    switch (type) {
    case GenerateType::form134: {
        // Editable date with a number keyboard, so the loss date can be typed or picked.
        DocumentField lossDate = withKeyboard(dateField("Date of Loss *", "dateOfLoss", false), KeyboardType::number);
        // Amount check, decimal keyboard and the two-decimal filter together keep compensation a
        // non-negative number.
        DocumentField compensation = withCheck(text("Compensation *", "compensation"), FieldCheck::amount);
        compensation.keyboard = KeyboardType::decimal;
        compensation.amountFilter = true;
        spec.rows += {
            {text("Insured Location *", "insuredLocation"), text("Policy Number *", "policyNumber")},
            {text("Fir No *", "firNo"), text("Court location *", "courtLocation")},
            {text("IV Reg No *", "vehicleNo"), lossDate},
            {text("Loss Location *", "lossLocation"), text("Applicant Name *", "applicantName", Glyph::person)},
            {compensation},
        };
        spec.body += {{"insured_location", QStringLiteral("insuredLocation")},
                      {"policy_number", QStringLiteral("policyNumber")},
                      {"fir_no", QStringLiteral("firNo")},
                      {"court_location", QStringLiteral("courtLocation")},
                      {"iv_reg_no", QStringLiteral("vehicleNo")},
                      {"loss_date", QStringLiteral("dateOfLoss")},
                      {"loss_location", QStringLiteral("lossLocation")},
                      // The generator reads this spelling.
                      {"claimnt_name", QStringLiteral("applicantName")},
                      {"compensation", QStringLiteral("compensation")}};
        break;
    }
    case GenerateType::reminderLetter:
        // The reminder's intimated date is editable, unlike the read-only letter date.
        spec.rows += {
            {text("Insured Number *", "insuredNumber", Glyph::phone), text("Policy Number *", "policyNumber")},
            {dateField("Intimated Date *", "intimatedDate", false), text("IV Reg No *", "vehicleNo")},
            {text("Applicant Mobile *", "applicantMobile", Glyph::phone)},
        };
        // insuredNumber goes out as insured_number here but as insured_mobile in the oral report.
        spec.body += {{"insured_number", QStringLiteral("insuredNumber")},
                      {"policy_number", QStringLiteral("policyNumber")},
                      {"intimated_date", QStringLiteral("intimatedDate")},
                      {"vehicle_number", QStringLiteral("vehicleNo")},
                      {"applicant_number", QStringLiteral("applicantMobile")}};
        break;
    case GenerateType::oralReport:
        // The longest letter: nine more rows and 17 more body entries, including a time picker for
        // the time of loss.
        spec.rows += {
            {text("Insured Number *", "insuredNumber", Glyph::phone), text("IV Reg No *", "vehicleNo")},
            {text("Policy Number *", "policyNumber"), text("Driver Name *", "driverName", Glyph::person)},
            {text("Driver Address *", "driverAddress"), text("Driver Mobile *", "driverMobile", Glyph::phone)},
            {dateField("Date of Loss *", "dateOfLoss", false), timeField("Time of Loss *", "timeOfLoss")},
            {text("Oral Comment *", "oralComment", Glyph::comment), text("Loss Location *", "lossLocation")},
            {text("Police Station *", "policeStation"), text("Hospital Name *", "hospitalName")},
            {text("Hospital District *", "hospitalDistrict"), text("Garage Name *", "garageName")},
            {text("Intimated By *", "intimatedBy", Glyph::person), text("Vehicle Location *", "vehicleLocation")},
            {text("Other *", "other")},
        };
        spec.body += {{"insured_mobile", QStringLiteral("insuredNumber")},
                      {"vehicle_number", QStringLiteral("vehicleNo")},
                      {"policy_number", QStringLiteral("policyNumber")},
                      {"driver_name", QStringLiteral("driverName")},
                      {"driver_address", QStringLiteral("driverAddress")},
                      {"driver_mobile", QStringLiteral("driverMobile")},
                      {"date_of_loss", QStringLiteral("dateOfLoss")},
                      {"time_of_loss", QStringLiteral("timeOfLoss")},
                      {"oral_comment", QStringLiteral("oralComment")},
                      {"place_of_loss", QStringLiteral("lossLocation")},
                      {"police_station", QStringLiteral("policeStation")},
                      {"hospital_name", QStringLiteral("hospitalName")},
                      {"hospital_district", QStringLiteral("hospitalDistrict")},
                      {"garage_name", QStringLiteral("garageName")},
                      {"intimated_by", QStringLiteral("intimatedBy")},
                      {"vehicle_location", QStringLiteral("vehicleLocation")},
                      {"other", QStringLiteral("other")}};
        break;
    }

    // All 28 prefill keys are cleared after a success, including keys this letter does not show.
    // todayAfterSuccess stays false, so the date is emptied too.
    for (const Prefill &row : letterPrefills())
        spec.clearedOnSuccess << QString::fromUtf8(row.key);
    return spec;
}

OrderedTextMap LetterForms::prefill(const LetterClaim &claim, const std::optional<Auth> &user, QDate today)
{
    // The line key is chosen at compile time per variant type: odKey for MotorClaim, tppKey for
    // TPPClaim, and none for HealthClaim. A health claim therefore gets only anyKey values, today,
    // the user and the hospital cells.
    return std::visit(
        [&](const auto &record) {
            using Record = std::decay_t<decltype(record)>;
            const char *Prefill::*lineKey = nullptr;
            if constexpr (std::is_same_v<Record, MotorClaim>)
                lineKey = &Prefill::odKey;
            else if constexpr (std::is_same_v<Record, TPPClaim>)
                lineKey = &Prefill::tppKey;
            return fill(letterPrefills(), record, lineKey, user, today);
        },
        claim);
}

ClaimKey LetterForms::claimKey(const LetterClaim &claim)
{
    // Each of the three record types supplies claim_no, company and case_type.
    return std::visit([](const auto &record) { return ClaimKey{record.claim_no, record.company, record.case_type}; },
                      claim);
}

// ---- RTI applications ----

QString RtiForms::typeName(RtiType type)
{
    // rto, and any value the switch does not match, gives "rto".
    switch (type) {
    case RtiType::police: return QStringLiteral("police");
    case RtiType::hospital: return QStringLiteral("hospital");
    case RtiType::rto: break;
    }
    return QStringLiteral("rto");
}

DocumentFormSpec RtiForms::spec(RtiType type)
{
    DocumentFormSpec spec;
    const QString name = typeName(type);
    // Only the first letter is raised: "police" gives "Police" and "rto" gives "Rto". The button
    // and success text use this, while the titles below spell "RTO".
    const QString capitalised = name.left(1).toUpper() + name.mid(1);
    switch (type) {
    case RtiType::police:
        spec.appBarTitle = QStringLiteral("Police Form");
        spec.headerTitle = QStringLiteral("Police Application Form");
        break;
    case RtiType::hospital:
        spec.appBarTitle = QStringLiteral("Hospital Form");
        spec.headerTitle = QStringLiteral("Hospital Application Form");
        break;
    case RtiType::rto:
        spec.appBarTitle = QStringLiteral("RTO Form");
        spec.headerTitle = QStringLiteral("RTO Application Form");
        break;
    }
    spec.buttonLabel = QStringLiteral("Generate ") + capitalised + QStringLiteral(" Application");
    spec.successMessage = capitalised + QStringLiteral(" application generated");
    // For example, /api/generate-rti-application-police with rti_type=POLICE in the query.
    spec.path = QStringLiteral("/api/generate-rti-application-") + name;
    spec.extraQuery = {{QStringLiteral("rti_type"), name.toUpper()}};
    spec.feedback = DocumentFormSpec::Feedback::messageBar;
    // One-line fields, the request and reply logged, and a disabled claim-number line above the
    // fields.
    spec.growingFields = false;
    spec.logExchange = true;
    spec.claimNumberLine = true;

    const DocumentField date = withCheck(dateField("Date *", "date", true), FieldCheck::date);
    const DocumentField vehicle = text("Vehicle Number *", "vehicleNo");
    // Every RTI form opens with a read-only date and the police station.
    spec.rows = {{date, text("Police Station *", "policeStation")}};
    // Entries shared by all three types. Each type adds the vehicle field in its own rows, and the
    // applicant row is appended after the switch, so every key here has a field on every form.
    spec.body = {{"claim_number", {}},
                 {"date", QStringLiteral("date")},
                 {"police_station", QStringLiteral("policeStation")},
                 {"vehicle_number", QStringLiteral("vehicleNo")},
                 {"applicant_name", QStringLiteral("applicantName")},
                 {"applicant_mobile", QStringLiteral("applicantMobile")}};

    switch (type) {
    case RtiType::rto: {
        // Six digits only, typed on a number keyboard.
        const DocumentField pin =
            withKeyboard(withCheck(text("PIN Code *", "pincode"), FieldCheck::pin), KeyboardType::number);
        // The RTO form has the most fields; its FIR, DOB and accident dates are read-only pickers.
        spec.rows += {
            {text("Police District *", "policeDistrict"), text("FIR Number *", "firNo")},
            {dateField("FIR Date *", "firDate", true), vehicle},
            {text("RTO District *", "rtoDistrict"), text("RTO Name *", "rtoName")},
            {text("RTO Address *", "rtoAddress"), pin},
            {text("MACT Number *", "mactNo"), text("Court Location *", "courtLocation")},
            {text("Driver Name *", "driverName", Glyph::person), text("DL Number *", "dlNumber")},
            {dateField("Driver DOB *", "driverDob", true), text("Insured Name *", "insuredName", Glyph::person)},
            {dateField("Accident Date *", "accidentDate", true), text("Permit Owner Name *", "permitOwner", Glyph::person)},
        };
        spec.body += {{"police_district", QStringLiteral("policeDistrict")},
                      {"rto_district", QStringLiteral("rtoDistrict")},
                      {"rto_address", QStringLiteral("rtoAddress")},
                      {"rto_name", QStringLiteral("rtoName")},
                      {"pin", QStringLiteral("pincode")},
                      {"mact_number", QStringLiteral("mactNo")},
                      {"court_location", QStringLiteral("courtLocation")},
                      {"driver_name", QStringLiteral("driverName")},
                      {"dl_number", QStringLiteral("dlNumber")},
                      {"driver_dob", QStringLiteral("driverDob")},
                      {"insured_name", QStringLiteral("insuredName")},
                      {"accident_date", QStringLiteral("accidentDate")},
                      {"permit_owner_name", QStringLiteral("permitOwner")},
                      {"fir_number", QStringLiteral("firNo")},
                      {"fir_date", QStringLiteral("firDate")}};
        break;
    }
    case RtiType::hospital:
        // The hospital location field uses the hospitalDistrict key, so it prefills from cell 2 of
        // the first hospital row.
        spec.rows += {
            {text("Hospital Name *", "hospitalName"), text("Hospital location *", "hospitalDistrict")},
            {text("Deceased Name *", "deceasedName", Glyph::person), dateField("Accident Date *", "accidentDate", true)},
            {vehicle},
        };
        spec.body += {{"hospital_name", QStringLiteral("hospitalName")},
                      {"hospital_loc", QStringLiteral("hospitalDistrict")},
                      {"deceased_name", QStringLiteral("deceasedName")},
                      {"accident_date", QStringLiteral("accidentDate")}};
        break;
    case RtiType::police:
        spec.rows += {
            {text("Police District *", "policeDistrict"), text("FIR Number *", "firNo")},
            {dateField("FIR Date *", "firDate", true), vehicle},
        };
        spec.body += {{"police_district", QStringLiteral("policeDistrict")},
                      {"fir_number", QStringLiteral("firNo")},
                      {"fir_date", QStringLiteral("firDate")}};
        break;
    }
    // Mobile check with the phone keyboard; a typed "N/A" is refused.
    const DocumentField mobile =
        withKeyboard(withCheck(text("Applicant Mobile *", "applicantMobile", Glyph::phone), FieldCheck::mobile),
                     KeyboardType::phone);
    // Appended after the type's rows, so it is the last row of every RTI form.
    spec.rows.append(DocumentRow{text("Applicant Name *", "applicantName", Glyph::person), mobile});

    // The applicant's name and the court stay for a next application.
    spec.clearedOnSuccess = {QStringLiteral("policeStation"), QStringLiteral("policeDistrict"),
                             QStringLiteral("firNo"),         QStringLiteral("firDate"),
                             QStringLiteral("applicantMobile"), QStringLiteral("accidentDate"),
                             QStringLiteral("deceasedName"),  QStringLiteral("hospitalDistrict"),
                             QStringLiteral("hospitalName"),  QStringLiteral("pincode"),
                             QStringLiteral("mactNo"),        QStringLiteral("driverDob"),
                             QStringLiteral("driverName"),    QStringLiteral("dlNumber"),
                             QStringLiteral("insuredName"),   QStringLiteral("permitOwner"),
                             QStringLiteral("rtoDistrict"),   QStringLiteral("rtoName"),
                             QStringLiteral("rtoAddress"),    QStringLiteral("vehicleNo")};
    // date is not in the cleared list; this flag sets it back to today after a success.
    spec.todayAfterSuccess = true;
    return spec;
}

OrderedTextMap RtiForms::prefill(const MotorClaim &claim, const std::optional<Auth> &user, QDate today)
{
    // The overloads pick the line key statically. A field with only the other line's key starts
    // empty, for example policeStation for a motor claim.
    return fill(rtiPrefills(), claim, &Prefill::odKey, user, today);
}

OrderedTextMap RtiForms::prefill(const TPPClaim &claim, const std::optional<Auth> &user, QDate today)
{
    return fill(rtiPrefills(), claim, &Prefill::tppKey, user, today);
}
