/*
 * Shows one line's closed claims as a scrolling column of four cards (search, statistics, filters,
 * list) inside the line's SharedLayout frame. All of it is driven by the `ClosedCasesTable` it is
 * given. Every control writes its choice into the single `m_filter` and then calls filterClaims,
 * which narrows the rows the grid source holds and ends in updateListCard for counts, the empty
 * page and the spinner; updateControls goes the other way, drawing `m_filter` back into the
 * controls with their signals blocked. Lists arrive only as claim store states through onState and
 * takeList, where a big list is built on a worker by `Preparation` and a big search is run on a
 * worker by `Narrowing`. Both write `m_shown`, a list of indices into the source's rows that
 * openDetails and downloadAll also read.
 */
#include "presentation/screens/shared/closed_cases_screen.h"


#include "core/exceptions/text_exception.h"
#include "core/utils/claim_dates.h"
#include "core/utils/logging.h"
#include "data/services/investigator_service.h"
#include "data/services/read_off_thread.h"
#include "platform/clock.h"
#include "presentation/cubits/claims/claims_cubit.h"
#include "presentation/navigation/app_scope.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/shell/shared_layout.h"
#include "presentation/widgets/common/search_field.h"
#include "presentation/theme/app_theme.h"
#include "presentation/theme/container_style.h"
#include "presentation/theme/svg_icon.h"
#include "presentation/widgets/common/flow_layout.h"
#include "presentation/widgets/common/painted_icon.h"
#include "presentation/widgets/common/progress_ring.h"
#include "presentation/widgets/forms/date_time_pickers.h"
#include "presentation/widgets/grid/claims_grid_data_source.h"
#include "presentation/widgets/grid/claims_grid_view.h"
#include "presentation/widgets/grid/filter_chip.h"
#include "presentation/widgets/grid/open_claims_table.h"

#include <QAction>
#include <QButtonGroup>
#include <QCompleter>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QStringListModel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// On a worker, over rows the GUI thread shows: their searched fields are
// made anew, never read from the rows' own.
QList<qsizetype> narrowForExport(QList<ClaimGridRow> rows, ClosedCasesFilter filter, ClosedCasesTable table)
{
    // `rows` is this worker's own copy, taken by value; `held` is a const view of it, so both
    // calls below only read it.
    const QList<ClaimGridRow> &held = rows;
    const QList<QStringList> search = ClaimGridRow::searchTextsOf(held);
    return ClosedCases::narrow(held, search, filter, table);
}

// Gives a bold label in the theme's `role`, title medium unless asked; it has no parent until a
// layout takes it.
QLabel *boldLabel(const QString &text, TextRole role = TextRole::titleMedium)
{
    auto *label = new QLabel(text);
    AppTheme::textStyle(role).withWeight(QFont::Bold).applyTo(label);
    return label;
}

// Each of the screen's four top-level cards is wrapped here, with 16 by 12 padding and no outer
// margin.
ContainerStyle *card(QWidget *child)
{
    ContainerStyle::Options options;
    options.padding = QMargins(16, 12, 16, 12);
    options.margin = QMargins(0, 0, 0, 0);
    return new ContainerStyle(child, options);
}

// A bordered box of the filter card with its title.
QFrame *filterBox(const QString &title, QVBoxLayout **content)
{
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("filterBox"));
    box->setStyleSheet(QStringLiteral("QFrame#filterBox { border: 1px solid #E0E0E0; border-radius: 8px; }"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(6);
    // The title goes in first, so it is item 0 of the box's layout; buildFilterCard reads the
    // progress title back through itemAt(0) and depends on this order.
    layout->addWidget(boldLabel(title, TextRole::titleSmall));
    *content = layout;
    return box;
}

// A chip is white until checked, then filled with a teal border; chipBox gives it to every result
// and case type chip.
QString chipStyle()
{
    return QStringLiteral("QPushButton { border: 1px solid #BDBDBD; border-radius: 14px; padding: 4px 12px;"
                          " background: white; color: #212121; }"
                          "QPushButton:checked { background: #A6FFF8; border-color: #00897B; }");
}

// A cleared date shows the button's own label again, so the button reads "From Date" rather than
// an empty text.
QString dateText(const std::optional<QDate> &date, const QString &label)
{
    return date ? ClaimDates::shortDate(*date) : label;
}

} // namespace

ClosedCasesScreen::ClosedCasesScreen(AppScope &scope, ClosedCasesTable table, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_table(std::move(table))
    , m_store(scope.holder<ClaimsCubit>())
{
    setObjectName(QStringLiteral("closedCasesScreen"));
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("closedCasesPage"));
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, AppColors::page());
    page->setPalette(palette);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    // The cards are built before any listener or filter runs: filterClaims, updateControls and
    // updateListCard reach into widgets these calls create, such as `m_source`, `m_countLabels`
    // and `m_spinner`.
    column->addWidget(buildSearchCard());
    column->addWidget(buildStatisticsCard());
    column->addWidget(buildFilterCard());
    column->addWidget(buildListCard());
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    // The page follows the scroll area's width and scrolls only vertically as the cards grow.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);

    SharedLayout::Config frame;
    frame.child = scroll;
    frame.showSidebar = true;
    frame.title = m_table.title;
    frame.isMotor = m_table.isMotor;
    frame.isHealth = m_table.isHealth;
    // The frame owns the scroll area and takes its title and line flags from the table.
    m_frame = new SharedLayout(frame);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);

    // The state current at opening gets no reaction: the list comes with
    // the load started here.
    m_loading = std::holds_alternative<ClaimsLoading>(m_store.state());
    // From here each store state reaches onState. filterClaims then draws the rows the source
    // holds at this point, with counts and the empty page.
    m_store.listen(this, [this](const ClaimsState &state) { onState(state); });
    filterClaims();
    // The load belongs to the store; its result returns to this screen only as store states.
    loadClosedClaims();
    // The names load on their own. The empty handler only lets the task run with this screen as
    // its context.
    QCoro::connect(loadInvestigators(), this, [] {});
}

