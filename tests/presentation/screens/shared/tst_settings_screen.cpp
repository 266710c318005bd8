/*
 * Exercises the settings screen inside a real main window backed by a fake HTTP backend. It covers
 * the user info panel and version label, password validation and change outcomes, and sign-out
 * tearing down pollers, preferences and the root. It also covers the update panel's feed check,
 * skip, download and checksum handling. A second temporary directory serves as the downloads
 * folder for the whole run, and a port that refuses connections gives an unreachable address. Each
 * test starts from an empty update feed, a manager tpp session, no skipped version and a 0.05
 * interval scale, then builds a window; feed parsing and version comparison are also checked
 * directly without the UI.
 */
#include "core/constants/app_info.h"
#include "app/claim_management_app.h"
#include "app/home_view.h"
#include "app/main_window.h"
#include "presentation/navigation/navigator.h"
#include "data/services/auth_service.h"
#include "data/services/real_time_appointment_notification_service.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/preferences.h"
#include "platform/update_feed.h"
#include "presentation/cubits/auth/auth_cubit.h"
#include "presentation/cubits/claim_logs/logs_bloc.h"
#include "presentation/cubits/state_holders.h"
#include "presentation/screens/auth/login_screen.h"
#include "presentation/screens/shared/settings_screen.h"
#include "presentation/ui_harness.h"
#include "presentation/overlay/overlay_host.h"
#include "presentation/widgets/common/progress_ring.h"
#include "presentation/shell/shared_layout.h"
#include "presentation/widgets/common/text_field.h"
#include "presentation/shell/update_panel.h"
#include "presentation/shell/app_side_bar.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/log_capture.h"
#include "support/refusing_port.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace {

// Fills every field the info panel shows, so each label has a distinct value to compare.
Auth user(const QString &role)
{
    Auth u;
    u.username = QStringLiteral("asha");
    u.full_name = QStringLiteral("Asha Rao");
    u.email = QStringLiteral("asha@example.com");
    u.role = role;
    return u;
}

