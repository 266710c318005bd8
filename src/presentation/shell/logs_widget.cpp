/*
 * Shows the activity log of one line of business as a fixed-width panel: a header with refresh, a
 * search field, and a stack that switches between loading, error, empty and list pages. The panel
 * uses a LogsBloc it is given or one found through AppScope. It renders on each stateChanged and
 * forwards search text and refresh clicks to the bloc. Cards for the filtered rows are built
 * lazily: appendCards() adds a batch, fillViewSoon() posts a check for after layout, and
 * fillView() adds more while the built cards end less than a page below the visible area.
 * installInSideBar() registers this panel as the side bar's logs factory.
 */
#include "presentation/shell/logs_widget.h"

#include "presentation/navigation/app_scope.h"
#include "core/exceptions/text_exception.h"
#include "presentation/theme/app_theme.h"
#include "presentation/theme/container_style.h"
#include "presentation/theme/svg_icon.h"
#include "core/utils/date_time_utils.h"
#include "platform/clipboard.h"
#include "presentation/cubits/claim_logs/logs_bloc.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/widgets/common/selectable_text.h"
#include "presentation/shell/app_side_bar.h"

#include <QAction>
#include <QLayout>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {
const QString kLogsIcon = QStringLiteral(":/svg/logs.svg");
const QString kRefreshIcon = QStringLiteral(":/svg/refresh.svg");
const QString kCopyIcon = QStringLiteral(":/svg/copy.svg");

QColor paleOrange() { return QColor::fromRgba(0xFFFFF3E0); }
QColor orange() { return AppColors::accentOrange(); }
QColor mutedTextColor()
{
    // onSurface at 70% opacity, used for times and other secondary card text.
    QColor c = AppColors::onSurface();
    c.setAlphaF(0.7f);
    return c;
}

enum class Glyph { search, clear, error };

// The two small field icons are drawn here: they are plain shapes.
QIcon glyphIcon(Glyph glyph, const QColor &color)
{
    // Drawn on a 36 px canvas that is marked with device pixel ratio 1.5, so the icon is 24
    // logical pixels. The 3.2 px pen comes out at about 2.1 logical px.
    QPixmap pixmap(QSize(36, 36));
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 3.2, Qt::SolidLine, Qt::RoundCap));
    if (glyph == Glyph::search) {
        p.drawEllipse(QRectF(7, 7, 16, 16));
        p.drawLine(QPointF(21, 21), QPointF(29, 29));
    } else if (glyph == Glyph::error) {
        p.drawEllipse(QRectF(3, 3, 30, 30));
        p.drawLine(QPointF(18, 10), QPointF(18, 20));
        p.drawPoint(QPointF(18, 26));
    } else {
        p.drawLine(QPointF(10, 10), QPointF(26, 26));
        p.drawLine(QPointF(26, 10), QPointF(10, 26));
    }
    p.end();
    pixmap.setDevicePixelRatio(1.5);
    return QIcon(pixmap);
}

// Equal stretches above and below put the widgets in the vertical middle, each also centred
// horizontally. Through the layout, the page owns them.
QWidget *centred(std::initializer_list<QWidget *> widgets, int spacing = 8)
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setSpacing(spacing);
    column->addStretch();
    for (QWidget *w : widgets)
        column->addWidget(w, 0, Qt::AlignHCenter);
    column->addStretch();
    return page;
}

