/*
 * Runs the main window against a fake backend filled with the demo claim files, with an admin
 * session and a fixed clock. The test then steps through each line's home, claim page, intake form
 * and closed cases, and then the team and settings screens. After each screen's loads have been
 * answered, misnamed() walks every visible widget. It collects labels and buttons whose accessible
 * name differs from their shown text, and list entries whose spoken text leaves out one of their
 * label lines. initTestCase must run first, because every slot uses the window and the routes it
 * sets up.
 */
#include "app/claim_management_app.h"
#include "app/home_view.h"
#include "app/main_window.h"
#include "data/services/auth_service.h"
#include "data/services/real_time_appointment_notification_service.h"
#include "platform/clock.h"
#include "presentation/navigation/navigator.h"
#include "presentation/screens/shared/closed_cases_screen.h"
#include "presentation/screens/shared/line_home_screen.h"
#include "presentation/screens/shared/team_screen.h"
#include "presentation/ui_harness.h"
#include "presentation/widgets/grid/claims_grid_data_source.h"
#include "presentation/widgets/grid/claims_list.h"
#include "support/await.h"
#include "support/fake_backend.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

// Walks every screen, filled with the demo claims, and finds controls whose
// accessible name is not the text they show: a screen reader must hear the
// value a label shows ("2", "City Hospital"), not its title again.
namespace {

// Demo files are read from the source tree named by VELMO_TEST_SOURCE_DIR. A file that cannot be
// opened yields an empty Json, so initTestCase fails with its message instead of reading a null
// value.
Json demoFile(const char *name)
{
    QFile file(qEnvironmentVariable("VELMO_TEST_SOURCE_DIR") + QStringLiteral("/tools/local_backend/") +
               QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return Json();
    return Json::parse(file.readAll().toStdString(), nullptr, false);
}

// The claims of one line of the demo data that are open (or closed).
QByteArray claimsOf(const Json &demo, const char *line, bool open)
{
    Json list = Json::array();
    for (const Json &claim : demo.value(line, Json::array())) {
        // Claims without a case_open field count as closed, since the default is false.
        if (claim.value("case_open", false) == open)
            list.push_back(claim);
    }
    return dumpJson(list);
}

QByteArray allClaims(const Json &demo, bool open)
{
    Json list = Json::array();
    // Gathers the open (or closed) claims of the three lines into one array for the investigator
    // routes. Each line's bytes are parsed back because claimsOf returns serialised JSON.
    for (const char *line : {"health", "od", "mact"}) {
        for (const Json &claim : Json::parse(claimsOf(demo, line, open).toStdString()))
            list.push_back(claim);
    }
    return dumpJson(list);
}

QString shownText(const QLabel *label)
{
    QString text = label->text();
    // Rich text is reduced to what the user reads, so a label holding "<b>2</b>" is compared as
    // "2".
    if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
        QTextDocument document;
        document.setHtml(text);
        text = document.toPlainText();
    }
    return text;
}

QString shownText(const QAbstractButton *button)
{
    // Icon-only tool buttons show no text, so an empty result makes misnamed skip them.
    if (const auto *tool = qobject_cast<const QToolButton *>(button);
        tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
        return {};
    QString text = button->text();
    // A mnemonic's marker is not read.
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

QString describe(const QWidget *widget, const QString &shown)
{
    return QStringLiteral("%1 \"%2\" is named \"%3\"")
        .arg(QString::fromLatin1(widget->metaObject()->className()), shown, widget->accessibleName());
}

// Labels and buttons named otherwise than they read (a title with a buddy
// may be), and list entries whose spoken text leaves out a line they show.
QStringList misnamed(const QWidget *root)
{
    QStringList found;
    // Hidden widgets are skipped, and so are widgets with no accessible name, whose spoken name is
    // then taken from their text.
    for (const QWidget *widget : root->findChildren<QWidget *>()) {
        if (!widget->isVisible() || widget->accessibleName().isEmpty())
            continue;
        QString shown;
        if (const auto *label = qobject_cast<const QLabel *>(widget)) {
            // A label with a buddy may name the field it describes, so its title is allowed to
            // differ.
            if (label->buddy())
                continue;
            shown = shownText(label);
        } else if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
            shown = shownText(button);
        } else {
            continue;
        }
        // A control is reported only when it shows text and its name differs from that text.
        if (!shown.isEmpty() && widget->accessibleName() != shown)
            found.append(describe(widget, shown));
    }
    // Second pass: for every visible list whose rows are item widgets, each non-empty label line
    // inside the row must appear in the item's AccessibleTextRole text.
    for (const QListWidget *list : root->findChildren<QListWidget *>()) {
        if (!list->isVisible())
            continue;
        for (int row = 0; row < list->count(); ++row) {
            QListWidgetItem *item = list->item(row);
            const QWidget *entry = list->itemWidget(item);
            if (!entry)
                continue;
            const QString spoken = item->data(Qt::AccessibleTextRole).toString();
            for (const QLabel *label : entry->findChildren<QLabel *>()) {
                const QString line = shownText(label);
                // This is a substring test. For example, spoken text "C1, City Hospital, 2" passes
                // for the lines "City Hospital" and "2".
                if (!line.isEmpty() && !spoken.contains(line))
                    found.append(QStringLiteral("list entry \"%1\" leaves out \"%2\"").arg(spoken, line));
            }
        }
    }
    return found;
}

} // namespace

class TestAccessibleNames : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<MainWindow> m_window;

