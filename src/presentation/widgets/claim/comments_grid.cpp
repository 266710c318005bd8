#include "presentation/widgets/claim/comments_grid.h"

#include "presentation/theme/app_theme.h"
#include "presentation/widgets/common/selectable_text.h"
#include "presentation/widgets/common/tab_chain.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace comments_section {

namespace {

// Moves `bar` the least that brings the span from `low` to `high` (in the
// coordinates of a view `extent` long) into the view; where the span is
// longer than the view, its start shows.
void scrollLeast(QScrollBar *bar, int low, int high, int extent)
{
    int delta = 0;
    if (high >= extent)
        delta = high - extent + 1;
    if (low - delta < 0)
        delta = low;
    if (delta != 0)
        bar->setValue(bar->value() + delta);
}

} // namespace

// ---- a cell ----

void CommentCell::setMark(Mark mark)
{
    if (mark == m_mark)
        return;
    m_mark = mark;
    update();
}

void CommentCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_mark == Mark::none ? palette().color(backgroundRole()) : AppColors::paleTeal());
    if (m_mark == Mark::currentCell) {
        painter.setPen(QPen(AppColors::accentTeal(), 2));
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

// ---- the grid ----

CommentsGrid::CommentsGrid(QWidget *parent)
    : QTableView(parent)
{
    // Tab leaves the grid; it does not walk its cells.
    setTabKeyNavigation(false);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(400);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setShowGrid(false);
    setAccessibleName(QStringLiteral("Comments"));
    setStyleSheet(QStringLiteral("QTableView { border: none; } QTableView::item { border-bottom: 1px solid #E0E0E0; }"));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(70);
    horizontalHeader()->setFixedHeight(50);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    horizontalHeader()->setSectionsClickable(false);
}

void CommentsGrid::changeRows(const RowNow &rowNow, const std::function<void()> &reset)
{
    // What was kept for a row that now shows another comment is dropped, and
    // that row's cells are filled anew (their focus going to the grid), so no
    // selection or focus ever shows on another comment.
    for (auto kept = m_keptSelections.begin(); kept != m_keptSelections.end();) {
        const int row = kept->first.first;
        kept = rowNow(row) == row ? std::next(kept) : m_keptSelections.erase(kept);
    }
    for (CellRow &cells : m_cellRows) {
        if (cells.row >= 0 && rowNow(cells.row) != cells.row) {
            giveFocusToGrid(cells);
            cells.row = -1;
        }
    }
    const QModelIndex current = currentIndex();
    const int currentRow = current.isValid() ? rowNow(current.row()) : -1;
    const int currentColumn = current.isValid() ? current.column() : 0;

    reset();
    placeCells();
    if (currentRow >= 0 && currentRow < model()->rowCount())
        setCurrentInPlace(model()->index(currentRow, currentColumn));
    else if (focusWithin())
        keepCurrentInSight();
}

CommentCell *CommentsGrid::cellWidget(int row, int column) const
{
    for (const CellRow &cells : m_cellRows) {
        if (cells.row == row && column >= 0 && column < cells.cells.size() && !cells.cells.at(column)->isHidden())
            return cells.cells.at(column);
    }
    return nullptr;
}

QVariant CommentsGrid::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // The item view answers in its view's coordinates; a scroll area asks
    // in the grid's own.
    if (query == Qt::ImCursorRectangle && currentIndex().isValid()) {
        const QRect shown = rowRect(currentIndex().row()).intersected(viewport()->rect());
        if (!shown.isEmpty())
            return shown.translated(viewport()->pos());
    }
    return QTableView::inputMethodQuery(query);
}

