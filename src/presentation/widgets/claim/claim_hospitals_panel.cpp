/*
 * Draws a claim's hospital rows as one card per row, each with label and value lines named by cell
 * position and an edit button, plus an add button in the panel's head line or one the page hands
 * over. setRows stores the rows, and rebuild deletes and redraws every card. The add and edit
 * flows await the line's dialog from the rules, build the row to write, await the writer set by
 * setWriters, then show a message bar for the outcome kind. m_running counts pending writes and
 * keeps every button disabled while any runs, and each coroutine checks a QPointer to itself
 * before touching members again.
 */
#include "presentation/widgets/claim/claim_hospitals_panel.h"

#include "core/utils/logging.h"
#include "platform/clock.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/theme/app_theme.h"
#include "presentation/widgets/common/painted_icon.h"
#include "presentation/widgets/common/tab_chain.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Every message uses this duration except the add flow's success message, which uses the shorter
// kFloatingDuration.
constexpr std::chrono::seconds kMessageDuration{4};
constexpr std::chrono::seconds kFloatingDuration{3};
const QColor kPurple = QColor::fromRgba(0xFF8E24AA);

// Builds an unparented, auto-raised button whose tooltip is also its accessible name. The icon is
// painted faded for the disabled state, so setBusy shows visibly. The layout it is added to takes
// ownership.
QToolButton *iconButton(Glyph glyph, const QColor &color, const QString &tip, int size)
{
    auto *button = new QToolButton();
    button->setAutoRaise(true);
    button->setIconSize(QSize(size, size));
    button->setIcon(PaintedIcon::icon(glyph, color, size, PaintedIcon::Disabled::faded));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// A function-local static built on first call and shared by reference; the panel constructor takes
// its own copy of the rules.
const HospitalPanelRules &HospitalPanelRules::motor()
{
    static const HospitalPanelRules rules{&MotorAddHospitalDialogAbove::ask, &MotorEditHospitalDialog::ask};
    return rules;
}

const HospitalPanelRules &HospitalPanelRules::tpp()
{
    static const HospitalPanelRules rules{&TPPAddHospitalDialog::ask, &TPPEditHospitalDialog::ask};
    return rules;
}

// The head line holds the title and the panel's own add button. Below it sit the empty label and a
// cards container whose layout, m_list, receives one card per row.
ClaimHospitalsPanel::ClaimHospitalsPanel(HospitalPanelRules rules, QWidget *parent)
    : QWidget(parent)
    , m_rules(std::move(rules))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_head = new QWidget();
    auto *head = new QHBoxLayout(m_head);
    head->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(QStringLiteral("Hospital Information"));
    title->setObjectName(QStringLiteral("sectionHeader"));
    AppTheme::textStyle(TextRole::titleMedium).withWeight(QFont::Bold).applyTo(title);
    head->addWidget(title, 1);
    m_add = newAddButton();
    head->addWidget(m_add);
    column->addWidget(m_head);

    m_empty = new QLabel(QStringLiteral("No hospital information available"));
    m_empty->setContentsMargins(16, 16, 16, 16);
    AppTheme::textStyle(TextRole::bodyLarge).withSize(16).withColor(AppColors::mutedText()).applyTo(m_empty);
    column->addWidget(m_empty);

    auto *cards = new QWidget();
    m_list = new QVBoxLayout(cards);
    m_list->setContentsMargins(0, 8, 0, 0);
    m_list->setSpacing(12);
    column->addWidget(cards);

    // Passed the panel's own button, this only wires the click, so the head line stays shown.
    // rebuild then draws whatever m_rows holds, which is just the empty label when it holds
    // nothing.
    adoptAddButton(m_add);
    m_head->setVisible(true);
    rebuild();
}

// Called from the constructor with the panel's own button, or later with a page's button. In the
// second case the panel's head line is hidden and the page's button becomes m_add. Each call adds
// one more clicked connection, so adopt each button once. setBusy then gives the new button the
// current busy state.
void ClaimHospitalsPanel::adoptAddButton(QToolButton *button)
{
    if (button != m_add) {
        m_head->hide();
        m_add = button;
    }
    connect(m_add, &QToolButton::clicked, this, [this] {
        auto task = showAddHospitalDialog();
        // The empty continuation keeps the flow running after this lambda returns, with the panel
        // as its context.
        QCoro::connect(std::move(task), this, [] {});
    });
    setBusy(m_running > 0);
}

