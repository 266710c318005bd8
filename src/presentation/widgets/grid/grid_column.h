#pragma once

#include <QColor>
#include <Qt>
#include <QList>
#include <QString>

#include <functional>

struct ClaimGridRow;

// How a cell looks. Every view's text is also the cell's display text, so
// keyboards and screen readers get what the eye sees.
enum class CellView {
    text,         // one line, centred, cut with an ellipsis
    boldColoured, // like text, bold in the column's colour
    pill,         // the TAT pill: rounded, bordered, in the row's pill colour
    progress,     // a bar and the percentage
    action,       // the "View Details" icon button
};

// How a header click orders the rows: by the cell's text in code-unit order,
// by a number, or not at all.
enum class SortKind { text, number, none };

// One column of a claims grid, as data: the line tables list them.
struct GridColumn {
    QString title;
    QString key;
    SortKind sort = SortKind::text;
    CellView view = CellView::text;
    // The number a `number` column sorts by (the cell's value before it
    // became text). A worker asks it of rows the GUI thread shows: it reads
    // a row's values only, never its texts.
    std::function<qint64(const ClaimGridRow &)> number = {};
    // The colour of a `boldColoured` column; the tile of an `action` one
    // (invalid: a light blue tile).
    QColor color = {};
    // Where a text cell's text sits.
    Qt::Alignment alignment = Qt::AlignCenter;
};
