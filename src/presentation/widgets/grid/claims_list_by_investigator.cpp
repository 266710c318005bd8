/*
 * Builds the panel that lists one investigator's claims. It has a heading, a search field, a count
 * label and a fixed-height grid, plus From/To date buttons and a clear button, but only when the
 * title is exactly "Closed Claims". The search text and both optional dates live in members. Every
 * change to them goes through applyFilter, which hands all three to the current data source and
 * then refreshes the count and the date buttons. A row click runs openRow, then
 * navigateToClaimDetail, then claimToOpen; the result either reaches the opener set by setOpener
 * or becomes an error dialog.
 */
#include "presentation/widgets/grid/claims_list_by_investigator.h"

#include "core/exceptions/text_exception.h"
#include "core/utils/claim_dates.h"
#include "platform/clock.h"
#include "presentation/overlay/action_dialog_panel.h"
#include "presentation/widgets/common/search_field.h"
#include "presentation/theme/app_theme.h"
#include "presentation/theme/svg_icon.h"
#include "presentation/widgets/common/painted_icon.h"
#include "presentation/widgets/common/selectable_text.h"
#include "presentation/widgets/forms/date_time_pickers.h"
#include "presentation/widgets/grid/claims_grid_view.h"
#include "presentation/widgets/grid/investigator_claims_export.h"
#include "presentation/widgets/grid/open_claims_table.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// hasDateRange compares the title with this exact text, so any other title, even one differing
// only in case, builds no date controls.
const QString closedTitle = QStringLiteral("Closed Claims");

// A raw JSON claim counts as health if its claim_of text, upper-cased, is HEALTH, or if any listed
// health-only key is present whatever claim_of says; for example
// {"claim_of":"motor","insured_tab":true} is still health.
bool isHealthMap(const Json &map)
{
    const auto claimOf = map.find("claim_of");
    if (claimOf != map.end() && jsonValueText(*claimOf).toUpper() == QLatin1String("HEALTH"))
        return true;
    for (const char *key : {"date_of_admission", "insured_tab", "hospital_tab", "pharmacy_tab", "pathology_tab",
                            "radiology_tab"}) {
        if (map.contains(key))
            return true;
    }
    return false;
}

// Shared by the From and To buttons so both keep the same outlined look when their text changes to
// a date.
QString dateButtonStyle()
{
    return QStringLiteral("QPushButton { color: #2EC4B6; border: 1px solid #2EC4B6; border-radius: 6px;"
                          " padding: 6px 12px; background: white; }");
}

} // namespace

