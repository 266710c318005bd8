/*
 * Serves claim rows to a table view through a visible list of row indices: rows in list order or
 * in a sort order, narrowed to the shown indices. A new list goes through prepare, which matches
 * old and new shown rows by claim number and repeat count, then take, which applies the difference
 * as removals, at most one layout change, insertions and dataChanged runs, so the view keeps its
 * place. Sorts of big lists run on a worker. Changes of rows, shown set or order bump
 * m_generation, so a list prepared from an older state is refused, and a sort result for other
 * rows or another choice is started again.
 */
#include "presentation/widgets/grid/claims_grid_data_source.h"

#include "core/utils/logging.h"
#include "data/models/release_off_thread.h"
#include "data/services/read_off_thread.h"

#include <QFont>
#include <QHash>

#include <algorithm>
#include <numeric>
#include <utility>

ClaimsGridDataSource::ClaimsGridDataSource(QList<GridColumn> columns, QObject *parent)
    : QAbstractTableModel(parent)
    , m_columns(std::move(columns))
{
}

namespace {
// A shown row's identity across lists: its claim number and how many rows
// before it carry the same number (two claims may share one).
using RowKey = std::pair<QString, int>;

// Example: visible rows numbered A, B, A get keys (A,0), (B,0), (A,1), so repeated numbers still
// match one to one between lists, in visible order.
std::vector<RowKey> keysOf(const QList<ClaimGridRow> &rows, const std::vector<qsizetype> &visible)
{
    std::vector<RowKey> keys;
    keys.reserve(visible.size());
    QHash<QString, int> seen;
    for (const qsizetype index : visible) {
        const QString &number = rows[index].claimNo;
        keys.emplace_back(number, seen[number]++);
    }
    return keys;
}

// All rows' indices, stably ordered by their keys.
template <typename Key>
std::vector<qsizetype> orderByKeys(const std::vector<Key> &keys, Qt::SortOrder sortOrder)
{
    std::vector<qsizetype> order(keys.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    // Descending swaps the operands instead of negating the result, so equal keys keep their list
    // order in both directions.
    const bool descending = sortOrder == Qt::DescendingOrder;
    // QString's < compares UTF-16 code units: no locale rules.
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const Key &ka = keys[static_cast<size_t>(a)];
        const Key &kb = keys[static_cast<size_t>(b)];
        return descending ? kb < ka : ka < kb;
    });
    return order;
}

// The number sort reads only the column's number function, so it never makes texts.
std::vector<qint64> numberKeysOf(const QList<ClaimGridRow> &rows, const GridColumn &column)
{
    std::vector<qint64> keys(static_cast<size_t>(rows.size()));
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i] = column.number(rows[static_cast<qsizetype>(i)]);
    return keys;
}

// A big list's sort, made on a worker. The rows are the grid's, shared with
// the GUI thread, which fills their texts meanwhile: they are read through
// const access only, and their texts are made anew.
struct SortJob {
    QList<ClaimGridRow> rows;
    GridColumn column;
    int sortColumn = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    // Carried back in the result so a sort made for rows since replaced is spotted.
    quint64 rowsGeneration = 0;
    // That column's texts of these rows, when a sort made them before.
    std::shared_ptr<const std::vector<QString>> texts;
};
struct SortResult {
    std::vector<qsizetype> order;
    std::shared_ptr<const std::vector<QString>> texts;
    int sortColumn = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    quint64 rowsGeneration = 0;
};

