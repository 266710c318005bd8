#pragma once

#include <QList>
#include <QTableView>
#include <QWidget>

#include <functional>
#include <map>
#include <utility>

class QLabel;
class SelectableDataText;

namespace comments_section {

// One cell of the comments grid: selectable text over the grid's own cell.
// It is opaque, so the grid's copy of the text below does not show through;
// so it draws the grid's current row and cell itself.
class CommentCell : public QWidget {
    Q_OBJECT
public:
    enum class Mark { none, currentRow, currentCell };
    using QWidget::QWidget;

    void setMark(Mark mark);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Mark m_mark = Mark::none;
};

// The comments grid: one stop in the Tab order, whose rows the arrow keys,
// Page Up/Down, Home and End walk, keeping the current row on the screen.
// Each cell's text can be selected and copied: the grid lays selectable
// cells over the rows near its view and moves them to the rows scrolled to,
// so a scroll step costs the same at the end of a long history as at its
// start. A selection, the focus and the current row belong to their
// comment, never to the cell that happens to show it; the focus rules look
// at the window's own focus, so they hold while another window is active.
class CommentsGrid : public QTableView {
    Q_OBJECT
public:
    // Where the comment of each row stands once the rows have changed, or
    // -1 when it is gone. A row that shows the same comment afterwards
    // answers its own number.
    using RowNow = std::function<int(int)>;

    explicit CommentsGrid(QWidget *parent = nullptr);

    // The model's rows change through `reset`: rows that show the same
    // comment keep their cells (with a selection and the focus in them), the
    // others are filled anew, and the current comment stays current where it
    // went, or, gone, leaves the first row in sight current.
    void changeRows(const RowNow &rowNow, const std::function<void()> &reset);

    // The selectable cell over `row` and `column`; null while that row is
    // not near the view.
    CommentCell *cellWidget(int row, int column) const;

    // The current row, for the page's scroll area: it shows it as it shows
    // a control that Tab reaches.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    void scrollContentsBy(int dx, int dy) override;
    void updateEditorGeometries() override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The selectable cells of one grid row, moved to whichever row is theirs.
    struct CellRow {
        int row = -1;
        QList<CommentCell *> cells;
        QList<SelectableDataText *> texts;
    };

    // Whether the window's focus is on the grid or one of its cells.
    bool focusWithin() const;
    // Whether the window's focus is on one of the cells.
    bool focusInCell() const;
    // Makes `index` current without scrolling: the user looks at it already.
    void setCurrentInPlace(const QModelIndex &index);
    // A current row out of sight becomes the first row in sight, so the keys
    // go on from what the user sees and nothing jumps.
    void keepCurrentInSight();
    int firstRowInSight() const;
    // The part of the view that the page around the grid shows.
    QRect viewShownOnPage() const;
    QRect rowRect(int row) const;
    // Scrolls the page around the grid the least that shows the whole
    // current row, as far as the grid itself shows it.
    void showCurrentOnPage();

    // Puts cells over the rows in view and the next, filled with their texts.
    void placeCells();
    void placeCellsOnce();
    CellRow &cellRow(qsizetype index);
    // Before `cells` show another row: a selection in them is kept for its
    // row, and a focus in them goes to the grid.
    void releaseCells(CellRow &cells);
    void giveFocusToGrid(const CellRow &cells);
    // Moves the window's focus from a cell to the grid; the cell's
    // selection stays (a text that loses the focus drops it).
    void takeFocusFromCell();
    // Shows the selection kept for the row `cells` now show, or none.
    void restoreSelections(CellRow &cells);
    // A selection begun in `text` is the grid's only one.
    void dropSelectionsBut(const QLabel *text);
    // The grid's current row and cell, drawn on the cells over them.
    void markCurrent();

    QList<CellRow> m_cellRows;
    // Selections in rows whose cells went to other rows, by row and column:
    // where the text starts and its length. A row shown again takes its
    // selection back from here.
    std::map<std::pair<int, int>, std::pair<int, int>> m_keptSelections;
    int m_rowsNearView = 0;
    bool m_placingCells = false;
    bool m_placeCellsAgain = false;
};

} // namespace comments_section
