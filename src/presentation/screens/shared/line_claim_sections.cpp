/*
 * Draws one line's card column of a claim page and keeps it in step with the page's current claim
 * copy. LineSectionsLook turns stored JSON values into shown cells (days as dd/MM/yyyy, listed
 * times on the 12-hour clock) and takes value colours, drop-down options and dialog kinds from the
 * line's field specs. LineClaimSectionsBase builds the column's widgets: field cards, the
 * hospitals card, triggers, appointments and investigators, either at once or through StagedParts
 * in later turns. LineClaimSections<Record> adds the parts in the line's card order, listens to
 * the current claim and redraws the built parts for each new copy. Edits and trigger changes go
 * out through its ClaimEditor. Only MotorClaim and TPPClaim are instantiated here.
 */
#include "presentation/screens/shared/line_claim_sections.h"

#include "core/utils/claim_dates.h"
#include "data/models/mact_claim.h"
#include "data/models/od_claim.h"
#include "presentation/screens/shared/claim_page_frame.h"
#include "presentation/theme/app_theme.h"
#include "presentation/theme/container_style.h"
#include "presentation/widgets/claim/appointments_table.h"
#include "presentation/widgets/claim/claim_hospital_writes.h"
#include "presentation/widgets/claim/claim_hospitals_panel.h"
#include "presentation/widgets/claim/claim_investigators_panel.h"
#include "presentation/widgets/claim/investigator_reassignment.h"
#include "presentation/widgets/claim/reassign_field_dialog.h"
#include "presentation/widgets/claim/triggers_table.h"
#include "presentation/widgets/common/staged_parts.h"
#include "presentation/widgets/common/tab_chain.h"

#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Shown for a missing value, and valueColor gives it the same colour as an empty one.
const QString kNotAvailable = QStringLiteral("N/A");

// Strings come back as stored, booleans as Yes or No, floats through realText, and integers as
// whole numbers; null, arrays and objects give an empty string. Unsigned is tried before signed,
// so a value stored as unsigned is always read as quint64 and never through qint64.
QString storedText(const Json &stored)
{
    if (stored.is_string())
        return toQString(stored.get_ref<const std::string &>());
    if (stored.is_boolean())
        return stored.get<bool>() ? QStringLiteral("Yes") : QStringLiteral("No");
    if (stored.is_number_float())
        return realText(stored.get<double>());
    if (stored.is_number_unsigned())
        return QString::number(stored.get<quint64>());
    if (stored.is_number_integer())
        return QString::number(stored.get<qint64>());
    return {};
}

} // namespace

// ---- the line's look ----

QString LineSectionsLook::shownDate(const QString &text) const
{
    if (text.isEmpty())
        return blankDate;
    // An impossible date is shown as stored, never rolled into another one.
    const std::optional<QDate> date = ClaimDates::read(text);
    // ClaimDates::read decides what counts as a day; any text it rejects comes back unchanged,
    // however close it is to a date.
    return date ? date->toString(QStringLiteral("dd/MM/yyyy")) : text;
}

QColor LineSectionsLook::valueColor(const QString &value) const
{
    // This exact, case-sensitive match is checked before the missing case, so "Not Confirmed" is
    // always red. Any other non-empty value gets the fixed black with alpha 222.
    if (value == QLatin1String("Not Confirmed"))
        return AppColors::error();
    if (value.isEmpty() || value == kNotAvailable)
        return missingColor;
    return QColor(0, 0, 0, 222);
}

std::optional<QStringList> LineSectionsLook::options(const QString &label) const
{
    // The shown label is mapped back to its key and then to its spec. An unknown label, or a field
    // whose option list is empty, yields nullopt.
    const std::optional<QString> key = fields->keyOf(label);
    const ClaimFieldSpec *field = key ? fields->byKey(*key) : nullptr;
    if (!field || field->options.isEmpty())
        return std::nullopt;
    return field->options;
}

QString LineSectionsLook::dialogKindOf(const QString &label) const
{
    const std::optional<QString> key = fields->keyOf(label);
    const ClaimFieldSpec *field = key ? fields->byKey(*key) : nullptr;
    // A label the specs do not know falls back to the plain "text" check instead of failing.
    return field ? field->dialogKind() : QStringLiteral("text");
}

