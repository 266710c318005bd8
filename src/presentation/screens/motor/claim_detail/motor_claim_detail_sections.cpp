#include "presentation/screens/motor/claim_detail/motor_claim_detail_sections.h"

#include "core/exceptions/text_exception.h"
#include "core/utils/claim_dates.h"
#include "core/utils/logging.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/screens/shared/claim_page_frame.h"
#include "presentation/theme/app_theme.h"
#include "presentation/theme/container_style.h"
#include "presentation/widgets/claim/appointments_table.h"
#include "presentation/widgets/claim/claim_hospital_writes.h"
#include "presentation/widgets/claim/claim_investigators_panel.h"
#include "presentation/widgets/claim/investigator_reassignment.h"
#include "presentation/widgets/common/painted_icon.h"
#include "presentation/widgets/claim/reassign_field_dialog.h"

#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {


const QString kNotAvailable = QStringLiteral("N/A");

// Cards in the order shown; the number is the field group.
constexpr int kCardOrder[] = {0, 4, 1, 2, 3};

ClaimFieldCell cell(const QString &label, const QString &value, const char *key, bool editable = true)
{
    return ClaimFieldCell{label, value, QString::fromLatin1(key), editable};
}

} // namespace

MotorClaimDetailSections::MotorClaimDetailSections(std::shared_ptr<MotorCurrentClaim> claim, QWidget *parent)
    : QWidget(parent)
    , m_claim(std::move(claim))
    , m_editor(m_claim, ClaimLines::motor(), this)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);
    const MotorClaim &shown = m_claim->claim();

    // Pale tints, one per field card.
    const QHash<int, QString> tints{{0, QStringLiteral("#F3F8FF")}, {4, QStringLiteral("#F6F3FF")},
                                    {1, QStringLiteral("#F1FAF5")}, {2, QStringLiteral("#FFF8EE")},
                                    {3, QStringLiteral("#FFF3F3")}};
    for (int group = 0; group < 5; ++group)
        m_fieldTables.append(nullptr);
    for (int group : kCardOrder)
        m_column->addWidget(fieldCard(group, tints.value(group)));

    // The hospitals card: its heading and the place the hospitals panel fills.
    auto *hospitals = new QWidget();
    auto *hospitalsLayout = new QVBoxLayout(hospitals);
    hospitalsLayout->setContentsMargins(0, 0, 0, 0);
    hospitalsLayout->setSpacing(4);
    auto *hospitalsHead = new QHBoxLayout();
    auto *hospitalsHeading = new QLabel(QStringLiteral("Hospital Information"));
    AppTheme::textStyle(TextRole::titleMedium).withSize(18).withWeight(QFont::Bold).applyTo(hospitalsHeading);
    hospitalsHead->addWidget(hospitalsHeading, 1);
    QToolButton *addHospital = ClaimHospitalsPanel::newAddButton();
    hospitalsHead->addWidget(addHospital);
    hospitalsLayout->addLayout(hospitalsHead);
    m_hospitalsPlace = ClaimPageFrame::place(QStringLiteral("hospitalsPlace"));
    hospitalsLayout->addWidget(m_hospitalsPlace);
    m_hospitals = new ClaimHospitalsPanel(HospitalPanelRules::motor());
    m_hospitals->adoptAddButton(addHospital);
    bindHospitals(m_hospitals, m_editor);
    setHospitalsPanel(m_hospitals);
    ContainerStyle::Options hospitalsCard;
    hospitalsCard.padding = QMargins(16, 16, 16, 16);
    hospitalsCard.borderRadius = 4;
    hospitalsCard.color = QColor(QStringLiteral("#F2FBFB"));
    auto *hospitalsBox = new ContainerStyle(hospitals, hospitalsCard);
    hospitalsBox->setAccessibleName(QStringLiteral("Hospital Information"));
    m_column->addWidget(hospitalsBox);

    ClaimTriggersPanel::Writer writeTriggerRows = [this](QString action, ClaimTriggersPanel::Change change) {
        return writeTriggers(std::move(action), std::move(change));
    };
    ClaimTriggersPanel::PageReload pageReload = m_editor.reloader();
    m_triggers = new ClaimTriggersPanel(TriggerPanelRules::motor(), std::move(writeTriggerRows), pageReload);
    ContainerStyle::Options triggerCard;
    triggerCard.padding = QMargins(16, 16, 16, 16);
    triggerCard.color = QColor(QStringLiteral("#FFF6EC"));
    m_column->addWidget(new ContainerStyle(m_triggers, triggerCard));

    rebuildAppointments(shown);

    m_investigatorsPlace = ClaimPageFrame::place(QStringLiteral("investigatorsPlace"));
    m_column->addWidget(m_investigatorsPlace);
    m_investigators = new ClaimInvestigatorsPanel(InvestigatorPanelRules::motor());
    setInvestigatorsPanel(m_investigators->inCard(QColor(QStringLiteral("#E0F7FA"))));
    bindInvestigators(m_investigators, m_claim);

    m_claim->listen(this, [this](const MotorCurrentClaim::State &state) { showClaim(state.claim); });
    showClaim(shown);
}