QWidget *ClosedCasesScreen::buildSearchCard()
{
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *title = boldLabel(QStringLiteral("Search : "));
    row->addWidget(title);
    m_search =
        SearchField::make(m_table.searchHint, QStringLiteral("Search closed claims"), SearchField::Clear::button);
    m_search->setObjectName(QStringLiteral("closedSearch"));
    // The buddy lets the "Search" label name the field for shortcuts and accessibility.
    title->setBuddy(m_search);
    row->addWidget(m_search, 1);
    m_companyChip = new FilterChip(QStringLiteral("Company"));
    m_typeChip = new FilterChip(QStringLiteral("Type"));
    row->addWidget(m_companyChip);
    row->addWidget(m_typeChip);
    column->addLayout(row);
    // Each keystroke narrows again; filterClaims decides whether that runs here or on a worker.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_filter.search = text;
        filterClaims();
    });
    // Option 0 of the chip is the choice of no company, so the list is shifted by one: index 2
    // picks `m_companies[1]`. An index past the end gives an empty name through value().
    connect(m_companyChip, &FilterChip::chosen, this, [this](int index) {
        m_filter.company = index == 0 ? std::nullopt : std::optional(m_companies.value(index - 1));
        filterClaims();
    });
    // Same shift by one as the company chip, over `m_types`.
    connect(m_typeChip, &FilterChip::chosen, this, [this](int index) {
        m_filter.type = index == 0 ? std::nullopt : std::optional(m_types.value(index - 1));
        filterClaims();
    });

    // The stretch stays item 0 of this row, so updateActiveChoices inserts choice chips from index
    // 1, between it and Clear All, which keeps them at the right.
    m_activeRow = new QWidget;
    m_activeLayout = new QHBoxLayout(m_activeRow);
    m_activeLayout->setContentsMargins(0, 0, 0, 0);
    m_activeLayout->setSpacing(8);
    m_activeLayout->addStretch(1);
    m_clearChoices = new QPushButton(PaintedIcon::icon(Glyph::close, AppColors::onSurface(), 16), QStringLiteral("Clear All"));
    m_clearChoices->setObjectName(QStringLiteral("clearChoicesButton"));
    m_clearChoices->setFlat(true);
    // Clears only the company and type choices; the filter card's fields keep their values.
    connect(m_clearChoices, &QPushButton::clicked, this, [this] {
        m_filter.company.reset();
        m_filter.type.reset();
        filterClaims();
    });
    m_activeLayout->addWidget(m_clearChoices);
    // Hidden until a company or type is chosen; updateActiveChoices shows it.
    m_activeRow->setVisible(false);
    column->addWidget(m_activeRow);
    return card(inner);
}

QWidget *ClosedCasesScreen::buildStatisticsCard()
{
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(boldLabel(QStringLiteral("Statistics : ")));
    auto *grid = new QGridLayout;
    grid->setSpacing(10);
    const QColor fill = QColor::fromRgba(0xFFD6F3F1);
    // One card per entry of `m_table.cards`. Its count label is appended in the same order, so
    // updateListCard can pair `m_counts[i]` with `m_countLabels[i]`.
    for (qsizetype i = 0; i < m_table.cards.size(); ++i) {
        const ClosedCasesCard &stat = m_table.cards[i];
        auto *box = new QFrame;
        box->setObjectName(QStringLiteral("statCard"));
        box->setStyleSheet(QStringLiteral("QFrame#statCard { background: %1; border-radius: 8px; }").arg(fill.name()));
        // Reads "0" until the first updateListCard sets the real count.
        auto *count = new QLabel(QStringLiteral("0"));
        count->setAccessibleDescription(stat.label);
        // A count takes its card's colour only on cards with icons when the table asks for
        // coloured counts; otherwise it uses the plain text colour.
        const QColor countColor = !m_table.plainCards && m_table.colouredCounts ? stat.color : AppColors::onSurface();
        AppTheme::textStyle(TextRole::headlineSmall).withColor(countColor).withWeight(QFont::Bold).applyTo(count);
        auto *label = new QLabel(stat.label);
        label->setToolTip(stat.label);
        // The count is named by its value; the title labels it.
        label->setBuddy(count);
        AppTheme::textStyle(TextRole::titleSmall).applyTo(label);
        // Plain cards stack the title over the count with no icon; the others put an icon tile to
        // the left of the two.
        if (m_table.plainCards) {
            auto *plain = new QVBoxLayout(box);
            plain->setContentsMargins(12, 8, 12, 8);
            // The small minimum lets a long title shrink in a narrow column; the tooltip still
            // carries the full text.
            label->setMinimumWidth(10);
            plain->addWidget(label);
            plain->addWidget(count);
        } else {
            auto *line = new QHBoxLayout(box);
            line->setContentsMargins(12, 8, 12, 8);
            auto *tile = new QLabel;
            tile->setStyleSheet(QStringLiteral("background: white; border-radius: 6px; padding: 6px;"));
            tile->setPixmap(PaintedIcon::pixmap(stat.glyph, stat.color, 24, devicePixelRatioF()));
            line->addWidget(tile);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(0);
            texts->addWidget(label);
            texts->addWidget(count);
            line->addLayout(texts, 1);
        }
        m_countLabels.append(count);
        // Cards fill the grid row by row: with 3 per row, card 4 lands at row 1, column 1.
        const int r = static_cast<int>(i) / m_table.cardsPerRow;
        const int c = static_cast<int>(i) % m_table.cardsPerRow;
        grid->addWidget(box, r, c);
        // Every used column stretches equally, so the cards share the width.
        grid->setColumnStretch(c, 1);
    }
    column->addLayout(grid);
    return card(inner);
}

