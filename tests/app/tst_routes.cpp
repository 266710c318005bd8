/*
 * Tests the named routes, the navigator stack and the home view through a full MainWindow. The
 * harness is prepared once on a temporary directory, and each test builds a fresh window.
 * Data-driven tests list a route name, its arguments and the expected screen class, and compare
 * class names as strings. They cover the fallback to sign-in for unknown, differently cased or
 * argument-less routes, the flags read by team and settings, push, replace and pop, and a fresh
 * root that rebuilds its holders.
 */
#include "presentation/navigation/app_scope.h"
#include "app/claim_management_app.h"
#include "app/home_view.h"
#include "app/main_window.h"
#include "presentation/navigation/navigator.h"
#include "app/routes.h"
#include "data/models/health_claim.h"
#include "presentation/cubits/auth/auth_cubit.h"
#include "presentation/cubits/claims/claims_cubit.h"
#include "presentation/cubits/state_holders.h"
#include "presentation/screens/auth/login_screen.h"
#include "presentation/screens/shared/settings_screen.h"
#include "presentation/screens/shared/team_screen.h"
#include "presentation/ui_harness.h"
#include "support/log_capture.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

class TestRoutes : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Comparing meta-object class names lets the data rows name screens as plain strings.
    static QString classOf(const QWidget *w) { return QString::fromLatin1(w->metaObject()->className()); }

