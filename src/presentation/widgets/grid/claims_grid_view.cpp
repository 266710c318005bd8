/*
 * Draws and drives the claims grid: a table view with fixed-height rows, a hand-painted header,
 * and a delegate that paints each cell by the CellView the model gives under ViewRole. Text cells
 * go through the style's item drawing, while pills, progress bars and the action tile are painted
 * directly. A left release inside the action tile becomes the delegate's actionTriggered, which
 * the view passes on as detailsRequested with the row. Row clicks and Enter, Return or Space do
 * the same once rows open on click. Header clicks go to sortByColumn, which asks the data source
 * to sort and keeps the header's indicator in step with what the source reports.
 */
#include "presentation/widgets/grid/claims_grid_view.h"

#include "presentation/theme/svg_icon.h"
#include "presentation/widgets/grid/claim_grid_row.h"
#include "presentation/widgets/grid/claims_grid_data_source.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <utility>

namespace {
// The icon drawn in every action tile.
const QString viewIcon = QStringLiteral(":/svg/view.svg");

CellView viewOf(const QModelIndex &index)
{
    return static_cast<CellView>(index.data(ClaimsGridDataSource::ViewRole).toInt());
}

// Titles centred on one line and cut with an ellipsis, whatever the
// application's style sheet does to header sections.
class ClaimsGridHeader : public QHeaderView {
public:
    explicit ClaimsGridHeader(QWidget *parent)
        : QHeaderView(Qt::Horizontal, parent)
    {
    }

protected:
    // Paints the whole section itself, so the style sheet has no say over the title. 4 px are kept
    // free on each side, plus 12 px on the right for the arrow when this section is sorted; the
    // title is elided to what remains, so it never overlaps the arrow.
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        painter->save();
        painter->fillRect(rect, Qt::white);
        painter->setPen(QColor::fromRgba(0xFFBDBDBD));
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        QRect textRect = rect.adjusted(4, 0, -4, 0);
        // Only the section holding the indicator, and only while it is shown; the view hides it
        // while unsorted.
        const bool sorted = isSortIndicatorShown() && sortIndicatorSection() == logicalIndex;
        if (sorted)
            textRect.adjust(0, 0, -12, 0);
        painter->setFont(font());
        painter->setPen(QColor::fromRgba(0xFF212121));
        const QString title = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
        painter->drawText(textRect, Qt::AlignCenter, fontMetrics().elidedText(title, Qt::ElideRight, textRect.width()));
        if (sorted) {
            // A small triangle: up ascending, down descending.
            const QPointF c(textRect.right() + 7, rect.center().y());
            // Ascending gives d = -3: the base sits at y + 3 and the tip at y - 3, so it points
            // up. Descending flips both. The centre is 7 px past the text area, inside the 12 px
            // reserved.
            const qreal d = sortIndicatorOrder() == Qt::AscendingOrder ? -3 : 3;
            QPolygonF arrow{QPointF(c.x() - 4, c.y() - d), QPointF(c.x() + 4, c.y() - d), QPointF(c.x(), c.y() + d)};
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor::fromRgba(0xFF616161));
            painter->drawPolygon(arrow);
        }
        painter->restore();
    }
};
} // namespace

// The tile is an actionSize square centred in the cell. Painting, clicks and tooltips all use this
// one rectangle, so the hit area matches what is drawn.
QRect ClaimsGridDelegate::actionRect(const QRect &cell)
{
    QRect button(0, 0, actionSize, actionSize);
    button.moveCenter(cell.center());
    return button;
}

// Every kind of cell first gets the model's tint, the selection band and the line below the row.
// Then text kinds go to the style and the others are painted here.
void ClaimsGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const CellView view = viewOf(index);
    painter->save();
    const QVariant tint = index.data(Qt::BackgroundRole);
    if (tint.isValid())
        painter->fillRect(option.rect, tint.value<QColor>());
    // A selected row is one band, without gaps at the cells' insets.
    const bool selected = option.state & QStyle::State_Selected;
    if (selected) {
        QColor band = option.palette.color(QPalette::Highlight);
        // At 15% alpha the highlight lies over the tint without hiding it.
        band.setAlphaF(0.15f);
        painter->fillRect(option.rect, band);
    }
    // The line between rows.
    painter->setPen(QColor::fromRgba(0xFFE0E0E0));
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
    // The band and tint are already painted, so the style gets no background brush and no selected
    // or focus state; otherwise it would draw its own selection fill and focus frame on top.
    if (view == CellView::text || view == CellView::boldColoured) {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.backgroundBrush = Qt::NoBrush;
        opt.textElideMode = Qt::ElideRight;
        opt.state &= ~(QStyle::State_HasFocus | QStyle::State_Selected);
        opt.rect = option.rect.adjusted(4, 0, -4, 0);
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        return;
    }
    // The painters below change the font, pen, brush and render hints, so they run inside their
    // own save and restore.
    painter->save();
    const QString text = index.data(Qt::DisplayRole).toString();
    switch (view) {
    case CellView::pill:
        paintPill(painter, option.rect, text, index.data(ClaimsGridDataSource::PillColorRole).value<QColor>());
        break;
    case CellView::progress:
        paintProgress(painter, option.rect, index.data(ClaimsGridDataSource::ProgressRole).toInt(), text);
        break;
    case CellView::action:
        paintAction(painter, option, index.data(ClaimsGridDataSource::TileColorRole).value<QColor>());
        break;
    default:
        break;
    }
    painter->restore();
}

