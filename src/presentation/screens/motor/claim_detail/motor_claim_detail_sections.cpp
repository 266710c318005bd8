#include "presentation/screens/motor/claim_detail/motor_claim_detail_sections.h"

#include "core/exceptions/text_exception.h"
#include "core/utils/claim_dates.h"
#include "core/utils/logging.h"
#include "data/services/auth_service.h"
#include "data/services/claim_update_service.h"
#include "platform/clock.h"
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
#include "presentation/widgets/forms/date_time_pickers.h"

#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Outcome = MotorCurrentClaim::Outcome;
using Writer = ClaimUpdateService::Writer;

constexpr std::chrono::seconds kMessageDuration{4};
const QStringList kTabFlags{QStringLiteral("insured_tab"), QStringLiteral("driver_tab"), QStringLiteral("garage_tab"),
                            QStringLiteral("spot_tab"),    QStringLiteral("police_tab"), QStringLiteral("hospital_tab")};

const QString kNotAvailable = QStringLiteral("N/A");

// Cards in the order shown; the number is the field group.
constexpr int kCardOrder[] = {0, 4, 1, 2, 3};

ClaimFieldCell cell(const QString &label, const QString &value, const char *key, bool editable = true)
{
    return ClaimFieldCell{label, value, QString::fromLatin1(key), editable};
}

// A changed copy, or the reason nothing is sent.
using Change = std::function<std::optional<QString>(MotorClaim &)>;

// One write of the claim, built from the copy when its turn comes.
MotorCurrentClaim::Write updateJob(Change change, Writer writer, QString refusalPrefix)
{
    return [change = std::move(change), writer, refusalPrefix](MotorClaim current) -> QCoro::Task<Outcome> {
        MotorClaim next = std::move(current);
        if (const std::optional<QString> refusal = change(next))
            co_return Outcome::notSent(*refusal);
        Json payload = ClaimUpdateService::body(writer, next.toMap());
        const QString number = next.claim_no;
        const HttpResponse response = co_await ClaimUpdateService::send(writer, number, std::move(payload));
        qCInfo(lcClaims).noquote() << "OD claim update status:" << response.statusCode;
        if (!ClaimUpdateService::isSuccess(response)) {
            qCInfo(lcClaims).noquote() << "OD claim update answer:" << response.bodyExcerpt();
            co_return Outcome::refused(
                TextException::withMessage(ClaimUpdateService::failureText(refusalPrefix, response)).text());
        }
        co_return Outcome::accepted(std::move(next), response.bodyText());
    };
}

bool isDateLabel(const QString &label)
{
    return label.contains(QLatin1String("Date")) || label.contains(QLatin1String("Policy Start"))
        || label.contains(QLatin1String("Policy End"));
}

} // namespace

MotorClaimDetailSections::MotorClaimDetailSections(std::shared_ptr<MotorCurrentClaim> claim, QWidget *parent)
    : QWidget(parent)
    , m_claim(std::move(claim))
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
    bindHospitals(m_hospitals, m_claim,
                  updateServiceRequests<MotorClaim>(Writer::odHospitalAdd, Writer::odHospitalEdit, kTabFlags));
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
    ClaimTriggersPanel::PageReload pageReload = ClaimTriggersPanel::reloadOf(m_claim);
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
    const QString lower = label.toLower();
    if (lower == QLatin1String("vehicle type"))
        return QStringList{QStringLiteral("Private"), QStringLiteral("2 Wheeler"), QStringLiteral("Commercial")};
    if (lower == QLatin1String("claim type"))
        return QStringList{QStringLiteral("Half"), QStringLiteral("Full")};
    return std::nullopt;
}

std::optional<QString> MotorClaimDetailSections::fieldMapping(const QString &label)
{
    static const QHash<QString, QString> keys{
        {"claim number", "claim_no"},          {"company", "company"},
        {"case type", "case_type"},            {"claim type", "claim_type"},
        {"allocation date", "allocation_date"}, {"intimation date", "intimation_date"},
        {"intimation time", "intimation_time"}, {"sub product name", "sub_product_name"},
        {"policy number", "policy_no"},        {"policy start", "policy_start"},
        {"policy end", "policy_end"},          {"insured name", "insured_name"},
        {"insured address", "insured_add"},    {"insured location", "insured_loc"},
        {"insured contact", "insured_no"},     {"insured number", "insured_no"},
        {"vehicle make", "vehicle_make"},      {"vehicle model", "vehicle_model"},
        {"iv reg no", "iv_reg_no"},            {"iv reg number", "iv_reg_no"},
        {"engine number", "engine_no"},        {"chassis number", "chassis_no"},
        {"date of loss", "date_of_loss"},      {"time of loss", "time_of_loss"},
        {"place of loss", "place_of_loss"},    {"garage name", "garage_name"},
        {"garage location", "garage_loc"},     {"garage contact", "garage_no"},
        {"driver name", "driver_name"},        {"driver contact", "driver_no"},
        {"csm name", "csm_name"},              {"csm email", "csm_email"},
        {"csm contact", "csm_no"},             {"csm number", "csm_no"},
        {"vehicle type", "vehicle_type"},      {"estimated loss", "estimated_loss"},
    };
    const auto found = keys.constFind(label.toLower());
    if (found == keys.constEnd())
        return std::nullopt;
    return *found;
}

