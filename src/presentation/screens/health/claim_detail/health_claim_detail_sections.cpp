/*
 * Builds and runs the sections of a health claim's detail page from a shared HealthCurrentClaim
 * holder: field tables, provider lists, triggers, appointments and investigators. The first two
 * field cards are built at once and the rest are staged, each built from the last shown copy.
 * showClaim keeps that copy in m_shown and pushes every new copy into whichever parts already
 * exist. Edits go through pickers and dialogs that end in writes on m_editor, whose outcomes
 * reported turns into messages. Coroutines hold the page through QPointer and check it after each
 * await, because the page may go while a dialog or a write is still running.
 */
#include "presentation/screens/health/claim_detail/health_claim_detail_sections.h"

#include "core/exceptions/text_exception.h"
#include "core/utils/logging.h"
#include "platform/clock.h"
#include "presentation/overlay/action_dialog_panel.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/overlay/overlay_host.h"
#include "presentation/screens/shared/claim_page_frame.h"
#include "presentation/theme/app_theme.h"
#include "presentation/theme/container_style.h"
#include "presentation/widgets/claim/appointments_table.h"
#include "presentation/widgets/claim/claim_investigators_panel.h"
#include "presentation/widgets/claim/health_add_hospital_dialog_above.h"
#include "presentation/widgets/claim/investigator_reassignment.h"
#include "presentation/widgets/claim/triggers_table.h"
#include "presentation/widgets/common/click_lock.h"
#include "presentation/widgets/common/painted_icon.h"
#include "presentation/widgets/common/staged_parts.h"
#include "presentation/widgets/forms/date_time_pickers.h"
#include "presentation/widgets/forms/shared_form_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// How long most outcome messages stay in the message bar.
constexpr std::chrono::seconds kMessageDuration{4};
// How long the hospital-added message with its check icon stays.
constexpr std::chrono::seconds kFloatingDuration{3};
// Shown for empty values. Editors compare a cell against it so they open empty instead of with the
// placeholder.
const QString kNotAvailable = QStringLiteral("N/A");

// Empty text shows as N/A; any other text is shown unchanged.
QString orNotAvailable(const QString &text) { return text.isEmpty() ? kNotAvailable : text; }

// The dialog's run; it holds the page only weakly, the dialog may close first.
QCoro::Task<bool> runReassignment(QPointer<HealthClaimDetailSections> page, TextPairs current, QStringList tabs,
                                  QString investigator)
{
    if (!page)
        co_return true;
    auto running = page->reassignInvestigators(std::move(tabs), std::move(investigator), std::move(current));
    (void)co_await std::move(running);
    co_return true;
}

QToolButton *headerButton(Glyph glyph, const QString &tooltip, int size)
{
    auto *button = new QToolButton();
    button->setAutoRaise(true);
    button->setIconSize(QSize(size, size));
    // With the faded disabled mode, a header button disabled during a write looks inactive.
    button->setIcon(PaintedIcon::icon(glyph, AppColors::primary(), size, PaintedIcon::Disabled::faded));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

bool isDateKey(const QString &key)
{
    // Keys edited with the date picker; their values are stored day-first.
    static const QStringList keys{QStringLiteral("allocation_date"), QStringLiteral("date_of_admission"),
                                  QStringLiteral("date_of_discharge"), QStringLiteral("policy_start"),
                                  QStringLiteral("policy_end")};
    return keys.contains(key);
}

bool isTimeKey(const QString &key)
{
    // Keys edited with the time picker. The strings are the field keys given to the Time of
    // Admission and Time of Discharge cells in fieldCells.
    return key == QLatin1String("time_of_admission") || key == QLatin1String("time_of_discharege");
}

} // namespace

