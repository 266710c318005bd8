/*
 * Builds the new TPP claim intake form and holds its state. TPPClaimFormState owns the text
 * controllers, the investigator tabs, the hospital rows and a duplicate checker with one check per
 * checked field. It derives the delay from the accident and FIR dates, copies the insured's
 * details into the driver's while the box is ticked, and turns its controllers into
 * TPPIntakeValues and then the submission arguments. TPPClaimFormScreen builds eight sections plus
 * the hospitals and investigators blocks. It wires each checked field's edits to the state's
 * fieldChanged and files the field in m_checkedFields under its check id, so the checker's
 * warnings land on it. Every section builder dereferences m_state, so the state has to exist
 * before build runs.
 */
#include "presentation/screens/tpp/tpp_claim_form_screen.h"

#include "platform/clock.h"
#include "presentation/navigation/navigator.h"
#include "presentation/screens/intake/intake_fields.h"
#include "presentation/shell/shared_layout.h"
#include "presentation/theme/app_theme.h"
#include "presentation/widgets/common/painted_icon.h"
#include "presentation/widgets/forms/shared_form_widgets.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>

#include <qcoro/qcorotask.h>

namespace {

// The check ids are Latin-1 constants. They become QString keys for both the checker and
// m_checkedFields, so one id names the same field on both sides.
QString text(const char *latin1) { return QString::fromLatin1(latin1); }

constexpr auto headerIcon = &IntakeFields::headerIcon;

constexpr auto fieldIcon = &IntakeFields::fieldIcon;

// Optional fields pass validateOptional. Contact fields add formatters and the number keyboard
// here.
FormTextField *optionalField(TextController &controller, const QString &label, QList<InputFormatter> formatters = {},
                             KeyboardType keyboard = KeyboardType::text)
{
    FormFieldOptions options;
    options.keyboardType = keyboard;
    options.inputFormatters = std::move(formatters);
    options.validator = BaseClaimFormState::validateOptional;
    return SharedFormWidgets::buildFormField(controller, label, options);
}

// Required fields carry the star and an icon and are checked with validateRequired.
FormTextField *requiredField(TextController &controller, const QString &label, QIcon icon)
{
    FormFieldOptions options;
    options.isRequired = true;
    options.perfixIcon = std::move(icon);
    options.validator = BaseClaimFormState::validateRequired;
    return SharedFormWidgets::buildFormField(controller, label, options);
}

// Each name check differs only in its request path, its parameter and the label that starts both
// warning texts.
DuplicateCheck nameCheck(const char *path, const char *parameter, const QString &what)
{
    DuplicateCheck check;
    check.path = QString::fromLatin1(path);
    check.parameter = QString::fromLatin1(parameter);
    check.foundText = what + QStringLiteral(" Alredy exits Cliam Number : ");
    check.barText = what + QStringLiteral(" Alredy exits... Cliam Number : ");
    return check;
}

} // namespace

// ---- TPPClaimFormState ----

