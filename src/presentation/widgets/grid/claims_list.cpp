/*
 * Builds the open-claims panel from three cards: a search card with a text field, three menu chips
 * and a row of removable chips for the active choices; a statistics card with three counts; and a
 * list card that stacks a busy page, the grid and an empty page. Lists from the store arrive
 * through onState, refresh or showEvent and go to takeList, which builds the grid rows at once or
 * hands a big list to the Preparation worker, whose result returns in takeReadyList. Every change
 * of a choice goes through narrow, which filters on the spot or, for a non-empty search over many
 * rows, through the Narrowing worker answering in takeNarrowed. Both paths share m_criteria,
 * m_narrowed and m_statistics, and updateListCard picks the page from m_loading and the rows. A
 * single-shot timer, armed again after each list and each midnight, rebuilds the rows so TAT days
 * count from the new date.
 */
#include "presentation/widgets/grid/claims_list.h"

#include "platform/clock.h"
#include "presentation/cubits/claims/claims_cubit.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/widgets/common/search_field.h"
#include "presentation/theme/app_theme.h"
#include "presentation/theme/container_style.h"
#include "presentation/theme/svg_icon.h"
#include "presentation/widgets/common/painted_icon.h"
#include "presentation/widgets/common/progress_ring.h"
#include "presentation/widgets/grid/claims_grid_data_source.h"
#include "presentation/widgets/grid/claims_grid_view.h"
#include "presentation/widgets/grid/filter_chip.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The label has no parent until a layout places it, which then owns it.
QLabel *boldLabel(const QString &text)
{
    auto *label = new QLabel(text);
    AppTheme::textStyle(TextRole::titleMedium).withWeight(QFont::Bold).applyTo(label);
    return label;
}

// Wraps `child` in a ContainerStyle with zero margin; the padding defaults to 16 by 12, and the
// statistics card passes a thinner 16 by 10.
ContainerStyle *card(QWidget *child, const QMargins &padding = QMargins(16, 12, 16, 12))
{
    ContainerStyle::Options options;
    options.padding = padding;
    options.margin = QMargins(0, 0, 0, 0);
    return new ContainerStyle(child, options);
}
} // namespace

ClaimsList::ClaimsList(ClaimsCubit &store, OpenClaimsTable table, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_table(std::move(table))
{
    // The cards are built first because they create m_grid, m_search and the count labels that the
    // workers and connections below use.
    setObjectName(QStringLiteral("claimsList"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(buildSearchCard());
    layout->addWidget(buildStatisticsCard());
    layout->addWidget(buildListCard(), 1);

    // The source can only be attached here, since m_grid exists only once buildListCard has run.
    m_source = new ClaimsGridDataSource(m_table.columns, this);
    m_grid->setDataSource(m_source);
    // The worker reads m_criteria through a getter rather than a copy, so it sees the choices
    // current when it asks; on failure the loading ends and the rows already shown stay.
    m_preparation = new Preparation(
        m_source, [this] { return m_criteria; }, [this](Preparation::Ready ready) { takeReadyList(std::move(ready)); },
        [this](const QString &failure) {
            qCWarning(lcClaimRows).noquote() << m_table.name + QStringLiteral(" claims could not be made ready: ") + failure;
            setLoading(false);
            // The rows shown stay: a search typed while they waited for the
            // new list is applied to them now.
            narrow();
            MessageBar::show(this, QStringLiteral("Error loading claims: ") + failure, MessageKind::failure,
                             std::chrono::seconds(3));
        },
        this);
    // Captures only the bands by value, not the panel, so the narrowing and the counts are
    // computed from its arguments alone.
    auto narrowOnWorker = [bands = m_table.bands](const QList<ClaimGridRow> &rows, const QList<QStringList> &search,
                                                  const ClaimsCriteria &criteria) {
        Narrowing::Made made;
        made.shown = ClaimsNarrowing::narrow(rows, search, criteria, bands);
        made.extra = ClaimsNarrowing::statistics(rows, made.shown, criteria.search, bands);
        return made;
    };
    // The predicate matches narrow(), which hands work to this worker only for a non-empty search;
    // a failure is only logged and leaves the shown rows as they were.
    m_narrowing = new Narrowing(
        m_source, [this] { return m_criteria; }, [](const ClaimsCriteria &criteria) { return !criteria.search.isEmpty(); },
        std::move(narrowOnWorker), [this](Narrowing::Made made) { takeNarrowed(std::move(made)); },
        [this](const QString &failure) {
            qCWarning(lcClaimRows).noquote() << m_table.name + QStringLiteral(" claims could not be narrowed: ") + failure;
        },
        this);

    m_midnight = new QTimer(this);
    m_midnight->setSingleShot(true);
    // A coarse timer may fire a little early, before the date has turned.
    m_midnight->setTimerType(Qt::PreciseTimer);
    connect(m_midnight, &QTimer::timeout, this, &ClaimsList::takeNewDay);

    // Reads the store's current state once; the listener connected below delivers the later ones.
    refresh();
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_criteria.search = text;
        narrow();
    });
    // Return narrows again with the same text, which textChanged has already applied.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        m_criteria.search = m_search->text();
        narrow();
    });
    m_store.listen(this, [this](const ClaimsState &state) { onState(state); });
}