QWidget *MotorClaimDetailSections::fieldCard(int group, const QString &tint)
{
    auto onEdit = [this](const ClaimFieldCell &edited) {
        auto task = reassignField(edited);
        QCoro::connect(std::move(task), this, [] {});
    };
    const auto look = ClaimFieldTable::Look::dividedCard(
        [](const QString &value) -> std::optional<QColor> { return fieldTextColor(value); });
    auto *table = new ClaimFieldTable(fieldCells(claim(), group), onEdit, look);
    table->setObjectName(QStringLiteral("fieldTable%1").arg(group));
    m_fieldTables[group] = table;

    auto *inner = new QWidget();
    auto *layout = new QVBoxLayout(inner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *heading = new QLabel(groupTitle(group));
    heading->setObjectName(QStringLiteral("sectionHeader"));
    AppTheme::textStyle(TextRole::titleMedium).withSize(18).withWeight(QFont::Bold).applyTo(heading);
    layout->addWidget(heading);
    layout->addWidget(table);
    ContainerStyle::Options options;
    options.padding = QMargins(16, 16, 16, 16);
    options.borderRadius = 4;
    options.color = QColor(tint);
    auto *box = new ContainerStyle(inner, options);
    box->setAccessibleName(groupTitle(group));
    return box;
}

void MotorClaimDetailSections::rebuildAppointments(const MotorClaim &claim)
{
    const int at = m_appointments ? m_column->indexOf(m_appointments) : m_column->count();
    delete m_appointments;
    m_appointments = new AppointmentsTable(claim.appointments, claim.toMap(), claim.case_type);
    connect(m_appointments, &AppointmentsTable::appointmentsReplaced, this, [this](const ClaimRows &rows) {
        m_claim->applyLocally([&rows](MotorClaim &copy) { copy.appointments = rows; });
    });
    m_column->insertWidget(at, m_appointments);
}

void MotorClaimDetailSections::showClaim(const MotorClaim &claim)
{
    if (m_shown && *m_shown == claim)
        return;
    const bool newAppointments = m_shown && m_shown->appointments != claim.appointments;
    m_shown = claim;
    for (int group = 0; group < m_fieldTables.size(); ++group)
        m_fieldTables[group]->setCells(fieldCells(claim, group));
    m_triggers->setRows(claim.triggers);
    // Appointments saved elsewhere arrive with a reload: the table starts afresh.
    if (newAppointments)
        rebuildAppointments(claim);
    else
        m_appointments->setClaim(claim.toMap(), claim.case_type);
}

void MotorClaimDetailSections::setHospitalsPanel(QWidget *panel) { ClaimPageFrame::fill(m_hospitalsPlace, panel); }

void MotorClaimDetailSections::setInvestigatorsPanel(QWidget *panel) { ClaimPageFrame::fill(m_investigatorsPlace, panel); }

// ---- shown values ----

QString MotorClaimDetailSections::groupTitle(int group)
{
    switch (group) {
    case 0: return QStringLiteral("Basic Information");
    case 1: return QStringLiteral("Insured Vehicle Details");
    case 2: return QStringLiteral("Driver Details");
    case 3: return QStringLiteral("Accident Details");
    case 4: return QStringLiteral("CSM Information");
    default: return {};
    }
}

QString MotorClaimDetailSections::formatDate(const QString &text)
{
    if (text == kNotAvailable)
        return text;
    const std::optional<QDate> date = ClaimDates::read(text);
    return date ? date->toString(QStringLiteral("dd/MM/yyyy")) : text;
}

QColor MotorClaimDetailSections::fieldTextColor(const QString &value)
{
    if (value == QLatin1String("Not Confirmed"))
        return AppColors::error();
    if (value.isEmpty() || value == kNotAvailable)
        return QColor(QStringLiteral("#F57C00"));
    return QColor(0, 0, 0, 222);
}

QList<ClaimFieldCell> MotorClaimDetailSections::fieldCells(const MotorClaim &c, int group)
{
    switch (group) {
    case 0:
        return {cell(QStringLiteral("Claim Number"), c.claim_no, "claim_no", false),
                cell(QStringLiteral("Company"), c.company, "company", false),
                cell(QStringLiteral("Case Type"), c.case_type, "case_type", false),
                cell(QStringLiteral("Claim Type"), c.claim_type, "claim_type"),
                cell(QStringLiteral("Allocation Date"), formatDate(c.allocation_date), "allocation_date"),
                cell(QStringLiteral("Intimation Date"), formatDate(c.intimation_date), "intimation_date"),
                cell(QStringLiteral("Intimation Time"), TimeUtils::toAmPm(c.intimation_time), "intimation_time"),
                cell(QStringLiteral("Sub Product Name"), c.sub_product_name, "sub_product_name"),
                cell(QStringLiteral("Policy Number"), c.policy_no, "policy_no"),
                cell(QStringLiteral("Policy Start"), formatDate(c.policy_start), "policy_start"),
                cell(QStringLiteral("Policy End"), formatDate(c.policy_end), "policy_end"),
                cell(QStringLiteral("Insured Name"), c.insured_name, "insured_name"),
                cell(QStringLiteral("Insured Address"), c.insured_add, "insured_add"),
                cell(QStringLiteral("Insured Location"), c.insured_loc, "insured_loc"),
                cell(QStringLiteral("Insured Number"), QString::number(c.insured_no), "insured_no")};
    case 1:
        return {cell(QStringLiteral("Vehicle Make"), c.vehicle_make, "vehicle_make"),
                cell(QStringLiteral("Vehicle Model"), c.vehicle_model, "vehicle_model"),
                cell(QStringLiteral("Vehicle Type"), c.vehicle_type, "vehicle_type"),
                cell(QStringLiteral("IV Reg No"), c.iv_reg_no, "iv_reg_no"),
                cell(QStringLiteral("Engine Number"), c.engine_no, "engine_no"),
                cell(QStringLiteral("Chassis Number"), c.chassis_no, "chassis_no")};
    case 2:
        return {cell(QStringLiteral("Driver Name"), c.driver_name, "driver_name"),
                cell(QStringLiteral("Driver Contact"), c.driver_no, "driver_no")};
    case 3:
        return {cell(QStringLiteral("Date of Loss"), formatDate(c.date_of_loss), "date_of_loss"),
                cell(QStringLiteral("Time of Loss"), c.time_of_loss, "time_of_loss"),
                cell(QStringLiteral("Place of Loss"), c.place_of_loss, "place_of_loss"),
                cell(QStringLiteral("Garage Name"), c.garage_name, "garage_name"),
                cell(QStringLiteral("Garage Location"), c.garage_loc, "garage_loc"),
                cell(QStringLiteral("Garage Contact"), c.garage_no, "garage_no"),
                cell(QStringLiteral("Estimated Loss"), realText(c.estimated_loss), "estimated_loss")};
    case 4:
        return {cell(QStringLiteral("CSM Name"), c.csm_name, "csm_name"),
                cell(QStringLiteral("CSM Email"), c.csm_email, "csm_email"),
                cell(QStringLiteral("CSM Number"), c.csm_no, "csm_no")};
    default:
        return {};
    }
}

std::optional<QStringList> MotorClaimDetailSections::dropdownOptions(const QString &label)
{
    const std::optional<QString> key = fieldMapping(label);
    const ClaimFieldSpec *field = key ? LineFieldTables::motor().byKey(*key) : nullptr;
    if (!field || field->options.isEmpty())
        return std::nullopt;
    return field->options;
}

std::optional<QString> MotorClaimDetailSections::fieldMapping(const QString &label)
{
    return LineFieldTables::motor().keyOf(label);
}

QString MotorClaimDetailSections::editorKind(const QString &key)
{
    const ClaimFieldSpec *field = LineFieldTables::motor().byKey(key);
    return field ? field->dialogKind() : QStringLiteral("text");
}

std::optional<Json> MotorClaimDetailSections::convertedValue(const QString &key, const QString &text)
{
    return LineFieldTables::motor().convert(key, text);
}

// ---- editing ----

QCoro::Task<> MotorClaimDetailSections::reassignField(ClaimFieldCell edited)
{
    return ClaimFieldEditing::edit(this, m_editor.fields(), std::move(edited), [this](QString key, QString text) {
        return updateField(std::move(key), std::move(text));
    });
}

QCoro::Task<bool> MotorClaimDetailSections::updateField(QString key, QString text)
{
    return writeFieldAndReport(QPointer<QWidget>(this), m_editor, std::move(key), std::move(text));
}

QCoro::Task<ClaimTriggersPanel::WriteResult> MotorClaimDetailSections::writeTriggers(QString action,
                                                                                      ClaimTriggersPanel::Change change)
{
    auto writing = m_editor.changeTriggers(std::move(action), std::move(change));
    const ClaimEditOutcome outcome = co_await std::move(writing);
    co_return ClaimTriggersPanel::resultOf(outcome);
}
