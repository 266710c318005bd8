/*
 * Builds the intake form for a new OD motor claim and keeps its entries. MotorClaimFormState holds
 * one text controller per field, the investigator tabs, the hospital rows and a duplicate checker
 * that sends four kinds of entry (claim number, insured name, driver name, registration) to
 * backend lookup paths. Its IntakeEntries overrides turn those controllers into the missing-field
 * list and the submission arguments. MotorClaimFormScreen creates that state, and build() lays out
 * the sections in a fixed order, each field writing back into the shared state through
 * QPointer-guarded callbacks. Checker warnings come back by id through showWarning, which routes
 * each one to the field it belongs to.
 */
#include "presentation/screens/motor/motor_claim_form_screen.h"

#include "core/utils/logging.h"
#include "platform/clock.h"
#include "presentation/navigation/navigator.h"
#include "presentation/screens/intake/intake_fields.h"
#include "presentation/shell/shared_layout.h"
#include "presentation/theme/app_theme.h"
#include "presentation/widgets/common/painted_icon.h"
#include "presentation/widgets/forms/shared_form_widgets.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace std::chrono_literals;

namespace {

// Wraps the Latin-1 check ids and message constants. The checker is keyed by the resulting
// QString, so add, fieldChanged, warning and markFound must all pass ids made the same way.
QString text(const char *latin1) { return QString::fromLatin1(latin1); }

// Shorthands for the IntakeFields icon builders used by the section headers and the field prefixes
// below.
constexpr auto headerIcon = &IntakeFields::headerIcon;

constexpr auto fieldIcon = &IntakeFields::fieldIcon;

// Builds a field that is not required: the base optional validator is attached, and the keyboard
// stays plain text unless the caller asks for a number pad.
FormTextField *optionalField(TextController &controller, const QString &label, KeyboardType keyboard = KeyboardType::text)
{
    FormFieldOptions options;
    options.keyboardType = keyboard;
    options.validator = BaseClaimFormState::validateOptional;
    return SharedFormWidgets::buildFormField(controller, label, options);
}

// Letters and digits only, in upper case.
InputFormatter registrationFormatter()
{
    // The previous text is ignored and the typed text is returned filtered, so "mh-12 ab" becomes
    // "MH12AB". Only ASCII letters and digits pass; any other character, accented letters
    // included, is dropped.
    return [](const QString &, const QString &typed) {
        QString kept;
        for (const QChar c : typed) {
            if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
                kept.append(c.toUpper());
        }
        return kept;
    };
}

} // namespace

// ---- MotorClaimFormState ----