bool CommentsGrid::focusWithin() const
{
    const QWidget *focus = window()->focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

bool CommentsGrid::focusInCell() const
{
    const QWidget *focus = window()->focusWidget();
    return focus && focus != viewport() && viewport()->isAncestorOf(focus);
}

void CommentsGrid::setCurrentInPlace(const QModelIndex &index)
{
    const bool scrolls = hasAutoScroll();
    setAutoScroll(false);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    setAutoScroll(scrolls);
}

void CommentsGrid::keepCurrentInSight()
{
    const QModelIndex current = currentIndex();
    if (current.isValid()) {
        const QRect shown = rowRect(current.row());
        if (shown.top() >= 0 && shown.bottom() < viewport()->height())
            return;
    }
    const int row = firstRowInSight();
    if (row >= 0)
        setCurrentInPlace(model()->index(row, current.isValid() ? current.column() : 0));
}

int CommentsGrid::firstRowInSight() const
{
    // The first row wholly in the grid's view; where the page shows part of
    // the grid only, the first of those that the page shows whole.
    const int first = rowAt(0);
    if (first < 0)
        return -1;
    const QRect onPage = viewShownOnPage();
    int inView = -1;
    for (int row = first; row < model()->rowCount(); ++row) {
        const QRect rect = rowRect(row);
        if (rect.top() >= viewport()->height())
            break;
        if (rect.top() < 0 || rect.bottom() >= viewport()->height())
            continue;
        if (inView < 0)
            inView = row;
        if (rect.top() >= onPage.top() && rect.bottom() <= onPage.bottom())
            return row;
    }
    return inView >= 0 ? inView : first;
}

QRect CommentsGrid::viewShownOnPage() const
{
    QRect shown = viewport()->rect();
    for (const QWidget *outer = viewport()->parentWidget(); outer; outer = outer->parentWidget()) {
        shown &= QRect(viewport()->mapFrom(outer, QPoint(0, 0)), outer->size());
        if (outer->isWindow())
            break;
    }
    return shown;
}

QRect CommentsGrid::rowRect(int row) const
{
    return QRect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row));
}

void CommentsGrid::showCurrentOnPage()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    // Only what the grid shows of the row: the grid's own scrolling decides
    // whether it is in its view.
    const QRect row = rowRect(current.row()).intersected(viewport()->rect());
    const QRect cell = visualRect(current).intersected(viewport()->rect());
    if (row.isEmpty())
        return;
    for (QWidget *outer = parentWidget(); outer && !outer->isWindow(); outer = outer->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(outer);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(this))
            continue;
        QWidget *view = area->viewport();
        const QPoint rowAt = viewport()->mapTo(view, row.topLeft());
        scrollLeast(area->verticalScrollBar(), rowAt.y(), rowAt.y() + row.height() - 1, view->height());
        if (!cell.isEmpty()) {
            const QPoint cellAt = viewport()->mapTo(view, cell.topLeft());
            scrollLeast(area->horizontalScrollBar(), cellAt.x(), cellAt.x() + cell.width() - 1, view->width());
        }
    }
}

void CommentsGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    placeCells();
}

void CommentsGrid::updateEditorGeometries()
{
    QTableView::updateEditorGeometries();
    placeCells();
}

void CommentsGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    markCurrent();
    if (focusWithin())
        showCurrentOnPage();
}

void CommentsGrid::focusInEvent(QFocusEvent *event)
{
    // The item view makes its first cell current when none is; the grid
    // goes on from the first row the user sees instead, so nothing jumps.
    if (!currentIndex().isValid() && event->reason() != Qt::MouseFocusReason) {
        if (const int row = firstRowInSight(); row >= 0)
            setCurrentInPlace(model()->index(row, 0));
    }
    QTableView::focusInEvent(event);
    // Tabbed into, the grid goes on from a row in sight, and the page shows
    // it whole. Given the focus by a clicked cell that went away, it keeps
    // that cell's comment as its current one, in sight or not.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) {
        keepCurrentInSight();
        showCurrentOnPage();
    }
    markCurrent();
}

void CommentsGrid::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    markCurrent();
}

QModelIndex CommentsGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // Home and End go to the first and the last comment, as Page Up and
    // Page Down go by a view of them: the grid is read by rows.
    const int rows = model() ? model()->rowCount() : 0;
    if ((action == MoveHome || action == MoveEnd) && rows > 0) {
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        return model()->index(action == MoveHome ? 0 : rows - 1, column);
    }
    return QTableView::moveCursor(action, modifiers);
}