SortResult sortOffThread(SortJob job)
{
    // A const reference, so reading the rows never detaches the list shared with the GUI thread.
    const QList<ClaimGridRow> &rows = job.rows;
    SortResult result;
    result.sortColumn = job.sortColumn;
    result.sortOrder = job.sortOrder;
    result.rowsGeneration = job.rowsGeneration;
    // Number columns sort without texts and send back none to cache.
    if (job.column.sort == SortKind::number && job.column.number) {
        result.order = orderByKeys(numberKeysOf(rows, job.column), job.sortOrder);
        return result;
    }
    // Texts from an earlier sort of this column and these rows are reused; otherwise each row's
    // cell is made anew, a missing column reading as an empty string.
    if (!job.texts) {
        std::vector<QString> texts(static_cast<size_t>(rows.size()));
        for (size_t i = 0; i < texts.size(); ++i)
            texts[i] = rows[static_cast<qsizetype>(i)].cellsMadeAnew().value(job.sortColumn);
        job.texts = std::make_shared<const std::vector<QString>>(std::move(texts));
    }
    result.order = orderByKeys(*job.texts, job.sortOrder);
    // The texts go back with the order so the GUI thread can keep them for the next sort of this
    // column.
    result.texts = std::move(job.texts);
    return result;
}
} // namespace

void ClaimsGridDataSource::setRows(QList<ClaimGridRow> rows, QList<qsizetype> shown)
{
    // Two statements: the basis shares the rows, and must be gone before
    // they change.
    Prepared prepared = prepare(basis(), std::move(rows), std::move(shown));
    // Nothing runs between the two calls, so the basis's generation still matches and take applies
    // the list.
    take(std::move(prepared));
}

ClaimsGridDataSource::Basis ClaimsGridDataSource::basis() const
{
    // prepare reads only this snapshot, not the members.
    return {m_rows, m_visible, m_columns, m_sortColumn, m_sortOrder, m_generation};
}

ClaimsGridDataSource::Prepared ClaimsGridDataSource::prepare(const Basis &basis, QList<ClaimGridRow> rows,
                                                             QList<qsizetype> shown)
{
    Prepared prepared;
    prepared.generation = basis.generation;
    prepared.sortColumn = basis.sortColumn;
    prepared.sortOrder = basis.sortOrder;
    // The new rows are this call's own: making their texts to sort them
    // fills caches nothing else reads yet.
    prepared.order = orderOf(rows, basis.columns, basis.sortColumn, basis.sortOrder);
    // Indices into the new rows, in sort order or, unsorted, in the order of shown.
    prepared.visible = visibleOf(rows.size(), shown, prepared.order);

    // Where each shown old row stands among the new ones, and back.
    const QList<ClaimGridRow> &oldRows = basis.rows;
    const QList<ClaimGridRow> &newRows = rows;
    const std::vector<RowKey> oldKeys = keysOf(oldRows, basis.visible);
    const std::vector<RowKey> newKeys = keysOf(newRows, prepared.visible);
    QHash<RowKey, int> newPositions;
    newPositions.reserve(static_cast<qsizetype>(newKeys.size()));
    for (size_t j = 0; j < newKeys.size(); ++j)
        newPositions.insert(newKeys[j], static_cast<int>(j));
    // -1 marks an old row that is gone and a new row that has no old one.
    prepared.newPositionOfOld.assign(oldKeys.size(), -1);
    prepared.oldPositionOfNew.assign(newKeys.size(), -1);
    // Unmatched new rows keep same as well; take inserts them and never reads their change.
    prepared.changes.assign(newKeys.size(), Prepared::same);
    for (size_t i = 0; i < oldKeys.size(); ++i) {
        const auto found = newPositions.constFind(oldKeys[i]);
        if (found == newPositions.cend())
            continue;
        const auto j = static_cast<size_t>(found.value());
        prepared.newPositionOfOld[i] = static_cast<int>(j);
        prepared.oldPositionOfNew[j] = static_cast<int>(i);
        const ClaimGridRow &old = oldRows[basis.visible[i]];
        const ClaimGridRow &now = newRows[prepared.visible[j]];
        // Differing values mark the row changed at once; equal values with records not known to
        // match leave it unsure, for take to settle by comparing texts.
        if (!old.showsSameValuesAs(now))
            prepared.changes[j] = Prepared::changed;
        else if (!old.knownToShowSameTextsAs(now))
            prepared.changes[j] = Prepared::unsure;
    }
    prepared.rows = std::move(rows);
    prepared.shown = std::move(shown);
    return prepared;
}