HealthClaimDetailSections::HealthClaimDetailSections(std::shared_ptr<HealthCurrentClaim> claim, QWidget *parent)
    : QWidget(parent)
    , m_claim(std::move(claim))
    , m_editor(m_claim, ClaimLines::health(), this)
    , m_openedAppointments(m_claim->claim().appointments)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // The first cards are built at once; the others are built, from the copy
    // shown then, in later turns.
    const auto addPart = [column](bool atOnce, std::function<QWidget *()> make) {
        if (atOnce)
            column->addWidget(make());
        else
            StagedParts::add(column, std::move(make));
    };

    const QStringList groupTitles{QStringLiteral("Basic Information"), QStringLiteral("CSM Information"),
                                  QStringLiteral("Insured Information"), QStringLiteral("Policy Information")};
    // One slot per group is made now; slots stay null until their table is built, and showClaim
    // skips null slots.
    m_fieldTables.resize(groupTitles.size());
    for (int group = 0; group < groupTitles.size(); ++group) {
        // Groups 0 and 1 are built at once; groups 2 and 3 are staged.
        addPart(group < 2, [this, group, title = groupTitles[group]] {
            auto onEdit = [this](const ClaimFieldCell &cell) {
                auto task = editBasicField(cell);
                // QCoro::connect with `this` as context lets the edit run on its own; its empty
                // continuation is skipped if the page goes.
                QCoro::connect(std::move(task), this, [] {});
            };
            auto *table = new ClaimFieldTable(fieldCells(shownCopy(), group), onEdit);
            table->setObjectName(QStringLiteral("fieldTable%1").arg(group));
            // Stored so showClaim can give this table the cells of later copies.
            m_fieldTables[group] = table;
            return card(title, table);
        });
    }

    const QList<const ProviderListKind *> kinds{&ProviderListKind::hospitals(), &ProviderListKind::pharmacy(),
                                                &ProviderListKind::pathology(), &ProviderListKind::radiology(),
                                                &ProviderListKind::otherConsultation(),
                                                &ProviderListKind::occupation()};
    for (const ProviderListKind *kind : kinds)
        addPart(false, [this, kind] { return providerCard(*kind); });

    // The page reloader is captured when the part is queued and handed to the triggers panel when
    // it is built.
    addPart(false, [this, pageReload = m_editor.reloader()] {
        // Trigger writes go through writeTriggers, which runs them on m_editor.
        ClaimTriggersPanel::Writer writeTriggerRows = [this](QString action, ClaimTriggersPanel::Change change) {
            return writeTriggers(std::move(action), std::move(change));
        };
        m_triggers = new ClaimTriggersPanel(TriggerPanelRules::health(), std::move(writeTriggerRows), pageReload);
        m_triggers->setRows(shownCopy().triggers);
        ContainerStyle::Options triggerCard;
        triggerCard.padding = QMargins(16, 16, 16, 16);
        return new ContainerStyle(m_triggers, triggerCard);
    });

    addPart(false, [this] {
        const HealthClaim &shown = shownCopy();
        m_appointments = new AppointmentsTable(m_openedAppointments, shown.toMap(), shown.case_type);
        // Rows the table replaced are applied to the holder's copy through applyLocally, so the
        // shown copy keeps the new appointments.
        connect(m_appointments, &AppointmentsTable::appointmentsReplaced, this, [this](const ClaimRows &rows) {
            m_claim->applyLocally([&rows](HealthClaim &claim) { claim.appointments = rows; });
        });
        return m_appointments;
    });

    addPart(false, [this] {
        m_investigators = new ClaimInvestigatorsPanel(InvestigatorPanelRules::health());
        connect(m_investigators, &ClaimInvestigatorsPanel::reassignRequested, this, [this] {
            auto task = showReassignDialog();
            QCoro::connect(std::move(task), this, [] {});
        });
        // The panel is given the current loading flag, so a hospital deletion already running
        // shows as loading in a panel built later.
        m_investigators->setClaim(shownCopy().investigators, shownCopy().investigator_dict);
        m_investigators->setOutsideLoading(m_loadingInvestigators);
        ContainerStyle::Options investigatorCard;
        investigatorCard.padding = QMargins(16, 16, 16, 16);
        auto *investigatorBox = new ContainerStyle(m_investigators, investigatorCard);
        investigatorBox->setAccessibleName(QStringLiteral("Investigators"));
        // Built after the page was: its list is asked for now.
        if (m_shown)
            loadInvestigators();
        return investigatorBox;
    });

    // Every published state reaches showClaim, which ignores a copy equal to the one shown, and
    // showBusy, which disables deleting in the lists while any write is pending.
    m_claim->listen(this, [this](const HealthCurrentClaim::State &state) {
        showClaim(state.claim);
        showBusy(state.pendingWrites > 0);
    });
    // Shows the current copy at once; the listener only covers later states. It also sets m_shown,
    // which staged builders check.
    showClaim(m_claim->claim());
    // Loads here only if the investigators panel already exists at this point. A panel built later
    // loads from its own builder, because m_shown is set by then.
    if (m_investigators)
        loadInvestigators();
}

// Only hospitals and other consultation get a delete handler and a header button; every other kind
// gets a list without either.
QWidget *HealthClaimDetailSections::providerCard(const ProviderListKind &kind)
{
    auto listEdit = [this](const QString &key) {
        // Each edit carries the list key, the row, the cell's position, its label, the shown value
        // and the row as drawn through to the write.
        return [this, key](int row, int position, const QString &label, const QString &value, const Json &drawn) {
            auto task = editListCell(key, row, position, label, value, drawn);
            QCoro::connect(std::move(task), this, [] {});
        };
    };
    ProviderListSection::OnDelete onDelete;
    QToolButton *action = nullptr;
    if (&kind == &ProviderListKind::hospitals()) {
        onDelete = [this](int row, const Json &drawn) {
            auto task = confirmDeleteHospital(row, drawn);
            QCoro::connect(std::move(task), this, [] {});
        };
        // Kept in m_addHospital so showAddHospitalDialog can disable it while an add runs.
        action = m_addHospital = headerButton(Glyph::addCircle, QStringLiteral("Add New Hospital"), 20);
        connect(m_addHospital, &QToolButton::clicked, this, [this] {
            auto task = showAddHospitalDialog();
            QCoro::connect(std::move(task), this, [] {});
        });
    } else if (&kind == &ProviderListKind::otherConsultation()) {
        onDelete = [this](int row, const Json &drawn) {
            auto task = confirmDeleteConsultation(row, drawn);
            QCoro::connect(std::move(task), this, [] {});
        };
        action = m_addConsultation = headerButton(Glyph::pencil, QStringLiteral("Add New Other Consultation"), 20);
        connect(m_addConsultation, &QToolButton::clicked, this, [this] {
            auto task = addOtherConsultationDialog();
            QCoro::connect(std::move(task), this, [] {});
        });
    }
    auto *list = new ProviderListSection(kind, listEdit(kind.listKey), onDelete);
    list->setObjectName(kind.listKey + QStringLiteral("List"));
    // Keyed by list key; showClaim, showBusy and editListCell find the list here.
    m_lists.insert(kind.listKey, list);
    HealthClaim copy = shownCopy();
    // A list that the rules do not find in the copy stays empty until a later copy has it.
    if (const ClaimRows *rows = m_editor.rules().listOf(copy, kind.listKey))
        list->setRows(*rows);
    // Built late: as busy as the writes under way make the lists built before.
    if (m_shown)
        list->setDeletingEnabled(m_claim->state().pendingWrites == 0);
    return card(kind.title, list, action);
}