QWidget *ClosedCasesScreen::chipBox(const QString &title, const QStringList &entries,
                                    QStringList ClosedCasesFilter::*chosen, QList<QPushButton *> &chips)
{
    QVBoxLayout *content = nullptr;
    QFrame *box = filterBox(title, &content);
    auto *holder = new QWidget;
    auto *flow = new FlowLayout(holder, 8);
    // One checkable chip per entry. `chosen` names the list in `m_filter` this box edits, either
    // results or caseTypes.
    for (const QString &entry : entries) {
        auto *chip = new QPushButton(entry);
        chip->setCheckable(true);
        chip->setStyleSheet(chipStyle());
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::toggled, this, [this, chosen, entry](bool on) {
            QStringList &list = m_filter.*chosen;
            // The list gains an entry only once, and unchecking removes every copy of it. Checks
            // made by updateControls are blocked, so they do not come back here.
            if (on && !list.contains(entry))
                list.append(entry);
            else if (!on)
                list.removeAll(entry);
            filterClaims();
        });
        flow->addWidget(chip);
        // The chips are kept so that updateControls can check each one whose text is in the
        // filter's list.
        chips.append(chip);
    }
    content->addWidget(holder);
    return box;
}

QWidget *ClosedCasesScreen::buildFilterCard()
{
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *header = new QHBoxLayout;
    header->addWidget(boldLabel(QStringLiteral("Filters")));
    header->addStretch(1);
    m_clearFilters = new QPushButton(PaintedIcon::icon(Glyph::close, AppColors::error(), 16), m_table.clearLabel);
    // A table with no object name of its own gets the default name.
    m_clearFilters->setObjectName(m_table.clearObjectName.isEmpty() ? QStringLiteral("clearFiltersButton")
                                                                    : m_table.clearObjectName);
    m_clearFilters->setFlat(true);
    // The investigator field is emptied here by hand, because updateControls never empties it.
    // Only then are the controls redrawn from the cleared filter and the list narrowed.
    connect(m_clearFilters, &QPushButton::clicked, this, [this] {
        m_filter.clearFilterCard();
        m_investigator->clear();
        updateControls();
        filterClaims();
    });
    header->addWidget(m_clearFilters);
    column->addLayout(header);

    auto *boxes = new QHBoxLayout;
    boxes->setSpacing(10);

    // Progress at close.
    QVBoxLayout *content = nullptr;
    QFrame *progressBox = filterBox(QStringLiteral("Case Progress"), &content);
    // Relies on filterBox adding the title as the first item of `content`.
    m_progressTitle = qobject_cast<QLabel *>(content->itemAt(0)->widget());
    m_progress = new QSlider(Qt::Horizontal);
    // The progress filter runs in whole percent, 0 to 100.
    m_progress->setRange(0, 100);
    m_progress->setAccessibleName(QStringLiteral("Case Progress"));
    m_progressTitle->setBuddy(m_progress);
    // The slider's value beside it, as the title rounds it.
    m_progressValue = new QLabel(QStringLiteral("0"));
    m_progressValue->setObjectName(QStringLiteral("progressValue"));
    // Wide enough for "100", so the row does not shift as the value gains digits.
    m_progressValue->setMinimumWidth(m_progressValue->fontMetrics().horizontalAdvance(QStringLiteral("100")));
    m_progressValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *sliderRow = new QHBoxLayout;
    sliderRow->addWidget(m_progress, 1);
    sliderRow->addWidget(m_progressValue);
    content->addLayout(sliderRow);
    auto *progressRadios = new QHBoxLayout;
    m_progressUpper = new QRadioButton(QStringLiteral("Upper"));
    m_progressLower = new QRadioButton(QStringLiteral("Lower"));
    m_progressUpper->setChecked(true);
    // The group keeps the two radios exclusive. updateControls later sets them from
    // `m_filter.upperProgress`.
    auto *progressGroup = new QButtonGroup(this);
    progressGroup->addButton(m_progressUpper);
    progressGroup->addButton(m_progressLower);
    progressRadios->addWidget(m_progressUpper);
    progressRadios->addWidget(m_progressLower);
    progressRadios->addStretch(1);
    content->addLayout(progressRadios);
    content->addStretch(1);
    // updateControls redraws the title and value label. Its blocker on the slider keeps its own
    // setValue from coming back here.
    connect(m_progress, &QSlider::valueChanged, this, [this](int value) {
        m_filter.progress = value;
        m_progress->setToolTip(QString::number(value));
        updateControls();
        filterClaims();
    });
    // Only Upper is connected: choosing Lower unchecks Upper, and that toggle carries the change.
    connect(m_progressUpper, &QRadioButton::toggled, this, [this](bool on) {
        m_filter.upperProgress = on;
        filterClaims();
    });
    boxes->addWidget(progressBox, 1);

    // Investigator.
    QFrame *investigatorBox = filterBox(QStringLiteral("Investigator"), &content);
    m_investigator = new QLineEdit;
    m_investigator->setObjectName(QStringLiteral("investigatorField"));
    m_investigator->setPlaceholderText(m_table.investigatorHint);
    m_investigator->setAccessibleName(QStringLiteral("Investigator"));
    if (m_table.isMotor)
        m_investigator->addAction(SvgIcon::icon(QStringLiteral(":/svg/search.svg"), AppColors::mutedText()),
                                  QLineEdit::LeadingPosition);
    // The completer's list starts empty and is filled by loadInvestigators. Matching ignores case
    // and looks anywhere in a name, so "son" offers every name that contains it.
    m_completer = new QCompleter(new QStringListModel(this), this);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->setFilterMode(Qt::MatchContains);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    m_investigator->setCompleter(m_completer);
    // Only picking a completion sets the investigator filter. Text typed into the field alone
    // filters nothing, since the field's text is not connected.
    connect(m_completer, qOverload<const QString &>(&QCompleter::activated), this,
            &ClosedCasesScreen::chooseInvestigator);
    m_investigatorClear = m_investigator->addAction(PaintedIcon::icon(Glyph::close, AppColors::mutedText(), 16),
                                                    QLineEdit::TrailingPosition);
    m_investigatorClear->setToolTip(QStringLiteral("Clear Investigator"));
    // Shown by updateControls only while a name is chosen.
    m_investigatorClear->setVisible(false);
    // Empties both the typed text and the chosen name.
    connect(m_investigatorClear, &QAction::triggered, this, [this] {
        m_investigator->clear();
        m_filter.investigator.reset();
        updateControls();
        filterClaims();
    });
    content->addWidget(m_investigator);
    m_investigatorBusy = new QProgressBar;
    // A range of 0 to 0 makes the bar an endless busy bar. It shows only while
    // `m_loadingInvestigators` is set.
    m_investigatorBusy->setRange(0, 0);
    m_investigatorBusy->setFixedHeight(3);
    m_investigatorBusy->setTextVisible(false);
    m_investigatorBusy->setVisible(false);
    content->addWidget(m_investigatorBusy);
    content->addStretch(1);
    boxes->addWidget(investigatorBox, 1);

    // Close dates.
    QFrame *datesBox = filterBox(QStringLiteral("Case Close Date Range"), &content);
    auto *dates = new QGridLayout;
    auto *fromTitle = new QLabel(QStringLiteral("From Date"));
    auto *toTitle = new QLabel(QStringLiteral("To Date"));
    dates->addWidget(fromTitle, 0, 0);
    dates->addWidget(toTitle, 0, 1);
    m_fromButton = new QPushButton(PaintedIcon::icon(Glyph::calendar, AppColors::primary(), 16), QStringLiteral("From Date"));
    m_toButton = new QPushButton(PaintedIcon::icon(Glyph::calendar, AppColors::primary(), 16), QStringLiteral("To Date"));
    // Named by the date they show (5/3/2024); the titles label them.
    fromTitle->setBuddy(m_fromButton);
    toTitle->setBuddy(m_toButton);
    m_fromButton->setAccessibleDescription(QStringLiteral("From Date"));
    m_toButton->setAccessibleDescription(QStringLiteral("To Date"));
    dates->addWidget(m_fromButton, 1, 0);
    dates->addWidget(m_toButton, 1, 1);
    m_clearDates = new QToolButton;
    m_clearDates->setIcon(PaintedIcon::icon(Glyph::close, AppColors::error(), 18));
    m_clearDates->setAutoRaise(true);
    m_clearDates->setToolTip(QStringLiteral("Clear Date Filter"));
    m_clearDates->setAccessibleName(QStringLiteral("Clear Date Filter"));
    // updateControls shows it once either date is set.
    m_clearDates->setVisible(false);
    dates->addWidget(m_clearDates, 1, 2);
    content->addLayout(dates);
    content->addStretch(1);
    // Each button opens the picker. The task runs with the screen as its context, and pickDate
    // also checks the screen is still there after the wait.
    connect(m_fromButton, &QPushButton::clicked, this, [this] { QCoro::connect(pickDate(true), this, [] {}); });
    connect(m_toButton, &QPushButton::clicked, this, [this] { QCoro::connect(pickDate(false), this, [] {}); });
    // Clears both ends of the range together.
    connect(m_clearDates, &QToolButton::clicked, this, [this] {
        m_filter.from.reset();
        m_filter.to.reset();
        updateControls();
        filterClaims();
    });
    boxes->addWidget(datesBox, 1);

    // TAT.
    QFrame *tatBox = filterBox(QStringLiteral("TAT (Days)"), &content);
    auto *tatRow = new QHBoxLayout;
    m_tat = new QLineEdit;
    m_tat->setObjectName(QStringLiteral("tatField"));
    m_tat->setPlaceholderText(m_table.tatHint);
    m_tat->setAccessibleName(QStringLiteral("TAT (Days)"));
    // Only a hint to input methods; whatever is typed goes into `m_filter.tat` as it stands.
    m_tat->setInputMethodHints(Qt::ImhDigitsOnly);
    // On motor lines the field gets a search icon and takes the row's spare width. Other lines cap
    // it at 90 px and push the radios left with a stretch.
    if (m_table.isMotor)
        m_tat->addAction(SvgIcon::icon(QStringLiteral(":/svg/search.svg"), AppColors::mutedText()),
                         QLineEdit::LeadingPosition);
    else
        m_tat->setMaximumWidth(90);
    tatRow->addWidget(m_tat, m_table.isMotor ? 1 : 0);
    m_tatUpper = new QRadioButton(QStringLiteral("Upper"));
    m_tatLower = new QRadioButton(QStringLiteral("Lower"));
    m_tatUpper->setChecked(true);
    auto *tatGroup = new QButtonGroup(this);
    tatGroup->addButton(m_tatUpper);
    tatGroup->addButton(m_tatLower);
    tatRow->addWidget(m_tatUpper);
    tatRow->addWidget(m_tatLower);
    if (!m_table.isMotor)
        tatRow->addStretch(1);
    content->addLayout(tatRow);
    content->addStretch(1);
    connect(m_tat, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_filter.tat = text;
        filterClaims();
    });
    // As with the progress radios, Upper's toggle carries the choice of Lower too.
    connect(m_tatUpper, &QRadioButton::toggled, this, [this](bool on) {
        m_filter.upperTat = on;
        filterClaims();
    });
    boxes->addWidget(tatBox, 1);
    column->addLayout(boxes);

    QWidget *results = chipBox(QStringLiteral("Case Result"), m_table.results, &ClosedCasesFilter::results, m_resultChips);
    QWidget *types = chipBox(QStringLiteral("Case Type"), m_table.caseTypes, &ClosedCasesFilter::caseTypes,
                             m_caseTypeChips);
    // The table chooses the two chip boxes one under the other, or side by side at equal width.
    if (m_table.stackChipBoxes) {
        column->addWidget(results);
        column->addWidget(types);
    } else {
        auto *chips = new QHBoxLayout;
        chips->setSpacing(10);
        chips->addWidget(results, 1);
        chips->addWidget(types, 1);
        column->addLayout(chips);
    }
    // Runs once every control it touches exists; the list card is not built yet and is not
    // touched.
    updateControls();
    return card(inner);
}

