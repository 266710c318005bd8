#pragma once

#include "presentation/widgets/grid/claim_grid_row.h"
#include "presentation/widgets/grid/grid_column.h"

#include <QAbstractTableModel>
#include <QList>

#include <vector>

// The model of a claims grid: the rows of one list, built once, of which
// it shows the narrowed ones. Sorting keeps a permutation of all rows by
// the sort column, so a new narrowing only walks it (no re-sort per
// keystroke), and the sort survives narrowing and new lists.
class ClaimsGridDataSource : public QAbstractTableModel {
    Q_OBJECT
public:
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
    // Another narrowing of the same rows.
    void setShown(QList<qsizetype> shown);

    const QList<ClaimGridRow> &rows() const { return m_rows; }
    const QList<GridColumn> &columns() const { return m_columns; }
    // The row shown at `row`; null outside.
    const ClaimGridRow *rowAt(int row) const;
    bool isSortable(int column) const;
    // Rows that can be selected (one at a time, by the view).
    void setSelectable(bool selectable) { m_selectable = selectable; }
    // -1 while unsorted.
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // A column that does not sort ("Actions") leaves the order as it is.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    void rebuildOrder();
    void rebuildVisible();
    // All of `rows` by the sort column (empty while unsorted).
    std::vector<qsizetype> orderOf(const QList<ClaimGridRow> &rows) const;
    // The shown rows in the sort order.
    static std::vector<qsizetype> visibleOf(qsizetype rowCount, const QList<qsizetype> &shown,
                                            const std::vector<qsizetype> &order);
    // Steps of `setRows`: the shown old rows that went, the order of those
    // that stay, the new ones, then the rows that changed.
    void removeGone(const std::vector<int> &newPositionOfOld);
    void reorderKept(const std::vector<int> &newPositionOfOld);
    void insertNew(const std::vector<qsizetype> &newVisible, const std::vector<int> &oldPositionOfNew,
                   qsizetype offset);

    QList<GridColumn> m_columns;
    QList<ClaimGridRow> m_rows;
    QList<qsizetype> m_shown;
    // All rows by the sort column (empty while unsorted).
    std::vector<qsizetype> m_order;
    // What the view shows, in the sort order.
    std::vector<qsizetype> m_visible;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_selectable = false;
};