void ClaimsGridDelegate::paintPill(QPainter *painter, const QRect &cell, const QString &text, const QColor &color) const
{
    QFont font = painter->font();
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    painter->setFont(font);
    const QFontMetrics metrics(font);
    // The pill is the text width plus 12 px on each side, capped at the cell width less 8. For
    // example, 60 px of text in a 120 px cell gives min(112, 84) = 84.
    const int width = std::min(cell.width() - 8, metrics.horizontalAdvance(text) + 24);
    QRectF pill(0, 0, width, 24);
    pill.moveCenter(QRectF(cell).center());
    QColor fill = color;
    fill.setAlphaF(0.1f);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(color, 1));
    painter->setBrush(fill);
    // The half-pixel inset keeps the 1 px outline inside the rectangle. A radius of 12, half the
    // height of 24, rounds the ends fully.
    painter->drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter->setPen(color);
    painter->drawText(pill, Qt::AlignCenter, metrics.elidedText(text, Qt::ElideRight, width - 8));
}

void ClaimsGridDelegate::paintProgress(QPainter *painter, const QRect &cell, int progress, const QString &text) const
{
    const QFontMetrics metrics(painter->font());
    // Room is kept for "100%" whatever the value, so the bars in every row have the same length.
    const int textWidth = metrics.horizontalAdvance(QStringLiteral("100%"));
    const QRect area = cell.adjusted(8, 0, -8, 0);
    // The bar takes what is left after 8 px insets, the label and an 8 px gap, never below 0. A
    // 200 px cell with a 36 px label gives 184 - 36 - 8 = 140.
    const int barWidth = std::max(0, area.width() - textWidth - 8);
    const QRectF track(area.left(), area.center().y() - 4, barWidth, 8);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(GridColors::progressTrack());
    painter->drawRoundedRect(track, 4, 4);
    // The fill is progress/100 of the track; at 0 only the track is drawn.
    if (progress > 0) {
        QRectF fill = track;
        fill.setWidth(track.width() * progress / 100.0);
        painter->setBrush(GridColors::progressFill());
        painter->drawRoundedRect(fill, 4, 4);
    }
    painter->setPen(QColor::fromRgba(0xFF212121));
    const QRect label(static_cast<int>(track.right()) + 8, cell.top(), textWidth + 4, cell.height());
    painter->drawText(label, Qt::AlignVCenter | Qt::AlignLeft, text);
}

void ClaimsGridDelegate::paintAction(QPainter *painter, const QStyleOptionViewItem &option, const QColor &tile) const
{
    const QRect button = actionRect(option.rect);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    // The tile lights up only while the cell has the mouse and the cursor is inside the tile
    // itself. The cursor is read from the global position, since the option carries no mouse
    // position.
    const bool hover = option.state & QStyle::State_MouseOver && button.contains(
        option.widget ? option.widget->mapFromGlobal(QCursor::pos()) : QPoint());
    // An invalid tile colour means the default: a faint blue, made stronger on hover. A given
    // colour is darkened by 10% on hover.
    if (tile.isValid())
        painter->setBrush(hover ? tile.darker(110) : tile);
    else
        painter->setBrush(hover ? QColor::fromRgba(0x332196F3) : QColor::fromRgba(0x142196F3));
    painter->drawRoundedRect(button, 8, 8);
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(GridColors::progressFill(), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(button).adjusted(1, 1, -1, -1), 8, 8);
    }
    // Rendering the icon at the device's pixel ratio keeps it sharp on dense screens; the ratio is
    // 1 without a device.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QPixmap icon = SvgIcon::pixmap(viewIcon, QSize(22, 22), GridColors::progressFill(), ratio);
    QRect iconRect(0, 0, 22, 22);
    iconRect.moveCenter(button.center());
    painter->drawPixmap(iconRect, icon);
}

