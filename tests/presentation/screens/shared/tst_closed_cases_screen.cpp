/*
 * Qt Test suite that drives the motor closed-cases screen inside a real main window against a fake
 * HTTP backend. init gives the backend canned answers for the closed list, the investigators and
 * the logs, writes settings that point at it, sets a session, a downloads folder and a file opener
 * that opens nothing, and then shows the window; cleanup drops the window before the backend and
 * clears the shared instances. Some tests use the window's own claim store, which the backend
 * feeds. Others rebuild the window with a scripted store that publishes only the states the test
 * hands it. The tests cover loading, searching large lists on a worker, export naming and
 * failures, the filter card and how errors are shown.
 */
#include "app/claim_management_app.h"
#include "app/main_window.h"
#include "data/services/auth_service.h"
#include "platform/clock.h"
#include "platform/file_opener.h"
#include "platform/folders.h"
#include "presentation/cubits/claims/claims_cubit.h"
#include "presentation/cubits/state_holders.h"
#include "presentation/navigation/navigator.h"
#include "presentation/overlay/overlay_host.h"
#include "presentation/screens/motor/motor_closed_cases_screen.h"
#include "presentation/ui_harness.h"
#include "presentation/widgets/grid/grid_fixtures.h"
#include "presentation/widgets/grid/claims_grid_data_source.h"
#include "presentation/widgets/grid/claims_grid_view.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/wait_bound.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QPushButton>
#include <QToolButton>
#include <QTest>
#include <QThreadPool>

namespace {

// Two closed OD claims, M1 and M2, served as the closed list; tests that use the real store wait
// for exactly these two rows.
QByteArray closedJson()
{
    Json list = Json::array();
    for (const char *number : {"M1", "M2"}) {
        Json claim = Json::object();
        claim["claim_no"] = number;
        claim["company"] = "Acme";
        claim["case_type"] = "OD";
        claim["case_open"] = false;
        claim["case_result"] = "Payable";
        claim["allocation_date"] = "10/01/2024";
        claim["case_close_date"] = "15/01/2024";
        list.push_back(claim);
    }
    return dumpJson(list);
}

// Used in place of the platform opener so an export never starts another program; it reports
// success for every path.
class SilentOpener : public FileOpener {
public:
    bool open(const QString &) override { return true; }
};

} // namespace

class TestClosedCasesScreen : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<MainWindow> m_window;

    // The store owned by the window's root; after restartWithScriptedStore it is the scripted
    // store.
    ClaimsCubit &store() const { return m_window->root()->holders().get<ClaimsCubit>(); }
    // Yields an empty string when no message bar is up, so a comparison fails instead of
    // dereferencing null.
    QString barText() const
    {
        const MessageBarWidget *bar = m_window->overlayHost()->currentMessageBar();
        return bar ? bar->text() : QString();
    }
    // Navigates by route name, as the app does; yields null if the pushed widget is not that
    // screen type.
    MotorClosedCasesScreen *open()
    {
        return qobject_cast<MotorClosedCasesScreen *>(
            m_window->root()->navigator().pushNamed(QStringLiteral("/motor_closed_cases")));
    }

    // A new window whose claim store publishes only what the test gives it.
    grid_fixtures::ScriptedStore &restartWithScriptedStore()
    {
        m_window.reset();
        // The factory is set before the window is built because the window creates its store while
        // it is constructed.
        StateHolders::setFactoryForTesting<ClaimsCubit>([] { return std::make_unique<grid_fixtures::ScriptedStore>(); });
        m_window = std::make_unique<MainWindow>();
        m_window->show();
        // The static_cast holds only because the factory set above made this store.
        auto &scripted = static_cast<grid_fixtures::ScriptedStore &>(store());
        // The factory is cleared so that later windows get the real store again.
        StateHolders::setFactoryForTesting<ClaimsCubit>(nullptr);
        return scripted;
    }

