/*
 * Drives the whole main window against a fake HTTP backend to check what a signed-in session
 * leaves behind when it ends. Each test function gets a fresh backend, window and signed-out
 * session from init, and cleanup tears them down again so nothing carries into the next function.
 * signIn scripts a successful login reply, types into the login screen's fields and waits until
 * the home view shows the TPP home screen. The data-driven test opens a preview, a dialog and a
 * message bar, then ends the session by logout or by a 401 and checks each is gone. The other test
 * checks that a 401 for a different token leaves everything standing.
 */
#include "app/claim_management_app.h"
#include "app/home_view.h"
#include "app/main_window.h"
#include "data/services/api_service.h"
#include "data/services/auth_service.h"
#include "data/services/real_time_appointment_notification_service.h"
#include "platform/clock.h"
#include "presentation/cubits/auth/auth_cubit.h"
#include "presentation/cubits/claim_logs/logs_bloc.h"
#include "presentation/navigation/navigator.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/overlay/overlay_host.h"
#include "presentation/preview/movable_preview_manager.h"
#include "presentation/screens/auth/login_screen.h"
#include "presentation/screens/shared/settings_screen.h"
#include "presentation/ui_harness.h"
#include "presentation/widgets/common/progress_ring.h"
#include "presentation/widgets/common/text_field.h"
#include "support/await.h"
#include "support/fake_backend.h"

#include <QBuffer>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {
// Builds a real one-page PDF in memory so the preview manager has a document to open; the inner
// block destroys the painter and writer before the bytes are returned, so the PDF they write is
// finished by then.
QByteArray onePagePdf()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        painter.drawText(200, 200, QStringLiteral("Confidential"));
    }
    return bytes;
}

// Text the login screen's error line must show after the backend refused the token; after a plain
// sign-out the line is expected hidden instead.
const QString kExpired = QStringLiteral("Your session has expired. Please sign in again.");
// A sign-in builds a whole home with its first loads: on a loaded machine
// under the sanitizers that takes seconds. The waits end as soon as what
// they check holds; the bound only says when to give up.
constexpr int kSettled = 30000;
} // namespace

// How a signed-in session ends on screen: by the user's sign-out or by the
// backend refusing its token. Either way nothing of it stays open.
class TestSessionEnd : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Reset in cleanup only after the window, so the window is destroyed while the backend it
    // talks to still exists.
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<MainWindow> m_window;

    // Reads through m_window->root() each time because ending a session replaces the root, so a
    // cached pointer would go stale.
    QWidget *homeScreen() const { return m_window->root()->homeView()->currentScreen(); }
    // Null whenever the home view shows anything but the login screen, which is why the tests can
    // wait on it.
    LoginScreen *login() const { return qobject_cast<LoginScreen *>(homeScreen()); }

    // The reply is scripted before the click so the login request finds it; its role is "manager
    // tpp", and the wait below expects TPPHomeScreen.
    void signIn()
    {
        m_backend->onJson("POST", "/api/login", 200,
                          R"({"success":true,"token":"tok-1","user":{"_id":"u-1","username":"asha","phone":"1",)"
                          R"("full_name":"Asha Rao","role":"manager tpp"}})");
        LoginScreen *screen = login();
        QVERIFY(screen);
        QTest::keyClicks(screen->usernameField()->edit(), QStringLiteral("asha"));
        QTest::keyClicks(screen->passwordField()->edit(), QStringLiteral("pw"));
        screen->loginButton()->click();
        // Polls the current screen's class name until it reads TPPHomeScreen, giving up after
        // kSettled (30000 ms).
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromLatin1(homeScreen()->metaObject()->className()),
                                  QStringLiteral("TPPHomeScreen"), kSettled);
    }