void HealthClaimDetailSections::loadInvestigators()
{
    // The load runs detached, with this page as its context.
    auto loading = m_investigators->load();
    QCoro::connect(std::move(loading), this, [] {});
}

TriggersTable *HealthClaimDetailSections::triggersTable() const { return m_triggers->table(); }

QWidget *HealthClaimDetailSections::investigatorsLoadingLine() const { return m_investigators->loadingLine(); }

QWidget *HealthClaimDetailSections::card(const QString &title, QWidget *content, QToolButton *headerAction)
{
    // Every section card uses the default card look.
    return ClaimPageFrame::card(title, content, headerAction, ClaimPageFrame::CardLook());
}

void HealthClaimDetailSections::showClaim(const HealthClaim &claim)
{
    // A new state may only count writes; the cards redraw for a new copy.
    if (m_shown && *m_shown == claim)
        return;
    m_shown = claim;
    // Parts still to be built start from this copy.
    for (int group = 0; group < m_fieldTables.size(); ++group) {
        // Null slots are groups whose table is not built yet.
        if (m_fieldTables[group])
            m_fieldTables[group]->setCells(fieldCells(claim, group));
    }
    // A local copy is used for the lists, so lists read their rows from a claim that stays the
    // same while they are updated.
    HealthClaim copy = claim;
    for (auto it = m_lists.cbegin(); it != m_lists.cend(); ++it) {
        if (const ClaimRows *rows = m_editor.rules().listOf(copy, it.key()))
            it.value()->setRows(*rows);
    }
    // Each later part is updated only once it has been built.
    if (m_triggers)
        m_triggers->setRows(claim.triggers);
    // The appointments table gets the claim map and case type only; its rows stay the ones it
    // holds.
    if (m_appointments)
        m_appointments->setClaim(claim.toMap(), claim.case_type);
    if (m_investigators)
        m_investigators->setClaim(claim.investigators, claim.investigator_dict);
}

void HealthClaimDetailSections::showBusy(bool busy)
{
    // Lists built later take their state from pendingWrites themselves in providerCard.
    for (ProviderListSection *list : std::as_const(m_lists))
        list->setDeletingEnabled(!busy);
}

void HealthClaimDetailSections::setLoadingInvestigators(bool loading)
{
    // An unchanged value does nothing, so the signal fires only on real changes.
    if (m_loadingInvestigators == loading)
        return;
    m_loadingInvestigators = loading;
    if (m_investigators)
        m_investigators->setOutsideLoading(loading);
    Q_EMIT loadingInvestigatorsChanged(loading);
}

void HealthClaimDetailSections::notify(const QString &text, bool green, bool red)
{
    // `green` wins over `red`; with neither, the neutral snack-bar colour is used.
    if (green)
        MessageBar::show(this, text, MessageKind::success, kMessageDuration);
    else if (red)
        MessageBar::show(this, text, MessageKind::failure, kMessageDuration);
    else
        MessageBar::showColored(this, text, AppColors::snackBar(), kMessageDuration);
}

// ---- shown values ----