MotorClaimFormState::MotorClaimFormState(QWidget *screen)
    : BaseClaimFormState(screen)
    , m_tabs(new InvestigatorTabs(InvestigatorTabs::motorTabs(), this))
    , m_hospitals(new ProviderRows(ProviderKind::hospital(), this))
    , m_checker(new DuplicateChecker(screen, this))
{
    // Built in the body and passed this object twice, in the two roles its constructor takes.
    m_submission = new IntakeSubmission(IntakeLine::motor(), *this, *this);

    // Each check is registered under its id together with a getter. The getter reads the
    // controller every time it is called, so it yields the current text rather than the text at
    // registration.
    m_checker->add(text(kClaimNumberCheck), DuplicateCheck::claimNumber(),
                   [this] { return claimNumberController.text(); });

    // A name check gives the path and query parameter of a backend lookup, plus two message
    // prefixes that go in front of the claim number found.
    DuplicateCheck insuredName;
    insuredName.path = QStringLiteral("/api/check-insured-name-exists");
    insuredName.parameter = QStringLiteral("insured_name");
    insuredName.foundText = QStringLiteral("Insured Name Alredy exits Cliam Number : ");
    insuredName.barText = QStringLiteral("Insured Name Alredy exits... Cliam Number : ");
    m_checker->add(text(kInsuredNameCheck), insuredName, [this] { return insuredNameController.text(); });

    DuplicateCheck driverName;
    driverName.path = QStringLiteral("/api/check-driver-name-exists");
    driverName.parameter = QStringLiteral("driver_name");
    driverName.foundText = QStringLiteral("Driver Name Alredy exits Cliam Number : ");
    driverName.barText = QStringLiteral("Driver Name Alredy exits... Cliam Number : ");
    m_checker->add(text(kDriverNameCheck), driverName, [this] { return driverNameController.text(); });

    // A plate is asked about only once it is complete; until then the field
    // says why nothing is checked.
    DuplicateCheck registration;
    registration.path = QStringLiteral("/api/check-iv-reg-no-exists");
    registration.parameter = QStringLiteral("vehicle_number");
    // Unlike the name checks, any value in the answer counts as a match here, and this is the only
    // check given a delay, set to 800 ms.
    registration.answer = DuplicateCheckService::AnswerShape::anyValue;
    registration.foundText = QStringLiteral("⚠️ Exists in Claim: ");
    registration.delay = 800ms;
    // Decides per value whether to send it. Fewer than 8 characters sends nothing and shows
    // nothing, since the screen's hint covers that case. Eight or more characters that fail the
    // plate shape send nothing but show the format warning. For example, "MH12AB1234" is sent,
    // while "12345678" gets the warning.
    registration.precheck = [](const QString &value) {
        DuplicateCheck::Precheck precheck;
        if (value.size() < 8) {
            precheck.send = false;
        } else if (!isRegistrationShape(value)) {
            precheck.send = false;
            precheck.warning = text(kInvalidRegistration);
        }
        return precheck;
    };
    m_checker->add(text(kRegistrationCheck), registration, [this] { return registrationController.text(); });

    // Keeps the driver in step while the box is ticked: every later edit of the insured's name or
    // contact is copied over, not only the values present at the moment of ticking.
    connect(&insuredNameController, &TextController::textChanged, this, [this] {
        if (m_driverSameAsInsured)
            copyInsuredToDriver();
    });
    connect(&insuredContactController, &TextController::textChanged, this, [this] {
        if (m_driverSameAsInsured)
            copyInsuredToDriver();
    });
}

void MotorClaimFormState::setUp()
{
    BaseClaimFormState::setUp();
    // Defaults applied after the base setup. Each one is the first choice of its dropdown on the
    // screen: "OD" for case type, "Half" for claim type and "Private" for vehicle type.
    caseType = QStringLiteral("OD");
    claimType = QStringLiteral("Half");
    vehicleType = QStringLiteral("Private");
}

bool MotorClaimFormState::isRegistrationShape(const QString &text)
{
    // Two letters, one or two digits, up to three letters, then one to four digits, in either
    // case. "MH12AB1234" splits as MH/12/AB/1234, and "DL1C1" matches as well. The pattern is
    // compiled once and reused.
    static const QRegularExpression shape(QStringLiteral("^[A-Z]{2}\\d{1,2}[A-Z]{0,3}\\d{1,4}$"),
                                          QRegularExpression::CaseInsensitiveOption);
    return shape.match(text).hasMatch();
}

void MotorClaimFormState::copyInsuredToDriver()
{
    // Overwrites whatever the driver fields held before.
    driverNameController.setText(insuredNameController.text());
    driverContactController.setText(insuredContactController.text());
}

void MotorClaimFormState::onDriverSameAsInsuredChanged(std::optional<bool> value)
{
    // An unknown value counts as unticked, so nullopt clears the driver fields just as false does.
    m_driverSameAsInsured = value.value_or(false);
    if (m_driverSameAsInsured) {
        copyInsuredToDriver();
    } else {
        // Unticking empties the driver fields; it does not restore what was typed before ticking.
        driverNameController.clear();
        driverContactController.clear();
    }
    // Emitted in both branches so that listeners see the copied or cleared values.
    Q_EMIT changed();
}

// Each change handler passes the new text to the checker under its own id. The check's precheck
// and delay then govern whether and when the text is sent.
void MotorClaimFormState::validateClaimNumber(const QString &text) { m_checker->fieldChanged(::text(kClaimNumberCheck), text); }

