/*
 * Field tables for the claim lines, and the conversion of typed text into a field's JSON value.
 * Each line's table is a list of specs built once, on first use, as a function-local static.
 * Callers look a spec up by key or by label and then convert text through it. Lookups scan in
 * declaration order, so the first match wins. The builders in the anonymous namespace fill a spec
 * with defaults (text kind, dialog editor, no options, unlocked), and each named variant changes
 * one of those defaults.
 */
#include "presentation/cubits/claims/claim_field_spec.h"

#include <QRegularExpression>

#include <cmath>

// The date picker is checked before the kind, so a date-picker field always gets "date". A
// time-picker field falls through to its kind, so a plain text time field gets "text".
QString ClaimFieldSpec::dialogKind() const
{
    if (editor == FieldEditor::datePicker)
        return QStringLiteral("date");
    switch (kind) {
    case FieldKind::wholeNumber: return QStringLiteral("number");
    case FieldKind::amount: return QStringLiteral("amount");
    case FieldKind::text:
    case FieldKind::yesNo: break;
    }
    return QStringLiteral("text");
}

ClaimFieldSpecs::ClaimFieldSpecs(QList<ClaimFieldSpec> fields, QList<std::pair<QString, QString>> otherLabels)
    : m_fields(std::move(fields))
    , m_otherLabels(std::move(otherLabels))
{
}

// Copies the specs in table order. Fields placed on kNoCard are returned only when -1 is asked
// for, so no numbered card ever lists them.
QList<ClaimFieldSpec> ClaimFieldSpecs::onCard(int card) const
{
    QList<ClaimFieldSpec> shown;
    for (const ClaimFieldSpec &field : m_fields) {
        if (field.card == card)
            shown << field;
    }
    return shown;
}

// Returns a pointer into m_fields, valid only while this table lives; the line tables below are
// statics, so theirs last for the whole program. When a key appears twice, the first entry wins.
const ClaimFieldSpec *ClaimFieldSpecs::byKey(const QString &key) const
{
    for (const ClaimFieldSpec &field : m_fields) {
        if (field.key == key)
            return &field;
    }
    return nullptr;
}

// Field labels are searched before the extra labels, both case-insensitively. For example, in the
// motor table "Insured Contact" is not a field label, so it matches the extra pair and yields
// insured_no. In the tpp table the same text is a field label and matches directly.
std::optional<QString> ClaimFieldSpecs::keyOf(const QString &label) const
{
    for (const ClaimFieldSpec &field : m_fields) {
        if (field.label.compare(label, Qt::CaseInsensitive) == 0)
            return field.key;
    }
    for (const auto &[other, key] : m_otherLabels) {
        if (other.compare(label, Qt::CaseInsensitive) == 0)
            return key;
    }
    return std::nullopt;
}

// An unknown key and unconvertible text both give nullopt, so a caller cannot tell them apart.
std::optional<Json> ClaimFieldSpecs::convert(const QString &key, const QString &text) const
{
    const ClaimFieldSpec *field = byKey(key);
    if (!field)
        return std::nullopt;
    return convert(*field, text);
}