TPPClaimFormState::TPPClaimFormState(QWidget *screen)
    : BaseClaimFormState(screen)
    , m_tabs(new InvestigatorTabs(InvestigatorTabs::tppTabs(), this))
    , m_hospitals(new ProviderRows(ProviderKind::hospital(), this))
    , m_checker(new DuplicateChecker(screen, this))
{
    // The submission is made in the body, after the initializer list has set up the tabs, hospital
    // rows and checker, because it takes this state twice by reference.
    m_submission = new IntakeSubmission(IntakeLine::tpp(), *this, *this);

    // The claim number uses the ready-made claim number check. Each check's getter reads its
    // controller at the time of the check, not when it is added.
    m_checker->add(text(kClaimNumberCheck), DuplicateCheck::claimNumber(),
                   [this] { return claimNumberController.text(); });
    m_checker->add(text(kClaimantNameCheck),
                   nameCheck("/api/check-claimant-name-exists", "claimant_name", QStringLiteral("Claimant Name")),
                   [this] { return claimantNameController.text(); });
    m_checker->add(text(kInsuredNameCheck),
                   nameCheck("/api/check-insured-name-exists", "insured_name", QStringLiteral("Insured Name")),
                   [this] { return insuredNameController.text(); });
    m_checker->add(text(kDriverNameCheck),
                   nameCheck("/api/check-driver-name-exists", "driver_name", QStringLiteral("Driver Name")),
                   [this] { return driverNameController.text(); });
    m_checker->add(text(kFirNumberCheck),
                   nameCheck("/api/check-fir-number-exists", "fir_number", QStringLiteral("FIR Number")),
                   [this] { return firNumberController.text(); });

    // A taken registration shows only in the bar.
    DuplicateCheck registration =
        nameCheck("/api/check-iv-reg-no-exists", "vehicle_number", QStringLiteral("Vehicle Number"));
    // keepsWarning is off for the registration. The screen's showWarning also skips this id, so
    // its answer never reaches the field.
    registration.keepsWarning = false;
    m_checker->add(text(kRegistrationCheck), registration, [this] { return registrationController.text(); });

    // A petition already filed cannot be this claim's: the box is unticked
    // and the number emptied.
    DuplicateCheck petition =
        nameCheck("/api/check-petition-number-exists", "petition_number", QStringLiteral("Petition Number"));
    QPointer<TPPClaimFormState> self(this);
    // Only the four name and FIR fields show a ring; the petition check turns none.
    petition.setsChecking = false;
    // The answer may arrive after the state is gone, hence the guarded pointer.
    petition.onFound = [self](const QString &) {
        if (!self)
            return;
        // Clearing the number and then calling setPetition(false) fires petitionChanged, which the
        // screen uses to untick the box and hide the number field.
        self->petitionNumberController.clear();
        self->setPetition(false);
    };
    m_checker->add(text(kPetitionNumberCheck), petition, [this] { return petitionNumberController.text(); });

    // A change to either date recomputes the delay.
    connect(&accidentDateController, &TextController::textChanged, this, &TPPClaimFormState::calculateDelay);
    connect(&firDateController, &TextController::textChanged, this, &TPPClaimFormState::calculateDelay);
    // Only these four insured controllers feed the driver's. Occupation and insured value are not
    // copied.
    for (TextController *insured :
         {&insuredNameController, &insuredAddressController, &insuredLocationController, &insuredContactController})
        connect(insured, &TextController::textChanged, this, &TPPClaimFormState::syncInsuredToDriver);
}

void TPPClaimFormState::setUp()
{
    // The base setup runs first, then the case type starts as "Injury". submission falls back to
    // the same value when none is set.
    BaseClaimFormState::setUp();
    caseType = QStringLiteral("Injury");
}

void TPPClaimFormState::calculateDelay()
{
    const std::optional<QDate> accident = accidentDate();
    const std::optional<QDate> fir = firDate();
    // The delay is written only when both dates can be read. Otherwise it keeps whatever it last
    // held, typed or computed.
    if (accident && fir)
        delayController.setText(QString::number(delayDays(*accident, *fir)));
}

void TPPClaimFormState::syncInsuredToDriver()
{
    // While the box is unticked nothing is copied. The driver fields keep the text copied earlier.
    if (!m_driverSameAsInsured)
        return;
    driverNameController.setText(insuredNameController.text());
    driverAddressController.setText(insuredAddressController.text());
    driverLocationController.setText(insuredLocationController.text());
    driverContactController.setText(insuredContactController.text());
}

void TPPClaimFormState::setPetition(bool petition)
{
    // An unchanged value emits nothing. This stops the loop of box toggled, setPetition,
    // petitionChanged and setChecked after one round.
    if (petition == m_petition)
        return;
    m_petition = petition;
    Q_EMIT petitionChanged(petition);
    Q_EMIT changed();
}

void TPPClaimFormState::setDriverSameAsInsured(bool same)
{
    // Unlike setPetition, this always syncs and emits. Ticking the box copies the insured's
    // current values at once.
    m_driverSameAsInsured = same;
    syncInsuredToDriver();
    Q_EMIT changed();
}

// The parameter named text hides the file's helper, so the helper is reached through the global
// scope.
void TPPClaimFormState::fieldChanged(const char *check, const QString &text) { m_checker->fieldChanged(::text(check), text); }

std::optional<QString> TPPClaimFormState::warning(const char *check) const { return m_checker->warning(text(check)); }

