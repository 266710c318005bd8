/*
 * These tests drive the real main window through the sign-in screen, against a FakeBackend created
 * for each test, and check what is sent, where navigation lands and which messages appear. init
 * gives the harness the backend's address, clears the AuthService session and scales Clock
 * intervals by 0.1 before it builds and shows the window. cleanup destroys the window before the
 * backend, then resets the clock and the base URL. The helpers reach the current screen through
 * the home view, and they read the message bar only while it is visible. Typing goes through QTest
 * key clicks, so focus changes and edit signals happen as they do for a user.
 */
#include "app/claim_management_app.h"
#include "app/home_view.h"
#include "app/main_window.h"
#include "presentation/navigation/navigator.h"
#include "data/services/auth_service.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "presentation/cubits/auth/auth_cubit.h"
#include "presentation/cubits/state_holders.h"
#include "presentation/screens/auth/login_screen.h"
#include "presentation/ui_harness.h"
#include "presentation/overlay/overlay_host.h"
#include "presentation/widgets/common/progress_ring.h"
#include "presentation/widgets/common/text_field.h"
#include "support/fake_backend.h"
#include "support/log_capture.h"
#include "support/refusing_port.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {
// Builds a successful login reply whose user carries the given role. The role decides which home
// opens: below, "Manager OD" leads to MotorHomeScreen, "investigator" to InvestigatorHomeScreen,
// and "user" has no home at all.
QByteArray loginAnswer(const QString &role)
{
    return QStringLiteral(R"({"success":true,"token":"tok-1","user":{"_id":"u-1","username":"asha","phone":"1",)"
                          R"("full_name":"Asha Rao","role":"%1"}})")
        .arg(role)
        .toUtf8();
}
} // namespace

// m_refusing supplies an address for the "refused" row, where the expected text is the network
// failure message. m_backend and m_window are rebuilt for every test function.
class TestLoginScreen : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<FakeBackend> m_backend;
    RefusingPort m_refusing;
    std::unique_ptr<MainWindow> m_window;

    // Returns null whenever the home view shows a screen other than LoginScreen, because
    // qobject_cast fails on any other class.
    LoginScreen *login() const { return qobject_cast<LoginScreen *>(m_window->root()->homeView()->currentScreen()); }
    // Returns an empty string when there is no bar or the bar is hidden. That lets a dismissed bar
    // compare equal to an empty string in QTRY checks.
    QString barText() const
    {
        const MessageBarWidget *bar = m_window->overlayHost()->currentMessageBar();
        return bar && bar->isVisible() ? bar->text() : QString();
    }
    // keyClicks appends to whatever a field already holds, so callers use this only on freshly
    // shown, empty fields.
    void type(LoginScreen *screen, const QString &user, const QString &password)
    {
        QTest::keyClicks(screen->usernameField()->edit(), user);
        QTest::keyClicks(screen->passwordField()->edit(), password);
    }

