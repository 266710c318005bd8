/*
 * Builds the team-management screen: a searchable list of investigators on the left and, for the
 * picked one, a details pane with a bio, figures, per-result percentages for the manager's line, a
 * monthly chart of closes by year, and grids of open and closed claims. TeamRules holds the
 * calculations the pane shows, kept apart from the widgets. Investigators load at construction,
 * and a pick runs selectInvestigator, which reads stats and claims and then calls showSelection to
 * rebuild the pane. A claim write reported by the claim store starts a fresh read when the pane
 * shows that claim, and a selection counter lets only the latest read fill the pane.
 */
#include "presentation/screens/shared/team_screen.h"

#include "core/constants/app_constants.h"
#include "core/exceptions/text_exception.h"
#include "core/utils/claim_dates.h"
#include "core/utils/logging.h"
#include "data/services/auth_service.h"
#include "platform/clock.h"
#include "presentation/cubits/claims/claims_cubit.h"
#include "presentation/navigation/app_scope.h"
#include "presentation/navigation/navigator.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/screens/health/health_claim_detail_screen.h"
#include "presentation/screens/health/health_close_claim_detail_screen.h"
#include "presentation/screens/motor/motor_claim_detail_screen.h"
#include "presentation/screens/motor/motor_close_claim_detail_screen.h"
#include "presentation/screens/tpp/tpp_claim_detail_screen.h"
#include "presentation/screens/tpp/tpp_close_claim_detail_screen.h"
#include "presentation/shell/shared_layout.h"
#include "presentation/widgets/common/search_field.h"
#include "presentation/theme/app_theme.h"
#include "presentation/theme/container_style.h"
#include "presentation/theme/svg_icon.h"
#include "presentation/widgets/common/monthly_bar_chart.h"
#include "presentation/widgets/common/painted_icon.h"
#include "presentation/widgets/common/progress_ring.h"
#include "presentation/widgets/grid/claims_list_by_investigator.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace {

// Lowest year the chart's back button reaches; the highest is the current year.
constexpr int firstYear = 1900;
constexpr std::chrono::seconds errorDuration{4};

// The signed-in user's role, or an empty string when there is no user or no role, so role checks
// then match no manager.
QString roleOfUser()
{
    const std::optional<Auth> user = AuthService::instance().user();
    return user && user->role ? *user->role : QString();
}

// A card with 16 px padding, no margin and the given fill; the claim sections pass a tint instead
// of the default white.
ContainerStyle *card(QWidget *child, const QColor &fill = Qt::white)
{
    ContainerStyle::Options options;
    options.padding = QMargins(16, 16, 16, 16);
    options.margin = QMargins(0, 0, 0, 0);
    options.color = fill;
    return new ContainerStyle(child, options);
}

QLabel *styledLabel(const QString &text, TextRole role, const QColor &color = AppColors::onSurface(), bool bold = false)
{
    auto *label = new QLabel(text);
    auto style = AppTheme::textStyle(role).withColor(color);
    if (bold)
        style = style.withWeight(QFont::Bold);
    style.applyTo(label);
    return label;
}

// A round avatar with the name's first character.
QLabel *avatar(int diameter, const QColor &fill, const QColor &letter, int pixelSize)
{
    auto *label = new QLabel;
    label->setFixedSize(diameter, diameter);
    label->setAlignment(Qt::AlignCenter);
    // Half the diameter as the corner radius makes the square label a circle. Example: 80 gives a
    // radius of 40.
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px; font-size: %4px;"
                                        " font-weight: bold; }")
                             .arg(fill.name(), letter.name())
                             .arg(diameter / 2)
                             .arg(pixelSize));
    return label;
}

// The first UTF-16 unit of the name, or empty for an empty name.
QString firstCharacter(const QString &name) { return name.isEmpty() ? QString() : name.left(1); }

// A record without a name shows as "Unknown", so its avatar letter is "U".
QString nameOf(const Json &record) { return TeamRules::recordText(record, "Investigators"); }

// The claim's value of a field both records and raw maps carry.
template <typename Read>
QString claimText(const InvestigatorClaim &claim, const char *key, Read read)
{
    // Raw maps are read by key; a missing or null value gives an empty string.
    if (const auto *map = std::get_if<Json>(&claim)) {
        const auto found = map->find(key);
        return found != map->end() && !found->is_null() ? jsonValueText(*found) : QString();
    }
    // The Json branch only lets the visit compile, since a map was already handled above; the
    // typed records are read through the given accessor.
    return std::visit(
        [&read](const auto &value) -> QString {
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, Json>)
                return {};
            else
                return read(value);
        },
        claim);
}

QString closeDateOf(const InvestigatorClaim &claim)
{
    return claimText(claim, "case_close_date", [](const auto &record) { return record.case_close_date; });
}

QString claimOfOf(const InvestigatorClaim &claim)
{
    return claimText(claim, "claim_of", [](const auto &record) { return record.claim_of; });
}

QString caseResultOf(const InvestigatorClaim &claim)
{
    return claimText(claim, "case_result", [](const auto &record) { return record.case_result; });
}

// Lays its tiles out in as many columns as fit at most 400 px wide each.
class TileGrid : public QWidget {
public:
    static constexpr int maxTileWidth = 400;
    static constexpr int tileHeight = 50;
    static constexpr int spacing = 8;

    explicit TileGrid(QWidget *parent = nullptr)
        : QWidget(parent)
        , m_layout(new QGridLayout(this))
    {
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(spacing);
    }