QString HealthClaimDetailSections::formatDate(const QString &text)
{
    // Day-first text of three slash-separated numbers comes out zero-padded as dd/MM/yyyy: a day
    // of 5 and a month of 9 give 05/09/ followed by the four-digit year. A day of 31 in month 2
    // fails isValid and comes back unchanged. Empty text shows N/A.
    if (text.isEmpty())
        return kNotAvailable;
    const QStringList parts = text.split(QLatin1Char('/'));
    if (parts.size() != 3)
        return text;
    bool okDay = false;
    bool okMonth = false;
    bool okYear = false;
    const int day = parts[0].trimmed().toInt(&okDay);
    const int month = parts[1].trimmed().toInt(&okMonth);
    const int year = parts[2].trimmed().toInt(&okYear);
    // A part that failed toInt gives 0 there, which makes the date invalid, so the check below
    // also covers non-numbers.
    const QDate date(year, month, day);
    // An impossible date is shown as stored, never rolled into another one.
    if (!okDay || !okMonth || !okYear || !date.isValid())
        return text;
    return QStringLiteral("%1/%2/%3")
        .arg(day, 2, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(year, 4, 10, QLatin1Char('0'));
}

QList<ClaimFieldCell> HealthClaimDetailSections::fieldCells(const HealthClaim &c, int group)
{
    // Text cells show N/A for empty values and are editable unless told otherwise.
    const auto text = [](const QString &label, const QString &value, const char *key, bool editable = true) {
        return ClaimFieldCell{label, orNotAvailable(value), QString::fromLatin1(key), editable};
    };
    const auto date = [](const QString &label, const QString &value, const char *key) {
        return ClaimFieldCell{label, formatDate(value), QString::fromLatin1(key), true};
    };
    switch (group) {
    case 0:
        // The first three cells of group 0 are not editable, so editBasicField returns at once for
        // them.
        return {text(QStringLiteral("Claim Number"), c.claim_no, "claim_no", false),
                text(QStringLiteral("Company"), c.company, "company", false),
                text(QStringLiteral("Case Type"), c.case_type, "case_type", false),
                text(QStringLiteral("Claim Type"), c.claim_type, "claim_type"),
                date(QStringLiteral("Allocation Date"), c.allocation_date, "allocation_date"),
                date(QStringLiteral("Date of Admission"), c.date_of_admission, "date_of_admission"),
                text(QStringLiteral("Time of Admission"), c.time_of_admission, "time_of_admission"),
                date(QStringLiteral("Date of Discharge"), c.date_of_discharge, "date_of_discharge"),
                text(QStringLiteral("Time of Discharge"), c.time_of_discharge, "time_of_discharege")};
    case 1:
        return {text(QStringLiteral("CSM Name"), c.csm_name, "csm_name"),
                text(QStringLiteral("CSM Email"), c.csm_email, "csm_email"),
                text(QStringLiteral("CSM Number"), c.csm_no, "csm_no")};
    case 2:
        return {text(QStringLiteral("Insured Name"), c.insured_name, "insured_name"),
                text(QStringLiteral("Insured Address"), c.insured_add, "insured_add"),
                text(QStringLiteral("Insured Location"), c.insured_loc, "insured_loc"),
                ClaimFieldCell{QStringLiteral("Insured Number"),
                               c.insured_no == 0 ? kNotAvailable : QString::number(c.insured_no),
                               QStringLiteral("insured_no"), true},
                text(QStringLiteral("Relation with Insured"), c.relation_with_insured, "relation_with_insured")};
    case 3:
        return {text(QStringLiteral("Policy Number"), c.policy_no, "policy_no"),
                date(QStringLiteral("Policy Start"), c.policy_start, "policy_start"),
                date(QStringLiteral("Policy End"), c.policy_end, "policy_end")};
    // Any other group gives no cells.
    default:
        return {};
    }
}

// Reads shown day-first text, or an ISO date at the start of the text, and falls back to today for
// anything else, including N/A and impossible days.
QDate HealthClaimDetailSections::datePickerStart(const QString &shown)
{
    static const QRegularExpression dayFirst(QStringLiteral("^([0-9]{1,2})/([0-9]{1,2})/([0-9]{4})$"));
    const QRegularExpressionMatch match = dayFirst.match(shown);
    if (match.hasMatch()) {
        const QDate date(match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt());
        return date.isValid() ? date : Clock::today();
    }
    // left(10) lets an ISO date-time still parse by its date part.
    const QDate iso = QDate::fromString(shown.left(10), Qt::ISODate);
    return iso.isValid() ? iso : Clock::today();
}

// Accepts hours:minutes only. Text with seconds, N/A or out-of-range values starts the picker at
// the current time, with seconds dropped.
QTime HealthClaimDetailSections::timePickerStart(const QString &shown)
{
    const QStringList parts = shown.split(QLatin1Char(':'));
    if (parts.size() == 2) {
        bool okHours = false;
        bool okMinutes = false;
        const int hours = parts[0].trimmed().toInt(&okHours);
        const int minutes = parts[1].trimmed().toInt(&okMinutes);
        const QTime time(hours, minutes);
        if (okHours && okMinutes && time.isValid())
            return time;
    }
    const QTime now = Clock::now().time();
    return QTime(now.hour(), now.minute());
}

std::optional<qint64> HealthClaimDetailSections::parseWholeNumber(const QString &text)
{
    // The pattern rejects decimals, inner spaces and empty text before conversion.
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    const QString trimmed = text.trimmed();
    if (!whole.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    // toLongLong rejects values beyond the range of qint64: a 20-digit number gives nullopt rather
    // than a wrapped value.
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// ---- writers ----

QCoro::Task<bool> HealthClaimDetailSections::reported(QCoro::Task<ClaimEditOutcome> writing, Report report)
{
    // The write is awaited even if the page goes. A failure is always logged with report.logLine,
    // but messages need a live page.
    QPointer<HealthClaimDetailSections> self(this);
    const ClaimEditOutcome outcome = co_await std::move(writing);
    if (!outcome.isAccepted())
        qCWarning(lcClaims).noquote() << report.logLine << outcome.message;
    // The cards are gone: no message.
    if (self)
        reportOutcome(outcome, report);
    // The result only says whether the editor accepted the write.
    co_return outcome.isAccepted();
}

void HealthClaimDetailSections::reportOutcome(const ClaimEditOutcome &outcome, const Report &report)
{
    // Accepted shows the success text if there is one; listChanged and unknown show the outcome's
    // own message as a warning; noToken uses noTokenText when given; every other kind ends in the
    // failure prefix plus the outcome's message.
    switch (outcome.kind) {
    case ClaimEditOutcome::Kind::accepted:
        if (!report.successText.isEmpty())
            notify(report.successText, report.successGreen);
        return;
    case ClaimEditOutcome::Kind::listChanged:
    case ClaimEditOutcome::Kind::unknown:
        MessageBar::show(this, outcome.message, MessageKind::warning, kMessageDuration);
        return;
    case ClaimEditOutcome::Kind::noToken:
        if (!report.noTokenText.isEmpty()) {
            MessageBar::show(this, report.noTokenText, MessageKind::failure, kMessageDuration);
            return;
        }
        // A noToken outcome without its own text falls through to the general failure message.
        break;
    case ClaimEditOutcome::Kind::refused:
    case ClaimEditOutcome::Kind::validation:
    case ClaimEditOutcome::Kind::badInput:
    case ClaimEditOutcome::Kind::notSent: break;
    }
    notify(report.failurePrefix + outcome.message, false, report.failureRed);
}

QCoro::Task<bool> HealthClaimDetailSections::updateBasicField(QString key, QString text)
{
    // Neutral-colour success and failure messages, with an "Error: " prefix on failures.
    Report report{QStringLiteral("Field updated successfully"), false, QStringLiteral("Error: "), false,
                  QStringLiteral("Error updating basic field:"), {}};
    // The key and text are handed on as given; editBasicField has already trimmed the text and
    // checked numbers.
    return reported(m_editor.editField(std::move(key), std::move(text)), report);
}

QCoro::Task<bool> HealthClaimDetailSections::updateSingleField(QString listKey, int row, int position, QString text,
                                                               Json rowAsDrawn)
{
    Report report{QStringLiteral("Field updated successfully"), false, QStringLiteral("Error: "), false,
                  QStringLiteral("Error updating HEALTH field:"), {}};
    return reported(
        m_editor.editRowCell(std::move(listKey), row, position, std::move(text), std::move(rowAsDrawn)), report);
}

QCoro::Task<bool> HealthClaimDetailSections::updateOtherConsultation(QString action, int row, QStringList texts,
                                                                     Json rowAsDrawn)
{
    Report report{QStringLiteral("other_consultation updated successfully"), false, QStringLiteral("Error: "), false,
                  QStringLiteral("Error updating HEALTH field:"), {}};
    const QString listKey = QStringLiteral("other_consultation");
    if (action == QLatin1String("add")) {
        QStringList cells;
        // An add always sends exactly three cells, each blank one replaced by NA: a name, an empty
        // address and a location go as name, NA, location.
        for (int i = 0; i < 3; ++i)
            cells << (texts.value(i).isEmpty() ? QStringLiteral("NA") : texts.value(i));
        return reported(m_editor.appendRow(ClaimWrite::consultationChange, listKey, RowCells::make(cells)),
                            report);
    }
    // Any action other than "add" removes the row.
    return reported(m_editor.removeRow(ClaimWrite::consultationChange, listKey, row, std::move(rowAsDrawn)),
                        report);
}

QCoro::Task<bool> HealthClaimDetailSections::deleteHospital(int row, Json rowAsDrawn)
{
    QPointer<HealthClaimDetailSections> self(this);
    // The investigators panel shows loading while the deletion runs. The flag is cleared
    // afterwards only if the page still exists.
    setLoadingInvestigators(true);
    Report report{QStringLiteral("Hospital deleted successfully!"), true, QStringLiteral("Failed to delete hospital: "),
                  true, QStringLiteral("❌ Error deleting hospital:"), {}};
    auto running = reported(m_editor.deleteHospital(row, std::move(rowAsDrawn)), report);
    const bool accepted = co_await std::move(running);
    if (self)
        setLoadingInvestigators(false);
    co_return accepted;
}

QCoro::Task<bool> HealthClaimDetailSections::addNewHospital(Json row)
{
    // The new row shows from the copy at once; the page reports it itself.
    Report report{QString(), true, QStringLiteral("Failed to add hospital: "), true,
                  QStringLiteral("❌ Error adding hospital:"), QStringLiteral("Authentication required")};
    // The write's own report has no success text; showAddHospitalDialog shows the success message.
    return reported(m_editor.addHospital(std::move(row)), report);
}

// ---- editors ----

QCoro::Task<> HealthClaimDetailSections::editBasicField(ClaimFieldCell cell)
{
    // Chooses the editor by key: time keys open the time picker, date keys the date picker, and
    // every other key a text dialog, with a Half/Full drop-down for claim_type.
    QPointer<HealthClaimDetailSections> self(this);
    if (!cell.editable)
        co_return;
    const QString key = cell.field;
    if (isTimeKey(key)) {
        const std::optional<QTime> picked = co_await DateTimePickers::pickTime(this, timePickerStart(cell.value));
        if (!self || !picked)
            co_return;
        // Times are stored as 24-hour HH:mm.
        auto writing = updateBasicField(key, picked->toString(QStringLiteral("HH:mm")));
        (void)co_await std::move(writing);
        co_return;
    }
    if (isDateKey(key)) {
        // The date picker is limited to these two bounds.
        const QDate first(2000, 1, 1);
        const QDate last(2100, 1, 1);
        const std::optional<QDate> picked =
            co_await DateTimePickers::pickDate(this, datePickerStart(cell.value), first, last);
        if (!self || !picked)
            co_return;
        // Dates are stored day-first, the form that formatDate and datePickerStart read back.
        auto writing = updateBasicField(key, picked->toString(QStringLiteral("dd/MM/yyyy")));
        (void)co_await std::move(writing);
        co_return;
    }

    auto *panel = new ActionDialogPanel(QStringLiteral("Edit ") + cell.label);
    QPushButton *cancel = panel->addAction(QStringLiteral("Cancel"));
    QPushButton *save = panel->addAction(QStringLiteral("Save"), ActionDialogPanel::Look::accent);
    // Cancel closes without a write.
    connect(cancel, &QPushButton::clicked, panel, [panel] { panel->finish(); });
    // Runs the write and closes the dialog when it has ended, whatever the outcome.
    const auto saveWith = [self, panel, save, cancel, key](const QString &value) {
        if (!self)
            return;
        save->setEnabled(false);
        cancel->setEnabled(false);
        // From here the dialog cannot be dismissed, so it stays open until the write ends and
        // finish runs.
        OverlayHost::setDialogDismissible(panel, false);
        auto writing = self->updateBasicField(key, value);
        // The dialog closes whatever the outcome; reportOutcome has already shown the result by
        // then.
        QCoro::connect(std::move(writing), panel, [panel](bool) { panel->finish(); });
    };

    if (key == QLatin1String("claim_type")) {
        // Shared by the drop-down callback and the save handler. It holds the current value unless
        // that is N/A, and changes when the user picks.
        auto chosen = std::make_shared<std::optional<QString>>();
        if (cell.value != kNotAvailable)
            *chosen = cell.value;
        auto *dropdown = SharedFormWidgets::buildDropdownField(
            {QStringLiteral("Half"), QStringLiteral("Full")}, cell.label,
            [chosen](const QString &value) { *chosen = value; });
        dropdown->setFixedWidth(340);
        panel->contentLayout()->addWidget(dropdown);
        connect(save, &QPushButton::clicked, panel, [self, chosen, saveWith] {
            if (!self)
                return;
            // Without a value, Save only asks for one and keeps the dialog open.
            if (!*chosen) {
                MessageBar::showColored(self, QStringLiteral("Please select a value"), AppColors::snackBar(),
                                        kMessageDuration);
                return;
            }
            saveWith(**chosen);
        });
    } else {
        const bool numeric = key == QLatin1String("insured_no");
        auto *controller = new TextController(panel);
        // N/A starts the editor empty, so saving untouched never stores the placeholder.
        controller->setText(cell.value == kNotAvailable ? QString() : cell.value);
        FormFieldOptions options;
        // Labels containing "address" get up to 6 lines, all others 2.
        options.maxLines = cell.label.contains(QLatin1String("address"), Qt::CaseInsensitive) ? 6 : 2;
        options.keyboardType = numeric ? KeyboardType::number : KeyboardType::text;
        auto *field = SharedFormWidgets::buildFormField(*controller, cell.label, options);
        field->setFixedWidth(340);
        panel->contentLayout()->addWidget(field);
        panel->setInitialFocus(field->editor());
        // Enter in a single-line editor acts as Save.
        if (QLineEdit *line = field->lineEdit())
            connect(line, &QLineEdit::returnPressed, save, &QPushButton::click);
        connect(save, &QPushButton::clicked, panel, [self, controller, numeric, saveWith] {
            if (!self)
                return;
            const QString text = controller->text().trimmed();
            // Unreadable input is refused, never stored as 0.
            if (numeric && !text.isEmpty() && !parseWholeNumber(text)) {
                MessageBar::show(self, QStringLiteral("Please enter a valid number"), MessageKind::warning,
                                 kMessageDuration);
                return;
            }
            // The trimmed text is saved; an empty number passes the check above and is saved as
            // empty text.
            saveWith(text);
        });
    }
    DialogOptions options;
    // The barrier does not close the dialog, so it closes only through Cancel or after a save.
    options.barrierDismissible = false;
    (void)co_await ActionDialogPanel::present(this, panel, options);
}

QCoro::Task<> HealthClaimDetailSections::editListCell(QString listKey, int row, int position, QString label,
                                                      QString displayValue, Json rowAsDrawn)
{
    // An unknown or not-yet-built list opens no editor.
    ProviderListSection *list = m_lists.value(listKey);
    if (!list)
        co_return;
    QPointer<HealthClaimDetailSections> self(this);
    auto *panel = new ActionDialogPanel(QStringLiteral("Edit ") + label);
    auto *controller = new TextController(panel);
    // The list decides what the editor starts from for the shown value.
    controller->setText(list->editorStart(displayValue));
    FormFieldOptions fieldOptions;
    auto *field = SharedFormWidgets::buildFormField(*controller, label, fieldOptions);
    field->setFixedWidth(340);
    panel->contentLayout()->addWidget(field);
    panel->setInitialFocus(field->editor());
    QPushButton *cancel = panel->addAction(QStringLiteral("Cancel"));
    QPushButton *save = panel->addAction(QStringLiteral("Save"), ActionDialogPanel::Look::accent);
    connect(cancel, &QPushButton::clicked, panel, [panel] { panel->finish(); });
    if (QLineEdit *line = field->lineEdit())
        connect(line, &QLineEdit::returnPressed, save, &QPushButton::click);
    connect(save, &QPushButton::clicked, panel,
            [self, panel, save, cancel, controller, listKey, row, position, rowAsDrawn] {
                if (!self)
                    return;
                save->setEnabled(false);
                cancel->setEnabled(false);
                OverlayHost::setDialogDismissible(panel, false);
                // The text is trimmed before the write.
                auto writing =
                    self->updateSingleField(listKey, row, position, controller->text().trimmed(), rowAsDrawn);
                QCoro::connect(std::move(writing), panel, [panel](bool) { panel->finish(); });
            });
    DialogOptions options;
    options.barrierDismissible = false;
    (void)co_await ActionDialogPanel::present(this, panel, options);
}

QCoro::Task<> HealthClaimDetailSections::addOtherConsultationDialog()
{
    QPointer<HealthClaimDetailSections> self(this);
    auto *panel = new ActionDialogPanel(QStringLiteral("Add Other Consultation"));
    QList<TextController *> controllers;
    for (const QString &label : {QStringLiteral("Consultation Name"), QStringLiteral("Consultation Address"),
                                 QStringLiteral("Location")}) {
        auto *controller = new TextController(panel);
        auto *field = SharedFormWidgets::buildFormField(*controller, label, FormFieldOptions{});
        field->setFixedWidth(340);
        panel->contentLayout()->addWidget(field);
        // Only the first field takes the initial focus.
        if (controllers.isEmpty())
            panel->setInitialFocus(field->editor());
        controllers << controller;
    }
    QPushButton *cancel = panel->addAction(QStringLiteral("Cancel"));
    QPushButton *add = panel->addAction(QStringLiteral("Add"), ActionDialogPanel::Look::accent);
    connect(cancel, &QPushButton::clicked, panel, [panel] { panel->finish(); });
    connect(add, &QPushButton::clicked, panel, [self, panel, add, cancel, controllers] {
        if (!self)
            return;
        QStringList texts;
        for (const TextController *controller : controllers)
            texts << controller->text().trimmed();
        // If any field is empty after trimming, the add is refused with a message and the dialog
        // stays open.
        if (texts.contains(QString())) {
            MessageBar::showColored(self, QStringLiteral("Please fill all fields"), AppColors::snackBar(),
                                    kMessageDuration);
            return;
        }
        add->setEnabled(false);
        cancel->setEnabled(false);
        OverlayHost::setDialogDismissible(panel, false);
        // Row -1 and an empty Json go with "add", which updateOtherConsultation does not use.
        auto writing = self->updateOtherConsultation(QStringLiteral("add"), -1, texts, Json());
        QCoro::connect(std::move(writing), panel, [panel](bool) { panel->finish(); });
    });
    DialogOptions options;
    options.barrierDismissible = false;
    (void)co_await ActionDialogPanel::present(this, panel, options);
}

QCoro::Task<> HealthClaimDetailSections::confirmDeleteConsultation(int row, Json rowAsDrawn)
{
    QPointer<HealthClaimDetailSections> self(this);
    auto *panel = new ActionDialogPanel(QStringLiteral("Delete Other Consultation"));
    panel->contentLayout()->addWidget(
        new QLabel(QStringLiteral("Are you sure you want to delete Consultation %1?").arg(row + 1)));
    QPushButton *cancel = panel->addAction(QStringLiteral("Cancel"));
    QPushButton *remove = panel->addAction(QStringLiteral("Delete"), ActionDialogPanel::Look::danger);
    connect(cancel, &QPushButton::clicked, panel, [panel] { panel->finish(); });
    connect(remove, &QPushButton::clicked, panel, [self, panel, remove, cancel, row, rowAsDrawn] {
        if (!self)
            return;
        remove->setEnabled(false);
        cancel->setEnabled(false);
        OverlayHost::setDialogDismissible(panel, false);
        auto writing = self->updateOtherConsultation(QStringLiteral("delete"), row, {}, rowAsDrawn);
        QCoro::connect(std::move(writing), panel, [panel](bool) { panel->finish(); });
    });
    DialogOptions options;
    // Clicking outside cancels the delete.
    options.barrierDismissible = true;
    (void)co_await ActionDialogPanel::present(this, panel, options);
}

QCoro::Task<> HealthClaimDetailSections::confirmDeleteHospital(int row, Json rowAsDrawn)
{
    QPointer<HealthClaimDetailSections> self(this);
    auto *panel = new ActionDialogPanel(QStringLiteral("Delete Hospital"));
    panel->contentLayout()->addWidget(
        new QLabel(QStringLiteral("Are you sure you want to delete Hospital %1?").arg(row + 1)));
    QPushButton *cancel = panel->addAction(QStringLiteral("Cancel"));
    QPushButton *remove = panel->addAction(QStringLiteral("Delete"), ActionDialogPanel::Look::danger);
    connect(cancel, &QPushButton::clicked, panel, [panel] { panel->finish(); });
    // Delete closes with true; Cancel or the barrier give a value that is not true, so nothing is
    // deleted.
    connect(remove, &QPushButton::clicked, panel, [panel] { panel->finish(true); });
    DialogOptions options;
    options.barrierDismissible = true;
    const QVariant confirmed = co_await ActionDialogPanel::present(this, panel, options);
    if (!self || !confirmed.toBool())
        co_return;
    // The deletion starts only after the dialog has closed. Other consultations, by contrast,
    // delete while their dialog is still open.
    auto deleting = deleteHospital(row, std::move(rowAsDrawn));
    (void)co_await std::move(deleting);
}

QCoro::Task<> HealthClaimDetailSections::showAddHospitalDialog()
{
    QPointer<HealthClaimDetailSections> self(this);
    const std::optional<NewHospitalEntry> entry = co_await HealthAddHospitalDialogAbove::ask(this);
    if (!self || !entry)
        co_return;
    const QDateTime now = Clock::now();
    // The new row carries the current date as dd/MM/yyyy, the current time as HH:mm, and the
    // status Active.
    Json row = HospitalRow::make(entry->name, entry->address, entry->location,
                                 now.date().toString(QStringLiteral("dd/MM/yyyy")),
                                 now.time().toString(QStringLiteral("HH:mm")), QStringLiteral("Active"));
    // Disabled until the add ends, so a second add cannot start meanwhile.
    if (m_addHospital)
        m_addHospital->setEnabled(false);
    auto adding = addNewHospital(std::move(row));
    const bool added = co_await std::move(adding);
    if (!self)
        co_return;
    if (m_addHospital)
        m_addHospital->setEnabled(true);
    // The success message shows here with a check icon; the write's report has no success text, so
    // only this one message appears.
    if (added) {
        const QIcon check = PaintedIcon::icon(Glyph::checkCircle, QColor::fromRgba(0xFF1B5E20));
        MessageBar::showWithIcon(this, QStringLiteral("New hospital added successfully!"), MessageKind::success, check,
                                 kFloatingDuration);
    }
}

// ---- investigators and triggers ----

QCoro::Task<> HealthClaimDetailSections::showReassignDialog()
{
    QPointer<HealthClaimDetailSections> self(this);
    std::weak_ptr<HealthCurrentClaim> weakHolder = m_claim;
    // The helpers hold the claim weakly, so a dialog still waiting does not keep it alive; isStale
    // is false once the holder is gone.
    std::function<QCoro::Task<bool>()> reload = [weakHolder] { return reloadAndWaitIfAlive<HealthClaim>(weakHolder); };
    std::function<QCoro::Task<>()> queued = [weakHolder] { return queuedWritesEndedIfAlive<HealthClaim>(weakHolder); };
    std::function<bool()> isStale = [weakHolder] {
        auto copy = weakHolder.lock();
        return copy && copy->state().stale;
    };
    // The dialog decides assign or reassign from the rows: never from a copy
    // that a run still out may rewrite, or that may no longer be the
    // backend's. Locked from the click until the dialog closes, or until
    // what it waits for has failed: one click, one dialog.
    const ClickLock opening(m_investigators->reassignButton());
    auto reading = InvestigatorReassignment::readRowsAfterQueuedWrites(this, std::move(queued), std::move(isStale),
                                                                       std::move(reload));
    // False means the rows were not offered for reassignment; nothing opens.
    const bool offered = co_await std::move(reading);
    if (!self || !offered)
        co_return;
    // A failure is shown by the panel and opens no dialog.
    auto fetching = m_investigators->recordsForReassignment();
    const std::optional<QList<Json>> fetched = co_await std::move(fetching);
    if (!self || !fetched)
        co_return;
    const QList<Json> &records = *fetched;
    // The current assignments are taken from the claim at this point, after the queued writes and
    // any reload.
    const TextPairs current =
        ClaimInvestigatorsPanel::currentAssignments(claim().investigators, claim().investigator_dict);
    // The run holds the page weakly and the assignments by value.
    InvestigatorReassignDialog::Run run = [self, current](QStringList tabs, QString investigator) {
        return runReassignment(self, current, std::move(tabs), std::move(investigator));
    };
    auto *dialog = new HealthReassignInvestigatorDialog(m_investigators->rules().partsOfCase,
                                                        InvestigatorReassignDialog::namesOf(records), std::move(run));
    DialogOptions options;
    options.barrierDismissible = true;
    (void)co_await ActionDialogPanel::present(this, dialog, options);
}

QCoro::Task<HealthReassignInvestigatorDialog::Result>
HealthClaimDetailSections::reassignInvestigators(QStringList tabs, QString investigator, TextPairs current)
{
    using Outcome = HealthCurrentClaim::Outcome;
    QPointer<HealthClaimDetailSections> self(this);
    // A strong reference keeps the holder for the write and for the reload below, even if the page
    // goes during the write.
    std::shared_ptr<HealthCurrentClaim> holder = m_claim;
    const QString caseOf = m_investigators->rules().caseOf;
    // Reassign stays locked until the outcome has been told; the locked path is chosen below.
    m_investigators->setReassignLocked(true);
    // Shared between the write job and this coroutine, which reads it after the write has ended.
    auto result = std::make_shared<HealthReassignInvestigatorDialog::Result>();

    HealthReassignInvestigatorDialog::Hooks hooks;
    std::weak_ptr<HealthCurrentClaim> weakHolder = holder;
    hooks.onReassigned = [weakHolder](const QString &) {
        // The backend rewrote the rows its own way: no whole-record write
        // may go out from this copy before a reload.
        if (auto copy = weakHolder.lock())
            copy->markStale();
    };
    // The run's messages are told at its end, with its outcome.
    const QString claimNumber = claim().claim_no;
    // The job ignores the claim copy it is given; the reassignment works from the captured values.
    HealthCurrentClaim::Write job = [claimNumber, current, tabs, investigator, caseOf, hooks,
                                     result](HealthClaim) -> QCoro::Task<Outcome> {
        auto running = HealthReassignInvestigatorDialog::run(claimNumber, current, tabs, investigator, caseOf, hooks);
        *result = co_await std::move(running);
        // The backend rewrote the rows its own way, or may have: the copy is
        // read again before any whole-record write, and the store and the
        // lists that show the claim hear of it.
        if (result->reassigned.isEmpty() && result->unknown)
            co_return Outcome::unknown(result->unknown->reason);
        // When no row was reassigned and the reason is unknown, the outcome is unknown. Otherwise
        // it is refused when none were reassigned and accepted when some were. It leaves the copy
        // stale whenever rows were, or may have been, rewritten.
        Outcome outcome;
        outcome.kind = result->reassigned.isEmpty() ? Outcome::Kind::refused : Outcome::Kind::accepted;
        outcome.leavesStale = !result->reassigned.isEmpty() || result->unknown.has_value();
        co_return outcome;
    };
    (void)co_await holder->write(std::move(job), ClaimWriteKind::otherEndpoint);
    // With the page alive, the outcome is told. An unknown outcome keeps reassign locked until
    // that telling, with its reload, has ended. Without the page, a successful reassignment still
    // reloads the holder.
    if (self) {
        std::function<QCoro::Task<bool>()> reload = [weakHolder] {
            return reloadAndWaitIfAlive<HealthClaim>(weakHolder);
        };
        if (result->unknown) {
            // Reassign is offered again only from the rows read again.
            auto telling = tellUnknownReassignment(self, *result, std::move(reload));
            QCoro::connect(std::move(telling), this, [] {});
        } else {
            m_investigators->setReassignLocked(false);
            auto telling = HealthReassignInvestigatorDialog::tellOutcome(self.data(), *result, std::move(reload));
            QCoro::connect(std::move(telling), this, [] {});
        }
    } else if (!result->reassigned.isEmpty()) {
        holder->reload();
    }
    co_return *result;
}

// Unlocks reassign only after the outcome has been told, with its reload, so it is offered again
// only from rows read again.
QCoro::Task<> HealthClaimDetailSections::tellUnknownReassignment(QPointer<HealthClaimDetailSections> self,
                                                                  HealthReassignInvestigatorDialog::Result result,
                                                                  std::function<QCoro::Task<bool>()> reloadAndWait)
{
    auto telling = HealthReassignInvestigatorDialog::tellOutcome(self.data(), std::move(result),
                                                                 std::move(reloadAndWait));
    co_await std::move(telling);
    if (self)
        self->m_investigators->setReassignLocked(false);
}

QCoro::Task<ClaimTriggersPanel::WriteResult> HealthClaimDetailSections::writeTriggers(QString action,
                                                                                       ClaimTriggersPanel::Change change)
{
    // The trigger change runs on m_editor like other edits; only the outcome's translation for the
    // panel happens here.
    auto writing = m_editor.changeTriggers(std::move(action), std::move(change));
    const ClaimEditOutcome outcome = co_await std::move(writing);
    co_return ClaimTriggersPanel::resultOf(outcome);
}