void MotorClaimFormState::validateInsuredName(const QString &text) { m_checker->fieldChanged(::text(kInsuredNameCheck), text); }

void MotorClaimFormState::validateDriverName(const QString &text) { m_checker->fieldChanged(::text(kDriverNameCheck), text); }

void MotorClaimFormState::validateRegNumber(const QString &text) { m_checker->fieldChanged(::text(kRegistrationCheck), text); }

std::optional<QString> MotorClaimFormState::claimNumberWarning() const
{
    // After a post the backend knows (or may know) the number: it is this
    // form's own claim.
    if (m_submission->lockedClaimNumber() == claimNumberController.text().trimmed())
        return std::nullopt;
    // Otherwise the checker's own warning for the claim number applies, which may be none. The
    // comparison above uses the trimmed text, so " 123 " still matches a locked "123".
    return m_checker->warning(text(kClaimNumberCheck));
}

std::optional<QString> MotorClaimFormState::warning(const char *check) const { return m_checker->warning(text(check)); }

MotorIntakeValues MotorClaimFormState::values() const
{
    // Texts are taken raw, without trimming, and an unset case type or claim type becomes an empty
    // string.
    MotorIntakeValues v;
    v.claimNumber = claimNumberController.text();
    v.company = IntakeFields::companyValue(selectedCompany, customCompanyController.text(), true);
    v.caseType = caseType.value_or(QString());
    v.claimType = claimType.value_or(QString());
    v.allocationDate = allocationDateController.text();
    v.intimationDate = intimationDateController.text();
    v.intimationTime = intimationTimeController.text();
    v.subProductName = subProductController.text();
    v.policyNumber = policyNumberController.text();
    v.policyStart = policyStartController.text();
    v.policyEnd = policyEndController.text();
    v.insuredName = insuredNameController.text();
    v.insuredAddress = insuredAddressController.text();
    v.insuredLocation = insuredLocationController.text();
    v.insuredContact = insuredContactController.text();
    v.vehicleMake = vehicleMakeController.text();
    v.vehicleModel = vehicleModelController.text();
    v.registrationNumber = registrationController.text();
    v.engineNumber = engineNumberController.text();
    v.chassisNumber = chassisNumberController.text();
    v.dateOfLoss = dateOfLossController.text();
    v.timeOfLoss = timeOfLossController.text();
    v.placeOfLoss = placeOfLossController.text();
    v.garageName = garageNameController.text();
    v.garageLocation = garageLocationController.text();
    v.garageContact = garageContactController.text();
    v.driverName = driverNameController.text();
    v.driverContact = driverContactController.text();
    v.csmName = csmNameController.text();
    v.csmEmail = csmEmailController.text();
    v.csmContact = csmContactController.text();
    // Only when Miscellaneous is chosen does the trimmed custom text replace the dropdown value.
    v.vehicleType = vehicleType == QLatin1String(kMiscellaneous) ? customVehicleTypeController.text().trimmed()
                                                                 : vehicleType;
    v.estimatedLoss = estimatedLossController.text();
    v.hospitals = m_hospitals->rows();
    v.investigators = m_tabs->choices();
    // Triggers become name and comment pairs, in the order triggers() yields them.
    for (const auto &[name, comment] : triggers())
        v.triggers.append({name, comment});
    return v;
}

bool MotorClaimFormState::validateFields() { return formKey.validate(); }

QStringList MotorClaimFormState::missingRequired() const
{
    // Labels are collected in a fixed order: company, claim type, then the four text fields. Text
    // made only of spaces counts as missing; for example, "  " in the driver name adds "Driver
    // Name".
    QStringList missing;
    if (!selectedCompany || selectedCompany->isEmpty())
        missing << QStringLiteral("Company");
    if (!claimType || claimType->isEmpty())
        missing << QStringLiteral("Claim Type");
    const std::pair<const TextController *, const char *> required[] = {
        {&claimNumberController, "Claim Number"},
        {&registrationController, "Vehicle Registration Number"},
        {&insuredNameController, "Insured Name"},
        {&driverNameController, "Driver Name"},
    };
    for (const auto &[controller, label] : required) {
        if (controller->text().trimmed().isEmpty())
            missing << text(label);
    }
    return missing;
}