// Number, amount and yes/no fields read the trimmed text. A text field stores the text exactly as
// typed, surrounding spaces included.
std::optional<Json> ClaimFieldSpecs::convert(const ClaimFieldSpec &field, const QString &text)
{
    const QString trimmed = text.trimmed();
    switch (field.kind) {
    case FieldKind::wholeNumber: {
        // Only a field flagged blankIsZero turns blank into 0. Without the flag, empty text fails
        // the pattern below and is refused.
        if (trimmed.isEmpty() && field.blankIsZero)
            return Json(qint64(0));
        // The pattern rejects inner spaces, decimals and exponents. The ok flag rejects values
        // that overflow qint64: "99999999999999999999" matches the pattern but fails toLongLong,
        // giving nullopt. "+42" gives 42.
        static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
        bool ok = false;
        const qint64 value = trimmed.toLongLong(&ok);
        if (!whole.match(trimmed).hasMatch() || !ok)
            return std::nullopt;
        return Json(value);
    }
    case FieldKind::amount: {
        // Digits with an optional point; "inf", "nan", exponents and a lone "." are no amounts.
        static const QRegularExpression decimal(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
        // Both the pattern and the finiteness check must pass. "12." gives 12.0 and ".5" gives
        // 0.5, while "1e3" and "." fail the pattern.
        bool ok = false;
        const double value = trimmed.toDouble(&ok);
        if (!decimal.match(trimmed).hasMatch() || !ok || !std::isfinite(value))
            return std::nullopt;
        return Json(value);
    }
    // Never refused: only "yes" in any case is true, and anything else, blank included, stores
    // false.
    case FieldKind::yesNo: return Json(trimmed.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0);
    case FieldKind::text: break;
    }
    return Json(toUtf8(text));
}

namespace {

// Every spec starts unlocked, of text kind, with the dialog editor and no options. The other
// builders adjust one of these defaults.
ClaimFieldSpec field(int card, const char *key, const char *label, FieldKind kind = FieldKind::text,
                     FieldEditor editor = FieldEditor::dialog, QStringList options = {})
{
    ClaimFieldSpec spec;
    spec.key = QString::fromLatin1(key);
    spec.label = QString::fromLatin1(label);
    spec.kind = kind;
    spec.editor = editor;
    spec.options = std::move(options);
    spec.card = card;
    return spec;
}

// ClaimEditor::editField answers badInput for a locked field before anything is queued or sent.
ClaimFieldSpec locked(int card, const char *key, const char *label)
{
    ClaimFieldSpec spec = field(card, key, label);
    spec.locked = true;
    return spec;
}

ClaimFieldSpec date(int card, const char *key, const char *label)
{
    return field(card, key, label, FieldKind::text, FieldEditor::datePicker);
}

ClaimFieldSpec time(int card, const char *key, const char *label)
{
    return field(card, key, label, FieldKind::text, FieldEditor::timePicker);
}

ClaimFieldSpec choice(int card, const char *key, const char *label, QStringList options,
                      FieldKind kind = FieldKind::text)
{
    return field(card, key, label, kind, FieldEditor::dialog, std::move(options));
}

// Shared by the motor and tpp tables; tpp uses the vehicle types as the options for its IV Model
// field.
const QStringList kVehicleTypes{QStringLiteral("Private"), QStringLiteral("2 Wheeler"), QStringLiteral("Commercial")};
const QStringList kHalfFull{QStringLiteral("Half"), QStringLiteral("Full")};

// Not on any card, but named by a label.
constexpr int kNoCard = -1;

} // namespace

// The extra pairs let keyOf resolve labels worded differently from the field labels, such as "iv
// reg number" for iv_reg_no.
const ClaimFieldSpecs &LineFieldTables::motor()
{
    static const ClaimFieldSpecs table(
        {
            locked(0, "claim_no", "Claim Number"),
            locked(0, "company", "Company"),
            locked(0, "case_type", "Case Type"),
            choice(0, "claim_type", "Claim Type", kHalfFull),
            date(0, "allocation_date", "Allocation Date"),
            date(0, "intimation_date", "Intimation Date"),
            time(0, "intimation_time", "Intimation Time"),
            field(0, "sub_product_name", "Sub Product Name"),
            field(0, "policy_no", "Policy Number"),
            date(0, "policy_start", "Policy Start"),
            date(0, "policy_end", "Policy End"),
            field(0, "insured_name", "Insured Name"),
            field(0, "insured_add", "Insured Address"),
            field(0, "insured_loc", "Insured Location"),
            field(0, "insured_no", "Insured Number", FieldKind::wholeNumber),
            field(1, "vehicle_make", "Vehicle Make"),
            field(1, "vehicle_model", "Vehicle Model"),
            choice(1, "vehicle_type", "Vehicle Type", kVehicleTypes),
            field(1, "iv_reg_no", "IV Reg No"),
            field(1, "engine_no", "Engine Number"),
            field(1, "chassis_no", "Chassis Number"),
            field(2, "driver_name", "Driver Name"),
            field(2, "driver_no", "Driver Contact"),
            date(3, "date_of_loss", "Date of Loss"),
            time(3, "time_of_loss", "Time of Loss"),
            field(3, "place_of_loss", "Place of Loss"),
            field(3, "garage_name", "Garage Name"),
            field(3, "garage_loc", "Garage Location"),
            field(3, "garage_no", "Garage Contact"),
            field(3, "estimated_loss", "Estimated Loss", FieldKind::amount),
            field(4, "csm_name", "CSM Name"),
            field(4, "csm_email", "CSM Email"),
            field(4, "csm_no", "CSM Number"),
        },
        {{QStringLiteral("insured contact"), QStringLiteral("insured_no")},
         {QStringLiteral("iv reg number"), QStringLiteral("iv_reg_no")},
         {QStringLiteral("csm contact"), QStringLiteral("csm_no")}});
    return table;
}

// Petition is a yes/no field, so choosing "No" stores false. Total claim amount and case progress
// sit on kNoCard: no card shows them, but byKey and keyOf still find them, so edits by key or
// label can reach them.
const ClaimFieldSpecs &LineFieldTables::tpp()
{
    static const ClaimFieldSpecs table(
        {
            locked(0, "claim_no", "Claim Number"),
            locked(0, "company", "Company"),
            locked(0, "case_type", "Case Type"),
            field(0, "mact_no", "MACT Number"),
            choice(0, "petition", "Petition", {QStringLiteral("Yes"), QStringLiteral("No")}, FieldKind::yesNo),
            field(0, "petition_no", "Petition Number"),
            field(0, "court_loc", "Court Location"),
            field(0, "iv_reg_no", "IV Reg Number"),
            choice(0, "iv_model", "IV Model", kVehicleTypes),
            date(0, "allocation_date", "Case Allocation Date"),
            field(1, "csm_name", "CSM Name"),
            field(1, "csm_email", "CSM Email"),
            field(1, "csm_no", "CSM Number"),
            field(2, "applicant_name", "Applicant Name"),
            field(2, "applicant_add", "Applicant Address"),
            field(2, "applicant_loc", "Applicant Location"),
            field(2, "applicant_no", "Applicant Contact", FieldKind::wholeNumber),
            field(3, "insured_name", "Insured Name"),
            field(3, "insured_add", "Insured Address"),
            field(3, "insured_loc", "Insured Location"),
            field(3, "insured_no", "Insured Contact", FieldKind::wholeNumber),
            field(3, "insured_value", "Insured Value"),
            field(4, "driver_name", "Driver Name"),
            field(4, "driver_add", "Driver Address"),
            field(4, "driver_loc", "Driver Location"),
            field(4, "dl_no", "DL Number"),
            field(4, "driver_no", "Driver Contact", FieldKind::wholeNumber),
            date(4, "driver_dob", "Driver DOB"),
            field(5, "police_station", "Police Station"),
            field(5, "police_station_loc", "Police Station Location"),
            field(5, "fir_no", "FIR Number"),
            date(5, "fir_date", "FIR Date"),
            date(5, "accident_date", "Accident Date"),
            field(5, "delay", "Delay (days)", FieldKind::wholeNumber),
            choice(5, "cs_status", "Charge Sheet Status",
                   {QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Not Required")}),
            field(5, "cs_number", "Charge Sheet Number"),
            field(5, "accused_name", "Accused Name"),
            field(kNoCard, "total_claim_amount", "Total Claim Amount", FieldKind::amount),
            field(kNoCard, "case_progress", "Case Progress", FieldKind::wholeNumber),
        },
        {{QStringLiteral("insured number"), QStringLiteral("insured_no")}});
    return table;
}

// Built through a lambda so that one spec can set blankIsZero before the list is assembled.
const ClaimFieldSpecs &LineFieldTables::health()
{
    static const ClaimFieldSpecs table([] {
        // With blankIsZero set, a blank insured number is stored as 0 here rather than refused as
        // it would be in the motor and tpp tables.
        ClaimFieldSpec insuredNumber = field(2, "insured_no", "Insured Number", FieldKind::wholeNumber);
        insuredNumber.blankIsZero = true;
        return QList<ClaimFieldSpec>{
            locked(0, "claim_no", "Claim Number"),
            locked(0, "company", "Company"),
            locked(0, "case_type", "Case Type"),
            choice(0, "claim_type", "Claim Type", kHalfFull),
            date(0, "allocation_date", "Allocation Date"),
            date(0, "date_of_admission", "Date of Admission"),
            time(0, "time_of_admission", "Time of Admission"),
            date(0, "date_of_discharge", "Date of Discharge"),
            time(0, "time_of_discharege", "Time of Discharge"),
            field(1, "csm_name", "CSM Name"),
            field(1, "csm_email", "CSM Email"),
            field(1, "csm_no", "CSM Number"),
            field(2, "insured_name", "Insured Name"),
            field(2, "insured_add", "Insured Address"),
            field(2, "insured_loc", "Insured Location"),
            insuredNumber,
            field(2, "relation_with_insured", "Relation with Insured"),
            field(3, "policy_no", "Policy Number"),
            date(3, "policy_start", "Policy Start"),
            date(3, "policy_end", "Policy End"),
        };
    }());
    return table;
}