QWidget *ClosedCasesScreen::buildListCard()
{
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("Closed Claims List"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    title->setFont(titleFont);
    header->addWidget(title);
    header->addStretch(1);
    m_download = new QPushButton(PaintedIcon::icon(Glyph::arrowDown, Qt::white, 18), QStringLiteral("Download All Claims"));
    m_download->setObjectName(QStringLiteral("downloadAllClaims"));
    m_download->setCursor(Qt::PointingHandCursor);
    m_download->setStyleSheet(QStringLiteral("QPushButton { background: #2196F3; color: white; border: none;"
                                             " border-radius: 6px; padding: 8px 14px; font-weight: 600; }"));
    // The exported file's path is not used here.
    connect(m_download, &QPushButton::clicked, this, [this] { QCoro::connect(downloadAll(), this, [](const QString &) {}); });
    header->addWidget(m_download);
    m_results = new QLabel;
    AppTheme::textStyle(TextRole::bodyMedium).withColor(AppColors::mutedText()).applyTo(m_results);
    header->addWidget(m_results);
    m_refresh = new QToolButton;
    m_refresh->setIcon(SvgIcon::icon(QStringLiteral(":/svg/refresh.svg"), AppColors::onSurface()));
    m_refresh->setIconSize(QSize(22, 22));
    m_refresh->setAutoRaise(true);
    m_refresh->setToolTip(QStringLiteral("Refresh Claims"));
    m_refresh->setAccessibleName(QStringLiteral("Refresh Claims"));
    // Refreshing asks the store for the list again; the spinner and the disabled button come from
    // updateListCard while it loads.
    connect(m_refresh, &QToolButton::clicked, this, &ClosedCasesScreen::loadClosedClaims);
    header->addWidget(m_refresh);
    column->addLayout(header);

    auto *box = new QWidget;
    // The list keeps a fixed height and the grid scrolls inside it, so the page does not grow with
    // the list.
    box->setFixedHeight(450);
    // A grid layout lets the spinner sit in the same cell over the stack.
    auto *stackLayout = new QGridLayout(box);
    stackLayout->setContentsMargins(0, 0, 0, 0);
    m_listStack = new QStackedWidget;
    m_grid = new ClaimsGridView;
    m_grid->setObjectName(QStringLiteral("closedClaimsGrid"));
    m_grid->setHeights(m_table.rowHeight, m_table.headerHeight);
    m_source = new ClaimsGridDataSource(m_table.columns, this);
    m_grid->setDataSource(m_source);
    // A big loaded list is made ready on a worker. The filter is read through the getter, so the
    // result is narrowed by the choices current at that time.
    m_preparation = new Preparation(
        m_source, [this] { return m_filter; },
        [this](Preparation::Ready ready) {
            // `m_loaded` changes only when the prepared rows arrive, so openDetails and
            // downloadAll pair the rows shown with the list those rows came from.
            Preparation::replace(m_loaded, std::move(ready.loaded));
            m_shown = std::move(ready.shown);
            showMenus(std::move(ready.extra));
        },
        [this](const QString &failure) {
            qCWarning(lcClaimRows).noquote() << m_table.title + QStringLiteral(": the list could not be made ready: ") + failure;
            // The rows shown stay: a search typed while they waited for the
            // new list is applied to them now.
            filterClaims();
            updateListCard();
            MessageBar::show(this, QStringLiteral("Error loading claims: ") + failure, MessageKind::failure,
                             std::chrono::seconds(3));
        },
        this);
    // The table is copied into the task, so the worker reads nothing of the screen.
    auto narrowOnWorker = [table = m_table](const QList<ClaimGridRow> &rows, const QList<QStringList> &search,
                                            const ClosedCasesFilter &filter) {
        return Narrowing::Made{ClosedCases::narrow(rows, search, filter, table), {}};
    };
    // The predicate sends a narrowing to a worker only while a search is typed. The result
    // replaces `m_shown` and refreshes the counts.
    m_narrowing = new Narrowing(
        m_source, [this] { return m_filter; }, [](const ClosedCasesFilter &filter) { return !filter.search.isEmpty(); },
        std::move(narrowOnWorker),
        [this](Narrowing::Made made) {
            m_shown = std::move(made.shown);
            m_source->setShown(m_shown);
            updateListCard();
        },
        [this](const QString &failure) {
            qCWarning(lcClaimRows).noquote() << m_table.title + QStringLiteral(": the list could not be narrowed: ") + failure;
        },
        this);
    connect(m_grid, &ClaimsGridView::detailsRequested, this, &ClosedCasesScreen::openDetails);
    m_listStack->addWidget(m_grid);

    m_emptyPage = new QWidget;
    auto *empty = new QVBoxLayout(m_emptyPage);
    empty->addStretch(1);
    auto *icon = new QLabel;
    icon->setPixmap(SvgIcon::pixmap(QStringLiteral(":/svg/closed.svg"), QSize(72, 72), QColor::fromRgba(0xFFBDBDBD),
                                    devicePixelRatioF()));
    empty->addWidget(icon, 0, Qt::AlignHCenter);
    auto *none = new QLabel(QStringLiteral("No closed claims found"));
    AppTheme::textStyle(TextRole::titleLarge).withColor(AppColors::mutedText()).applyTo(none);
    empty->addWidget(none, 0, Qt::AlignHCenter);
    auto *hint = new QLabel(QStringLiteral("Closed claims will appear here"));
    AppTheme::textStyle(TextRole::bodyMedium).withColor(AppColors::mutedText()).applyTo(hint);
    empty->addWidget(hint, 0, Qt::AlignHCenter);
    auto *refresh = new QPushButton(PaintedIcon::icon(Glyph::refresh, AppColors::primary(), 16), QStringLiteral("Refresh"));
    refresh->setObjectName(QStringLiteral("emptyRefresh"));
    connect(refresh, &QPushButton::clicked, this, &ClosedCasesScreen::loadClosedClaims);
    empty->addWidget(refresh, 0, Qt::AlignHCenter);
    empty->addStretch(1);
    m_listStack->addWidget(m_emptyPage);
    stackLayout->addWidget(m_listStack, 0, 0);
    // Shown over the list by updateListCard while a load or a preparation runs.
    m_spinner = new ProgressRing(AppColors::primary(), 36);
    stackLayout->addWidget(m_spinner, 0, 0, Qt::AlignCenter);
    column->addWidget(box);
    return card(inner);
}

const QList<ClaimGridRow> &ClosedCasesScreen::rows() const { return m_source->rows(); }

// True while the stack shows the empty page rather than the grid.
bool ClosedCasesScreen::showsEmptyView() const { return m_listStack->currentWidget() == m_emptyPage; }

// isHidden reflects only this widget's own flag, so the answer holds even while the screen itself
// is not shown.
bool ClosedCasesScreen::showsBusy() const { return !m_spinner->isHidden(); }

void ClosedCasesScreen::loadClosedClaims()
{
    // `load` points at a store method; a table without one leaves refreshing to others.
    if (!m_table.load)
        return;
    // The store owns the load: it goes on when the screen is gone.
    QCoro::connect((m_store.*m_table.load)(), &m_store, [] {});
}

QCoro::Task<> ClosedCasesScreen::loadInvestigators()
{
    QPointer self(this);
    // The busy bar shows from now until the names are in or have failed.
    m_loadingInvestigators = true;
    updateControls();
    QStringList names;
    bool loaded = false;
    try {
        const QList<Json> records = co_await InvestigatorService::instance().fetchAllInvestigators();
        for (const Json &record : records) {
            if (!record.is_object())
                continue;
            const auto found = record.find("Investigators");
            QString name;
            // A string is taken as it is. Any other non-null value is written as its JSON text, so
            // a number 12 gives "12". A missing or null field, or an empty result, adds no name.
            if (found != record.end() && found->is_string())
                name = QString::fromStdString(found->get<std::string>());
            else if (found != record.end() && !found->is_null())
                name = QString::fromStdString(found->dump());
            if (!name.isEmpty())
                names.append(name);
        }
        // Plain QString order compares code units, so "Zed" sorts before "adam".
        std::sort(names.begin(), names.end());
        loaded = true;
    } catch (const std::exception &e) {
        qCWarning(lcUi).noquote() << "Error loading investigators: " + QString::fromUtf8(e.what());
    }
    // The screen may have closed during the fetch; nothing of it is touched then.
    if (!self)
        co_return;
    // On failure the earlier names stay in the completer.
    if (loaded) {
        m_investigatorNames = names;
        static_cast<QStringListModel *>(m_completer->model())->setStringList(names);
    }
    // The busy bar ends whether the fetch worked or not.
    m_loadingInvestigators = false;
    updateControls();
}

// Runs when a completion is picked. The field's text is set to the name when it differs, and then
// the filter is applied.
void ClosedCasesScreen::chooseInvestigator(const QString &name)
{
    m_filter.investigator = name;
    if (m_investigator->text() != name)
        m_investigator->setText(name);
    updateControls();
    filterClaims();
}

QCoro::Task<> ClosedCasesScreen::pickDate(bool from)
{
    QPointer self(this);
    const QDate today = Clock::today();
    // The picker opens on today and allows dates from 1 Jan 2000 to 1 Jan 2100. Cancelling gives
    // no date, and the filter keeps its old one.
    const std::optional<QDate> picked =
        co_await DateTimePickers::pickDate(this, today, QDate(2000, 1, 1), QDate(2100, 1, 1));
    if (!self || !picked)
        co_return;
    if (from)
        setFromDate(picked);
    else
        setToDate(picked);
}

void ClosedCasesScreen::setFromDate(const std::optional<QDate> &date)
{
    m_filter.from = date;
    updateControls();
    filterClaims();
}

void ClosedCasesScreen::setToDate(const std::optional<QDate> &date)
{
    m_filter.to = date;
    updateControls();
    filterClaims();
}

void ClosedCasesScreen::onState(const ClaimsState &state)
{
    const QString name = m_table.title;
    if (const auto *loaded = std::get_if<ClaimsLoaded>(&state)) {
        qCDebug(lcClaimRows).noquote() << name + QStringLiteral(": ClaimsLoaded state received");
        m_loading = false;
        // takeList refreshes the counts and spinner itself, at once for a small list or through
        // the preparation for a big one.
        takeList(*loaded);
        qCDebug(lcClaimRows).noquote() << name + QStringLiteral(": %1 count: %2").arg(m_table.listName).arg(rows().size());
    } else if (const auto *error = std::get_if<ClaimsError>(&state)) {
        qCDebug(lcClaimRows).noquote() << name + QStringLiteral(": ClaimsError state received: ") + error->error.message();
        m_loading = false;
        updateListCard();
        MessageBar::show(this, QStringLiteral("Error loading claims: ") + error->error.message(), MessageKind::failure,
                         std::chrono::seconds(3));
    } else if (std::holds_alternative<ClaimsLoading>(state)) {
        qCDebug(lcClaimRows).noquote() << name + QStringLiteral(": ClaimsLoading state received");
        m_loading = true;
        updateListCard();
    }
}

void ClosedCasesScreen::takeList(const ClaimsLoaded &state)
{
    // Builds the rows (none if the table has no builder), the company menu (keeping an empty name
    // if the table asks), the type menu (only if the table has one) and the rows shown under
    // `filter`.
    const auto make = [](const ClosedCasesTable &table, const ClaimsLoaded &loaded, const ClosedCasesFilter &filter) {
        Preparation::Made made;
        made.rows = table.buildRows ? table.buildRows(loaded) : QList<ClaimGridRow>{};
        made.extra.companies = ClosedCases::menuOptions(made.rows, true, table.companiesKeepEmpty);
        made.extra.types = table.typeMenu ? ClosedCases::menuOptions(made.rows, false, false) : QStringList();
        made.shown = ClosedCases::narrow(made.rows, filter, table);
        return made;
    };
    // The new list is narrowed by what is chosen when it is taken.
    m_narrowing->reset();
    // A table without a size always builds here. Otherwise a list of at least `Preparation::kFrom`
    // claims goes to a worker.
    if (m_table.listSize && m_table.listSize(state) >= Preparation::kFrom) {
        auto onWorker = [make, table = m_table](const ClaimsLoaded &loaded, const ClosedCasesFilter &filter) {
            return make(table, loaded, filter);
        };
        m_preparation->start(state, std::move(onWorker));
        // `preparing()` is now true, so this shows the spinner while the old rows stay in view.
        updateListCard();
        return;
    }
    // A big list still being made ready is cancelled, so it cannot later replace this newer,
    // smaller one.
    m_preparation->cancel();
    // Set before `make` reads it, and kept for openDetails and export.
    m_loaded = state;
    Preparation::Made made = make(m_table, m_loaded, m_filter);
    m_shown = std::move(made.shown);
    m_source->setRows(std::move(made.rows), m_shown);
    showMenus(std::move(made.extra));
}

// The chips get the new menus. A chosen company or type is not reset here, so it stays active even
// if the new menu lacks it.
void ClosedCasesScreen::showMenus(Menus menus)
{
    m_companies = std::move(menus.companies);
    m_types = std::move(menus.types);
    m_companyChip->setOptions(m_companies);
    m_typeChip->setOptions(m_types);
    updateActiveChoices();
    updateListCard();
}

void ClosedCasesScreen::filterClaims()
{
    // A big list with a search typed is narrowed on a worker; an empty search narrows here,
    // whatever the size.
    if (!m_filter.search.isEmpty() && m_source->rows().size() >= ClaimsGridDataSource::kOffThreadFrom) {
        // A list being made ready is narrowed by the filter as it is then;
        // the rows shown and their counts follow the result.
        if (!m_preparation->preparing())
            m_narrowing->start();
        // The active chips follow at once; the counts wait for the worker's result.
        updateActiveChoices();
        return;
    }
    // Any worker narrowing is cancelled, so a late result cannot overwrite this one.
    m_narrowing->cancel();
    m_shown = ClosedCases::narrow(m_source->rows(), m_filter, m_table);
    m_source->setShown(m_shown);
    updateActiveChoices();
    updateListCard();
}

void ClosedCasesScreen::updateActiveChoices()
{
    m_companyChip->setHighlighted(m_filter.company.has_value());
    m_typeChip->setHighlighted(m_filter.type.has_value());
    // The chips are rebuilt from `m_filter` on each call rather than updated.
    const QList<ActiveFilterChip *> old = m_activeRow->findChildren<ActiveFilterChip *>(Qt::FindDirectChildrenOnly);
    for (ActiveFilterChip *chip : old) {
        m_activeLayout->removeWidget(chip);
        // Out of the row at once; deleted later, as it may be the one clicked.
        chip->hide();
        chip->setParent(nullptr);
        chip->deleteLater();
    }
    const bool any = m_filter.company || m_filter.type;
    m_activeRow->setVisible(any);
    if (!any)
        return;
    int at = 1; // after the stretch
    const auto add = [&](const QString &text, std::optional<QString> ClosedCasesFilter::*choice) {
        auto *chip = new ActiveFilterChip(text, m_activeRow);
        // A chip's click clears only its own choice.
        connect(chip, &QToolButton::clicked, this, [this, choice] {
            (m_filter.*choice).reset();
            filterClaims();
        });
        m_activeLayout->insertWidget(at++, chip);
    };
    if (m_filter.company)
        add(*m_filter.company, &ClosedCasesFilter::company);
    if (m_filter.type)
        add(*m_filter.type, &ClosedCasesFilter::type);
}

void ClosedCasesScreen::updateControls()
{
    // Every write below is made with its control's signals blocked, so drawing the filter never
    // comes back into a handler and narrows again. A progress of 40 gives "Case Progress (40%)".
    const QSignalBlocker progressBlock(m_progress);
    m_progress->setValue(m_filter.progress);
    m_progressTitle->setText(QStringLiteral("Case Progress (%1%)").arg(m_filter.progress));
    m_progressValue->setText(QString::number(m_filter.progress));
    {
        const QSignalBlocker upper(m_progressUpper);
        const QSignalBlocker lower(m_progressLower);
        m_progressUpper->setChecked(m_filter.upperProgress);
        m_progressLower->setChecked(!m_filter.upperProgress);
    }
    {
        const QSignalBlocker upper(m_tatUpper);
        const QSignalBlocker lower(m_tatLower);
        m_tatUpper->setChecked(m_filter.upperTat);
        m_tatLower->setChecked(!m_filter.upperTat);
    }
    // setText would move the cursor to the end, so the text is set only when it differs, leaving a
    // field being typed in as it is.
    if (m_tat->text() != m_filter.tat) {
        const QSignalBlocker block(m_tat);
        m_tat->setText(m_filter.tat);
    }
    // Text typed without picking a name stays: only the clear buttons empty
    // the field, and a choice fills a field drawn empty.
    if (m_filter.investigator && m_investigator->text().isEmpty())
        m_investigator->setText(*m_filter.investigator);
    // Shown exactly while a name is chosen.
    m_investigatorClear->setVisible(m_filter.investigator.has_value());
    m_investigatorBusy->setVisible(m_loadingInvestigators);
    m_fromButton->setText(dateText(m_filter.from, QStringLiteral("From Date")));
    m_toButton->setText(dateText(m_filter.to, QStringLiteral("To Date")));
    m_clearDates->setVisible(m_filter.datesSet());
    // A chip is checked when its text is in the filter's list.
    for (QPushButton *chip : std::as_const(m_resultChips)) {
        const QSignalBlocker block(chip);
        chip->setChecked(m_filter.results.contains(chip->text()));
    }
    for (QPushButton *chip : std::as_const(m_caseTypeChips)) {
        const QSignalBlocker block(chip);
        chip->setChecked(m_filter.caseTypes.contains(chip->text()));
    }
}

void ClosedCasesScreen::updateListCard()
{
    // Counts come from all the source's rows and the rows shown. Labels and counts pair by index
    // up to the shorter of the two.
    m_counts = ClosedCases::counts(m_source->rows(), m_shown, m_table.cards);
    for (qsizetype i = 0; i < m_countLabels.size() && i < m_counts.size(); ++i)
        m_countLabels[i]->setText(QString::number(m_counts[i]));
    // Only while searching; 7 rows shown read "Showing 7 results".
    m_results->setText(m_filter.search.isEmpty() ? QString()
                                                 : QStringLiteral("Showing %1 results").arg(m_shown.size()));
    m_results->setVisible(!m_filter.search.isEmpty());
    // Without an empty view in the table, an empty list still shows the grid with no rows.
    const bool empty = m_shown.isEmpty() && m_table.emptyView;
    // The cast gives both branches of the choice one type.
    m_listStack->setCurrentWidget(empty ? m_emptyPage : static_cast<QWidget *>(m_grid));
    // A list being made ready shows as loading.
    const bool busy = m_loading || m_preparation->preparing();
    m_spinner->setVisible(busy);
    // Refreshing is blocked while a load or a preparation runs.
    m_refresh->setEnabled(!busy);
}

QCoro::Task<QString> ClosedCasesScreen::downloadAll()
{
    QPointer self(this);
    // Returns the exported path, or an empty string when there is no exporter, nothing to export,
    // the screen has gone, or the export failed.
    if (!m_table.exportRows)
        co_return QString();
    try {
        // The rows are read here, before the first wait: a list taken
        // meanwhile does not mix with them.
        const QList<ClaimGridRow> rows = m_source->rows();
        const ClaimsLoaded source = m_loaded;
        QList<qsizetype> shown = m_shown;
        // The rows shown still wait for a search of a big list on a worker
        // (or for a new list): the export takes the rows of the search the
        // field shows, found on a worker too.
        const bool searchPending = m_narrowing->isNarrowing() || m_preparation->preparing();
        // Same test as filterClaims' worker path; only then can `m_shown` lag behind the search
        // field.
        if (searchPending && !m_filter.search.isEmpty() && rows.size() >= ClaimsGridDataSource::kOffThreadFrom) {
            // The copies go to the worker, so the GUI thread's rows are not read there.
            shown = co_await readOffThread(&narrowForExport, rows, m_filter, m_table);
            if (!self)
                co_return QString();
        }
        // An empty selection exports only if the table allows it.
        if (shown.isEmpty() && !m_table.exportWhenEmpty)
            co_return QString();
        QList<qsizetype> indices;
        indices.reserve(shown.size());
        // Shown indices point into the grid's rows; `source` maps each to its place in the loaded
        // list. With shown {0, 2} and rows[2].source of 5, the list gets 5 second.
        for (const qsizetype index : std::as_const(shown))
            indices.append(rows[index].source);
        const QString path = co_await m_table.exportRows(source, std::move(indices), this);
        co_return path;
    } catch (const std::exception &e) {
        const QString text = errorText(e);
        qCWarning(lcFiles).noquote() << "Error generating Excel: " + text;
        // Always logged; the bar shows only if the screen is still there and visible.
        if (self && self->isVisible())
            MessageBar::show(self, QStringLiteral("Error generating Excel: ") + text, MessageKind::failure);
    }
    co_return QString();
}

void ClosedCasesScreen::openDetails(int row)
{
    // The row comes from the grid; an index with no row gives null and opens nothing.
    const ClaimGridRow *claim = m_source->rowAt(row);
    // The detail opener gets the loaded list together with the row.
    if (claim && m_table.openDetail)
        m_table.openDetail(this, m_loaded, *claim);
}