// The first line of a card: the claim number with its copy button at the
// left, the time at the right end. When the panel is too narrow for both,
// the time moves to a second line (still at the right) instead of running
// past the card's edge, under the list's scroll bar.
class ClaimLineLayout : public QLayout {
public:
    // Expects exactly two items, lead then time. With fewer, both size hints are empty and
    // arrange() returns 0.
    ClaimLineLayout(QWidget *lead, QWidget *time)
    {
        setContentsMargins(0, 0, 0, 0);
        addWidget(lead);
        addWidget(time);
    }
    ~ClaimLineLayout() override
    {
        // Deletes only the layout items. The wrapped widgets are children of the card and are
        // destroyed with it.
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem *item) override { m_items.append(item); }
    int count() const override { return static_cast<int>(m_items.size()); }
    // QList::value() returns nullptr for an out-of-range index, which is what QLayout expects from
    // itemAt().
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override
    {
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }
    // Expanding horizontally makes the line take the card's full width, so the time can sit at its
    // right edge.
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    // Height depends on width because a narrow card moves the time onto a second line.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override
    {
        if (m_items.size() < 2)
            return {};
        const QSize lead = m_items[0]->sizeHint();
        const QSize time = m_items[1]->sizeHint();
        return {lead.width() + kGap + time.width(), std::max(lead.height(), time.height())};
    }
    QSize minimumSize() const override
    {
        if (m_items.size() < 2)
            return {};
        const QSize lead = m_items[0]->minimumSize();
        const QSize time = m_items[1]->minimumSize();
        // The minimum width is the wider item, not the sum, because the stacked arrangement fits
        // in that.
        return {std::max(lead.width(), time.width()), std::max(lead.height(), time.height())};
    }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }

private:
    static constexpr int kGap = 8;

    // Places the two items in `rect` (when `apply`); the height they take.
    int arrange(const QRect &rect, bool apply) const
    {
        // Each item is clamped to the available width. They share one row when lead + 8 + time
        // fits, both vertically centred in the taller one's height; otherwise the time goes
        // right-aligned 4 px below. For example, with a lead of 120×20 and a time of 90×16, 200 px
        // gives 120 + 8 + 90 = 218 > 200, so the height is 20 + 4 + 16 = 40. At 240 px they share
        // one 20 px row, with the time 150 px from the left.
        if (m_items.size() < 2)
            return 0;
        QLayoutItem *lead = m_items[0];
        QLayoutItem *time = m_items[1];
        const QSize leadSize(std::min(lead->sizeHint().width(), rect.width()), lead->sizeHint().height());
        const QSize timeSize(std::min(time->sizeHint().width(), rect.width()), time->sizeHint().height());
        if (leadSize.width() + kGap + timeSize.width() <= rect.width()) {
            const int height = std::max(leadSize.height(), timeSize.height());
            if (apply) {
                lead->setGeometry(QRect(QPoint(rect.left(), rect.top() + (height - leadSize.height()) / 2), leadSize));
                // rect.right() + 1 is the first x past the rect, so the time's right edge meets
                // the rect's right edge.
                time->setGeometry(QRect(QPoint(rect.right() + 1 - timeSize.width(),
                                               rect.top() + (height - timeSize.height()) / 2),
                                        timeSize));
            }
            return height;
        }
        if (apply) {
            lead->setGeometry(QRect(rect.topLeft(), leadSize));
            time->setGeometry(QRect(QPoint(rect.right() + 1 - timeSize.width(), rect.top() + leadSize.height() + 4),
                                    timeSize));
        }
        return leadSize.height() + 4 + timeSize.height();
    }

    QList<QLayoutItem *> m_items;
};

// Wrapped text that may be narrower than its longest word, keeping its
// height for the width it gets.
QSizePolicy shrinkingWrappedText()
{
    // Ignored horizontally lets the layout give the label less than its longest word.
    // Height-for-width keeps the wrapped height right for whatever width it ends up with.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred, QSizePolicy::Label);
    policy.setHeightForWidth(true);
    return policy;
}

AppSideBar::LogsPanelFactory panelFactory()
{
    // The panel is built without a bloc; it finds one through AppScope once it is parented or
    // shown.
    return [](ClaimTypes type) -> QWidget * { return new LogsWidget(type); };
}
} // namespace