private Q_SLOTS:
    // m_dir lives as long as the test object, so the prepared harness stays valid for every test.
    void initTestCase() { ui_harness::prepare(m_dir); }

    void windowCarriesTheProductTitleAndStartsAtSignIn()
    {
        MainWindow window;
        QCOMPARE(window.windowTitle(), QStringLiteral("VELMO"));
        Navigator &nav = window.root()->navigator();
        QCOMPARE(nav.depth(), 1);
        // The extra parentheses keep the comma in the braced initializer from splitting the
        // macro's arguments.
        QCOMPARE(nav.currentRoute(), (RouteSettings{QStringLiteral("/"), {}}));
        QVERIFY(qobject_cast<LoginScreen *>(window.root()->homeView()->currentScreen()));
        // Sign-in needs only the sign-in holder; the others wait for a lookup.
        QCOMPARE(window.root()->holders().count(), 1);
        QVERIFY(window.root()->holders().find<AuthCubit>());
        QVERIFY(!window.root()->holders().find<ClaimsCubit>());
    }

    // Columns: the requested route name, its arguments, and the class name of the screen expected
    // on top.
    void everyRouteOpensItsScreen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<QString>("screen");
        const QVariantMap none;
        QTest::newRow("login") << "/login" << none << "LoginScreen";
        QTest::newRow("register") << "/register" << none << "RegisterScreen";
        QTest::newRow("motor home") << "/motor_home" << none << "MotorHomeScreen";
        QTest::newRow("motor closed") << "/motor_closed_cases" << none << "MotorClosedCasesScreen";
        QTest::newRow("tpp home") << "/tpp_home" << none << "TPPHomeScreen";
        QTest::newRow("tpp closed") << "/tpp_closed_cases" << none << "TPPClosedCasesScreen";
        QTest::newRow("health home") << "/health_home" << none << "HealthHomeScreen";
        // The isHealth argument does not change which screen opens.
        QTest::newRow("health closed") << "/health_closed_cases" << QVariantMap{{"isHealth", true}}
                                       << "HealthClosedCasesScreen";
        QTest::newRow("health form") << "/health_claim_form" << none << "HealthClaimFormScreen";
        QTest::newRow("closed detail") << "/health_close_claim_detail"
                                       << QVariantMap{{"claim", QVariant::fromValue(HealthClaim{})}}
                                       << "HealthCloseClaimDetailScreen";
        QTest::newRow("manager") << "/manager_home" << none << "ManagerHomeScreen";
        QTest::newRow("investigator") << "/investigator_home" << none << "InvestigatorHomeScreen";
        QTest::newRow("team") << "/team" << QVariantMap{{"isMotor", true}} << "TeamScreen";
        QTest::newRow("settings") << "/settings" << none << "SettingsScreen";
        // Anything else, and the closed-claim detail without its claim, is sign-in.
        QTest::newRow("unknown") << "/reports" << none << "LoginScreen";
        QTest::newRow("empty name") << "" << none << "LoginScreen";
        // Route names match case sensitively, so a differently cased name falls back to sign-in.
        QTest::newRow("case differs") << "/Motor_Home" << none << "LoginScreen";
        QTest::newRow("detail without map") << "/health_close_claim_detail" << none << "LoginScreen";
        // A null value and a string under "claim" both fall back; only a HealthClaim value opens
        // the detail screen.
        QTest::newRow("detail null claim") << "/health_close_claim_detail" << QVariantMap{{"claim", QVariant()}}
                                           << "LoginScreen";
        QTest::newRow("detail claim of another kind") << "/health_close_claim_detail"
                                                      << QVariantMap{{"claim", QStringLiteral("CLM-1")}} << "LoginScreen";
    }
    void everyRouteOpensItsScreen()
    {
        QFETCH(QString, name);
        QFETCH(QVariantMap, arguments);
        QFETCH(QString, screen);
        MainWindow window;
        Navigator &nav = window.root()->navigator();
        // pushNamed returns the screen it placed on top, including the sign-in fallback.
        QWidget *shown = nav.pushNamed(name, arguments);
        QCOMPARE(classOf(shown), screen);
        QCOMPARE(nav.currentScreen(), shown);
        // The route keeps the name and arguments it was requested with.
        QCOMPARE(Navigator::routeOf(shown)->name, name);
        QCOMPARE(Navigator::routeOf(shown)->arguments, arguments);
    }

    void tableListsEveryNamedRouteOnce()
    {
        const QStringList names = Routes::table();
        // A count of 14 together with a set of 14 proves that no name repeats.
        QCOMPARE(names.size(), 14);
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 14);
        MainWindow window;
        for (const QString &name : names) {
            // All names are pushed onto one stack without arguments, so only the detail route
            // falls back.
            QWidget *screen = window.root()->navigator().pushNamed(name);
            // Only the closed-claim detail needs an argument.
            QCOMPARE(qobject_cast<LoginScreen *>(screen) != nullptr,
                     name == Routes::login || name == Routes::healthCloseClaimDetail);
        }
    }

    void teamAndSettingsReadTheirFlags_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<bool>("isMotor");
        QTest::addColumn<bool>("isHealth");
        // Each row runs for both team and settings. "isTPP" is never read, and the string "yes" is
        // expected to leave the flag false even though QVariant::toBool would turn it true, so
        // only a bool value counts.
        for (const QString &name : {Routes::team, Routes::settings}) {
            QTest::addRow("%s none", qPrintable(name)) << name << QVariantMap() << false << false;
            QTest::addRow("%s tpp key ignored", qPrintable(name)) << name << QVariantMap{{"isTPP", true}} << false << false;
            QTest::addRow("%s motor", qPrintable(name)) << name << QVariantMap{{"isMotor", true}} << true << false;
            QTest::addRow("%s health", qPrintable(name)) << name << QVariantMap{{"isHealth", true}} << false << true;
            QTest::addRow("%s not a flag", qPrintable(name)) << name << QVariantMap{{"isMotor", "yes"}} << false << false;
        }
    }
    // A screen that is neither TeamScreen nor SettingsScreen fails at QVERIFY(settings).
    void teamAndSettingsReadTheirFlags()
    {
        QFETCH(QString, name);
        QFETCH(QVariantMap, arguments);
        QFETCH(bool, isMotor);
        QFETCH(bool, isHealth);
        MainWindow window;
        QWidget *screen = window.root()->navigator().pushNamed(name, arguments);
        if (auto *team = qobject_cast<TeamScreen *>(screen)) {
            QCOMPARE(team->isMotor(), isMotor);
            QCOMPARE(team->isHealth(), isHealth);
        } else {
            auto *settings = qobject_cast<SettingsScreen *>(screen);
            QVERIFY(settings);
            QCOMPARE(settings->isMotor(), isMotor);
            QCOMPARE(settings->isHealth(), isHealth);
        }
    }

    // Trace: depth 1 at home; pushing team makes 2; replacing it with settings keeps 2; pushing a
    // plain widget makes 3; two pops return to home; a third pop is refused.
    void navigatorPushReplaceClearAndPop()
    {
        MainWindow window;
        Navigator &nav = window.root()->navigator();
        QPointer<QWidget> home = nav.currentScreen();
        nav.pushNamed(Routes::team, {{"isHealth", true}});
        QPointer<QWidget> replaced = nav.pushReplacementNamed(Routes::settings);
        QCOMPARE(nav.depth(), 2);
        QCOMPARE(nav.routes().last().name, Routes::settings);

        auto *detail = new QLabel(QStringLiteral("detail"));
        // A widget pushed without a name gets a route with an empty name.
        nav.push(detail);
        QCOMPARE(Navigator::routeOf(detail)->name, QString());
        QVERIFY(Navigator::hasRouteBelow(detail));
        // The first route has nothing below it.
        QVERIFY(!Navigator::hasRouteBelow(home));
        QVERIFY(nav.pop());
        QCOMPARE(nav.currentScreen(), replaced.data());
        QVERIFY(nav.pop());
        QCOMPARE(nav.currentScreen(), home.data());
        QVERIFY(!nav.pop()); // the first route stays
        QCOMPARE(nav.depth(), 1);

        nav.pushNamed(Routes::team);
        // Removing all routes below leaves only tppHome, at depth 1.
        nav.pushNamedAndRemoveAll(Routes::tppHome);
        QCOMPARE(nav.depth(), 1);
        QCOMPARE(nav.currentRoute().name, Routes::tppHome);
        // Screens that left the stack go from the event loop.
        QTRY_VERIFY(home.isNull());
        // Checked after the wait on home, by which time the event loop has run.
        QVERIFY(replaced.isNull());
    }

    // "/login" and "/team" are not home routes, so they fall back to sign-in and log the fallback.
    void homeViewShowsTheHomeOfEachHomeRoute_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("screen");
        QTest::newRow("motor") << "/motor_home" << "MotorHomeScreen";
        QTest::newRow("tpp") << "/tpp_home" << "TPPHomeScreen";
        QTest::newRow("health") << "/health_home" << "HealthHomeScreen";
        QTest::newRow("manager") << "/manager_home" << "ManagerHomeScreen";
        QTest::newRow("investigator") << "/investigator_home" << "InvestigatorHomeScreen";
        QTest::newRow("no home") << "/login" << "LoginScreen";
        QTest::newRow("other route") << "/team" << "LoginScreen";
    }
    void homeViewShowsTheHomeOfEachHomeRoute()
    {
        QFETCH(QString, route);
        QFETCH(QString, screen);
        // Capture starts before the window is built, so the fallback message is recorded.
        LogCapture log;
        MainWindow window;
        HomeView *home = window.root()->homeView();
        // showHome swaps the shown screen but keeps the route.
        home->showHome(route);
        QCOMPARE(classOf(home->currentScreen()), screen);
        // Still the first route "/" without arguments.
        QCOMPARE(Navigator::routeOf(home->currentScreen())->name, QStringLiteral("/"));
        QVERIFY(Navigator::routeOf(home->currentScreen())->arguments.isEmpty());
        if (screen == QLatin1String("LoginScreen"))
            QVERIFY(log.contains(QStringLiteral("App: Unknown home route: ") + route + QStringLiteral(", showing login")));
    }

    // Marker is a local type that no production code registers, so its presence shows whether
    // holders carry over to the new root. get creates it on first use, while find only looks.
    void freshRootReplacesEverythingWithNewHolders()
    {
        struct Marker : QObject {};
        MainWindow window;
        QPointer<ClaimManagementApp> first = window.root();
        Marker *firstMarker = &first->holders().get<Marker>();
        first->navigator().pushNamed(Routes::settings);
        first->scope().startFreshRoot();
        ClaimManagementApp *second = window.root();
        QVERIFY(second != first.data());
        QCOMPARE(second->navigator().depth(), 1);
        QVERIFY(qobject_cast<LoginScreen *>(second->homeView()->currentScreen()));
        QVERIFY(second->holders().find<AuthCubit>() != first->holders().find<AuthCubit>());
        QVERIFY(!second->holders().find<Marker>());
        QVERIFY(&second->holders().get<Marker>() != firstMarker);
        // The old root is deleted later by the event loop.
        QTRY_VERIFY(first.isNull());
        // Screens of the new root find their own scope.
        QCOMPARE(AppScope::of(second->homeView()->currentScreen()), &second->scope());
    }
};

QTEST_MAIN(TestRoutes)
#include "tst_routes.moc"