    void setTiles(QList<QWidget *> tiles)
    {
        m_tiles = std::move(tiles);
        for (QWidget *tile : std::as_const(m_tiles))
            tile->setFixedHeight(tileHeight);
        // Zero forces relayout to place the new tiles even when the column count stays the same.
        m_columns = 0;
        relayout();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        relayout();
    }

private:
    void relayout()
    {
        // The fewest columns that keep each tile at most 400 px wide, counting the spacing between
        // them. Example: width 800 gives ceil(808 / 408) = 2 columns; width 1000 gives ceil(1008 /
        // 408) = 3.
        const int columns = std::max(1, static_cast<int>(std::ceil((width() + spacing) / double(maxTileWidth + spacing))));
        // The grid is rebuilt only when the column count changes, not on every resize.
        if (columns == m_columns)
            return;
        m_columns = columns;
        for (QWidget *tile : std::as_const(m_tiles))
            m_layout->removeWidget(tile);
        // The grid's column count does not shrink, so every earlier column loses its stretch;
        // otherwise a column dropped after narrowing would still take space.
        for (int c = 0; c < m_layout->columnCount(); ++c)
            m_layout->setColumnStretch(c, 0);
        for (qsizetype i = 0; i < m_tiles.size(); ++i)
            m_layout->addWidget(m_tiles[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns);
        for (int c = 0; c < columns; ++c)
            m_layout->setColumnStretch(c, 1);
    }

    QGridLayout *m_layout;
    QList<QWidget *> m_tiles;
    int m_columns = 0;
};

// Enter or Return on the current entry picks it, as a click does.
class EnterPicks : public QObject {
public:
    using QObject::QObject;
    std::function<void(int row)> pick;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            auto *list = qobject_cast<QListWidget *>(watched);
            // Handled only on a list with a current row; other keys, and Enter with no current
            // row, go on to the list as usual.
            if (list && (key == Qt::Key_Return || key == Qt::Key_Enter) && list->currentRow() >= 0) {
                pick(list->currentRow());
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// --- the figures -----------------------------------------------------------

QStringList TeamRules::caseResultsFor(const QString &role)
{
    // The role is compared case-insensitively; only "manager tpp" gets the TPP result names, and
    // every other role, an empty one included, gets the general list.
    return role.toLower() == QLatin1String("manager tpp") ? AppConstants::tppCaseResults() : AppConstants::caseResults();
}

bool TeamRules::isAssigned(const InvestigatorClaim &claim, const QString &name)
{
    // Raw maps carry no investigator rows, so they never count as assigned.
    if (std::holds_alternative<Json>(claim))
        return false;
    const ClaimRows &rows = std::visit(
        [](const auto &value) -> const ClaimRows & {
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, Json>) {
                static const ClaimRows none;
                return none;
            } else {
                return value.investigators;
            }
        },
        claim);
    // A claim counts only when a row's first cell, trimmed, equals the name and the same row has
    // at least five cells with "active" in the fifth. A matching name on an inactive row is
    // skipped, and the search goes on.
    for (const Json &row : rows) {
        if (RowCells::text(row, 0).trimmed() != name)
            continue;
        if (RowCells::count(row) >= 5 && RowCells::text(row, 4).trimmed() == QLatin1String("active"))
            return true;
    }
    return false;
}

QString TeamRules::averageCompletion(const QList<InvestigatorClaim> &closed)
{
    double sum = 0;
    int count = 0;
    // Health claims may lack the value and then add 0 while still counting; raw maps are skipped
    // entirely. Example: closes at 80 and 90 give "85.00%".
    for (const InvestigatorClaim &claim : closed) {
        std::visit(
            [&](const auto &value) {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, HealthClaim>) {
                    sum += double(value.final_progress_at_close.value_or(0));
                    ++count;
                } else if constexpr (!std::is_same_v<T, Json>) {
                    sum += double(value.final_progress_at_close);
                    ++count;
                }
            },
            claim);
    }
    // No typed claims gives "0.00%" rather than a division by zero.
    if (count == 0)
        return QStringLiteral("0.00%");
    return QString::number(sum / count, 'f', 2) + QLatin1Char('%');
}

QMap<int, int> TeamRules::monthlyClosedClaimsByYear(const QList<InvestigatorClaim> &claims, int year)
{
    QMap<int, int> counts;
    // Claims without a close date, or with one the date reader rejects, are skipped. The result
    // maps month 1–12 to a count, and months with no closes are absent.
    for (const InvestigatorClaim &claim : claims) {
        const QString text = closeDateOf(claim);
        if (text.isEmpty())
            continue;
        const std::optional<QDate> day = ClaimDates::readCloseDate(text);
        if (day && day->year() == year)
            ++counts[day->month()];
    }
    return counts;
}

QList<InvestigatorClaim> TeamRules::lineClaims(const QList<InvestigatorClaim> &closed, const QString &role)
{
    // Each manager role maps to its line's code; any other role gets no claims, and the result
    // tiles then show 0.0%.
    const QString lower = role.toLower();
    QString line;
    if (lower == QLatin1String("manager tpp"))
        line = QStringLiteral("MACT");
    else if (lower == QLatin1String("manager od"))
        line = QStringLiteral("MOTOR");
    else if (lower == QLatin1String("manager health"))
        line = QStringLiteral("HEALTH");
    else
        return {};
    QList<InvestigatorClaim> claims;
    for (const InvestigatorClaim &claim : closed) {
        // Matches the claim's claim_of field exactly, case included.
        if (claimOfOf(claim) == line)
            claims.append(claim);
    }
    return claims;
}

// Share of claims whose case result equals the given text, on a 0–100 scale. Example: 1 of 4 gives
// 25.0; an empty list gives 0.
double TeamRules::resultPercentage(const QList<InvestigatorClaim> &claims, const QString &result)
{
    if (claims.isEmpty())
        return 0;
    const auto count = std::count_if(claims.cbegin(), claims.cend(),
                                     [&result](const InvestigatorClaim &claim) { return caseResultOf(claim) == result; });
    return double(count) / double(claims.size()) * 100.0;
}

QString TeamRules::recordText(const Json &record, const char *key)
{
    const auto found = record.find(key);
    // A missing or null field reads as "Unknown", never as an empty string.
    if (found == record.end() || found->is_null())
        return QStringLiteral("Unknown");
    return jsonValueText(*found);
}

bool TeamRules::matchesSearch(const Json &record, const QString &search)
{
    // An empty search keeps every record. Otherwise the query matches case-insensitively as a
    // substring of any of the four shown fields.
    if (search.isEmpty())
        return true;
    const QString query = search.toLower();
    for (const char *key : {"Investigators", "Address", "Contact", "Area of Operation"}) {
        const auto found = record.find(key);
        if (found != record.end() && !found->is_null() && jsonValueText(*found).toLower().contains(query))
            return true;
    }
    return false;
}

// --- the screen ------------------------------------------------------------

TeamScreen::TeamScreen(AppScope &scope, bool isMotor, bool isHealth, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_isMotor(isMotor)
    , m_isHealth(isHealth)
    , m_selectedYear(Clock::today().year())
    , m_caseResults(TeamRules::caseResultsFor(roleOfUser()))
{
    // The year starts at today's, and the case-result names are fixed here from the role at
    // construction, so the result tiles never change afterwards.
    setObjectName(QStringLiteral("teamScreen"));
    auto *body = new QWidget;
    body->setAutoFillBackground(true);
    QPalette palette = body->palette();
    palette.setColor(QPalette::Window, AppColors::page());
    body->setPalette(palette);
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildLeftPane(), 1);
    auto *line = new QFrame;
    line->setFrameShape(QFrame::VLine);
    line->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
    row->addWidget(line);
    row->addWidget(buildRightPane(), 4);

    SharedLayout::Config frame;
    frame.child = body;
    frame.showSidebar = true;
    frame.title = QStringLiteral("Team Management");
    frame.isMotor = m_isMotor;
    frame.isHealth = m_isHealth;
    m_frame = new SharedLayout(frame);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);

