#include "presentation/screens/tpp/claim_detail/claim_detail_sections.h"

#include "core/exceptions/text_exception.h"
#include "core/utils/claim_dates.h"
#include "core/utils/logging.h"
#include "data/services/auth_service.h"
#include "platform/clock.h"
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
#include "presentation/widgets/forms/date_time_pickers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr std::chrono::seconds kMessageDuration{4};
const QStringList kTabFlags{QStringLiteral("insured_tab"), QStringLiteral("driver_tab"),  QStringLiteral("garage_tab"),
                            QStringLiteral("spot_tab"),    QStringLiteral("police_tab"),  QStringLiteral("hospital_tab"),
                            QStringLiteral("applicant_tab"), QStringLiteral("court_tab")};

const QString kNotAvailable = QStringLiteral("N/A");

struct LabelKey {
    const char *label; // lower case
    const char *key;
};

// The line's label-to-key table; "insured number" is an older label of the
// insured contact, "total claim amount" one no card shows.
const LabelKey kFieldMapping[] = {
    {"claim number", "claim_no"},
    {"company", "company"},
    {"case type", "case_type"},
    {"mact number", "mact_no"},
    {"petition", "petition"},
    {"petition number", "petition_no"},
    {"court location", "court_loc"},
    {"iv reg number", "iv_reg_no"},
    {"iv model", "iv_model"},
    {"case allocation date", "allocation_date"},
    {"applicant name", "applicant_name"},
    {"applicant address", "applicant_add"},
    {"applicant location", "applicant_loc"},
    {"applicant contact", "applicant_no"},
    {"insured name", "insured_name"},
    {"insured address", "insured_add"},
    {"insured location", "insured_loc"},
    {"insured contact", "insured_no"},
    {"insured number", "insured_no"},
    {"insured value", "insured_value"},
    {"driver name", "driver_name"},
    {"driver address", "driver_add"},
    {"driver location", "driver_loc"},
    {"dl number", "dl_no"},
    {"driver contact", "driver_no"},
    {"driver dob", "driver_dob"},
    {"police station", "police_station"},
    {"police station location", "police_station_loc"},
    {"fir number", "fir_no"},
    {"fir date", "fir_date"},
    {"accident date", "accident_date"},
    {"delay (days)", "delay"},
    {"charge sheet status", "cs_status"},
    {"charge sheet number", "cs_number"},
    {"accused name", "accused_name"},
    {"csm name", "csm_name"},
    {"csm email", "csm_email"},
    {"csm number", "csm_no"},
    {"total claim amount", "total_claim_amount"},
};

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

// What a refused field edit says, by status.
QString fieldEditFailure(const HttpResponse &response)
{
    switch (response.statusCode) {
    case 400: return QStringLiteral("Bad request: ") + response.bodyText();
    case 404: return QStringLiteral("MACT form not found in backend. Form needs to be uploaded first.");
    case 500: return QStringLiteral("Server error: ") + response.bodyText();
    default: return ClaimUpdateService::failureText(QStringLiteral("Failed to update field: "), response);
    }
}
} // namespace

ClaimDetailSections::ClaimDetailSections(std::shared_ptr<TPPCurrentClaim> claim, QWidget *parent)
    : QWidget(parent)
    , m_claim(std::move(claim))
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
    bindHospitals(m_hospitals, m_claim,
                  updateServiceRequests<TPPClaim>(Writer::mactHospitalAdd, Writer::mactHospitalEdit, kTabFlags));
    setHospitalsSection(m_hospitals);

    addPanel(insured);
    addPanel(driver);
    addPanel(police);

    ClaimTriggersPanel::Writer writeTriggerRows = [this](QString action, ClaimTriggersPanel::Change change) {
        return writeTriggers(std::move(action), std::move(change));
    };
    ClaimTriggersPanel::PageReload pageReload = ClaimTriggersPanel::reloadOf(m_claim);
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

Json ClaimDetailSections::fieldValue(const QString &key, const QString &text)
{
    static const QStringList wholeNumbers{QStringLiteral("applicant_no"), QStringLiteral("insured_no"),
                                          QStringLiteral("driver_no"), QStringLiteral("delay"),
                                          QStringLiteral("case_progress")};
    if (key == QLatin1String("petition"))
        return text.toLower() == QLatin1String("yes");
    if (wholeNumbers.contains(key)) {
        static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
        const QString trimmed = text.trimmed();
        bool ok = false;
        const qint64 value = whole.match(trimmed).hasMatch() ? trimmed.toLongLong(&ok) : 0;
        return ok ? value : qint64(0);
    }
    if (key == QLatin1String("total_claim_amount")) {
        bool ok = false;
        const double value = text.trimmed().toDouble(&ok);
        return ok ? value : 0.0;
    }
    return toUtf8(text);
}

bool ClaimDetailSections::picksDate(const QString &label)
{
    return label.contains(QLatin1String("Date")) || label.contains(QLatin1String("DOB"));
}

QString ClaimDetailSections::fieldKind(const QString &label)
{
    if (picksDate(label))
        return QStringLiteral("date");
    // The contacts are whole numbers on the record: typed text that is not
    // one is refused in the dialog, never stored as 0.
    static const QStringList numbers{QStringLiteral("Delay (days)"), QStringLiteral("Applicant Contact"),
                                     QStringLiteral("Insured Contact"), QStringLiteral("Driver Contact")};
    return numbers.contains(label) ? QStringLiteral("number") : QStringLiteral("text");
}

