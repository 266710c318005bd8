/*
 * Qt tests for the side rail inside each framed screen: the entries it shows per claim line, which
 * entry is lit for a route and its arguments, where each entry and the back arrow navigate, the
 * logs panel toggle and hover tooltips. Each test reaches screens through the main window's
 * navigator, either by route name or by pushing a bare framed screen with chosen settings, then
 * finds the rail through the screen's SharedLayout child. A new MainWindow is built and shown
 * before every test and destroyed after it, so each test starts from a fresh navigation stack.
 * Events are processed after each push so the new screen is settled before the rail is read.
 */
#include "data/services/debug_logging.h"
#include "app/claim_management_app.h"
#include "app/home_view.h"
#include "app/main_window.h"
#include "presentation/navigation/navigator.h"
#include "presentation/navigation/route_names.h"
#include "presentation/ui_harness.h"
#include "presentation/overlay/overlay_host.h"
#include "presentation/shell/shared_layout.h"
#include "presentation/shell/app_side_bar.h"
#include "support/log_capture.h"

#include <QEnterEvent>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Returns null for a null screen; otherwise the first SharedLayout found among the screen's
// descendants, or null if there is none.
SharedLayout *frameOf(QWidget *screen) { return screen ? screen->findChild<SharedLayout *>() : nullptr; }

// Null if either the screen or its frame is missing, so callers can QVERIFY the result once.
AppSideBar *sideBarOf(QWidget *screen)
{
    SharedLayout *frame = frameOf(screen);
    return frame ? frame->sideBar() : nullptr;
}

// A bare framed screen, for routes whose screen would pick another line.
QWidget *framedScreen(bool isMotor, bool isHealth)
{
    // The rail's line comes from the two flags, not from the route, so data rows can pair any
    // route with any rail; rows with both flags false are treated as a TPP rail.
    auto *screen = new QWidget;
    auto *layout = new QVBoxLayout(screen);
    layout->setContentsMargins(0, 0, 0, 0);
    SharedLayout::Config config;
    config.child = new QLabel(QStringLiteral("body"));
    config.title = QStringLiteral("Framed");
    config.isMotor = isMotor;
    config.isHealth = isHealth;
    layout->addWidget(new SharedLayout(config));
    return screen;
}

void hover(QWidget *w)
{
    // Carries the local, window-relative and global forms of the point (5, 5) inside the widget;
    // sending it directly gives hover state without moving the real pointer.
    QEnterEvent enter(QPointF(5, 5), w->mapTo(w->window(), QPointF(5, 5)), w->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(w, &enter);
}

void unhover(QWidget *w)
{
    // A plain Leave event is enough to end the hover that hover() started.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(w, &leave);
}

} // namespace

class TestAppSideBar : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Rebuilt in init() and reset in cleanup(), so screens and overlays never leak from one test
    // into the next.
    std::unique_ptr<MainWindow> m_window;

    Navigator &nav() { return m_window->root()->navigator(); }
    QWidget *open(const QString &name, const QVariantMap &args = {})
    {
        // pushNamed builds the screen for the route itself; processing events afterwards lets the
        // push finish before the rail is inspected.
        QWidget *screen = nav().pushNamed(name, args);
        QCoreApplication::processEvents();
        return screen;
    }

