/*
 * Builds the new health claim intake form and keeps its state. The state owns the investigator
 * tabs, one ProviderRows per health provider kind, a duplicate checker holding a claim-number
 * check and an insured-name check, and the IntakeSubmission. values() gathers every controller
 * into HealthIntakeValues, and submission() turns them into form data plus attachment paths. The
 * screen builds the basic, policy and insured sections, the investigator section and one block per
 * provider list, then sends each checker warning to the field it belongs to.
 */
#include "presentation/screens/health/health_claim_form_screen.h"

#include "platform/clock.h"
#include "presentation/navigation/navigator.h"
#include "presentation/screens/intake/intake_fields.h"
#include "presentation/shell/shared_layout.h"
#include "presentation/theme/app_theme.h"
#include "presentation/widgets/common/painted_icon.h"
#include "presentation/widgets/forms/shared_form_widgets.h"

#include <QPointer>
#include <QScrollArea>

#include <qcoro/qcorotask.h>

namespace {

// Turns the Latin-1 check ids and texts, declared as plain char arrays, into QStrings.
QString text(const char *latin1) { return QString::fromLatin1(latin1); }

// Short names for the shared intake icon helpers used by the sections below.
constexpr auto headerIcon = &IntakeFields::headerIcon;

constexpr auto fieldIcon = &IntakeFields::fieldIcon;

} // namespace

// ---- HealthClaimFormState ----

HealthClaimFormState::HealthClaimFormState(QWidget *screen)
    : BaseClaimFormState(screen)
    , m_tabs(new InvestigatorTabs(InvestigatorTabs::healthTabs(), this))
    , m_checker(new DuplicateChecker(screen, this))
{
    for (const ProviderKind &kind : ProviderKind::healthKinds())
        m_providers.append(new ProviderRows(kind, this));
    m_submission = new IntakeSubmission(IntakeLine::health(), *this, *this);

    // The lambda reads the controller each time the check runs, so the check always sees the
    // current text and not the text at setup.
    m_checker->add(text(kClaimNumberCheck), DuplicateCheck::claimNumber(text(kClaimNumberFound)),
                   [this] { return claimNumberController.text(); });

    // The insured-name check is spelled out here: the endpoint path, its query parameter, and the
    // texts for the field and for the bar.
    DuplicateCheck insuredName;
    insuredName.path = QStringLiteral("/api/check-insured-name-exists");
    insuredName.parameter = QStringLiteral("insured_name");
    insuredName.foundText = QStringLiteral("Insured Name Alredy exits Cliam Number : ");
    insuredName.barText = QStringLiteral("Insured Name Alredy exits... Cliam Number : ");
    m_checker->add(text(kInsuredNameCheck), insuredName, [this] { return insuredNameController.text(); });
}

void HealthClaimFormState::setUp()
{
    BaseClaimFormState::setUp();
    // Defaults for the two choices, set after the base setup: a new form starts as a
    // Reimbursement, Full claim.
    caseType = QStringLiteral("Reimbursement");
    claimType = QStringLiteral("Full");
}

void HealthClaimFormState::validateClaimNumber(const QString &text)
{
    // Each change hands the text to the checker under this check's id; the warning comes back
    // later through warningChanged.
    m_checker->fieldChanged(QString::fromLatin1(kClaimNumberCheck), text);
}

void HealthClaimFormState::validateInsuredName(const QString &text)
{
    m_checker->fieldChanged(QString::fromLatin1(kInsuredNameCheck), text);
}

std::optional<QString> HealthClaimFormState::claimNumberWarning() const
{
    // After a post the backend knows (or may know) the number: it is this
    // form's own claim.
    if (m_submission->lockedClaimNumber() == claimNumberController.text().trimmed())
        return std::nullopt;
    return m_checker->warning(QString::fromLatin1(kClaimNumberCheck));
}

std::optional<QString> HealthClaimFormState::insuredNameWarning() const
{
    return m_checker->warning(QString::fromLatin1(kInsuredNameCheck));
}