QWidget *ClaimsList::buildSearchCard()
{
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *searchLabel = boldLabel(QStringLiteral("Search     : "));
    row->addWidget(searchLabel);
    m_search = SearchField::make(m_table.searchHint, QStringLiteral("Search claims"), SearchField::Clear::button);
    m_search->setObjectName(QStringLiteral("claimsSearch"));
    searchLabel->setBuddy(m_search);
    row->addWidget(m_search, 1);

    m_companyChip = new FilterChip(QStringLiteral("Company"));
    m_tatChip = new FilterChip(QStringLiteral("TAT"));
    m_typeChip = new FilterChip(QStringLiteral("Type"));
    // The menu lists the labels of allTATStatuses in order; chooseTAT maps a chosen index back to
    // its status.
    QStringList tatEntries;
    for (const TATStatus status : allTATStatuses())
        tatEntries.append(label(status));
    m_tatChip->setOptions(tatEntries);
    for (FilterChip *chip : {m_companyChip, m_tatChip, m_typeChip})
        row->addWidget(chip);
    column->addLayout(row);

    // Index 0 is the menu's "All" and clears the choice; index 2, for example, picks
    // m_companies[1]. value() gives an empty string for an index out of range.
    connect(m_companyChip, &FilterChip::chosen, this, [this](int index) {
        m_criteria.company = index == 0 ? std::nullopt : std::optional(m_companies.value(index - 1));
        narrow();
    });
    connect(m_typeChip, &FilterChip::chosen, this, [this](int index) {
        m_criteria.type = index == 0 ? std::nullopt : std::optional(m_types.value(index - 1));
        narrow();
    });
    connect(m_tatChip, &FilterChip::chosen, this, &ClaimsList::chooseTAT);

    // The row holds a stretch at index 0, the active chips from index 1, and Clear All last; it
    // stays hidden until some choice is set.
    m_activeRow = new QWidget;
    m_activeLayout = new QHBoxLayout(m_activeRow);
    m_activeLayout->setContentsMargins(0, 0, 0, 0);
    m_activeLayout->setSpacing(8);
    m_activeLayout->addStretch(1);
    m_clearAll = new QPushButton(PaintedIcon::icon(Glyph::close, AppColors::onSurface(), 16), QStringLiteral("Clear All"));
    m_clearAll->setFlat(true);
    m_clearAll->setCursor(Qt::PointingHandCursor);
    // Clears the three menu choices but keeps the search text.
    connect(m_clearAll, &QPushButton::clicked, this, [this] {
        m_criteria.company.reset();
        m_criteria.type.reset();
        m_criteria.tat.reset();
        narrow();
    });
    m_activeLayout->addWidget(m_clearAll);
    m_activeRow->setVisible(false);
    column->addWidget(m_activeRow);
    return card(inner);
}