QToolButton *ClaimHospitalsPanel::newAddButton()
{
    return iconButton(Glyph::addCircle, AppColors::primary(), QStringLiteral("Add New Hospital"), 20);
}

// Positions 0 to 5 get fixed names. Any other position, including a negative one, gets "Field n"
// counted from 1: position 7 gives "Field 8" and -1 gives "Field 0".
QString ClaimHospitalsPanel::labelFor(int position)
{
    static const QStringList named{QStringLiteral("Hospital Name"), QStringLiteral("Hospital Address"),
                                   QStringLiteral("Location"),      QStringLiteral("Date"),
                                   QStringLiteral("Time"),          QStringLiteral("Status")};
    return position >= 0 && position < named.size() ? named[position]
                                                     : QStringLiteral("Field %1").arg(position + 1);
}

QString ClaimHospitalsPanel::valueText(const Json &row, int position)
{
    return RowCells::text(row, position, QStringLiteral("N/A"));
}

// Date and time both come from `now`, with the date as day/month/year and the time on a 24-hour
// clock. The status cell is always "Active".
Json ClaimHospitalsPanel::newRow(const NewHospitalEntry &entry, const QDateTime &now)
{
    return HospitalRow::make(entry.name, entry.address, entry.location,
                             now.date().toString(QStringLiteral("dd/MM/yyyy")),
                             now.time().toString(QStringLiteral("HH:mm")), QStringLiteral("Active"));
}

// A non-array row is replaced by an empty array. Padding to three cells keeps the indexed writes
// below in range. Cells past the third, such as date, time and status, stay as they were. For
// example, a one-cell row becomes [name, address, location].
Json ClaimHospitalsPanel::editedRow(const Json &row, const NewHospitalEntry &entry)
{
    Json edited = row.is_array() ? row : Json::array();
    while (edited.size() < 3)
        edited.push_back("");
    edited[0] = toUtf8(entry.name);
    edited[1] = toUtf8(entry.address);
    edited[2] = toUtf8(entry.location);
    return edited;
}

// Equal rows skip the rebuild only while cards exist, so unchanged rows with no cards are still
// redrawn.
void ClaimHospitalsPanel::setRows(const ClaimRows &rows)
{
    if (rows == m_rows && !m_cards.isEmpty())
        return;
    m_rows = rows;
    rebuild();
}

// Deletes the cards outright and builds one per row at its index, so card i always shows m_rows[i]
// and editButton(i) finds that card's button. Fresh buttons start enabled, which is why setBusy
// runs at the end.
void ClaimHospitalsPanel::rebuild()
{
    for (QWidget *card : std::as_const(m_cards))
        delete card;
    m_cards.clear();
    m_empty->setVisible(m_rows.isEmpty());
    for (int i = 0; i < m_rows.size(); ++i) {
        QWidget *card = buildCard(i, m_rows[i]);
        m_list->addWidget(card);
        m_cards << card;
    }
    // Cards drawn anew are reached by Tab where they stand, not after the window's other parts.
    TabChain::placeAll(m_list);
    setBusy(m_running > 0);
}

