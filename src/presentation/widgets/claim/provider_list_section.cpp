/*
 * Builds the widget that shows one provider list of a claim: each row has three labelled cells
 * (name, address, location), each cell has a pencil button, and rows on deletable kinds also get a
 * delete button. The six kind accessors build their texts once through makeKind. setRows stores
 * the rows and calls rebuild, which throws away the old row widgets and draws every row again
 * through buildRow. buildRow fills three parallel lists (value labels, edit buttons, delete
 * buttons) that stay aligned with m_rowWidgets by index, and the accessors read from them. Each
 * button's handler captures its row index and a copy of the row as drawn, and passes both to the
 * OnEdit or OnDelete callback given at construction.
 */
#include "presentation/widgets/claim/provider_list_section.h"

#include "presentation/theme/app_theme.h"
#include "presentation/widgets/common/painted_icon.h"
#include "presentation/widgets/common/tab_chain.h"
#include "presentation/widgets/common/selectable_text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Builds the texts for all three positions from noun and nameLabel. For example, noun "Pharmacy"
// and nameLabel "Pharmacy Name" give the cell labels "Pharmacy Name: ", "Pharmacy Address: " and
// "Location: ", and the tooltips "Edit Pharmacy Name", "Edit Pharmacy Address" and "Edit
// Location". Key and title are read as Latin-1, while emptyText and deleteTooltip are read as
// UTF-8.
ProviderListKind makeKind(const char *key, const char *title, const QString &noun, const QString &nameLabel,
                          const QString &marker, const char *emptyText = "", bool deletable = false,
                          const char *deleteTooltip = "")
{
    ProviderListKind kind;
    kind.listKey = QString::fromLatin1(key);
    kind.title = QString::fromLatin1(title);
    const QString address = noun + QStringLiteral(" Address");
    kind.cellLabels = {nameLabel + QStringLiteral(": "), address + QStringLiteral(": "), QStringLiteral("Location: ")};
    kind.editTooltips = {QStringLiteral("Edit ") + nameLabel, QStringLiteral("Edit ") + address,
                         QStringLiteral("Edit Location")};
    kind.editorLabels = {nameLabel, address, QStringLiteral("Location")};
    kind.editorEmptyMarker = marker;
    kind.emptyText = QString::fromUtf8(emptyText);
    kind.deletable = deletable;
    kind.deleteTooltip = QString::fromUtf8(deleteTooltip);
    return kind;
}

// Five kinds use this as their editor empty marker, and hospitals use kMissing instead.
// editorStart compares against the marker exactly, so for these five kinds only the text "N/A"
// opens the editor empty.
const QString kNotAvailable = QStringLiteral("N/A");
} // namespace

// A function-local static is built on the first call and shared by every later call, so the
// returned reference stays valid for the life of the program.
const ProviderListKind &ProviderListKind::pharmacy()
{
    static const ProviderListKind kind = makeKind("pharmacy", "Pharmacy Information", QStringLiteral("Pharmacy"),
                                                  QStringLiteral("Pharmacy Name"), kNotAvailable);
    return kind;
}

const ProviderListKind &ProviderListKind::pathology()
{
    static const ProviderListKind kind = makeKind("pathology", "Pathology Information", QStringLiteral("Pathology"),
                                                  QStringLiteral("Pathology Name"), kNotAvailable);
    return kind;
}

const ProviderListKind &ProviderListKind::radiology()
{
    static const ProviderListKind kind = makeKind("radiology", "Radiology Information", QStringLiteral("Radiology"),
                                                  QStringLiteral("Radiology Name"), kNotAvailable);
    return kind;
}

const ProviderListKind &ProviderListKind::occupation()
{
    static const ProviderListKind kind = makeKind("occupation", "Occupation Information",
                                                  QStringLiteral("Occupation"), QStringLiteral("Occupation"),
                                                  kNotAvailable);
    return kind;
}

const ProviderListKind &ProviderListKind::otherConsultation()
{
    // Only this kind and hospitals pass an empty text and deletable true. So only these two show a
    // message for an empty list, and only these two draw framed rows with delete buttons.
    static const ProviderListKind kind =
        makeKind("other_consultation", "Other Consultation Information", QStringLiteral("Consultation"),
                 QStringLiteral("Consultation Name"), kNotAvailable, "No other consultation information available",
                 true, "Delete Consultation");
    return kind;
}

