/*
 * Shows a claim's triggers in a table with add, edit, delete and refresh, and turns each action
 * into a change function that the page's writer applies to the claim rows. A rules object holds
 * what each line of business does differently: how rows become the name -> comment map the table
 * draws, how a new row is made, which dialog fields show, and the success text. A dialog's save
 * calls updateTriggers, which sets the updating state, awaits the writer, then waits, reloads the
 * page and shows a bar. While updating, redraw hands the table no callbacks, so a second action
 * cannot start before the first ends.
 */
#include "presentation/widgets/claim/claim_triggers_panel.h"

#include "core/exceptions/text_exception.h"
#include "core/utils/logging.h"
#include "platform/clock.h"
#include "presentation/overlay/action_dialog_panel.h"
#include "presentation/overlay/discard_question.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/theme/app_theme.h"
#include "presentation/widgets/claim/triggers_table.h"
#include "presentation/widgets/common/progress_ring.h"
#include "presentation/widgets/forms/shared_form_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

namespace {

// Success bars use the short time; failures and unknown outcomes use the error time; a changed
// list and a missing name use the warning time.
constexpr std::chrono::seconds kShortDuration{2};
constexpr std::chrono::seconds kErrorDuration{3};
constexpr std::chrono::seconds kWarningDuration{4};

} // namespace

// Health's map: only rows with at least two cells and a name count, and the comment is kept as it
// is, blank included.
OrderedTextMap TriggerPanelRules::twoCellMap(const ClaimRows &rows)
{
    OrderedTextMap map;
    for (const Json &row : rows) {
        if (RowCells::count(row) < 2 || !TriggerRow::hasName(row))
            continue;
        map.insert(TriggerRow::name(row), TriggerRow::comment(row));
    }
    return map;
}

OrderedTextMap TriggerPanelRules::namedRowMap(const ClaimRows &rows)
{
    // Motor's map: a blank comment is drawn as "NA".
    return namedRowMapWith(rows, QStringLiteral("NA"));
}

// Rows need one cell and a name; a comment that is empty or only whitespace becomes `missing`
// (e.g. "  " -> "NA"), while a non-blank comment keeps its spaces.
OrderedTextMap TriggerPanelRules::namedRowMapWith(const ClaimRows &rows, const QString &missing)
{
    OrderedTextMap map;
    for (const Json &row : rows) {
        if (RowCells::count(row) < 1 || !TriggerRow::hasName(row))
            continue;
        const QString comment = TriggerRow::comment(row);
        map.insert(TriggerRow::name(row), comment.trimmed().isEmpty() ? missing : comment);
    }
    return map;
}

const TriggerPanelRules &TriggerPanelRules::tpp()
{
    // Built once on first use and starts from motor's rules, so it keeps the hidden add comment,
    // three comment lines and motor's success text.
    static const TriggerPanelRules rules = [] {
        TriggerPanelRules r = motor();
        r.tableMap = [](const ClaimRows &rows) { return namedRowMapWith(rows, QStringLiteral("N/A")); };
        r.makeRow = [](const QString &name, const QString &details) {
            // The time is read when the row is made, which updateTriggers does before the write is
            // sent.
            return TriggerRow::makeTpp(name, details, Clock::now().toString(QStringLiteral("HH:mm")));
        };
        // The details are not asked for: an edit keeps them as the table shows them.
        r.editShowsComment = false;
        r.editSaveLook = ActionDialogPanel::Look::primary;
        return r;
    }();
    return rules;
}

const TriggerPanelRules &TriggerPanelRules::motor()
{
    static const TriggerPanelRules rules = [] {
        TriggerPanelRules r;
        r.tableMap = &TriggerPanelRules::namedRowMap;
        r.makeRow = [](const QString &name, const QString &comment) { return TriggerRow::make(name, comment); };
        // A new trigger never has a comment; the edit dialog gives one.
        r.addShowsComment = false;
        r.commentLines = 3;
        r.successText = [](const QString &action) {
            return QStringLiteral("Trigger ") + action + QStringLiteral(" successfully");
        };
        return r;
    }();
    return rules;
}

const TriggerPanelRules &TriggerPanelRules::health()
{
    static const TriggerPanelRules rules = [] {
        TriggerPanelRules r;
        r.tableMap = &TriggerPanelRules::twoCellMap;
        r.makeRow = [](const QString &name, const QString &comment) { return TriggerRow::make(name, comment); };
        // The action is pasted before "ed", e.g. "add" -> "Trigger added successfully"; motor's
        // text inserts the action unchanged.
        r.successText = [](const QString &action) { return QStringLiteral("Trigger ") + action + QStringLiteral("ed successfully"); };
        return r;
    }();
    return rules;
}

