/*
 * Builds one line's home page: the open-claims list with a busy ring, a refresh button, an Add
 * Claim button when the user may create claims, and the detail pages that rows open. LineHome
 * bundles what differs per line (loader, claim numbers, poller hooks, form and table), and its
 * health, motor and tpp factories fill it in. The screen requests the claims load and starts the
 * activity-log bloc at once, then listens to the claims store. Every state redraws the busy ring,
 * and the first loaded list after the poller is ready starts polling. Loaded lists and errors
 * reach the list and the message bar only while the home is topmost. The appointment poller is
 * initialised after the first frame, and its callback refreshes the newest home of the line.
 */
#include "presentation/screens/shared/line_home_screen.h"

#include "core/utils/logging.h"
#include "data/services/real_time_appointment_notification_service.h"
#include "data/services/role_based_auth.h"
#include "platform/clock.h"
#include "presentation/cubits/claim_logs/logs_bloc.h"
#include "presentation/cubits/claims/claims_cubit.h"
#include "presentation/navigation/app_scope.h"
#include "presentation/navigation/navigator.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/screens/health/health_claim_detail_screen.h"
#include "presentation/screens/health/health_claim_form_screen.h"
#include "presentation/screens/motor/motor_claim_detail_screen.h"
#include "presentation/screens/motor/motor_claim_form_screen.h"
#include "presentation/screens/tpp/tpp_claim_detail_screen.h"
#include "presentation/screens/tpp/tpp_claim_form_screen.h"
#include "presentation/shell/app_logo.h"
#include "presentation/shell/shared_layout.h"
#include "presentation/theme/app_theme.h"
#include "presentation/theme/svg_icon.h"
#include "presentation/widgets/common/painted_icon.h"
#include "presentation/widgets/common/progress_ring.h"
#include "presentation/widgets/grid/claims_list.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

using Poller = RealTimeAppointmentNotificationService;

namespace {

// Collects the non-empty claim numbers in list order, keeping duplicates; these become the ids the
// poller watches.
template <typename Record>
QStringList numbersOf(const QList<Record> &claims)
{
    QStringList numbers;
    numbers.reserve(claims.size());
    for (const Record &claim : claims) {
        if (!claim.claim_no.isEmpty())
            numbers.append(claim.claim_no);
    }
    return numbers;
}

// Opens the detail screen `make` builds as a new page; nothing waits for it.
void pushDetail(QWidget *context, const std::function<QWidget *(QWidget *page)> &make)
{
    // With no navigator above the context, nothing opens.
    if (Navigator *navigator = Navigator::of(context))
        navigator->pushBuilt(make);
}

} // namespace

LineHome LineHome::health()
{
    LineHome home;
    home.line = ClaimTypes::health;
    home.load = &ClaimsCubit::loadHealthClaims;
    home.claimNumbers = [](const ClaimsLoaded &state) { return numbersOf(state.healthClaims); };
    home.pollerClaimIds = &Poller::healthClaimIds;
    home.pollerCallback = &Poller::onNewHealthAppointment;
    home.isHealth = true;
    home.canAddClaims = [] { return RoleBasedAuth::canCreateHealthClaims(); };
    home.form = [](AppScope &scope) -> QWidget * { return new HealthClaimFormScreen(scope); };
    home.claims = OpenClaimsTable::health();
    // row.source indexes the loaded health list. A row outside that range, or a missing AppScope,
    // opens nothing and shows no message.
    home.claims.openDetail = [](QWidget *context, const ClaimsLoaded &source, const ClaimGridRow &row) {
        AppScope *scope = AppScope::of(context);
        if (scope && row.source >= 0 && row.source < source.healthClaims.size())
            pushDetail(context, [scope, &claim = source.healthClaims[row.source]](QWidget *page) {
                return new HealthClaimDetailScreen(*scope, claim, {}, page);
            });
    };
    return home;
}

LineHome LineHome::motor()
{
    LineHome home;
    home.line = ClaimTypes::motor;
    home.load = &ClaimsCubit::loadMotorClaims;
    home.claimNumbers = [](const ClaimsLoaded &state) { return numbersOf(state.motorClaims); };
    home.pollerClaimIds = &Poller::motorClaimIds;
    home.pollerCallback = &Poller::onNewMotorAppointment;
    home.isMotor = true;
    home.canAddClaims = [] { return RoleBasedAuth::canCreateMotorClaims(); };
    home.form = [](AppScope &scope) -> QWidget * { return new MotorClaimFormScreen(scope); };
    home.claims = OpenClaimsTable::motor();
    // The motor row is found again by its claim number: the first claim
    // with that number opens.
    home.claims.openDetail = [](QWidget *context, const ClaimsLoaded &source, const ClaimGridRow &row) {
        // The row's claim number cell is turned back into the bare number before the search.
        const QString number = OpenClaimsTable::claimNumberOfAction(row.claimNo);
        const auto found = std::find_if(source.motorClaims.cbegin(), source.motorClaims.cend(),
                                        [&number](const MotorClaim &claim) { return claim.claim_no == number; });
        AppScope *scope = AppScope::of(context);
        // A missing claim, an empty number or no AppScope shows a failure message naming the
        // number instead of opening a page.
        if (found == source.motorClaims.cend() || found->claim_no.isEmpty() || !scope) {
            MessageBar::show(context, QStringLiteral("Claim data not found for ") + number, MessageKind::failure);
            return;
        }
        pushDetail(context, [scope, &claim = *found](QWidget *page) {
            return new MotorClaimDetailScreen(*scope, claim, {}, page);
        });
    };
    return home;
}