// Uses the same id the constructor registered, built as text() builds it.
void MotorClaimFormState::claimNumberTaken() { m_checker->markFound(QString::fromLatin1(kClaimNumberCheck)); }

ClaimSubmissionArguments MotorClaimFormState::submission() const
{
    ClaimSubmissionArguments arguments;
    // The map is built from values() stamped with the current clock time and is sent as it is. The
    // loop below only logs gaps and changes nothing.
    arguments.formData = MotorIntakeMap::build(values(), Clock::now());
    // Diagnostics only: the backend has the last word on what it accepts.
    for (const QString &key : MotorIntakeMap::keys()) {
        const std::string name = toUtf8(key);
        if (!arguments.formData.contains(name))
            qCDebug(lcClaims).noquote() << "❌ Missing required field: " + key;
        else if (arguments.formData[name].is_null())
            qCDebug(lcClaims).noquote() << "❌ Null value for field: " + key;
        else if (arguments.formData[name].is_string() && arguments.formData[name].get<std::string>().empty())
            qCDebug(lcClaims).noquote() << "❌ Empty string for field: " + key;
    }
    // The claim number is sent trimmed. Company and case type are read back from the built map, so
    // they match what the map carries.
    arguments.claimNumber = claimNumberController.text().trimmed();
    arguments.companyName = toQString(arguments.formData["company"].get<std::string>());
    arguments.caseType = toQString(arguments.formData["case_type"].get<std::string>());
    // Only the paths of the picked files are passed on.
    for (const PickedFile &file : pickedFiles())
        arguments.attachments << file.path;
    return arguments;
}

// ---- MotorClaimFormScreen ----

MotorClaimFormScreen::MotorClaimFormScreen(AppScope &scope, QWidget *parent)
    : BaseClaimForm(parent)
    , m_scope(scope)
{
    setAccessibleName(QStringLiteral("New Motor Claim"));
    // Called last, so that m_scope is already bound when start() runs.
    start();
}

// Keeps the typed pointer so that the section builders reach the motor fields without casts; the
// same object is handed to the base.
BaseClaimFormState *MotorClaimFormScreen::createState() { return m_state = new MotorClaimFormState(this); }

QWidget *MotorClaimFormScreen::basicSection()
{
    MotorClaimFormState &s = *m_state;
    IntakeFields::BasicInformation info;
    info.customCompany = &s.customCompanyController;
    // Case type offers seven choices and claim type two. Each choice is bound to its state member,
    // whose default comes from setUp.
    info.choices = {
        IntakeFields::choice(s, &MotorClaimFormState::caseType, QStringLiteral("Case Type"), {"OD", "PA", "Theft", "OD-PA", "Cattle", "RCU", "Pay and Recovery"}),
        IntakeFields::choice(s, &MotorClaimFormState::claimType, QStringLiteral("Claim Type"),
                             {QStringLiteral("Half"), QStringLiteral("Full")}),
    };
    IntakeFields::checkClaimNumber(s, info);
    // Each moment pairs a controller with its label. The policy and loss controllers here are the
    // same objects the later sections show, so both places edit one value.
    info.moments = {
        {&s.allocationDateController, QStringLiteral("Allocation Date"), false, true},
        {&s.intimationDateController, QStringLiteral("Intimation Date")},
        {&s.intimationTimeController, QStringLiteral("Intimation Time"), true},
        {&s.policyStartController, QStringLiteral("Policy Start Date")},
        {&s.policyEndController, QStringLiteral("Policy End Date")},
        {&s.dateOfLossController, QStringLiteral("Date of Loss")},
        {&s.timeOfLossController, QStringLiteral("Time of Loss"), true},
    };
    const IntakeFields::BasicSection basic = IntakeFields::basicSection(s, std::move(info));
    // Kept for build(), which passes the claim-number field on, and for showWarning, which calls
    // the callback when the claim-number warning changes.
    m_claimNumber = basic.claimNumber;
    m_showClaimNumberWarning = basic.showClaimNumberWarning;
    return basic.section;
}

