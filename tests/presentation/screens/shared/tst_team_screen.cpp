/*
 * Tests the Team screen against a fake backend. Each test starts a fresh FakeBackend with canned
 * answers, a config that points at it, a manager session and a clock fixed at 14 December 2026,
 * and opens a MainWindow. A test then pushes "/team", which reads the investigator list, and
 * selects an investigator, which reads the open and closed claim lists twice over. The checks
 * cover the figures, the chart, the result shares and the claim grids this builds. Later tests
 * push writes through the shared ClaimsCubit to check when the grids are read again, and the last
 * test calls the pure TeamRules helpers directly.
 */
#include "app/claim_management_app.h"
#include "app/main_window.h"
#include "data/services/auth_service.h"
#include "platform/clock.h"
#include "presentation/cubits/claims/claims_cubit.h"
#include "presentation/navigation/app_scope.h"
#include "presentation/navigation/navigator.h"
#include "presentation/overlay/overlay_host.h"
#include "presentation/screens/health/claim_detail/health_claim_detail_sections.h"
#include "presentation/screens/health/health_claim_detail_screen.h"
#include "presentation/screens/shared/team_screen.h"
#include "presentation/screens/tpp/tpp_claim_detail_screen.h"
#include "presentation/widgets/claim/claim_investigators_panel.h"
#include "presentation/widgets/claim/investigator_reassign_dialog.h"
#include "presentation/widgets/forms/searchable_dropdown.h"
#include "presentation/ui_harness.h"
#include "presentation/widgets/common/monthly_bar_chart.h"
#include "presentation/widgets/grid/claims_list_by_investigator.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/settle_pages.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

Json row(const char *name, const char *tab, const char *status)
{
    // Builds one investigator row as a JSON array: the name goes at index 0, the tab at index 1
    // and the status at index 4. The date, time and trailing fields are fixed. The rule tests
    // below reject a row of only four fields.
    return Json::array({name, tab, "01/12/2026", "10:00", status, "", "", "Admin"});
}

// Builds a MACT claim in the backend's JSON shape. When a claim is closed, the close date, result
// and final_progress_at_close feed the chart, the result shares and the average completion.
Json mactClaim(const char *number, Json investigators, bool open, const char *closeDate = "", int progress = 0,
               const char *result = "")
{
    return Json{{"claim_no", number},   {"mact_no", "MACT 1"},      {"claim_of", "MACT"},
                {"company", "Acme"},    {"case_type", "Death"},     {"allocation_date", "01/11/2026"},
                {"case_open", open},    {"case_close_date", closeDate}, {"case_result", result},
                {"final_progress_at_close", progress}, {"investigators", std::move(investigators)}};
}

// Builds an open motor claim. It has no close fields, so it only ever shows up among open claims.
Json odClaim(const char *number, Json investigators)
{
    return Json{{"claim_no", number}, {"vehicle_make", "Tata"}, {"claim_of", "MOTOR"}, {"company", "Beta"},
                {"case_type", "Theft"}, {"allocation_date", "01/11/2026"}, {"case_open", true},
                {"investigators", std::move(investigators)}};
}

// Builds a health claim. It has no final_progress_at_close key, which the average-completion
// checks depend on.
Json healthClaim(const char *number, Json investigators, bool open, const char *closeDate = "")
{
    return Json{{"claim_no", number}, {"claim_of", "HEALTH"}, {"company", "Care"}, {"case_type", "Cashless"},
                {"allocation_date", "01/11/2026"}, {"hospital_tab", true}, {"case_open", open},
                {"case_close_date", closeDate}, {"investigators", std::move(investigators)}};
}

// The open-claims answer: three claims, so the open figure is 3 for whoever is selected. T1
// (status padded with spaces) and H1 (name padded) still count as Ravi's, so his open grid shows
// T1 and H1. M1 is Meena's.
QByteArray openClaims()
{
    return dumpJson(Json::array({mactClaim("T1", Json::array({row("Ravi Kulkarni", "Driver Tab", " active ")}), true),
                                 odClaim("M1", Json::array({row("Meena Iyer", "Garage Tab", "active")})),
                                 // A row naming the investigator with a trailing space.
                                 healthClaim("H1", Json::array({row("Ravi Kulkarni ", "Hospital Tab", "active")}), true)}));
}

// The closed-claims answer: five claims, so the closed figure is 5. Ravi's assigned ones are T2,
// T3 and T4, with progress 100, 75 and 80, so his average is (100+75+80)/3 = 85.00%. His result
// shares are Loss Minimization 2/3 = 66.7% and Remarried Case 1/3 = 33.3%.
QByteArray closedClaims()
{
    return dumpJson(Json::array({
        mactClaim("T2", Json::array({row("Ravi Kulkarni", "Driver Tab", "active")}), false, "05/03/2026", 100,
                  "Loss Minimization"),
        mactClaim("T3", Json::array({row("Ravi Kulkarni", "Spot Tab", "active")}), false, "28/03/2026", 75,
                  "Remarried Case"),
        // An ISO close date this client wrote; a health claim without a
        // completion value counts 0 only if it is assigned.
        mactClaim("T4", Json::array({row("Ravi Kulkarni", "Police Tab", "active")}), false, "2025-07-09T10:00:00.000", 80,
                  "Loss Minimization"),
        // Counted by the figures, not assigned: not in the grids.
        mactClaim("T5", Json::array({row("Ravi Kulkarni", "Police Tab", "inactive")}), false, "09/04/2026", 10),
        healthClaim("H2", Json::array({row("Meena Iyer", "Hospital Tab", "active")}), false, "12/05/2026"),
    }));
}