ClaimsListByInvestigator::ClaimsListByInvestigator(QList<InvestigatorClaim> claims, QString title, const QString &key,
                                                   QWidget *parent)
    : QWidget(parent)
    , m_title(std::move(title))
{
    // The key becomes the object name, so callers can tell the open and closed grids apart by
    // name.
    setObjectName(key);
    qCDebug(lcClaimRows).noquote() << QStringLiteral("🔍 ClaimsListByInvestigator: Initializing with %1 claims")
                                          .arg(claims.size());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    auto *titleLabel = new QLabel(m_title);
    QFont titleFont = titleLabel->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    titleLabel->setFont(titleFont);
    heading->addWidget(titleLabel);
    heading->addStretch(1);
    // Without the date range, m_fromButton, m_toButton and m_clearDates stay null, and
    // updateControls returns before it would touch them.
    if (hasDateRange()) {
        auto *rangeLabel = new SelectableFormText(QStringLiteral("Filter Close Date Range :"));
        QFont semiBold = rangeLabel->font();
        semiBold.setWeight(QFont::DemiBold);
        rangeLabel->setFont(semiBold);
        heading->addWidget(rangeLabel);
        const QIcon calendar = PaintedIcon::icon(Glyph::calendar, AppColors::accentTeal(), 16);
        m_fromButton = new QPushButton(calendar, QStringLiteral("From Date"));
        m_toButton = new QPushButton(calendar, QStringLiteral("To Date"));
        for (QPushButton *button : {m_fromButton, m_toButton}) {
            button->setStyleSheet(dateButtonStyle());
            button->setCursor(Qt::PointingHandCursor);
            heading->addWidget(button);
        }
        // Named by the date they show; what they pick is their description.
        m_fromButton->setAccessibleDescription(QStringLiteral("From Date"));
        m_toButton->setAccessibleDescription(QStringLiteral("To Date"));
        // The click starts the selectDate coroutine and hands it to QCoro::connect with an empty
        // continuation, so the handler returns at once while the picker is open; true sets the
        // lower bound.
        connect(m_fromButton, &QPushButton::clicked, this, [this] { QCoro::connect(selectDate(true), this, [] {}); });
        connect(m_toButton, &QPushButton::clicked, this, [this] { QCoro::connect(selectDate(false), this, [] {}); });
        m_clearDates = new QToolButton;
        m_clearDates->setIcon(PaintedIcon::icon(Glyph::close, AppColors::error(), 16));
        m_clearDates->setAutoRaise(true);
        m_clearDates->setToolTip(QStringLiteral("Clear Date Filter"));
        m_clearDates->setAccessibleName(QStringLiteral("Clear Date Filter"));
        // Clearing resets both bounds but keeps m_searchQuery, so the list drops back to the
        // search results alone.
        connect(m_clearDates, &QToolButton::clicked, this, [this] {
            m_fromDate.reset();
            m_toDate.reset();
            applyFilter();
        });
        heading->addWidget(m_clearDates);
    }
    m_download = new QPushButton(SvgIcon::icon(QStringLiteral(":/svg/download.svg"), Qt::white, QSize(18, 18)),
                                 QStringLiteral("Download Claims"));
    m_download->setCursor(Qt::PointingHandCursor);
    m_download->setStyleSheet(QStringLiteral("QPushButton { background: #F27900; color: white; border: none;"
                                             " border-radius: 6px; padding: 8px 14px; font-weight: 600; }"));
    // The saved path returned by downloadClaims is discarded here; the export itself handles
    // reporting.
    connect(m_download, &QPushButton::clicked, this,
            [this] { QCoro::connect(downloadClaims(), this, [](const QString &) {}); });
    heading->addWidget(m_download);
    column->addLayout(heading);

    m_search = SearchField::make(QStringLiteral("Search claims..."), QStringLiteral("Search ") + m_title);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: none; border-radius: 10px;"
                                           " padding: 0 8px; }"));
    // Each keystroke stores the text and filters again at once.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_searchQuery = text;
        applyFilter();
    });
    column->addWidget(m_search);

    m_count = new QLabel;
    AppTheme::textStyle(TextRole::bodyMedium).withColor(AppColors::mutedText()).applyTo(m_count);
    column->addWidget(m_count);

    m_grid = new ClaimsGridView;
    // A fixed 500 px height keeps the panel's size the same whatever the row count.
    m_grid->setFixedHeight(500);
    m_grid->setHeights(48, 48);
    m_grid->setRowsOpenOnClick(true);
    connect(m_grid, &ClaimsGridView::detailsRequested, this, &ClaimsListByInvestigator::openRow);
    column->addWidget(m_grid);

    // This must come last, because setClaims hands the source to m_grid and updateControls writes
    // to m_count, and both must already exist.
    setClaims(std::move(claims));
}

bool ClaimsListByInvestigator::hasDateRange() const { return m_title == closedTitle; }

// m_source is null only during the constructor's call, so only later replacements are logged.
void ClaimsListByInvestigator::setClaims(QList<InvestigatorClaim> claims)
{
    if (m_source)
        qCDebug(lcClaimRows).noquote() << QStringLiteral("🔍 ClaimsListByInvestigator: Updated with %1 claims")
                                              .arg(claims.size());
    auto *old = m_source;
    // The grid is switched to the new source before the old one is deleted, so it never holds a
    // freed source; the source is parented to this widget.
    m_source = new investigator_claims::ClaimsDataSource(claims, this);
    m_grid->setDataSource(m_source);
    delete old;
    updateControls();
}

void ClaimsListByInvestigator::applyFilter()
{
    // The data source does the matching; this only passes the kept search and the two optional
    // bounds.
    m_source->filterData(m_searchQuery, m_fromDate, m_toDate);
    updateControls();
}

void ClaimsListByInvestigator::updateControls()
{
    qCDebug(lcClaimRows).noquote() << QStringLiteral("🔍 ClaimsListByInvestigator: Building with %1 claims, filtered: %2")
                                          .arg(m_source->allRows().size())
                                          .arg(m_source->filteredCount());
    // The count is the filtered count, not the size of the full list.
    m_count->setText(QStringLiteral("Showing %1 claims").arg(m_source->filteredCount()));
    if (!hasDateRange())
        return;
    m_fromButton->setText(m_fromDate ? ClaimDates::shortDate(*m_fromDate) : QStringLiteral("From Date"));
    m_toButton->setText(m_toDate ? ClaimDates::shortDate(*m_toDate) : QStringLiteral("To Date"));
    // The clear button appears only while at least one bound is set.
    m_clearDates->setVisible(m_fromDate || m_toDate);
}

void ClaimsListByInvestigator::setFromDate(std::optional<QDate> date)
{
    m_fromDate = date;
    applyFilter();
}