private Q_SLOTS:
    // Prepares the harness once before any test; init prepares it again with each test's own
    // BASE_URL.
    void initTestCase() { ui_harness::prepare(m_dir); }
    void init()
    {
        m_backend = std::make_unique<FakeBackend>();
        // The fake backend's address is only known once it exists, so the BASE_URL entry is built
        // here for each test.
        ui_harness::prepare(m_dir, QStringLiteral("BASE_URL=") + m_backend->baseUrl());
        AuthService::resetBaseUrl();
        // Every test starts signed out, so the window opens on the login screen that signIn looks
        // for.
        AuthService::instance().setSessionForTesting(std::nullopt, std::nullopt);
        // Short enough for the pollers, long enough that a request on a
        // loaded machine does not time out.
        Clock::setIntervalScaleForTesting(0.2);
        // Created only after the session and clock are set, so whatever the window starts on
        // construction already sees them.
        m_window = std::make_unique<MainWindow>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    // Destroys the window before the backend, then restores the clock, base URL, session and
    // notification singleton, all of which outlive a single test function.
    void cleanup()
    {
        m_window.reset();
        m_backend.reset();
        Clock::reset();
        AuthService::resetBaseUrl();
        AuthService::instance().setSessionForTesting(std::nullopt, std::nullopt);
        RealTimeAppointmentNotificationService::resetInstanceForTesting();
    }

    // Both rows run the same checks: false ends the session through the settings screen's logout,
    // true through a 401 from the backend.
    void nothingOfTheSessionStaysOverTheSignIn_data()
    {
        QTest::addColumn<bool>("byBackend");
        QTest::newRow("signed out") << false;
        QTest::newRow("token refused") << true;
    }
    void nothingOfTheSessionStaysOverTheSignIn()
    {
        QFETCH(bool, byBackend);
        signIn();
        OverlayHost *host = m_window->overlayHost();
        // QPointer turns null once its object is deleted, which lets the checks below tell a
        // destroyed old root or bloc from one still alive.
        QPointer<ClaimManagementApp> oldRoot = m_window->root();
        QPointer<LogsBloc> logs = &oldRoot->holders().get<LogsBloc>();
        // Starting TPP logs gives the bloc a polling line, which must be cleared or gone once the
        // session ends.
        logs->init(ClaimTypes::tpp);
        // Seeds the notification singleton with one claim id so the test can see it emptied.
        RealTimeAppointmentNotificationService::instance().tppClaimIds = {QStringLiteral("TPP-1")};

        // Opens one of each overlay that outlives a screen: a movable PDF preview, a dialog on the
        // overlay host and a message bar.
        MovablePreviewManager::showPdfPreview(m_window.get(), QStringLiteral("case report.pdf"), onePagePdf());
        auto *panel = new QWidget;
        panel->setMinimumSize(200, 100);
        auto dialog = host->showDialog(panel);
        MessageBar::show(m_window.get(), QStringLiteral("Claim TPP-1 saved"), MessageKind::success);
        // Confirms the overlays really are open, so the emptiness checks after the session ends
        // prove something.
        QCOMPARE(MovablePreviewManager::openKeys().size(), 1);
        QCOMPARE(host->openDialogCount(), 1);

        if (byBackend) {
            // A request sent with the current token is refused with 401, the backend's way of
            // saying the token has expired.
            m_backend->onJson("GET", "/api/logs/mact", 401, R"({"detail":"Token expired"})");
            awaitTask(ApiService::authenticatedGet(QStringLiteral("/api/logs/mact")));
        } else {
            // Goes to settings with isTPP set and presses logout, the path a user takes.
            auto *settings = qobject_cast<SettingsScreen *>(
                m_window->root()->navigator().pushNamed(QStringLiteral("/settings"), {{"isTPP", true}}));
            QVERIFY(settings);
            settings->logoutButton()->click();
        }

        // Waiting for the root to be replaced first keeps the later checks from running against
        // the old widget tree.
        QTRY_VERIFY_WITH_TIMEOUT(m_window->root() != oldRoot.data(), kSettled);
        QTRY_VERIFY_WITH_TIMEOUT(login(), kSettled);
        // The preview is checked without waiting, so it must already be closed when the login
        // screen shows; the dialog count is polled instead.
        QVERIFY(MovablePreviewManager::openKeys().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(host->openDialogCount(), 0, kSettled);
        // A message bar object may remain, but it must not be visible.
        QVERIFY(!host->currentMessageBar() || !host->currentMessageBar()->isVisible());
        // The bloc may be deleted along with the old root, or survive with no polling line left.
        QVERIFY(logs.isNull() || !logs->pollingLine().has_value());
        QVERIFY(RealTimeAppointmentNotificationService::instance().tppClaimIds.isEmpty());
        QVERIFY(!AuthService::currentToken());
        QVERIFY(!AuthService::instance().user());
        // The old root is replaced before it is deleted, so its deletion is polled separately.
        QTRY_VERIFY_WITH_TIMEOUT(oldRoot.isNull(), kSettled);

        QLabel *line = login()->errorLabel();
        QCOMPARE(line->isVisible(), byBackend);
        if (byBackend) {
            QCOMPARE(line->text(), kExpired);
            // After a refusal, the new root's AuthCubit must be in the expired state, not merely
            // signed out.
            QVERIFY(std::holds_alternative<AuthSessionExpired>(m_window->root()->holders().get<AuthCubit>().state()));
        }
        // Signing in again clears the line and opens the home screen.
        signIn();
    }

    // A 401 for tok-0, a token this session never held, must leave the tok-1 session, its root,
    // home screen and preview untouched.
    void aLateRefusalOfAnOlderTokenChangesNothing()
    {
        signIn();
        QPointer<ClaimManagementApp> root = m_window->root();
        MovablePreviewManager::showPdfPreview(m_window.get(), QStringLiteral("case report.pdf"), onePagePdf());

        m_backend->onJson("GET", "/api/logs/mact", 401, R"({"detail":"Token expired"})");
        // Sent through HttpSender with its own Authorization header, so the request carries tok-0
        // rather than the current token.
        HttpRequest late = HttpRequest::get(m_backend->baseUrl() + QStringLiteral("/api/logs/mact"),
                                            {{QStringLiteral("Authorization"), QStringLiteral("Bearer tok-0")}});
        QCOMPARE(awaitTask(HttpSender::send(std::move(late))).statusCode, 401);
        // Gives any reaction to the refusal 50 ms to run; a wrong reaction would show as a new
        // root or a cleared token.
        QTest::qWait(50);
        QCOMPARE(m_window->root(), root.data());
        QCOMPARE(QString::fromLatin1(homeScreen()->metaObject()->className()), QStringLiteral("TPPHomeScreen"));
        QCOMPARE(AuthService::currentToken(), QStringLiteral("tok-1"));
        QCOMPARE(MovablePreviewManager::openKeys().size(), 1);
    }
};

QTEST_MAIN(TestSessionEnd)
#include "tst_session_end.moc"