// The investigator list answer. The third record's name is the number 7, not a string, and the
// search and selection tests rely on that.
const QByteArray investigators =
    R"([{"Investigators":"Ravi Kulkarni","Address":"12 ABC Road, Pune","Contact":"9811","Area of Operation":"Pune"},
        {"Investigators":"Meena Iyer","Contact":"9822","Area of Operation":"MUMBAI"},
        {"Investigators":7}])";

// Endpoint paths. The tests count requests by method and path, so these must match what the screen
// sends exactly.
const QString openPath = QStringLiteral("/api/fetch-all-open-claims-by-investigator");
const QString closedPath = QStringLiteral("/api/fetch-all-closed-claims-by-investigator");
const QString listPath = QStringLiteral("/api/fetch-all-investigators");

// Reads the claim number from any alternative of the InvestigatorClaim variant. A raw Json claim
// goes through jsonValueText on "claim_no"; a typed claim gives its claim_no field.
QString numberOf(const InvestigatorClaim &claim)
{
    return std::visit(
        [](const auto &value) -> QString {
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, Json>)
                return jsonValueText(value.value("claim_no", Json()));
            else
                return value.claim_no;
        },
        claim);
}

// Keeps list order, so comparisons below check both which claims a grid holds and their order.
QStringList claimNumbers(const QList<InvestigatorClaim> &claims)
{
    QStringList numbers;
    for (const InvestigatorClaim &claim : claims)
        numbers << numberOf(claim);
    return numbers;
}

// A success body returned for the PUT endpoints that the detail pages call.
const QByteArray kAccepted = R"({"success": true, "message": "Form updated successfully"})";

// The CSM name of the claim with this number among the grids' claims.
QString csmOf(const QList<InvestigatorClaim> &claims, const QString &number)
{
    // The first claim with a matching number decides the result. Only MACT and health claims carry
    // a CSM name here; any other alternative, or no match, gives an empty string.
    for (const InvestigatorClaim &claim : claims) {
        if (numberOf(claim) != number)
            continue;
        if (const auto *mact = std::get_if<MACTClaim>(&claim))
            return mact->csm_name;
        if (const auto *health = std::get_if<HealthClaim>(&claim))
            return health->csm_name;
    }
    return {};
}

} // namespace

// Each test gets its own backend and window from init(), and cleanup() tears them down. No state
// carries over between tests except the temporary directory.
class TestTeamScreen : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Created before the window so that init() can write its base URL into the config the app
    // reads.
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<MainWindow> m_window;

    // Text of the overlay's current message bar, or empty when none is shown. This lets QTRY_
    // loops poll until an error appears.
    QString barText() const
    {
        const MessageBarWidget *bar = m_window->overlayHost()->currentMessageBar();
        return bar ? bar->text() : QString();
    }
    // Installs a session with the given role and the token "tok". Requests are expected to carry
    // "Bearer tok". The role decides how many result categories the screen shows.
    void signIn(const QString &role)
    {
        Auth user;
        user.username = QStringLiteral("meera");
        user.role = role;
        AuthService::instance().setSessionForTesting(user, QStringLiteral("tok"));
    }
    // Pushes the Team screen with isTPP set and waits up to five seconds for its list load to
    // finish. It returns null when the pushed screen is not a TeamScreen, so callers check the
    // result with QVERIFY.
    TeamScreen *open()
    {
        auto *screen = qobject_cast<TeamScreen *>(
            m_window->root()->navigator().pushNamed(QStringLiteral("/team"), {{"isTPP", true}}));
        if (screen)
            (void)QTest::qWaitFor([screen] { return !screen->isLoading(); }, 5000);
        return screen;
    }
    // Finds an investigator record by exact JSON equality of the "Investigators" value. It returns
    // an empty object when nothing matches, so a misspelt name selects an empty record instead of
    // failing here.
    Json record(TeamScreen *screen, const QString &name)
    {
        for (const Json &item : screen->investigators()) {
            if (item.value("Investigators", Json()) == Json(toUtf8(name)))
                return item;
        }
        return Json::object();
    }
    // Runs a selection to completion, so the pane's state can be checked right after the call.
    void select(TeamScreen *screen, const QString &name)
    {
        awaitTask(screen->selectInvestigator(record(screen, name)));
    }

