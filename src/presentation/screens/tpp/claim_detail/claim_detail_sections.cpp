#include "presentation/screens/tpp/claim_detail/claim_detail_sections.h"

#include "core/utils/claim_dates.h"
#include "core/utils/logging.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/theme/app_theme.h"
#include "presentation/theme/container_style.h"
#include "presentation/widgets/claim/appointments_table.h"
#include "presentation/widgets/claim/claim_hospital_writes.h"
#include "presentation/widgets/claim/claim_investigators_panel.h"
#include "presentation/widgets/claim/investigator_reassignment.h"
#include "presentation/screens/shared/claim_page_frame.h"
#include "presentation/widgets/claim/reassign_field_dialog.h"
#include "presentation/widgets/claim/triggers_table.h"
#include "presentation/widgets/common/painted_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kNotAvailable = QStringLiteral("N/A");

ClaimFieldCell cellOf(const char *label, const QString &value, bool editable = true)
{
    const QString name = QString::fromLatin1(label);
    return ClaimFieldCell{name, value, ClaimDetailSections::fieldMapping(name).value_or(QString()), editable};
}

ClaimFieldCell dateCell(const char *label, const QString &stored)
{
    return cellOf(label, ClaimDetailSections::formatDate(stored));
}

QString number(qint64 value) { return QString::number(value); }

} // namespace

ClaimDetailSections::ClaimDetailSections(std::shared_ptr<TPPCurrentClaim> claim, QWidget *parent)
    : QWidget(parent)
    , m_claim(std::move(claim))
    , m_editor(m_claim, ClaimLines::tpp(), this)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    const TPPClaim &shown = m_claim->claim();

    const auto addPanel = [this, column, &shown](Panel panel) {
        auto onEdit = [this](const ClaimFieldCell &cell) {
            auto task = reassignField(cell);
            QCoro::connect(std::move(task), this, [] {});
        };
        const auto look = ClaimFieldTable::Look::dividedCard(
            [](const QString &value) -> std::optional<QColor> { return valueColor(value); });
        auto *table = new ClaimFieldTable(panelCells(shown, panel), onEdit, look);
        table->setObjectName(QStringLiteral("fieldTable%1").arg(static_cast<int>(panel)));
        m_fieldTables.append(table);
        column->addWidget(card(panelTitle(panel), table));
    };
    addPanel(basic);
    addPanel(csm);
    addPanel(applicant);

    m_addHospital = ClaimHospitalsPanel::newAddButton();
    connect(m_addHospital, &QToolButton::clicked, this, &ClaimDetailSections::addHospitalRequested);
    // The hospitals list goes here.
    m_hospitalsPlace = ClaimPageFrame::place(QStringLiteral("hospitalsPlace"));
    column->addWidget(card(QStringLiteral("Hospital Information"), m_hospitalsPlace, m_addHospital));
    m_hospitals = new ClaimHospitalsPanel(HospitalPanelRules::tpp());
    m_hospitals->adoptAddButton(m_addHospital);
    bindHospitals(m_hospitals, m_editor);
    setHospitalsSection(m_hospitals);

    addPanel(insured);
    addPanel(driver);
    addPanel(police);

    ClaimTriggersPanel::Writer writeTriggerRows = [this](QString action, ClaimTriggersPanel::Change change) {
        return writeTriggers(std::move(action), std::move(change));
    };
    ClaimTriggersPanel::PageReload pageReload = m_editor.reloader();
    m_triggers = new ClaimTriggersPanel(TriggerPanelRules::tpp(), std::move(writeTriggerRows), pageReload);
    ContainerStyle::Options triggerCard;
    triggerCard.padding = QMargins(16, 16, 16, 16);
    triggerCard.color = QColor::fromRgba(0xFFFFF3E0);
    column->addWidget(new ContainerStyle(m_triggers, triggerCard));

    m_appointments = new AppointmentsTable(shown.appointments, shown.toMap(), shown.case_type);
    connect(m_appointments, &AppointmentsTable::appointmentsReplaced, this, [this](const ClaimRows &rows) {
        m_claim->applyLocally([&rows](TPPClaim &claim) { claim.appointments = rows; });
    });
    column->addWidget(m_appointments);

    // The investigators card goes here.
    m_investigatorsPlace = ClaimPageFrame::place(QStringLiteral("investigatorsPlace"));
    column->addWidget(m_investigatorsPlace);
    m_investigators = new ClaimInvestigatorsPanel(InvestigatorPanelRules::tpp());
    setInvestigatorsSection(m_investigators->inCard(QColor(QStringLiteral("#E0F7FA"))));
    bindInvestigators(m_investigators, m_claim);

    m_claim->listen(this, [this](const TPPCurrentClaim::State &state) { showClaim(state.claim); });
    showClaim(shown);
}

TriggersTable *ClaimDetailSections::triggersTable() const { return m_triggers->table(); }

QWidget *ClaimDetailSections::card(const QString &title, QWidget *content, QToolButton *headerAction)
{
    ClaimPageFrame::CardLook look;
    look.spacing = 4;
    look.largeTitle = false;
    look.borderRadius = 4;
    look.color = AppColors::paleTeal();
    return ClaimPageFrame::card(title, content, headerAction, look);
}

void ClaimDetailSections::setHospitalsSection(QWidget *section) { ClaimPageFrame::fill(m_hospitalsPlace, section); }

void ClaimDetailSections::setInvestigatorsSection(QWidget *section)
{
    ClaimPageFrame::fill(m_investigatorsPlace, section);
}

