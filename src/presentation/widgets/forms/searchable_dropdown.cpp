/*
 * Builds a drop-down whose closed state is a push button and whose open state is a Qt::Popup
 * frame. The frame holds a search box, a list of matching entries and a "no data" label. Typing in
 * the search box refilters the list, either at once or after the single-shot timer when
 * searchDelay is positive. A click, activation or Enter calls choose(), which closes the popup,
 * stores the entry and emits itemChosen. One event filter on the button, the popup and the search
 * box turns Down/F4, Escape and Enter into open, close and choose. The popup's contents are
 * rebuilt by applySearch on every open, so setItems only refilters when the list is already
 * showing.
 */
#include "presentation/widgets/forms/searchable_dropdown.h"

#include "presentation/theme/app_theme.h"
#include "platform/clock.h"
#include "presentation/widgets/common/painted_icon.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

SearchableDropdown::SearchableDropdown(Options options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("searchableDropdownButton"));
    m_button->setAutoDefault(false);
    m_button->setMinimumHeight(40);
    // The hint property set in refreshButton drives the grey [hint="true"] rule. The large right
    // padding leaves room for the arrow drawn inside the button.
    m_button->setStyleSheet(QStringLiteral(
        "QPushButton { text-align: left; padding: 8px 32px 8px 12px; background: white; color: #212121;"
        " border: 1px solid #BDBDBD; border-radius: 8px; }"
        "QPushButton:focus { border: 1px solid #2196F3; }"
        "QPushButton[hint=\"true\"] { color: #757575; }"));
    auto *inside = new QHBoxLayout(m_button);
    inside->setContentsMargins(0, 0, 8, 0);
    inside->addStretch(1);
    m_arrow = new QLabel(m_button);
    m_arrow->setPixmap(PaintedIcon::pixmap(Glyph::arrowDown, AppColors::mutedText(), 20));
    // Clicks on the arrow pass through to the button, so the arrow opens the list too.
    m_arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    inside->addWidget(m_arrow);
    layout->addWidget(m_button);
    // Focusing the dropdown focuses its button, so a label buddy or a tab stop on the dropdown
    // lands on the button.
    setFocusProxy(m_button);
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (isPopupVisible())
            hidePopup();
        else
            showPopup();
    });
    m_button->installEventFilter(this);

    // Qt::Popup makes the frame a separate window that closes itself on an outside click. It is
    // owned by this widget, so it is deleted with it.
    m_popup = new QFrame(this, Qt::Popup);
    m_popup->setObjectName(QStringLiteral("searchableDropdownPopup"));
    m_popup->setFrameShape(QFrame::StyledPanel);
    m_popup->setStyleSheet(QStringLiteral("QFrame#searchableDropdownPopup { background: white; border: 1px solid #BDBDBD; border-radius: 4px; }"));
    m_popup->setMaximumHeight(m_options.maxPopupHeight);
    auto *column = new QVBoxLayout(m_popup);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(4);
    m_searchLabel = new QLabel(m_options.searchLabel, m_popup);
    AppTheme::textStyle(TextRole::labelMedium).applyTo(m_searchLabel);
    m_search = new QLineEdit(m_popup);
    m_search->setPlaceholderText(m_options.searchLabel);
    m_search->setAccessibleName(m_options.searchLabel);
    m_search->setClearButtonEnabled(false);
    m_searchLabel->setBuddy(m_search);
    column->addWidget(m_searchLabel);
    column->addWidget(m_search);
    m_list = new QListWidget(m_popup);
    // With no search label set, the list is announced by the hint text instead.
    m_list->setAccessibleName(m_options.searchLabel.isEmpty() ? m_options.hint : m_options.searchLabel);
    m_list->setUniformItemSizes(true);
    column->addWidget(m_list, 1);
    m_noData = new QLabel(QString::fromLatin1(kNoDataText), m_popup);
    m_noData->setAlignment(Qt::AlignCenter);
    m_noData->setMinimumHeight(48);
    AppTheme::textStyle(TextRole::bodyMedium).withColor(AppColors::mutedText()).applyTo(m_noData);
    m_noData->hide();
    column->addWidget(m_noData);
    m_popup->installEventFilter(this);
    m_search->installEventFilter(this);

    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    connect(m_searchTimer, &QTimer::timeout, this, &SearchableDropdown::applySearch);
    // textEdited fires only for user typing, so clearing the search in showPopup does not start
    // the timer. A delay of zero or less filters on every keystroke.
    connect(m_search, &QLineEdit::textEdited, this, [this] {
        if (m_options.searchDelay.count() <= 0) {
            applySearch();
            return;
        }
        // Restarting a running single-shot timer pushes the filter back, so the filter runs once,
        // one delay after the last keystroke.
        m_searchTimer->start(Clock::intervalMs(m_options.searchDelay));
    });
    // Both a click and an activation (Enter or double-click in the list) choose the item's text.
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { choose(item->text()); });
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { choose(item->text()); });

    // Shows the hint from the start, since nothing is selected yet.
    refreshButton();
}

void SearchableDropdown::setItems(const QStringList &items)
{
    m_items = items;
    // A closed popup is refiltered when it next opens, so the work is skipped here.
    if (isPopupVisible())
        applySearch();
}

void SearchableDropdown::setSelectedItem(const std::optional<QString> &item)
{
    m_selected = item;
    refreshButton();
}