TPPIntakeValues TPPClaimFormState::values() const
{
    // A date that cannot be read is sent as an empty string.
    const auto dateText = [](const std::optional<QDate> &date) { return date ? formatDate(*date) : QString(); };
    TPPIntakeValues v;
    v.claimNumber = claimNumberController.text();
    v.company = IntakeFields::companyValue(selectedCompany, customCompanyController.text(), false);
    v.mactNumber = mactNumberController.text();
    v.petition = m_petition;
    v.petitionNumber = petitionNumberController.text();
    v.courtLocation = courtLocationController.text();
    // With no model picked the value stays empty. The Miscellaneous choice sends the custom
    // model's text instead of the choice itself.
    if (vehicleModel)
        v.vehicleModel = *vehicleModel == QLatin1String(kMiscellaneous) ? customVehicleModelController.text() : *vehicleModel;
    v.registrationNumber = registrationController.text();
    v.caseType = caseType;
    v.allocationDate = dateText(allocationDate());
    v.claimantName = claimantNameController.text();
    v.claimantAddress = claimantAddressController.text();
    v.claimantLocation = claimantLocationController.text();
    v.claimantContact = claimantContactController.text();
    v.insuredName = insuredNameController.text();
    v.insuredAddress = insuredAddressController.text();
    v.insuredLocation = insuredLocationController.text();
    v.insuredContact = insuredContactController.text();
    v.insuredValue = insuredValueController.text();
    v.driverName = driverNameController.text();
    v.driverAddress = driverAddressController.text();
    v.driverLocation = driverLocationController.text();
    v.driverContact = driverContactController.text();
    v.driverBirthDate = dateText(driverBirthDate());
    v.licenceNumber = licenceNumberController.text();
    v.policeStation = policeStationController.text();
    v.policeStationLocation = policeStationLocationController.text();
    v.firNumber = firNumberController.text();
    v.firDate = dateText(firDate());
    v.accidentDate = dateText(accidentDate());
    v.delay = delayController.text();
    v.chargeSheetStatus = chargeSheetStatus;
    v.chargeSheetNumber = chargeSheetNumberController.text();
    v.accusedName = accusedNameController.text();
    v.csmName = csmNameController.text();
    v.csmEmail = csmEmailController.text();
    v.csmContact = csmContactController.text();
    v.totalClaimAmount = totalClaimAmountController.text();
    v.hospitals = m_hospitals->rows();
    v.investigators = m_tabs->choices();
    // Only the trigger names are sent; their comments are dropped here.
    for (const auto &[name, comment] : triggers())
        v.triggers.append(name);
    return v;
}

bool TPPClaimFormState::validateFields() { return formKey.validate(); }

QStringList TPPClaimFormState::missingRequired() const
{
    QStringList missing;
    // A field holding only spaces counts as blank.
    const auto blank = [](const TextController &controller) { return controller.text().trimmed().isEmpty(); };
    if (!selectedCompany || selectedCompany->isEmpty())
        missing << QStringLiteral("Company");
    if (blank(claimNumberController))
        missing << QStringLiteral("Claim Number");
    if (!caseType || caseType->isEmpty())
        missing << QStringLiteral("Case Type");
    if (blank(mactNumberController))
        missing << QStringLiteral("MACT Number");
    // The petition number is required only while the petition box is on.
    if (m_petition && blank(petitionNumberController))
        missing << QStringLiteral("Petition Number");
    if (blank(registrationController))
        missing << QStringLiteral("Vehicle Registration Number");
    if (blank(claimantNameController))
        missing << QStringLiteral("Claimant Name");
    if (blank(insuredNameController))
        missing << QStringLiteral("Insured Name");
    if (blank(driverNameController))
        missing << QStringLiteral("Driver Name");
    // The names come back in form order, for example "Company", "Claim Number" when both are
    // empty.
    return missing;
}

// Lets a claim number refused at submit show through the same check as a live duplicate.
void TPPClaimFormState::claimNumberTaken() { m_checker->markFound(QString::fromLatin1(kClaimNumberCheck)); }