LogsWidget::LogsWidget(ClaimTypes claimType, LogsBloc *bloc, QWidget *parent)
    : QWidget(parent)
    , m_claimType(claimType)
{
    setObjectName(QStringLiteral("logsPanel"));
    setFixedWidth(panelWidth);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, AppColors::paleTeal());
    setPalette(pal);
    // Trimmed so any spaces around the shown title are not announced.
    setAccessibleName(titleOf(claimType).trimmed());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(0);

    // Header: icon, title, refresh.
    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 8, 8, 8);
    auto *icon = new QLabel;
    icon->setPixmap(SvgIcon::pixmap(kLogsIcon, QSize(24, 24), orange(), devicePixelRatioF()));
    icon->setFixedSize(24, 24);
    m_title = new QLabel(titleOf(claimType));
    TextStyle{16, QFont::Bold, orange()}.applyTo(m_title);
    m_refresh = new QToolButton;
    m_refresh->setAutoRaise(true);
    m_refresh->setIcon(SvgIcon::icon(kRefreshIcon, orange()));
    m_refresh->setToolTip(QStringLiteral("Refresh Logs"));
    m_refresh->setAccessibleName(QStringLiteral("Refresh Logs"));
    headerRow->addWidget(icon);
    headerRow->addSpacing(8);
    headerRow->addWidget(m_title);
    headerRow->addStretch();
    headerRow->addWidget(m_refresh);
    ContainerStyle::Options headerLook;
    headerLook.color = paleOrange();
    column->addWidget(new ContainerStyle(header, headerLook));
    column->addSpacing(8);

    // Search bar.
    m_search = new QLineEdit;
    m_search->setPlaceholderText(QStringLiteral("Search id here.."));
    m_search->setAccessibleName(QStringLiteral("Search logs by claim number"));
    m_search->setFrame(false);
    m_search->addAction(glyphIcon(Glyph::search, AppColors::mutedText()), QLineEdit::LeadingPosition);
    // Both glyphs are line-edit actions. The leading one is only decoration; the trailing one
    // triggers clearSearch().
    m_clear = m_search->addAction(glyphIcon(Glyph::clear, AppColors::mutedText()), QLineEdit::TrailingPosition);
    m_clear->setToolTip(QStringLiteral("Clear search"));
    m_clear->setText(QStringLiteral("Clear search"));
    auto *searchBox = new QWidget;
    auto *searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(4, 4, 4, 4);
    searchRow->addWidget(m_search);
    column->addWidget(new ContainerStyle(searchBox));

    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::outline().name()));
    column->addSpacing(4);
    column->addWidget(divider);
    column->addSpacing(4);

    // List area.
    m_views = new QStackedWidget;
    auto *progress = new QProgressBar;
    // A 0..0 range makes the bar indeterminate, so it shows activity without progress.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedWidth(120);
    progress->setAccessibleName(QStringLiteral("Loading logs"));
    m_loadingView = centred({progress});

    auto *errorIcon = new QLabel;
    errorIcon->setPixmap(glyphIcon(Glyph::error, AppColors::error()).pixmap(32, 32));
    errorIcon->setAccessibleName(QStringLiteral("Error"));
    auto *errorText = new SelectableErrorText;
    errorText->setAlignment(Qt::AlignCenter);
    errorText->setWordWrap(true);
    m_errorText = errorText;
    m_errorView = centred({errorIcon, errorText});

    auto *emptyText = new QLabel(QStringLiteral("No logs available"));
    emptyText->setAlignment(Qt::AlignCenter);
    m_emptyView = centred({emptyText});

    m_listView = new QScrollArea;
    m_listView->setWidgetResizable(true);
    m_listView->setFrameShape(QFrame::NoFrame);
    // With horizontal scrolling off and the host resizing with the viewport, cards are always laid
    // out at the panel's width. They must wrap or shrink, not scroll sideways.
    m_listView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *cardsHost = new QWidget;
    m_cardsHost = cardsHost;
    cardsHost->setAutoFillBackground(false);
    m_cards = new QVBoxLayout(cardsHost);
    m_cards->setContentsMargins(0, 0, 0, 0);
    m_cards->setSpacing(5);
    // The trailing stretch keeps cards packed at the top; appendCards() inserts before it, at
    // count() - 1.
    m_cards->addStretch();
    m_listView->setWidget(cardsHost);
    // Neither the host nor the viewport fills its background, so the panel's pale teal shows
    // between cards.
    m_listView->viewport()->setAutoFillBackground(false);

    m_views->addWidget(m_loadingView);
    m_views->addWidget(m_errorView);
    m_views->addWidget(m_emptyView);
    m_views->addWidget(m_listView);
    // The empty page shows until a bloc is attached and render() picks a page.
    m_views->setCurrentWidget(m_emptyView);
    column->addWidget(m_views, 1);

    setTabOrder(m_refresh, m_search);

    connect(m_refresh, &QToolButton::clicked, this, &LogsWidget::refresh);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Each keystroke goes to the bloc, which filters and emits a new state; render() then
        // shows the new filteredLogs.
        if (m_bloc)
            m_bloc->search(text);
    });
    connect(m_clear, &QAction::triggered, this, &LogsWidget::clearSearch);
    // Scrolling re-checks whether more cards are needed near the end of those built.
    connect(m_listView->verticalScrollBar(), &QScrollBar::valueChanged, this, &LogsWidget::fillView);
    // A panel made taller (a window resized or maximised, a tall screen)
    // shows more of the list, and cards laid out show how far they reach.
    m_listView->viewport()->installEventFilter(this);

    // A bloc passed in is used directly. Otherwise the scope lookup is tried now and again on
    // parent change and on show, because a factory-built panel has no parent yet.
    if (bloc)
        attach(bloc);
    else
        lookUpBloc();
}