ClaimFieldCell LineSectionsLook::cell(const ClaimFieldSpec &field, const Json &stored) const
{
    // The field's editor chooses the formatting: date pickers always go through shownDate, but
    // time pickers change only when their key is in twelveHourKeys. All other fields show the
    // storedText result.
    QString shown = storedText(stored);
    if (field.editor == FieldEditor::datePicker)
        shown = shownDate(shown);
    else if (field.editor == FieldEditor::timePicker && twelveHourKeys.contains(field.key))
        shown = TimeUtils::toAmPm(shown);
    // The cell is editable exactly when its spec is not locked.
    return ClaimFieldCell{field.label, shown, field.key, !field.locked};
}

// ---- the widgets ----

LineClaimSectionsBase::LineClaimSectionsBase(const LineSectionsLook &line, QWidget *parent)
    : QWidget(parent)
    , m_look(&line)
{
    // The column holds every part in page order, with no outer margins and 16 px between parts.
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);
}

// Valid only once triggersCard has run and set m_triggers.
TriggersTable *LineClaimSectionsBase::triggersTable() const { return m_triggers->table(); }

void LineClaimSectionsBase::addPart(bool atOnce, std::function<QWidget *()> make)
{
    // Deferred makers run in a later turn, so they read the page's state when they build rather
    // than when they are registered.
    if (atOnce)
        m_column->addWidget(make());
    else
        StagedParts::add(m_column, std::move(make));
}

QWidget *LineClaimSectionsBase::triggersCard(ClaimTriggersPanel::Writer writeTriggers,
                                             ClaimTriggersPanel::PageReload pageReload)
{
    // The panel gets the line's trigger rules, the writer and the page reload; showClaim and the
    // staged maker set its rows.
    m_triggers = new ClaimTriggersPanel(*look().triggers, std::move(writeTriggers), std::move(pageReload));
    ContainerStyle::Options triggerCard;
    triggerCard.padding = QMargins(16, 16, 16, 16);
    triggerCard.color = look().triggersColor;
    return new ContainerStyle(m_triggers, triggerCard);
}

QWidget *LineClaimSectionsBase::fieldCard(int card, QList<ClaimFieldCell> cells, const ClaimFieldTable::OnEdit &onEdit)
{
    const LineSectionsLook *line = m_look;
    const auto tableLook = ClaimFieldTable::Look::dividedCard(
        [line](const QString &value) -> std::optional<QColor> { return line->valueColor(value); });
    auto *table = new ClaimFieldTable(std::move(cells), onEdit, tableLook);
    // Each table is named by its card number, for example fieldTable0 or fieldTable2, so it can be
    // found by object name.
    table->setObjectName(QStringLiteral("fieldTable%1").arg(card));
    // The list is indexed by card number, not by build order. Building card 3 first grows it to
    // four entries, with null in slots 0 to 2, and showCells skips those null slots.
    if (card >= m_fieldTables.size())
        m_fieldTables.resize(card + 1);
    m_fieldTables[card] = table;

    ClaimPageFrame::CardLook cardLook;
    cardLook.spacing = 4;
    cardLook.largeTitle = false;
    cardLook.borderRadius = 4;
    cardLook.color = look().cardColors.value(card);
    // The tint is taken by card number; a card with no entry in cardColors gets a default, invalid
    // QColor.
    return ClaimPageFrame::card(look().title(card), table, nullptr, cardLook);
}

QWidget *LineClaimSectionsBase::hospitalsCard()
{
    // The add button is made first so it can sit in the card header and also be handed to the
    // panel. Its click only re-emits addHospitalRequested.
    m_addHospital = ClaimHospitalsPanel::newAddButton();
    connect(m_addHospital, &QToolButton::clicked, this, &LineClaimSectionsBase::addHospitalRequested);
    m_hospitalsPlace = ClaimPageFrame::place(QStringLiteral("hospitalsPlace"));
    ClaimPageFrame::CardLook cardLook;
    cardLook.spacing = 4;
    cardLook.largeTitle = false;
    cardLook.borderRadius = 4;
    cardLook.color = look().hospitalsColor;
    QWidget *card = ClaimPageFrame::card(QStringLiteral("Hospital Information"), m_hospitalsPlace, m_addHospital,
                                         cardLook);
    m_hospitals = new ClaimHospitalsPanel(*look().hospitals);
    m_hospitals->adoptAddButton(m_addHospital);
    // The new panel fills the card's place; a later setHospitalsPanel call replaces it.
    setHospitalsPanel(m_hospitals);
    return card;
}

