/*
 * Lays out claim fields three to a row, each as a label, a selectable value and either an edit
 * pencil or a lock. setCells compares the field, label and editable flag of each cell. If all
 * match, only the shown values change; otherwise every row is rebuilt. m_values and m_buttons are
 * filled in the same order as m_cells, so editButtonFor and shownText find a cell's widgets by its
 * index.
 */
#include "presentation/widgets/claim/claim_field_table.h"

#include "presentation/theme/app_theme.h"
#include "presentation/widgets/common/painted_icon.h"
#include "presentation/widgets/common/selectable_text.h"
#include "presentation/widgets/common/tab_chain.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Seven cells make rows of 3, 3 and 1.
constexpr int kPerRow = 3;

// Values are not compared, so a change of value alone keeps the existing widgets.
bool sameFields(const QList<ClaimFieldCell> &a, const QList<ClaimFieldCell> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].field != b[i].field || a[i].label != b[i].label || a[i].editable != b[i].editable)
            return false;
    }
    return true;
}
} // namespace

ClaimFieldTable::ClaimFieldTable(QList<ClaimFieldCell> cells, OnEdit onEdit, QWidget *parent)
    : ClaimFieldTable(std::move(cells), std::move(onEdit), Look{}, parent)
{
}

ClaimFieldTable::ClaimFieldTable(QList<ClaimFieldCell> cells, OnEdit onEdit, Look look, QWidget *parent)
    : QWidget(parent)
    , m_cells(std::move(cells))
    , m_onEdit(std::move(onEdit))
    , m_look(look)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    rebuild();
}

void ClaimFieldTable::setCells(QList<ClaimFieldCell> cells)
{
    // Compared before the move, because cells is empty afterwards.
    const bool same = sameFields(cells, m_cells);
    m_cells = std::move(cells);
    if (same)
        refreshValues();
    else
        rebuild();
}

void ClaimFieldTable::rebuild()
{
    // m_rows holds the row widgets and the dividers; a box added to a row's layout becomes that
    // row's child, so deleting the rows deletes every label, value and button too.
    for (QWidget *row : std::as_const(m_rows))
        delete row;
    m_rows.clear();
    m_values.clear();
    m_buttons.clear();
    // The constructor installs this QVBoxLayout before its first rebuild, so the cast holds.
    auto *outer = static_cast<QVBoxLayout *>(layout());
    const TextStyle body = AppTheme::textStyle(TextRole::bodyMedium);
    const TextStyle labelStyle = m_look.labelBold ? body.withWeight(QFont::Bold) : body;

    QHBoxLayout *rowLayout = nullptr;
    for (qsizetype i = 0; i < m_cells.size(); ++i) {
        if (i % kPerRow == 0) {
            // A divider goes before every row but the first, never above the table.
            if (m_look.rowDividers && i > 0) {
                auto *divider = new QFrame(this);
                divider->setFrameShape(QFrame::HLine);
                divider->setFixedHeight(1);
                divider->setStyleSheet(QStringLiteral("color: #E0E0E0; background: #E0E0E0;"));
                outer->addWidget(divider);
                m_rows.append(divider);
            }
            auto *row = new QWidget(this);
            rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            rowLayout->setSpacing(16);
            outer->addWidget(row);
            m_rows.append(row);
        }
        const ClaimFieldCell &cell = m_cells[i];
        // Created without a parent; adding it to rowLayout makes it a child of the row.
        auto *box = new QWidget();
        box->setObjectName(QStringLiteral("fieldCell"));
        auto *boxLayout = new QHBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        boxLayout->setSpacing(4);
        auto *label = new QLabel(cell.label + QStringLiteral(": "));
        labelStyle.applyTo(label);
        auto *value = new SelectableTextWidget(cell.value, valueStyle(cell));
        value->setWordWrap(true);
        // Named by the value it shows; the title labels it.
        label->setBuddy(value);
        value->setAccessibleDescription(cell.label);
        value->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        boxLayout->addWidget(label, 0, Qt::AlignTop);
        boxLayout->addWidget(value, 1, Qt::AlignTop);

        auto *button = new QToolButton();
        button->setAutoRaise(true);
        button->setIconSize(QSize(18, 18));
        if (cell.editable) {
            button->setIcon(PaintedIcon::icon(Glyph::pencil, AppColors::primary(), 18, PaintedIcon::Disabled::faded));
            button->setToolTip(QStringLiteral("Edit ") + cell.label);
            button->setAccessibleName(QStringLiteral("Edit ") + cell.label);
            button->setCursor(Qt::PointingHandCursor);
            // Only the index is captured, and the cell is read at click time. After refreshValues,
            // which keeps the buttons, m_onEdit gets the cell's current value.
            const int index = static_cast<int>(i);
            connect(button, &QToolButton::clicked, this, [this, index] {
                if (m_onEdit && index < m_cells.size())
                    m_onEdit(m_cells[index]);
            });
        } else {
            button->setIcon(PaintedIcon::icon(Glyph::lock, AppColors::outline(), 18));
            button->setToolTip(QStringLiteral("Cannot edit ") + cell.label);
            button->setAccessibleName(QStringLiteral("Cannot edit ") + cell.label);
            // A lock has no action, so it is left out of the Tab order.
            button->setFocusPolicy(Qt::NoFocus);
        }
        boxLayout->addWidget(button, 0, Qt::AlignTop);
        rowLayout->addWidget(box, 1);
        m_values.append(value);
        m_buttons.append(button);
    }
    // Pads a short last row with empty stretches so its cells keep a third of the width. For 7
    // cells, 7 % 3 = 1, so the loop runs for 1 and 2 and adds two placeholders. A full row starts
    // at 0 and adds none.
    if (m_look.keepColumns && rowLayout) {
        for (qsizetype empty = m_cells.size() % kPerRow; empty != 0 && empty < kPerRow; ++empty)
            rowLayout->addWidget(new QWidget(), 1);
    }
    // Rows drawn anew are reached by Tab where they stand, not after the window's other parts.
    TabChain::placeAll(layout());
}

TextStyle ClaimFieldTable::valueStyle(const ClaimFieldCell &cell) const
{
    TextStyle style = AppTheme::textStyle(TextRole::bodyMedium);
    if (m_look.valueBold)
        style = style.withWeight(QFont::Bold);
    // valueColor picks a color from the value text; nullopt, or no function, keeps the theme's
    // color.
    const std::optional<QColor> color = m_look.valueColor ? m_look.valueColor(cell.value) : std::nullopt;
    return color ? style.withColor(*color) : style;
}

void ClaimFieldTable::refreshValues()
{
    // Bounded by both lists in case they differ in length.
    for (qsizetype i = 0; i < m_cells.size() && i < m_values.size(); ++i) {
        if (auto *value = qobject_cast<SelectableTextWidget *>(m_values[i])) {
            value->setSelectableText(m_cells[i].value);
            // The style is reset only when its color depends on the value; otherwise the style set
            // in rebuild still fits.
            if (m_look.valueColor)
                value->setTextStyle(valueStyle(m_cells[i]));
        }
    }
}

// Returns the first cell with that field, or nullptr if no cell has it.
QToolButton *ClaimFieldTable::editButtonFor(const QString &field) const
{
    for (qsizetype i = 0; i < m_cells.size(); ++i) {
        if (m_cells[i].field == field)
            return m_buttons.value(i);
    }
    return nullptr;
}

QString ClaimFieldTable::shownText(int index) const
{
    // An index outside the list gives nullptr here, and so an empty string.
    const QLabel *value = m_values.value(index);
    return value ? value->text() : QString();
}