QWidget *ClaimsList::buildStatisticsCard()
{
    auto *inner = new QWidget;
    auto *row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(boldLabel(QStringLiteral("Statistics :")));
    struct Figure {
        QString title;
        QColor color;
        Glyph glyph;
        // Points at the member that receives the number label, so the loop can fill m_openCount,
        // m_closeCount and m_outCount.
        QLabel **number;
    };
    const Figure figures[] = {
        {QStringLiteral("Open Cases"), QColor::fromRgba(0xFF005DA8), Glyph::description, &m_openCount},
        {QStringLiteral("Close to TAT"), QColor::fromRgba(0xFF008D05), Glyph::clock, &m_closeCount},
        {QStringLiteral("Out of TAT"), QColor::fromRgba(0xFFB50C00), Glyph::errorOutline, &m_outCount},
    };
    for (const Figure &figure : figures) {
        auto *box = new QFrame;
        box->setObjectName(QStringLiteral("statCard"));
        QColor fill = figure.color;
        // An alpha of 20 out of 255 gives a light tint of the figure's colour for the background,
        // while the border keeps the full colour.
        fill.setAlpha(20);
        box->setStyleSheet(QStringLiteral("QFrame#statCard { background: %1; border: 1px solid %2; border-radius: 8px; }")
                               .arg(fill.name(QColor::HexArgb), figure.color.name()));
        auto *line = new QHBoxLayout(box);
        line->setContentsMargins(12, 8, 12, 8);
        auto *icon = new QLabel;
        icon->setPixmap(PaintedIcon::pixmap(figure.glyph, figure.color, 22, devicePixelRatioF()));
        line->addWidget(icon);
        auto *title = new QLabel(figure.title);
        AppTheme::textStyle(TextRole::titleSmall).withColor(figure.color).applyTo(title);
        line->addWidget(title);
        line->addStretch(1);
        auto *number = new QLabel(QStringLiteral("0"));
        // Named by its count; the title labels it.
        title->setBuddy(number);
        number->setAccessibleDescription(figure.title);
        AppTheme::textStyle(TextRole::titleLarge).withColor(figure.color).withWeight(QFont::Bold).applyTo(number);
        line->addWidget(number);
        *figure.number = number;
        row->addWidget(box, 1);
    }
    return card(inner, QMargins(16, 10, 16, 10));
}

QWidget *ClaimsList::buildListCard()
{
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->addWidget(boldLabel(QStringLiteral("Claims List")));
    header->addStretch(1);
    m_results = new QLabel;
    AppTheme::textStyle(TextRole::bodyMedium).withColor(AppColors::mutedText()).applyTo(m_results);
    header->addWidget(m_results);
    column->addLayout(header);

    // Pages are added as busy, grid, empty; a stacked widget shows the first one added, so the
    // panel starts on the busy page.
    m_listStack = new QStackedWidget;
    m_busyPage = new QWidget;
    auto *busy = new QVBoxLayout(m_busyPage);
    busy->addWidget(new ProgressRing(AppColors::primary(), 36), 0, Qt::AlignCenter);
    m_listStack->addWidget(m_busyPage);

    m_grid = new ClaimsGridView;
    m_grid->setObjectName(QStringLiteral("claimsGrid"));
    m_grid->setAccessibleName(QStringLiteral("Claims List"));
    connect(m_grid, &ClaimsGridView::detailsRequested, this, &ClaimsList::openDetails);
    m_listStack->addWidget(m_grid);

    m_emptyPage = new QWidget;
    auto *empty = new QVBoxLayout(m_emptyPage);
    empty->addStretch(1);
    auto *icon = new QLabel;
    icon->setPixmap(PaintedIcon::pixmap(Glyph::listAdd, QColor::fromRgba(0xFFBDBDBD), 80, devicePixelRatioF()));
    empty->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = new QLabel(QStringLiteral("No claims yet"));
    AppTheme::textStyle(TextRole::titleLarge).withColor(AppColors::mutedText()).applyTo(title);
    empty->addWidget(title, 0, Qt::AlignHCenter);
    auto *hint = new QLabel(QStringLiteral("Click \"Add Claim\" to create your first claim"));
    AppTheme::textStyle(TextRole::bodyMedium).withColor(AppColors::mutedText()).applyTo(hint);
    empty->addWidget(hint, 0, Qt::AlignHCenter);
    empty->addStretch(1);
    m_listStack->addWidget(m_emptyPage);
    column->addWidget(m_listStack, 1);
    return card(inner);
}

const QList<ClaimGridRow> &ClaimsList::rows() const { return m_source->rows(); }

