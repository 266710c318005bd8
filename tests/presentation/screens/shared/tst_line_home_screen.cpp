/*
 * Drives the line home screen inside a real main window against a fake HTTP backend. It checks the
 * first claims load, the busy and refresh states, the add-claim button per role, route
 * replacement, store states that arrive while a detail screen covers the home, error bars, and
 * motor lookup by claim number. Each test gets a fresh backend with canned answers for the three
 * open-claims lists, appointments and logs, a signed-in session, a fixed clock and a shortened
 * interval scale, and only then a new window. Cleanup takes these down in a set order: poller,
 * window, a short wait for outstanding polls, then backend, clock, session and poller instance.
 */
#include "data/services/debug_logging.h"
#include "app/claim_management_app.h"
#include "app/home_view.h"
#include "app/main_window.h"
#include "data/services/auth_service.h"
#include "data/services/real_time_appointment_notification_service.h"
#include "platform/clock.h"
#include "presentation/cubits/claims/claims_cubit.h"
#include "presentation/cubits/state_holders.h"
#include "presentation/navigation/navigator.h"
#include "presentation/overlay/overlay_host.h"
#include "presentation/screens/health/health_claim_detail_screen.h"
#include "presentation/screens/health/health_claim_form_screen.h"
#include "presentation/screens/motor/motor_claim_detail_screen.h"
#include "presentation/screens/shared/line_home_screen.h"
#include "presentation/ui_harness.h"
#include "presentation/widgets/grid/claims_grid_data_source.h"
#include "presentation/widgets/grid/claims_list.h"
#include "support/fake_backend.h"
#include "core/constants/app_constants.h"
#include "data/services/cache_service.h"
#include "data/services/mongo_service.h"

#include <QLabel>

#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

using Poller = RealTimeAppointmentNotificationService;

// Builds a session user with only a username and the given role; the role string is what the
// add-claim rows vary, including its letter case.
Auth user(const QString &role)
{
    Auth u;
    u.username = QStringLiteral("asha");
    u.role = role;
    return u;
}

// Serialises one claim object per number into a JSON array with a fixed company, case type and
// allocation date, so {"H1", "", "H2"} yields three claims, one of them with an empty claim
// number.
QByteArray claimsJson(const QStringList &numbers)
{
    Json list = Json::array();
    for (const QString &number : numbers) {
        Json claim = Json::object();
        claim["claim_no"] = toUtf8(number);
        claim["company"] = "Acme";
        claim["case_type"] = "Cashless";
        claim["allocation_date"] = "10/12/2026";
        list.push_back(claim);
    }
    return dumpJson(list);
}

// Reads the claim numbers back row by row from the grid's data source, giving exactly the order
// and contents the list shows.
QStringList shownNumbers(const ClaimsList *list)
{
    QStringList numbers;
    for (int row = 0; row < list->dataSource()->rowCount(); ++row)
        numbers.append(list->dataSource()->rowAt(row)->claimNo);
    return numbers;
}

} // namespace