private Q_SLOTS:
    void initTestCase()
    {
        ui_harness::prepare(m_dir);
        // Some checks read the product's debug lines.
        enableProductDebugLogging();
    }
    void init()
    {
        // The fresh window already holds one route, which is why opening a home route below gives
        // a depth of 2.
        m_window = std::make_unique<MainWindow>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup() { m_window.reset(); }

    void eachLineShowsItsEntries_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("closedLabel");
        // The line is stored as an int because the column type must be one QTest can carry; the
        // test casts claimType() back the same way.
        QTest::newRow("motor") << "/motor_home" << int(ClaimTypes::motor) << "Motor Closed Cases";
        QTest::newRow("health") << "/health_home" << int(ClaimTypes::health) << "Health Closed Cases";
        QTest::newRow("tpp") << "/tpp_home" << int(ClaimTypes::tpp) << "TPP Closed Cases";
    }
    void eachLineShowsItsEntries()
    {
        QFETCH(QString, route);
        QFETCH(int, line);
        QFETCH(QString, closedLabel);
        AppSideBar *bar = sideBarOf(open(route));
        QVERIFY(bar);
        QCOMPARE(int(bar->claimType()), line);
        QCOMPARE(bar->dashboardItem()->label(), QStringLiteral("Dashboard"));
        QCOMPARE(bar->closedCasesItem()->label(), closedLabel);
        QCOMPARE(bar->teamItem()->label(), QStringLiteral("Team"));
        QCOMPARE(bar->settingsItem()->label(), QStringLiteral("Settings"));
        QCOMPARE(bar->logsItem()->label(), QStringLiteral("Logs"));
        // The icon is the same for every line; only the label and accessible name change.
        QCOMPARE(bar->closedCasesItem()->iconAsset(), QStringLiteral(":/svg/closed.svg"));
        QCOMPARE(bar->closedCasesItem()->accessibleName(), closedLabel);
        // The home route of the line highlights Dashboard alone.
        QVERIFY(bar->dashboardItem()->isActive());
        QVERIFY(!bar->closedCasesItem()->isActive() && !bar->teamItem()->isActive() && !bar->settingsItem()->isActive());
        QVERIFY(!bar->logsItem()->isActive());
    }

    void highlightsFollowTheRouteAndTheLine_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QVariantMap>("args");
        QTest::addColumn<bool>("isMotor");
        QTest::addColumn<bool>("isHealth");
        // An empty string means nothing is lit; several lit entries would be joined in the fixed
        // order of the loop in the test body.
        QTest::addColumn<QString>("active"); // entry labels, comma separated
        QTest::newRow("team for health") << "/team" << QVariantMap{{"isHealth", true}} << false << true << "Team";
        QTest::newRow("team no args") << "/team" << QVariantMap() << false << true << "Team";
        // With the health rail, Team lights for no arguments or isHealth true, but not for another
        // line's key or for the rail's own key set false.
        QTest::newRow("team other line") << "/team" << QVariantMap{{"isMotor", true}} << false << true << "";
        QTest::newRow("team flag false") << "/team" << QVariantMap{{"isHealth", false}} << false << true << "";
        QTest::newRow("settings motor") << "/settings" << QVariantMap{{"isMotor", true}} << true << false << "Settings";
        QTest::newRow("settings tpp") << "/settings" << QVariantMap{{"isTPP", true}} << false << false << "Settings";
        QTest::newRow("closed health") << "/health_closed_cases" << QVariantMap{{"isHealth", true}} << false << true
                                       << "Health Closed Cases";
        QTest::newRow("closed tpp") << "/tpp_closed_cases" << QVariantMap() << false << false << "TPP Closed Cases";
        // A closed-cases route of another line stays unlit on a TPP rail.
        QTest::newRow("closed motor on tpp rail") << "/motor_closed_cases" << QVariantMap() << false << false << "";
        // A screen pushed with no route name lights no entry.
        QTest::newRow("unnamed detail") << "" << QVariantMap() << true << false << "";
    }
    void highlightsFollowTheRouteAndTheLine()
    {
        QFETCH(QString, route);
        QFETCH(QVariantMap, args);
        QFETCH(bool, isMotor);
        QFETCH(bool, isHealth);
        QFETCH(QString, active);
        QWidget *screen = framedScreen(isMotor, isHealth);
        // The route name and arguments are given explicitly, independent of the flags used to
        // build the screen.
        nav().push(screen, RouteSettings{route, args});
        QCoreApplication::processEvents();
        AppSideBar *bar = sideBarOf(screen);
        QVERIFY(bar);
        QStringList lit;
        for (NavItem *item : {bar->dashboardItem(), bar->closedCasesItem(), bar->teamItem(), bar->settingsItem(), bar->logsItem()})
            if (item->isActive())
                lit << item->label();
        QCOMPARE(lit.join(QLatin1Char(',')), active);
    }

    void dashboardGoesHomeAsTheOnlyRouteUnlessAlreadyThere()
    {
        // Clicking Dashboard on the line's own home route leaves the stack untouched at its depth
        // of 2.
        QWidget *home = open(RouteNames::motorHome);
        sideBarOf(home)->dashboardItem()->click();
        QCOMPARE(nav().currentScreen(), home); // nothing happens on the home route
        QCOMPARE(nav().depth(), 2);

        QWidget *team = open(RouteNames::team, {{"isMotor", true}});
        sideBarOf(team)->dashboardItem()->click();
        // From any other route Dashboard clears the stack down to the line's home as the single
        // route.
        QCOMPARE(nav().depth(), 1);
        QCOMPARE(nav().currentRoute().name, RouteNames::motorHome);
    }

    void homeShownByTheRootGoesToItsNamedRoute()
    {
        HomeView *view = m_window->root()->homeView();
        // A home shown by the root carries the route "/", so it has no back arrow and Dashboard is
        // not lit, yet clicking it still resets to the named home.
        view->showHome(RouteNames::tppHome);
        QCoreApplication::processEvents();
        SharedLayout *frame = frameOf(view->currentScreen());
        QVERIFY(!frame->backButton()->isVisible());
        AppSideBar *bar = frame->sideBar();
        QVERIFY(!bar->dashboardItem()->isActive()); // the route is "/"
        bar->dashboardItem()->click();
        QCOMPARE(nav().depth(), 1);
        QCOMPARE(nav().currentRoute().name, RouteNames::tppHome);
    }

    void closedCasesEntries()
    {
        // Health replaces its own screen with a new instance ...
        QPointer<QWidget> healthClosed = open(RouteNames::healthClosedCases, {{"isHealth", true}});
        // Recorded so the click can be shown to replace the top screen rather than push another.
        const int depth = nav().depth();
        sideBarOf(healthClosed)->closedCasesItem()->click();
        QCOMPARE(nav().depth(), depth);
        // A QPointer is compared because the replaced screen may already be deleted; a null
        // pointer still differs from the new screen.
        QVERIFY(nav().currentScreen() != healthClosed.data());
        QCOMPARE(nav().currentRoute(), (RouteSettings{RouteNames::healthClosedCases, {{"isHealth", true}}}));
        // ... motor and TPP do nothing on their own screens.
        QWidget *motorClosed = open(RouteNames::motorClosedCases);
        sideBarOf(motorClosed)->closedCasesItem()->click();
        QCOMPARE(nav().currentScreen(), motorClosed);
        // From elsewhere, the closed-cases screen replaces the current one.
        QWidget *settings = open(RouteNames::settings, {{"isTPP", true}});
        const int before = nav().depth();
        sideBarOf(settings)->closedCasesItem()->click();
        QCOMPARE(nav().depth(), before);
        QCOMPARE(nav().currentRoute(), (RouteSettings{RouteNames::tppClosedCases, {}}));
    }

    void teamAndSettingsEntries()
    {
        // On "/team" without the line's key Team is lit and does nothing.
        QWidget *team = framedScreen(false, true);
        // Pushed with no arguments, so the health rail treats this Team screen as its own.
        nav().push(team, RouteSettings{RouteNames::team, {}});
        QCoreApplication::processEvents();
        sideBarOf(team)->teamItem()->click();
        QCOMPARE(nav().currentScreen(), team);

        // Opened for another line, a click replaces it for the rail's line.
        QWidget *other = framedScreen(false, true);
        nav().push(other, RouteSettings{RouteNames::team, {{"isMotor", true}}});
        QCoreApplication::processEvents();
        const int depth = nav().depth();
        sideBarOf(other)->teamItem()->click();
        QCOMPARE(nav().depth(), depth);
        // The replacement carries the rail's line key, here isHealth true, not the isMotor key it
        // was opened with.
        QCOMPARE(nav().currentRoute(), (RouteSettings{RouteNames::team, {{"isHealth", true}}}));

        QWidget *home = open(RouteNames::tppHome);
        Q_UNUSED(home);
        // Settings from the TPP home rail adds isTPP true to the new route.
        sideBarOf(nav().currentScreen())->settingsItem()->click();
        QCOMPARE(nav().currentRoute(), (RouteSettings{RouteNames::settings, {{"isTPP", true}}}));
    }

    void backArrowRule()
    {
        // The first route never has one.
        m_window->root()->homeView()->showHome(RouteNames::healthHome);
        QCoreApplication::processEvents();
        // The root home is the bottom of the stack, so its back arrow stays hidden.
        QVERIFY(!frameOf(m_window->root()->homeView()->currentScreen())->backButton()->isVisible());

        // Team through the health rail goes home as the only route.
        QWidget *team = open(RouteNames::team, {{"isHealth", true}});
        QToolButton *back = frameOf(team)->backButton();
        QVERIFY(back->isVisible());
        QCOMPARE(back->accessibleName(), QStringLiteral("Back"));
        // Back from Team does not simply pop; it resets the stack to the health home as its single
        // route.
        back->click();
        QCOMPARE(nav().depth(), 1);
        QCOMPARE(nav().currentRoute().name, RouteNames::healthHome);

        // A detail screen pushed without a name returns to the one below.
        QWidget *below = open(RouteNames::tppClosedCases);
        QWidget *detail = framedScreen(false, false);
        // Pushed without RouteSettings, so the screen has no name and back falls back to popping
        // one level.
        nav().push(detail);
        QCoreApplication::processEvents();
        frameOf(detail)->backButton()->click();
        QCOMPARE(nav().currentScreen(), below);
    }

    void homeRouteOfAFrame_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QVariantMap>("args");
        QTest::addColumn<bool>("isMotor");
        QTest::addColumn<bool>("isHealth");
        QTest::addColumn<QString>("home");
        // The home route depends on the rail's flags, the route name and the arguments: a
        // closed-cases name of a line picks that line, and an isHealth or isTPP argument overrides
        // the frame's flags, as the last row shows for a motor frame.
        QTest::newRow("tpp frame") << "/team" << QVariantMap() << false << false << "/tpp_home";
        QTest::newRow("health by route name") << "/health_closed_cases" << QVariantMap() << false << false << "/health_home";
        QTest::newRow("health by argument") << "/settings" << QVariantMap{{"isHealth", true}} << false << false
                                            << "/health_home";
        QTest::newRow("motor frame") << "/settings" << QVariantMap{{"isMotor", true}} << true << false << "/motor_home";
        QTest::newRow("motor frame asked for tpp") << "/settings" << QVariantMap{{"isTPP", true}} << true << false
                                                   << "/tpp_home";
    }
    void homeRouteOfAFrame()
    {
        QFETCH(QString, route);
        QFETCH(QVariantMap, args);
        QFETCH(bool, isMotor);
        QFETCH(bool, isHealth);
        QFETCH(QString, home);
        // Created before the push so the debug lines written while the frame resolves its routes
        // are caught.
        LogCapture log;
        QWidget *screen = framedScreen(isMotor, isHealth);
        nav().push(screen, RouteSettings{route, args});
        QCoreApplication::processEvents();
        QCOMPARE(frameOf(screen)->homeRoute(), home);
        QVERIFY(log.contains(QStringLiteral("SharedLayout: homeRoute = ") + home));
        QVERIFY(log.contains(QStringLiteral("SharedLayout: currentRoute = ") + route));
        frameOf(screen)->backButton()->click();
        // Every row here names Team, Settings or a closed-cases route, so the check always runs
        // and back always returns to the home route alone.
        if (route == RouteNames::team || route == RouteNames::settings || route.endsWith(QLatin1String("closed_cases"))) {
            QCOMPARE(nav().depth(), 1);
            QCOMPARE(nav().currentRoute().name, home);
        }
    }

    void logsToggleOpensAndClosesThePanel()
    {
        QWidget *home = open(RouteNames::tppHome);
        AppSideBar *bar = sideBarOf(home);
        // The panel is created on first opening, not up front.
        QVERIFY(!bar->logsPanel());
        bar->logsItem()->click();
        QVERIFY(bar->showLogs());
        QVERIFY(bar->logsItem()->isActive());
        QPointer<QWidget> panel = bar->logsPanel();
        QVERIFY(panel && panel->isVisible());
        bar->logsItem()->click();
        QVERIFY(!bar->showLogs());
        // The closed panel is removed asynchronously, so QTRY polls until the guarded pointer
        // becomes null.
        QTRY_VERIFY(panel.isNull());

        bar->logsItem()->click();
        bar->settingsItem()->click();
        QCoreApplication::processEvents();
        // Logs state belongs to each rail, so the rail of the newly opened settings screen starts
        // with logs closed even though the previous rail had them open.
        QVERIFY(!sideBarOf(nav().currentScreen())->showLogs()); // a new screen starts closed
    }

    void tooltipsFollowThePointer()
    {
        QWidget *home = open(RouteNames::motorHome);
        AppSideBar *bar = sideBarOf(home);
        OverlayHost *host = m_window->overlayHost();
        NavItem *team = bar->teamItem();
        hover(team);
        QVERIFY(team->isHovered());
        QPointer<QWidget> tip = team->tooltip();
        QVERIFY(tip);
        // The tooltip is placed in the overlay host's Tooltips layer, as its only widget, rather
        // than being a child of the rail.
        QCOMPARE(host->widgetsInLayer(OverlayHost::Layer::Tooltips), QList<QWidget *>{tip.data()});
        QCOMPARE(tip->accessibleName(), QStringLiteral("Team"));
        // Placed to the right of the rail, level with the entry.
        const QPoint entry = host->mapFromGlobal(team->mapToGlobal(QPoint(0, 0)));
        // The tip's left edge plus 4 must equal the entry's left edge plus 60, within one pixel;
        // for an entry at x = 0 the tip starts at x = 56.
        QVERIFY(qAbs(tip->geometry().left() + 4 - (entry.x() + 60)) <= 1);

        // Moving to the next entry removes the first tooltip before the second shows.
        unhover(team);
        hover(bar->settingsItem());
        // The first entry drops its tooltip at once, so the layer holds only the second one even
        // before the old widget is destroyed.
        QVERIFY(!team->tooltip());
        QCOMPARE(host->widgetsInLayer(OverlayHost::Layer::Tooltips).size(), 1);
        QTRY_VERIFY(tip.isNull());

        // Leaving the screen while a tooltip shows removes it.
        QPointer<QWidget> second = bar->settingsItem()->tooltip();
        bar->settingsItem()->click();
        QCoreApplication::processEvents();
        QTRY_VERIFY(second.isNull());
        // Navigation away removes the tooltip from the shared layer as well as destroying it.
        QVERIFY(host->widgetsInLayer(OverlayHost::Layer::Tooltips).isEmpty());
    }
};

QTEST_MAIN(TestAppSideBar)
#include "tst_app_side_bar.moc"
