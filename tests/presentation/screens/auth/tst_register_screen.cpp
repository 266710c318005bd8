/*
 * These tests drive the registration screen, pushed onto the navigator of a real main window,
 * against a FakeBackend created for each test. Clock intervals are scaled by 0.05, so the 2 s wait
 * after a successful registration lasts about 100 ms. The screen is held in a QPointer, which lets
 * a test see it deleted once navigation replaces it. fill types into every field and picks a role
 * by combo index. shownFieldErrors collects the inline errors in field order, then the role error,
 * for comparison with the expected lists.
 */
#include "app/claim_management_app.h"
#include "app/main_window.h"
#include "presentation/navigation/navigator.h"
#include "data/services/auth_service.h"
#include "platform/clock.h"
#include "presentation/cubits/auth/registration_cubit.h"
#include "presentation/screens/auth/login_screen.h"
#include "presentation/screens/auth/register_screen.h"
#include "presentation/ui_harness.h"
#include "presentation/overlay/overlay_host.h"
#include "presentation/widgets/common/progress_ring.h"
#include "presentation/widgets/common/text_field.h"
#include "support/fake_backend.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

class TestRegisterScreen : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<MainWindow> m_window;
    // Becomes null once navigation deletes the screen; the success test waits for that.
    QPointer<RegisterScreen> m_screen;

    QString barText() const
    {
        const MessageBarWidget *bar = m_window->overlayHost()->currentMessageBar();
        return bar && bar->isVisible() ? bar->text() : QString();
    }
    // The role is a combo index. The default of 2 picks the third entry, which is sent as "manager
    // health" in the success test.
    void fill(const QString &user = QStringLiteral("asha"), const QString &password = QStringLiteral("secret1"),
              const QString &confirm = QStringLiteral("secret1"), int role = 2)
    {
        QTest::keyClicks(m_screen->usernameField()->edit(), user);
        QTest::keyClicks(m_screen->fullNameField()->edit(), QStringLiteral("Asha Rao"));
        QTest::keyClicks(m_screen->passwordField()->edit(), password);
        QTest::keyClicks(m_screen->confirmField()->edit(), confirm);
        QTest::keyClicks(m_screen->emailField()->edit(), QStringLiteral("asha@example.com"));
        QTest::keyClicks(m_screen->phoneField()->edit(), QStringLiteral("98400"));
        m_screen->roleBox()->setCurrentIndex(role);
    }
    // The order of this list matters: field errors come first, in field order, then the role
    // error, matching the expected lists.
    QStringList shownFieldErrors() const
    {
        QStringList errors;
        for (TextField *f : {m_screen->usernameField(), m_screen->fullNameField(), m_screen->passwordField(),
                             m_screen->confirmField(), m_screen->emailField(), m_screen->phoneField()})
            if (f->error())
                errors << *f->error();
        if (m_screen->roleError()->isVisible())
            errors << m_screen->roleError()->text();
        return errors;
    }