    // No investigator is picked yet, so this shows the prompt page and sets the year buttons.
    showSelection();
    // The load's task runs unawaited; it guards itself against the screen going away.
    QCoro::connect(loadInvestigators(), this, [] {});
    // The grids are read here, not kept by the store: a write of a claim they
    // show (an edit, a close, a reopen, an assignment) has them read again.
    connect(&m_scope.holder<ClaimsCubit>(), &ClaimsCubit::claimWritten, this,
            [this](ClaimTypes, const QString &claimNo) { claimWritten(claimNo); });
}

// Nothing is re-read without a selection, and not for writes of claims the grids don't show.
void TeamScreen::claimWritten(const QString &claimNo)
{
    if (!m_selectedInvestigator)
        return;
    // The read out may have left before the write: it is judged when it lands.
    if (m_isLoadingDetails) {
        m_writtenDuringRead.insert(claimNo);
        return;
    }
    if (showsClaim(claimNo))
        QCoro::connect(selectInvestigator(*m_selectedInvestigator, true), this, [] {});
}

// Looks in both the open and closed lists; a raw map without a number reads as "Unknown" here.
bool TeamScreen::showsClaim(const QString &claimNo) const
{
    const auto numberOf = [](const InvestigatorClaim &claim) {
        return std::visit(
            [](const auto &record) -> QString {
                if constexpr (std::is_same_v<std::decay_t<decltype(record)>, Json>)
                    return TeamRules::recordText(record, "claim_no");
                else
                    return record.claim_no;
            },
            claim);
    };
    for (const QList<InvestigatorClaim> *claims : {&m_selection.openClaims, &m_selection.closedClaims}) {
        for (const InvestigatorClaim &claim : *claims) {
            if (numberOf(claim) == claimNo)
                return true;
        }
    }
    return false;
}