private Q_SLOTS:
    // Prepares the harness once with the temporary directory; init prepares it again with the
    // backend's address for each test.
    void initTestCase() { ui_harness::prepare(m_dir); }
    void init()
    {
        // A new backend per test keeps the routes and recorded requests of one test from reaching
        // the next.
        m_backend = std::make_unique<FakeBackend>();
        ui_harness::prepare(m_dir, QStringLiteral("BASE_URL=") + m_backend->baseUrl());
        // Called after prepare, so the address the service uses is the one just written for this
        // test's backend.
        AuthService::resetBaseUrl();
        // With no user and no token, the window opens on the sign-in screen.
        AuthService::instance().setSessionForTesting(std::nullopt, std::nullopt);
        // A scale of 0.1 shortens the app's timed delays tenfold. For example, the 500 ms wait in
        // theReplacedSignInDoesNotNavigateOnItsOwn becomes 50 ms through Clock::intervalMs.
        Clock::setIntervalScaleForTesting(0.1);
        m_window = std::make_unique<MainWindow>();
        m_window->show();
        // Waits for exposure so that focus and widget geometry are real before any key or layout
        // check.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup()
    {
        // The window goes first, so its screens are torn down while the backend that served them
        // still exists.
        m_window.reset();
        m_backend.reset();
        Clock::reset();
        AuthService::resetBaseUrl();
    }

    // Pressing Enter in the username field moves focus to the password field, and Enter there
    // submits. Both values are trimmed at the ends only: "  asha " is sent as "asha", and " pw 1 "
    // as "pw 1" with its inner space kept.
    void enterSignsInAndTheRolesHomeReplacesSignIn()
    {
        m_backend->onJson("POST", "/api/login", 200, loginAnswer(QStringLiteral("Manager OD")));
        LoginScreen *screen = login();
        QVERIFY(screen);
        // Focus reaches the username field only after the window is shown and events run, hence
        // QTRY rather than a plain check.
        QTRY_VERIFY(screen->usernameField()->edit()->hasFocus());
        QTest::keyClicks(screen->usernameField()->edit(), QStringLiteral("  asha "));
        QTest::keyClick(screen->usernameField()->edit(), Qt::Key_Return);
        QVERIFY(screen->passwordField()->edit()->hasFocus());
        QTest::keyClicks(screen->passwordField()->edit(), QStringLiteral(" pw 1 "));
        QTest::keyClick(screen->passwordField()->edit(), Qt::Key_Return);
        QTRY_COMPARE(QString::fromLatin1(m_window->root()->homeView()->currentScreen()->metaObject()->className()),
                     QStringLiteral("MotorHomeScreen"));
        // What was sent is trimmed (the home's own requests follow it).
        const Json sent = parseJson(m_backend->requestsTo("POST", "/api/login").last().body);
        QCOMPARE(toQString(sent["username"].get<std::string>()), QStringLiteral("asha"));
        QCOMPARE(toQString(sent["password"].get<std::string>()), QStringLiteral("pw 1"));
        // A depth of 1 shows that the role's home replaced the sign-in route instead of being
        // pushed above it.
        QCOMPARE(m_window->root()->navigator().depth(), 1);
    }

    // A status of -1 marks the row whose request never reaches a server; every other row registers
    // a canned reply.
    void refusalsShowTheirExactTextInRed_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("401") << 401 << QByteArray("{}") << "Invalid username or password. Please try again.";
        QTest::newRow("500") << 500 << QByteArray("{}") << "Server error during login. Please try again later.";
        QTest::newRow("bad answer") << 200 << QByteArray(R"({"success":false})") << "Invalid login response. Please try again.";
        QTest::newRow("not json") << 200 << QByteArray("<html>")
                                  << "The server answered the sign-in unexpectedly. Please try again later.";
        QTest::newRow("refused") << -1 << QByteArray() << "Network connection failed. Please check your internet connection.";
    }
    void refusalsShowTheirExactTextInRed()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        // Points the app at the refusing address instead of registering a route, so the login
        // request fails at the connection.
        if (status < 0) {
            ui_harness::prepare(m_dir, QStringLiteral("BASE_URL=") + m_refusing.baseUrl());
        } else {
            m_backend->onJson("POST", "/api/login", status, body);
        }
        // A QPointer reads as null if the screen were deleted, so the comparison with login()
        // below cannot use a dangling pointer.
        QPointer<LoginScreen> screen = login();
        type(screen, QStringLiteral("asha"), QStringLiteral("wrong"));
        screen->loginButton()->click();
        // The bar prefixes "Login failed: ", while the error label on the card holds the bare
        // message.
        QTRY_COMPARE(barText(), QStringLiteral("Login failed: ") + message);
        QCOMPARE(m_window->overlayHost()->currentMessageBar()->background(), QColor::fromRgba(0xFFF44336));
        QCOMPARE(screen->errorLabel()->text(), message);
        QVERIFY(screen->errorLabel()->isVisible());
        // The same screen, with what was typed, stays.
        QCOMPARE(login(), screen.data());
        QCOMPARE(screen->usernameField()->text(), QStringLiteral("asha"));
        QVERIFY(screen->loginButton()->isEnabled());

        // A second failure shows the message again; the card text goes while loading.
        m_window->overlayHost()->currentMessageBar()->dismiss();
        // Waits for the dismissed bar to hide, so the next QTRY cannot pass on the old bar's text.
        QTRY_VERIFY(barText().isEmpty());
        screen->loginButton()->click();
        QTRY_COMPARE(barText(), QStringLiteral("Login failed: ") + message);
    }

    // The 401 message wraps inside the card. The fields keep at least their minimum height and
    // still contain their edits, and the password field ends above the error label.
    void aWrappedErrorLineLeavesTheFieldsWhole()
    {
        m_backend->onJson("POST", "/api/login", 401, "{}");
        LoginScreen *screen = login();
        type(screen, QStringLiteral("asha"), QStringLiteral("wrong"));
        screen->loginButton()->click();
        QTRY_VERIFY(screen->errorLabel()->isVisible());
        // Lets the layout apply the error label's new size before anything is measured.
        QCoreApplication::processEvents();
        // The message takes two lines in the card; everything above keeps its room.
        QVERIFY(screen->errorLabel()->height() > screen->errorLabel()->fontMetrics().height() * 3 / 2);
        for (TextField *field : {screen->usernameField(), screen->passwordField()}) {
            QLineEdit *edit = field->edit();
            QVERIFY2(edit->height() >= edit->minimumHeight(), qPrintable(QString::number(edit->height())));
            QVERIFY(field->rect().contains(edit->geometry()));
        }
        QVERIFY(screen->passwordField()->geometry().bottom() < screen->errorLabel()->geometry().top());
    }

    // The 400 ms delay keeps the request open, so the busy state can be checked right after the
    // click. Then the ring replaces the text and the button is disabled until the reply arrives.
    void buttonIsBusyWhileSigningIn()
    {
        FakeBackend::Response slow = FakeBackend::Response::json(401, "{}");
        slow.delay = std::chrono::milliseconds(400);
        m_backend->on("POST", "/api/login", slow);
        LoginScreen *screen = login();
        type(screen, QStringLiteral("asha"), QStringLiteral("pw"));
        screen->loginButton()->click();
        QVERIFY(screen->loginButton()->isBusy());
        QVERIFY(!screen->loginButton()->isEnabled());
        QVERIFY(screen->loginButton()->ring()->isVisible());
        QVERIFY(screen->loginButton()->text().isEmpty());
        QTRY_VERIFY(!screen->loginButton()->isBusy());
        QCOMPARE(screen->loginButton()->text(), QStringLiteral("Login"));
    }

    // Empty fields give inline errors and send nothing, because no route exists yet at the first
    // click.
    void missingFieldsAndMissingAddressStopBeforeSending()
    {
        LoginScreen *screen = login();
        screen->loginButton()->click();
        QCOMPARE(screen->usernameField()->error(), std::optional<QString>(QStringLiteral("Please enter your username")));
        QCOMPARE(screen->passwordField()->error(), std::optional<QString>(QStringLiteral("Please enter your password")));
        QVERIFY(screen->usernameField()->errorLabel()->isVisible());
        // Blanks are not empty: they pass the check and go out as empty text.
        m_backend->onJson("POST", "/api/login", 401, "{}");
        QTest::keyClicks(screen->usernameField()->edit(), QStringLiteral("   "));
        QTest::keyClicks(screen->passwordField()->edit(), QStringLiteral("  "));
        screen->loginButton()->click();
        // Blank input passed the empty check, so exactly one request reaches the backend.
        QVERIFY(m_backend->waitForRequests(1));
        QCOMPARE(toQString(parseJson(m_backend->lastRequest().body)["username"].get<std::string>()), QString());
        // Waits for the 401 to finish, so the button is usable again before the configuration
        // changes.
        QTRY_VERIFY(screen->loginButton()->isEnabled());

        // Without a backend address only the configuration message shows.
        m_backend->clearRequests();
        // Rewrites the configuration without a BASE_URL. With both fields empty, the address check
        // still wins: the username field gets no error.
        ui_harness::prepare(m_dir, QStringLiteral("APPOINTMENT_TOKEN=x"));
        screen->usernameField()->clear();
        screen->passwordField()->clear();
        screen->usernameField()->setError(std::nullopt);
        screen->passwordField()->setError(std::nullopt);
        screen->loginButton()->click();
        QCOMPARE(barText(), QStringLiteral("API URL not configured. Please check your configuration."));
        QVERIFY(!screen->usernameField()->error());
        // Gives any stray request 50 ms to arrive before the count is checked.
        QTest::qWait(50);
        QCOMPARE(m_backend->requestCount(), 0);
    }

    // The filter keeps the replaced screen alive past its scaled navigation delay. The home view
    // must stay current, and the depth must stay 1.
    void theReplacedSignInDoesNotNavigateOnItsOwn()
    {
        // On a busy machine the replaced sign-in screen can outlive its
        // navigation delay: it must not replace the home view as well.
        struct KeepAlive : QObject {
            // Returning true for DeferredDelete swallows the event, so deleteLater never destroys
            // the screen while the filter is installed.
            bool eventFilter(QObject *, QEvent *event) override { return event->type() == QEvent::DeferredDelete; }
        } keepAlive;
        m_backend->onJson("POST", "/api/login", 200, loginAnswer(QStringLiteral("Manager OD")));
        QPointer<LoginScreen> screen = login();
        screen->installEventFilter(&keepAlive);
        QPointer<HomeView> home = m_window->root()->homeView();
        type(screen, QStringLiteral("asha"), QStringLiteral("pw"));
        screen->loginButton()->click();
        QTRY_COMPARE(QString::fromLatin1(home->currentScreen()->metaObject()->className()),
                     QStringLiteral("MotorHomeScreen"));
        // Waits out a 500 ms interval scaled through Clock, which is 50 ms at this test's scale.
        QTest::qWait(Clock::intervalMs(std::chrono::milliseconds(500)));
        QVERIFY(home);
        QCOMPARE(m_window->root()->navigator().depth(), 1);
        QCOMPARE(m_window->root()->navigator().currentScreen(), home.data());
        // Deleted by hand, because deferred deletion was blocked for the rest of the test.
        delete screen.data();
    }

    // The role "user" has no home route. The app logs the fallback and shows a new sign-in screen
    // whose fields are empty, not the old screen with its text.
    void roleWithoutHomeGetsAFreshSignIn()
    {
        LogCapture log;
        m_backend->onJson("POST", "/api/login", 200, loginAnswer(QStringLiteral("user")));
        QPointer<LoginScreen> screen = login();
        type(screen, QStringLiteral("asha"), QStringLiteral("pw"));
        screen->loginButton()->click();
        QTRY_VERIFY(log.contains(QStringLiteral("App: Unknown home route: /login, showing login")));
        Navigator &nav = m_window->root()->navigator();
        QTRY_COMPARE(nav.currentRoute().name, QStringLiteral("/login"));
        auto *fresh = qobject_cast<LoginScreen *>(nav.currentScreen());
        QVERIFY(fresh && fresh != screen.data());
        QVERIFY(fresh->usernameField()->text().isEmpty());
    }

    // /login is pushed above the home, so the depth is 2. After success, the investigator home
    // replaces the /login route and the depth stays 2.
    void signInFromTheLoginRouteMovesOnAfterADelay()
    {
        m_backend->onJson("POST", "/api/login", 200, loginAnswer(QStringLiteral("investigator")));
        Navigator &nav = m_window->root()->navigator();
        auto *screen = qobject_cast<LoginScreen *>(nav.pushNamed(QStringLiteral("/login")));
        type(screen, QStringLiteral("asha"), QStringLiteral("pw"));
        screen->loginButton()->click();
        QTRY_COMPARE(nav.currentRoute().name, QStringLiteral("/investigator_home"));
        QCOMPARE(QString::fromLatin1(nav.currentScreen()->metaObject()->className()), QStringLiteral("InvestigatorHomeScreen"));
        QCOMPARE(nav.depth(), 2);
    }

    // Registration replaces the sign-in screen rather than stacking on it, so the depth stays 1.
    void registerLinkOpensRegistration()
    {
        login()->registerButton()->click();
        QCOMPARE(m_window->root()->navigator().currentRoute().name, QStringLiteral("/register"));
        QCOMPARE(m_window->root()->navigator().depth(), 1);
    }

    // A token and username left in Preferences do not restore a session: a new window still opens
    // on sign-in, with the auth state AuthInitial.
    void storedTokenStillStartsAtSignIn()
    {
        Preferences::instance().setString(QStringLiteral("token"), QStringLiteral("left-over"));
        Preferences::instance().setString(QStringLiteral("username"), QStringLiteral("asha"));
        MainWindow window;
        QVERIFY(qobject_cast<LoginScreen *>(window.root()->homeView()->currentScreen()));
        QVERIFY(std::holds_alternative<AuthInitial>(window.root()->holders().get<AuthCubit>().state()));
    }
};

QTEST_MAIN(TestLoginScreen)
#include "tst_login_screen.moc"