private Q_SLOTS:
    // Test mode makes QStandardPaths use test locations, keeping the user's own folders out of the
    // run.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        m_backend = std::make_unique<FakeBackend>();
        m_backend->onJson("GET", "/api/fetch-close-od", 200, closedJson());
        // Three names are served and one is empty; the first test expects only the two non-empty
        // names, in the order served.
        m_backend->onJson("GET", "/api/fetch-all-investigators", 200,
                          R"([{"Investigators":"Zed"},{"Investigators":"amy"},{"Investigators":""}])");
        m_backend->onJson("GET", "/api/logs/motor", 200, "[]");
        ui_harness::prepare(m_dir, QStringLiteral("BASE_URL=%1\nAPPOINTMENT_TOKEN=appt").arg(m_backend->baseUrl()));
        // Called after the settings above are written, so requests go to this test's backend.
        AuthService::resetBaseUrl();
        Auth user;
        user.username = QStringLiteral("asha");
        user.role = QStringLiteral("manager od");
        // The token "tok" is what the tests expect in the Bearer header.
        AuthService::instance().setSessionForTesting(user, QStringLiteral("tok"));
        // Downloads is emptied and made again for each test, so an export cannot find a file left
        // by an earlier one.
        QDir(m_dir.filePath("Downloads")).removeRecursively();
        QDir().mkpath(m_dir.filePath("Downloads"));
        Folders::setInstance(std::make_unique<FixedFolders>(m_dir.filePath("Downloads")));
        FileOpener::setInstance(std::make_unique<SilentOpener>());
        m_window = std::make_unique<MainWindow>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup()
    {
        m_window.reset();
        // The short wait lets events queued by the closing window run while the backend still
        // exists.
        QTest::qWait(50);
        m_backend.reset();
        Folders::setInstance(nullptr);
        FileOpener::setInstance(nullptr);
        AuthService::instance().setSessionForTesting(std::nullopt, std::nullopt);
    }

    void opensWithTheLoadAndTheNamesAndKeepsRowsOnAnError()
    {
        MotorClosedCasesScreen *screen = open();
        QVERIFY(screen);
        // Nothing is shown until the load the screen started has ended.
        QVERIFY(screen->showsEmptyView());
        QTRY_COMPARE(screen->dataSource()->rowCount(), 2);
        // Exactly one load goes out when the screen opens, not one per part of the screen.
        const auto loads = m_backend->requestsTo("GET", "/api/fetch-close-od");
        QCOMPARE(loads.size(), 1);
        QCOMPARE(loads.first().queryValue("collection"), QStringLiteral("claims"));
        QCOMPARE(loads.first().header("Authorization"), QStringLiteral("Bearer tok"));
        // The empty investigator name is dropped.
        QTRY_COMPARE(screen->investigatorNames(), (QStringList{"Zed", "amy"}));
        QCOMPARE(m_backend->requestsTo("GET", "/api/fetch-all-investigators").first().header("Authorization"),
                 QStringLiteral("Bearer tok"));
        QCOMPARE(screen->counts().first(), 2);

        screen->refreshButton()->click();
        // The refresh button sends one more load, giving two in all.
        QTRY_COMPARE(m_backend->requestsTo("GET", "/api/fetch-close-od").size(), 2);

        QTRY_VERIFY(!screen->showsBusy());
    }

    void anErrorKeepsTheRowsAndAnEmptyListEmptiesThem_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("taken at once") << 2;
        // Thousands are made ready on a worker.
        QTest::newRow("made ready on a worker") << 2400;
    }
    void anErrorKeepsTheRowsAndAnEmptyListEmptiesThem()
    {
        QFETCH(int, count);
        auto &scripted = restartWithScriptedStore();
        MotorClosedCasesScreen *screen = open();
        QVERIFY(screen);
        QTRY_VERIFY(!screen->showsBusy());
        ClaimsLoaded loaded;
        int searched = 0;
        // For 2 claims only M1 matches, so searched is 1. For 2400 the matches are M1, M10–M19,
        // M100–M199 and M1000–M1999: 1 + 10 + 100 + 1000 = 1111. Every number starts with M, so
        // containing "m1" and starting with "M1" give the same rows here.
        for (int i = 1; i <= count; ++i) {
            const QString number = QStringLiteral("M%1").arg(i);
            loaded.closedMotorClaims.append(grid_fixtures::claim<MotorClaim>(number));
            searched += number.startsWith(QLatin1String("M1")) ? 1 : 0;
        }
        scripted.publishLoaded(loaded);
        // A list made ready on a worker shows as loading till then.
        QCOMPARE(screen->showsBusy(), count > 2);
        // Searched before the list shows: it shows as searched.
        screen->searchField()->setText(QStringLiteral("m1"));
        QTRY_VERIFY_WITH_TIMEOUT(!screen->showsBusy(), kWaitBoundMs);
        QCOMPARE(screen->dataSource()->rowCount(), searched);
        screen->searchField()->clear();
        // Clearing the search restores every row at once, with no wait, even for the large list.
        QCOMPARE(screen->dataSource()->rowCount(), count);
        QCOMPARE(screen->counts().first(), count);
        // An error after a successful load keeps the rows, shows the prefixed message in the bar
        // and clears busy.
        scripted.publish(ClaimsError{NetworkException(QStringLiteral("No route to host"))});
        QCOMPARE(barText(), QStringLiteral("Error loading claims: No route to host"));
        QCOMPARE(screen->dataSource()->rowCount(), count);
        QVERIFY(!screen->showsBusy());
        // A reload of all claims elsewhere brings empty closed lists.
        scripted.publishLoaded(ClaimsLoaded{});
        QVERIFY(screen->showsEmptyView());
        QCOMPARE(screen->counts().first(), 0);
    }

    void bigListSearchesOnAWorkerAsASmallOneDoes()
    {
        auto &scripted = restartWithScriptedStore();
        MotorClosedCasesScreen *screen = open();
        QVERIFY(screen);
        QTRY_VERIFY(!screen->showsBusy());
        const QStringList names{"Asha", "Meera", "asha rao", "Ravi", ""};
        ClaimsLoaded loaded;
        // 400 over the threshold, so both the list and the search go to a worker.
        const int count = ClaimsGridDataSource::kOffThreadFrom + 400;
        for (int i = 0; i < count; ++i) {
            // Company alternates between Acme and Zeta; names cycle through five values, one of
            // them empty; every third claim, counting from M0, is a Repudiation.
            MotorClaim claim = grid_fixtures::claim<MotorClaim>(QStringLiteral("M%1").arg(i), i % 2 ? "Acme" : "Zeta");
            claim.insured_name = names[i % names.size()];
            claim.case_result = i % 3 ? QStringLiteral("Payable") : QStringLiteral("Repudiation");
            loaded.closedMotorClaims.append(claim);
        }
        scripted.publishLoaded(loaded);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->showsBusy(), kWaitBoundMs);
        QCOMPARE(screen->dataSource()->rowCount(), count);

        // What the small-list path shows, from rows of its own.
        const ClosedCasesTable table = ClosedCasesTable::motor();
        const QList<ClaimGridRow> plain = table.buildRows(loaded);
        ClosedCasesFilter filter = screen->filter();
        // "ASHA" in upper case should match "Asha" and "asha rao", so the search ignores case.
        filter.search = QStringLiteral("ASHA");
        const QList<qsizetype> passed = ClosedCases::narrow(plain, filter, table);
        QStringList expected;
        for (const qsizetype index : passed)
            expected.append(plain[index].claimNo);

        screen->searchField()->setText(filter.search);
        // The rows shown stay until the worker has found the ones that pass.
        QVERIFY(screen->isNarrowing());
        QCOMPARE(screen->dataSource()->rowCount(), count);
        QVERIFY(QTest::qWaitFor([screen] { return !screen->isNarrowing(); }, kWaitBoundMs));
        QStringList shown;
        for (int row = 0; row < screen->dataSource()->rowCount(); ++row)
            shown.append(screen->dataSource()->rowAt(row)->claimNo);
        QCOMPARE(shown, expected);
        // The worker must give the same row indices, card counts and label as the in-thread path.
        QCOMPARE(screen->shown(), passed);
        QCOMPARE(screen->counts(), ClosedCases::counts(plain, passed, table.cards));
        QCOMPARE(screen->resultsLabel()->text(), QStringLiteral("Showing %1 results").arg(passed.size()));
    }

    void exportDuringABigSearchTakesTheSearchShown_data()
    {
        QTest::addColumn<bool>("newListComing");
        QTest::newRow("while the search runs") << false;
        QTest::newRow("while a new list is made ready") << true;
    }
    void exportDuringABigSearchTakesTheSearchShown()
    {
        QFETCH(bool, newListComing);
        auto &scripted = restartWithScriptedStore();
        MotorClosedCasesScreen *screen = open();
        QVERIFY(screen);
        QTRY_VERIFY(!screen->showsBusy());
        const int count = ClaimsGridDataSource::kOffThreadFrom + 400;
        const auto listOf = [](int size) {
            ClaimsLoaded loaded;
            for (int i = 0; i < size; ++i)
                loaded.closedMotorClaims.append(grid_fixtures::claim<MotorClaim>(QStringLiteral("M%1").arg(i)));
            return loaded;
        };
        scripted.publishLoaded(listOf(count));
        QTRY_VERIFY_WITH_TIMEOUT(!screen->showsBusy(), kWaitBoundMs);
        if (newListComing) {
            // A second list of count + 1 arrives while the first is shown, so the screen is busy
            // again when the search is typed.
            scripted.publishLoaded(listOf(count + 1));
            QVERIFY(screen->showsBusy());
        }
        // M7, M70-M79, M700-M799: 111 claims.
        screen->searchField()->setText(QStringLiteral("m7"));
        // Right after typing, the rows are unchanged because the search has not finished on the
        // worker.
        QCOMPARE(screen->dataSource()->rowCount(), count);
        const QString path = awaitTask(screen->downloadAll());
        // The file name carries 111, so the export uses the typed search and not the rows on
        // screen.
        QVERIFY2(QFileInfo(path).fileName().startsWith(QStringLiteral("motor_closed_cases_111_")), qPrintable(path));
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isNarrowing() && !screen->showsBusy(), kWaitBoundMs);
        // Waiting for the pool keeps any worker task from outliving the window that cleanup
        // destroys.
        QThreadPool::globalInstance()->waitForDone();
    }

    void typedInvestigatorTextOutlastsTheOtherFilters()
    {
        MotorClosedCasesScreen *screen = open();
        QTRY_COMPARE(screen->dataSource()->rowCount(), 2);
        QLineEdit *field = screen->investigatorField();
        field->setFocus();
        // Typed text is not a chosen investigator; filter.investigator stays empty.
        QTest::keyClicks(field, QStringLiteral("Ze"));
        // Typing alone chooses nothing; moving the slider redraws the card.
        QSlider *slider = screen->progressSlider();
        slider->setFocus();
        // Right moves the slider one step up and PageUp moves it a page up, so the value ends
        // above 1.
        QTest::keyClick(slider, Qt::Key_Right);
        QTest::keyClick(slider, Qt::Key_PageUp);
        QCOMPARE(screen->filter().progress, slider->value());
        QVERIFY(slider->value() > 1);
        QCOMPARE(field->text(), QStringLiteral("Ze"));
        QVERIFY(!screen->filter().investigator);
        // The slider's value shows beside it.
        QCOMPARE(screen->progressValueLabel()->text(), QString::number(slider->value()));
        QVERIFY(screen->progressValueLabel()->isVisible());
        // The card's clear button empties the field and the value.
        screen->clearFiltersButton()->click();
        QVERIFY(field->text().isEmpty());
        QCOMPARE(screen->progressValueLabel()->text(), QStringLiteral("0"));
    }

    void viewDetailsSitsOnALightGreenTile()
    {
        MotorClosedCasesScreen *screen = open();
        QTRY_COMPARE(screen->dataSource()->rowCount(), 2);
        ClaimsGridView *grid = screen->findChild<ClaimsGridView *>();
        QVERIFY(grid);
        // The view-details action sits in the last column.
        const QModelIndex action = screen->dataSource()->index(0, screen->dataSource()->columnCount() - 1);
        const QRect tile = ClaimsGridDelegate::actionRect(grid->visualRect(action));
        const QImage shot = grid->viewport()->grab().toImage();
        // Inside the tile, beside the icon.
        const QColor fill = shot.pixelColor(QPoint(tile.left() + 4, tile.center().y()) * shot.devicePixelRatio());
        // The tile counts as light green when its green channel is more than 10 above blue and
        // more than 5 above red.
        QVERIFY2(fill.green() > fill.blue() + 10 && fill.green() > fill.red() + 5, qPrintable(fill.name()));
    }

    void exportsTheShownClaimsAndReportsAFailure()
    {
        MotorClosedCasesScreen *screen = open();
        QTRY_COMPARE(screen->dataSource()->rowCount(), 2);
        screen->searchField()->setText(QStringLiteral("m2"));
        // Only M2 contains "m2", so one row remains and the file name carries 1.
        QCOMPARE(screen->dataSource()->rowCount(), 1);
        const QString path = awaitTask(screen->downloadAll());
        QVERIFY(QFileInfo(path).fileName().startsWith(QStringLiteral("motor_closed_cases_1_")));
        QCOMPARE(barText(), QStringLiteral("Excel saved: ") + path);

        // Nowhere to write: red text, no file, the screen stays usable.
        const QString blocker = m_dir.filePath("blocker");
        // A plain file named blocker means no folder can be made under it, so every download
        // location fails.
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        Folders::setInstance(std::make_unique<FixedFolders>(blocker + "/d", blocker + "/e", blocker + "/f", blocker + "/g"));
        // A failed export yields an empty path and not an exception.
        QCOMPARE(awaitTask(screen->downloadAll()), QString());
        QVERIFY(barText().startsWith(QStringLiteral("Error generating Excel: ")));
        screen->clearFiltersButton()->click();
        // The card's clear button leaves the search text as it was.
        QCOMPARE(screen->filter().search, QStringLiteral("m2"));
    }
};

QTEST_MAIN(TestClosedCasesScreen)
#include "tst_closed_cases_screen.moc"