void ClaimsList::refresh()
{
    // Three cases follow: a loaded state equal to the one already being prepared on the same day
    // is left alone; a loaded state the panel has not fully taken, or whose rows were counted on
    // another day, is taken; otherwise the current rows are narrowed again. For example, a second
    // call right after a small list was taken on the same day only narrows.
    setLoading(true);
    const auto *loaded = std::get_if<ClaimsLoaded>(&m_store.state());
    // The list this panel shows already needs no second build (the home
    // asks again right after the panel took a new list), unless its TAT
    // days were counted on another day.
    const bool today = m_rowsDay == Clock::today();
    if (loaded && preparing() && *loaded == *preparing() && today) {
        // That list is being made ready already.
    } else if (loaded && !(m_taken && !m_pending && !preparing() && *loaded == m_loaded && today)) {
        takeList(*loaded);
    } else {
        narrow();
    }
    // A big list still being prepared keeps the busy page; takeReadyList ends it.
    if (!preparing())
        setLoading(false);
}

void ClaimsList::onState(const ClaimsState &state)
{
    qCDebug(lcClaimRows).noquote() << "ClaimsList received state" << state.index();
    if (const auto *loaded = std::get_if<ClaimsLoaded>(&state)) {
        qCDebug(lcClaimRows).noquote() << QStringLiteral("📊 ClaimsLoaded - Motor claims: %1, TPP claims: %2, Health claims: %3")
                                              .arg(loaded->motorClaims.size())
                                              .arg(loaded->tppClaims.size())
                                              .arg(loaded->healthClaims.size());
        // A covered panel takes the list when it shows again.
        if (!isVisible()) {
            m_pending = *loaded;
            setLoading(false);
            return;
        }
        takeList(*loaded);
        // A list made ready on a worker ends the loading when it shows.
        if (!preparing())
            setLoading(false);
    } else if (std::holds_alternative<ClaimsLoading>(state)) {
        qCDebug(lcClaimRows) << "⏳ ClaimsLoading";
        setLoading(true);
    } else if (const auto *error = std::get_if<ClaimsError>(&state)) {
        qCDebug(lcClaimRows).noquote() << "❌ ClaimsError: " + error->error.message();
        setLoading(false);
        MessageBar::show(this, QStringLiteral("Error loading claims: ") + error->error.message(), MessageKind::failure,
                         std::chrono::seconds(3));
    }
}

void ClaimsList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_pending) {
        // Moved out and reset before takeList, which resets m_pending itself as well.
        const ClaimsLoaded pending = std::move(*m_pending);
        m_pending.reset();
        takeList(pending);
    } else if (m_taken && m_rowsDay != Clock::today()) {
        // The day turned while the panel was covered (or the machine slept).
        takeList(preparing() ? ClaimsLoaded(*preparing()) : ClaimsLoaded(m_loaded));
    }
}

// Example: at 23:59:59.500 the wait is 500 + 1 = 501 ms. The clamp keeps the wait between 1 ms and
// one day, 86,400,000 ms, which fits in an int.
void ClaimsList::armMidnight()
{
    const QDateTime now = Clock::now();
    const QDateTime midnight(now.date().addDays(1), QTime(0, 0));
    // Just past midnight, so the new date is read.
    const qint64 wait = std::clamp<qint64>(now.msecsTo(midnight) + 1, 1, 24 * 3600 * 1000);
    m_midnight->start(static_cast<int>(wait));
}

void ClaimsList::takeNewDay()
{
    // Nothing is rebuilt before any list was taken, or if the date has not yet turned.
    if (m_taken && m_rowsDay != Clock::today()) {
        if (isVisible())
            takeList(preparing() ? ClaimsLoaded(*preparing()) : ClaimsLoaded(m_loaded));
        // A covered panel counts again when it shows.
    }
    // Arms again for the next midnight whether or not anything was rebuilt.
    armMidnight();
}

