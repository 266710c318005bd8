/*
 * FilterChip is a tool button whose own menu opens as soon as it is pressed. setOptions rebuilds
 * that menu with "All" ahead of the options and wires each entry, by its position, to choose,
 * which only emits chosen. setHighlighted swaps the whole style sheet. The constructor runs both
 * so a new chip is styled and lists "All" alone. ActiveFilterChip is a separate button, styled
 * once, with a close glyph after its text.
 */
#include "presentation/widgets/grid/filter_chip.h"

#include "presentation/theme/svg_icon.h"
#include "presentation/widgets/common/painted_icon.h"

#include <QMenu>

FilterChip::FilterChip(const QString &label, QWidget *parent)
    : QToolButton(parent)
    , m_label(label)
    , m_menu(new QMenu(this))
{
    setText(label);
    setToolTip(QStringLiteral("Filter by ") + label);
    setAccessibleDescription(QStringLiteral("Filter by ") + label);
    // InstantPopup opens the menu on any press, with no separate arrow area. The style sheet hides
    // Qt's own indicator, so only the SVG arrow shows.
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setLayoutDirection(Qt::RightToLeft); // the arrow after the label
    setIcon(SvgIcon::icon(QStringLiteral(":/svg/arrow_drop_down.svg"), QColor::fromRgba(0xFF212121)));
    setCursor(Qt::PointingHandCursor);
    setMenu(m_menu);
    // Sets the initial style sheet; without this call the chip would be unstyled until someone
    // highlights it.
    setHighlighted(false);
    setOptions({});
}

void FilterChip::setOptions(const QStringList &options)
{
    // QMenu::clear deletes the actions the menu owns, and their connections go with them, so old
    // entries can no longer call choose.
    m_menu->clear();
    QStringList all{QStringLiteral("All")};
    all += options;
    for (int i = 0; i < all.size(); ++i) {
        QAction *action = m_menu->addAction(all[i]);
        // The index is captured by value. For options {"A","B"}, "All" gives 0, "A" gives 1 and
        // "B" gives 2.
        connect(action, &QAction::triggered, this, [this, i] { choose(i); });
    }
}

// Reads back the action texts, so the leading "All" is included.
QStringList FilterChip::entries() const
{
    QStringList texts;
    for (const QAction *action : m_menu->actions())
        texts.append(action->text());
    return texts;
}

// The sheet replaces any earlier one in full. Only the background and the font weight differ
// between the two states.
void FilterChip::setHighlighted(bool on)
{
    m_highlighted = on;
    setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid #B2DFDB; border-radius: 16px;"
                                 " padding: 4px 10px; color: #212121; font-weight: %2; }"
                                 "QToolButton::menu-indicator { image: none; width: 0; }")
                      .arg(on ? QStringLiteral("#A6FFF8") : QStringLiteral("#E8FFFD"),
                           on ? QStringLiteral("bold") : QStringLiteral("normal")));
}

// Highlighting is left to the receiver of chosen; this method changes nothing on the chip.
void FilterChip::choose(int index)
{
    Q_EMIT chosen(index);
}

ActiveFilterChip::ActiveFilterChip(const QString &text, QWidget *parent)
    : QToolButton(parent)
{
    setText(text);
    // Named by the choice it shows; what a press does is its description.
    setAccessibleDescription(QStringLiteral("Remove ") + text);
    setToolTip(QStringLiteral("Remove"));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setLayoutDirection(Qt::RightToLeft);
    // Together with RightToLeft, this puts the close glyph after the text.
    setIcon(PaintedIcon::icon(Glyph::close, QColor::fromRgba(0xFF424242), 16));
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QToolButton { background: #E8FFFD; border: 1px solid #B2DFDB;"
                                 " border-radius: 14px; padding: 3px 8px; color: #212121; }"));
}