void ClaimsListByInvestigator::setToDate(std::optional<QDate> date)
{
    m_toDate = date;
    applyFilter();
}

QCoro::Task<> ClaimsListByInvestigator::selectDate(bool isFrom)
{
    // The QPointer detects whether the widget was destroyed while the picker was awaited, so no
    // member is touched after that.
    QPointer self(this);
    // The picker opens on today's date and limits the choice to the years 2000 through 2100.
    const std::optional<QDate> picked =
        co_await DateTimePickers::pickDate(this, Clock::today(), QDate(2000, 1, 1), QDate(2100, 1, 1));
    // An empty result leaves the bound as it was and does not filter again.
    if (!self || !picked)
        co_return;
    if (isFrom)
        setFromDate(picked);
    else
        setToDate(picked);
}

QCoro::Task<QString> ClaimsListByInvestigator::downloadClaims()
{
    // The rows are taken now, in filter order (not the view's sort order).
    QList<investigator_claims::ClaimRow> rows = m_source->filteredRows();
    QStringList numbers;
    // Claim numbers are collected only when debug logging is on, so normal runs do not build the
    // list.
    if (lcClaimRows().isDebugEnabled()) {
        for (const investigator_claims::ClaimRow &row : std::as_const(rows))
            numbers.append(row.claimNo);
    }
    // The rows are moved into the export, so only the numbers gathered above remain for the log.
    const QString path = co_await investigator_claims_export::generateAndDownloadExcel(std::move(rows), m_title);
    qCDebug(lcClaimRows).noquote() << "Exported rows: " + numbers.join(QStringLiteral(", "));
    co_return path;
}

// shownRow returns null for an index with no shown row, and then the click does nothing.
void ClaimsListByInvestigator::openRow(int row)
{
    if (const investigator_claims::ClaimRow *shown = m_source->shownRow(row))
        navigateToClaimDetail(shown->claim);
}

// MACT claims open as TPPClaim and OD claims as MotorClaim, and HealthClaim passes through; closed
// is the negation of case_open. Raw JSON opens only when it looks like health; for example
// {"claim_of":"HEALTH"} with no case_open gives closed = false.
std::variant<ClaimsListByInvestigator::ClaimToOpen, QString>
ClaimsListByInvestigator::claimToOpen(const InvestigatorClaim &claim)
{
    if (const auto *mact = std::get_if<MACTClaim>(&claim))
        return ClaimToOpen{TPPClaim(*mact), !mact->case_open};
    if (const auto *od = std::get_if<ODClaim>(&claim))
        return ClaimToOpen{MotorClaim(*od), !od->case_open};
    if (const auto *health = std::get_if<HealthClaim>(&claim))
        return ClaimToOpen{*health, !health->case_open};
    const Json &map = std::get<Json>(claim);
    if (!isHealthMap(map))
        return QStringLiteral("Unknown claim type: Map");
    const auto open = map.find("case_open");
    // Only a JSON false marks the claim closed; a missing key or any other value leaves it open.
    const bool closed = open != map.end() && *open == Json(false);
    try {
        // A map that fromMap cannot convert becomes an error text instead of an exception, so
        // navigateToClaimDetail only has to tell text from record.
        return ClaimToOpen{HealthClaim::fromMap(map), closed};
    } catch (const std::exception &e) {
        qCDebug(lcClaimRows).noquote() << "Error converting Map to HealthClaim: " + errorText(e);
        return QStringLiteral("Error converting health claim data");
    }
}

void ClaimsListByInvestigator::navigateToClaimDetail(const InvestigatorClaim &claim)
{
    const auto resolved = claimToOpen(claim);
    if (const auto *message = std::get_if<QString>(&resolved)) {
        // The dialog runs detached, like the date picker, so the click handler does not wait for
        // OK.
        QCoro::connect(showErrorDialog(*message), this, [] {});
        return;
    }
    // With no opener set, a valid claim opens nothing.
    if (m_opener)
        m_opener(this, std::get<ClaimToOpen>(resolved));
}

QCoro::Task<> ClaimsListByInvestigator::showErrorDialog(QString message)
{
    auto *panel = new ActionDialogPanel(QStringLiteral("Navigation Error"));
    panel->setObjectName(QStringLiteral("navigationErrorDialog"));
    auto *text = new QLabel(message);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    panel->contentLayout()->addWidget(text);
    QPushButton *ok = panel->addAction(QStringLiteral("OK"));
    // The panel is the connection's context, so the connection ends with the panel.
    connect(ok, &QPushButton::clicked, panel, [panel] { panel->finish(); });
    panel->setInitialFocus(ok);
    // Completes once present returns, that is, after the panel is finished.
    co_await ActionDialogPanel::present(this, panel);
}
