/*
 * Shows a "Triggers" card built from an ordered name-to-comment map and a set of optional
 * callbacks. The header buttons and the empty-state box are made once in the constructor.
 * setTriggers() stores the map and callbacks and calls rebuild(), which sets each control's
 * visibility from the callbacks that are present. rebuild() then tears down and recreates the
 * heading, the rows and the dividers. Each row button captures its own copies of the callback and
 * the row's texts. A delete goes through the confirmDelete() coroutine, which asks in a dialog
 * first. The accessors look up row parts by object name inside m_rows.
 */
#include "presentation/widgets/claim/triggers_table.h"

#include "presentation/widgets/common/tab_chain.h"

#include "presentation/theme/app_theme.h"
#include "presentation/overlay/action_dialog_panel.h"
#include "presentation/widgets/common/selectable_text.h"
#include "presentation/widgets/common/painted_icon.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kDarkOrange = QColor::fromRgba(0xFFF57C00);
const QColor kDeleteRed = QColor::fromRgba(0xFFFF1100);
const QColor kNearBlack = QColor::fromRgba(0xFF212121);
// Shared by the "Actions" heading cell and every row's button cell, so the column lines up from
// top to bottom.
constexpr int kActionsWidth = 96;

// The tooltip doubles as the accessible name, so a screen reader announces the same words the
// tooltip shows.
QToolButton *headerButton(Glyph glyph, const QString &tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(PaintedIcon::icon(glyph, kDarkOrange));
    button->setIconSize(QSize(24, 24));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The trigger name is added to the accessible name, e.g. "Edit Alpha", so identical buttons on
// different rows can be told apart. The 32x32 minimum gives a larger click area than the 18px
// icon.
QToolButton *rowButton(Glyph glyph, const QColor &color, const QString &tip, const QString &name,
                       QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(PaintedIcon::icon(glyph, color, 18));
    button->setIconSize(QSize(18, 18));
    button->setMinimumSize(32, 32);
    button->setToolTip(tip);
    button->setAccessibleName(tip + QLatin1Char(' ') + name);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The base style for every heading and data cell; the heading adds bold and an "N/A" comment adds
// a muted color.
TextStyle cellStyle() { return AppTheme::textStyle(TextRole::bodySmall).withSize(12).withColor(kNearBlack); }

} // namespace

TriggersTable::TriggersTable(OrderedTextMap triggers, Callbacks callbacks, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *header = new QHBoxLayout();
    TextStyle titleStyle = AppTheme::textStyle(TextRole::titleLarge).withSize(18).withWeight(QFont::Bold)
                               .withColor(Qt::black);
    header->addWidget(new SelectableHeaderText(QStringLiteral("Triggers"), titleStyle, this));
    header->addStretch(1);
    m_refresh = headerButton(Glyph::refresh, QStringLiteral("Refresh Triggers"), this);
    m_add = headerButton(Glyph::addCircle, QStringLiteral("Add New Trigger"), this);
    header->addWidget(m_refresh);
    header->addWidget(m_add);
    column->addLayout(header);
    // The handler reads m_callbacks at click time, so after a later setTriggers the new onRefresh
    // runs without reconnecting.
    connect(m_refresh, &QToolButton::clicked, this, [this] {
        if (m_callbacks.onRefresh)
            m_callbacks.onRefresh();
    });
    connect(m_add, &QToolButton::clicked, this, [this] {
        if (m_callbacks.onAdd)
            m_callbacks.onAdd();
    });

    // The empty box and the table are built once and only swapped in visibility; rebuild() shows
    // exactly one of them.
    m_emptyBox = new QFrame(this);
    m_emptyBox->setObjectName(QStringLiteral("triggersEmpty"));
    m_emptyBox->setStyleSheet(QStringLiteral(
        "QFrame#triggersEmpty { background: #FFF3E0; border: 1px solid #E0E0E0; border-radius: 8px; }"));
    auto *empty = new QVBoxLayout(m_emptyBox);
    empty->setContentsMargins(16, 16, 16, 16);
    empty->setSpacing(8);
    auto *emptyText = new SelectableDataText(QStringLiteral("No triggers found."),
                                             AppTheme::textStyle(TextRole::bodyMedium).withSize(14)
                                                 .withColor(AppColors::mutedText()),
                                             std::nullopt, m_emptyBox);
    emptyText->setAlignment(Qt::AlignCenter);
    empty->addWidget(emptyText, 0, Qt::AlignHCenter);
    m_emptyAdd = new QPushButton(PaintedIcon::icon(Glyph::plus, Qt::white), QStringLiteral("Add Trigger"),
                                 m_emptyBox);
    m_emptyAdd->setAutoDefault(false);
    m_emptyAdd->setStyleSheet(QStringLiteral("QPushButton { background: #F57C00; color: white; border: none;"
                                             " border-radius: 6px; padding: 6px 14px; }"
                                             "QPushButton:focus { border: 2px solid #1976D2; }"));
    empty->addWidget(m_emptyAdd, 0, Qt::AlignHCenter);
    // Runs the same onAdd as the header's add button, checked at click time.
    connect(m_emptyAdd, &QPushButton::clicked, this, [this] {
        if (m_callbacks.onAdd)
            m_callbacks.onAdd();
    });
    column->addWidget(m_emptyBox);

    m_table = new QWidget(this);
    m_tableLayout = new QVBoxLayout(m_table);
    m_tableLayout->setContentsMargins(0, 0, 0, 0);
    m_tableLayout->setSpacing(0);
    column->addWidget(m_table);

    // The first draw goes through setTriggers, so it takes the same path as every later redraw.
    setTriggers(std::move(triggers), std::move(callbacks));
}

void TriggersTable::setTriggers(OrderedTextMap triggers, Callbacks callbacks)
{
    m_triggers = std::move(triggers);
    m_callbacks = std::move(callbacks);
    rebuild();
}

void TriggersTable::rebuild()
{
    // A control is shown only while its callback is set: without onAdd, both add buttons
    // disappear.
    m_refresh->setVisible(bool(m_callbacks.onRefresh));
    m_add->setVisible(bool(m_callbacks.onAdd));
    m_emptyAdd->setVisible(bool(m_callbacks.onAdd));
    m_emptyBox->setVisible(m_triggers.isEmpty());
    m_table->setVisible(!m_triggers.isEmpty());

    // The rows are plain texts and buttons; a fresh set keeps nothing the
    // user typed. Old ones go once their own click handlers are done.
    while (QLayoutItem *item = m_tableLayout->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            // Hiding the old widget and detaching it takes it out of the table at once, so
            // findChild in the accessors no longer sees it while deleteLater waits.
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
        // Only the layout item wrapper is deleted here; the widget itself goes later through
        // deleteLater.
        delete item;
    }
    // Until the loop below refills m_rows, every index accessor returns null.
    m_rows.clear();
    if (m_triggers.isEmpty())
        return;

    // The Actions column appears if either row callback is set; with only onDelete, each row shows
    // just the bin.
    const bool withActions = m_callbacks.onEdit || m_callbacks.onDelete;
    const TextStyle headingStyle = cellStyle().withWeight(QFont::Bold);
    auto *heading = new QFrame(m_table);
    heading->setObjectName(QStringLiteral("triggersHeading"));
    heading->setStyleSheet(QStringLiteral("QFrame#triggersHeading { background: #F5F5F5; border-top-left-radius: 8px;"
                                          " border-top-right-radius: 8px; }"));
    auto *headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(12, 8, 12, 8);
    headingRow->addWidget(new SelectableFormText(QStringLiteral("Name"), headingStyle, heading), 1);
    headingRow->addWidget(new SelectableFormText(QStringLiteral("Comment"), headingStyle, heading), 2);
    if (withActions) {
        auto *actions = new SelectableFormText(QStringLiteral("Actions"), headingStyle, heading);
        actions->setFixedWidth(kActionsWidth);
        actions->setAlignment(Qt::AlignCenter);
        headingRow->addWidget(actions);
    }
    m_tableLayout->addWidget(heading);

    // The map is known to be non-empty here, so the last entry exists; its address marks the row
    // that gets no divider after it.
    const OrderedTextMap::Entry *last = &m_triggers.entries().constLast();
    for (const OrderedTextMap::Entry &entry : m_triggers) {
        // The name and comment are copied because the button lambdas below keep them after
        // m_triggers is replaced.
        const QString name = entry.first;
        const QString comment = entry.second;
        auto *row = new QWidget(m_table);
        row->setObjectName(QStringLiteral("triggerRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(12, 6, 12, 6);
        auto *nameText = new SelectableDataText(name, cellStyle(), 2, row);
        nameText->setObjectName(QStringLiteral("triggerName"));
        line->addWidget(nameText, 1);
        // Only the exact text "N/A" is drawn muted; any other comment uses the normal cell color.
        const bool missing = comment == QLatin1String("N/A");
        auto *commentText = new SelectableDataText(
            comment, missing ? cellStyle().withColor(AppColors::mutedText()) : cellStyle(), 2, row);
        commentText->setObjectName(QStringLiteral("triggerComment"));
        line->addWidget(commentText, 2);
        if (withActions) {
            auto *cell = new QWidget(row);
            cell->setFixedWidth(kActionsWidth);
            auto *buttons = new QHBoxLayout(cell);
            buttons->setContentsMargins(0, 0, 0, 0);
            buttons->setSpacing(0);
            buttons->addStretch(1);
            if (m_callbacks.onEdit) {
                QToolButton *edit = rowButton(Glyph::pencil, Qt::black, QStringLiteral("Edit"), name, cell);
                edit->setObjectName(QStringLiteral("editTrigger"));
                buttons->addWidget(edit);
                // The callback is copied into the lambda, so a button keeps the callback it was
                // drawn with even if m_callbacks is replaced before it is clicked.
                const auto onEdit = m_callbacks.onEdit;
                connect(edit, &QToolButton::clicked, this, [onEdit, name, comment] { onEdit(name, comment); });
            }
            if (m_callbacks.onDelete) {
                QToolButton *remove = rowButton(Glyph::bin, kDeleteRed, QStringLiteral("Delete"), name, cell);
                remove->setObjectName(QStringLiteral("deleteTrigger"));
                buttons->addWidget(remove);
                const auto onDelete = m_callbacks.onDelete;
                // The delete button does not call onDelete directly; it starts the confirmation
                // coroutine, tied to the table as its context.
                connect(remove, &QToolButton::clicked, this, [this, onDelete, name] {
                    QCoro::connect(confirmDelete(name, onDelete), this, [] {});
                });
            }
            buttons->addStretch(1);
            line->addWidget(cell);
        }
        m_tableLayout->addWidget(row);
        m_rows.append(row);
        // Dividers go only between rows, so n triggers give n-1 dividers, e.g. 3 rows and 2
        // dividers.
        if (&entry != last) {
            auto *divider = new QFrame(m_table);
            divider->setObjectName(QStringLiteral("triggerDivider"));
            divider->setFrameShape(QFrame::HLine);
            divider->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
            divider->setFixedHeight(1);
            m_tableLayout->addWidget(divider);
        }
    }
    // Rows drawn anew are reached by Tab where they stand, not after the window's other parts.
    TabChain::placeAll(m_tableLayout);
}

// Example: the name Alpha gives: Are you sure you want to delete "Alpha"?
QString TriggersTable::deleteQuestion(const QString &name)
{
    return QStringLiteral("Are you sure you want to delete \"%1\"?").arg(name);
}

QCoro::Task<> TriggersTable::confirmDelete(QString name, std::function<void(const QString &)> onDelete)
{
    // Guards against the table being destroyed while the confirmation is open.
    QPointer<TriggersTable> self(this);
    // The panel is created without a parent; it is presented over this table below.
    auto *panel = new ActionDialogPanel(QStringLiteral("Delete Trigger"));
    auto *question = new SelectableDataText(deleteQuestion(name), std::nullopt, std::nullopt, panel);
    question->setWordWrap(true);
    panel->contentLayout()->addWidget(question);
    QPushButton *cancel = panel->addAction(QStringLiteral("Cancel"));
    QPushButton *confirm = panel->addAction(QStringLiteral("Delete"), ActionDialogPanel::Look::danger);
    // The first focus lands on Cancel, so a stray Enter does not pick the destructive choice.
    panel->setInitialFocus(cancel);
    // The value passed to finish comes back as the answer below: false from Cancel, true from
    // Delete.
    connect(cancel, &QPushButton::clicked, panel, [panel] { panel->finish(false); });
    connect(confirm, &QPushButton::clicked, panel, [panel] { panel->finish(true); });

    const DialogOptions options;
    const QVariant answer = co_await ActionDialogPanel::present(this, panel, options);
    // The deletion runs only if the table still exists, the user chose Delete, and the callback
    // captured at click time is non-empty.
    if (!self || !answer.toBool() || !onDelete)
        co_return;
    onDelete(name);
}

QStringList TriggersTable::headings() const
{
    QStringList titles;
    auto *heading = m_table->findChild<QFrame *>(QStringLiteral("triggersHeading"));
    // With no triggers the table is hidden, so no titles are reported even if a heading frame can
    // still be found.
    if (!heading || m_triggers.isEmpty())
        return titles;
    for (auto *text : heading->findChildren<SelectableFormText *>())
        titles << text->text();
    return titles;
}

QLabel *TriggersTable::nameCell(int index) const
{
    // QList::value gives a null pointer for an index out of range, so each of these accessors
    // returns nullptr instead of failing.
    QWidget *row = m_rows.value(index);
    return row ? row->findChild<QLabel *>(QStringLiteral("triggerName")) : nullptr;
}

QLabel *TriggersTable::commentCell(int index) const
{
    QWidget *row = m_rows.value(index);
    return row ? row->findChild<QLabel *>(QStringLiteral("triggerComment")) : nullptr;
}

QToolButton *TriggersTable::editButton(int index) const
{
    QWidget *row = m_rows.value(index);
    return row ? row->findChild<QToolButton *>(QStringLiteral("editTrigger")) : nullptr;
}

QToolButton *TriggersTable::deleteButton(int index) const
{
    QWidget *row = m_rows.value(index);
    return row ? row->findChild<QToolButton *>(QStringLiteral("deleteTrigger")) : nullptr;
}

// Counts only widgets named "triggerDivider" in the table layout; after a rebuild this is
// rowCount() - 1, or 0 for an empty map.
int TriggersTable::dividerCount() const
{
    int count = 0;
    for (int i = 0; i < m_tableLayout->count(); ++i) {
        QWidget *widget = m_tableLayout->itemAt(i)->widget();
        if (widget && widget->objectName() == QLatin1String("triggerDivider"))
            ++count;
    }
    return count;
}
