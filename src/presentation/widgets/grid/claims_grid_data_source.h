#pragma once

#include "presentation/widgets/grid/claim_grid_row.h"
#include "presentation/widgets/grid/grid_column.h"

#include <QAbstractTableModel>
#include <QList>

#include <memory>
#include <vector>

// The model of a claims grid: the rows of one list, built once, of which
// it shows the narrowed ones. Sorting keeps a permutation of all rows by
// the sort column, so a new narrowing only walks it (no re-sort per
// keystroke), and the sort survives narrowing and new lists. A list big
// enough to hold the window is put in order on a worker: the view keeps
// the old order until the new one is ready, and the newest choice wins.
class ClaimsGridDataSource : public QAbstractTableModel {
    Q_OBJECT
public:
    // From this many rows a list is made ready, sorted and narrowed on a
    // worker: below it, the worker's round trip would only delay what the
    // GUI thread does within a frame.
    static constexpr qsizetype kOffThreadFrom = 2000;

    enum Role {
        ViewRole = Qt::UserRole + 1, // CellView of the column
        PillColorRole,               // the TAT pill's colour
        ProgressRole,                // the bar's share, 0 to 100
        TileColorRole,               // the action tile's colour (invalid: the default)
    };

    explicit ClaimsGridDataSource(QList<GridColumn> columns, QObject *parent = nullptr);

    // A new list and the indices of its rows to show, in the list's order.
    // The shown rows are matched to the old ones by claim number: rows that
    // went are removed and new ones inserted, a range per run, and rows
    // that draw differently are announced as changed, so the view keeps its
    // scroll position, current cell and selection (never a reset).
    void setRows(QList<ClaimGridRow> rows, QList<qsizetype> shown);

    // The same in two steps, for a list big enough to hold the window: the
    // matching runs on a worker, against a cheap copy of what the grid shows
    // now, and the GUI thread only takes the finished result.
    struct Basis {
        // Shared with the grid, never changed: the worker reads it only
        // through const access (a non-const one would copy every row while
        // the GUI thread fills their texts), and of a row only what it holds
        // from the start (claim number, values, record), never its texts.
        QList<ClaimGridRow> rows;
        std::vector<qsizetype> visible;
        QList<GridColumn> columns;
        // The sort chosen, which the new rows are put in.
        int sortColumn = -1;
        Qt::SortOrder sortOrder = Qt::AscendingOrder;
        quint64 generation = 0;
    };
    struct Prepared {
        QList<ClaimGridRow> rows;
        QList<qsizetype> shown;
        std::vector<qsizetype> order;
        std::vector<qsizetype> visible;
        // Where each shown old row stands among the new ones, and back (-1: none).
        std::vector<int> newPositionOfOld;
        std::vector<int> oldPositionOfNew;
        // Per new shown row that was shown before: whether it draws
        // differently (`unsure`: only its texts can tell, asked when taken).
        enum Change : char { same, changed, unsure };
        std::vector<Change> changes;
        int sortColumn = -1;
        Qt::SortOrder sortOrder = Qt::AscendingOrder;
        quint64 generation = 0;
    };
    Basis basis() const;
    // Safe on any thread; reads nothing of the grid but `basis`.
    static Prepared prepare(const Basis &basis, QList<ClaimGridRow> rows, QList<qsizetype> shown);
    // False, changing nothing, when the grid took another list, narrowing or
    // sort since its basis was copied: the list is then prepared again.
    bool take(Prepared prepared);
    // Another narrowing of the same rows.
    void setShown(QList<qsizetype> shown);

    const QList<ClaimGridRow> &rows() const { return m_rows; }
    // Counts the lists the grid took: work made ready for one list is
    // dropped once another is shown.
    quint64 rowsGeneration() const { return m_rowsGeneration; }
    const QList<GridColumn> &columns() const { return m_columns; }
    // The row shown at `row`; null outside.
    const ClaimGridRow *rowAt(int row) const;
    bool isSortable(int column) const;
    // Rows that can be selected (one at a time, by the view).
    void setSelectable(bool selectable) { m_selectable = selectable; }
    // The sort chosen last, as the header shows it (-1 while unsorted); a
    // big list may still be being put in that order.
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    // Whether the rows are not yet in the order chosen.
    bool isSorting() const { return m_sortColumn != m_orderColumn || m_sortOrder != m_orderOrder; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // A column that does not sort ("Actions") leaves the order as it is.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

Q_SIGNALS:
    // The sort chosen was put back to the order the rows are in (-1:
    // unsorted), as a big list's sort failed.
    void sortChosen(int column, Qt::SortOrder order);

private:
    // Puts a big list in the order chosen on a worker, unless one is at it.
    void startSorting();
    // Shows all rows in `order`, by `column` and `sortOrder`, in one layout change.
    void putInOrder(std::vector<qsizetype> order, int column, Qt::SortOrder sortOrder);
    void rebuildVisible();
    // All of `rows` by the sort column (empty while unsorted).
    static std::vector<qsizetype> orderOf(const QList<ClaimGridRow> &rows, const QList<GridColumn> &columns,
                                          int sortColumn, Qt::SortOrder sortOrder);
    // The shown rows in the sort order.
    static std::vector<qsizetype> visibleOf(qsizetype rowCount, const QList<qsizetype> &shown,
                                            const std::vector<qsizetype> &order);
    // Steps of `setRows`: the shown old rows that went, the order of those
    // that stay, the new ones, then the rows that changed.
    void removeGone(const std::vector<int> &newPositionOfOld);
    void reorderKept(const std::vector<int> &newPositionOfOld);
    void insertNew(const std::vector<qsizetype> &newVisible, const std::vector<int> &oldPositionOfNew,
                   qsizetype offset);

    // A row by its index in `m_visible`: while `take` runs, the old rows
    // come first, then the new ones.
    const ClaimGridRow &rowOf(qsizetype index) const;

    QList<GridColumn> m_columns;
    QList<ClaimGridRow> m_rows;
    // The old rows, only while `take` runs.
    QList<ClaimGridRow> m_previous;
    QList<qsizetype> m_shown;
    // All rows by the sort column (empty while unsorted).
    std::vector<qsizetype> m_order;
    // What the view shows, in the sort order.
    std::vector<qsizetype> m_visible;
    // The sort chosen, and the one `m_order` holds: they differ while a
    // big list is put in order on a worker.
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    int m_orderColumn = -1;
    Qt::SortOrder m_orderOrder = Qt::AscendingOrder;
    bool m_sortRunning = false;
    // The texts a big list was last sorted by, made on a worker: sorting by
    // that column again only orders them.
    struct SortTexts {
        int column = -1;
        quint64 rows = 0;
        std::shared_ptr<const std::vector<QString>> texts;
    };
    SortTexts m_sortTexts;
    bool m_selectable = false;
    // Counts every change of the rows, the narrowing or the sort.
    quint64 m_generation = 0;
    quint64 m_rowsGeneration = 0;
};