// Fixture whose backend and window are rebuilt in init for every test, while the temporary
// directory lasts the whole run and is reused by each harness preparation.
class TestLineHomeScreen : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared before the window, so if the fixture is destroyed with both alive, the window goes
    // first; cleanup resets them in that same order explicitly.
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<MainWindow> m_window;

    Navigator &nav() const { return m_window->root()->navigator(); }
    ClaimsCubit &store() const { return m_window->root()->holders().get<ClaimsCubit>(); }
    // Asks the root's home view to show the route and returns its current screen cast to a line
    // home screen, or null when that screen is of another type.
    LineHomeScreen *showHome(const QString &route)
    {
        m_window->root()->homeView()->showHome(route);
        return qobject_cast<LineHomeScreen *>(m_window->root()->homeView()->currentScreen());
    }
    // Text of the overlay's current message bar, or an empty string when none is shown, so
    // comparisons fail readably instead of dereferencing null.
    QString barText() const
    {
        const MessageBarWidget *bar = m_window->overlayHost()->currentMessageBar();
        return bar ? bar->text() : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // Some checks read the product's debug lines.
        enableProductDebugLogging();
    }
    void init()
    {
        m_backend = std::make_unique<FakeBackend>();
        // The health list carries an empty claim number between two real ones, so the tests can
        // check that the grid shows it while the poller drops it.
        m_backend->onJson("GET", "/api/fetch-open-health", 200, claimsJson({"H1", "", "H2"}));
        m_backend->onJson("GET", "/api/fetch-open-od", 200, claimsJson({"M1"}));
        m_backend->onJson("GET", "/api/fetch-open-mact", 200, claimsJson({"T1"}));
        m_backend->onJson("GET", "/api/get-appointments", 200, R"({"appointments":[]})");
        for (const char *line : {"health", "motor", "mact"})
            m_backend->onJson("GET", QStringLiteral("/api/logs/") + line, 200, "[]");
        // The base URL and appointment token go into the harness environment before the window
        // exists, because the window is built only after this.
        ui_harness::prepare(m_dir, QStringLiteral("BASE_URL=%1\nAPPOINTMENT_TOKEN=appt").arg(m_backend->baseUrl()));
        AuthService::resetBaseUrl();
        AuthService::instance().setSessionForTesting(user(QStringLiteral("manager health")), QStringLiteral("tok"));
        // A fixed current time keeps anything derived from today the same on every run.
        Clock::setNowForTesting([] { return QDateTime(QDate(2026, 12, 14), QTime(9, 30)); });
        // 1800 s become 0.9 s, 500 ms become 0.25 ms.
        Clock::setIntervalScaleForTesting(0.0005);
        // Built last, so the window starts against the backend, session, clock and scale set up
        // above.
        m_window = std::make_unique<MainWindow>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup()
    {
        // The poller is a singleton that outlives the window, so it is disposed of first to stop
        // its polling before the window is torn down.
        Poller::instance().dispose();
        m_window.reset();
        // Requests still out (the polls) end before the backend goes.
        QTest::qWait(100);
        m_backend.reset();
        Clock::reset();
        AuthService::instance().setSessionForTesting(std::nullopt, std::nullopt);
        Poller::resetInstanceForTesting();
    }

    void startsTheLoadTheLogPollAndThePollerWithTheLinesNumbers()
    {
        LineHomeScreen *home = showHome(QStringLiteral("/health_home"));
        QVERIFY(home);
        // The first load shows busy and holds the refresh button.
        QVERIFY(home->showsBusy());
        QVERIFY(!home->refreshButton()->isEnabled());
        // QTRY waits for the asynchronous load; only after the rows arrive should busy clear and
        // the button come back.
        QTRY_COMPARE(shownNumbers(home->claimsList()), (QStringList{"H1", "", "H2"}));
        QVERIFY(!home->showsBusy());
        QVERIFY(home->refreshButton()->isEnabled());
        const auto loads = m_backend->requestsTo("GET", "/api/fetch-open-health");
        // Exactly one load, and it carries the session token as a bearer header.
        QCOMPARE(loads.size(), 1);
        QCOMPARE(loads.first().header("Authorization"), QStringLiteral("Bearer tok"));
        QTRY_VERIFY(!m_backend->requestsTo("GET", "/api/logs/health").isEmpty());

        // The poller starts with the loaded numbers, the empty one left out,
        // and checks them at once and again after its (shortened) period.
        QTRY_COMPARE(Poller::instance().healthClaimIds, (QStringList{"H1", "H2"}));
        QVERIFY(Poller::instance().isPolling());
        // One request per kept number in the immediate check (H1 then H2), so two requests with
        // the first for H1.
        QTRY_COMPARE(m_backend->requestsTo("GET", "/api/get-appointments").size(), 2);
        QCOMPARE(m_backend->requestsTo("GET", "/api/get-appointments").first().queryValue("form_id"),
                 std::optional<QString>("H1"));
        // With the 0.0005 scale the 1800 s period becomes 0.9 s, so a second round of two requests
        // arrives well inside the five-second timeout.
        QTRY_VERIFY_WITH_TIMEOUT(m_backend->requestsTo("GET", "/api/get-appointments").size() >= 4, 5000);
        QVERIFY(Poller::instance().onNewHealthAppointment);
    }

    void addClaimFollowsTheRole_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("shown");
        // Each row pairs a route and role with whether the add-claim button exists; the mixed-case
        // row expects role matching to ignore case.
        QTest::newRow("manager health on health") << "/health_home" << "manager health" << true;
        QTest::newRow("mixed case") << "/health_home" << "Manager Health" << true;
        QTest::newRow("admin on health") << "/health_home" << "admin" << true;
        QTest::newRow("manager od on health") << "/health_home" << "manager od" << false;
        QTest::newRow("manager od on motor") << "/motor_home" << "manager od" << true;
        QTest::newRow("investigator on motor") << "/motor_home" << "investigator" << false;
        QTest::newRow("employee on tpp") << "/tpp_home" << "employee" << true;
        QTest::newRow("nobody on tpp") << "/tpp_home" << "" << true;
    }
    void addClaimFollowsTheRole()
    {
        QFETCH(QString, route);
        QFETCH(QString, role);
        QFETCH(bool, shown);
        // An empty role means no session at all rather than a user whose role is empty; the TPP
        // home still shows the button then.
        if (role.isEmpty())
            AuthService::instance().setSessionForTesting(std::nullopt, std::nullopt);
        else
            AuthService::instance().setSessionForTesting(user(role), QStringLiteral("tok"));
        LineHomeScreen *home = showHome(route);
        QVERIFY(home);
        QTRY_VERIFY(!home->showsBusy());
        // A missing button shows up as a null pointer from addClaimButton, not as a hidden widget.
        QCOMPARE(home->addClaimButton() != nullptr, shown);
    }

    void addClaimOpensTheFormAndARouteReplacementRefreshesNothing()
    {
        LineHomeScreen *home = showHome(QStringLiteral("/health_home"));
        QTRY_VERIFY(home->addClaimButton());
        QTRY_VERIFY(!home->showsBusy());
        home->addClaimButton()->click();
        QVERIFY(qobject_cast<HealthClaimFormScreen *>(nav().currentScreen()));
        // Depth 2 means the form was pushed above the home, not swapped in for it.
        QCOMPARE(nav().depth(), 2);
        // A submitted form replaces itself with the home route: the wait
        // ends with nothing, and the new home loads afresh.
        nav().pushNamedAndRemoveAll(QStringLiteral("/health_home"));
        // A second fetch proves the new home loaded afresh, and depth 1 shows that the form and
        // the old home were both removed.
        QTRY_COMPARE(m_backend->requestsTo("GET", "/api/fetch-open-health").size(), 2);
        QCOMPARE(nav().depth(), 1);
    }

    void refreshWhenLoadedKeepsTheButtonAndUpdatesIdsLater()
    {
        LineHomeScreen *home = showHome(QStringLiteral("/health_home"));
        QTRY_COMPARE(Poller::instance().healthClaimIds, (QStringList{"H1", "H2"}));
        // The canned answer changes before the click, so the refresh returns a third claim.
        m_backend->onJson("GET", "/api/fetch-open-health", 200, claimsJson({"H1", "H2", "H3"}));
        home->refreshButton()->click();
        // Claims are loaded: no busy state, the button stays enabled.
        QVERIFY(home->refreshButton()->isEnabled());
        QVERIFY(!home->showsBusy());
        // The poller's numbers follow the new load asynchronously, hence the wait.
        QTRY_COMPARE(Poller::instance().healthClaimIds, (QStringList{"H1", "H2", "H3"}));
        QCOMPARE(shownNumbers(home->claimsList()), (QStringList{"H1", "H2", "H3"}));
    }

    void aStateUnderADetailScreenReachesOnlyThePanel()
    {
        LineHomeScreen *home = showHome(QStringLiteral("/health_home"));
        QTRY_COMPARE(Poller::instance().healthClaimIds, (QStringList{"H1", "H2"}));
        // Row 0 is H1, so the pushed detail screen must hold that claim.
        home->claimsList()->openDetails(0);
        auto *detail = qobject_cast<HealthClaimDetailScreen *>(nav().currentScreen());
        QVERIFY(detail);
        QCOMPARE(detail->openedClaim().claim_no, QStringLiteral("H1"));
        QVERIFY(!Navigator::isTopmost(home));

        // The claim page is built, polished and painted on this thread; under
        // the sanitizers on a busy machine that outlasts the shortest deadline
        // a scaled clock gives (0.5 s), and the reload's answer, back in time,
        // would lose to its own overdue deadline. The reload gets a real one.
        Clock::setIntervalScaleForTesting(1.0);
        m_backend->onJson("GET", "/api/fetch-open-health", 200, claimsJson({"H9"}));
        // Starts a reload directly on the shared store rather than through the home; the empty
        // continuation, with the test as its context, only keeps the task observed.
        QCoro::connect(store().loadHealthClaims(), this, [] {});
        QTRY_COMPARE(m_backend->requestsTo("GET", "/api/fetch-open-health").size(), 2);
        // Waits until the store itself is in the loaded state with H9 as its first health claim.
        QTRY_VERIFY(std::get_if<ClaimsLoaded>(&store().state())
                    && std::get<ClaimsLoaded>(store().state()).healthClaims.first().claim_no == QLatin1String("H9"));
        // A short pause lets any handler that would touch the poller run before the check.
        QTest::qWait(20);
        // The home left the poller alone.
        QCOMPARE(Poller::instance().healthClaimIds, (QStringList{"H1", "H2"}));
        // After the pop, the home is on top again and shows the list loaded while it was covered.
        nav().pop();
        QVERIFY(Navigator::isTopmost(home));
        QCOMPARE(shownNumbers(home->claimsList()), (QStringList{"H9"}));
    }

    void anErrorShowsTheHomesBarOnlyWhileItIsOnTop()
    {
        // A store whose states the test publishes, in a fresh window.
        struct ScriptedStore : ClaimsCubit {
            ScriptedStore()
                : ClaimsCubit(std::make_shared<CacheService>(), AppConstants::logger(), std::make_shared<MongoService>())
            {
            }
            void publish(ClaimsState state) { emitState(std::move(state)); }
        };
        // The factory is installed only while this window is built, so its holders create the
        // scripted store, and is cleared right after so later tests get the real store.
        StateHolders::setFactoryForTesting<ClaimsCubit>([] { return std::make_unique<ScriptedStore>(); });
        m_window = std::make_unique<MainWindow>();
        m_window->show();
        // The cast relies on the factory just installed having built the store.
        auto &scripted = static_cast<ScriptedStore &>(store());
        StateHolders::setFactoryForTesting<ClaimsCubit>(nullptr);
        LineHomeScreen *home = showHome(QStringLiteral("/health_home"));
        QVERIFY(home);
        // Counts every message bar under the overlay, so the home's bar and the panel's bar are
        // counted separately.
        const auto bars = [this] { return m_window->overlayHost()->findChildren<MessageBarWidget *>().size(); };

        scripted.publish(ClaimsError{NetworkException(QStringLiteral("No route to host"))});
        // The home's bar and the panel's bar for the same state.
        QCOMPARE(bars(), 2);
        QCOMPARE(barText(), QStringLiteral("Error loading claims: No route to host"));
        QVERIFY(!home->showsBusy());

        // Waits until both bars are gone, so the next count starts from zero.
        QTRY_COMPARE(bars(), 0);
        // A plain label pushed on top is enough to cover the home.
        nav().push(new QLabel(QStringLiteral("a detail screen")));
        scripted.publish(ClaimsLoading{});
        // Loading shows in the covered panel too.
        QVERIFY(home->claimsList()->showsBusy());
        scripted.publish(ClaimsError{NetworkException(QStringLiteral("Timed out"))});
        // With the home covered, only the panel's bar appears.
        QCOMPARE(bars(), 1);
        QCOMPARE(barText(), QStringLiteral("Error loading claims: Timed out"));
    }

    void motorRowsAreFoundAgainByNumber_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("opens"); // the company of the opened claim, or the bar
        // The first of two matching claims wins, a leading # is stripped before matching, and
        // unmatched or empty numbers show a bar naming the number as given.
        QTest::newRow("the first of two with one number") << "M1" << "First";
        QTest::newRow("a number not in the list") << "M7" << "Claim data not found for M7";
        QTest::newRow("a leading # is dropped") << "#M1" << "First";
        QTest::newRow("an empty number") << "" << "Claim data not found for ";
    }
    void motorRowsAreFoundAgainByNumber()
    {
        QFETCH(QString, number);
        QFETCH(QString, opens);
        AuthService::instance().setSessionForTesting(user(QStringLiteral("manager od")), QStringLiteral("tok"));
        LineHomeScreen *home = showHome(QStringLiteral("/motor_home"));
        QTRY_VERIFY(!home->showsBusy());
        // Source built by hand with an empty claim first and two claims sharing M1, so the lookup
        // must skip the empty one and pick the earlier match.
        ClaimsLoaded source;
        MotorClaim first, second, empty;
        first.claim_no = second.claim_no = QStringLiteral("M1");
        first.company = QStringLiteral("First");
        second.company = QStringLiteral("Second");
        source.motorClaims = {empty, first, second};
        ClaimGridRow row;
        row.claimNo = number;
        // Calls the motor claims helper directly with this source, bypassing whatever the grid
        // loaded.
        home->home().claims.openDetail(home->claimsList(), source, row);
        // Either a detail screen opened and its company is compared, or the bar text is compared,
        // both against the same opens column.
        if (auto *detail = qobject_cast<MotorClaimDetailScreen *>(nav().currentScreen()))
            QCOMPARE(detail->claim().company, opens);
        else
            QCOMPARE(barText(), opens);
    }
};

// Creates the application object and runs every private slot of the fixture as a test.
QTEST_MAIN(TestLineHomeScreen)
#include "tst_line_home_screen.moc"