ClaimSubmissionArguments TPPClaimFormState::submission() const
{
    ClaimSubmissionArguments arguments;
    // The clock is passed as a function so the map builder can read the time itself.
    arguments.formData = TPPIntakeMap::build(values(), &Clock::now);
    arguments.claimNumber = claimNumberController.text().trimmed();
    // The company is read back from the built map, so the argument matches what the form data
    // sends, including a custom company.
    arguments.companyName = toQString(arguments.formData["company"].get<std::string>());
    // This falls back to "Injury" when no case type is set.
    arguments.caseType = caseType.value_or(QStringLiteral("Injury"));
    for (const PickedFile &file : pickedFiles())
        arguments.attachments << file.path;
    return arguments;
}

// ---- TPPClaimFormScreen ----

TPPClaimFormScreen::TPPClaimFormScreen(AppScope &scope, QWidget *parent)
    : BaseClaimForm(parent)
    , m_scope(scope)
{
    setAccessibleName(QStringLiteral("New TPP Claim"));
    start();
}

// The typed pointer is kept for the section builders and also handed to the base form.
BaseClaimFormState *TPPClaimFormScreen::createState() { return m_state = new TPPClaimFormState(this); }

FormTextField *TPPClaimFormScreen::checkedField(TextController &controller, const QString &label, const char *check)
{
    // The field can outlive the state, so the callback checks the state before passing an edit on.
    QPointer<TPPClaimFormState> state(m_state);
    FormTextField *field = IntakeFields::checkedNameField(
        controller, label,
        [state, check](const QString &value) {
            if (state)
                state->fieldChanged(check, value);
        },
        FormFieldOptions::BusyRing::trailing);
    // Filing the field under its check id lets showWarning find it. The ring then follows the
    // checker's busy state.
    m_checkedFields.insert(text(check), field);
    showsCheckingRing(field);
    return field;
}

QWidget *TPPClaimFormScreen::basicSection()
{
    TPPClaimFormState &s = *m_state;
    QPointer<TPPClaimFormState> state(m_state);
    IntakeFields::BasicInformation info;
    info.customCompany = &s.customCompanyController;
    // The claim number field comes from the shared basic section, so its edits are routed to the
    // claim number check here.
    info.claimNumberChanged = [state](const QString &value) {
        if (state)
            state->fieldChanged(TPPClaimFormState::kClaimNumberCheck, value);
    };
    info.moments = {{&s.allocationDateController, QStringLiteral("Case Allocation Date"), false, true}};
    const IntakeFields::BasicSection basic = IntakeFields::basicSection(s, std::move(info));
    // The claim number field is filed like the other checked fields so its warnings reach it too.
    m_checkedFields.insert(text(TPPClaimFormState::kClaimNumberCheck), basic.claimNumber);
    return basic.section;
}

QWidget *TPPClaimFormScreen::mactSection()
{
    TPPClaimFormState &s = *m_state;
    QPointer<TPPClaimFormState> state(m_state);
    FormDropdownField::Options caseOptions;
    // The label carries its own star; the drop-down answers for itself.
    caseOptions.validator = [](const std::optional<QString> &value) -> std::optional<QString> {
        if (!value || value->isEmpty())
            return QStringLiteral("Please select a case type");
        return std::nullopt;
    };
    // The picked type goes straight into the state's caseType, which missingRequired and
    // submission read.
    FormDropdownField *caseType = SharedFormWidgets::buildDropdownField(
        {QStringLiteral("Injury"), QStringLiteral("Death"), QStringLiteral("TPPD")}, QStringLiteral("Case Type *"),
        [state](const QString &value) {
            if (state)
                state->caseType = value;
        },
        caseOptions);

    m_petitionBox = new QCheckBox(QStringLiteral("Is this a petition?"));
    // Ticking the box sets the state's petition. The state then sends petitionChanged back, and
    // setChecked does nothing for the same value.
    connect(m_petitionBox, &QCheckBox::toggled, this, [state](bool checked) {
        if (state)
            state->setPetition(checked);
    });
    FormFieldOptions petition;
    petition.isRequired = true;
    petition.perfixIcon = fieldIcon(Glyph::description);
    petition.validator = BaseClaimFormState::validateOptional;
    petition.onChanged = [state](const QString &value) {
        if (state)
            state->fieldChanged(TPPClaimFormState::kPetitionNumberCheck, value);
    };
    m_petitionNumber = SharedFormWidgets::buildFormField(s.petitionNumberController, QStringLiteral("Petition Number"),
                                                         petition);
    // The number field stays hidden until the state reports a petition.
    m_petitionNumber->setVisible(false);
    m_checkedFields.insert(text(TPPClaimFormState::kPetitionNumberCheck), m_petitionNumber);
    QPointer<QCheckBox> box(m_petitionBox);
    QPointer<FormTextField> number(m_petitionNumber);
    // The state drives both widgets. A petition number found taken therefore unticks the box and
    // hides the field without any click.
    connect(&s, &TPPClaimFormState::petitionChanged, this, [box, number](bool petition) {
        if (box)
            box->setChecked(petition);
        if (number)
            number->setVisible(petition);
    });

    return SharedFormWidgets::buildSection(
        QStringLiteral("MACT Information"), Qt::white,
        {
            IntakeFields::row({requiredField(s.mactNumberController, QStringLiteral("MACT Number"),
                                             fieldIcon(Glyph::description)),
                               caseType}),
            IntakeFields::row({optionalField(s.courtLocationController, QStringLiteral("Court Location")), new QWidget()}),
            m_petitionBox,
            m_petitionNumber,
        },
        headerIcon(Glyph::description));
}