QWidget *TeamScreen::buildLeftPane()
{
    auto *pane = new QWidget;
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    m_search = SearchField::make(QStringLiteral("Search investigators, address, contact, or area"),
                                 QStringLiteral("Search investigators"));
    m_search->setObjectName(QStringLiteral("investigatorSearch"));
    // Every keystroke refilters the loaded records locally; nothing is fetched again.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_searchQuery = text;
        filterInvestigators();
    });
    column->addWidget(m_search);

    m_total = styledLabel(QString(), TextRole::titleSmall, AppColors::mutedText(), true);
    column->addWidget(m_total);
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
    m_totalDivider = divider;
    column->addWidget(divider);

    // The stack's page order is relied on by rebuildList: 0 is the busy ring, 1 is the empty
    // notice, and the list is added last.
    m_leftStack = new QStackedWidget;
    auto *busy = new QWidget;
    auto *busyLayout = new QVBoxLayout(busy);
    busyLayout->addWidget(new ProgressRing(AppColors::primary(), 32), 0, Qt::AlignCenter);
    m_leftStack->addWidget(busy);

    auto *empty = new QWidget;
    auto *emptyLayout = new QVBoxLayout(empty);
    emptyLayout->addStretch(1);
    auto *icon = new QLabel;
    icon->setPixmap(SvgIcon::pixmap(QStringLiteral(":/svg/teams.svg"), QSize(50, 50), AppColors::outline(),
                                    devicePixelRatioF()));
    emptyLayout->addWidget(icon, 0, Qt::AlignHCenter);
    emptyLayout->addWidget(styledLabel(QStringLiteral("No investigators found"), TextRole::titleSmall), 0,
                           Qt::AlignHCenter);
    m_emptyTotal = styledLabel(QString(), TextRole::bodySmall, AppColors::mutedText());
    emptyLayout->addWidget(m_emptyTotal, 0, Qt::AlignHCenter);
    emptyLayout->addStretch(1);
    m_leftStack->addWidget(empty);

    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("investigatorList"));
    m_list->setAccessibleName(QStringLiteral("Investigators"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSpacing(2);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // The row indexes the filtered list, which rebuildList fills in the same order; out-of-range
    // rows are ignored.
    const auto pick = [this](int row) {
        if (row >= 0 && row < m_filteredInvestigators.size())
            QCoro::connect(selectInvestigator(m_filteredInvestigators[row]), this, [] {});
    };
    connect(m_list, &QListWidget::itemClicked, this, [this, pick](QListWidgetItem *item) { pick(m_list->row(item)); });
    // The filter is parented to the list, so it lives and dies with it.
    auto *enter = new EnterPicks(m_list);
    enter->pick = pick;
    m_list->installEventFilter(enter);
    m_leftStack->addWidget(m_list);
    column->addWidget(m_leftStack, 1);
    return pane;
}

QWidget *TeamScreen::buildRightPane()
{
    // Pages in order: the prompt when nothing is picked, the loading ring, then the scrollable
    // details.
    m_rightStack = new QStackedWidget;
    m_rightStack->setObjectName(QStringLiteral("teamDetails"));

    m_nothingPage = new QWidget;
    auto *nothing = new QVBoxLayout(m_nothingPage);
    nothing->addStretch(1);
    auto *icon = new QLabel;
    icon->setPixmap(SvgIcon::pixmap(QStringLiteral(":/svg/teams.svg"), QSize(80, 80), AppColors::outline(),
                                    devicePixelRatioF()));
    nothing->addWidget(icon, 0, Qt::AlignHCenter);
    nothing->addWidget(styledLabel(QStringLiteral("Select an investigator to view details"), TextRole::titleMedium,
                                   AppColors::mutedText()),
                       0, Qt::AlignHCenter);
    nothing->addStretch(1);
    m_rightStack->addWidget(m_nothingPage);

    m_loadingPage = new QWidget;
    auto *loading = new QVBoxLayout(m_loadingPage);
    loading->addWidget(new ProgressRing(AppColors::primary(), 40), 0, Qt::AlignCenter);
    m_rightStack->addWidget(m_loadingPage);

    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(24);
    column->addWidget(buildInvestigatorBio());
    column->addWidget(buildStatsCards());
    column->addWidget(buildMonthlyCard());
    // Empty until showSelection adds the two claim sections, which are rebuilt on every showing.
    m_claimsLayout = new QVBoxLayout;
    m_claimsLayout->setSpacing(24);
    column->addLayout(m_claimsLayout);
    column->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);
    m_detailsPage = scroll;
    m_rightStack->addWidget(m_detailsPage);
    return m_rightStack;
}

QWidget *TeamScreen::rightPane() const { return m_rightStack->currentWidget(); }

