/*
 * Places items left to right and wraps to a new line when the next item would pass the right edge.
 * One gap value separates items and lines. arrange() is the single pass for both measuring, from
 * heightForWidth, where it places nothing, and placing, from setGeometry. When m_alignRight is
 * set, each finished line is shifted so that its last item ends at the right edge. Hidden widgets
 * are skipped and take no room.
 */
#include "presentation/widgets/common/flow_layout.h"

#include <QWidget>

#include <algorithm>

FlowLayout::FlowLayout(QWidget *parent, int spacing)
    : QLayout(parent)
    , m_gap(spacing)
{
    // Margins start at zero; arrange() and minimumSize() still honour any margins set later.
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items, so each one left is taken out and deleted.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item) { m_items.append(item); }

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

// The minimum is the largest single item plus the margins, since any item can sit on a line by
// itself.
QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    // The current line's items and their places, shifted right when it ends.
    QList<std::pair<QLayoutItem *, QRect>> line;
    const auto placeLine = [&] {
        // x - m_gap is where the line's last item ends. Example: area right edge 199, items 50 and
        // 60 wide, gap 10: x is 130, the end is 120, and the shift is 200 - 120 = 80.
        const int shift = m_alignRight && !line.isEmpty() ? std::max(0, area.right() + 1 - (x - m_gap)) : 0;
        for (const auto &[item, place] : std::as_const(line))
            item->setGeometry(place.translated(shift, 0));
        line.clear();
    };
    for (QLayoutItem *item : m_items) {
        if (item->widget() && item->widget()->isHidden())
            continue;
        const QSize hint = item->sizeHint();
        // The x > area.x() test keeps the first item of a line from wrapping, even when it is
        // wider than the whole area.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            if (apply)
                placeLine();
            x = area.x();
            y += lineHeight + m_gap;
            lineHeight = 0;
        }
        if (apply)
            line.append({item, QRect(QPoint(x, y), QSize(std::min(hint.width(), std::max(area.width(), 0)), hint.height()))});
        x += hint.width() + m_gap;
        lineHeight = std::max(lineHeight, hint.height());
    }
    if (apply)
        placeLine();
    return y + lineHeight - rect.y() + m.bottom();
}