LogsWidget::~LogsWidget()
{
    // The query lives in the shared holder: the next panel starts unfiltered.
    // This panel does not draw that list: it may be going with its window.
    if (m_bloc) {
        // Disconnected before the reset, so the stateChanged it causes cannot reach render() on
        // this object during destruction.
        disconnect(m_bloc, nullptr, this, nullptr);
        m_bloc->search(QString());
    }
}

// From this call on, each side bar Logs toggle builds a LogsWidget for its rail's line.
void LogsWidget::installInSideBar() { AppSideBar::setLogsPanelFactory(panelFactory()); }

QString LogsWidget::titleOf(ClaimTypes claimType)
{
    // Motor, and any value outside the enumerators, falls through to the final return.
    switch (claimType) {
    case ClaimTypes::tpp: return QStringLiteral("MACT Logs");
    case ClaimTypes::health: return QStringLiteral("Health Logs");
    case ClaimTypes::motor: break;
    }
    return QStringLiteral(" Motor Logs");
}

std::optional<QString> LogsWidget::extractIfCompletedDocument(const std::optional<QString> &message)
{
    // Recognises two message shapes, case-insensitively and with surrounding whitespace allowed,
    // and returns the captured name; anything else, or no message, gives nullopt. For example,
    // "Document 'PAN.pdf' uploaded and marked as completed" gives PAN.pdf, and "Invoice status
    // updated to recieved" gives Invoice.
    if (!message)
        return std::nullopt;
    // Static, so each pattern is compiled once per process.
    static const QRegularExpression uploaded(
        QStringLiteral(R"(^\s*Document\s+'([^']+)'\s+uploaded\s+and\s+marked\s+as\s+completed\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression received(QStringLiteral(R"(^\s*(.+?)\s+status\s+updated\s+to\s+recieved\s*$)"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (const auto match = uploaded.match(*message); match.hasMatch())
        return match.captured(1);
    if (const auto match = received.match(*message); match.hasMatch())
        return match.captured(1);
    return std::nullopt;
}

QString LogsWidget::title() const { return m_title->text(); }

QString LogsWidget::currentView() const
{
    // Names the stack's current page; anything that is not loading, error or empty reports "list".
    QWidget *current = m_views->currentWidget();
    if (current == m_loadingView)
        return QStringLiteral("loading");
    if (current == m_errorView)
        return QStringLiteral("error");
    if (current == m_emptyView)
        return QStringLiteral("empty");
    return QStringLiteral("list");
}

QString LogsWidget::errorText() const { return m_errorText->text(); }

int LogsWidget::cardCount() const { return static_cast<int>(m_cardWidgets.size()); }

QWidget *LogsWidget::card(int index) const
{
    // Returns nullptr for an index outside the built cards, which may be fewer than the rows.
    return index >= 0 && index < m_cardWidgets.size() ? m_cardWidgets.at(index) : nullptr;
}

void LogsWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A panel inserted into the side bar gains its ancestors here, so the scope lookup is retried.
    if (event->type() == QEvent::ParentChange)
        lookUpBloc();
}

void LogsWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    lookUpBloc();
}