HealthIntakeValues HealthClaimFormState::values() const
{
    HealthIntakeValues v;
    v.claimNumber = claimNumberController.text();
    v.company = IntakeFields::companyValue(selectedCompany, customCompanyController.text(), false);
    v.caseType = caseType;
    v.claimType = claimType;
    v.allocationDate = allocationDateController.text();
    v.dateOfAdmission = admissionDateController.text();
    v.timeOfAdmission = admissionTimeController.text();
    v.dateOfDischarge = dischargeDateController.text();
    v.timeOfDischarge = dischargeTimeController.text();
    v.policyNumber = policyNumberController.text();
    v.policyStart = policyStartController.text();
    v.policyEnd = policyEndController.text();
    v.insuredName = insuredNameController.text();
    v.insuredAddress = insuredAddressController.text();
    v.insuredLocation = insuredLocationController.text();
    v.insuredContact = insuredContactController.text();
    v.relationWithInsured = relationController.text();
    v.csmName = csmNameController.text();
    v.csmEmail = csmEmailController.text();
    v.csmContact = csmContactController.text();
    // These indexes follow the order of ProviderKind::healthKinds() as the constructor appended
    // them: 0 hospitals through 5 occupations, so that order must not change.
    v.hospitals = m_providers.at(0)->rows();
    v.otherConsultations = m_providers.at(1)->rows();
    v.pharmacies = m_providers.at(2)->rows();
    v.pathologies = m_providers.at(3)->rows();
    v.radiologies = m_providers.at(4)->rows();
    v.occupations = m_providers.at(5)->rows();
    v.investigators = m_tabs->assignments();
    // Each name and comment pair from triggers() becomes one trigger entry, in the same order.
    for (const auto &[name, comment] : triggers())
        v.triggers.append({name, comment});
    return v;
}

bool HealthClaimFormState::validateFields() { return formKey.validate(); }

QStringList HealthClaimFormState::missingRequired() const
{
    // Company and Claim Type count as missing when unset or empty; the three texts count as
    // missing when blank after trimming, so "  " is missing.
    QStringList missing;
    if (!selectedCompany || selectedCompany->isEmpty())
        missing << QStringLiteral("Company");
    if (!claimType || claimType->isEmpty())
        missing << QStringLiteral("Claim Type");
    if (claimNumberController.text().trimmed().isEmpty())
        missing << QStringLiteral("Claim Number");
    if (insuredNameController.text().trimmed().isEmpty())
        missing << QStringLiteral("Insured Name");
    if (insuredContactController.text().trimmed().isEmpty())
        missing << QStringLiteral("Insured Contact Number");
    return missing;
}

// Marks the claim-number check as found directly, without asking the backend again.
void HealthClaimFormState::claimNumberTaken() { m_checker->markFound(QString::fromLatin1(kClaimNumberCheck)); }

ClaimSubmissionArguments HealthClaimFormState::submission() const
{
    ClaimSubmissionArguments arguments;
    // The form data is stamped with the current time from Clock; the company name is then read
    // back from that built map, so it is the value that goes out.
    arguments.formData = HealthIntakeMap::build(values(), Clock::now());
    arguments.claimNumber = claimNumberController.text().trimmed();
    arguments.companyName = toQString(arguments.formData["company"].get<std::string>());
    // Falls back to Reimbursement if the case type was cleared.
    arguments.caseType = caseType.value_or(QStringLiteral("Reimbursement"));
    // Only the paths of the picked files are passed on.
    for (const PickedFile &file : pickedFiles())
        arguments.attachments << file.path;
    return arguments;
}

// ---- HealthClaimFormScreen ----

HealthClaimFormScreen::HealthClaimFormScreen(AppScope &scope, QWidget *parent)
    : BaseClaimForm(parent)
    , m_scope(scope)
{
    setAccessibleName(QStringLiteral("New Health Claim"));
    start();
}

// Keeps the typed pointer that every section builder below dereferences, so they rely on this
// having run first.
BaseClaimFormState *HealthClaimFormScreen::createState() { return m_state = new HealthClaimFormState(this); }

QWidget *HealthClaimFormScreen::basicSection()
{
    HealthClaimFormState &s = *m_state;
    IntakeFields::BasicInformation info;
    info.customCompany = &s.customCompanyController;
    info.choices = {
        IntakeFields::choice(s, &HealthClaimFormState::caseType, QStringLiteral("Case Type"), {QStringLiteral("Reimbursement"), QStringLiteral("Health-PA")}),
        IntakeFields::choice(s, &HealthClaimFormState::claimType, QStringLiteral("Claim Type"),
                             {QStringLiteral("Half"), QStringLiteral("Full")}),
    };
    IntakeFields::checkClaimNumber(s, info);
    // Only here does a taken number stop the save.
    info.claimNumberRefused = true;
    info.moments = {
        {&s.allocationDateController, QStringLiteral("Allocation Date"), false, true},
        {&s.admissionDateController, QStringLiteral("Date of Admission")},
        {&s.admissionTimeController, QStringLiteral("Time of Admission"), true},
        {&s.dischargeDateController, QStringLiteral("Date of Discharge")},
        {&s.dischargeTimeController, QStringLiteral("Time of Discharge"), true},
    };
    const IntakeFields::BasicSection basic = IntakeFields::basicSection(s, std::move(info));
    // The claim number field and its warning callback are kept for the warningChanged handler in
    // build().
    m_claimNumber = basic.claimNumber;
    m_showClaimNumberWarning = basic.showClaimNumberWarning;
    return basic.section;
}