QWidget *TeamScreen::buildInvestigatorBio()
{
    auto *inner = new QWidget;
    auto *row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(20);
    m_avatar = avatar(80, AppColors::accentTeal(), Qt::white, 34);
    row->addWidget(m_avatar, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(8);
    m_profileName = styledLabel(QString(), TextRole::headlineSmall, AppColors::onSurface(), true);
    m_profileName->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(m_profileName);
    // Kept in the same order as the keys showSelection fills: Address, Contact, Area of Operation.
    const QList<std::pair<Glyph, QString>> lines{
        {Glyph::place, QStringLiteral("Address                 : ")},
        {Glyph::phone, QStringLiteral("Contact                 : ")},
        {Glyph::pin, QStringLiteral("Area of Operation : ")},
    };
    for (const auto &[glyph, label] : lines) {
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        auto *icon = new QLabel;
        icon->setPixmap(PaintedIcon::pixmap(glyph, AppColors::mutedText(), 18, devicePixelRatioF()));
        line->addWidget(icon);
        auto *title = styledLabel(label, TextRole::bodyMedium, AppColors::mutedText(), true);
        line->addWidget(title);
        auto *value = styledLabel(QString(), TextRole::bodyMedium);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Named by the value it shows; the title labels it.
        title->setBuddy(value);
        // The padded label reduced to its name. Example: "Address                 : " simplifies
        // to "Address :", and chopping two characters leaves "Address".
        value->setAccessibleDescription(label.simplified().chopped(2));
        line->addWidget(value, 1);
        m_bioValues.append(value);
        texts->addLayout(line);
    }
    row->addLayout(texts, 1);
    return card(inner);
}

QWidget *TeamScreen::buildStatsCards()
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    struct Figure {
        QString label;
        Glyph glyph;
        QColor color;
    };
    // The order here must match the figures list in showSelection: open, closed, average TAT, then
    // average completion.
    const QList<Figure> figures{
        {QStringLiteral("Open Cases"), Glyph::description, AppColors::primary()},
        {QStringLiteral("Closed Cases"), Glyph::checkCircle, AppColors::success()},
        {QStringLiteral("Avg TAT (Days)"), Glyph::clock, AppColors::warning()},
        {QStringLiteral("Avg Case Complition Percentage"), Glyph::check, AppColors::accentTeal()},
    };
    auto *grid = new QGridLayout;
    grid->setSpacing(12);
    for (qsizetype i = 0; i < figures.size(); ++i) {
        auto *inner = new QWidget;
        auto *line = new QHBoxLayout(inner);
        line->setContentsMargins(0, 0, 0, 0);
        auto *icon = new QLabel;
        icon->setPixmap(PaintedIcon::pixmap(figures[i].glyph, figures[i].color, 28, devicePixelRatioF()));
        line->addWidget(icon);
        auto *title = styledLabel(figures[i].label, TextRole::titleSmall);
        line->addWidget(title, 1);
        auto *value = styledLabel(QStringLiteral("0"), TextRole::headlineSmall, figures[i].color, true);
        title->setBuddy(value);
        value->setAccessibleDescription(figures[i].label);
        line->addWidget(value);
        m_figures.append(value);
        // Four cards in a 2×2 grid: index i goes to row i / 2 and column i % 2.
        grid->addWidget(card(inner), static_cast<int>(i) / 2, static_cast<int>(i) % 2);
    }
    column->addLayout(grid);

    auto *results = new QWidget;
    auto *resultsColumn = new QVBoxLayout(results);
    resultsColumn->setContentsMargins(0, 0, 0, 0);
    resultsColumn->setSpacing(12);
    resultsColumn->addWidget(styledLabel(QStringLiteral("Closed Claims Statistics"), TextRole::titleMedium,
                                         AppColors::onSurface(), true));
    auto *tiles = new TileGrid;
    QList<QWidget *> tileWidgets;
    // One tile per case-result name; m_resultValues keeps the same index as m_caseResults, and
    // showSelection relies on that.
    for (const QString &result : std::as_const(m_caseResults)) {
        auto *tile = new QFrame;
        tile->setObjectName(QStringLiteral("resultTile"));
        tile->setStyleSheet(QStringLiteral("QFrame#resultTile { background: #F5F5F5; border-radius: 8px; }"));
        auto *line = new QHBoxLayout(tile);
        line->setContentsMargins(12, 0, 12, 0);
        auto *label = styledLabel(result + QStringLiteral(" : "), TextRole::bodyMedium);
        label->setMinimumWidth(10);
        line->addWidget(label, 1);
        auto *value = styledLabel(QStringLiteral("0.0%"), TextRole::titleSmall, AppColors::onSurface(), true);
        label->setBuddy(value);
        value->setAccessibleDescription(result);
        line->addWidget(value);
        m_resultValues.append(value);
        tileWidgets.append(tile);
    }
    tiles->setTiles(tileWidgets);
    resultsColumn->addWidget(tiles);
    column->addWidget(card(results));
    return holder;
}

QWidget *TeamScreen::buildMonthlyCard()
{
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(styledLabel(QStringLiteral("Monthly (Case Done) Closed Claims"), TextRole::titleMedium,
                                  AppColors::onSurface(), true));
    auto *years = new QHBoxLayout;
    years->addStretch(1);
    m_previousYear = new QToolButton;
    m_previousYear->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    m_previousYear->setAutoRaise(true);
    m_previousYear->setToolTip(QStringLiteral("Previous year"));
    m_previousYear->setAccessibleName(QStringLiteral("Previous year"));
    connect(m_previousYear, &QToolButton::clicked, this, &TeamScreen::previousYear);
    years->addWidget(m_previousYear);
    m_yearLabel = styledLabel(QString(), TextRole::titleMedium, AppColors::onSurface(), true);
    years->addWidget(m_yearLabel);
    m_nextYear = new QToolButton;
    m_nextYear->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    m_nextYear->setAutoRaise(true);
    m_nextYear->setToolTip(QStringLiteral("Next year"));
    m_nextYear->setAccessibleName(QStringLiteral("Next year"));
    connect(m_nextYear, &QToolButton::clicked, this, &TeamScreen::nextYear);
    years->addWidget(m_nextYear);
    years->addStretch(1);
    column->addLayout(years);
    m_chart = new MonthlyBarChart;
    column->addWidget(m_chart);
    return card(inner);
}

