#include "presentation/widgets/grid/claims_grid_data_source.h"

#include "data/models/release_off_thread.h"

#include <QFont>

#include <algorithm>
#include <numeric>
#include <utility>

ClaimsGridDataSource::ClaimsGridDataSource(QList<GridColumn> columns, QObject *parent)
    : QAbstractTableModel(parent)
    , m_columns(std::move(columns))
{
}

void ClaimsGridDataSource::setRows(QList<ClaimGridRow> rows, QList<qsizetype> shown)
{
    beginResetModel();
    QList<ClaimGridRow> replaced = std::exchange(m_rows, std::move(rows));
    m_shown = std::move(shown);
    rebuildOrder();
    rebuildVisible();
    endResetModel();
    // Thousands of rows of texts take longer to free than a frame lasts.
    releaseOffThread(std::move(replaced));
}

void ClaimsGridDataSource::setShown(QList<qsizetype> shown)
{
    beginResetModel();
    m_shown = std::move(shown);
    rebuildVisible();
    endResetModel();
}

const ClaimGridRow *ClaimsGridDataSource::rowAt(int row) const
{
    if (row < 0 || static_cast<size_t>(row) >= m_visible.size())
        return nullptr;
    return &m_rows[m_visible[static_cast<size_t>(row)]];
}

bool ClaimsGridDataSource::isSortable(int column) const
{
    return column >= 0 && column < m_columns.size() && m_columns[column].sort != SortKind::none;
}

void ClaimsGridDataSource::rebuildOrder()
{
    m_order.clear();
    if (!isSortable(m_sortColumn))
        return;
    m_order.resize(static_cast<size_t>(m_rows.size()));
    std::iota(m_order.begin(), m_order.end(), qsizetype(0));
    const GridColumn &column = m_columns[m_sortColumn];
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    if (column.sort == SortKind::number && column.number) {
        std::vector<qint64> keys(m_order.size());
        for (size_t i = 0; i < keys.size(); ++i)
            keys[i] = column.number(m_rows[static_cast<qsizetype>(i)]);
        std::stable_sort(m_order.begin(), m_order.end(), [&](qsizetype a, qsizetype b) {
            const auto ka = keys[static_cast<size_t>(a)], kb = keys[static_cast<size_t>(b)];
            return descending ? kb < ka : ka < kb;
        });
    } else {
        const int c = m_sortColumn;
        std::vector<QString> keys(m_order.size());
        for (size_t i = 0; i < keys.size(); ++i)
            keys[i] = std::as_const(m_rows)[static_cast<qsizetype>(i)].cells().value(c);
        // QString's < compares UTF-16 code units: no locale rules.
        std::stable_sort(m_order.begin(), m_order.end(), [&](qsizetype a, qsizetype b) {
            const QString &ta = keys[static_cast<size_t>(a)];
            const QString &tb = keys[static_cast<size_t>(b)];
            return descending ? tb < ta : ta < tb;
        });
    }
}

void ClaimsGridDataSource::rebuildVisible()
{
    m_visible.clear();
    if (m_order.empty()) {
        m_visible.assign(m_shown.cbegin(), m_shown.cend());
        return;
    }
    std::vector<char> shown(static_cast<size_t>(m_rows.size()), 0);
    for (const qsizetype index : std::as_const(m_shown))
        shown[static_cast<size_t>(index)] = 1;
    m_visible.reserve(static_cast<size_t>(m_shown.size()));
    for (const qsizetype index : m_order) {
        if (shown[static_cast<size_t>(index)])
            m_visible.push_back(index);
    }
}

int ClaimsGridDataSource::rowCount(const QModelIndex &parent) const
{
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
    const ClaimGridRow &row = m_rows[m_visible[static_cast<size_t>(index.row())]];
    const GridColumn &column = m_columns[index.column()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        if (role == Qt::ToolTipRole && column.view != CellView::action)
            return {};
        return row.cells().value(index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column.alignment);
    case Qt::BackgroundRole:
        return row.tint.isValid() ? QVariant(row.tint) : QVariant();
    case Qt::ForegroundRole:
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
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<qsizetype> sources;
    sources.reserve(static_cast<size_t>(before.size()));
    for (const QModelIndex &index : before)
        sources.push_back(m_visible[static_cast<size_t>(index.row())]);
    m_sortColumn = column;
    m_sortOrder = order;
    rebuildOrder();
    rebuildVisible();
    // Persistent indices (the current cell) follow their rows.
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const auto it = std::find(m_visible.begin(), m_visible.end(), sources[static_cast<size_t>(i)]);
        after.append(index(static_cast<int>(it - m_visible.begin()), before[i].column()));
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