QWidget *HealthClaimFormScreen::policySection()
{
    HealthClaimFormState &s = *m_state;
    return SharedFormWidgets::buildSection(
        QStringLiteral("Policy Information"), Qt::white,
        {
            IntakeFields::row({SharedFormWidgets::buildFormField(s.policyNumberController, QStringLiteral("Policy Number"),
                                                                 {.validator = BaseClaimFormState::validateOptional}),
                               IntakeFields::dateField(s, s.policyStartController, QStringLiteral("Policy Start Date"))}),
            IntakeFields::row({IntakeFields::dateField(s, s.policyEndController, QStringLiteral("Policy End Date"))}),
        },
        headerIcon(Glyph::description));
}

QWidget *HealthClaimFormScreen::insuredSection()
{
    HealthClaimFormState &s = *m_state;
    // The field's callback holds a QPointer, so a keystroke arriving after the state is gone does
    // nothing.
    QPointer<HealthClaimFormState> state(m_state);
    m_insuredName = IntakeFields::checkedNameField(s.insuredNameController, QStringLiteral("Insured Name"),
                                                   [state](const QString &value) {
                                                       if (state)
                                                           state->validateInsuredName(value);
                                                   });

    FormFieldOptions contact;
    // Contact is the one required field in this section, matching missingRequired(); the other
    // fields use the optional validator.
    contact.isRequired = true;
    contact.keyboardType = KeyboardType::number;
    contact.perfixIcon = fieldIcon(Glyph::phone);
    contact.inputFormatters = IntakeFields::contactNumberFormatters();
    contact.validator = BaseClaimFormState::validateRequired;
    const FormFieldOptions optional{.validator = BaseClaimFormState::validateOptional};

    return SharedFormWidgets::buildSection(
        QStringLiteral("Insured Information"), Qt::white,
        {
            m_insuredName,
            SharedFormWidgets::buildFormField(s.insuredAddressController, QStringLiteral("Insured Address"), optional),
            IntakeFields::row({SharedFormWidgets::buildFormField(s.insuredLocationController,
                                                                 QStringLiteral("Insured Location"), optional),
                               SharedFormWidgets::buildFormField(s.insuredContactController,
                                                                 QStringLiteral("Insured Contact Number"), contact)}),
            SharedFormWidgets::buildFormField(s.relationController, QStringLiteral("Relation with Insured"), optional),
        },
        headerIcon(Glyph::person));
}

QWidget *HealthClaimFormScreen::build()
{
    HealthClaimFormState &s = *m_state;

    QList<QWidget *> sections{basicSection(), policySection(), insuredSection()};
    // Page order: basic, policy, insured, investigators, then one block per provider kind.
    sections << IntakeFields::investigatorSection(s, s.investigatorTabs());
    for (ProviderRows *rows : s.providers())
        sections << ProviderBlock::section(*rows);
    QPointer<HealthClaimFormScreen> self(this);

    // The checks' warnings show under their fields while the fields hold their texts.
    connect(&s.checker(), &DuplicateChecker::warningChanged, this, [self](const QString &id) {
        // A warning arriving after the screen has gone is dropped.
        if (!self)
            return;
        // The claim number's warning is redrawn through the basic section's callback; the insured
        // name's warning is read from insuredNameWarning() and set on the field.
        if (id == QLatin1String(HealthClaimFormState::kClaimNumberCheck))
            self->m_showClaimNumberWarning();
        else if (id == QLatin1String(HealthClaimFormState::kInsuredNameCheck))
            self->m_insuredName->setErrorText(self->m_state->insuredNameWarning());
    });

    SharedLayout::Config frame;
    frame.title = QStringLiteral("New Health Claim");
    frame.isHealth = true;
    // The form also gets the saving state, the checker and the claim number field kept by
    // basicSection(), which has run in the list above by this point.
    return IntakeFields::intakeForm(s, s.saving(), s.checker(), sections, m_claimNumber, frame);
}