QWidget *TeamScreen::buildClaimsSection(bool open)
{
    // Reads the current selection, so it must run after m_selection holds the claims to show.
    const QList<InvestigatorClaim> &claims = open ? m_selection.openClaims : m_selection.closedClaims;
    const QColor tint = QColor::fromRgba(open ? 0xFFEBF7FF : 0xFFEBFFEF);
    QWidget *content = nullptr;
    // An empty list gets a notice instead of a grid, and its grid pointer stays null.
    if (claims.isEmpty()) {
        content = new QWidget;
        auto *column = new QVBoxLayout(content);
        auto *icon = new QLabel;
        icon->setPixmap(PaintedIcon::pixmap(Glyph::description, AppColors::outline(), 64, devicePixelRatioF()));
        column->addWidget(icon, 0, Qt::AlignHCenter);
        column->addWidget(styledLabel(open ? QStringLiteral("No open claims assigned to this investigator")
                                           : QStringLiteral("No closed claims assigned to this investigator"),
                                      TextRole::titleMedium, AppColors::mutedText()),
                          0, Qt::AlignHCenter);
    } else {
        auto *grid = new ClaimsListByInvestigator(claims, open ? QStringLiteral("Open Claims") : QStringLiteral("Closed Claims"),
                                                  open ? QStringLiteral("open_claims") : QStringLiteral("closed_claims"));
        // The grids open claims on top of this screen; nothing here changes
        // when they are left. A row carries when its read left: its page
        // starts from it when the store holds nothing newer of the claim.
        grid->setOpener([this](QWidget *, const ClaimsListByInvestigator::ClaimToOpen &item) {
            Navigator &navigator = m_scope.navigator();
            // The read mark is copied when a row is opened, so the page gets the mark of the read
            // that brought the row.
            const RowRead read = m_selection.read;
            // Each claim type opens its own detail page, the closed variant for rows from the
            // closed grid; a raw map opens nothing.
            if (const auto *tpp = std::get_if<TPPClaim>(&item.claim)) {
                navigator.push(item.closed ? static_cast<QWidget *>(new TPPCloseClaimDetailScreen(m_scope, *tpp, read))
                                           : new TPPClaimDetailScreen(m_scope, *tpp, read));
            } else if (const auto *motor = std::get_if<MotorClaim>(&item.claim)) {
                navigator.push(item.closed
                                   ? static_cast<QWidget *>(new MotorCloseClaimDetailScreen(m_scope, *motor, read))
                                   : new MotorClaimDetailScreen(m_scope, *motor, read));
            } else if (const auto *health = std::get_if<HealthClaim>(&item.claim)) {
                navigator.push(item.closed
                                   ? static_cast<QWidget *>(new HealthCloseClaimDetailScreen(m_scope, *health, read))
                                   : new HealthClaimDetailScreen(m_scope, *health, read));
            }
        });
        (open ? m_openGrid : m_closedGrid) = grid;
        content = grid;
    }
    return card(content, tint);
}

QCoro::Task<> TeamScreen::loadInvestigators()
{
    QPointer self(this);
    // Switches the list to the busy page before the request starts.
    m_isLoading = true;
    filterInvestigators();
    try {
        QList<Json> records = co_await InvestigatorService::instance().fetchAllInvestigators();
        if (!self)
            co_return;
        // Replaced only on success; after a failure the records loaded before stay in place.
        m_investigators = std::move(records);
    } catch (...) {
        // The message is built before the screen check; after that the error is logged and shown
        // for four seconds.
        const QString failure = ClaimsCubit::mapToAppException(std::current_exception()).message();
        if (!self)
            co_return;
        qCWarning(lcUi).noquote() << "Error loading investigators: " + failure;
        MessageBar::show(this, QStringLiteral("Error loading investigators: ") + failure, MessageKind::failure,
                         errorDuration);
    }
    // Set on both paths, so the list leaves the busy page even after a failure.
    m_isLoading = false;
    filterInvestigators();
}

void TeamScreen::filterInvestigators()
{
    m_filteredInvestigators.clear();
    for (const Json &record : std::as_const(m_investigators)) {
        if (TeamRules::matchesSearch(record, m_searchQuery))
            m_filteredInvestigators.append(record);
    }
    rebuildList();
}