bool ClaimsGridDataSource::take(Prepared prepared)
{
    // A change of rows, shown set or sort since the basis was taken makes the preparation stale;
    // the current rows stay.
    if (prepared.generation != m_generation)
        return false;
    ++m_generation;
    // Tells cached sort texts and a running sort that the rows they were made from are gone.
    ++m_rowsGeneration;
    // The prepared order is the one now applied, which a failed sort falls back to.
    m_orderColumn = prepared.sortColumn;
    m_orderOrder = prepared.sortOrder;
    const std::vector<int> &oldPositionOfNew = prepared.oldPositionOfNew;
    std::vector<qsizetype> &newVisible = prepared.visible;

    // While the steps run, the old rows and the new ones sit side by side
    // (the new ones from `offset` on): a kept row still shows its old values
    // until it is announced as changed.
    m_previous = std::exchange(m_rows, std::move(prepared.rows));
    // rowOf reads indices below offset from m_previous and the rest from m_rows, so m_visible can
    // mix old and new rows during the steps.
    const qsizetype offset = m_previous.size();
    // Read before the removals change m_visible: for each matched new position, the old row it
    // showed, to compare later.
    std::vector<qsizetype> oldIndexOfNew(newVisible.size(), -1);
    for (size_t j = 0; j < newVisible.size(); ++j) {
        if (oldPositionOfNew[j] >= 0)
            oldIndexOfNew[j] = m_visible[static_cast<size_t>(oldPositionOfNew[j])];
    }
    // Gone rows leave first, then kept rows take their new relative order, then new rows go in at
    // their final places; each step tells the view.
    removeGone(prepared.newPositionOfOld);
    reorderKept(prepared.newPositionOfOld);
    insertNew(newVisible, oldPositionOfNew, offset);

    std::vector<char> changed(newVisible.size(), 0);
    for (size_t j = 0; j < newVisible.size(); ++j) {
        // Each row now points at its new data; only rows found changed are announced.
        m_visible[j] = offset + newVisible[j];
        if (oldIndexOfNew[j] < 0)
            continue;
        switch (prepared.changes[j]) {
        case Prepared::same: break;
        case Prepared::changed: changed[j] = 1; break;
        // showsSameAs may make texts of both rows; std::as_const keeps the QList subscripts const
        // so neither list detaches.
        case Prepared::unsure:
            changed[j] = !std::as_const(m_previous)[oldIndexOfNew[j]].showsSameAs(std::as_const(m_rows)[newVisible[j]]);
            break;
        }
    }
    const int lastColumn = static_cast<int>(m_columns.size()) - 1;
    // Consecutive changed rows go out as one dataChanged over all columns: changed 0,1,1,0,1 sends
    // rows 1 to 2, then row 4. With no columns nothing is sent.
    for (size_t j = 0; lastColumn >= 0 && j < changed.size();) {
        if (!changed[j]) {
            ++j;
            continue;
        }
        size_t end = j;
        while (end + 1 < changed.size() && changed[end + 1])
            ++end;
        Q_EMIT dataChanged(index(static_cast<int>(j), 0), index(static_cast<int>(end), lastColumn));
        j = end + 1;
    }

    // Only the new rows stay; the view sees the same rows at the same places.
    QList<ClaimGridRow> replaced = std::exchange(m_previous, {});
    m_shown = std::move(prepared.shown);
    m_order = std::move(prepared.order);
    // m_previous is empty now, so rowOf's offset drops to zero and the plain indices in newVisible
    // name the same rows the offset ones did; no signal is needed.
    m_visible = std::move(newVisible);
    // Thousands of rows of texts take longer to free than a frame lasts.
    releaseOffThread(std::move(replaced));
    // Cached sort texts belong to the replaced rows.
    if (m_sortTexts.texts)
        releaseOffThread(std::exchange(m_sortTexts, {}));
    return true;
}