// Cards are titled from 1, so index 0 gives "Hospital 1". One line is drawn per cell, however many
// cells the row has. Labels are fixed at 120 px so the values line up.
QWidget *ClaimHospitalsPanel::buildCard(int index, const Json &row)
{
    auto *card = new QFrame();
    card->setObjectName(QStringLiteral("hospitalCard"));
    card->setStyleSheet(QStringLiteral("#hospitalCard { background: white; border: 1px solid #E1BEE7;"
                                       " border-radius: 8px; }"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(4);

    auto *head = new QHBoxLayout();
    auto *icon = new QLabel();
    icon->setPixmap(PaintedIcon::icon(Glyph::hospital, kPurple, 20).pixmap(20, 20));
    head->addWidget(icon);
    auto *title = new QLabel(QStringLiteral("Hospital %1").arg(index + 1));
    title->setObjectName(QStringLiteral("hospitalTitle"));
    AppTheme::textStyle(TextRole::titleSmall).withWeight(QFont::Bold).withColor(kPurple).applyTo(title);
    head->addWidget(title, 1);
    QToolButton *edit = iconButton(Glyph::pencil, kPurple, QStringLiteral("Edit Hospital"), 20);
    edit->setObjectName(QStringLiteral("editHospital"));
    head->addWidget(edit);
    column->addLayout(head);

    for (int position = 0; position < RowCells::count(row); ++position) {
        auto *line = new QHBoxLayout();
        line->setSpacing(8);
        auto *label = new QLabel(labelFor(position) + QLatin1Char(':'));
        label->setObjectName(QStringLiteral("hospitalLabel"));
        label->setFixedWidth(120);
        AppTheme::textStyle(TextRole::bodyMedium).withWeight(QFont::Medium).withColor(QColor::fromRgba(0xFF616161))
            .applyTo(label);
        auto *value = new QLabel(valueText(row, position));
        value->setObjectName(QStringLiteral("hospitalValue"));
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Named by the value it shows; the title labels it.
        label->setBuddy(value);
        value->setAccessibleDescription(labelFor(position));
        line->addWidget(label, 0, Qt::AlignTop);
        line->addWidget(value, 1);
        column->addLayout(line);
    }
    // `row` is captured by value as drawn, and editHospital passes it to the writer as rowAsDrawn.
    // The writer can then answer listChanged if the row has moved or gone by then.
    connect(edit, &QToolButton::clicked, this, [this, index, row] {
        auto task = editHospital(index, row);
        QCoro::connect(std::move(task), this, [] {});
    });
    return card;
}

// Looks up the button by object name inside card `index`. An index without a card gives null,
// because QList::value returns a default.
QToolButton *ClaimHospitalsPanel::editButton(int index) const
{
    QWidget *card = m_cards.value(index);
    return card ? card->findChild<QToolButton *>(QStringLiteral("editHospital")) : nullptr;
}

// Labels and values are paired by their order in findChildren, stopping at the shorter list. An
// index without a card gives an empty list.
QStringList ClaimHospitalsPanel::cardTexts(int index) const
{
    QStringList texts;
    QWidget *card = m_cards.value(index);
    if (!card)
        return texts;
    texts << card->findChild<QLabel *>(QStringLiteral("hospitalTitle"))->text();
    const QList<QLabel *> labels = card->findChildren<QLabel *>(QStringLiteral("hospitalLabel"));
    const QList<QLabel *> values = card->findChildren<QLabel *>(QStringLiteral("hospitalValue"));
    for (qsizetype i = 0; i < labels.size() && i < values.size(); ++i)
        texts << labels[i]->text() + QLatin1Char(' ') + values[i]->text();
    return texts;
}

void ClaimHospitalsPanel::setBusy(bool busy)
{
    // A write of the list waits its turn anyway; a second click would only queue the same change twice.
    m_add->setEnabled(!busy);
    // Reaches every card's edit button through editButton, so the count always matches m_cards.
    for (int i = 0; i < m_cards.size(); ++i) {
        if (QToolButton *edit = editButton(i))
            edit->setEnabled(!busy);
    }
}

// Nothing is written if the panel died while the dialog was open, the user cancelled (nullopt), or
// no add writer is set. The busy state is lifted before the message, unlike the edit flow.
QCoro::Task<> ClaimHospitalsPanel::showAddHospitalDialog()
{
    QPointer<ClaimHospitalsPanel> self(this);
    const std::optional<NewHospitalEntry> entry = co_await m_rules.askAdd(this);
    if (!self || !entry || !m_writers.add)
        co_return;
    Json row = newRow(*entry, Clock::now());
    // The counter, not a flag, so an edit that is still running keeps the buttons disabled after
    // this add ends.
    ++m_running;
    setBusy(true);
    auto adding = m_writers.add(std::move(row));
    const HospitalWriteResult result = co_await std::move(adding);
    // The panel may have been destroyed while the write ran; in that case its members are left
    // untouched.
    if (!self)
        co_return;
    --m_running;
    setBusy(m_running > 0);
    switch (result.kind) {
    case HospitalWriteResult::Kind::accepted: {
        // Painted white the check vanishes into its circle; the dark green of the health bars shows.
        const QIcon check = PaintedIcon::icon(Glyph::checkCircle, QColor::fromRgba(0xFF1B5E20));
        MessageBar::showWithIcon(this, QStringLiteral("New hospital added successfully!"), MessageKind::success, check,
                                 kFloatingDuration);
        break;
    }
    case HospitalWriteResult::Kind::noToken:
        MessageBar::show(this, QStringLiteral("Authentication required"), MessageKind::failure, kMessageDuration);
        break;
    case HospitalWriteResult::Kind::listChanged:
        MessageBar::show(this, QString::fromLatin1(kListChanged), MessageKind::warning, kMessageDuration);
        break;
    case HospitalWriteResult::Kind::unknown:
        MessageBar::show(this, result.message, MessageKind::warning, kMessageDuration);
        break;
    // Validation and refused results both log and show the failure text with the result's message.
    case HospitalWriteResult::Kind::validation:
    case HospitalWriteResult::Kind::refused:
        qCWarning(lcClaims).noquote() << "❌ Error adding hospital: " + result.message;
        MessageBar::show(this, QStringLiteral("Failed to add hospital: ") + result.message, MessageKind::failure,
                         kMessageDuration);
        break;
    }
}

// Same shape as the add flow, except that m_running drops only after the message and the awaited
// reload. The buttons therefore stay disabled through the reload. Here noToken shows as a failed
// update, where the add flow says authentication is required.
QCoro::Task<> ClaimHospitalsPanel::editHospital(int index, Json rowAsDrawn)
{
    QPointer<ClaimHospitalsPanel> self(this);
    const std::optional<NewHospitalEntry> entry = co_await m_rules.askEdit(this, index, rowAsDrawn);
    if (!self || !entry || !m_writers.edit)
        co_return;
    // editedRow reads rowAsDrawn before the next lines move it into the writer.
    Json edited = editedRow(rowAsDrawn, *entry);
    ++m_running;
    setBusy(true);
    auto editing = m_writers.edit(index, std::move(rowAsDrawn), std::move(edited));
    const HospitalWriteResult result = co_await std::move(editing);
    if (!self)
        co_return;
    switch (result.kind) {
    case HospitalWriteResult::Kind::accepted: {
        MessageBar::show(this, QStringLiteral("Hospital information updated successfully!"), MessageKind::success,
                         kMessageDuration);
        // Started or awaited as the line's rules say; the flow stays busy meanwhile.
        if (m_writers.reload) {
            auto reloading = m_writers.reload();
            co_await std::move(reloading);
        }
        break;
    }
    case HospitalWriteResult::Kind::validation:
        qCWarning(lcClaims).noquote() << "❌ Validation error (422): " + result.message;
        MessageBar::show(this, QStringLiteral("Validation error: ") + result.message, MessageKind::warning,
                         kMessageDuration);
        break;
    case HospitalWriteResult::Kind::listChanged:
        MessageBar::show(this, QString::fromLatin1(kListChanged), MessageKind::warning, kMessageDuration);
        break;
    case HospitalWriteResult::Kind::unknown:
        MessageBar::show(this, result.message, MessageKind::warning, kMessageDuration);
        break;
    case HospitalWriteResult::Kind::noToken:
    case HospitalWriteResult::Kind::refused:
        qCWarning(lcClaims).noquote() << "❌ Error updating hospital: " + result.message;
        MessageBar::show(this, QStringLiteral("Failed to update hospital: ") + result.message, MessageKind::failure,
                         kMessageDuration);
        break;
    }
    // The reload may have outlived the panel, so self is checked again before the counter is
    // touched.
    if (!self)
        co_return;
    --m_running;
    setBusy(m_running > 0);
}