void SearchableDropdown::setHint(const QString &hint)
{
    m_options.hint = hint;
    refreshButton();
}

QString SearchableDropdown::displayText() const { return m_selected ? *m_selected : m_options.hint; }

void SearchableDropdown::refreshButton()
{
    m_button->setText(displayText());
    // Hint styling is on exactly while nothing is selected.
    AppTheme::setStyleProperty(m_button, "hint", !m_selected.has_value());
}

void SearchableDropdown::showPopup()
{
    // Drops any pending search from the last opening, since the search is cleared and rerun just
    // below.
    m_searchTimer->stop();
    m_search->clear();
    // Filtering runs before placement because placePopup sizes the frame from the list's row
    // count.
    applySearch();
    placePopup();
    m_popup->show();
    m_search->setFocus(Qt::PopupFocusReason);
}

void SearchableDropdown::hidePopup()
{
    m_searchTimer->stop();
    if (m_popup->isVisible()) {
        m_popup->hide();
        // Hands focus back to the button so keyboard use continues on the field. When the popup is
        // already closed, focus is left where it is.
        m_button->setFocus(Qt::PopupFocusReason);
    }
}

bool SearchableDropdown::isPopupVisible() const { return m_popup->isVisible(); }

void SearchableDropdown::placePopup()
{
    // The popup is at least 220 wide even when the field is narrower.
    const int width = std::max(this->width(), 220);
    m_popup->setFixedWidth(width);
    const int rows = std::max<int>(1, static_cast<int>(m_list->count()));
    const int rowHeight = std::max(m_list->sizeHintForRow(0), 28);
    // Height covers the label, the search box, every row and 40 for margins and spacing, capped at
    // maxPopupHeight. For example, 5 rows at 28, a 16 label and a 30 search box want 16 + 30 + 140
    // + 40 = 226. An empty list still counts one row, where the no-data label sits.
    const int wanted = m_searchLabel->sizeHint().height() + m_search->sizeHint().height() + rows * rowHeight + 40;
    m_popup->resize(width, std::min(wanted, m_options.maxPopupHeight));
    QPoint below = mapToGlobal(QPoint(0, height()));
    if (const QScreen *screen = this->screen()) {
        const QRect available = screen->availableGeometry();
        // When the popup would run past the bottom of the screen's usable area, it opens above the
        // field instead, but never above the area's top edge.
        if (below.y() + m_popup->height() > available.bottom())
            below.setY(std::max(available.top(), mapToGlobal(QPoint(0, 0)).y() - m_popup->height()));
    }
    m_popup->move(below);
}

void SearchableDropdown::applySearch()
{
    const QString needle = m_search->text();
    m_list->clear();
    for (const QString &item : m_items) {
        // An empty search shows every entry. Otherwise it keeps case-insensitive substring
        // matches, so "ann" keeps "Joanna".
        if (needle.isEmpty() || item.contains(needle, Qt::CaseInsensitive))
            m_list->addItem(item);
    }
    const bool empty = m_list->count() == 0;
    // Exactly one of the list and the no-data label shows.
    m_list->setVisible(!empty);
    m_noData->setVisible(empty);
    if (!empty) {
        const QList<QListWidgetItem *> current = m_selected ? m_list->findItems(*m_selected, Qt::MatchExactly)
                                                            : QList<QListWidgetItem *>();
        // The chosen entry is made current when it survives the filter, otherwise the first row
        // is, so Enter always has a target.
        m_list->setCurrentItem(current.isEmpty() ? m_list->item(0) : current.first());
    }
}

QStringList SearchableDropdown::shownItems() const
{
    QStringList shown;
    // isVisibleTo reflects the list's own shown/hidden state inside the popup, so this works even
    // while the popup is closed. When the filter matched nothing, the result is empty.
    if (!m_list->isVisibleTo(m_popup))
        return shown;
    for (int i = 0; i < m_list->count(); ++i)
        shown << m_list->item(i)->text();
    return shown;
}

bool SearchableDropdown::showsNoData() const { return m_noData->isVisibleTo(m_popup); }

void SearchableDropdown::choose(const QString &item)
{
    // The popup closes before the signal fires, so a handler that opens another dialog sees the
    // dropdown already closed.
    hidePopup();
    m_selected = item;
    refreshButton();
    Q_EMIT itemChosen(item);
}

bool SearchableDropdown::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses are handled. Everything else goes on unchanged.
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (watched == m_button && (key->key() == Qt::Key_Down || key->key() == Qt::Key_F4)) {
        showPopup();
        return true;
    }
    if (watched == m_popup && key->key() == Qt::Key_Escape) {
        hidePopup();
        return true;
    }
    if (watched == m_search) {
        switch (key->key()) {
        case Qt::Key_Escape:
            hidePopup();
            return true;
        case Qt::Key_Down:
            // Down moves focus into a non-empty list, so the arrow keys then walk the rows.
            if (m_list->isVisible() && m_list->count() > 0) {
                m_list->setFocus(Qt::TabFocusReason);
                return true;
            }
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // A pending search runs first, so Enter picks from what was typed.
            if (m_searchTimer->isActive()) {
                m_searchTimer->stop();
                applySearch();
            }
            // Enter is swallowed even when nothing can be chosen, so it never reaches a default
            // button behind the popup.
            if (QListWidgetItem *current = m_list->currentItem(); current && m_list->isVisibleTo(m_popup))
                choose(current->text());
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