// Lays out the hidden busy line above the table; redraw at the end gives the table live callbacks
// before any rows arrive.
ClaimTriggersPanel::ClaimTriggersPanel(TriggerPanelRules rules, Writer writer, PageReload pageReload, QWidget *parent)
    : QWidget(parent)
    , m_rules(std::move(rules))
    , m_writer(std::move(writer))
    , m_pageReload(std::move(pageReload))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_busy = new QWidget();
    m_busy->setObjectName(QStringLiteral("triggersBusy"));
    auto *busyRow = new QHBoxLayout(m_busy);
    busyRow->setContentsMargins(0, 0, 0, 0);
    // Orange like the card's tint, so the busy line reads as part of it.
    auto *busyRing = new ProgressRing(AppColors::secondary(), 16);
    busyRing->setObjectName(QStringLiteral("triggersBusyRing"));
    busyRow->addWidget(busyRing);
    auto *busyText = new QLabel(QStringLiteral("Updating triggers..."));
    busyText->setObjectName(QStringLiteral("triggersBusyText"));
    AppTheme::textStyle(TextRole::bodyMedium).withSize(12).withItalic(true).withColor(AppColors::secondary()).applyTo(busyText);
    busyRow->addWidget(busyText, 1);
    // Shown only while m_updating is set, through redraw.
    m_busy->setVisible(false);
    column->addWidget(m_busy);
    m_table = new TriggersTable();
    column->addWidget(m_table);
    redraw();
}

void ClaimTriggersPanel::setRows(ClaimRows rows)
{
    // Every new copy of the rows redraws at once, which also rebuilds the callbacks.
    m_rows = std::move(rows);
    redraw();
}

void ClaimTriggersPanel::setUpdating(bool updating)
{
    m_updating = updating;
    redraw();
}

void ClaimTriggersPanel::redraw()
{
    m_busy->setVisible(m_updating);
    TriggersTable::Callbacks callbacks;
    // While a change or a refresh runs the table offers no controls.
    if (!m_updating) {
        // Each action redraws the table, which replaces these functions
        // while one runs: nothing of the closure is touched after the call.
        QPointer<ClaimTriggersPanel> self(this);
        // The task goes to QCoro::connect with the panel as context and an empty handler, so
        // nothing waits on it here.
        callbacks.onEdit = [self](const QString &name, const QString &comment) {
            const QPointer<ClaimTriggersPanel> panel = self;
            if (!panel)
                return;
            auto task = panel->showEditDialog(name, comment);
            QCoro::connect(std::move(task), panel.data(), [] {});
        };
        callbacks.onDelete = [self](const QString &name) {
            const QPointer<ClaimTriggersPanel> panel = self;
            if (!panel)
                return;
            // The comment is taken from what the table currently draws, so the deletion is checked
            // against the screen, not the raw rows.
            const QString drawnComment = panel->m_table->triggers().value(name);
            auto task = panel->updateTriggers(QStringLiteral("delete"), name, QString(),
                                              std::make_pair(name, drawnComment));
            QCoro::connect(std::move(task), panel.data(), [](bool) {});
        };
        callbacks.onAdd = [self] {
            const QPointer<ClaimTriggersPanel> panel = self;
            if (!panel)
                return;
            auto task = panel->showAddDialog();
            QCoro::connect(std::move(task), panel.data(), [] {});
        };
        callbacks.onRefresh = [self] {
            const QPointer<ClaimTriggersPanel> panel = self;
            if (!panel)
                return;
            auto task = panel->refreshTriggers();
            QCoro::connect(std::move(task), panel.data(), [] {});
        };
    }
    // The map is recomputed from m_rows on every redraw; the table keeps no rows of its own.
    m_table->setTriggers(m_rules.tableMap(m_rows), std::move(callbacks));
}