void CommentsGrid::keyPressEvent(QKeyEvent *event)
{
    // A key a clicked cell does not use moves the grid from that cell on.
    if (focusInCell()) {
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End: takeFocusFromCell(); break;
        default: break;
        }
    }
    QTableView::keyPressEvent(event);
}

bool CommentsGrid::focusNextPrevChild(bool next)
{
    // Shift+Tab from a clicked cell leaves the grid as Tab does, rather than
    // stopping on the grid the cell stands in.
    if (next || !focusInCell())
        return QTableView::focusNextPrevChild(next);
    setFocusPolicy(Qt::ClickFocus);
    const bool moved = QTableView::focusNextPrevChild(next);
    setFocusPolicy(Qt::StrongFocus);
    return moved;
}

bool CommentsGrid::eventFilter(QObject *watched, QEvent *event)
{
    const bool pressed = event->type() == QEvent::MouseButtonPress;
    if (pressed || event->type() == QEvent::FocusIn) {
        for (const CellRow &cells : std::as_const(m_cellRows)) {
            const auto found = std::find(cells.texts.cbegin(), cells.texts.cend(), watched);
            if (found == cells.texts.cend() || cells.row < 0)
                continue;
            const int column = int(found - cells.texts.cbegin());
            // A press begins a selection: the grid's only one.
            if (pressed)
                dropSelectionsBut(*found);
            // A clicked cell becomes the grid's current one: the keys go on
            // from it.
            else
                setCurrentInPlace(model()->index(cells.row, column));
            break;
        }
    }
    return QTableView::eventFilter(watched, event);
}

void CommentsGrid::placeCells()
{
    // Making and showing cells can make the grid lay itself out and call
    // back: that call is taken once this one is done.
    if (m_placingCells) {
        m_placeCellsAgain = true;
        return;
    }
    if (!model())
        return;
    m_placingCells = true;
    // A few passes at most: a grid that keeps calling back is placed again
    // on its next layout anyway.
    for (int pass = 0; pass < 3 && (pass == 0 || m_placeCellsAgain); ++pass) {
        m_placeCellsAgain = false;
        placeCellsOnce();
    }
    m_placingCells = false;
}

void CommentsGrid::placeCellsOnce()
{
    // The grid's height bounds the rows in view; row r always has set
    // r mod (rows near the view).
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    const int nearView = height() / rowHeight + 2;
    if (nearView > m_rowsNearView) {
        // Rows are spread over more sets of cells: each set is filled anew.
        m_rowsNearView = nearView;
        for (CellRow &cells : m_cellRows) {
            releaseCells(cells);
            cells.row = -1;
        }
    }
    const int first = std::max(0, rowAt(0));
    const int end = std::min(model()->rowCount(), first + m_rowsNearView);
    const QRect view = viewport()->rect();
    for (int row = first; row < end; ++row) {
        CellRow &cells = cellRow(row % m_rowsNearView);
        if (cells.row != row) {
            releaseCells(cells);
            cells.row = row;
            for (int column = 0; column < cells.cells.size(); ++column)
                cells.texts.at(column)->setSelectableText(model()->index(row, column).data().toString());
            restoreSelections(cells);
        }
        for (int column = 0; column < cells.cells.size(); ++column) {
            QWidget *cell = cells.cells.at(column);
            cell->setGeometry(visualRect(model()->index(row, column)));
            cell->show();
        }
        // A focused cell scrolled out of sight gives the focus to the grid:
        // keys and screen readers stay with what is shown.
        if (!cells.cells.isEmpty() && !view.intersects(cells.cells.first()->geometry()))
            giveFocusToGrid(cells);
    }
    // A set whose row is away keeps its texts and selections for when the
    // row comes back, but not the focus.
    for (const CellRow &cells : std::as_const(m_cellRows)) {
        if (cells.row < first || cells.row >= end) {
            giveFocusToGrid(cells);
            for (QWidget *cell : cells.cells)
                cell->hide();
        }
    }
    markCurrent();
}