void ClaimsGridDataSource::removeGone(const std::vector<int> &newPositionOfOld)
{
    // From the end, so the positions of the runs before stay as they were.
    for (int i = static_cast<int>(newPositionOfOld.size()) - 1; i >= 0;) {
        if (newPositionOfOld[static_cast<size_t>(i)] >= 0) {
            --i;
            continue;
        }
        // Example: newPositionOfOld 0,-1,-1,1,-1 removes row 4, then rows 1 to 2, leaving the two
        // kept rows.
        int first = i;
        while (first > 0 && newPositionOfOld[static_cast<size_t>(first - 1)] < 0)
            --first;
        beginRemoveRows({}, first, i);
        m_visible.erase(m_visible.begin() + first, m_visible.begin() + i + 1);
        endRemoveRows();
        i = first - 1;
    }
}

void ClaimsGridDataSource::reorderKept(const std::vector<int> &newPositionOfOld)
{
    // The kept rows' new positions, in their present order.
    std::vector<int> target;
    target.reserve(m_visible.size());
    // After the removals m_visible holds just the kept rows in old order, so target lines up with
    // it one to one.
    for (const int position : newPositionOfOld) {
        if (position >= 0)
            target.push_back(position);
    }
    // Kept rows already in ascending new positions need no move; the insertions alone bring them
    // to place.
    if (std::is_sorted(target.begin(), target.end()))
        return;
    // New values moved rows within the sort order: one layout change.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> byTarget(target.size());
    std::iota(byTarget.begin(), byTarget.end(), 0);
    // Example: target 2,0,3 gives byTarget 1,0,2 and placeOf 1,0,2: the row now first moves to
    // second.
    std::sort(byTarget.begin(), byTarget.end(), [&](int a, int b) { return target[static_cast<size_t>(a)] < target[static_cast<size_t>(b)]; });
    std::vector<int> placeOf(target.size());
    std::vector<qsizetype> reordered(m_visible.size());
    for (size_t k = 0; k < byTarget.size(); ++k) {
        placeOf[static_cast<size_t>(byTarget[k])] = static_cast<int>(k);
        reordered[k] = m_visible[static_cast<size_t>(byTarget[k])];
    }
    // endRemoveRows already invalidated the removed rows' persistent indices, so each one left is
    // on a kept row and moves with it.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &was : before)
        after.append(index(placeOf[static_cast<size_t>(was.row())], was.column()));
    m_visible = std::move(reordered);
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ClaimsGridDataSource::insertNew(const std::vector<qsizetype> &newVisible, const std::vector<int> &oldPositionOfNew,
                                     qsizetype offset)
{
    // Every row before a run is in place already, so a run goes in at its
    // final position.
    for (size_t j = 0; j < newVisible.size();) {
        if (oldPositionOfNew[j] >= 0) {
            ++j;
            continue;
        }
        size_t end = j;
        // A run is a stretch of consecutive new positions with no old row.
        while (end + 1 < newVisible.size() && oldPositionOfNew[end + 1] < 0)
            ++end;
        beginInsertRows({}, static_cast<int>(j), static_cast<int>(end));
        std::vector<qsizetype> run;
        run.reserve(end - j + 1);
        for (size_t k = j; k <= end; ++k)
            run.push_back(offset + newVisible[k]);
        m_visible.insert(m_visible.begin() + static_cast<std::ptrdiff_t>(j), run.begin(), run.end());
        endInsertRows();
        j = end + 1;
    }
}

void ClaimsGridDataSource::setShown(QList<qsizetype> shown)
{
    // A reset rather than row steps; the generation bump makes any list prepared before this shown
    // set stale.
    ++m_generation;
    beginResetModel();
    m_shown = std::move(shown);
    rebuildVisible();
    endResetModel();
}

const ClaimGridRow *ClaimsGridDataSource::rowAt(int row) const
{
    // Out of range gives null instead of touching m_visible.
    if (row < 0 || static_cast<size_t>(row) >= m_visible.size())
        return nullptr;
    return &rowOf(m_visible[static_cast<size_t>(row)]);
}

const ClaimGridRow &ClaimsGridDataSource::rowOf(qsizetype index) const
{
    const qsizetype previous = m_previous.size();
    return index < previous ? m_previous[index] : m_rows[index - previous];
}

bool ClaimsGridDataSource::isSortable(int column) const
{
    return column >= 0 && column < m_columns.size() && m_columns[column].sort != SortKind::none;
}

std::vector<qsizetype> ClaimsGridDataSource::orderOf(const QList<ClaimGridRow> &rows, const QList<GridColumn> &columns,
                                                     int sortColumn, Qt::SortOrder sortOrder)
{
    // An empty order means list order: visibleOf then keeps shown as given.
    if (sortColumn < 0 || sortColumn >= columns.size() || columns[sortColumn].sort == SortKind::none)
        return {};
    const GridColumn &column = columns[sortColumn];
    if (column.sort == SortKind::number && column.number)
        return orderByKeys(numberKeysOf(rows, column), sortOrder);
    std::vector<QString> keys(static_cast<size_t>(rows.size()));
    // Text sorts make each row's cells through its cache, so later displays reuse them.
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i] = rows[static_cast<qsizetype>(i)].cells().value(sortColumn);
    return orderByKeys(keys, sortOrder);
}