// Runs inside the writer on the freshest rows; nullopt means applied, a returned text means the
// change was refused.
std::optional<QString> ClaimTriggersPanel::applyChange(ClaimRows &rows, const QString &action, const Json &newRow,
                                                       const QString &name,
                                                       const std::optional<std::pair<QString, QString>> &drawn,
                                                       const TriggerPanelRules &rules)
{
    if (action == QLatin1String("add")) {
        // An add is never checked: a name already present gives a second row.
        rows.append(newRow);
        return std::nullopt;
    }
    // An edit or deletion is of the trigger as the table showed it.
    if (drawn) {
        // The check uses the same table map as the drawing, so placeholders compare equal: under
        // motor a blank comment drawn as "NA" still maps to "NA" and passes, while a comment
        // changed elsewhere to "x" fails.
        const OrderedTextMap shown = rules.tableMap(rows);
        if (!shown.contains(drawn->first) || shown.value(drawn->first) != drawn->second)
            return QString::fromLatin1(kListChanged);
    }
    if (action == QLatin1String("edit")) {
        const QString oldName = drawn ? drawn->first : name;
        for (Json &row : rows) {
            // Only the first row with the old name is replaced; with no match the list is reported
            // as changed.
            if (RowCells::count(row) >= 1 && TriggerRow::name(row) == oldName) {
                row = newRow;
                return std::nullopt;
            }
        }
        return QString::fromLatin1(kListChanged);
    }
    // A deletion removes every row of that name and succeeds even when none is left.
    rows.removeIf([&name](const Json &row) { return RowCells::count(row) >= 1 && TriggerRow::name(row) == name; });
    return std::nullopt;
}

QCoro::Task<bool> ClaimTriggersPanel::updateTriggers(QString action, QString name, QString comment,
                                                     std::optional<std::pair<QString, QString>> drawn)
{
    QPointer<ClaimTriggersPanel> self(this);
    setUpdating(true);
    // The row is made once, before the write, so a retrying writer gets the same row.
    const Json newRow = m_rules.makeRow(name, comment);
    // The rules are copied into the change so it does not depend on the panel staying alive.
    const TriggerPanelRules rules = m_rules;
    Change change = [action, newRow, name, drawn, rules](ClaimRows &rows) {
        return applyChange(rows, action, newRow, name, drawn, rules);
    };
    WriteResult result;
    try {
        auto writing = m_writer(action, std::move(change));
        result = co_await std::move(writing);
    } catch (const std::exception &error) {
        // A thrown error counts as a plain failure with its text as the message.
        result.message = errorText(error);
    }
    // After the await the panel may be gone; then the outcome is returned without touching the UI.
    if (!self)
        co_return result.accepted;
    if (result.accepted) {
        // The waits and the reload function are copied before the first sleep, so they stay usable
        // if the panel is destroyed while sleeping.
        const auto before = Clock::interval(rules.beforeReload);
        const auto after = Clock::interval(rules.afterReload);
        const PageReload reload = m_pageReload;
        co_await QCoro::sleepFor(before);
        if (self && reload)
            reload();
        co_await QCoro::sleepFor(after);
        if (self)
            MessageBar::show(this, rules.successText(action), MessageKind::success, kShortDuration);
    } else if (result.listChanged) {
        MessageBar::show(this, QString::fromLatin1(kListChanged), MessageKind::warning, kWarningDuration);
        if (m_pageReload)
            m_pageReload();
    } else if (result.unknown) {
        MessageBar::show(this, result.message, MessageKind::warning, kErrorDuration);
    } else {
        qCWarning(lcClaims).noquote() << QStringLiteral("Error ") + action + QStringLiteral("ing trigger: ") + result.message;
        MessageBar::show(this, QStringLiteral("Error: ") + result.message, MessageKind::failure, kErrorDuration);
    }
    // The updating state ends after every outcome, which brings the table's controls back.
    if (self)
        setUpdating(false);
    co_return result.accepted;
}

QCoro::Task<> ClaimTriggersPanel::refreshTriggers()
{
    // A refresh while a change or another refresh runs does nothing.
    if (m_updating)
        co_return;
    QPointer<ClaimTriggersPanel> self(this);
    setUpdating(true);
    qCInfo(lcClaims) << "Refreshing triggers data...";
    const auto before = Clock::interval(m_rules.refreshBefore);
    const auto after = Clock::interval(m_rules.refreshAfter);
    const PageReload reload = m_pageReload;
    co_await QCoro::sleepFor(before);
    if (self && reload)
        reload();
    co_await QCoro::sleepFor(after);
    // If the panel went away during the waits, no bar is shown and the updating state is left
    // alone.
    if (!self)
        co_return;
    MessageBar::show(this, QStringLiteral("Triggers refreshed successfully"), MessageKind::success, kShortDuration);
    setUpdating(false);
}

QCoro::Task<> ClaimTriggersPanel::showAddDialog() { return openDialog(false, QString(), QString()); }

QCoro::Task<> ClaimTriggersPanel::showEditDialog(QString name, QString comment)
{
    return openDialog(true, std::move(name), std::move(comment));
}