CommentsGrid::CellRow &CommentsGrid::cellRow(qsizetype index)
{
    const TextStyle style = AppTheme::textStyle(TextRole::bodySmall).withSize(12);
    while (m_cellRows.size() <= index) {
        CellRow made;
        for (int column = 0; column < model()->columnCount(); ++column) {
            QWidget *before = viewport();
            if (!made.cells.isEmpty())
                before = made.cells.last();
            else if (!m_cellRows.isEmpty())
                before = m_cellRows.last().cells.last();
            auto *cell = new CommentCell(viewport());
            auto *layout = new QVBoxLayout(cell);
            layout->setContentsMargins(8, 8, 8, 8);
            auto *text = new SelectableDataText(QString(), style, 2, cell);
            text->setAlignment(Qt::AlignCenter);
            text->installEventFilter(this);
            layout->addWidget(text);
            // Within the grid in the focus chain, after the cells made before
            // it, not after the window's other parts: Tab from a clicked cell
            // goes on to what follows the grid.
            TabChain::placeAfter(before, cell);
            made.cells.append(cell);
            made.texts.append(text);
        }
        m_cellRows.append(std::move(made));
    }
    return m_cellRows[index];
}

void CommentsGrid::releaseCells(CellRow &cells)
{
    for (int column = 0; cells.row >= 0 && column < cells.texts.size(); ++column) {
        const QLabel *text = cells.texts.at(column);
        if (text->hasSelectedText())
            m_keptSelections[{cells.row, column}] = {text->selectionStart(), int(text->selectedText().size())};
    }
    giveFocusToGrid(cells);
}

void CommentsGrid::giveFocusToGrid(const CellRow &cells)
{
    const QWidget *focus = window()->focusWidget();
    for (const CommentCell *cell : cells.cells) {
        if (cell->isAncestorOf(focus)) {
            takeFocusFromCell();
            return;
        }
    }
}

void CommentsGrid::takeFocusFromCell()
{
    auto *text = qobject_cast<QLabel *>(window()->focusWidget());
    const bool selected = text && text->hasSelectedText();
    const int start = selected ? text->selectionStart() : 0;
    const int length = selected ? int(text->selectedText().size()) : 0;
    // In a window that is not the active one this makes the grid the
    // window's focus, which it gets back when the window is active again.
    setFocus(Qt::OtherFocusReason);
    if (selected)
        text->setSelection(start, length);
}

void CommentsGrid::restoreSelections(CellRow &cells)
{
    for (int column = 0; column < cells.texts.size(); ++column) {
        QLabel *text = cells.texts.at(column);
        const auto kept = m_keptSelections.find({cells.row, column});
        if (kept != m_keptSelections.end()) {
            // The text holds it again, until its cells go elsewhere.
            text->setSelection(kept->second.first, kept->second.second);
            m_keptSelections.erase(kept);
        } else if (text->hasSelectedText()) {
            text->setSelection(0, 0); // an equal text keeps its selection: it is another row's
        }
    }
}

void CommentsGrid::dropSelectionsBut(const QLabel *text)
{
    m_keptSelections.clear();
    for (const CellRow &cells : std::as_const(m_cellRows)) {
        for (SelectableDataText *other : cells.texts) {
            if (other != text && other->hasSelectedText())
                other->setSelection(0, 0);
        }
    }
}

void CommentsGrid::markCurrent()
{
    const QModelIndex current = currentIndex();
    const bool shown = hasFocus() && current.isValid();
    for (const CellRow &cells : std::as_const(m_cellRows)) {
        for (int column = 0; column < cells.cells.size(); ++column) {
            CommentCell::Mark mark = CommentCell::Mark::none;
            if (shown && cells.row == current.row())
                mark = column == current.column() ? CommentCell::Mark::currentCell : CommentCell::Mark::currentRow;
            cells.cells.at(column)->setMark(mark);
        }
    }
}

} // namespace comments_section