QWidget *MotorClaimFormScreen::policySection()
{
    MotorClaimFormState &s = *m_state;
    // Callbacks hold a QPointer instead of the raw state, so an edit that arrives after the state
    // is gone does nothing.
    QPointer<MotorClaimFormState> state(m_state);
    m_insuredName = IntakeFields::checkedNameField(s.insuredNameController, QStringLiteral("Insured Name"),
                                                   [state](const QString &value) {
                                                       if (state)
                                                           state->validateInsuredName(value);
                                                   });

    // The insured contact field uses a number pad, the phone icon and the shared contact
    // formatters, and it stays optional.
    FormFieldOptions contact;
    contact.keyboardType = KeyboardType::number;
    contact.perfixIcon = fieldIcon(Glyph::phone);
    contact.inputFormatters = IntakeFields::contactNumberFormatters();
    contact.validator = BaseClaimFormState::validateOptional;

    // Both date pickers are shown again here, on the same values.
    return SharedFormWidgets::buildSection(
        QStringLiteral("Policy Information"), Qt::white,
        {
            IntakeFields::row({optionalField(s.subProductController, QStringLiteral("Sub-Product Name")),
                               optionalField(s.policyNumberController, QStringLiteral("Policy Number"))}),
            IntakeFields::row({IntakeFields::dateField(s, s.policyStartController, QStringLiteral("Policy Start Date")),
                               IntakeFields::dateField(s, s.policyEndController, QStringLiteral("Policy End Date"))}),
            IntakeFields::row({m_insuredName, optionalField(s.insuredAddressController, QStringLiteral("Insured Address"))}),
            IntakeFields::row({optionalField(s.insuredLocationController, QStringLiteral("Insured Location")),
                               SharedFormWidgets::buildFormField(s.insuredContactController,
                                                                 QStringLiteral("Insured Contact Number"), contact)}),
        },
        headerIcon(Glyph::description));
}