void TeamScreen::rebuildList()
{
    // The search box and totals hide only when no investigators exist at all, not when the search
    // filters every one out.
    const bool any = !m_investigators.isEmpty();
    m_search->setVisible(any);
    m_total->setVisible(any);
    m_totalDivider->setVisible(any);
    m_total->setText(QStringLiteral("Total Investigators : %1").arg(m_investigators.size()));
    m_emptyTotal->setText(QStringLiteral("Total investigators: %1").arg(m_investigators.size()));
    if (m_isLoading) {
        m_leftStack->setCurrentIndex(0);
        return;
    }
    if (m_filteredInvestigators.isEmpty()) {
        m_leftStack->setCurrentIndex(1);
        return;
    }
    m_leftStack->setCurrentWidget(m_list);
    // The current row is kept by index, so after a refilter the same position stays current even
    // if another investigator now sits there.
    const int current = m_list->currentRow();
    m_list->clear();
    const QString selectedName = m_selectedInvestigator ? nameOf(*m_selectedInvestigator) : QString();
    for (const Json &record : std::as_const(m_filteredInvestigators)) {
        const QString name = nameOf(record);
        // The highlight goes by name, so every entry with the selected investigator's name is
        // highlighted.
        const bool selected = m_selectedInvestigator && name == selectedName;
        auto *entry = new QWidget;
        entry->setObjectName(QStringLiteral("investigatorEntry"));
        entry->setAttribute(Qt::WA_StyledBackground);
        entry->setStyleSheet(QStringLiteral("QWidget#investigatorEntry { background: %1; border-radius: 8px; }")
                                 .arg(selected ? QStringLiteral("#CBF3F0") : QStringLiteral("white")));
        auto *row = new QHBoxLayout(entry);
        row->setContentsMargins(10, 8, 10, 8);
        row->setSpacing(10);
        QLabel *letter = selected ? avatar(40, AppColors::accentTeal(), Qt::white, 18)
                                  : avatar(40, QColor::fromRgba(0xFFE0E0E0), AppColors::onSurface(), 18);
        letter->setText(firstCharacter(name));
        row->addWidget(letter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        const QString contact = TeamRules::recordText(record, "Contact");
        const QString area = TeamRules::recordText(record, "Area of Operation");
        texts->addWidget(styledLabel(name, TextRole::titleSmall, AppColors::onSurface(), true));
        texts->addWidget(styledLabel(contact, TextRole::bodySmall, AppColors::mutedText()));
        texts->addWidget(styledLabel(area, TextRole::bodySmall, AppColors::mutedText()));
        row->addLayout(texts, 1);
        auto *item = new QListWidgetItem(m_list);
        item->setText(name);
        // A screen reader reads the entry as the eye does: every line it shows.
        QStringList spoken{name};
        for (const QString &line : {contact, area}) {
            if (!line.isEmpty())
                spoken.append(line);
        }
        item->setData(Qt::AccessibleTextRole, spoken.join(QStringLiteral(", ")));
        // The entry widget draws the text; the item's own stays out of sight.
        item->setForeground(Qt::transparent);
        item->setSizeHint(entry->sizeHint());
        m_list->setItemWidget(item, entry);
    }
    // A kept row past the end of the new list is dropped, leaving no current row.
    if (current >= 0 && current < m_list->count())
        m_list->setCurrentRow(current);
}

QCoro::Task<> TeamScreen::selectInvestigator(Json investigator, bool again)
{
    QPointer self(this);
    // Each call takes a new number; only the call that still holds the latest number may fill the
    // pane when its answers arrive.
    const quint64 number = ++m_selectionNumber;
    m_selectedInvestigator = investigator;
    m_isLoadingDetails = true;
    // Writes counted from here belong to this read, and any set from an older read is dropped.
    m_writtenDuringRead.clear();
    // Read again after a write: the year the user chose stays, and so do
    // the grids until the new ones come.
    if (!again) {
        m_selectedYear = Clock::today().year();
        rebuildList();
        showSelection();
    }

    const auto name = investigator.find("Investigators");
    if (name == investigator.end() || !name->is_string()) {
        // Nothing to ask for: the pane shows the starting values.
        qCWarning(lcUi).noquote() << "Investigator record without a text name: " + dumpJsonText(investigator);
        m_selection = TeamSelection{};
        m_isLoadingDetails = false;
        showSelection();
        co_return;
    }
    const QString investigatorName = toQString(name->get_ref<const std::string &>());
    TeamSelection next;
    // Its place in the store's order: a write taken after it is newer than its rows.
    next.read = m_scope.holder<ClaimsCubit>().readLeaves();
    QString failure;
    try {
        InvestigatorService &service = InvestigatorService::instance();
        // The three reads run one after another; a throw in any of them empties the whole result,
        // not only the part that failed.
        next.stats = co_await service.calculateInvestigatorStats(investigatorName);
        const QList<InvestigatorClaim> open = co_await service.fetchClaimsByInvestigator(investigatorName);
        const QList<InvestigatorClaim> closed = co_await service.fetchClosedClaimsByInvestigator(investigatorName);
        // The fetched claims are narrowed to those where this investigator's row is active.
        for (const InvestigatorClaim &claim : open) {
            if (TeamRules::isAssigned(claim, investigatorName))
                next.openClaims.append(claim);
        }
        for (const InvestigatorClaim &claim : closed) {
            if (TeamRules::isAssigned(claim, investigatorName))
                next.closedClaims.append(claim);
        }
        next.averageCompletion = TeamRules::averageCompletion(next.closedClaims);
        // The line's closes feed the result percentages, so a non-manager role shows 0.0% in every
        // tile.
        next.lineClosedClaims = TeamRules::lineClaims(next.closedClaims, roleOfUser());
    } catch (...) {
        failure = ClaimsCubit::mapToAppException(std::current_exception()).message();
        next = TeamSelection{};
    }
    // A later tap owns the pane now; its own answer will fill it.
    if (!self || number != m_selectionNumber)
        co_return;
    m_isLoadingDetails = false;
    // A failed re-read keeps the grids and figures already shown instead of replacing them with
    // empty ones.
    if (!failure.isEmpty() && again) {
        // The grids shown stay, and the rows they open keep their own read.
        qCWarning(lcUi).noquote() << "Error reading investigator details again: " + failure;
        MessageBar::show(this,
                         QStringLiteral("Could not refresh the claims of %1: %2. The claims shown are as read before.")
                             .arg(investigatorName, failure),
                         MessageKind::failure, errorDuration);
        // A write taken while this read was out has had no read after it
        // yet: it gets one, as it would have after an answer.
        const QSet<QString> written = std::exchange(m_writtenDuringRead, {});
        bool touched = false;
        for (const QString &claimNo : written)
            touched = touched || showsClaim(claimNo);
        if (touched)
            QCoro::connect(selectInvestigator(investigator, true), this, [] {});
        co_return;
    }
    // A failed first read still goes on to show the pane, filled with the empty selection's zero
    // values.
    if (!failure.isEmpty()) {
        qCWarning(lcUi).noquote() << "Error loading investigator details: " + failure;
        MessageBar::show(this, QStringLiteral("Error loading investigator details: ") + failure, MessageKind::failure,
                         errorDuration);
    }
    // A write taken while the read was out may be newer than what it brought.
    const QSet<QString> written = std::exchange(m_writtenDuringRead, {});
    // Written claims are checked against the selection shown before and against the new one, so a
    // claim leaving or entering the grids still triggers a re-read.
    bool touched = false;
    for (const QString &claimNo : written)
        touched = touched || showsClaim(claimNo);
    m_selection = std::move(next);
    for (const QString &claimNo : written)
        touched = touched || showsClaim(claimNo);
    // A re-read passes true, so the grids keep their search text and date range.
    showSelection(again);
    // The follow-up read happens only after a successful answer; a failed first read does not
    // repeat itself.
    if (touched && failure.isEmpty())
        QCoro::connect(selectInvestigator(investigator, true), this, [] {});
}

void TeamScreen::previousYear()
{
    // The button is disabled at the bound too, and this check also covers a direct call.
    if (m_selectedYear <= firstYear)
        return;
    --m_selectedYear;
    // Only the chart and year row change; the grids and figures stay as they are.
    showCounts();
}

void TeamScreen::nextYear()
{
    if (m_selectedYear >= Clock::today().year())
        return;
    ++m_selectedYear;
    showCounts();
}

void TeamScreen::showCounts()
{
    // Counts come from the selection's closed claims, so with no selection the chart shows an
    // empty year.
    m_monthlyCounts = TeamRules::monthlyClosedClaimsByYear(m_selection.closedClaims, m_selectedYear);
    m_chart->setCounts(m_monthlyCounts);
    m_yearLabel->setText(QString::number(m_selectedYear) + QStringLiteral(" Closed Claims"));
    m_previousYear->setEnabled(m_selectedYear > firstYear);
    m_nextYear->setEnabled(m_selectedYear < Clock::today().year());
}

void TeamScreen::clearClaimsSections()
{
    // The grid pointers are cleared first, since the grids live inside the sections deleted below.
    m_openGrid = nullptr;
    m_closedGrid = nullptr;
    for (QWidget **section : {&m_openSection, &m_closedSection}) {
        if (QWidget *old = std::exchange(*section, nullptr)) {
            m_claimsLayout->removeWidget(old);
            // Hidden now and freed after the current event, so a grid whose own opener is still
            // running is not deleted under it.
            old->hide();
            old->deleteLater();
        }
    }
}

void TeamScreen::showSelection(bool keepFilters)
{
    if (!m_selectedInvestigator) {
        m_rightStack->setCurrentWidget(m_nothingPage);
        showCounts();
        return;
    }
    // A read is out: the old sections go and the loading ring shows until selectInvestigator calls
    // back.
    if (m_isLoadingDetails) {
        clearClaimsSections();
        m_rightStack->setCurrentWidget(m_loadingPage);
        return;
    }
    const Json &record = *m_selectedInvestigator;
    const QString name = nameOf(record);
    m_avatar->setText(firstCharacter(name));
    m_profileName->setText(name);
    const char *keys[] = {"Address", "Contact", "Area of Operation"};
    // Assumes m_bioValues holds exactly the three rows built in buildInvestigatorBio, matching the
    // keys array.
    for (qsizetype i = 0; i < m_bioValues.size(); ++i)
        m_bioValues[i]->setText(TeamRules::recordText(record, keys[i]));

    const InvestigatorStats &stats = m_selection.stats;
    const QStringList figures{QString::number(stats.openCases), QString::number(stats.closedCases),
                              QString::number(stats.averageTAT), m_selection.averageCompletion};
    for (qsizetype i = 0; i < m_figures.size(); ++i)
        m_figures[i]->setText(figures[i]);
    for (qsizetype i = 0; i < m_resultValues.size(); ++i) {
        // Example: 2 of 8 line closes with a given result show "25.0%"; a result that never occurs
        // shows "0.0%" in the outline colour.
        const QString value =
            QString::number(TeamRules::resultPercentage(m_selection.lineClosedClaims, m_caseResults[i]), 'f', 1);
        m_resultValues[i]->setText(value + QLatin1Char('%'));
        AppTheme::textStyle(TextRole::titleSmall)
            .withWeight(QFont::Bold)
            .withColor(value == QLatin1String("0.0") ? AppColors::outline() : AppColors::onSurface())
            .applyTo(m_resultValues[i]);
    }
    showCounts();

    // Every selection gets new grids: empty searches, no date range; the
    // same investigator read again keeps what the user chose.
    struct Filters {
        QString search;
        std::optional<QDate> from;
        std::optional<QDate> to;
    };
    // Filters are read only for a same-investigator re-read and only from a grid that existed,
    // before clearClaimsSections drops the pointers.
    const auto filtersOf = [keepFilters](const ClaimsListByInvestigator *grid) -> std::optional<Filters> {
        if (!keepFilters || !grid)
            return std::nullopt;
        return Filters{grid->searchField()->text(), grid->fromDate(), grid->toDate()};
    };
    const std::optional<Filters> open = filtersOf(m_openGrid);
    const std::optional<Filters> closed = filtersOf(m_closedGrid);
    clearClaimsSections();
    m_openSection = buildClaimsSection(true);
    m_closedSection = buildClaimsSection(false);
    // Filters are put back only where a grid existed both before and after; a section that became
    // an empty notice gets nothing.
    for (const auto &[grid, filters] : {std::pair{m_openGrid, open}, std::pair{m_closedGrid, closed}}) {
        if (!grid || !filters)
            continue;
        grid->searchField()->setText(filters->search);
        // The dates are set only on a grid that has a range and only when at least one bound was
        // chosen.
        if (grid->hasDateRange() && (filters->from || filters->to)) {
            grid->setFromDate(filters->from);
            grid->setToDate(filters->to);
        }
    }
    m_claimsLayout->addWidget(m_openSection);
    m_claimsLayout->addWidget(m_closedSection);
    m_rightStack->setCurrentWidget(m_detailsPage);
}