bool LogsWidget::eventFilter(QObject *watched, QEvent *event)
{
    // Resizing or first showing the viewport changes how much of the list is visible, so a fill
    // check is queued.
    if (watched == m_listView->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        fillViewSoon();
    return QWidget::eventFilter(watched, event);
}

void LogsWidget::lookUpBloc()
{
    // Attaches only once; a panel that already holds a bloc ignores later lookups. With no
    // AppScope above it, the panel stays on the empty page.
    if (m_bloc)
        return;
    if (AppScope *scope = AppScope::of(this))
        attach(&scope->holder<LogsBloc>());
}

void LogsWidget::attach(LogsBloc *bloc)
{
    if (m_bloc == bloc)
        return;
    // Switching blocs drops every connection from the old one, so only the current bloc drives
    // render(). render() runs at once, so the panel shows the state it joined.
    if (m_bloc)
        disconnect(m_bloc, nullptr, this, nullptr);
    m_bloc = bloc;
    connect(bloc, &CubitBase::stateChanged, this, &LogsWidget::render);
    render();
}

void LogsWidget::render()
{
    if (!m_bloc)
        return;
    const LogsState &state = m_bloc->state();
    // Checked in order: loading, then error, then empty, then list. Loading and error leave the
    // built cards as they are. Empty clears them through showRows({}), and list rebuilds only when
    // the rows changed.
    if (state.loading) {
        m_views->setCurrentWidget(m_loadingView);
    } else if (state.hasError) {
        m_errorText->setText(state.errorMessage);
        m_views->setCurrentWidget(m_errorView);
    } else if (state.filteredLogs.isEmpty()) {
        m_views->setCurrentWidget(m_emptyView);
        showRows({});
    } else {
        // Cards are built before the list page is raised, so it appears with its first batch
        // already in place.
        showRows(state.filteredLogs);
        m_views->setCurrentWidget(m_listView);
    }
}

void LogsWidget::showRows(const LogRows &rows)
{
    // The same rows as already shown rebuild nothing, so the scroll position and built cards are
    // kept. m_shownRows is optional, so the first call builds even for empty rows.
    if (m_shownRows && *m_shownRows == rows)
        return;
    for (QWidget *card : std::as_const(m_cardWidgets))
        delete card;
    m_cardWidgets.clear();
    m_shownRows = rows;
    // A new list starts at the top and begins with one batch of cardBatch cards.
    m_listView->verticalScrollBar()->setValue(0);
    appendCards(cardBatch);
}

// Cards are built a batch at a time, the next when the list is scrolled
// within a page of its end or does not reach a page below what is shown.
void LogsWidget::appendCards(int count)
{
    if (!m_shownRows)
        return;
    // Clamped to the row count. For example, with 25 rows, 20 cards built and a count of 10, end
    // is 25, so rows 20 to 24 are built.
    const int end = std::min<int>(static_cast<int>(m_shownRows->size()), cardCount() + count);
    for (int i = cardCount(); i < end; ++i) {
        QWidget *card = buildCard(m_shownRows->at(i));
        // Inserted before the trailing stretch, which stays last.
        m_cards->insertWidget(m_cards->count() - 1, card);
        m_cardWidgets.append(card);
    }
    // Whether they reach far enough is known once they are laid out.
    if (end > 0)
        fillViewSoon();
}

void LogsWidget::fillView()
{
    // Stops once every row has a card or the list is hidden, which also ends the chain of batches
    // started by appendCards().
    if (!m_shownRows || cardCount() >= m_shownRows->size() || !m_listView->isVisible())
        return;
    // The height the cards take at the panel's width, known before the
    // scroll area has resized their host (which it stretches to the panel
    // while the cards are shorter).
    const QWidget *viewport = m_listView->viewport();
    const int forWidth = m_cardsHost->heightForWidth(viewport->width());
    const int reach = forWidth >= 0 ? forWidth : m_cardsHost->sizeHint().height();
    // shown is the bottom of the visible area in content coordinates. A batch is added when the
    // cards end less than one viewport height below it. For example, with a 600 px viewport
    // scrolled to 300, shown is 900: cards reaching 1400 trigger a batch, cards reaching 1600 do
    // not.
    const int shown = m_listView->verticalScrollBar()->value() + viewport->height();
    if (reach < shown + viewport->height())
        appendCards(cardBatch);
}

void LogsWidget::fillViewSoon()
{
    // std::exchange sets the flag and returns its old value, so many resizes or appends in one
    // turn post a single check.
    if (std::exchange(m_fillPosted, true))
        return;
    // Posted: a batch a turn, each judged after the last one's layout.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before fillView(), so an appendCards() inside it can post the next check.
            m_fillPosted = false;
            fillView();
        },
        Qt::QueuedConnection);
}