private Q_SLOTS:
    // Test mode keeps QStandardPaths away from the user's real locations.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        // Default answers for every read the screen makes. Tests override one of them with onJson,
        // or queue one-off answers ahead of them.
        m_backend = std::make_unique<FakeBackend>();
        m_backend->onJson("GET", listPath, 200, investigators);
        m_backend->onJson("GET", openPath, 200, openClaims());
        m_backend->onJson("GET", closedPath, 200, closedClaims());
        m_backend->onJson("GET", "/api/logs/tpp", 200, "[]");
        // The config names the fake backend's URL. The base URL is reset after this so AuthService
        // picks up the value just written instead of one kept from an earlier test.
        ui_harness::prepare(m_dir, QStringLiteral("BASE_URL=%1\nAPPOINTMENT_TOKEN=appt").arg(m_backend->baseUrl()));
        AuthService::resetBaseUrl();
        signIn(QStringLiteral("manager tpp"));
        // Fixing "now" makes 2026 the starting year, keeps the next-year button disabled, and
        // places the 2025 ISO close date one year back.
        Clock::setNowForTesting([] { return QDateTime(QDate(2026, 12, 14), QTime(11, 0)); });
        m_window = std::make_unique<MainWindow>();
        m_window->resize(1600, 1000);
        m_window->show();
        // Tests that check visibility or click buttons need a shown window, so the test stops here
        // if it never appears.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup()
    {
        // The window goes first and a short wait lets its pending events finish while the backend
        // still answers. Only then are the backend, clock and session reset.
        m_window.reset();
        QTest::qWait(50);
        m_backend.reset();
        Clock::reset();
        AuthService::instance().setSessionForTesting(std::nullopt, std::nullopt);
    }

    // Checks a single authorised list read, three entries, and a search that filters locally
    // without sending any more requests.
    void listsAndSearchesTheInvestigators()
    {
        TeamScreen *screen = open();
        QVERIFY(screen);
        QCOMPARE(m_backend->requestsTo("GET", listPath).size(), 1);
        QCOMPARE(m_backend->requestsTo("GET", listPath).first().header("Authorization"), QStringLiteral("Bearer tok"));
        QCOMPARE(screen->investigatorList()->count(), 3);
        QCOMPARE(screen->totalLabel()->text(), QStringLiteral("Total Investigators : 3"));
        QVERIFY(screen->searchField()->isVisible());

        // "abc" matches only Ravi's address, so the search covers the address field as well as the
        // name.
        screen->searchField()->setText(QStringLiteral("abc")); // the address
        QCOMPARE(screen->filteredInvestigators().size(), 1);
        screen->searchField()->setText(QStringLiteral("mumbai")); // the area, in capitals there
        QCOMPARE(screen->filteredInvestigators().size(), 1);
        QCOMPARE(screen->investigatorList()->item(0)->text(), QStringLiteral("Meena Iyer"));
        // The record named 7 is still matched by its number, so a non-string name does not drop
        // out of the search.
        screen->searchField()->setText(QStringLiteral("7")); // a name that is no text
        QCOMPARE(screen->filteredInvestigators().size(), 1);
        screen->searchField()->clear();
        QCOMPARE(screen->filteredInvestigators().size(), 3);
        QCOMPARE(screen->totalLabel()->text(), QStringLiteral("Total Investigators : 3"));
        // Still one list request after all the filtering, so typing never triggers a new read.
        QCOMPARE(m_backend->requestsTo("GET", listPath).size(), 1);
    }

    // A 500 from the list endpoint shows an error bar with the server's message. Nothing is listed
    // and the search field stays hidden.
    void aFailedListShowsTheErrorAndNoInvestigators()
    {
        m_backend->onJson("GET", listPath, 500, R"({"message":"database down"})");
        TeamScreen *screen = open();
        QVERIFY(screen);
        QTRY_VERIFY(barText().startsWith(QStringLiteral("Error loading investigators: ")));
        QVERIFY(barText().contains(QStringLiteral("database down")));
        // The error colour is fixed at 0xFFF44336.
        QCOMPARE(m_window->overlayHost()->currentMessageBar()->background(), QColor::fromRgba(0xFFF44336));
        QVERIFY(screen->investigators().isEmpty());
        QVERIFY(!screen->searchField()->isVisible());
    }

    // Selecting an investigator sends five GETs. The first open/closed pair feeds the figures,
    // then the list is read again, then a second open/closed pair feeds the grids.
    void aTapSendsFiveRequestsAndFillsThePane()
    {
        TeamScreen *screen = open();
        m_backend->clearRequests();
        select(screen, QStringLiteral("Ravi Kulkarni"));
        QVERIFY(!screen->isLoadingDetails());

        const QList<FakeBackend::Request> sent = m_backend->requests();
        QStringList paths;
        for (const FakeBackend::Request &request : sent) {
            paths << request.path;
            QCOMPARE(request.method, QStringLiteral("GET"));
            QCOMPARE(request.header("Authorization"), QStringLiteral("Bearer tok"));
            // Only the claim reads carry the name; "+" is the form encoding of the space in "Ravi
            // Kulkarni".
            if (request.path != listPath)
                QCOMPARE(request.rawQuery, QStringLiteral("investigator_name=Ravi+Kulkarni"));
        }
        QCOMPARE(paths, (QStringList{openPath, closedPath, listPath, openPath, closedPath}));

        // The figures count every claim; the grids only the assigned ones.
        const TeamSelection &selection = screen->selection();
        // The figures count every claim the backend returned, 3 open and 5 closed. The grids keep
        // only Ravi's active rows, which leaves out M1, T5 and H2.
        QCOMPARE(selection.stats.openCases, 3);
        QCOMPARE(selection.stats.closedCases, 5);
        QCOMPARE(claimNumbers(selection.openClaims), (QStringList{"T1", "H1"}));
        QCOMPARE(claimNumbers(selection.closedClaims), (QStringList{"T2", "T3", "T4"}));
        QCOMPARE(selection.averageCompletion, QStringLiteral("85.00%"));
        // Indices 0, 1 and 3 are the open, closed and average-completion labels; index 2 is not
        // checked here.
        QCOMPARE(screen->figureLabels()[0]->text(), QStringLiteral("3"));
        QCOMPARE(screen->figureLabels()[1]->text(), QStringLiteral("5"));
        QCOMPARE(screen->figureLabels()[3]->text(), QStringLiteral("85.00%"));
        QCOMPARE(screen->profileName()->text(), QStringLiteral("Ravi Kulkarni"));

        // A TPP manager: eleven results over the MACT claims.
        QCOMPARE(screen->caseResults().size(), 11);
        QCOMPARE(screen->resultLabels()[0]->text(), QStringLiteral("66.7%")); // Loss Minimization
        QCOMPARE(screen->resultLabels()[10]->text(), QStringLiteral("33.3%")); // Remarried Case
        QCOMPARE(screen->resultLabels()[1]->text(), QStringLiteral("0.0%"));

        QVERIFY(screen->openClaimsGrid());
        QCOMPARE(screen->openClaimsGrid()->dataSource()->rowCount(), 2);
        QCOMPARE(screen->closedClaimsGrid()->dataSource()->rowCount(), 3);
        // Only the closed grid gets a close-date range filter.
        QVERIFY(screen->closedClaimsGrid()->hasDateRange());
        QVERIFY(!screen->openClaimsGrid()->hasDateRange());
    }

    // The grids are the screen's own reading, not the store's: a write of a
    // claim they show (here a reopen) has them read again, keeping the year;
    // a write of another claim sends nothing.
    void aWriteOfAShownClaimReadsTheGridsAgain()
    {
        TeamScreen *screen = open();
        select(screen, QStringLiteral("Ravi Kulkarni"));
        // The year is moved back first, so the final check proves that a reread keeps the chosen
        // year instead of resetting it.
        screen->previousYear();
        const int year = screen->selectedYear();
        ClaimsCubit &store = m_window->root()->scope().holder<ClaimsCubit>();
        TPPClaim other;
        other.claim_no = QStringLiteral("X9");
        m_backend->clearRequests();
        // A write to a claim the grids don't show (X9) must cause no request. qWait(0) gives any
        // queued reaction a chance to run before the count is checked.
        store.takeWrite(other, ClaimWriteEffect::reopened);
        QTest::qWait(0);
        QCOMPARE(m_backend->requestCount(), 0);

        // The backend lists T2 open now.
        m_backend->onJson("GET", openPath, 200,
                          dumpJson(Json::array({mactClaim("T2", Json::array({row("Ravi Kulkarni", "Driver Tab", "active")}),
                                                          true)})));
        m_backend->onJson("GET", closedPath, 200, "[]");
        TPPClaim reopened;
        reopened.claim_no = QStringLiteral("T2");
        // A reopen of T2, which the closed grid shows, makes the grids read again. The new answers
        // move T2 to the open list and leave the closed list empty.
        store.takeWrite(reopened, ClaimWriteEffect::reopened);
        QTRY_VERIFY(!screen->isLoadingDetails() && screen->selection().closedClaims.isEmpty());
        QCOMPARE(claimNumbers(screen->selection().openClaims), QStringList{"T2"});
        QCOMPARE(screen->selectedYear(), year);
    }

    // The home list is read at sign-in; someone else then sets the claim's
    // CSM name, and the Team grid, read after that, shows it. The page
    // opened from the Team row starts from the row: the first edit carries
    // the other person's change instead of undoing it.
    void aPageOpenedFromATeamRowStartsFromItsNewerRead()
    {
        // Speeds up the app's timers so page reloads finish within the QTRY_ timeouts.
        Clock::setIntervalScaleForTesting(0.2);
        Json before = healthClaim("H1", Json::array({row("Ravi Kulkarni", "Hospital Tab", "active")}), true);
        before["csm_name"] = "Old";
        Json after = before;
        after["csm_name"] = "Set by Meena";
        // The home lists return H1 with CSM name "Old", so the store's copy at sign-in is the
        // older one.
        m_backend->onJson("GET", "/api/fetch-open-health", 200, dumpJson(Json::array({before})));
        m_backend->onJson("GET", "/api/fetch-open-od", 200, "[]");
        m_backend->onJson("GET", "/api/fetch-open-mact", 200, "[]");
        m_backend->onJson("PUT", "/api/update-form-health", 200, kAccepted);
        ClaimsCubit &store = m_window->root()->scope().holder<ClaimsCubit>();
        awaitTask(store.loadAllClaims());
        QCOMPARE(store.getHealthClaimById(QStringLiteral("H1"))->csm_name, QStringLiteral("Old"));

        // After the store has loaded, both the Team open list and the home list return the newer
        // CSM name. Only H1 is open now, so row 0 of the grid is H1.
        m_backend->onJson("GET", openPath, 200, dumpJson(Json::array({after})));
        m_backend->onJson("GET", "/api/fetch-open-health", 200, dumpJson(Json::array({after})));
        TeamScreen *screen = open();
        select(screen, QStringLiteral("Ravi Kulkarni"));
        QVERIFY(screen->openClaimsGrid());
        screen->openClaimsGrid()->openRow(0);
        auto *page = qobject_cast<HealthClaimDetailScreen *>(m_window->root()->navigator().currentScreen());
        QVERIFY(page);
        // Editing policy_no sends the whole form. The PUT checked below must carry the Team row's
        // "Set by Meena" and not the store's "Old".
        QVERIFY(awaitTask(page->sections()->updateBasicField(QStringLiteral("policy_no"), QStringLiteral("P-9"))));

        const QList<FakeBackend::Request> puts = m_backend->requestsTo("PUT", "/api/update-form-health");
        QCOMPARE(puts.size(), 1);
        const Json body = parseJson(puts.first().body);
        QCOMPARE(dumpJsonText(body["csm_name"]), QStringLiteral("\"Set by Meena\""));
        QCOMPARE(dumpJsonText(body["policy_no"]), QStringLiteral("\"P-9\""));
        // The page and the grids may still be reloading after the write; both must settle before
        // the page is popped.
        QTRY_VERIFY(!page->currentClaim()->state().reloading);
        QTRY_VERIFY(!screen->isLoadingDetails());
        m_window->root()->navigator().pop();
        // Once the page is popped, no claim copy may stay alive in the store.
        QTRY_COMPARE(store.copies().liveCount(), 0);
    }

    // A reassignment made on a page opened from the Team grid reaches the
    // grids: they are read again and no longer show the claim under the
    // investigator it was taken from.
    void aReassignmentFromThePageReachesTheGrids()
    {
        // Empty home lists keep the store from adding claims of its own, so the page opened from
        // the grid works from the Team row.
        Clock::setIntervalScaleForTesting(0.2);
        m_backend->onJson("GET", "/api/fetch-open-health", 200, "[]");
        m_backend->onJson("GET", "/api/fetch-open-od", 200, "[]");
        m_backend->onJson("GET", "/api/fetch-open-mact", 200, "[]");
        m_backend->onJson("PUT", "/api/reassign-investigator-tab", 200, kAccepted);
        TeamScreen *screen = open();
        select(screen, QStringLiteral("Ravi Kulkarni"));
        QCOMPARE(claimNumbers(screen->selection().openClaims), (QStringList{"T1", "H1"}));
        // Row 1 of the open grid is H1, following the T1, H1 order checked just above.
        screen->openClaimsGrid()->openRow(1);
        auto *page = qobject_cast<HealthClaimDetailScreen *>(m_window->root()->navigator().currentScreen());
        QVERIFY(page);
        QCOMPARE(page->shownClaim().claim_no, QStringLiteral("H1"));
        QVERIFY(settle_pages::settle());

        // The backend gives H1's hospital tab to Meena.
        const Json h1 = healthClaim("H1", Json::array({row("Meena Iyer", "Hospital Tab", "active")}), true);
        m_backend->onJson("GET", openPath, 200,
                          dumpJson(Json::array({mactClaim("T1", Json::array({row("Ravi Kulkarni", "Driver Tab", "active")}), true),
                                                h1})));
        m_backend->onJson("GET", "/api/fetch-open-health", 200, dumpJson(Json::array({h1})));
        // Counting open-list reads now lets the test detect the reread that the reassignment
        // causes.
        const qsizetype reads = m_backend->requestsTo("GET", openPath).size();
        QToolButton *reassign = page->sections()->investigatorsPanel()->reassignButton();
        QTRY_VERIFY(reassign->isEnabled());
        reassign->click();
        HealthReassignInvestigatorDialog *dialog = nullptr;
        // The dialog is created asynchronously inside the overlay host, so the test polls until it
        // can be found.
        QTRY_VERIFY((dialog = m_window->overlayHost()->findChild<HealthReassignInvestigatorDialog *>()));
        dialog->tabBox(QStringLiteral("Hospital Tab"))->setChecked(true);
        dialog->investigatorDropdown()->choose(QStringLiteral("Meena Iyer"));
        dialog->reassignButton()->click();
        QTRY_COMPARE(m_backend->requestsTo("PUT", "/api/reassign-investigator-tab").size(), 1);

        QTRY_VERIFY(m_backend->requestsTo("GET", openPath).size() > reads);
        QTRY_VERIFY(!screen->isLoadingDetails());
        // After the reread, H1 drops out of Ravi's open grid because its only row now names Meena.
        QTRY_COMPARE(claimNumbers(screen->selection().openClaims), QStringList{"T1"});
        // The page itself must finish reloading and not be left stale, and its reassign button
        // must be enabled again before the page is popped.
        QTRY_VERIFY(!page->currentClaim()->state().reloading && !page->currentClaim()->state().stale);
        QTRY_VERIFY(reassign->isEnabled());
        m_window->root()->navigator().pop();
        QTRY_COMPARE(m_window->root()->scope().holder<ClaimsCubit>().copies().liveCount(), 0);
    }

    // A page's write taken while the Team screen's own read is out: that
    // read's answer may be older than the write, so the grids are read again
    // once it lands when they show the claim.
    void aWriteTakenWhileTheReadIsOutIsShownAfterIt()
    {
        // Faster timers and empty home lists again, so the detail page's reload stays short and
        // does not depend on the store.
        Clock::setIntervalScaleForTesting(0.2);
        m_backend->onJson("GET", "/api/fetch-open-health", 200, "[]");
        m_backend->onJson("GET", "/api/fetch-open-od", 200, "[]");
        m_backend->onJson("GET", "/api/fetch-open-mact", 200, "[]");
        m_backend->onJson("PUT", "/api/update-form-mact", 200, kAccepted);
        TeamScreen *screen = open();
        Json t1 = mactClaim("T1", Json::array({row("Ravi Kulkarni", "Driver Tab", "active")}), true);
        t1["csm_name"] = "Old";
        Json written = t1;
        written["csm_name"] = "New";
        // The grids' request (the read's second of the open list) is
        // answered last, with the claim as it was before the write.
        const QByteArray before = dumpJson(Json::array({t1}));
        // The first queued answer serves the figures' open read at once. The second, for the
        // grids, is held until "grids" is released and carries T1 with "Old".
        m_backend->queue("GET", openPath, FakeBackend::Response::json(200, before));
        m_backend->queue("GET", openPath, FakeBackend::Response::heldUntil(QStringLiteral("grids"), 200, before));
        // The selection is kept as a pending task and not awaited, so the write below happens
        // while the grids' read is still out.
        auto selecting = screen->selectInvestigator(record(screen, QStringLiteral("Ravi Kulkarni")));
        QTRY_COMPARE(m_backend->requestsTo("GET", openPath).size(), 2);

        // The page is built straight from the pre-write T1 and pushed, then its CSM name is
        // changed to "New".
        auto *page = new TPPClaimDetailScreen(m_window->root()->scope(), TPPClaim(MACTClaim::fromMap(t1)));
        m_window->root()->navigator().push(page);
        QVERIFY(awaitTask(page->sections()->updateField(QStringLiteral("csm_name"), QStringLiteral("New"))));
        QTRY_VERIFY(!page->currentClaim()->state().reloading);
        m_window->root()->navigator().pop();

        // The backend holds the write; the older answer lands, and the grids
        // are read again.
        m_backend->onJson("GET", openPath, 200, dumpJson(Json::array({written})));
        m_backend->release(QStringLiteral("grids"));
        awaitTask(std::move(selecting));
        QTRY_VERIFY(!screen->isLoadingDetails()
                    && csmOf(screen->selection().openClaims, QStringLiteral("T1")) == QLatin1String("New"));
        // Four open-list reads in all: the two from the selection, then the further reads caused
        // by the write.
        QCOMPARE(m_backend->requestsTo("GET", openPath).size(), 4);
        QTRY_COMPARE(m_window->root()->scope().holder<ClaimsCubit>().copies().liveCount(), 0);
    }

    // A write taken while a reread of the grids is out, and that reread
    // fails: the write has had no read after it, so the grids are read
    // again for it and show it.
    void aWriteTakenWhileAFailedRereadWasOutIsReadAfterIt()
    {
        // Starts from a finished selection in which T1 has no CSM name.
        TeamScreen *screen = open();
        select(screen, QStringLiteral("Ravi Kulkarni"));
        QCOMPARE(csmOf(screen->selection().openClaims, QStringLiteral("T1")), QString());
        // The next open-list read is held and will fail with a 500.
        m_backend->queue("GET", openPath,
                         FakeBackend::Response::heldUntil(QStringLiteral("reread"), 500, R"({"message":"database down"})"));
        const qsizetype reads = m_backend->requestsTo("GET", openPath).size();
        ClaimsCubit &store = m_window->root()->scope().holder<ClaimsCubit>();
        HealthClaim h1;
        h1.claim_no = QStringLiteral("H1");
        // A write to H1, which the grids show, starts that reread. The test waits until it has
        // been sent.
        store.takeWrite(h1, ClaimWriteEffect::record);
        QTRY_COMPARE(m_backend->requestsTo("GET", openPath).size(), reads + 1);

        // T1's CSM name is written while that reread is out.
        Json claims = Json::parse(openClaims().toStdString());
        // Index 0 of openClaims() is T1, so this gives the backend a newer T1 for any later read.
        claims[0]["csm_name"] = "New";
        m_backend->onJson("GET", openPath, 200, dumpJson(claims));
        TPPClaim t1;
        t1.claim_no = QStringLiteral("T1");
        // The T1 write arrives while the held reread is out. Releasing then makes that reread fail
        // with a "Could not refresh" bar.
        store.takeWrite(t1, ClaimWriteEffect::record);
        m_backend->release(QStringLiteral("reread"));
        QTRY_VERIFY(barText().startsWith(QStringLiteral("Could not refresh the claims of Ravi Kulkarni: ")));

        // The failed reread cannot cover the T1 write, so another read follows and shows "New"
        // with both claims still listed.
        QTRY_VERIFY(!screen->isLoadingDetails()
                    && csmOf(screen->selection().openClaims, QStringLiteral("T1")) == QLatin1String("New"));
        QCOMPARE(claimNumbers(screen->selection().openClaims), (QStringList{"T1", "H1"}));
    }

    // Runs the reread test once with a successful answer and once with a failing one.
    void aRereadKeepsTheGridsAndWhatTheUserChose_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("answered") << 200;
        QTest::newRow("failed") << 500;
    }

    // The grids read again after a write keep the search text and the
    // close-date range, and stay shown while the read runs; a failed read
    // keeps them and says so.
    void aRereadKeepsTheGridsAndWhatTheUserChose()
    {
        QFETCH(int, status);
        TeamScreen *screen = open();
        select(screen, QStringLiteral("Ravi Kulkarni"));
        ClaimsListByInvestigator *openGrid = screen->openClaimsGrid();
        ClaimsListByInvestigator *closedGrid = screen->closedClaimsGrid();
        // "t1" leaves one open row. March 2026 leaves T2 (05/03) and T3 (28/03) in the closed
        // grid; T4 falls in 2025.
        openGrid->searchField()->setText(QStringLiteral("t1"));
        closedGrid->setFromDate(QDate(2026, 3, 1));
        closedGrid->setToDate(QDate(2026, 3, 31));
        QCOMPARE(openGrid->dataSource()->filteredCount(), 1);
        QCOMPARE(closedGrid->dataSource()->filteredCount(), 2);

        // The backend lists a new claim of Ravi's now, or fails.
        QByteArray body = status == 200 ? dumpJson([] {
            Json claims = Json::parse(openClaims().toStdString());
            claims.push_back(mactClaim("T12", Json::array({row("Ravi Kulkarni", "Spot Tab", "active")}), true));
            return claims;
        }()) : QByteArray(R"({"message":"database down"})");
        // The held copy serves the reread, and the same answer stays as the default for any later
        // reads.
        m_backend->queue("GET", openPath, FakeBackend::Response::heldUntil(QStringLiteral("reread"), status, body));
        m_backend->onJson("GET", openPath, status, body);
        ClaimsCubit &store = m_window->root()->scope().holder<ClaimsCubit>();
        TPPClaim edited;
        edited.claim_no = QStringLiteral("T1");
        // A write to T1, which the open grid shows, starts the reread.
        store.takeWrite(edited, ClaimWriteEffect::record);
        QTRY_VERIFY(screen->isLoadingDetails());
        // The grids stay while the read runs.
        QCOMPARE(screen->openClaimsGrid(), openGrid);
        QVERIFY(openGrid->isVisible());
        QCOMPARE(openGrid->dataSource()->filteredCount(), 1);
        m_backend->release(QStringLiteral("reread"));
        QTRY_VERIFY(!screen->isLoadingDetails());

        // The grids are fetched again after the read, and the search text and date range must have
        // carried over.
        openGrid = screen->openClaimsGrid();
        closedGrid = screen->closedClaimsGrid();
        QVERIFY(openGrid && closedGrid);
        QCOMPARE(openGrid->searchField()->text(), QStringLiteral("t1"));
        QCOMPARE(closedGrid->fromDate(), std::optional<QDate>(QDate(2026, 3, 1)));
        QCOMPARE(closedGrid->toDate(), std::optional<QDate>(QDate(2026, 3, 31)));
        QCOMPARE(closedGrid->dataSource()->filteredCount(), 2);
        if (status == 200) {
            QCOMPARE(claimNumbers(screen->selection().openClaims), (QStringList{"T1", "H1", "T12"}));
            // "t1" matches both T1 and T12, so the filtered count rises to 2.
            QCOMPARE(openGrid->dataSource()->filteredCount(), 2); // T1 and T12
        } else {
            QTRY_VERIFY(barText().startsWith(QStringLiteral("Could not refresh the claims of Ravi Kulkarni: ")));
            QVERIFY(barText().contains(QStringLiteral("database down")));
            // On failure the old grid rows and figures stay as they were, along with the error
            // bar.
            QCOMPARE(claimNumbers(screen->selection().openClaims), (QStringList{"T1", "H1"}));
            QCOMPARE(openGrid->dataSource()->filteredCount(), 1);
            QCOMPARE(screen->figureLabels()[0]->text(), QStringLiteral("3"));
        }
    }

    void theChartCountsClosesPerMonthAndPagesByYear()
    {
        TeamScreen *screen = open();
        select(screen, QStringLiteral("Ravi Kulkarni"));
        // The chart starts in the clock's year, 2026. Months are read from dd/MM/yyyy dates: T2
        // and T3 close in March, giving a count of 2 for month 3.
        QCOMPARE(screen->yearLabel()->text(), QStringLiteral("2026 Closed Claims"));
        QCOMPARE(screen->chart()->count(3), 2);
        QCOMPARE(screen->chart()->count(4), 0); // T5 is not assigned
        // A single bar's width is pinned at 18.
        QCOMPARE(screen->chart()->barRect(3).width(), 18.0);
        // The next-year button is disabled in the clock's year, and nextYear() does nothing there.
        QVERIFY(!screen->nextYearButton()->isEnabled());
        screen->nextYear();
        QCOMPARE(screen->selectedYear(), 2026);

        QCOMPARE(screen->previousYearButton()->accessibleName(), QStringLiteral("Previous year"));
        QCOMPARE(screen->nextYearButton()->accessibleName(), QStringLiteral("Next year"));
        screen->previousYearButton()->click();
        QCOMPARE(screen->yearLabel()->text(), QStringLiteral("2025 Closed Claims"));
        // A year back, T4's ISO date "2025-07-09..." counts in month 7.
        QCOMPARE(screen->chart()->count(7), 1); // the ISO close date
        QCOMPARE(screen->chart()->count(3), 0);
        // Stepping down to 1900 checks the lower bound: one more click stays at 1900 and disables
        // the button.
        while (screen->selectedYear() > 1900)
            screen->previousYear();
        screen->previousYearButton()->click();
        QCOMPARE(screen->selectedYear(), 1900);
        QVERIFY(!screen->previousYearButton()->isEnabled());

        // A new selection goes back to this year.
        select(screen, QStringLiteral("Meena Iyer"));
        QCOMPARE(screen->selectedYear(), 2026);
    }

    // Each row gives a role spelling, its expected category count, and the expected first share.
    // The role is matched without regard to case.
    void resultCategoriesFollowTheRoleInAnyCase_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("categories");
        QTest::addColumn<QString>("first");
        QTest::newRow("manager tpp") << "manager tpp" << 11 << "66.7%";
        QTest::newRow("Manager TPP") << "Manager TPP" << 11 << "66.7%";
        QTest::newRow("admin") << "admin" << 5 << "0.0%";
        QTest::newRow("manager od") << "manager od" << 5 << "0.0%";
    }
    // A TPP manager sees 11 categories and the others see 5. The first label shows 66.7% only for
    // the TPP set, and a 0.0% share is drawn in grey (0xFF9E9E9E).
    void resultCategoriesFollowTheRoleInAnyCase()
    {
        QFETCH(QString, role);
        QFETCH(int, categories);
        QFETCH(QString, first);
        signIn(role);
        TeamScreen *screen = open();
        // The category count is checked before any selection, so it follows from the role alone.
        QCOMPARE(screen->caseResults().size(), categories);
        select(screen, QStringLiteral("Ravi Kulkarni"));
        QCOMPARE(screen->resultLabels().first()->text(), first);
        const bool grey = first == QLatin1String("0.0%");
        QCOMPARE(screen->resultLabels().first()->palette().color(QPalette::WindowText) == QColor::fromRgba(0xFF9E9E9E), grey);
    }

    void onlyTheLatestTapApplies()
    {
        TeamScreen *screen = open();
        // Ravi's first answer comes late; Meena's selection finishes first.
        FakeBackend::Response late = FakeBackend::Response::json(200, openClaims());
        late.delay = std::chrono::milliseconds(800);
        m_backend->queue("GET", openPath, late);
        auto first = std::make_shared<bool>(false);
        // The connection sets a flag when Ravi's selection task ends, so the test can wait for it
        // after Meena's selection has finished.
        QCoro::connect(screen->selectInvestigator(record(screen, QStringLiteral("Ravi Kulkarni"))), screen,
                       [first] { *first = true; });
        QTest::qWait(50);
        select(screen, QStringLiteral("Meena Iyer"));
        QVERIFY(!screen->isLoadingDetails());
        QCOMPARE(claimNumbers(screen->selection().openClaims), QStringList{"M1"});
        // Ravi's late answer has now landed. The pane must still show Meena's claims and name.
        QTRY_VERIFY_WITH_TIMEOUT(*first, 5000);
        // Ravi's late results were dropped.
        QCOMPARE(claimNumbers(screen->selection().openClaims), QStringList{"M1"});
        QCOMPARE(claimNumbers(screen->selection().closedClaims), QStringList{"H2"});
        QCOMPARE(screen->profileName()->text(), QStringLiteral("Meena Iyer"));
        // Meena's only assigned closed claim is H2, which has no completion value, so the average
        // is 0.00%.
        QCOMPARE(screen->selection().averageCompletion, QStringLiteral("0.00%")); // no completion value: 0
        QVERIFY(!screen->openClaimsGrid()->dataSource()->allRows().isEmpty());
    }

    void theLoadingViewStaysUntilTheLatestTapCompletes()
    {
        TeamScreen *screen = open();
        select(screen, QStringLiteral("Ravi Kulkarni"));
        // The delayed answer is queued after Ravi's selection has finished, so it delays Meena's
        // first open-list read.
        FakeBackend::Response late = FakeBackend::Response::json(200, openClaims());
        late.delay = std::chrono::milliseconds(600);
        m_backend->queue("GET", openPath, late);
        auto done = std::make_shared<bool>(false);
        QCoro::connect(screen->selectInvestigator(record(screen, QStringLiteral("Meena Iyer"))), screen,
                       [done] { *done = true; });
        // Part way through the delay, the pane shows loading and has no open grid.
        QTest::qWait(100);
        QVERIFY(screen->isLoadingDetails());
        QVERIFY(!screen->openClaimsGrid());
        // The flag is set when Meena's task completes; loading then clears and her name is shown.
        QTRY_VERIFY_WITH_TIMEOUT(*done, 5000);
        QVERIFY(!screen->isLoadingDetails());
        QCOMPARE(screen->profileName()->text(), QStringLiteral("Meena Iyer"));
    }

    void aFailedSelectionResetsThePane()
    {
        TeamScreen *screen = open();
        select(screen, QStringLiteral("Ravi Kulkarni"));
        QCOMPARE(screen->selection().averageCompletion, QStringLiteral("85.00%"));
        // Meena's closed-list read fails. The bar shows the error and the pane is cleared instead
        // of keeping Ravi's 85.00%.
        m_backend->onJson("GET", closedPath, 500, R"({"message":"closed list unavailable"})");
        select(screen, QStringLiteral("Meena Iyer"));
        QVERIFY(!screen->isLoadingDetails());
        QVERIFY(barText().startsWith(QStringLiteral("Error loading investigator details: ")));
        QVERIFY(barText().contains(QStringLiteral("closed list unavailable")));
        // Never the previous investigator's figures.
        QCOMPARE(screen->selection().averageCompletion, QStringLiteral("0.00%"));
        QCOMPARE(screen->selection().stats, InvestigatorStats{});
        QVERIFY(screen->selection().openClaims.isEmpty());
        QCOMPARE(screen->figureLabels()[0]->text(), QStringLiteral("0"));
        QCOMPARE(screen->chart()->count(3), 0);
        QVERIFY(!screen->openClaimsGrid());
        QCOMPARE(screen->profileName()->text(), QStringLiteral("Meena Iyer"));

        // A record whose name is no text asks nothing.
        m_backend->clearRequests();
        // A record whose name is the number 7 sends no request and ends without loading, while the
        // profile shows "7".
        awaitTask(screen->selectInvestigator(Json{{"Investigators", 7}}));
        QCOMPARE(m_backend->requestCount(), 0);
        QVERIFY(!screen->isLoadingDetails());
        QCOMPARE(screen->profileName()->text(), QStringLiteral("7"));
    }

    void theFiguresRules()
    {
        const HealthClaim noValue;
        // With no claims the average is 0.00%. With values 100, 50 and 50 it is 200/3 = 66.67%,
        // rounded to two places.
        QCOMPARE(TeamRules::averageCompletion({}), QStringLiteral("0.00%"));
        MACTClaim a, b, c;
        a.final_progress_at_close = 100;
        b.final_progress_at_close = 50;
        c.final_progress_at_close = 50;
        QCOMPARE(TeamRules::averageCompletion({a, b, c}), QStringLiteral("66.67%"));
        // 50.00% equals 100 over two, so of the health claim and the empty Json only one enters
        // the average.
        QCOMPARE(TeamRules::averageCompletion({a, noValue, Json::object()}), QStringLiteral("50.00%"));

        MACTClaim shortRow;
        // Both rows are too short: one has four fields and the other one. Neither assigns Ann,
        // even though their names would match.
        shortRow.investigators = {Json::array({"Ann", "Driver Tab", "x", "y"}), Json::array({"Ann "})};
        QVERIFY(!TeamRules::isAssigned(shortRow, QStringLiteral("Ann")));
        MACTClaim trailing;
        trailing.investigators = {row("Ann ", "Driver Tab", "active")};
        // The row's name is trimmed before comparison, but the name passed in is not: "Ann " does
        // not match.
        QVERIFY(TeamRules::isAssigned(trailing, QStringLiteral("Ann")));
        QVERIFY(!TeamRules::isAssigned(trailing, QStringLiteral("Ann "))); // the record's name is not trimmed
        MACTClaim capital;
        capital.investigators = {row("Ann", "Driver Tab", "Active")};
        // The status is compared case-sensitively, so "Active" does not assign. A plain Json claim
        // with an active row does not count either.
        QVERIFY(!TeamRules::isAssigned(capital, QStringLiteral("Ann")));
        QVERIFY(!TeamRules::isAssigned(Json{{"investigators", Json::array({row("Ann", "Driver Tab", "active")})}},
                                       QStringLiteral("Ann")));

        MACTClaim bad;
        bad.case_close_date = QStringLiteral("xx/03/2026");
        MACTClaim good;
        good.case_close_date = QStringLiteral("05/03/2026");
        MACTClaim noDay;
        noDay.case_close_date = QStringLiteral("31/02/2026");
        // Non-numeric days, impossible dates such as 31/02 and empty close dates are all skipped,
        // leaving one March close in 2026.
        const QMap<int, int> counts = TeamRules::monthlyClosedClaimsByYear({bad, good, noDay, MACTClaim{}}, 2026);
        QCOMPARE(counts, (QMap<int, int>{{3, 1}}));
    }
};

// Runs every private slot in order. Data-driven tests run once per row, each with its own init()
// and cleanup().
QTEST_MAIN(TestTeamScreen)
#include "tst_team_screen.moc"