void ClaimsList::takeList(const ClaimsLoaded &state)
{
    // Sets the day the TAT days are counted from, and resets the narrowing worker before any rows
    // change.
    m_pending.reset();
    m_taken = true;
    m_rowsDay = Clock::today();
    armMidnight();
    // The new list is narrowed by what is chosen when it is taken.
    m_narrowing->reset();
    // Only a table with a listSize function can send its list to the worker; lists below
    // Preparation::kFrom are built here.
    if (m_table.listSize && m_table.listSize(state) >= Preparation::kFrom) {
        // The builder, the bands and the day are captured by value, so the worker does not read
        // the panel's members.
        auto make = [buildRows = m_table.buildRows, bands = m_table.bands,
                     day = m_rowsDay](const ClaimsLoaded &loaded, const ClaimsCriteria &criteria) {
            Preparation::Made made;
            made.rows = buildRows ? buildRows(loaded, day) : QList<ClaimGridRow>{};
            made.extra.options = ClaimsNarrowing::menuOptions(made.rows);
            made.shown = ClaimsNarrowing::narrow(made.rows, criteria, bands);
            made.extra.statistics = ClaimsNarrowing::statistics(made.rows, made.shown, criteria.search, bands);
            return made;
        };
        m_preparation->start(state, std::move(make));
        // With no rows yet this shows the busy page; otherwise the old rows stay visible until the
        // new ones are ready.
        updateListCard();
        return;
    }
    // Cancels any preparation in progress before replacing m_loaded, then builds, narrows and
    // counts on the spot.
    m_preparation->cancel();
    m_loaded = state;
    QList<ClaimGridRow> rows = m_table.buildRows ? m_table.buildRows(m_loaded, m_rowsDay) : QList<ClaimGridRow>{};
    qCDebug(lcClaimRows).noquote() << QStringLiteral("%1 claims loaded: %2").arg(m_table.name).arg(rows.size());
    const ClaimMenuOptions options = ClaimsNarrowing::menuOptions(rows);
    m_narrowed = ClaimsNarrowing::narrow(rows, m_criteria, m_table.bands);
    m_source->setRows(std::move(rows), m_narrowed);
    updateStatistics();
    showList(options);
}

void ClaimsList::takeReadyList(Preparation::Ready ready)
{
    Preparation::replace(m_loaded, std::move(ready.loaded));
    qCDebug(lcClaimRows).noquote() << QStringLiteral("%1 claims loaded: %2").arg(m_table.name).arg(rows().size());
    m_narrowed = std::move(ready.shown);
    m_statistics = ready.extra.statistics;
    showStatistics();
    showList(ready.extra.options);
    // The store may have gone back to loading while the worker ran, so the busy state follows the
    // store, not just the finished work.
    setLoading(std::holds_alternative<ClaimsLoading>(m_store.state()));
}

void ClaimsList::showList(const ClaimMenuOptions &options)
{
    // Keeps the lists behind the menus, since the chip handlers map a menu index back through
    // them.
    m_companies = options.companies;
    m_types = options.types;
    m_companyChip->setOptions(m_companies);
    m_typeChip->setOptions(m_types);
    qCDebug(lcClaimRows).noquote() << QStringLiteral("🔍 %1 Claims Case Types:").arg(m_table.name);
    qCDebug(lcClaimRows).noquote() << "  Available case types: " + m_types.join(QStringLiteral(", "));
    updateActiveChoices();
    updateListCard();
}

void ClaimsList::setLoading(bool on)
{
    m_loading = on;
    updateListCard();
}

void ClaimsList::narrow()
{
    // A non-empty search over at least kOffThreadFrom rows goes to the worker, and the counts and
    // "Showing N" wait for takeNarrowed; the chip highlights update at once.
    if (!m_criteria.search.isEmpty() && m_source->rows().size() >= ClaimsGridDataSource::kOffThreadFrom) {
        // A list being made ready is narrowed by what is chosen when it is;
        // the rows shown, their counts and "Showing N" follow the result.
        if (!preparing())
            m_narrowing->start();
        updateActiveChoices();
        return;
    }
    // Cancels any worker run so a late result does not overwrite this inline narrowing.
    m_narrowing->cancel();
    m_narrowed = ClaimsNarrowing::narrow(m_source->rows(), m_criteria, m_table.bands);
    m_source->setShown(m_narrowed);
    updateActiveChoices();
    updateStatistics();
    updateListCard();
}

void ClaimsList::takeNarrowed(Narrowing::Made made)
{
    m_narrowed = std::move(made.shown);
    m_source->setShown(m_narrowed);
    m_statistics = made.extra;
    showStatistics();
    updateListCard();
}