QWidget *MotorClaimFormScreen::vehicleSection()
{
    MotorClaimFormState &s = *m_state;
    QPointer<MotorClaimFormState> state(m_state);

    // The custom type field is required but starts hidden; it is shown only while Miscellaneous is
    // chosen.
    FormFieldOptions customOptions;
    customOptions.isRequired = true;
    customOptions.validator = BaseClaimFormState::validateRequired;
    FormTextField *customType = SharedFormWidgets::buildFormField(
        s.customVehicleTypeController, QStringLiteral("Enter Custom Vehicle Type"), customOptions);
    customType->setVisible(false);
    QPointer<FormTextField> customField(customType);
    FormDropdownField *vehicleType = SharedFormWidgets::buildDropdownField(
        {QStringLiteral("Private"), QStringLiteral("2 Wheeler"), QStringLiteral("Commercial"),
         QString::fromLatin1(BaseClaimFormState::kMiscellaneous)},
        QStringLiteral("Vehicle Type"),
        [state, customField](const QString &value) {
            // Writes the choice into the state. When the choice is Miscellaneous, values() later
            // swaps it for the custom text.
            if (state)
                state->vehicleType = value;
            if (customField)
                customField->setVisible(value == QLatin1String(BaseClaimFormState::kMiscellaneous));
        },
        {});

    FormFieldOptions registration;
    registration.isRequired = true;
    registration.perfixIcon = fieldIcon(Glyph::description);
    registration.inputFormatters = {registrationFormatter()};
    // While a check runs, a ring takes the leading icon's place.
    registration.busyRing = FormFieldOptions::BusyRing::leading;
    registration.validator = BaseClaimFormState::validateRequired;
    // Every change goes to the registration check, whose precheck then decides whether the text is
    // sent.
    registration.onChanged = [state](const QString &value) {
        if (state)
            state->validateRegNumber(value);
    };
    m_registration = SharedFormWidgets::buildFormField(s.registrationController,
                                                       QStringLiteral("Vehicle Registration Number*"), registration);
    // The hint under the field asks for a complete plate; refreshRegistrationHint controls whether
    // it is visible.
    m_registrationHint = new QLabel(text(MotorClaimFormState::kRegistrationHint));
    m_registrationHint->setObjectName(QStringLiteral("registrationHint"));
    AppTheme::textStyle(TextRole::bodySmall).withSize(11).applyTo(m_registrationHint);
    QPalette palette = m_registrationHint->palette();
    palette.setColor(QPalette::WindowText, AppColors::mutedText());
    m_registrationHint->setPalette(palette);
    // Field and hint are stacked with no margin or spacing, so together they take one cell of the
    // row.
    auto *registrationColumn = new QWidget();
    auto *column = new QVBoxLayout(registrationColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_registration);
    column->addWidget(m_registrationHint);
    // Refreshed on text changes and on changes of the checker's state. The direct call sets the
    // hint for any text the controller already holds.
    connect(&s.registrationController, &TextController::textChanged, this, &MotorClaimFormScreen::refreshRegistrationHint);
    connect(&s.checker(), &DuplicateChecker::checkingChanged, this, &MotorClaimFormScreen::refreshRegistrationHint);
    refreshRegistrationHint();

    return SharedFormWidgets::buildSection(
        QStringLiteral("Vehicle Information"), Qt::white,
        {
            IntakeFields::row({optionalField(s.vehicleMakeController, QStringLiteral("Vehicle Make")),
                               optionalField(s.vehicleModelController, QStringLiteral("Vehicle Model"))}),
            IntakeFields::row({vehicleType, customType, registrationColumn}),
            IntakeFields::row({optionalField(s.engineNumberController, QStringLiteral("Engine Number")),
                               optionalField(s.chassisNumberController, QStringLiteral("Chassis Number"))}),
        },
        headerIcon(Glyph::description));
}

QWidget *MotorClaimFormScreen::lossSection()
{
    MotorClaimFormState &s = *m_state;
    FormFieldOptions estimate;
    estimate.keyboardType = KeyboardType::decimal;
    // Digits with at most one point; anything else keeps the previous text.
    estimate.inputFormatters = {InputFormatters::pattern(QStringLiteral("^\\d*\\.?\\d*$"))};
    // The filter lets a lone point through while typing; it is no amount.
    estimate.validator = [](const std::optional<QString> &value) -> std::optional<QString> {
        const QString typed = value.value_or(QString()).trimmed();
        bool readable = true;
        if (!typed.isEmpty())
            typed.toDouble(&readable);
        if (!readable)
            return QString::fromLatin1(MotorClaimFormState::kInvalidAmount);
        return std::nullopt;
    };
    return SharedFormWidgets::buildSection(
        QStringLiteral("Loss Information"), Qt::white,
        {
            IntakeFields::row({IntakeFields::dateField(s, s.dateOfLossController, QStringLiteral("Date of Loss")),
                               IntakeFields::timeField(s, s.timeOfLossController, QStringLiteral("Time of Loss"))}),
            IntakeFields::row({optionalField(s.placeOfLossController, QStringLiteral("Place of Loss")),
                               SharedFormWidgets::buildFormField(s.estimatedLossController,
                                                                 QStringLiteral("Estimated Loss"), estimate)}),
        },
        headerIcon(Glyph::description));
}

QWidget *MotorClaimFormScreen::garageSection()
{
    MotorClaimFormState &s = *m_state;
    // The garage name takes a full row; location and contact share the next row.
    return SharedFormWidgets::buildSection(
        QStringLiteral("Garage Information"), Qt::white,
        {
            optionalField(s.garageNameController, QStringLiteral("Garage Name")),
            IntakeFields::row({optionalField(s.garageLocationController, QStringLiteral("Garage Location")),
                               optionalField(s.garageContactController, QStringLiteral("Garage Contact Number"),
                                             KeyboardType::number)}),
        },
        headerIcon(Glyph::description));
}