LineHome LineHome::tpp()
{
    LineHome home;
    home.line = ClaimTypes::tpp;
    home.load = &ClaimsCubit::loadTPPClaims;
    home.claimNumbers = [](const ClaimsLoaded &state) { return numbersOf(state.tppClaims); };
    home.pollerClaimIds = &Poller::tppClaimIds;
    home.pollerCallback = &Poller::onNewTppAppointment;
    // No canAddClaims is set, so checkCapability always shows Add Claim on this line; neither line
    // flag is set for the frame.
    home.form = [](AppScope &scope) -> QWidget * { return new TPPClaimFormScreen(scope); };
    home.claims = OpenClaimsTable::tpp();
    home.claims.openDetail = [](QWidget *context, const ClaimsLoaded &source, const ClaimGridRow &row) {
        AppScope *scope = AppScope::of(context);
        if (scope && row.source >= 0 && row.source < source.tppClaims.size())
            pushDetail(context, [scope, &claim = source.tppClaims[row.source]](QWidget *page) {
                return new TPPClaimDetailScreen(*scope, claim, {}, page);
            });
    };
    return home;
}

LineHomeScreen::LineHomeScreen(AppScope &scope, LineHome home, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_home(std::move(home))
    , m_store(scope.holder<ClaimsCubit>())
{
    // Step 1 and 2 of the start: the load, then the activity-log poll.
    loadClaims();
    // The log bloc starts for this line right after the load is requested, before any widget
    // exists.
    m_scope.holder<LogsBloc>().init(m_home.line);

    auto *body = new QWidget;
    body->setAutoFillBackground(true);
    QPalette palette = body->palette();
    palette.setColor(QPalette::Window, AppColors::page());
    body->setPalette(palette);
    auto *grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    // The list and the busy ring share grid cell 0,0, with the ring centred over the list.
    m_list = new ClaimsList(m_store, m_home.claims);
    grid->addWidget(m_list, 0, 0);
    m_busy = new ProgressRing(AppColors::primary(), 40);
    grid->addWidget(m_busy, 0, 0, Qt::AlignCenter);

    m_actions = new QWidget;
    auto *actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    m_refresh = new QToolButton;
    m_refresh->setIcon(SvgIcon::icon(QStringLiteral(":/svg/refresh.svg"), AppColors::onSurface()));
    m_refresh->setIconSize(QSize(24, 24));
    m_refresh->setAutoRaise(true);
    m_refresh->setToolTip(QStringLiteral("Refresh"));
    m_refresh->setAccessibleName(QStringLiteral("Refresh"));
    connect(m_refresh, &QToolButton::clicked, this, &LineHomeScreen::handleRefresh);
    actions->addWidget(m_refresh);

    SharedLayout::Config frame;
    frame.child = body;
    frame.showSidebar = true;
    frame.titleWidget = new AppLogo(AppLogo::Kind::withText, 40);
    frame.actions = {m_actions};
    frame.isMotor = m_home.isMotor;
    frame.isHealth = m_home.isHealth;
    m_frame = new SharedLayout(frame);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);

    // The listener plus the immediate redraw keep the busy state right even when a load is already
    // running before the listener attaches.
    m_store.listen(this, [this](const ClaimsState &state) { onState(state); });
    redraw();

    // The Add Claim button appears only when this check finishes and allows it.
    QCoro::connect(checkCapability(), this, [] {});
    // Step 3, after the first frame.
    QTimer::singleShot(0, this, [this] { QCoro::connect(startPoller(), this, [] {}); });
}

// True while the busy ring is visible, which redraw ties to the loading state.
bool LineHomeScreen::showsBusy() const { return !m_busy->isHidden(); }

void LineHomeScreen::loadClaims()
{
    // The store owns the load: it goes on when the home is gone.
    QCoro::connect((m_store.*m_home.load)(), &m_store, [] {});
}

void LineHomeScreen::updateClaimIds()
{
    // Only a loaded state carries claim lists; any other state leaves the poller's ids as they
    // were.
    const auto *loaded = std::get_if<ClaimsLoaded>(&m_store.state());
    if (!loaded)
        return;
    // The pointer-to-member in LineHome picks this line's id list on the poller singleton, so each
    // line writes only its own list.
    Poller::instance().*m_home.pollerClaimIds = m_home.claimNumbers(*loaded);
}