std::optional<QStringList> ClaimDetailSections::dropdownOptions(const QString &label)
{
    const QString lower = label.toLower();
    if (lower == QLatin1String("petition"))
        return QStringList{QStringLiteral("Yes"), QStringLiteral("No")};
    if (lower == QLatin1String("charge sheet status"))
        return QStringList{QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Not Required")};
    if (lower == QLatin1String("iv model"))
        return QStringList{QStringLiteral("Private"), QStringLiteral("2 Wheeler"), QStringLiteral("Commercial")};
    return std::nullopt;
}

std::optional<QString> ClaimDetailSections::fieldMapping(const QString &label)
{
    const QString lower = label.toLower();
    for (const LabelKey &entry : kFieldMapping) {
        if (lower == QLatin1String(entry.label))
            return QString::fromLatin1(entry.key);
    }
    return std::nullopt;
}

// ---- editors ----

QCoro::Task<> ClaimDetailSections::reassignField(ClaimFieldCell cell)
{
    QPointer<ClaimDetailSections> self(this);
    if (!cell.editable)
        co_return;
    if (picksDate(cell.label)) {
        const std::optional<QDate> picked =
            co_await DateTimePickers::pickDate(this, Clock::today(), QDate(2000, 1, 1), QDate(2100, 1, 1));
        if (!self || !picked)
            co_return;
        auto writing = updateFieldValue(cell.label, picked->toString(QStringLiteral("dd/MM/yyyy")));
        (void)co_await std::move(writing);
        co_return;
    }
    const QString label = cell.label;
    std::function<void(const QString &)> onSubmit = [self, label](const QString &value) {
        if (!self)
            return;
        auto writing = self->updateFieldValue(label, value);
        QCoro::connect(std::move(writing), self.data(), [](bool) {});
    };
    auto dialog = ReassignFieldDialog::open(this, cell.label, cell.value, fieldKind(cell.label), std::move(onSubmit),
                                            dropdownOptions(cell.label));
    co_await std::move(dialog);
}

// ---- writers ----

TPPCurrentClaim::Write ClaimDetailSections::writeJob(Change change, Writer writer,
                                                     std::function<QString(const HttpResponse &)> failure)
{
    return [change = std::move(change), writer, failure = std::move(failure)](TPPClaim current)
               -> QCoro::Task<Outcome> {
        TPPClaim next = std::move(current);
        std::optional<QString> refusal;
        try {
            refusal = change(next);
        } catch (const std::exception &error) {
            refusal = errorText(error);
        }
        if (refusal)
            co_return Outcome::notSent(*refusal);
        Json payload = ClaimUpdateService::body(writer, next.toMap());
        const QString number = next.claim_no;
        const HttpResponse response = co_await ClaimUpdateService::send(writer, number, std::move(payload));
        if (!ClaimUpdateService::isSuccess(writer, response)) {
            Outcome refused = Outcome::refused(TextException::withMessage(failure(response)).text());
            refused.detail = QString::number(response.statusCode) + QLatin1Char(' ') + response.bodyText();
            co_return refused;
        }
        co_return Outcome::accepted(std::move(next), response.bodyText());
    };
}

QCoro::Task<bool> ClaimDetailSections::updateFieldValue(QString label, QString newValue)
{
    QPointer<ClaimDetailSections> self(this);
    std::shared_ptr<TPPCurrentClaim> holder = m_claim;
    qCInfo(lcClaims).noquote() << "🔍 ===== TPP REASSIGN DEBUG START =====" << label;
    const std::optional<QString> token = co_await AuthService::getToken();
    if (!token || token->isEmpty()) {
        qCWarning(lcClaims) << "❌ No authentication token available";
        if (self)
            MessageBar::show(this, QStringLiteral("Authentication required"), MessageKind::failure, kMessageDuration);
        co_return false;
    }
    const std::optional<QString> key = fieldMapping(label);
    if (!key) {
        qCWarning(lcClaims).noquote() << "❌ No field for label" << label;
        co_return false;
    }
    const Json value = fieldValue(*key, newValue);
    Change change = [key = *key, value](TPPClaim &claim) -> std::optional<QString> {
        if (!claim.setField(key, value))
            return QStringLiteral("Exception: Unknown field ") + key;
        return std::nullopt;
    };
    auto job = writeJob(std::move(change), Writer::mactFieldEdit, &fieldEditFailure);
    const Outcome outcome = co_await holder->write(std::move(job));
    if (!outcome.isAccepted()) {
        qCWarning(lcClaims).noquote() << "❌ Field update failed:" << label << outcome.message;
        if (self)
            MessageBar::show(this, QStringLiteral("Failed to update ") + label + QStringLiteral(": ") + outcome.message,
                             MessageKind::failure, kMessageDuration);
        co_return false;
    }
    // The saved value shows at once; the green bar waits for the reload.
    if (holder->canReload()) {
        auto reloading = holder->reloadAndWait();
        (void)co_await std::move(reloading);
    }
    qCInfo(lcClaims).noquote() << "🔍 ===== TPP REASSIGN DEBUG END =====";
    if (self)
        MessageBar::show(this, label + QStringLiteral(" updated successfully!"), MessageKind::success,
                         kMessageDuration);
    co_return true;
}

QCoro::Task<ClaimTriggersPanel::WriteResult> ClaimDetailSections::writeTriggers(QString action,
                                                                                ClaimTriggersPanel::Change change)
{
    std::shared_ptr<TPPCurrentClaim> holder = m_claim;
    Change onClaim = [change](TPPClaim &claim) { return change(claim.triggers); };
    const QString prefix = QStringLiteral("Failed to ") + action + QStringLiteral(" trigger: ");
    auto failure = [prefix](const HttpResponse &response) {
        return ClaimUpdateService::failureText(prefix, response);
    };
    auto job = writeJob(std::move(onClaim), Writer::mactTriggerChange, failure);
    const Outcome outcome = co_await holder->write(std::move(job));
    co_return ClaimTriggersPanel::resultOf(outcome);
}