QWidget *LineClaimSectionsBase::investigatorsCard()
{
    m_investigatorsPlace = ClaimPageFrame::place(QStringLiteral("investigatorsPlace"));
    m_investigators = new ClaimInvestigatorsPanel(*look().investigators);
    // The panel is wrapped in a light cyan card and put into the place, and the place, not the
    // card, becomes the column part.
    setInvestigatorsPanel(m_investigators->inCard(QColor(QStringLiteral("#E0F7FA"))));
    return m_investigatorsPlace;
}

void LineClaimSectionsBase::replaceAppointments(AppointmentsTable *table)
{
    // In the old table's place, within the column or the slot it joined in.
    const int at = StagedParts::indexOf(m_column, m_appointments);
    // The slot index was read before this delete, while the old table was still in the layout;
    // deleting the widget takes it out.
    delete m_appointments;
    m_appointments = table;
    m_column->insertWidget(at, m_appointments);
    // Reached by Tab where it stands, not after the window's other parts.
    TabChain::place(m_appointments);
}

void LineClaimSectionsBase::showCells(const std::function<QList<ClaimFieldCell>(int card)> &cellsOf)
{
    // Cards not built yet have null entries and are skipped; their makers read shownCopy when they
    // run.
    for (int card = 0; card < m_fieldTables.size(); ++card) {
        if (m_fieldTables[card])
            m_fieldTables[card]->setCells(cellsOf(card));
    }
}

void LineClaimSectionsBase::setHospitalsPanel(QWidget *panel) { ClaimPageFrame::fill(m_hospitalsPlace, panel); }

void LineClaimSectionsBase::setInvestigatorsPanel(QWidget *panel) { ClaimPageFrame::fill(m_investigatorsPlace, panel); }

// ---- one line's record ----

template <typename Record>
LineClaimSections<Record>::LineClaimSections(std::shared_ptr<Holder> claim, const LineSectionsLook &line,
                                             const ClaimLineRules<Record> &rules, QWidget *parent)
    : LineClaimSectionsBase(line, parent)
    , m_claim(std::move(claim))
    , m_editor(m_claim, rules, this)
    , m_openedAppointments(m_claim->claim().appointments)
{
    // Each cell edit starts the field editor as a coroutine. With this as context, the empty
    // completion handler is dropped if the sections are gone first.
    const auto onEdit = [this](const ClaimFieldCell &edited) {
        auto task = reassignField(edited);
        QCoro::connect(std::move(task), this, [] {});
    };
    // Example: with cardOrder {0, -1, 1, 2}, card 0 and the hospitals card (kHospitalsCard, -1)
    // are built now, while cards 1 and 2 come in later turns.
    for (qsizetype i = 0; i < line.cardOrder.size(); ++i) {
        const int card = line.cardOrder[i];
        addPart(i < kCardsAtOnce, [this, card, onEdit]() -> QWidget * {
            if (card != LineSectionsLook::kHospitalsCard)
                return fieldCard(card, look().cells(shownCopy(), card), onEdit);
            QWidget *hospitals = hospitalsCard();
            // The hospitals panel exists only after hospitalsCard runs, so it is bound to the
            // editor inside the maker.
            bindHospitals(hospitalsPanel(), m_editor);
            return hospitals;
        });
    }
    ClaimTriggersPanel::Writer writeTriggerRows = [this](QString action, ClaimTriggersPanel::Change change) {
        return writeTriggers(std::move(action), std::move(change));
    };
    // The reloader is taken from the editor now, but the card itself is staged; its rows come from
    // the copy shown when it is built.
    addPart(false, [this, writeTriggerRows, reload = m_editor.reloader()] {
        QWidget *triggers = triggersCard(writeTriggerRows, reload);
        triggersPanel()->setRows(shownCopy().triggers);
        return triggers;
    });
    // Setting m_appointments inside the maker is what lets showClaim reach the table. Until then
    // showClaim stops before the appointments step.
    addPart(false, [this] { return m_appointments = newAppointments(shownCopy()); });
    addPart(false, [this] {
        QWidget *investigators = investigatorsCard();
        // The remembered rows let a panel built late start from the newest non-empty investigator
        // list that any earlier copy carried.
        bindInvestigators(investigatorsPanel(), m_claim, m_investigatorRowsSeen);
        return investigators;
    });

    // The direct call draws the opening copy and sets m_shown before any staged part runs; the
    // listener handles every later state.
    m_claim->listen(this, [this](const typename Holder::State &state) { showClaim(state.claim); });
    showClaim(m_claim->claim());
}