void ClaimsGridDataSource::rebuildVisible() { m_visible = visibleOf(m_rows.size(), m_shown, m_order); }

std::vector<qsizetype> ClaimsGridDataSource::visibleOf(qsizetype rowCount, const QList<qsizetype> &shown,
                                                       const std::vector<qsizetype> &order)
{
    if (order.empty())
        return std::vector<qsizetype>(shown.cbegin(), shown.cend());
    // Each index in shown must be below rowCount. Example: order 2,0,1 and shown 0,2 give visible
    // 2,0.
    std::vector<char> isShown(static_cast<size_t>(rowCount), 0);
    for (const qsizetype index : shown)
        isShown[static_cast<size_t>(index)] = 1;
    std::vector<qsizetype> visible;
    visible.reserve(static_cast<size_t>(shown.size()));
    for (const qsizetype index : order) {
        if (isShown[static_cast<size_t>(index)])
            visible.push_back(index);
    }
    return visible;
}

int ClaimsGridDataSource::rowCount(const QModelIndex &parent) const
{
    // A flat table: no item has children.
    return parent.isValid() ? 0 : static_cast<int>(m_visible.size());
}

int ClaimsGridDataSource::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant ClaimsGridDataSource::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ClaimGridRow &row = rowOf(m_visible[static_cast<size_t>(index.row())]);
    const GridColumn &column = m_columns[index.column()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        // The tooltip is given only on action columns; display and accessibility get the cell
        // text, made on first use.
        if (role == Qt::ToolTipRole && column.view != CellView::action)
            return {};
        return row.cells().value(index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column.alignment);
    case Qt::BackgroundRole:
        return row.tint.isValid() ? QVariant(row.tint) : QVariant();
    case Qt::ForegroundRole:
        // A row's accent overrides the column's colour on bold coloured cells.
        if (column.view == CellView::boldColoured && row.accent.isValid())
            return row.accent;
        if (column.view == CellView::boldColoured && column.color.isValid())
            return column.color;
        return {};
    case Qt::FontRole:
        if (column.view == CellView::boldColoured) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case ViewRole:
        return static_cast<int>(column.view);
    case PillColorRole:
        return row.pill;
    case ProgressRole:
        return row.progress;
    case TileColorRole:
        return column.view == CellView::action && column.color.isValid() ? QVariant(column.color) : QVariant();
    default:
        return {};
    }
}

QVariant ClaimsGridDataSource::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return m_columns[section].title;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

Qt::ItemFlags ClaimsGridDataSource::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return m_selectable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
}

void ClaimsGridDataSource::sort(int column, Qt::SortOrder order)
{
    if (!isSortable(column))
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    // Small lists sort at once on the GUI thread.
    if (m_rows.size() < kOffThreadFrom) {
        putInOrder(orderOf(m_rows, m_columns, column, order), column, order);
        return;
    }
    // Making every row's texts to sort by them holds the window for a
    // third of a second at 50,000 rows. A list made ready meanwhile for
    // the old choice is made ready again.
    ++m_generation;
    // The bump refuses a list prepared for the old choice, and the sort itself may start later if
    // one is running.
    startSorting();
}