QWidget *LogsWidget::buildCard(const LogRow &row)
{
    // Columns are read by constant. The message is read only when the row has more than four
    // columns, and the detail only with more than six, so shorter rows still make a card.
    const QString claimNumber = row.text(LogRow::kClaimNumber);
    const QString eventType = row.text(LogRow::kEventType);
    const std::optional<QString> message =
        row.count() > 4 ? std::optional<QString>(row.text(LogRow::kMessage)) : std::nullopt;

    auto *content = new QWidget;
    auto *lines = new QVBoxLayout(content);
    lines->setContentsMargins(10, 8, 10, 8);
    lines->setSpacing(4);

    // Claim number, copy, time.
    auto *lead = new QWidget;
    auto *leadRow = new QHBoxLayout(lead);
    leadRow->setContentsMargins(0, 0, 0, 0);
    leadRow->setSpacing(0);
    auto *number = new SelectableTextWidget(claimNumber, TextStyle{11, QFont::Bold, AppColors::onSurface()});
    number->setObjectName(QStringLiteral("claimNumber"));
    number->setStyleSheet(QStringLiteral("QLabel#claimNumber { background: %1; border-radius: 4px; padding: 2px 6px; }")
                              .arg(AppColors::paleTeal().name()));
    auto *copy = new QToolButton;
    copy->setObjectName(QStringLiteral("copyClaimNumber"));
    copy->setAutoRaise(true);
    copy->setIcon(SvgIcon::icon(kCopyIcon, AppColors::mutedText(), QSize(14, 14)));
    copy->setIconSize(QSize(14, 14));
    copy->setToolTip(QStringLiteral("Copy claim number"));
    copy->setAccessibleName(QStringLiteral("Copy claim number"));
    // The number is captured by value, so the button copies the text this card was built with.
    connect(copy, &QToolButton::clicked, this, [this, claimNumber] { copyClaimNumber(claimNumber); });
    // The date and time columns are joined with a space and reformatted by DateTimeUtils for
    // display.
    const QString when =
        DateTimeUtils::dateandTimeAmPm(row.text(LogRow::kDate) + QLatin1Char(' ') + row.text(LogRow::kTime));
    auto *time = new SelectableTextWidget(when, TextStyle{11, QFont::Normal, mutedTextColor()});
    time->setObjectName(QStringLiteral("entryTime"));
    leadRow->addWidget(number);
    leadRow->addSpacing(8);
    leadRow->addWidget(copy);
    // The custom layout keeps the time at the right and moves it below the number on narrow
    // panels.
    lines->addLayout(new ClaimLineLayout(lead, time));

    // Event type and document name.
    auto *second = new QHBoxLayout;
    second->setSpacing(0);
    auto *event = new SelectableTextWidget(eventType, TextStyle{13, QFont::DemiBold, AppColors::onSurface()});
    event->setObjectName(QStringLiteral("eventType"));
    event->setWordWrap(true);
    second->addWidget(event);
    const auto document = extractIfCompletedDocument(message);
    // Only a non-empty document name adds the " : name" label; otherwise a stretch keeps the event
    // type at the left.
    if (document && !document->isEmpty()) {
        auto *name = new SelectableTextWidget(QStringLiteral(" : ") + *document,
                                              TextStyle{12, QFont::Normal, mutedTextColor()});
        name->setObjectName(QStringLiteral("documentName"));
        name->setWordWrap(true);
        // A file name is often one long word: it is cut at the card's edge
        // (whole in the tooltip) rather than widening the card past the panel.
        name->setSizePolicy(shrinkingWrappedText());
        name->setToolTip(*document);
        second->addWidget(name, 1);
    } else {
        second->addStretch();
    }
    lines->addLayout(second);

    // Detail text of tab and document completions.
    if (row.count() > 6
        && (eventType.contains(QLatin1String("tab_completed")) || eventType.contains(QLatin1String("document_completed")))) {
        // Reached only for events whose type contains tab_completed or document_completed, in rows
        // that have a detail column.
        TextStyle detailStyle{12, QFont::Normal, mutedTextColor()};
        detailStyle.italic = true;
        auto *detail = new SelectableTextWidget(row.text(LogRow::kDetail), detailStyle);
        detail->setObjectName(QStringLiteral("detail"));
        detail->setWordWrap(true);
        detail->setSizePolicy(shrinkingWrappedText());
        lines->addWidget(detail);
    }

    // The card's content is handed to a ContainerStyle, which is what the list holds.
    return new ContainerStyle(content);
}