const ProviderListKind &ProviderListKind::hospitals()
{
    static const ProviderListKind kind =
        makeKind("hospitals", "Hospital Information", QStringLiteral("Hospital"), QStringLiteral("Hospital Name"),
                 QString::fromLatin1(ProviderListSection::kMissing), "No hospital information available", true,
                 "Delete Hospital");
    return kind;
}

// m_empty is created and added before the first rebuild, so it stays at the top of the layout and
// every row is appended below it. At construction m_rows is empty, so rebuild shows either the
// empty text or the placeholder row.
ProviderListSection::ProviderListSection(const ProviderListKind &kind, OnEdit onEdit, OnDelete onDelete,
                                         QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_onEdit(std::move(onEdit))
    , m_onDelete(std::move(onDelete))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_empty = new QLabel(m_kind.emptyText, this);
    m_empty->setObjectName(QStringLiteral("emptyList"));
    m_empty->setStyleSheet(QStringLiteral("QLabel#emptyList { background: #F5F5F5; border: 1px solid #E0E0E0;"
                                          " border-radius: 6px; padding: 12px; color: #757575; }"));
    layout->addWidget(m_empty);
    rebuild();
}

// For example, a row whose address cell is missing or empty shows "NA" at position 1.
QString ProviderListSection::displayValue(const Json &row, int position)
{
    const QString text = RowCells::text(row, position);
    return text.isEmpty() ? QString::fromLatin1(kMissing) : text;
}

QString ProviderListSection::editorStart(const QString &displayValue) const
{
    return displayValue == m_kind.editorEmptyMarker ? QString() : displayValue;
}

// Equal rows skip the rebuild, so the existing widgets, focus and button states stay. The second
// test requires that a row or the visible empty text is already on show.
void ProviderListSection::setRows(const ClaimRows &rows)
{
    if (rows == m_rows && (!m_rowWidgets.isEmpty() || !m_empty->isHidden()))
        return;
    m_rows = rows;
    rebuild();
}

// The flag is stored so that rows built later start in the same state. Rows without a delete
// button hold null here and are skipped.
void ProviderListSection::setDeletingEnabled(bool enabled)
{
    m_deletingEnabled = enabled;
    for (QToolButton *button : std::as_const(m_deleteButtons)) {
        if (button)
            button->setEnabled(enabled);
    }
}

// All four lists are cleared together, so that index i in each of them refers to the same drawn
// row.
void ProviderListSection::rebuild()
{
    for (QWidget *row : std::as_const(m_rowWidgets))
        delete row;
    m_rowWidgets.clear();
    m_values.clear();
    m_editButtons.clear();
    m_deleteButtons.clear();

    // When the rows are empty on a kind with no empty text, one row of "NA", "NA", "NA" is drawn
    // with index -1. Its pencils are disabled and it has no delete button, yet shownRowCount
    // counts it as 1.
    const bool showEmptyText = m_rows.isEmpty() && !m_kind.emptyText.isEmpty();
    m_empty->setVisible(showEmptyText);
    if (m_rows.isEmpty()) {
        if (!showEmptyText) {
            const QString na = QString::fromLatin1(kMissing);
            layout()->addWidget(buildRow({na, na, na}, -1));
        }
    } else {
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            const Json &row = m_rows[i];
            layout()->addWidget(buildRow({displayValue(row, 0), displayValue(row, 1), displayValue(row, 2)},
                                         static_cast<int>(i)));
        }
    }
    // Rows drawn anew are reached by Tab where they stand, not after the window's other parts.
    TabChain::placeAll(layout());
}