void ClaimsList::chooseTAT(int index)
{
    // Entry 0 is the menu's own "All"; the statuses follow, the last of
    // them "All" again. Either "All" chooses `all`: no narrowing, but a
    // highlighted chip.
    const QList<TATStatus> statuses = allTATStatuses();
    // With N statuses, index 0 and any index outside 1..N give `all`, and index k in 1..N gives
    // statuses[k - 1].
    m_criteria.tat = index >= 1 && index <= statuses.size() ? statuses[index - 1] : TATStatus::all;
    narrow();
}

QList<ActiveFilterChip *> ClaimsList::activeChips() const
{
    return m_activeRow->findChildren<ActiveFilterChip *>(Qt::FindDirectChildrenOnly);
}

void ClaimsList::updateActiveChoices()
{
    // A menu chip is highlighted whenever its choice is set, including TAT `all`, which does not
    // narrow.
    m_companyChip->setHighlighted(m_criteria.company.has_value());
    m_tatChip->setHighlighted(m_criteria.tat.has_value());
    m_typeChip->setHighlighted(m_criteria.type.has_value());
    // The active chips are rebuilt from scratch on each call.
    for (ActiveFilterChip *chip : activeChips()) {
        m_activeLayout->removeWidget(chip);
        // Out of the row at once; deleted later, as it may be the one clicked.
        chip->hide();
        chip->setParent(nullptr);
        chip->deleteLater();
    }
    const bool any = m_criteria.company || m_criteria.tat || m_criteria.type;
    m_activeRow->setVisible(any);
    if (!any)
        return;
    int at = 1; // after the stretch
    // Chips are inserted from index 1 in the order company, TAT, type, so they sit after the
    // stretch and before Clear All.
    const auto add = [&](const QString &text, std::function<void()> remove) {
        auto *chip = new ActiveFilterChip(text, m_activeRow);
        // Clicking a chip clears its choice and narrows, which calls this method again and removes
        // the clicked chip itself.
        connect(chip, &QToolButton::clicked, this, [this, remove = std::move(remove)] {
            remove();
            narrow();
        });
        m_activeLayout->insertWidget(at++, chip);
    };
    if (m_criteria.company)
        add(*m_criteria.company, [this] { m_criteria.company.reset(); });
    if (m_criteria.tat)
        add(label(*m_criteria.tat), [this] { m_criteria.tat.reset(); });
    if (m_criteria.type)
        add(*m_criteria.type, [this] { m_criteria.type.reset(); });
}

void ClaimsList::updateStatistics()
{
    // Counts from all rows and the shown indices with the current search, unlike takeNarrowed,
    // which takes counts made by the worker.
    m_statistics = ClaimsNarrowing::statistics(m_source->rows(), m_narrowed, m_criteria.search, m_table.bands);
    showStatistics();
}

void ClaimsList::showStatistics()
{
    m_openCount->setText(QString::number(m_statistics.open));
    m_closeCount->setText(QString::number(m_statistics.closeToTAT));
    m_outCount->setText(QString::number(m_statistics.outOfTAT));
}

QString ClaimsList::resultText() const { return m_results->text(); }

bool ClaimsList::showsEmptyState() const { return m_listStack->currentWidget() == m_emptyPage; }

bool ClaimsList::showsBusy() const { return m_listStack->currentWidget() == m_busyPage; }

void ClaimsList::updateListCard()
{
    // Empty while there is no search; with a search of 3 matches it reads "Showing 3 results".
    m_results->setText(m_criteria.search.isEmpty()
                           ? QString()
                           : QStringLiteral("Showing %1 results").arg(m_narrowed.size()));
    // A first list being made ready is not an empty one.
    const bool busy = m_loading || (preparing() && m_source->rows().isEmpty());
    // The empty page follows the total rows, not the narrowed ones, so a choice that matches
    // nothing still shows the grid.
    QWidget *page = busy ? m_busyPage : m_source->rows().isEmpty() ? m_emptyPage : static_cast<QWidget *>(m_grid);
    if (page == m_emptyPage && m_listStack->currentWidget() != m_emptyPage)
        qCDebug(lcClaimRows) << "📭 No claims to display";
    m_listStack->setCurrentWidget(page);
}

// `row` is a shown row, resolved through the source; an unknown row or a table without openDetail
// does nothing.
void ClaimsList::openDetails(int row)
{
    const ClaimGridRow *claim = m_source->rowAt(row);
    if (claim && m_table.openDetail)
        m_table.openDetail(this, m_loaded, *claim);
}