QWidget *MotorClaimFormScreen::driverSection()
{
    MotorClaimFormState &s = *m_state;
    QPointer<MotorClaimFormState> state(m_state);
    m_sameAsInsured = new QCheckBox(QStringLiteral("Same as Insured"));
    // The toggle passes a plain bool, and the state copies or clears the driver fields
    // accordingly.
    connect(m_sameAsInsured, &QCheckBox::toggled, this, [state](bool checked) {
        if (state)
            state->onDriverSameAsInsuredChanged(checked);
    });

    FormFieldOptions name;
    name.isRequired = true;
    name.perfixIcon = fieldIcon(Glyph::person);
    name.validator = BaseClaimFormState::validateRequired;
    // The driver name is both required and sent to the duplicate check on each change.
    name.onChanged = [state](const QString &value) {
        if (state)
            state->validateDriverName(value);
    };
    m_driverName = SharedFormWidgets::buildFormField(s.driverNameController, QStringLiteral("Driver Name*"), name);

    return SharedFormWidgets::buildSection(
        QStringLiteral("Driver Information"), Qt::white,
        {
            m_sameAsInsured,
            m_driverName,
            optionalField(s.driverContactController, QStringLiteral("Driver Contact Number"), KeyboardType::number),
        },
        headerIcon(Glyph::person));
}

void MotorClaimFormScreen::refreshRegistrationHint()
{
    // The hint shows for 1 to 7 characters while no check runs, in line with the precheck that
    // holds back anything under 8. "MH12AB" shows the hint; an empty field and "MH12AB12" do not.
    const qsizetype length = m_state->registrationController.text().size();
    const bool checking = m_state->checker().isChecking();
    m_registrationHint->setVisible(length >= 1 && length <= 7 && !checking);
    // The busy ring follows the checker as a whole, so a running name or claim-number check also
    // shows it here.
    m_registration->setBusy(checking);
}

void MotorClaimFormScreen::showWarning(const QString &id)
{
    MotorClaimFormState &s = *m_state;
    // Routes a changed warning by id. The claim-number case goes through the basic section's
    // callback; the others set the field's error text to the current warning, which is nullopt
    // when there is none.
    if (id == QLatin1String(MotorClaimFormState::kClaimNumberCheck))
        m_showClaimNumberWarning();
    else if (id == QLatin1String(MotorClaimFormState::kInsuredNameCheck))
        m_insuredName->setErrorText(s.warning(MotorClaimFormState::kInsuredNameCheck));
    else if (id == QLatin1String(MotorClaimFormState::kDriverNameCheck))
        m_driverName->setErrorText(s.warning(MotorClaimFormState::kDriverNameCheck));
    else if (id == QLatin1String(MotorClaimFormState::kRegistrationCheck))
        m_registration->setErrorText(s.warning(MotorClaimFormState::kRegistrationCheck));
}

QWidget *MotorClaimFormScreen::build()
{
    MotorClaimFormState &s = *m_state;

    // The braced list builds the sections left to right, so basicSection has set m_claimNumber and
    // the warning callback before intakeForm and showWarning need them.
    QList<QWidget *> sections{basicSection(), policySection(), vehicleSection(),
                              lossSection(),  garageSection(), driverSection()};
    sections << IntakeFields::investigatorSection(s, s.investigatorTabs());
    sections << ProviderBlock::section(s.hospitals());
    // Connected only after every section is built, so each field pointer that showWarning uses
    // already exists.
    connect(&s.checker(), &DuplicateChecker::warningChanged, this, &MotorClaimFormScreen::showWarning);

    SharedLayout::Config frame;
    frame.title = QStringLiteral("New Motor Claim");
    frame.isMotor = true;
    // The frame is titled for a new claim and marked as the motor form.
    return IntakeFields::intakeForm(s, s.saving(), s.checker(), sections, m_claimNumber, frame);
}