bool ClaimsGridDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    // Only a left release inside the tile triggers; returning true keeps the base class from
    // handling it too. Every other event goes to the base.
    if (viewOf(index) == CellView::action && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && actionRect(option.rect).contains(mouse->position().toPoint())) {
            Q_EMIT actionTriggered(index);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool ClaimsGridDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    // Over an action cell but outside its tile, any tooltip is hidden and the event consumed, so
    // only the tile itself shows one.
    if (event->type() == QEvent::ToolTip && viewOf(index) == CellView::action
        && !actionRect(option.rect).contains(event->pos())) {
        QToolTip::hideText();
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

ClaimsGridView::ClaimsGridView(QWidget *parent)
    : QTableView(parent)
    , m_delegate(new ClaimsGridDelegate(this))
{
    setItemDelegate(m_delegate);
    // Selection stays off until setRowsOpenOnClick turns it on.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    // Mouse tracking delivers moves without a button held, so the tile's hover state can follow
    // the cursor.
    setMouseTracking(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    QPalette colors = palette();
    colors.setColor(QPalette::Base, Qt::white);
    colors.setColor(QPalette::Text, QColor::fromRgba(0xFF212121));
    setPalette(colors);
    QFont cellFont = font();
    cellFont.setPixelSize(14);
    setFont(cellFont);

    QHeaderView *rows = verticalHeader();
    rows->setVisible(false);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Row heights are fixed at a default that setHeights can change; a minimum of 1 lets any small
    // height take effect.
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(60);

    // The custom header is installed first, so the settings below apply to it.
    setHorizontalHeader(new ClaimsGridHeader(this));
    QHeaderView *header = horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Stretch);
    header->setFixedHeight(50);
    header->setHighlightSections(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    header->setTextElideMode(Qt::ElideRight);
    QFont headerFont = cellFont;
    headerFont.setPixelSize(13);
    headerFont.setWeight(QFont::DemiBold);
    header->setFont(headerFont);
    // Sorting is driven from here rather than by the view's built-in sorting, which stays off.
    connect(header, &QHeaderView::sectionClicked, this, &ClaimsGridView::sortByColumn);
    connect(m_delegate, &ClaimsGridDelegate::actionTriggered, this,
            [this](const QModelIndex &index) { Q_EMIT detailsRequested(index.row()); });
}

void ClaimsGridView::setDataSource(ClaimsGridDataSource *source)
{
    m_source = source;
    setModel(source);
    connect(source, &ClaimsGridDataSource::sortChosen, this, [this](int column, Qt::SortOrder order) {
        // The source put its sort back to the order the rows are in; -1 hides the indicator.
        horizontalHeader()->setSortIndicatorShown(column >= 0);
        horizontalHeader()->setSortIndicator(column, order);
    });
}

void ClaimsGridView::setRowsOpenOnClick(bool open)
{
    // With opening on, clicks select whole single rows and emit detailsRequested. The connection
    // is kept so it is made only once, and std::exchange clears the handle when it is cut.
    setSelectionMode(open ? QAbstractItemView::SingleSelection : QAbstractItemView::NoSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    if (open && !m_openConnection)
        m_openConnection = connect(this, &QAbstractItemView::clicked, this,
                                   [this](const QModelIndex &index) { Q_EMIT detailsRequested(index.row()); });
    else if (!open && m_openConnection)
        disconnect(std::exchange(m_openConnection, {}));
}

void ClaimsGridView::setHeights(int row, int header)
{
    verticalHeader()->setDefaultSectionSize(row);
    horizontalHeader()->setFixedHeight(header);
}

// Clicking the column sorted ascending gives descending; any other click, including on a
// descending column, gives ascending.
void ClaimsGridView::sortByColumn(int column)
{
    if (!m_source)
        return;
    // An unsortable column leaves the sort alone, and the indicator is restored from the source.
    if (!m_source->isSortable(column)) {
        // The header moved its indicator on the click already: put it back.
        horizontalHeader()->setSortIndicatorShown(m_source->sortColumn() >= 0);
        horizontalHeader()->setSortIndicator(m_source->sortColumn(), m_source->sortOrder());
        return;
    }
    const Qt::SortOrder order = m_source->sortColumn() == column && m_source->sortOrder() == Qt::AscendingOrder
        ? Qt::DescendingOrder
        : Qt::AscendingOrder;
    m_source->sort(column, order);
    // The indicator shows the chosen sort at once, even while a big list is still being put in
    // order on a worker.
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(column, order);
}

void ClaimsGridView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    // Enter, Return and Space open the current row when rows open on click, or when the current
    // cell is an action tile. Other keys, such as the arrows, go to the table.
    const bool activates = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
        || event->key() == Qt::Key_Space;
    if (activates && current.isValid()
        && (m_openConnection
            || static_cast<CellView>(current.data(ClaimsGridDataSource::ViewRole).toInt()) == CellView::action)) {
        Q_EMIT detailsRequested(current.row());
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}