    Navigator &nav() const { return m_window->root()->navigator(); }
    // What the screen on top shows once its loads have had their answers.
    void settle() const { QTest::qWait(150); }
    void check(const QString &where)
    {
        // Searches the whole main window; screens stacked underneath are filtered out by the
        // isVisible test in misnamed.
        const QStringList found = misnamed(m_window.get());
        if (!found.isEmpty())
            QFAIL(qPrintable(where + QStringLiteral(":\n  ") + found.join(QStringLiteral("\n  "))));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        const Json demo = demoFile("demo_claims.json");
        const Json people = demoFile("demo_data.json");
        QVERIFY2(demo.is_object() && people.is_object(), "the demo data files are missing");
        m_backend = std::make_unique<FakeBackend>();
        // Each claim line is served under a path of the same name; the open and closed routes get
        // that line's claims split by case_open.
        const std::pair<const char *, const char *> lines[] = {{"health", "health"}, {"od", "od"}, {"mact", "mact"}};
        for (const auto &[line, path] : lines) {
            m_backend->onJson("GET", QStringLiteral("/api/fetch-open-") + QLatin1String(path), 200,
                              claimsOf(demo, line, true));
            m_backend->onJson("GET", QStringLiteral("/api/fetch-close-") + QLatin1String(path), 200,
                              claimsOf(demo, line, false));
        }
        m_backend->onJson("GET", "/api/fetch-all-investigators", 200,
                          dumpJson(people.value("investigators", Json::array())));
        // The investigator routes get the open or closed claims of all lines together.
        m_backend->onJson("GET", "/api/fetch-all-open-claims-by-investigator", 200, allClaims(demo, true));
        m_backend->onJson("GET", "/api/fetch-all-closed-claims-by-investigator", 200, allClaims(demo, false));
        m_backend->onJson("GET", "/api/get-appointments", 200, R"({"appointments":[]})");
        // The log routes for four lines answer with an empty array, including motor and tpp, which
        // have no demo claims of their own.
        for (const char *line : {"health", "motor", "mact", "tpp"})
            m_backend->onJson("GET", QStringLiteral("/api/logs/") + QLatin1String(line), 200, "[]");
        // Points BASE_URL at the fake backend and gives an appointment token before any service is
        // used.
        ui_harness::prepare(m_dir, QStringLiteral("BASE_URL=%1\nAPPOINTMENT_TOKEN=appt").arg(m_backend->baseUrl()));
        // Called after prepare has loaded the configuration that holds the fake backend's address.
        AuthService::resetBaseUrl();
        Auth user;
        user.username = QStringLiteral("admin");
        user.role = QStringLiteral("admin");
        AuthService::instance().setSessionForTesting(user, QStringLiteral("tok"));
        // A fixed clock keeps date-dependent text the same from run to run.
        Clock::setNowForTesting([] { return QDateTime(QDate(2026, 12, 14), QTime(11, 0)); });
        m_window = std::make_unique<MainWindow>();
        m_window->resize(1600, 1000);
        m_window->show();
        // The window must be exposed, because misnamed only checks visible widgets.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanupTestCase()
    {
        // The notification service is disposed before the window is destroyed. A short wait lets
        // queued events run while the fake backend still exists; only then are the backend, clock,
        // session and service reset.
        RealTimeAppointmentNotificationService::instance().dispose();
        m_window.reset();
        QTest::qWait(50);
        m_backend.reset();
        Clock::reset();
        AuthService::instance().setSessionForTesting(std::nullopt, std::nullopt);
        RealTimeAppointmentNotificationService::resetInstanceForTesting();
    }

    // Each line: its home, an open claim's page and the intake form.
    void lineScreens_data()
    {
        QTest::addColumn<QString>("home");
        QTest::newRow("health") << "/health_home";
        QTest::newRow("motor") << "/motor_home";
        QTest::newRow("tpp") << "/tpp_home";
    }
    void lineScreens()
    {
        QFETCH(QString, home);
        m_window->root()->homeView()->showHome(home);
        // The cast fails, and the test stops, if showHome did not put a line home screen on top.
        auto *screen = qobject_cast<LineHomeScreen *>(m_window->root()->homeView()->currentScreen());
        QVERIFY(screen);
        ClaimsList *list = screen->claimsList();
        // Waits until the claims have arrived, so that the check sees filled rows rather than an
        // empty list.
        QTRY_VERIFY(list->dataSource()->rowCount() > 0);
        settle();
        check(home);

        // The screen on top is remembered so that each pop can be confirmed to return to it.
        QWidget *shown = nav().currentScreen();
        list->openDetails(0);
        QTRY_VERIFY(nav().currentScreen() != shown);
        settle();
        check(home + QStringLiteral(" claim page"));
        nav().pop();
        QTRY_COMPARE(nav().currentScreen(), shown);

        // The add-claim button is waited for, since it is only clicked once it is visible.
        QTRY_VERIFY(screen->addClaimButton() && screen->addClaimButton()->isVisible());
        screen->addClaimButton()->click();
        QTRY_VERIFY(nav().currentScreen() != shown);
        settle();
        check(home + QStringLiteral(" intake form"));
        nav().pop();
        QTRY_COMPARE(nav().currentScreen(), shown);
    }

    // Each line's closed cases and a closed claim's page.
    void closedScreens_data()
    {
        QTest::addColumn<QString>("closed");
        QTest::newRow("health") << "/health_closed_cases";
        QTest::newRow("motor") << "/motor_closed_cases";
        QTest::newRow("tpp") << "/tpp_closed_cases";
    }
    void closedScreens()
    {
        QFETCH(QString, closed);
        // pushNamed returns the pushed screen; the cast checks that the route opens a closed-cases
        // screen.
        auto *closedCases = qobject_cast<ClosedCasesScreen *>(nav().pushNamed(closed));
        QVERIFY(closedCases);
        QTRY_VERIFY(closedCases->dataSource()->rowCount() > 0);
        settle();
        check(closed);
        closedCases->openDetails(0);
        QTRY_VERIFY(nav().currentScreen() != closedCases);
        settle();
        check(closed + QStringLiteral(" claim page"));
        nav().pop();
        // The cast makes both sides of QTRY_COMPARE the same pointer type.
        QTRY_COMPARE(nav().currentScreen(), static_cast<QWidget *>(closedCases));
        // The second pop removes the closed-cases screen, so the next data row starts from the
        // same place.
        nav().pop();
    }

    void teamAndSettings()
    {
        // The team screen is opened for the health line.
        auto *team = qobject_cast<TeamScreen *>(nav().pushNamed(QStringLiteral("/team"), {{"isHealth", true}}));
        QVERIFY(team);
        QTRY_VERIFY(team->investigatorList()->count() > 0);
        QVERIFY(!team->investigators().isEmpty());
        // Blocks until the investigator is selected, so that their details are shown when checked.
        awaitTask(team->selectInvestigator(team->investigators().first()));
        settle();
        check(QStringLiteral("team"));
        nav().pop();

        QVERIFY(nav().pushNamed(QStringLiteral("/settings")));
        settle();
        check(QStringLiteral("settings"));
        nav().pop();
    }
};

QTEST_MAIN(TestAccessibleNames)
#include "tst_accessible_names.moc"