private Q_SLOTS:
    void initTestCase() { ui_harness::prepare(m_dir); }
    void init()
    {
        m_backend = std::make_unique<FakeBackend>();
        // The backend's address is written before the window is built, so the screen's requests go
        // to this test's backend.
        ui_harness::prepare(m_dir, QStringLiteral("BASE_URL=") + m_backend->baseUrl());
        AuthService::resetBaseUrl();
        Clock::setIntervalScaleForTesting(0.05);
        m_window = std::make_unique<MainWindow>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Registration is reached by pushing "/register" above whatever screen the window opened
        // on.
        m_screen = qobject_cast<RegisterScreen *>(m_window->root()->navigator().pushNamed(QStringLiteral("/register")));
        QVERIFY(m_screen);
    }
    void cleanup()
    {
        m_window.reset();
        m_backend.reset();
        Clock::reset();
    }

    // The combo shows the role names in capitals and keeps their lowercase forms as item data. It
    // starts with no choice (index -1). Each password field has its own visibility toggle: showing
    // one leaves the other hidden.
    void offersTheThreeManagerRolesWithDescriptions()
    {
        QComboBox *roles = m_screen->roleBox();
        QCOMPARE(roles->count(), 3);
        QCOMPARE(roles->itemText(0), QStringLiteral("MANAGER OD"));
        QCOMPARE(roles->itemData(1).toString(), QStringLiteral("manager tpp"));
        QVERIFY(roles->itemData(2, Qt::ToolTipRole).toString().startsWith(
            QStringLiteral("Case management and investigator oversight for Health cases.")));
        QVERIFY(roles->itemData(2, Qt::ToolTipRole).toString().endsWith(QStringLiteral("Health dashboard opens when logged in.")));
        QCOMPARE(roles->currentIndex(), -1);
        QVERIFY(m_screen->chosenRole().isEmpty());
        QVERIFY(m_screen->passwordField()->isTextHidden() && m_screen->confirmField()->isTextHidden());
        m_screen->passwordField()->visibilityAction()->trigger();
        QVERIFY(!m_screen->passwordField()->isTextHidden());
        QVERIFY(m_screen->confirmField()->isTextHidden());
    }

    // In the mismatch row the other fields are empty, yet only the bar shows, so the mismatch
    // check runs before the field checks. Two empty passwords are equal, so they pass the mismatch
    // check and then fail as missing.
    void checksRunOnSubmit_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<bool>("otherFields");
        QTest::addColumn<QString>("bar");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("mismatch first, nothing else") << "abc123" << "abc124" << false << "Passwords do not match" << QStringList();
        QTest::newRow("both passwords empty") << "" << "" << true << ""
                                              << QStringList{"Enter password", "Confirm password"};
        QTest::newRow("everything empty") << "" << "" << false << ""
                                          << QStringList{"Enter username", "Enter full name", "Enter password",
                                                         "Confirm password", "Enter email", "Enter phone", "Select role"};
    }
    void checksRunOnSubmit()
    {
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(bool, otherFields);
        QFETCH(QString, bar);
        QFETCH(QStringList, errors);
        // With otherFields false, only the two password fields are typed; everything else stays
        // empty and no role is chosen.
        if (otherFields)
            fill(QStringLiteral("asha"), password, confirm);
        else {
            QTest::keyClicks(m_screen->passwordField()->edit(), password);
            QTest::keyClicks(m_screen->confirmField()->edit(), confirm);
        }
        m_screen->registerButton()->click();
        QCOMPARE(barText(), bar);
        QCOMPARE(shownFieldErrors(), errors);
        // Gives any request 30 ms to arrive before the count is checked.
        QTest::qWait(30);
        QCOMPARE(m_backend->requestCount(), 0);
    }

    // Fields are trimmed before the passwords are compared: " secret1 " and "secret1 " match as
    // "secret1". The 150 ms delay keeps the busy state observable right after the click.
    void sendsTrimmedCredentialsAndReturnsToSignInAfterSuccess()
    {
        FakeBackend::Response ok = FakeBackend::Response::json(200, R"({"success":true,"user_id":"u-5"})");
        ok.delay = std::chrono::milliseconds(150);
        m_backend->on("POST", "/api/register", ok);
        fill(QStringLiteral("  asha  "), QStringLiteral(" secret1 "), QStringLiteral("secret1 "), 2);
        m_screen->registerButton()->click();
        QVERIFY(m_screen->registerButton()->isBusy());
        QVERIFY(!m_screen->registerButton()->isEnabled());
        // The success bar appears while the screen is still current; navigation comes after a
        // delay.
        QTRY_COMPARE(barText(), QStringLiteral("Registration successful. Please login to continue."));
        QCOMPARE(m_window->overlayHost()->currentMessageBar()->background(), QColor::fromRgba(0xFF4CAF50));
        QVERIFY(!m_screen->registerButton()->isBusy());
        const Json sent = parseJson(m_backend->lastRequest().body);
        QCOMPARE(toQString(sent["username"].get<std::string>()), QStringLiteral("asha"));
        QCOMPARE(toQString(sent["password"].get<std::string>()), QStringLiteral("secret1"));
        QCOMPARE(toQString(sent["role"].get<std::string>()), QStringLiteral("manager health"));
        QCOMPARE(toQString(sent["full_name"].get<std::string>()), QStringLiteral("Asha Rao"));
        // 2 s later (scaled) the sign-in screen takes the registration's place.
        Navigator &nav = m_window->root()->navigator();
        // The 2 s wait runs at a scale of 0.05, so the sign-in screen arrives after about 100 ms.
        QTRY_COMPARE(nav.currentRoute().name, QStringLiteral("/login"));
        QVERIFY(qobject_cast<LoginScreen *>(nav.currentScreen()));
        // The registration screen is deleted after the sign-in screen replaces it, hence QTRY.
        QTRY_VERIFY(m_screen.isNull());
    }

    // A 400 reply whose message reports the username as existing gets a fixed text. Any other 400
    // message is shown as it came. A 409 gets the generic text whatever its message says.
    void refusalsShowTheirTextInRed_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("400 taken") << 400 << QByteArray(R"({"message":"username exists"})")
                                   << "Username already exists. Please choose a different username.";
        QTest::newRow("400 other") << 400 << QByteArray(R"({"message":"Phone is invalid"})") << "Phone is invalid";
        QTest::newRow("409") << 409 << QByteArray(R"({"message":"conflict"})") << "Registration failed. Please try again.";
        QTest::newRow("500") << 500 << QByteArray("{}") << "Server error during registration. Please try again later.";
    }
    void refusalsShowTheirTextInRed()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        m_backend->onJson("POST", "/api/register", status, body);
        fill();
        m_screen->registerButton()->click();
        // Unlike sign-in, these messages are shown without a "Login failed: " style prefix.
        QTRY_COMPARE(barText(), message);
        QCOMPARE(m_window->overlayHost()->currentMessageBar()->background(), QColor::fromRgba(0xFFF44336));
        QVERIFY(m_screen->registerButton()->isEnabled());
        // After a refusal the same screen stays current with its button enabled, so the user can
        // correct the input and try again.
        QCOMPARE(m_window->root()->navigator().currentScreen(), m_screen.data());
    }

    // The login link replaces the whole app root. The new root's current screen contains a
    // LoginScreen, and the old root is deleted later, hence QTRY.
    void loginLinkStartsAFreshRoot()
    {
        QPointer<ClaimManagementApp> old = m_window->root();
        m_screen->loginLink()->click();
        QVERIFY(m_window->root() != old.data());
        QVERIFY(qobject_cast<LoginScreen *>(m_window->root()->navigator().currentScreen()->findChild<LoginScreen *>()));
        QTRY_VERIFY(old.isNull());
    }
};

QTEST_MAIN(TestRegisterScreen)
#include "tst_register_screen.moc"