QWidget *TPPClaimFormScreen::vehicleSection()
{
    TPPClaimFormState &s = *m_state;
    QPointer<TPPClaimFormState> state(m_state);
    FormFieldOptions registration;
    // A blank or missing registration fails with its own message.
    registration.validator = [](const std::optional<QString> &value) -> std::optional<QString> {
        if (!value || value->isEmpty())
            return QStringLiteral("Please enter vehicle registration");
        return std::nullopt;
    };
    registration.onChanged = [state](const QString &value) {
        if (state)
            state->fieldChanged(TPPClaimFormState::kRegistrationCheck, value);
    };
    // The field has no visible label, so the accessible name is set on both the field and its line
    // edit.
    m_registration = SharedFormWidgets::buildFormField(s.registrationController, QString(), registration);
    m_registration->setAccessibleName(QStringLiteral("Vehicle Registration Number"));
    // The line edit can be null, so it is checked before naming.
    if (m_registration->lineEdit())
        m_registration->lineEdit()->setAccessibleName(QStringLiteral("Vehicle Registration Number"));

    FormTextField *customModel = optionalField(s.customVehicleModelController, QStringLiteral("Custom Vehicle Model"));
    // The custom model field shows only while Miscellaneous is picked, and values() reads it only
    // in that case.
    customModel->setVisible(false);
    QPointer<FormTextField> custom(customModel);
    FormDropdownField *model = SharedFormWidgets::buildDropdownField(
        {QStringLiteral("Private"), QStringLiteral("2 Wheeler"), QStringLiteral("Commercial"),
         text(BaseClaimFormState::kMiscellaneous)},
        QStringLiteral("Vehicle Model"),
        [state, custom](const QString &value) {
            // The pick is stored in the state, and the custom field's visibility is toggled with
            // it.
            if (state)
                state->vehicleModel = value;
            if (custom)
                custom->setVisible(value == QLatin1String(BaseClaimFormState::kMiscellaneous));
        },
        {});
    return SharedFormWidgets::buildSection(QStringLiteral("Vehicle Information"), Qt::white,
                                           {m_registration, model, customModel}, headerIcon(Glyph::description));
}

QWidget *TPPClaimFormScreen::claimantSection()
{
    TPPClaimFormState &s = *m_state;
    // Only the claimant name is a checked field. Occupation is shown here, but values() does not
    // read it.
    return SharedFormWidgets::buildSection(
        QStringLiteral("Claimant Information"), Qt::white,
        {
            checkedField(s.claimantNameController, QStringLiteral("Claimant Name"), TPPClaimFormState::kClaimantNameCheck),
            optionalField(s.claimantAddressController, QStringLiteral("Claimant Address")),
            IntakeFields::row({optionalField(s.claimantLocationController, QStringLiteral("Claimant Location")),
                               optionalField(s.claimantContactController, QStringLiteral("Claimant Contact"),
                                             IntakeFields::contactNumberFormatters(), KeyboardType::number)}),
            optionalField(s.occupationController, QStringLiteral("Occupation Details")),
        },
        headerIcon(Glyph::person));
}