void ClaimsGridDataSource::startSorting()
{
    // One sort runs at a time; a choice made meanwhile is picked up when the running one reports
    // back. Nothing starts while isSorting() is false or the column cannot sort.
    if (m_sortRunning || !isSorting() || !isSortable(m_sortColumn))
        return;
    m_sortRunning = true;
    SortJob job;
    // Copying shares the list, so the worker keeps these rows even if m_rows is replaced
    // meanwhile.
    job.rows = m_rows;
    job.column = m_columns[m_sortColumn];
    job.sortColumn = m_sortColumn;
    job.sortOrder = m_sortOrder;
    job.rowsGeneration = m_rowsGeneration;
    // Cached texts are reused only for the same column and the same rows generation.
    if (m_sortTexts.column == m_sortColumn && m_sortTexts.rows == m_rowsGeneration)
        job.texts = m_sortTexts.texts;
    // The column and order this sort started for, to tell on return whether a newer choice came.
    auto done = [this, column = m_sortColumn, order = m_sortOrder](std::optional<SortResult> result,
                                                                   const QString &failure) {
        m_sortRunning = false;
        if (!result) {
            qCWarning(lcUi).noquote() << "The claims could not be sorted: " + failure;
            // A newer choice waited for this one to end.
            if (column != m_sortColumn || order != m_sortOrder) {
                startSorting();
                return;
            }
            // The rows stay in the order they are in, and the header says so
            // again rather than promise an order they never take.
            m_sortColumn = m_orderColumn;
            m_sortOrder = m_orderOrder;
            // A list prepared against the wanted order is refused, and sortChosen lets the header
            // show the order in force.
            ++m_generation;
            Q_EMIT sortChosen(m_sortColumn, m_sortOrder);
            return;
        }
        // Texts are kept when made for the current rows even if the order is stale; different
        // cached texts are released off the thread.
        if (result->texts && result->rowsGeneration == m_rowsGeneration) {
            SortTexts made{result->sortColumn, result->rowsGeneration, std::move(result->texts)};
            if (m_sortTexts.texts && m_sortTexts.texts != made.texts)
                releaseOffThread(std::exchange(m_sortTexts, std::move(made)));
            else
                m_sortTexts = std::move(made);
        }
        // Another list, or another choice, came meanwhile: the newest wins.
        if (result->rowsGeneration != m_rowsGeneration || result->sortColumn != m_sortColumn
            || result->sortOrder != m_sortOrder) {
            startSorting();
            return;
        }
        putInOrder(std::move(result->order), result->sortColumn, result->sortOrder);
    };
    readOffThread(this, &sortOffThread, std::move(job), std::move(done));
}

void ClaimsGridDataSource::putInOrder(std::vector<qsizetype> order, int column, Qt::SortOrder sortOrder)
{
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // Each persistent index's row index, read before m_visible is rebuilt.
    std::vector<qsizetype> sources;
    sources.reserve(static_cast<size_t>(before.size()));
    for (const QModelIndex &index : before)
        sources.push_back(m_visible[static_cast<size_t>(index.row())]);
    // A list prepared against the old order would place rows wrongly, so it is refused.
    ++m_generation;
    m_orderColumn = column;
    m_orderOrder = sortOrder;
    m_order = std::move(order);
    rebuildVisible();
    // Persistent indices (the current cell) follow their rows.
    std::vector<int> positionOf;
    // positionOf is built only when some persistent index exists; each source is still visible, as
    // the shown set did not change.
    if (!before.isEmpty()) {
        positionOf.assign(static_cast<size_t>(m_rows.size()), -1);
        for (size_t i = 0; i < m_visible.size(); ++i)
            positionOf[static_cast<size_t>(m_visible[i])] = static_cast<int>(i);
    }
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(index(positionOf[static_cast<size_t>(sources[static_cast<size_t>(i)])], before[i].column()));
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