QString MotorClaimDetailSections::editorKind(const QString &key)
{
    if (key == QLatin1String("insured_no"))
        return QStringLiteral("number");
    if (key == QLatin1String("estimated_loss"))
        return QStringLiteral("amount");
    return QStringLiteral("text");
}

std::optional<Json> MotorClaimDetailSections::convertedValue(const QString &key, const QString &text)
{
    const QString trimmed = text.trimmed();
    if (key == QLatin1String("insured_no")) {
        static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
        bool ok = false;
        const qint64 value = trimmed.toLongLong(&ok);
        if (!whole.match(trimmed).hasMatch() || !ok)
            return std::nullopt;
        return Json(value);
    }
    if (key == QLatin1String("estimated_loss")) {
        bool ok = false;
        const double value = trimmed.toDouble(&ok);
        if (!ok || !std::isfinite(value))
            return std::nullopt;
        return Json(value);
    }
    return Json(toUtf8(text));
}

// ---- editing ----

QCoro::Task<> MotorClaimDetailSections::reassignField(ClaimFieldCell edited)
{
    QPointer<MotorClaimDetailSections> self(this);
    if (!edited.editable)
        co_return;
    const QString label = edited.label;
    if (isDateLabel(label)) {
        const std::optional<QDate> picked =
            co_await DateTimePickers::pickDate(this, Clock::today(), QDate(2000, 1, 1), QDate(2100, 1, 1));
        if (!self || !picked)
            co_return;
        auto writing = updateFieldValue(label, picked->toString(QStringLiteral("dd/MM/yyyy")));
        (void)co_await std::move(writing);
        co_return;
    }
    if (label.contains(QLatin1String("Time"))) {
        const QTime now = Clock::now().time();
        const std::optional<QTime> picked = co_await DateTimePickers::pickTime(this, QTime(now.hour(), now.minute()));
        if (!self || !picked)
            co_return;
        auto writing = updateFieldValue(label, picked->toString(QStringLiteral("HH:mm")));
        (void)co_await std::move(writing);
        co_return;
    }
    const QString kind = editorKind(fieldMapping(label).value_or(QString()));
    auto onSubmit = [self, label](const QString &value) {
        if (!self)
            return;
        auto writing = self->updateFieldValue(label, value);
        QCoro::connect(std::move(writing), self.data(), [](bool) {});
    };
    auto opening = ReassignFieldDialog::open(this, label, edited.value, kind, std::move(onSubmit),
                                             dropdownOptions(label));
    co_await std::move(opening);
}

QCoro::Task<bool> MotorClaimDetailSections::updateFieldValue(QString label, QString newValue)
{
    QPointer<MotorClaimDetailSections> self(this);
    const std::optional<QString> token = co_await AuthService::getToken();
    if (!self)
        co_return false;
    if (!token || token->isEmpty()) {
        MessageBar::show(this, QStringLiteral("Authentication required"), MessageKind::failure, kMessageDuration);
        co_return false;
    }
    const std::optional<QString> key = fieldMapping(label);
    qCInfo(lcClaims).noquote() << "Motor field" << label << "->" << key.value_or(QStringLiteral("(none)"));
    const std::optional<Json> value = key ? convertedValue(*key, newValue) : std::nullopt;
    Change change = [key, value, label](MotorClaim &claim) -> std::optional<QString> {
        if (!key || !value || !claim.setField(*key, *value))
            return QStringLiteral("Exception: Cannot store ") + label;
        return std::nullopt;
    };
    std::shared_ptr<MotorCurrentClaim> holder = m_claim;
    auto job = updateJob(std::move(change), Writer::odFieldEdit, QStringLiteral("Failed to update field: "));
    const Outcome outcome = co_await holder->write(std::move(job));
    if (!outcome.isAccepted())
        qCWarning(lcClaims).noquote() << "❌ Error updating field:" << outcome.message;
    // The cards are gone: no message, no reload.
    if (!self)
        co_return outcome.isAccepted();
    if (outcome.isAccepted()) {
        if (holder->canReload()) {
            qCInfo(lcClaims) << "🔍 Motor calling refresh callback...";
            holder->reload();
        }
        MessageBar::show(this, label + QStringLiteral(" updated successfully!"), MessageKind::success,
                         kMessageDuration);
    } else {
        MessageBar::show(this, QStringLiteral("Failed to update ") + label + QStringLiteral(": ") + outcome.message,
                         MessageKind::failure, kMessageDuration);
    }
    co_return outcome.isAccepted();
}

QCoro::Task<ClaimTriggersPanel::WriteResult> MotorClaimDetailSections::writeTriggers(QString action,
                                                                                      ClaimTriggersPanel::Change change)
{
    std::shared_ptr<MotorCurrentClaim> holder = m_claim;
    Change onClaim = [change](MotorClaim &claim) {
        qCInfo(lcClaims).noquote() << "Motor Triggers Update - Sending request...";
        qCInfo(lcClaims).noquote() << "Claim No:" << claim.claim_no;
        std::optional<QString> refusal = change(claim.triggers);
        qCInfo(lcClaims).noquote() << "Triggers count:" << claim.triggers.size();
        return refusal;
    };
    auto job = updateJob(std::move(onClaim), Writer::odTriggerChange,
                         QStringLiteral("Failed to ") + action + QStringLiteral(" trigger: "));
    const Outcome outcome = co_await holder->write(std::move(job));
    co_return ClaimTriggersPanel::resultOf(outcome);
}