// A rowIndex of -1 marks the placeholder row. Deletable kinds get a bordered QFrame with 8 px side
// padding, and the other kinds get a plain widget with no side margin.
QWidget *ProviderListSection::buildRow(const QStringList &values, int rowIndex)
{
    QWidget *row = m_kind.deletable ? new QFrame(this) : new QWidget(this);
    if (auto *frame = qobject_cast<QFrame *>(row)) {
        frame->setObjectName(QStringLiteral("providerRow"));
        frame->setStyleSheet(QStringLiteral("QFrame#providerRow { border: 1px solid #E0E0E0; border-radius: 6px; }"));
    }
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(m_kind.deletable ? 8 : 0, 6, m_kind.deletable ? 8 : 0, 6);
    layout->setSpacing(12);

    const TextStyle labelStyle = AppTheme::textStyle(TextRole::bodyMedium).withSize(14).withWeight(QFont::Bold);
    const TextStyle shown = AppTheme::textStyle(TextRole::bodyMedium).withSize(14).withColor(QColor::fromRgba(0xDD000000));
    const TextStyle missing = shown.withColor(QColor::fromRgba(0xFF9E9E9E)).withItalic(true);

    QList<QLabel *> valueLabels;
    QList<QToolButton *> buttons;
    QToolButton *deleteOfRow = nullptr;
    for (int position = 0; position < 3; ++position) {
        auto *cell = new QWidget(row);
        auto *cellLayout = new QHBoxLayout(cell);
        cellLayout->setContentsMargins(0, 0, 0, 0);
        cellLayout->setSpacing(4);
        auto *label = new QLabel(m_kind.cellLabels.value(position), cell);
        labelStyle.applyTo(label);
        const QString value = values.value(position);
        // The grey italic style is chosen by the text alone, so a stored value that is literally
        // "NA" looks missing too.
        auto *text = new SelectableTextWidget(value, value == QLatin1String(kMissing) ? missing : shown);
        text->setWordWrap(true);
        // Named by the value it shows; the title labels it.
        label->setBuddy(text);
        text->setAccessibleDescription(m_kind.editorLabels.value(position));
        text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto *edit = new QToolButton(cell);
        edit->setAutoRaise(true);
        edit->setIconSize(QSize(18, 18));
        edit->setIcon(PaintedIcon::icon(Glyph::pencil, AppColors::primary(), 18, PaintedIcon::Disabled::faded));
        edit->setToolTip(m_kind.editTooltips.value(position));
        edit->setAccessibleName(m_kind.editTooltips.value(position));
        // Pencils on the placeholder row stay disabled and have no handler.
        edit->setEnabled(rowIndex >= 0);
        if (rowIndex >= 0) {
            // The copy of the row captured here lets the receiver compare the row as it was drawn
            // with the current data. The value passed on is the display text, which may be "NA".
            const Json drawn = m_rows.value(rowIndex);
            connect(edit, &QToolButton::clicked, this, [this, rowIndex, position, value, drawn] {
                if (m_onEdit)
                    m_onEdit(rowIndex, position, m_kind.editorLabels.value(position), value, drawn);
            });
        }
        cellLayout->addWidget(label, 0, Qt::AlignTop);
        cellLayout->addWidget(text, 1, Qt::AlignTop);
        cellLayout->addWidget(edit, 0, Qt::AlignTop);
        // The delete button goes only into the last cell, and only on real rows of deletable
        // kinds.
        if (position == 2 && m_kind.deletable && rowIndex >= 0) {
            auto *separator = new QFrame(cell);
            separator->setFrameShape(QFrame::VLine);
            separator->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
            cellLayout->addWidget(separator);
            auto *remove = new QToolButton(cell);
            remove->setAutoRaise(true);
            remove->setIconSize(QSize(18, 18));
            remove->setIcon(PaintedIcon::icon(Glyph::bin, AppColors::error(), 18, PaintedIcon::Disabled::faded));
            remove->setToolTip(m_kind.deleteTooltip);
            remove->setAccessibleName(m_kind.deleteTooltip);
            // The button reads the current flag, so rows rebuilt while a change is being sent come
            // up disabled.
            remove->setEnabled(m_deletingEnabled);
            const Json drawn = m_rows.value(rowIndex);
            connect(remove, &QToolButton::clicked, this, [this, rowIndex, drawn] {
                if (m_onDelete)
                    m_onDelete(rowIndex, drawn);
            });
            cellLayout->addWidget(remove, 0, Qt::AlignTop);
            deleteOfRow = remove;
        }
        layout->addWidget(cell, 1, Qt::AlignTop);
        valueLabels.append(text);
        buttons.append(edit);
    }
    // A null pointer is appended for rows without a delete button, which keeps the list aligned
    // with m_rowWidgets.
    m_deleteButtons.append(deleteOfRow);
    m_rowWidgets.append(row);
    m_values.append(valueLabels);
    m_editButtons.append(buttons);
    return row;
}

// QList::value returns a default for an index out of range, so a bad row or position gives nullptr
// rather than a crash.
QLabel *ProviderListSection::valueLabel(int row, int position) const
{
    return m_values.value(row).value(position);
}

QToolButton *ProviderListSection::editButton(int row, int position) const
{
    return m_editButtons.value(row).value(position);
}

QToolButton *ProviderListSection::deleteButton(int row) const
{
    return m_deleteButtons.value(row);
}