void LineHomeScreen::handleRefresh()
{
    loadClaims();
    // The ids are pushed after the 500 ms interval that Clock::intervalMs gives. If the reload has
    // not landed by then, updateClaimIds does nothing.
    QTimer::singleShot(Clock::intervalMs(std::chrono::milliseconds(500)), this, &LineHomeScreen::updateClaimIds);
}

void LineHomeScreen::refreshClaimsList()
{
    if (m_list)
        m_list->refresh();
}

QCoro::Task<> LineHomeScreen::startPoller()
{
    QPointer self(this);
    Poller &poller = Poller::instance();
    // initialize is awaited first; if the home is destroyed meanwhile, no callback is installed
    // and polling is not started from here.
    co_await poller.initialize();
    if (!self)
        co_return;
    // The latest home of the line answers; a home that is gone does nothing.
    QPointer<LineHomeScreen> home(this);
    // Assigning the callback replaces any earlier home's, so new appointments refresh only the
    // newest home of this line.
    poller.*m_home.pollerCallback = [home] {
        if (home)
            home->handleRefresh();
    };
    // From here on, onState may start polling when a loaded state arrives later.
    m_pollerReady = true;
    // Polling starts once the line's claim numbers are known, so the first
    // check already covers them.
    if (std::holds_alternative<ClaimsLoaded>(m_store.state())) {
        updateClaimIds();
        startPollingOnce();
    }
}

void LineHomeScreen::startPollingOnce()
{
    // Both startPoller and onState can reach this, and the flag lets polling start only once per
    // home.
    if (m_pollingStarted)
        return;
    m_pollingStarted = true;
    // The polling task is tied to the poller singleton, not to this screen, so it keeps running
    // after the home is gone.
    QCoro::connect(Poller::instance().startPolling(), &Poller::instance(), [] {});
}

QCoro::Task<> LineHomeScreen::checkCapability()
{
    QPointer self(this);
    bool allowed = true;
    // With no canAddClaims the button is allowed. Otherwise the await may outlast the screen,
    // which is why self is checked afterwards.
    if (m_home.canAddClaims)
        allowed = co_await m_home.canAddClaims();
    if (!self || !allowed)
        co_return;
    m_addClaim = new QPushButton(PaintedIcon::icon(Glyph::plus, Qt::white, 18), QStringLiteral("Add Claim"));
    m_addClaim->setObjectName(QStringLiteral("addClaimButton"));
    m_addClaim->setCursor(Qt::PointingHandCursor);
    m_addClaim->setStyleSheet(QStringLiteral("QPushButton { background: #2196F3; color: white; border: none;"
                                             " border-radius: 6px; padding: 8px 16px; font-weight: 600; }"
                                             "QPushButton:hover { background: #1976D2; }"));
    // Each click starts its own addClaim coroutine.
    connect(m_addClaim, &QPushButton::clicked, this, [this] { QCoro::connect(addClaim(), this, [] {}); });
    m_actions->layout()->addWidget(m_addClaim);
}

QCoro::Task<> LineHomeScreen::addClaim()
{
    QPointer self(this);
    Navigator *navigator = Navigator::of(this);
    // Without a navigator or a form for the line, the click does nothing.
    if (!navigator || !m_home.form)
        co_return;
    QWidget *form = m_home.form(m_scope);
    // Waits until the pushed form pops with a result.
    const QVariant result = co_await navigator->pushForResult(form);
    // The forms replace themselves with the home route when they succeed,
    // so a result of true is rare; it still refreshes the panel.
    if (self && result.typeId() == QMetaType::Bool && result.toBool())
        self->refreshClaimsList();
}

void LineHomeScreen::onState(const ClaimsState &state)
{
    redraw();
    if (std::holds_alternative<ClaimsLoaded>(state) && m_pollerReady && !m_pollingStarted) {
        // The first list after sign-in: the poller starts with its numbers,
        // whether or not another screen covers the home.
        updateClaimIds();
        startPollingOnce();
    }
    // From here on, list refreshes, id updates and error messages happen only while the home is
    // the topmost route. A covered home still gets its redraw and poller start above.
    if (!Navigator::isTopmost(this))
        return;
    if (std::holds_alternative<ClaimsLoaded>(state)) {
        refreshClaimsList();
        updateClaimIds();
    } else if (const auto *error = std::get_if<ClaimsError>(&state)) {
        MessageBar::show(this, QStringLiteral("Error loading claims: ") + error->error.message(), MessageKind::failure,
                         std::chrono::seconds(3));
    }
}

void LineHomeScreen::redraw()
{
    // Only the loading state disables refresh and shows the ring; every other state enables
    // refresh and hides the ring.
    const bool loading = std::holds_alternative<ClaimsLoading>(m_store.state());
    m_refresh->setEnabled(!loading);
    m_busy->setVisible(loading);
}