QWidget *TPPClaimFormScreen::insuredSection()
{
    TPPClaimFormState &s = *m_state;
    return SharedFormWidgets::buildSection(
        QStringLiteral("Insured Information"), Qt::white,
        {
            checkedField(s.insuredNameController, QStringLiteral("Insured Name"), TPPClaimFormState::kInsuredNameCheck),
            IntakeFields::row({optionalField(s.insuredAddressController, QStringLiteral("Insured Address")),
                               optionalField(s.insuredValueController, QStringLiteral("Insured Value"))}),
            IntakeFields::row({optionalField(s.insuredLocationController, QStringLiteral("Insured Location")),
                               optionalField(s.insuredContactController, QStringLiteral("Insured Contact"),
                                             IntakeFields::contactNumberFormatters(), KeyboardType::number)}),
        },
        headerIcon(Glyph::person));
}

QWidget *TPPClaimFormScreen::driverSection()
{
    TPPClaimFormState &s = *m_state;
    QPointer<TPPClaimFormState> state(m_state);
    // The driver fields are built first so the box's handler can switch all four to read-only.
    m_sameAsInsured = new QCheckBox(QStringLiteral("Driver same as insured"));
    FormTextField *name =
        checkedField(s.driverNameController, QStringLiteral("Driver Name"), TPPClaimFormState::kDriverNameCheck);
    FormTextField *address = optionalField(s.driverAddressController, QStringLiteral("Driver Address"));
    FormTextField *location = optionalField(s.driverLocationController, QStringLiteral("Driver Location"));
    FormTextField *contact = optionalField(s.driverContactController, QStringLiteral("Driver Contact"),
                                           IntakeFields::contactNumberFormatters(), KeyboardType::number);
    m_driverFields = {name, address, location, contact};
    QPointer<TPPClaimFormScreen> self(this);
    // The state is told first, which copies the insured's values when ticking. The inputs are then
    // made read-only so they cannot drift from the insured's while the box is ticked.
    connect(m_sameAsInsured, &QCheckBox::toggled, this, [self, state](bool checked) {
        if (state)
            state->setDriverSameAsInsured(checked);
        if (!self)
            return;
        // The copied inputs follow the insured's while ticked.
        for (FormTextField *field : self->m_driverFields) {
            if (field->lineEdit())
                field->lineEdit()->setReadOnly(checked);
        }
    });

    FormFieldOptions birth;
    birth.isDateField = true;
    birth.readOnly = true;
    // The tap opens the date picker into the controller, and typing is off. Both the state and the
    // controller are checked because either may be gone by then.
    QPointer<TextController> birthInput(&s.driverBirthDateController);
    birth.onTap = [state, birthInput] {
        if (state && birthInput)
            state->pickDateInto(*birthInput);
    };
    birth.validator = BaseClaimFormState::validateDate;

    return SharedFormWidgets::buildSection(
        QStringLiteral("Driver Information"), Qt::white,
        {
            m_sameAsInsured,
            name,
            address,
            IntakeFields::row({location, contact}),
            IntakeFields::row({optionalField(s.licenceNumberController, QStringLiteral("DL Number")),
                               SharedFormWidgets::buildFormField(s.driverBirthDateController,
                                                                 QStringLiteral("Driver Date of Birth"), birth)}),
        },
        headerIcon(Glyph::person));
}

