#pragma once

#include "core/enums/claim_types.h"
#include "presentation/cubits/claims/claims_state.h"
#include "presentation/widgets/grid/open_claims_table.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class AppScope;
class ClaimsCubit;
class ClaimsList;
class ProgressRing;
class QPushButton;
class QToolButton;
class RealTimeAppointmentNotificationService;
class SharedLayout;

// Everything in which the home dashboards of the three lines differ.
struct LineHome {
    ClaimTypes line = ClaimTypes::tpp;
    // The claim store's loader of the line's open claims.
    QCoro::Task<> (ClaimsCubit::*load)() = nullptr;
    // The line's open list in a loaded state, as claim numbers.
    std::function<QStringList(const ClaimsLoaded &)> claimNumbers;
    // The poller's slot of the line: the claim numbers it checks and the
    // callback it runs when appointments were announced.
    QStringList RealTimeAppointmentNotificationService::*pollerClaimIds = nullptr;
    std::function<void()> RealTimeAppointmentNotificationService::*pollerCallback = nullptr;
    bool isMotor = false;
    bool isHealth = false;
    // Whether the signed-in user may add claims; none: always.
    std::function<QCoro::Task<bool>()> canAddClaims;
    // The line's intake form.
    std::function<QWidget *(AppScope &)> form;
    // The panel's table, with its detail opener.
    OpenClaimsTable claims;

    static LineHome health();
    static LineHome motor();
    static LineHome tpp();
};

// The home dashboard of one line: loads the line's open claims through the
// claim store, starts the activity-log poll and the appointment poller, and
// shows the line's open-claims panel in the frame with the logo, a refresh
// button and, where the role allows it, "Add Claim".
class LineHomeScreen : public QWidget {
    Q_OBJECT
public:
    LineHomeScreen(AppScope &scope, LineHome home, QWidget *parent = nullptr);

    const LineHome &home() const { return m_home; }
    ClaimsList *claimsList() const { return m_list; }
    SharedLayout *frame() const { return m_frame; }
    QToolButton *refreshButton() const { return m_refresh; }
    // Null while the capability check runs and when it answers false.
    QPushButton *addClaimButton() const { return m_addClaim; }
    bool showsBusy() const;

    // The store loads the line's open claims; nothing waits for it.
    void loadClaims();
    // Gives the poller the claim numbers of the loaded list (empty ones
    // left out), replacing its list; nothing unless claims are loaded.
    void updateClaimIds();
    // Loads again and, 500 ms later while the home lives, updates the ids.
    void handleRefresh();
    // The panel reads the store again.
    void refreshClaimsList();

private:
    QCoro::Task<> startPoller();
    QCoro::Task<> checkCapability();
    QCoro::Task<> addClaim();
    void onState(const ClaimsState &state);
    void redraw();
    void startPollingOnce();

    AppScope &m_scope;
    LineHome m_home;
    ClaimsCubit &m_store;
    SharedLayout *m_frame = nullptr;
    ClaimsList *m_list = nullptr;
    ProgressRing *m_busy = nullptr;
    QToolButton *m_refresh = nullptr;
    QWidget *m_actions = nullptr;
    QPushButton *m_addClaim = nullptr;
    // The poller's callback is set; its ids are due at the first loaded list.
    bool m_pollerReady = false;
    bool m_pollingStarted = false;
};