void LogsWidget::copyClaimNumber(const QString &claimNumber)
{
    // Empty numbers are ignored. A std::exception from the clipboard becomes a 2 s failure
    // message; success shows a 1 s confirmation.
    if (claimNumber.isEmpty())
        return;
    try {
        Clipboard::instance().setText(claimNumber);
        MessageBar::show(this, QStringLiteral("Copied: ") + claimNumber, MessageKind::success,
                         std::chrono::milliseconds(1000));
    } catch (const std::exception &e) {
        MessageBar::show(this, QStringLiteral("Failed to copy to clipboard: ") + ::errorText(e), MessageKind::failure,
                         std::chrono::milliseconds(2000));
    }
}

void LogsWidget::clearSearch()
{
    {
        // Signals are blocked while clearing, so textChanged does not also send a search; the bloc
        // gets exactly one empty query.
        const QSignalBlocker quiet(m_search);
        m_search->clear();
    }
    if (m_bloc)
        m_bloc->search(QString());
}

void LogsWidget::refresh()
{
    if (!m_bloc)
        return;
    // Without a bloc the click does nothing. tpp and health pass through unchanged, and any other
    // value is fetched as motor.
    const ClaimTypes line = m_claimType == ClaimTypes::tpp || m_claimType == ClaimTypes::health ? m_claimType
                                                                                                 : ClaimTypes::motor;
    // The bloc reports its own failures; nothing waits for the fetch.
    QCoro::connect(m_bloc->fetchLogs(line), this, [] {});
}