QWidget *TPPClaimFormScreen::policeSection()
{
    TPPClaimFormState &s = *m_state;
    QPointer<TPPClaimFormState> state(m_state);
    FormFieldOptions fir;
    fir.validator = BaseClaimFormState::validateOptional;
    // The FIR number gets the trailing busy ring and feeds its own check, like the name fields.
    fir.busyRing = FormFieldOptions::BusyRing::trailing;
    fir.onChanged = [state](const QString &value) {
        if (state)
            state->fieldChanged(TPPClaimFormState::kFirNumberCheck, value);
    };
    FormTextField *firNumber = SharedFormWidgets::buildFormField(s.firNumberController, QStringLiteral("FIR Number"), fir);
    m_checkedFields.insert(text(TPPClaimFormState::kFirNumberCheck), firNumber);
    showsCheckingRing(firNumber);

    // Hidden when the status changes away from "Yes"; its text is still sent.
    FormTextField *csNumber = optionalField(s.chargeSheetNumberController, QStringLiteral("CS Number"));
    csNumber->setVisible(false);
    QPointer<FormTextField> cs(csNumber);
    // Picking a status stores it in the state. The CS Number field shows only for "Yes".
    FormDropdownField *status = SharedFormWidgets::buildDropdownField(
        {QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Not Required")},
        QStringLiteral("Charge Sheet Status"),
        [state, cs](const QString &value) {
            if (state)
                state->chargeSheetStatus = value;
            if (cs)
                cs->setVisible(value == QLatin1String("Yes"));
        },
        {});
    return SharedFormWidgets::buildSection(
        QStringLiteral("Police Information"), Qt::white,
        {
            IntakeFields::row({optionalField(s.policeStationController, QStringLiteral("Police Station")),
                               optionalField(s.policeStationLocationController,
                                             QStringLiteral("Police Station Location"))}),
            IntakeFields::row({firNumber, IntakeFields::dateField(s, s.firDateController, QStringLiteral("FIR Date"))}),
            status,
            csNumber,
            optionalField(s.accusedNameController, QStringLiteral("Accused Name")),
        },
        headerIcon(Glyph::description));
}

QWidget *TPPClaimFormScreen::accidentSection()
{
    TPPClaimFormState &s = *m_state;
    // The delay accepts an optional minus sign and then digits, so "-12" or "" passes and "1.5"
    // does not. It is filled from the two dates but can still be typed.
    return SharedFormWidgets::buildSection(
        QStringLiteral("Accident Information"), Qt::white,
        {
            IntakeFields::row({IntakeFields::dateField(s, s.accidentDateController, QStringLiteral("Accident Date")),
                               optionalField(s.delayController, QStringLiteral("Delay (Days)"),
                                             {InputFormatters::pattern(QStringLiteral("^-?\\d*$"))},
                                             KeyboardType::number)}),
            optionalField(s.accidentLocationController, QStringLiteral("Accident Location")),
        },
        headerIcon(Glyph::description));
}

void TPPClaimFormScreen::showsCheckingRing(FormTextField *field)
{
    // The field may be deleted before the checker, so the handler goes through a guarded pointer.
    QPointer<FormTextField> guarded(field);
    connect(&m_state->checker(), &DuplicateChecker::checkingChanged, field, [guarded](bool checking) {
        if (guarded)
            guarded->setBusy(checking);
    });
    // The field starts in step with a check already running.
    field->setBusy(m_state->checker().isChecking());
}

void TPPClaimFormScreen::showWarning(const QString &id)
{
    // The registration's answer is shown only in its bar.
    if (id == QLatin1String(TPPClaimFormState::kRegistrationCheck))
        return;
    // An id with no filed field does nothing. Otherwise the field shows the checker's current
    // warning, or none.
    if (FormTextField *field = m_checkedFields.value(id))
        field->setErrorText(m_state->checker().warning(id));
}

QWidget *TPPClaimFormScreen::build()
{
    TPPClaimFormState &s = *m_state;

    // The section order here is the order on screen. Each builder also files its checked fields
    // into m_checkedFields.
    QList<QWidget *> sections{basicSection(),  mactSection(),   vehicleSection(), claimantSection(),
                              insuredSection(), driverSection(), policeSection(),  accidentSection()};
    sections << ProviderBlock::section(s.hospitals());
    sections << IntakeFields::investigatorSection(s, s.investigatorTabs());
    // This is connected after every section is built, so each warning finds its field already
    // filed.
    connect(&s.checker(), &DuplicateChecker::warningChanged, this, &TPPClaimFormScreen::showWarning);

    SharedLayout::Config frame;
    frame.title = QStringLiteral("New TPP Claim");
    // The claim number field is passed on by itself to the shared intake form.
    return IntakeFields::intakeForm(s, s.saving(), s.checker(), sections,
                                    m_checkedFields.value(text(TPPClaimFormState::kClaimNumberCheck)), frame);
}