QCoro::Task<> ClaimTriggersPanel::openDialog(bool editing, QString name, QString comment)
{
    QPointer<ClaimTriggersPanel> self(this);
    auto *panel = new ActionDialogPanel(editing ? QStringLiteral("Edit Trigger") : QStringLiteral("Add New Trigger"));
    panel->setObjectName(QStringLiteral("triggerDialog"));
    // The controllers are parented to the dialog panel, so they are freed with it.
    auto *nameText = new TextController(panel);
    nameText->setText(name);
    auto *commentText = new TextController(panel);
    commentText->setText(comment);
    FormFieldOptions nameOptions;
    auto *nameField = SharedFormWidgets::buildFormField(*nameText, QStringLiteral("Trigger Name *"), nameOptions);
    if (QLineEdit *line = nameField->lineEdit())
        line->setPlaceholderText(QStringLiteral("Enter trigger name"));
    nameField->setFixedWidth(340);
    nameField->setObjectName(QStringLiteral("triggerName"));
    panel->contentLayout()->addWidget(nameField);
    panel->setInitialFocus(nameField->editor());
    // Under tpp the comment field is never shown for an edit, so the drawn text is saved back
    // unchanged: blank details drawn as "N/A" are saved as "N/A".
    const bool withComment = editing ? m_rules.editShowsComment : m_rules.addShowsComment;
    if (withComment) {
        FormFieldOptions commentOptions;
        commentOptions.maxLines = m_rules.commentLines;
        auto *commentField = SharedFormWidgets::buildFormField(*commentText, QStringLiteral("Comment"), commentOptions);
        if (QLineEdit *line = commentField->lineEdit())
            line->setPlaceholderText(QStringLiteral("Enter comment (optional)"));
        else if (!editing)
            commentField->textEdit()->setPlaceholderText(QStringLiteral("Enter comment (optional)"));
        commentField->setFixedWidth(340);
        commentField->setObjectName(QStringLiteral("triggerComment"));
        panel->contentLayout()->addWidget(commentField);
    }
    QPushButton *cancel = panel->addAction(QStringLiteral("Cancel"));
    QPushButton *save = panel->addAction(editing ? QStringLiteral("Save") : QStringLiteral("Add"),
                                         editing ? m_rules.editSaveLook : ActionDialogPanel::Look::accent);
    // Return in the name field goes through the same save handler, so the name check still
    // applies.
    if (QLineEdit *line = nameField->lineEdit())
        connect(line, &QLineEdit::returnPressed, save, &QPushButton::click);

    // Typed text is not thrown away by a slip: Cancel and Esc ask first.
    const auto leave = [panel, nameText, commentText, name, comment] {
        // Compares with the texts the dialog opened with, so reopening an edit without typing
        // closes without asking.
        const bool typed = nameText->text() != name || commentText->text() != comment;
        auto leaving = DiscardQuestion::closeAsking(panel, typed, QStringLiteral("Discard changes?"),
                                                    QStringLiteral("The text you typed will be lost."),
                                                    [panel] { panel->finish(); });
        QCoro::connect(std::move(leaving), panel, [] {});
    };
    connect(cancel, &QPushButton::clicked, panel, leave);

    connect(save, &QPushButton::clicked, panel, [self, panel, nameText, commentText, editing, name, comment] {
        if (!self)
            return;
        // Both texts are trimmed; a name of only spaces counts as missing and keeps the dialog
        // open.
        const QString newName = nameText->text().trimmed();
        const QString newComment = commentText->text().trimmed();
        if (newName.isEmpty()) {
            MessageBar::show(self, QStringLiteral("Trigger name is required"), MessageKind::warning, kWarningDuration);
            return;
        }
        // The dialog closes before the update starts, so the busy line shows behind no dialog.
        panel->finish();
        // An edit passes the name and comment the dialog opened with as the drawn pair, so
        // applyChange checks them and finds the row by the old name; an add passes none.
        auto task = editing ? self->updateTriggers(QStringLiteral("edit"), newName, newComment,
                                                   std::make_pair(name, comment))
                            : self->updateTriggers(QStringLiteral("add"), newName, newComment);
        QCoro::connect(std::move(task), self.data(), [](bool) {});
    });
    // The dialog's own leave, such as Esc, goes through the same discard question as Cancel.
    OverlayHost::setDialogLeave(panel, leave);
    DialogOptions options;
    // A click outside the dialog does not close it; only Cancel, Esc or a save does.
    options.barrierDismissible = false;
    (void)co_await ActionDialogPanel::present(this, panel, options);
}