// Hex SHA-256 of the bytes, matching the form of the feed's sha256 field; used to build matching
// and non-matching digests.
QString sha(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace

class TestSettingsScreen : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Handed to the folders singleton once in initTestCase, so every download in the run lands
    // here.
    QTemporaryDir m_downloads;
    std::unique_ptr<FakeBackend> m_backend;
    // Gives an address whose connections are refused, for unreachable-feed cases.
    RefusingPort m_refusing;
    std::unique_ptr<MainWindow> m_window;

    Navigator &nav() const { return m_window->root()->navigator(); }
    QString barText() const
    {
        const MessageBarWidget *bar = m_window->overlayHost()->currentMessageBar();
        return bar ? bar->text() : QString();
    }
    // Pushes the settings route with the given arguments and processes pending events once so the
    // screen is set up before checks. It defaults to the TPP line and returns null if the pushed
    // widget is not a settings screen.
    SettingsScreen *openSettings(const QVariantMap &args = {{"isTPP", true}})
    {
        auto *screen = qobject_cast<SettingsScreen *>(nav().pushNamed(QStringLiteral("/settings"), args));
        QCoreApplication::processEvents();
        return screen;
    }
    // One feed entry with version, url, sha256 and notes as strings; the parsing test then breaks
    // one field at a time.
    static Json entry(const QString &version, const QString &url, const QString &digest, const QString &notes = {})
    {
        Json e = Json::object();
        e["version"] = toUtf8(version);
        e["url"] = toUtf8(url);
        e["sha256"] = toUtf8(digest);
        e["notes"] = toUtf8(notes);
        return e;
    }
    // A feed with an older 0.9.0 entry, the offered version pointing at the backend's downloads
    // path with notes, and an entry holding only a version; the offer tests show the incomplete
    // entry does not stop the good ones.
    QByteArray feed(const QString &version, const QString &digest, const QString &file = QStringLiteral("velmo-setup.exe"))
    {
        Json versions = Json::array();
        versions.push_back(entry(QStringLiteral("0.9.0"), m_backend->baseUrl() + QStringLiteral("/old.exe"), digest));
        versions.push_back(entry(version, m_backend->baseUrl() + QStringLiteral("/downloads/") + file, digest,
                                 QStringLiteral("Faster claim lists")));
        Json broken = Json::object();
        broken["version"] = "broken";
        versions.push_back(broken);
        Json doc = Json::object();
        doc["versions"] = versions;
        return dumpJson(doc);
    }
    // Writes the harness environment with the backend as base URL and the feed under its updates
    // path, followed by any extra lines.
    void prepare(const QString &extraEnv = {})
    {
        ui_harness::prepare(m_dir, QStringLiteral("BASE_URL=%1\nUPDATE_FEED_URL=%1/updates/app-archive.json\n%2")
                                       .arg(m_backend->baseUrl(), extraEnv));
    }

private Q_SLOTS:
    void initTestCase()
    {
        ui_harness::prepare(m_dir);
        // The downloads folder is fixed once for the run through the folders singleton, so
        // downloads never touch the user's real folder.
        Folders::setInstance(std::make_unique<FixedFolders>(m_downloads.path()));
    }
    void init()
    {
        m_backend = std::make_unique<FakeBackend>();
        // An empty feed by default means no test sees an offer unless it registers its own feed.
        m_backend->onJson("GET", "/updates/app-archive.json", 200, "{\"versions\":[]}");
        prepare();
        AuthService::resetBaseUrl();
        AuthService::instance().setSessionForTesting(user(QStringLiteral("manager tpp")), QStringLiteral("tok"));
        // Clears any skipped version so an offer skipped in one test cannot hide offers in the
        // next.
        Preferences::instance().remove(QStringLiteral("skipped_update_version"));
        Clock::setIntervalScaleForTesting(0.05);
        m_window = std::make_unique<MainWindow>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup()
    {
        // Window before backend, so nothing the window still holds outlives the server it talks
        // to.
        m_window.reset();
        m_backend.reset();
        Clock::reset();
        AuthService::instance().setSessionForTesting(std::nullopt, std::nullopt);
        // The appointment poller is a singleton and is reset so its claim ids and state do not
        // leak into the next test.
        RealTimeAppointmentNotificationService::resetInstanceForTesting();
    }

    void showsTheUserTheFrameAndTheVersion()
    {
        SettingsScreen *screen = openSettings({{"isHealth", true}});
        QVERIFY(screen);
        // The labels carry padding spaces and must be matched exactly.
        QCOMPARE(screen->infoValue(QStringLiteral("Username   ")), QStringLiteral("asha"));
        QCOMPARE(screen->infoValue(QStringLiteral("Full Name   ")), QStringLiteral("Asha Rao"));
        QCOMPARE(screen->infoValue(QStringLiteral("Role            ")), QStringLiteral("manager tpp"));
        QCOMPARE(screen->infoValue(QStringLiteral("Email          ")), QStringLiteral("asha@example.com"));
        QCOMPARE(screen->versionText(), QStringLiteral("App Version: ") + AppInfo::version());
        QCOMPARE(AppInfo::version(), QStringLiteral("1.0.0"));
        QCOMPARE(screen->frame()->title(), QStringLiteral("Settings"));
        QVERIFY(screen->isHealth() && !screen->isMotor());
        // The side bar marks Settings as the active item.
        QVERIFY(screen->frame()->sideBar()->settingsItem()->isActive());

        // With the session cleared, every info value falls back to N/A.
        AuthService::instance().setSessionForTesting(std::nullopt, std::nullopt);
        SettingsScreen *signedOut = openSettings();
        for (const QString &label : {QStringLiteral("Username   "), QStringLiteral("Full Name   "),
                                     QStringLiteral("Role            "), QStringLiteral("Email          ")})
            QCOMPARE(signedOut->infoValue(label), QStringLiteral("N/A"));
    }

    void passwordChecks_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QStringList>("errors"); // current, new, confirm
        // Errors are given in field order, with empty meaning none. All-empty input gives Required
        // for the current password but a length error for the new one, and no mismatch, since both
        // new fields are equal.
        QTest::newRow("all empty") << "" << "" << "" << QStringList{"Required", "Min 6 chars", ""};
        QTest::newRow("five chars") << "old" << "abcde" << "abcde" << QStringList{"", "Min 6 chars", ""};
        QTest::newRow("six chars pass") << "old" << "abcdef" << "abcdef" << QStringList{"", "", ""};
        QTest::newRow("mismatch") << "old" << "abcdef" << "abcdeg" << QStringList{"", "", "Mismatch"};
    }
    void passwordChecks()
    {
        QFETCH(QString, current);
        QFETCH(QString, fresh);
        QFETCH(QString, confirm);
        QFETCH(QStringList, errors);
        // A success answer is registered so valid rows can complete; invalid rows must never reach
        // it.
        m_backend->onJson("PUT", "/change-password", 200, "{\"success\":true}");
        SettingsScreen *screen = openSettings();
        QTest::keyClicks(screen->currentPasswordField()->edit(), current);
        QTest::keyClicks(screen->newPasswordField()->edit(), fresh);
        QTest::keyClicks(screen->confirmPasswordField()->edit(), confirm);
        screen->changePasswordButton()->click();
        QStringList shown;
        for (TextField *f : {screen->currentPasswordField(), screen->newPasswordField(), screen->confirmPasswordField()})
            shown << f->error().value_or(QString());
        QCOMPARE(shown, errors);
        // A row is valid only when every expected error is empty.
        const bool valid = errors.join(QString()).isEmpty();
        if (valid)
            QTRY_COMPARE(m_backend->requestsTo("PUT", "/change-password").size(), 1);
        // Gives any late request from an invalid row time to arrive before the final count.
        QTest::qWait(50);
        QCOMPARE(m_backend->requestsTo("PUT", "/change-password").size(), valid ? 1 : 0);
    }

    void passwordChangeOutcomes()
    {
        FakeBackend::Response ok = FakeBackend::Response::json(200, "{\"success\":true}");
        // The first answer is delayed 150 ms so the busy state can be seen right after the click;
        // the queued second answer refuses the change.
        ok.delay = std::chrono::milliseconds(150);
        m_backend->queue("PUT", "/change-password", ok);
        m_backend->queue("PUT", "/change-password", FakeBackend::Response::json(200, "{\"success\":false}"));
        SettingsScreen *screen = openSettings();
        auto enter = [screen](const QString &current, const QString &fresh) {
            QTest::keyClicks(screen->currentPasswordField()->edit(), current);
            QTest::keyClicks(screen->newPasswordField()->edit(), fresh);
            QTest::keyClicks(screen->confirmPasswordField()->edit(), fresh);
            screen->changePasswordButton()->click();
        };
        enter(QStringLiteral("old pw"), QStringLiteral("new&pw 1"));
        QVERIFY(screen->changePasswordButton()->isBusy());
        QVERIFY(!screen->changePasswordButton()->isEnabled());
        QTRY_VERIFY(screen->successLabel()->isVisible());
        QCOMPARE(screen->successLabel()->text(), QStringLiteral("Password updated successfully"));
        // A successful change clears all three fields.
        QVERIFY(screen->currentPasswordField()->text().isEmpty() && screen->newPasswordField()->text().isEmpty() &&
                screen->confirmPasswordField()->text().isEmpty());
        // value(0) yields a default request when none was sent, so the checks below fail rather
        // than crash.
        const FakeBackend::Request sent = m_backend->requestsTo("PUT", "/change-password").value(0);
        // The credentials go as query parameters, and the space and & in the new password arrive
        // exactly as typed.
        QCOMPARE(sent.queryValue("username"), std::optional<QString>(QStringLiteral("asha")));
        QCOMPARE(sent.queryValue("old_password"), std::optional<QString>(QStringLiteral("old pw")));
        QCOMPARE(sent.queryValue("new_password"), std::optional<QString>(QStringLiteral("new&pw 1")));

        // Submitting again first removes the green text; a refusal shows red
        // and keeps what was typed.
        enter(QStringLiteral("old pw"), QStringLiteral("another1"));
        QVERIFY(!screen->successLabel()->isVisible());
        QTRY_VERIFY(screen->errorLabel()->isVisible());
        QCOMPARE(screen->errorLabel()->text(), QStringLiteral("Failed to update password. Please try again."));
        QCOMPARE(screen->newPasswordField()->text(), QStringLiteral("another1"));
        QVERIFY(screen->changePasswordButton()->isEnabled());
    }

    void signOutStopsThePollersClearsTheKeysAndShowsAFreshSignIn()
    {
        m_backend->onJson("GET", "/api/logs/mact", 200, "[]");
        Preferences &prefs = Preferences::instance();
        // Seeds the keys that sign-out must remove.
        for (const QString &key : {QStringLiteral("user_id"), QStringLiteral("username"), QStringLiteral("phone"),
                                   QStringLiteral("full_name")})
            prefs.setString(key, QStringLiteral("x"));
        // Guarded pointers turn null when their objects are deleted, which lets the test see the
        // old root and its holders go away.
        QPointer<ClaimManagementApp> oldRoot = m_window->root();
        QPointer<LogsBloc> logs = &oldRoot->holders().get<LogsBloc>();
        // Starts the logs bloc polling the tpp line, so sign-out has a running poll to stop.
        logs->init(ClaimTypes::tpp);
        QVERIFY(logs->pollingLine().has_value());
        RealTimeAppointmentNotificationService::instance().tppClaimIds = {QStringLiteral("TPP-1")};

        SettingsScreen *screen = openSettings();
        screen->logoutButton()->click();
        // The bloc still exists right after the click but no longer polls any line.
        QVERIFY(logs && !logs->pollingLine().has_value());
        QVERIFY(RealTimeAppointmentNotificationService::instance().tppClaimIds.isEmpty());
        QVERIFY(!RealTimeAppointmentNotificationService::instance().isPolling());
        QVERIFY(!AuthService::instance().user());
        QVERIFY(!AuthService::currentToken());
        for (const QString &key : {QStringLiteral("user_id"), QStringLiteral("username"), QStringLiteral("phone"),
                                   QStringLiteral("full_name")})
            QVERIFY(!prefs.contains(key));
        // Sign-out installs a new root at once; the old one is deleted later, which the QTRY on
        // the guarded pointer waits for.
        QVERIFY(m_window->root() != oldRoot.data());
        QVERIFY(qobject_cast<LoginScreen *>(m_window->root()->homeView()->currentScreen()));
        QTRY_VERIFY(oldRoot.isNull());

        // Signing in again uses new holders and lands on the role's home.
        m_backend->onJson("POST", "/api/login", 200,
                          "{\"success\":true,\"token\":\"t2\",\"user\":{\"_id\":\"1\",\"username\":\"asha\",\"role\":\"manager tpp\"}}");
        LoginScreen *login = qobject_cast<LoginScreen *>(m_window->root()->homeView()->currentScreen());
        QTest::keyClicks(login->usernameField()->edit(), QStringLiteral("asha"));
        QTest::keyClicks(login->passwordField()->edit(), QStringLiteral("pw"));
        login->loginButton()->click();
        // Matched by class name on the new root's home view.
        QTRY_COMPARE(QString::fromLatin1(m_window->root()->homeView()->currentScreen()->metaObject()->className()),
                     QStringLiteral("TPPHomeScreen"));
    }

    void updateOfferCanBeSkippedAndIsRemembered()
    {
        // The 64-character digest only has to have a valid form, since nothing is downloaded in
        // this test.
        m_backend->onJson("GET", "/updates/app-archive.json", 200, feed(QStringLiteral("1.2.0"), QString(64, QLatin1Char('a'))));
        SettingsScreen *screen = openSettings();
        UpdatePanel *panel = screen->updatePanel();
        QTRY_COMPARE(panel->phase(), UpdatePanel::Phase::offered);
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->offer()->version, QStringLiteral("1.2.0"));
        QCOMPARE(panel->offer()->notes, QStringLiteral("Faster claim lists"));
        panel->skipButton()->click();
        QVERIFY(!panel->isVisible());
        // Skipping hides the panel and stores the offered version as skipped.
        QCOMPARE(UpdateFeed::skippedVersion(), QStringLiteral("1.2.0"));

        SettingsScreen *again = openSettings();
        // Gives any check started by opening the screen time to finish; the skipped version must
        // not be offered again.
        QTest::qWait(200);
        QCOMPARE(again->updatePanel()->phase(), UpdatePanel::Phase::empty);
        QVERIFY(!again->updatePanel()->isVisible());
        // A manual check that finds only the skipped version reports that the app is up to date.
        again->checkUpdatesButton()->click();
        QTRY_COMPARE(barText(), QStringLiteral("You are using the latest version."));
    }

    void downloadIsVerifiedBeforeItIsKept_data()
    {
        QTest::addColumn<bool>("matches");
        QTest::newRow("checksum matches") << true;
        QTest::newRow("checksum differs") << false;
    }
    void downloadIsVerifiedBeforeItIsKept()
    {
        QFETCH(bool, matches);
        // A 300000-byte body, large enough for the download phase and progress bar to be observed.
        const QByteArray installer(300000, 'v');
        FakeBackend::Response file;
        file.status = 200;
        file.body = installer;
        file.contentType = "application/octet-stream";
        m_backend->on("GET", "/downloads/velmo-setup.exe", file);
        // The feed's digest either matches the body or belongs to other bytes, choosing between
        // the verified and failed paths.
        const QString digest = matches ? sha(installer) : sha("something else");
        m_backend->onJson("GET", "/updates/app-archive.json", 200, feed(QStringLiteral("2.0.0"), digest));
        SettingsScreen *screen = openSettings();
        UpdatePanel *panel = screen->updatePanel();
        QString opened;
        // The folder opener is replaced so the test records the folder instead of launching a file
        // browser.
        panel->setFolderOpener([&opened](const QString &folder) { opened = folder; });
        QTRY_COMPARE(panel->phase(), UpdatePanel::Phase::offered);
        panel->downloadButton()->click();
        // The panel enters the downloading phase synchronously on the click.
        QCOMPARE(panel->phase(), UpdatePanel::Phase::downloading);
        QVERIFY(panel->progressBar()->isVisible());
        QTRY_VERIFY(panel->phase() != UpdatePanel::Phase::downloading);
        const QString target = QDir(m_downloads.path()).filePath(QStringLiteral("velmo-setup.exe"));
        if (matches) {
            QCOMPARE(panel->phase(), UpdatePanel::Phase::verified);
            QCOMPARE(panel->downloadedFile(), target);
            QFile saved(target);
            QVERIFY(saved.open(QIODevice::ReadOnly));
            QCOMPARE(saved.readAll(), installer);
            // Never made runnable by us.
            QVERIFY(!(QFile::permissions(target) & (QFileDevice::ExeOwner | QFileDevice::ExeUser)));
            panel->showFolderButton()->click();
            QCOMPARE(opened, m_downloads.path());
            // Removed so the next row does not find a leftover file at the target.
            QFile::remove(target);
        } else {
            QCOMPARE(panel->phase(), UpdatePanel::Phase::failed);
            QCOMPARE(panel->statusText(), QStringLiteral("The downloaded file did not match its checksum and was deleted."));
            // On a mismatch the file is deleted and the download button is offered again.
            QVERIFY(!QFile::exists(target));
            QVERIFY(panel->downloadButton()->isVisible());
        }
    }

    void feedParsingIsStrictPerEntry()
    {
        const QString good(64, QLatin1Char('b'));
        Json versions = Json::array();
        // Only the first two entries survive: a file URL, a non-digest sha256, a numeric version
        // and a bare number are each rejected, giving two entries.
        versions.push_back(entry(QStringLiteral("1.10.0"), QStringLiteral("https://u/a.exe"), good));
        versions.push_back(entry(QStringLiteral("1.9.9"), QStringLiteral("https://u/b.exe"), good, QStringLiteral("n")));
        versions.push_back(entry(QStringLiteral("2.0.0"), QStringLiteral("file:///etc/passwd"), good));
        versions.push_back(entry(QStringLiteral("3.0.0"), QStringLiteral("https://u/c.exe"), QStringLiteral("short")));
        Json numeric = entry(QStringLiteral("x"), QStringLiteral("https://u/d.exe"), good);
        numeric["version"] = 7;
        versions.push_back(numeric);
        versions.push_back(12);
        Json document = Json::object();
        document["versions"] = versions;
        const QByteArray doc = dumpJson(document);
        const QList<UpdateEntry> entries = UpdateFeed::parse(doc);
        QCOMPARE(entries.size(), 2);
        // 1.10.0 is newer than 1.9.9 because parts compare as numbers, not as text; nothing is
        // newer than 1.10.0 itself.
        QCOMPARE(UpdateFeed::newestAfter(entries, QStringLiteral("1.0.0"))->version, QStringLiteral("1.10.0"));
        QVERIFY(!UpdateFeed::newestAfter(entries, QStringLiteral("1.10.0")));
        // A missing part counts as zero, so 1.2 equals 1.2.0.
        QCOMPARE(UpdateFeed::compareVersions(QStringLiteral("1.2"), QStringLiteral("1.2.0")), 0);
        QCOMPARE(UpdateFeed::compareVersions(QStringLiteral("1.10.0"), QStringLiteral("1.9.2")), 1);
        // A document that is not an object, or that is not JSON at all, raises a FormatException
        // instead of giving an empty list.
        QVERIFY(VELMO_ERROR_TEXT(UpdateFeed::parse("[]")).startsWith(QStringLiteral("FormatException")));
        QVERIFY(VELMO_ERROR_TEXT(UpdateFeed::parse("nope")).startsWith(QStringLiteral("FormatException")));

        // Plain http only where the feed itself is the local backend.
        Json plain = Json::object();
        plain["versions"] = Json::array({entry(QStringLiteral("1.0.1"), QStringLiteral("http://u/e.exe"), good)});
        QCOMPARE(UpdateFeed::parse(dumpJson(plain)).size(), 0);
        // The second argument allows plain http entries, so the same document then yields one
        // entry.
        QCOMPARE(UpdateFeed::parse(dumpJson(plain), true).size(), 1);
        // Fetching a feed whose own address is plain http fails before any request with an
        // explicit message.
        QCOMPARE(VELMO_ERROR_TEXT(awaitTask(UpdateFeed::fetch(QStringLiteral("http://updates.example.test/updates/app-archive.json")))),
                 QStringLiteral("Exception: The update feed must be an https address"));
        // An unreachable feed's error does not carry its address.
        const QString unreachable = VELMO_ERROR_TEXT(
            awaitTask(UpdateFeed::fetch(m_refusing.baseUrl() + QStringLiteral("/updates/app-archive.json"))));
        QVERIFY2(unreachable.startsWith(QLatin1String("SocketException")), qPrintable(unreachable));
        QVERIFY2(!unreachable.contains(QLatin1String("127.0.0.1")), qPrintable(unreachable));
    }

    // A feed that could not be reached is told apart from one that answered
    // with something that is not a feed; either leaves the panel empty.
    void failedCheckSaysWhy_data()
    {
        QTest::addColumn<QString>("feed");
        QTest::addColumn<QString>("told");
        QTest::newRow("refused") << "refused" << "The update server could not be reached.";
        QTest::newRow("not found")
            << "404" << "The update server answered, but gave no update information (HTTP 404).";
        QTest::newRow("web page instead of a feed") << "html" << "The update server's answer could not be read.";
        QTest::newRow("not configured") << "none" << "Update checks are not configured (UPDATE_FEED_URL).";
    }
    void failedCheckSaysWhy()
    {
        QFETCH(QString, feed);
        QFETCH(QString, told);
        // The refused row points the feed at the refusing port while the base URL stays on the
        // backend.
        if (feed == QLatin1String("refused")) {
            ui_harness::prepare(m_dir, QStringLiteral("BASE_URL=%1\nUPDATE_FEED_URL=%2/updates/app-archive.json")
                                           .arg(m_backend->baseUrl(), m_refusing.baseUrl()));
        } else if (feed == QLatin1String("none")) {
            // Without UPDATE_FEED_URL in the environment, the check reports that updates are not
            // configured.
            ui_harness::prepare(m_dir, QStringLiteral("BASE_URL=") + m_backend->baseUrl());
        } else {
            // An HTML page is served where the feed should be, either with status 200 or turned
            // into a 404 response.
            FakeBackend::Response answer = FakeBackend::Response::json(200, "<html><body>Welcome</body></html>");
            answer.contentType = "text/html";
            if (feed == QLatin1String("404")) {
                answer.status = 404;
                answer.body = "<html><body>Not Found</body></html>";
            }
            m_backend->on("GET", "/updates/app-archive.json", answer);
        }
        SettingsScreen *screen = openSettings();
        screen->checkUpdatesButton()->click();
        QTRY_COMPARE(barText(), told);
        // Every failure leaves the update panel hidden.
        QVERIFY(!screen->updatePanel()->isVisible());
    }
};

// Creates the application object and runs every private slot of the fixture as a test.
QTEST_MAIN(TestSettingsScreen)
#include "tst_settings_screen.moc"
