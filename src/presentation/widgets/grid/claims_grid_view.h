#pragma once

#include <QStyledItemDelegate>
#include <QTableView>

class ClaimsGridDataSource;

// Paints the pill, the progress bar and the "View Details" button of a
// claims grid; no widget per row.
class ClaimsGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int actionSize = 38;
    // Where the action button of a cell lies.
    static QRect actionRect(const QRect &cell);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

Q_SIGNALS:
    void actionTriggered(const QModelIndex &index);

private:
    void paintPill(QPainter *painter, const QRect &cell, const QString &text, const QColor &color) const;
    void paintProgress(QPainter *painter, const QRect &cell, int progress, const QString &text) const;
    // `tile` invalid: the light blue tile.
    void paintAction(QPainter *painter, const QStyleOptionViewItem &option, const QColor &tile) const;
};

// The table of a claims grid: fixed row heights (60, header 50), columns
// sharing the width, lines between rows, no selection. A header click sorts
// by that column (again: the other way); the action column does not sort.
// The action opens on a click of its button, or Enter or Space on its cell.
class ClaimsGridView : public QTableView {
    Q_OBJECT
public:
    explicit ClaimsGridView(QWidget *parent = nullptr);

    void setDataSource(ClaimsGridDataSource *source);
    // Row and header heights (60 and 50 unless set).
    void setHeights(int row, int header);
    ClaimsGridDataSource *dataSource() const { return m_source; }
    // A click on any cell selects its row and asks for its details, as the
    // action does (for grids without an action column).
    void setRowsOpenOnClick(bool open);
    // What a header click does.
    void sortByColumn(int column);

Q_SIGNALS:
    // The action of the shown row `row`.
    void detailsRequested(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    ClaimsGridDataSource *m_source = nullptr;
    ClaimsGridDelegate *m_delegate;
    QMetaObject::Connection m_openConnection;
};