void ClaimDetailSections::showClaim(const TPPClaim &claim)
{
    // A new state may only count writes; the cards redraw for a new copy.
    if (m_shown && *m_shown == claim)
        return;
    m_shown = claim;
    for (int panel = 0; panel < m_fieldTables.size(); ++panel)
        m_fieldTables[panel]->setCells(panelCells(claim, static_cast<Panel>(panel)));
    m_triggers->setRows(claim.triggers);
    m_appointments->setClaim(claim.toMap(), claim.case_type);
}

// ---- the field table ----

QString ClaimDetailSections::panelTitle(Panel panel)
{
    switch (panel) {
    case basic: return QStringLiteral("Basic Information");
    case csm: return QStringLiteral("CSM Information");
    case applicant: return QStringLiteral("Applicant Information");
    case insured: return QStringLiteral("Insured Information");
    case driver: return QStringLiteral("Driver Information");
    case police: return QStringLiteral("Police and Case Details");
    case panelCount: break;
    }
    return {};
}

QList<ClaimFieldCell> ClaimDetailSections::panelCells(const TPPClaim &c, Panel panel)
{
    switch (panel) {
    case basic:
        return {cellOf("Claim Number", c.claim_no, false),
                cellOf("Company", c.company, false),
                cellOf("Case Type", c.case_type, false),
                cellOf("MACT Number", c.mact_no),
                cellOf("Petition", c.petition ? QStringLiteral("Yes") : QStringLiteral("No")),
                cellOf("Petition Number", c.petition_no),
                cellOf("Court Location", c.court_loc),
                cellOf("IV Reg Number", c.iv_reg_no),
                cellOf("IV Model", c.iv_model),
                dateCell("Case Allocation Date", c.allocation_date)};
    case csm:
        return {cellOf("CSM Name", c.csm_name), cellOf("CSM Email", c.csm_email), cellOf("CSM Number", c.csm_no)};
    case applicant:
        return {cellOf("Applicant Name", c.applicant_name), cellOf("Applicant Address", c.applicant_add),
                cellOf("Applicant Location", c.applicant_loc), cellOf("Applicant Contact", number(c.applicant_no))};
    case insured:
        return {cellOf("Insured Name", c.insured_name), cellOf("Insured Address", c.insured_add),
                cellOf("Insured Location", c.insured_loc), cellOf("Insured Contact", number(c.insured_no)),
                cellOf("Insured Value", c.insured_value)};
    case driver:
        return {cellOf("Driver Name", c.driver_name),          cellOf("Driver Address", c.driver_add),
                cellOf("Driver Location", c.driver_loc),       cellOf("DL Number", c.dl_no),
                cellOf("Driver Contact", number(c.driver_no)), dateCell("Driver DOB", c.driver_dob)};
    case police:
        return {cellOf("Police Station", c.police_station),
                cellOf("Police Station Location", c.police_station_loc),
                cellOf("FIR Number", c.fir_no),
                dateCell("FIR Date", c.fir_date),
                dateCell("Accident Date", c.accident_date),
                cellOf("Delay (days)", number(c.delay)),
                cellOf("Charge Sheet Status", c.cs_status),
                cellOf("Charge Sheet Number", c.cs_number),
                cellOf("Accused Name", c.accused_name)};
    case panelCount: break;
    }
    return {};
}

QColor ClaimDetailSections::valueColor(const QString &value)
{
    if (value == QLatin1String("Not Confirmed"))
        return AppColors::error();
    if (value.isEmpty() || value == kNotAvailable)
        return QColor::fromRgba(0xFFB16A00);
    return QColor(0, 0, 0, 222);
}

QString ClaimDetailSections::formatDate(const QString &text)
{
    if (text.isEmpty())
        return kNotAvailable;
    // An impossible date is shown as stored, never rolled into another one.
    const std::optional<QDate> date = ClaimDates::read(text);
    return date ? date->toString(QStringLiteral("dd/MM/yyyy")) : text;
}

bool ClaimDetailSections::picksDate(const QString &label)
{
    const std::optional<QString> key = fieldMapping(label);
    const ClaimFieldSpec *field = key ? LineFieldTables::tpp().byKey(*key) : nullptr;
    return field && field->editor == FieldEditor::datePicker;
}

QString ClaimDetailSections::fieldKind(const QString &label)
{
    const std::optional<QString> key = fieldMapping(label);
    const ClaimFieldSpec *field = key ? LineFieldTables::tpp().byKey(*key) : nullptr;
    return field ? field->dialogKind() : QStringLiteral("text");
}

std::optional<QStringList> ClaimDetailSections::dropdownOptions(const QString &label)
{
    const std::optional<QString> key = fieldMapping(label);
    const ClaimFieldSpec *field = key ? LineFieldTables::tpp().byKey(*key) : nullptr;
    if (!field || field->options.isEmpty())
        return std::nullopt;
    return field->options;
}

std::optional<QString> ClaimDetailSections::fieldMapping(const QString &label)
{
    return LineFieldTables::tpp().keyOf(label);
}

// ---- editors and writers ----

QCoro::Task<> ClaimDetailSections::reassignField(ClaimFieldCell cell)
{
    return ClaimFieldEditing::edit(this, m_editor.fields(), std::move(cell), [this](QString key, QString text) {
        return updateField(std::move(key), std::move(text));
    });
}

QCoro::Task<bool> ClaimDetailSections::updateField(QString key, QString text)
{
    return writeFieldAndReport(QPointer<QWidget>(this), m_editor, std::move(key), std::move(text));
}

QCoro::Task<ClaimTriggersPanel::WriteResult> ClaimDetailSections::writeTriggers(QString action,
                                                                                ClaimTriggersPanel::Change change)
{
    auto writing = m_editor.changeTriggers(std::move(action), std::move(change));
    const ClaimEditOutcome outcome = co_await std::move(writing);
    co_return ClaimTriggersPanel::resultOf(outcome);
}