template <typename Record>
AppointmentsTable *LineClaimSections<Record>::newAppointments(const Record &claim)
{
    // A line whose table does not follow reloads always starts from the appointments the page
    // opened with, even when the table is rebuilt.
    ClaimRows rows = look().appointmentsFollowReload ? claim.appointments : m_openedAppointments;
    auto *table = new AppointmentsTable(std::move(rows), claim.toMap(), claim.case_type);
    // Rows the table replaces are put into the current copy through applyLocally, so later copies
    // and rebuilds carry them.
    connect(table, &AppointmentsTable::appointmentsReplaced, this, [this](const ClaimRows &rows) {
        m_claim->applyLocally([&rows](Record &copy) { copy.appointments = rows; });
    });
    return table;
}

template <typename Record>
void LineClaimSections<Record>::showClaim(const Record &claim)
{
    // A new state may only count writes; the cards redraw for a new copy.
    if (m_shown && *m_shown == claim)
        return;
    // This is worked out before m_shown is overwritten. On the first copy m_shown is empty, so the
    // result is false and the table is not rebuilt for it.
    const bool appointmentsChanged = m_shown && m_shown->appointments != claim.appointments;
    m_shown = claim;
    // An empty investigator list keeps the remembered rows, so a copy without investigators does
    // not blank a panel that is built later.
    if (!claim.investigators.isEmpty())
        m_investigatorRowsSeen = claim.investigators;
    showCells([this, &claim](int card) { return look().cells(claim, card); });
    // Parts still to be built start from this copy.
    if (triggersPanel())
        triggersPanel()->setRows(claim.triggers);
    // Before the appointments part is built there is nothing to update; its maker reads shownCopy
    // instead.
    if (!m_appointments)
        return;
    // The table is rebuilt only when the rows really changed and the line follows reloads.
    // Otherwise the table keeps its rows and only takes the new claim map and case type.
    if (appointmentsChanged && look().appointmentsFollowReload)
        replaceAppointments(newAppointments(claim));
    else
        m_appointments->setClaim(claim.toMap(), claim.case_type);
}

template <typename Record>
QCoro::Task<> LineClaimSections<Record>::reassignField(ClaimFieldCell edited)
{
    // ClaimFieldEditing opens the matching picker or dialog and, on confirmation, calls
    // updateField with the field's key and the new text.
    return ClaimFieldEditing::edit(this, m_editor.fields(), std::move(edited), [this](QString key, QString text) {
        return updateField(std::move(key), std::move(text));
    });
}

template <typename Record>
QCoro::Task<bool> LineClaimSections<Record>::updateField(QString key, QString text)
{
    // The QPointer lets the report step see whether the sections still exist once the write has
    // finished.
    return writeFieldAndReport(QPointer<QWidget>(this), m_editor, std::move(key), std::move(text));
}

template <typename Record>
QCoro::Task<ClaimTriggersPanel::WriteResult> LineClaimSections<Record>::writeTriggers(QString action,
                                                                                       ClaimTriggersPanel::Change change)
{
    // The change goes out through the editor's write queue for the current copy; the outcome is
    // then mapped to the panel's result type.
    auto writing = m_editor.changeTriggers(std::move(action), std::move(change));
    const ClaimEditOutcome outcome = co_await std::move(writing);
    co_return ClaimTriggersPanel::resultOf(outcome);
}

// The template's members are defined only in this file, so these two records are the only ones
// LineClaimSections can be used with.
template class LineClaimSections<MotorClaim>;
template class LineClaimSections<TPPClaim>;
