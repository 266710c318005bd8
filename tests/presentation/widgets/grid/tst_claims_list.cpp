/*
 * Exercises ClaimsList, the panel that shows a ClaimsCubit's claims in a grid with search, menu
 * chips, statistics, sorting, and busy and empty states. init makes a new ScriptedStore and
 * OverlayHost for each test; makeList puts a list on the host, and tests push states with publish
 * or publishLoaded. The clock is fixed at 09:30 on the fixtures' today, so TAT ages are stable.
 * Lists of kBigList claims are prepared, searched and sorted on QThreadPool workers, so those
 * tests wait on isLoading, isNarrowing or isSorting, and use CountedTexts or WorkerTexts to watch
 * or hold that work.
 */
#include "grid_fixtures.h"

#include "platform/clock.h"
#include "presentation/overlay/overlay_host.h"
#include "presentation/ui_harness.h"
#include "presentation/widgets/grid/claims_grid_data_source.h"
#include "presentation/widgets/grid/claims_grid_view.h"
#include "presentation/widgets/grid/claims_list.h"
#include "presentation/widgets/grid/filter_chip.h"
#include "support/overlay_teardown.h"
#include "support/wait_bound.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <stdexcept>

using namespace grid_fixtures;

namespace {

// Four claims of mixed company case, types and ages. X-2 at 25 days and X-4 at 31 fall in two
// different TAT bands, and X-3 has no date ("N/A").
ClaimsLoaded tppState()
{
    ClaimsLoaded state;
    TPPClaim b = claim<TPPClaim>("X-2", "acme", "Death", daysAgo(25));
    b.applicant_name = QStringLiteral("Ravi Kumar");
    state.tppClaims = {claim<TPPClaim>("ABC-12", "Zeta", "Theft"), b,
                       claim<TPPClaim>("X-3", "", "Injury", QStringLiteral("N/A")),
                       claim<TPPClaim>("X-4", "Acme", "Theft", daysAgo(31))};
    return state;
}

QStringList shownNumbers(const ClaimsList &list)
{
    QStringList numbers;
    // rowAt reads rows in displayed order, so the list reflects sorting and narrowing.
    for (int row = 0; row < list.dataSource()->rowCount(); ++row)
        numbers.append(list.dataSource()->rowAt(row)->claimNo);
    return numbers;
}

// `count` TPP claims C0000, C0001, ...; the one numbered `changed` is of
// company Zeta, the others of Acme.
ClaimsLoaded numberedList(int count, const QString &changed = {})
{
    ClaimsLoaded state;
    for (int i = 0; i < count; ++i) {
        // Numbers are zero-padded to four digits, so 21 becomes "C0021".
        const QString number = QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0'));
        // Every claim is one day old and in the same band; only the changed claim's company
        // differs, so a reload changes a single cell.
        state.tppClaims.append(claim<TPPClaim>(number, number == changed ? "Zeta" : "Acme", "Theft", daysAgo(1)));
    }
    return state;
}

// A list of thousands is made ready on a worker; a short one is taken at once.
constexpr int kBigList = 2400;

// Waits until the panel shows the last list it was given.
bool waitTaken(const ClaimsList &list)
{
    // Bounded by kWaitBoundMs, so a list that is never taken fails the test instead of hanging it.
    return QTest::qWaitFor([&list] { return !list.isLoading(); }, kWaitBoundMs);
}

QStringList activeTexts(const ClaimsList &list)
{
    QStringList texts;
    for (const ActiveFilterChip *chip : list.activeChips())
        texts.append(chip->text());
    return texts;
}

} // namespace

class TestClaimsList : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The list is built with a reference to the store, so cleanup deletes the host before the
    // store.
    std::unique_ptr<OverlayHost> m_host;
    std::unique_ptr<ScriptedStore> m_store;

    ClaimsList *makeList(OpenClaimsTable table = OpenClaimsTable::tpp())
    {
        // The list keeps a reference to m_store, which must outlive it.
        auto *list = new ClaimsList(*m_store, std::move(table));
        m_host->setContent(list);
        // 1400 by 900 gives room for every column, including the action column 10 that is clicked
        // later.
        m_host->resize(1400, 900);
        m_host->show();
        return list;
    }
    QString barText() const
    {
        // Empty when no message bar is up.
        const MessageBarWidget *bar = m_host->currentMessageBar();
        return bar ? bar->text() : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        ui_harness::prepare(m_dir);
        // Every test sees 09:30 on the same day unless it sets its own clock.
        Clock::setNowForTesting([] { return QDateTime(today(), QTime(9, 30)); });
    }
    void init()
    {
        // Each test gets a fresh store and host, so no state or subscription carries over.
        m_store = std::make_unique<ScriptedStore>();
        m_host = std::make_unique<OverlayHost>();
    }
    void cleanup()
    {
        // The host and the list go first, so the list never outlives the store it refers to.
        tearDownOverlayHost(m_host);
        m_store.reset();
    }
    void cleanupTestCase() { Clock::reset(); }

    void emptyStoreShowsTheEmptyStateUntilClaimsArrive()
    {
        // Made before any state is published, the list starts in the empty state with zero
        // statistics.
        ClaimsList *list = makeList();
        QVERIFY(list->showsEmptyState());
        QCOMPARE(list->statistics(), (ClaimStatistics{0, 0, 0}));
        m_store->publish(ClaimsLoading{});
        QVERIFY(list->showsBusy());
        // A loaded state published while the list is shown replaces the busy view at once.
        m_store->publishLoaded(tppState());
        QVERIFY(!list->showsBusy());
        QVERIFY(!list->showsEmptyState());
        QCOMPARE(shownNumbers(*list), (QStringList{"ABC-12", "X-2", "X-3", "X-4"}));
        QCOMPARE(list->statistics(), (ClaimStatistics{4, 1, 1}));
    }

    void searchNarrowsCountsAndSaysHowMany()
    {
        m_store->publishLoaded(tppState());
        ClaimsList *list = makeList();
        // The tester checks every model signal and row count against Qt's model rules while the
        // test runs.
        QAbstractItemModelTester tester(list->dataSource(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(list->resultText().isEmpty());
        QTest::keyClicks(list->searchField(), QStringLiteral("X-"));
        QCOMPARE(shownNumbers(*list), (QStringList{"X-2", "X-3", "X-4"}));
        QCOMPARE(list->resultText(), QStringLiteral("Showing 3 results"));
        QCOMPARE(list->statistics(), (ClaimStatistics{3, 1, 1}));
        // No claim passes: a grid without rows, not the empty state.
        QTest::keyClicks(list->searchField(), QStringLiteral("zzz"));
        QCOMPARE(list->dataSource()->rowCount(), 0);
        QVERIFY(!list->showsEmptyState());
        QCOMPARE(list->resultText(), QStringLiteral("Showing 0 results"));
    }

    void menusChipsAndClearAll()
    {
        m_store->publishLoaded(tppState());
        ClaimsList *list = makeList();
        // Entries are "All" and then the distinct companies in code-point order, the empty one
        // first and upper case before lower case. Entry 2 is "Acme", which leaves out the
        // lower-case "acme" of X-2.
        QCOMPARE(list->companyChip()->entries(), (QStringList{"All", "", "Acme", "Zeta", "acme"}));
        QCOMPARE(list->companyChip()->toolTip(), QStringLiteral("Filter by Company"));
        list->companyChip()->choose(2); // "Acme"
        QCOMPARE(shownNumbers(*list), (QStringList{"X-4"}));
        QVERIFY(list->companyChip()->isHighlighted());
        // A menu alone leaves the statistics on every claim.
        QCOMPARE(list->statistics(), (ClaimStatistics{4, 1, 1}));
        QVERIFY(list->resultText().isEmpty());
        list->typeChip()->choose(3); // "Theft"
        list->tatChip()->choose(3);  // "Out of TAT"
        // Active chips are ordered company, TAT, type, not in the order they were chosen.
        QCOMPARE(activeTexts(*list), (QStringList{"Acme", "Out of TAT", "Theft"}));
        QTest::keyClicks(list->searchField(), QStringLiteral("x"));
        // With a search typed, the statistics count only the rows that pass the search and the
        // menus, here just X-4.
        QCOMPARE(list->statistics(), (ClaimStatistics{1, 0, 1}));

        // "Clear All" shows its close icon on the light card.
        const QImage icon = list->clearAllButton()->icon().pixmap(16).toImage();
        bool drawn = false;
        for (int y = 0; y < icon.height() && !drawn; ++y) {
            for (int x = 0; x < icon.width() && !drawn; ++x)
                drawn = icon.pixelColor(x, y).alpha() > 128 && icon.pixelColor(x, y).lightness() < 160;
        }
        QVERIFY(drawn);
        // "Clear All" keeps the search text.
        list->clearAllButton()->click();
        QVERIFY(activeTexts(*list).isEmpty());
        QVERIFY(!list->companyChip()->isHighlighted());
        QCOMPARE(list->searchField()->text(), QStringLiteral("x"));
        QCOMPARE(shownNumbers(*list), (QStringList{"X-2", "X-3", "X-4"}));

        // Clearing the search keeps the menus.
        list->typeChip()->choose(3);
        list->searchField()->clear();
        QCOMPARE(list->criteria().type, std::optional<QString>("Theft"));
        // Only the Theft claims ABC-12 and X-4 remain once the search is gone.
        QCOMPARE(shownNumbers(*list), (QStringList{"ABC-12", "X-4"}));
        // A chip's remove button clears its choice alone.
        list->activeChips().first()->click();
        QVERIFY(!list->criteria().type);
        QCOMPARE(list->dataSource()->rowCount(), 4);
    }

    void tatMenuOffersAllTwice_data()
    {
        QTest::addColumn<int>("entry");
        QTest::newRow("first All") << 0;
        QTest::newRow("last All") << 4;
    }
    void tatMenuOffersAllTwice()
    {
        QFETCH(int, entry);
        m_store->publishLoaded(tppState());
        ClaimsList *list = makeList();
        // "All" appears twice, as entry 0 and entry 4; both give TATStatus::all.
        QCOMPARE(list->tatChip()->entries(), (QStringList{"All", "In TAT", "Close to TAT", "Out of TAT", "All"}));
        list->tatChip()->choose(entry);
        // "All" narrows nothing but shows as a choice; removing it sets none.
        QCOMPARE(list->criteria().tat, std::optional(TATStatus::all));
        QVERIFY(list->tatChip()->isHighlighted());
        QCOMPARE(activeTexts(*list), (QStringList{"All"}));
        QCOMPARE(list->dataSource()->rowCount(), 4);
        list->activeChips().first()->click();
        QVERIFY(!list->criteria().tat);
        QVERIFY(!list->tatChip()->isHighlighted());
    }

    void sortSurvivesNarrowingAndReloads()
    {
        m_store->publishLoaded(tppState());
        ClaimsList *list = makeList();
        list->grid()->sortByColumn(8); // TAT
        // The second click on the TAT header turns ascending into descending: 31 days, 25, 0, and
        // the undated X-3 last.
        list->grid()->sortByColumn(8); // again: descending
        QCOMPARE(shownNumbers(*list), (QStringList{"X-4", "X-2", "ABC-12", "X-3"}));
        QTest::keyClicks(list->searchField(), QStringLiteral("x"));
        QCOMPARE(shownNumbers(*list), (QStringList{"X-4", "X-2", "X-3"}));
        // A reload of the same claims keeps the chosen sort and the search.
        m_store->publishLoaded(tppState());
        QCOMPARE(shownNumbers(*list), (QStringList{"X-4", "X-2", "X-3"}));
        // A click on the action column's header sorts nothing and leaves
        // the indicator where the order comes from.
        QHeaderView *header = list->grid()->horizontalHeader();
        // The click point is the centre of header section 10 in viewport coordinates.
        const QPoint actions(header->sectionViewportPosition(10) + header->sectionSize(10) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, actions);
        QCOMPARE(list->dataSource()->sortColumn(), 8);
        QCOMPARE(header->sortIndicatorSection(), 8);
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    }

    void errorKeepsTheClaimsAndShowsTheBar()
    {
        m_store->publishLoaded(tppState());
        ClaimsList *list = makeList();
        m_store->publish(ClaimsLoading{});
        // An error right after loading ends the busy view but keeps the four rows already shown.
        m_store->publish(ClaimsError{NetworkException(QStringLiteral("No route to host"))});
        QVERIFY(!list->showsBusy());
        QCOMPARE(list->dataSource()->rowCount(), 4);
        QCOMPARE(barText(), QStringLiteral("Error loading claims: No route to host"));
    }

    void detailOpensTheRowsClaim_data()
    {
        QTest::addColumn<bool>("keyboard");
        QTest::newRow("click") << false;
        QTest::newRow("space") << true;
    }
    void detailOpensTheRowsClaim()
    {
        QFETCH(bool, keyboard);
        m_store->publishLoaded(tppState());
        OpenClaimsTable table = OpenClaimsTable::tpp();
        QStringList opened;
        table.openDetail = [&opened](QWidget *, const ClaimsLoaded &source, const ClaimGridRow &row) {
            // row.source indexes the store's tppClaims, so the recorded number is the claim the
            // row came from.
            opened.append(source.tppClaims[row.source].claim_no);
        };
        ClaimsList *list = makeList(std::move(table));
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        QTest::keyClicks(list->searchField(), QStringLiteral("x-4"));
        ClaimsGridView *grid = list->grid();
        const QModelIndex action = list->dataSource()->index(0, 10);
        QCOMPARE(action.data(Qt::AccessibleTextRole).toString(), QStringLiteral("View Details"));
        if (keyboard) {
            grid->setFocus();
            grid->setCurrentIndex(action);
            // Space on the current action cell opens the detail, just as a click does.
            QTest::keyClick(grid, Qt::Key_Space);
        } else {
            const QRect cell = grid->visualRect(action);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            // Beside the button is no click.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.topLeft() + QPoint(2, 2));
        }
        QCOMPARE(opened, (QStringList{"X-4"}));
    }

    void tatCountsFromTheNewDayAfterMidnight()
    {
        // A minute to midnight; the clock turns while the panel is shown.
        QDateTime now(today(), QTime(23, 59, 59, 700));
        // The lambda reads the local now by reference, so changing now moves the clock; it is
        // replaced before the test returns, when now goes out of scope.
        Clock::setNowForTesting([&now] { return now; });
        ClaimsLoaded state;
        state.tppClaims = {claim<TPPClaim>("T19", "Acme", "Theft", daysAgo(19)),
                           claim<TPPClaim>("T29", "Acme", "Theft", daysAgo(29))};
        m_store->publishLoaded(state);
        ClaimsList *list = makeList();
        QAbstractItemModelTester tester(list->dataSource(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        list->tatChip()->choose(2); // "Close to TAT"
        // At 29 days T29 is close to TAT, while T19 at 19 days is not yet.
        QCOMPARE(shownNumbers(*list), (QStringList{"T29"}));
        QCOMPARE(list->statistics(), (ClaimStatistics{2, 1, 0}));
        QSignalSpy resets(list->dataSource(), &QAbstractItemModel::modelReset);

        // Crossing midnight makes T19 20 days old and T29 30.
        now = QDateTime(today().addDays(1), QTime(0, 0, 0, 100));
        // The panel notices the new day by itself; the test allows it three seconds.
        QTRY_COMPARE_WITH_TIMEOUT(list->statistics(), (ClaimStatistics{2, 1, 1}), 3000);
        // T19 has entered the close-to-TAT band and T29 has left it.
        QCOMPARE(shownNumbers(*list), (QStringList{"T19"}));
        const int tat = 8;
        const QModelIndex cell = list->dataSource()->index(0, tat);
        QCOMPARE(cell.data().toString(), QStringLiteral("20 days"));
        QCOMPARE(cell.data(ClaimsGridDataSource::PillColorRole).value<QColor>(), GridColors::orange());
        QCOMPARE(cell.data(Qt::BackgroundRole).value<QColor>(), GridColors::orangeTint());
        // The new day is applied without a model reset.
        QCOMPARE(resets.size(), 0);
        Clock::setNowForTesting([] { return QDateTime(today(), QTime(9, 30)); });
    }

    void reloadKeepsScrollCurrentRowAndSelection_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("taken at once") << 40;
        // kBigList claims take the worker path, so both paths must keep the view state.
        QTest::newRow("made ready on a worker") << kBigList;
    }
    void reloadKeepsScrollCurrentRowAndSelection()
    {
        QFETCH(int, count);
        m_store->publishLoaded(numberedList(count));
        ClaimsList *list = makeList();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        QVERIFY(waitTaken(*list));
        ClaimsGridDataSource *source = list->dataSource();
        QAbstractItemModelTester tester(source, QAbstractItemModelTester::FailureReportingMode::QtTest);
        ClaimsGridView *grid = list->grid();
        // The open grids select nothing; the grids that do keep it as well.
        source->setSelectable(true);
        grid->setCurrentIndex(source->index(20, 1));
        grid->selectionModel()->select(source->index(20, 1), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // Scroll position 600 must survive both reloads unchanged.
        grid->verticalScrollBar()->setValue(600);
        const auto currentNumber = [&] { return source->rowAt(grid->currentIndex().row())->claimNo; };
        QVERIFY(grid->selectionModel()->isRowSelected(20, {}));
        QSignalSpy resets(source, &QAbstractItemModel::modelReset);

        // The same claims, one of them changed (the return from its page).
        m_store->publishLoaded(numberedList(count, QStringLiteral("C0021")));
        QVERIFY(waitTaken(*list));
        // The changed claim updates in place, without a model reset that would lose the current
        // row and the selection.
        QCOMPARE(resets.size(), 0);
        QCOMPARE(grid->verticalScrollBar()->value(), 600);
        QCOMPARE(currentNumber(), QStringLiteral("C0020"));
        QVERIFY(grid->selectionModel()->isRowSelected(20, {}));
        QCOMPARE(source->index(21, 1).data().toString(), QStringLiteral("Zeta"));

        // A claim above goes and a new one comes: the current claim stays current.
        ClaimsLoaded next = numberedList(count + 1, QStringLiteral("C0021"));
        next.tppClaims.removeAt(5);
        m_store->publishLoaded(next);
        QVERIFY(waitTaken(*list));
        QCOMPARE(resets.size(), 0);
        QCOMPARE(source->rowCount(), count);
        QCOMPARE(currentNumber(), QStringLiteral("C0020"));
        // The selection followed C0020 to its new row.
        QVERIFY(grid->selectionModel()->isRowSelected(grid->currentIndex().row(), {}));
        QCOMPARE(grid->verticalScrollBar()->value(), 600);
    }

    void bigListShowsOnceReadyByWhatIsChosenThen()
    {
        ClaimsList *list = makeList();
        QAbstractItemModelTester tester(list->dataSource(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The first list: busy, never "No claims yet", until it shows.
        m_store->publish(ClaimsLoading{});
        // A big list is prepared on a worker; the panel stays busy, not empty, until it is taken.
        m_store->publishLoaded(numberedList(kBigList));
        QVERIFY(list->showsBusy());
        QVERIFY(!list->showsEmptyState());
        QVERIFY(waitTaken(*list));
        QVERIFY(!list->showsBusy());
        QCOMPARE(list->dataSource()->rowCount(), kBigList);
        QCOMPARE(list->statistics(), (ClaimStatistics{kBigList, 0, 0}));
        // Every claim is of Acme, so the menu offers just that company.
        QCOMPARE(list->companyChip()->entries(), (QStringList{"All", "Acme"}));

        // Searched and sorted while the next list is made ready: it shows
        // narrowed and sorted as chosen, with its own values.
        m_store->publishLoaded(numberedList(kBigList, QStringLiteral("C0021")));
        QVERIFY(list->isLoading());
        // Unannounced by the store: the old list stays in view meanwhile.
        QVERIFY(!list->showsBusy());
        // The search and sort chosen while the list is prepared are applied to it once it is
        // ready.
        list->searchField()->setText(QStringLiteral("c002"));
        list->dataSource()->sort(0, Qt::DescendingOrder);
        QVERIFY(waitTaken(*list));
        QStringList expected;
        // "c002" matches C0020 to C0029, and the descending sort puts C0029 first.
        for (int i = 29; i >= 20; --i)
            expected.append(QStringLiteral("C00%1").arg(i));
        QCOMPARE(shownNumbers(*list), expected);
        QCOMPARE(list->statistics().open, 10);
        QCOMPARE(list->resultText(), QStringLiteral("Showing 10 results"));
        // Row 8 of that order is C0021, the changed claim, so its company cell shows Zeta.
        QCOMPARE(list->dataSource()->index(8, 1).data().toString(), QStringLiteral("Zeta"));
        QCOMPARE(list->companyChip()->entries(), (QStringList{"All", "Acme", "Zeta"}));
        list->searchField()->clear();

        // A newer list wins over one still being made ready, and a short
        // list taken at once wins over both.
        m_store->publishLoaded(numberedList(kBigList));
        m_store->publishLoaded(numberedList(kBigList + 2));
        QVERIFY(waitTaken(*list));
        // The list of kBigList + 2 claims published last is the one shown, not the one published
        // before it.
        QCOMPARE(list->dataSource()->rowCount(), kBigList + 2);
        m_store->publishLoaded(numberedList(kBigList));
        m_store->publishLoaded(tppState());
        // The short list is taken at once, so nothing is loading even though a worker is still
        // preparing the big one.
        QVERIFY(!list->isLoading());
        // Finishing the worker and delivering its result proves the stale big list does not
        // replace the short one; the descending sort on column 0 still holds.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(shownNumbers(*list), (QStringList{"X-4", "X-3", "X-2", "ABC-12"}));
    }

    void bigListSearchesOnAWorkerAsASmallOneDoes_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("company"); // menu entry; 0: All
        QTest::addColumn<int>("tat");     // menu entry; 0: All
        QTest::newRow("claim numbers") << "c00" << 0 << 0;
        QTest::newRow("applicants, in any case") << "RAVI" << 0 << 0;
        // Sorted, the companies give the menu All, Acme, Beta, Zeta, acme, so entry 3 is "Zeta";
        // TAT entry 2 is "Close to TAT".
        QTest::newRow("with a company") << "ravi" << 3 << 0;
        QTest::newRow("with a TAT band") << "c01" << 0 << 2;
        QTest::newRow("nothing") << "zzz" << 0 << 0;
    }
    void bigListSearchesOnAWorkerAsASmallOneDoes()
    {
        QFETCH(QString, query);
        QFETCH(int, company);
        QFETCH(int, tat);
        const CountedTexts counted;
        OpenClaimsTable table = OpenClaimsTable::tpp();
        // Every built row shares the counting text source, so text work on any thread is counted.
        table.buildRows = [build = table.buildRows, counted](const ClaimsLoaded &state, const QDate &day) {
            return counted.counting(build(state, day));
        };
        ClaimsList *list = makeList(table);
        QAbstractItemModelTester tester(list->dataSource(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        const ClaimsLoaded state = variedTppList(kBigList);
        m_store->publishLoaded(state);
        QVERIFY(waitTaken(*list));
        if (company)
            list->companyChip()->choose(company);
        if (tat)
            list->tatChip()->choose(tat);
        const QStringList before = shownNumbers(*list);

        // What the small-list path shows, from rows of its own.
        const QList<ClaimGridRow> plain = OpenClaimsTable::tpp().buildRows(state, today());
        ClaimsCriteria criteria = list->criteria();
        criteria.search = query;
        const QList<qsizetype> passed = ClaimsNarrowing::narrow(plain, criteria, table.bands);
        QStringList expected;
        for (const qsizetype index : passed)
            expected.append(plain[index].claimNo);
        // This guards the test's meaning: if the query changed nothing, the later checks would
        // pass without a search having run.
        QVERIFY(expected != before);

        list->searchField()->setText(query);
        // The rows shown stay until the worker has found the new ones.
        QVERIFY(list->isNarrowing());
        // Until the worker finishes, the previously shown rows stay.
        QCOMPARE(shownNumbers(*list), before);
        QVERIFY(QTest::qWaitFor([list] { return !list->isNarrowing(); }, kWaitBoundMs));
        QCOMPARE(shownNumbers(*list), expected);
        QCOMPARE(list->narrowed(), passed);
        QCOMPARE(list->statistics(), ClaimsNarrowing::statistics(plain, passed, query, table.bands));
        QCOMPARE(list->resultText(), QStringLiteral("Showing %1 results").arg(passed.size()));
        // The GUI thread made no row's searched fields.
        QCOMPARE(counted.searchOnGui->load(), 0);
    }

    void bigListSearchTakesTheNewestChoice()
    {
        ClaimsList *list = makeList();
        QAbstractItemModelTester tester(list->dataSource(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        const ClaimsLoaded state = variedTppList(kBigList);
        m_store->publishLoaded(state);
        QVERIFY(waitTaken(*list));
        const QList<ClaimGridRow> plain = OpenClaimsTable::tpp().buildRows(state, today());
        const auto expected = [&plain, list] {
            QStringList numbers;
            for (const qsizetype index : ClaimsNarrowing::narrow(plain, list->criteria(), list->table().bands))
                numbers.append(plain[index].claimNo);
            return numbers;
        };
        // Up to three times, it waits for narrowing to end, then drains the pool and the event
        // queue, so a late result would have a chance to show. It reports whether the panel is
        // still idle after that.
        const auto settle = [list] {
            for (int round = 0; round < 3; ++round) {
                if (!QTest::qWaitFor([list] { return !list->isNarrowing(); }, kWaitBoundMs))
                    return false;
                QThreadPool::globalInstance()->waitForDone();
                QCoreApplication::processEvents();
            }
            return !list->isNarrowing();
        };

        // Typed faster than a search ends, and a menu chosen meanwhile: the
        // last choice shows, and no older result after it.
        QTest::keyClicks(list->searchField(), QStringLiteral("c0"));
        list->companyChip()->choose(1); // "Acme"
        QTest::keyClicks(list->searchField(), QStringLiteral("01"));
        QVERIFY(settle());
        // The two typed pieces join into "c001", and the company choice made in between is kept.
        QCOMPARE(list->criteria().search, QStringLiteral("c001"));
        QCOMPARE(shownNumbers(*list), expected());
        QCOMPARE(list->resultText(), QStringLiteral("Showing %1 results").arg(list->narrowed().size()));

        // The search emptied while one runs: every claim of the menu shows
        // at once, and the running search's result is dropped.
        QTest::keyClicks(list->searchField(), QStringLiteral("2"));
        QVERIFY(list->isNarrowing());
        list->searchField()->clear();
        // Emptying the search ends narrowing at once, with no worker involved.
        QVERIFY(!list->isNarrowing());
        QCOMPARE(shownNumbers(*list), expected());
        QVERIFY(settle());
        QCOMPARE(shownNumbers(*list), expected());
        // With no search, no result count is shown.
        QVERIFY(list->resultText().isEmpty());

        // A new list while a search runs is shown narrowed by it.
        QTest::keyClicks(list->searchField(), QStringLiteral("c01"));
        // Salt 1 makes this list differ from the first one.
        const ClaimsLoaded next = variedTppList(kBigList + 3, 1);
        m_store->publishLoaded(next);
        QVERIFY(waitTaken(*list));
        QVERIFY(settle());
        QCOMPARE(list->dataSource()->rows().size(), kBigList + 3);
        QStringList fresh;
        const QList<ClaimGridRow> nextRows = OpenClaimsTable::tpp().buildRows(next, today());
        for (const qsizetype index : ClaimsNarrowing::narrow(nextRows, list->criteria(), list->table().bands))
            fresh.append(nextRows[index].claimNo);
        QCOMPARE(shownNumbers(*list), fresh);
    }

    void bigListSearchesRunOneAtATime()
    {
        const WorkerTexts texts;
        OpenClaimsTable table = OpenClaimsTable::tpp();
        table.buildRows = [build = table.buildRows, texts](const ClaimsLoaded &state, const QDate &day) {
            return texts.wrapping(build(state, day));
        };
        ClaimsList *list = makeList(table);
        m_store->publishLoaded(numberedList(kBigList));
        QVERIFY(waitTaken(*list));
        QThreadPool::globalInstance()->waitForDone();
        // With the gate shut, a worker making row 0's searched fields blocks inside pass().
        texts.gate.shut();
        list->searchField()->setText(QStringLiteral("c00"));
        QVERIFY(QTest::qWaitFor([&texts] { return texts.gate.waiting() == 1; }, kWaitBoundMs));
        // Only that worker is busy (a memory trim due may have run meanwhile).
        QVERIFY(QTest::qWaitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 1; }, kWaitBoundMs));
        // Emptied and typed again while that search's worker is held: the
        // next search waits for it to end instead of running beside it.
        list->searchField()->clear();
        // Clearing and then typing again queues a second search while the first is still held.
        list->searchField()->setText(QStringLiteral("c001"));
        QVERIFY(list->isNarrowing());
        // The second search has not started a worker of its own.
        QCOMPARE(QThreadPool::globalInstance()->activeThreadCount(), 1);
        texts.gate.open();
        QVERIFY(QTest::qWaitFor([list] { return !list->isNarrowing(); }, kWaitBoundMs));
        QStringList expected;
        // "c001" matches C0010 to C0019.
        for (int i = 10; i <= 19; ++i)
            expected.append(QStringLiteral("C00%1").arg(i));
        QCOMPARE(shownNumbers(*list), expected);
        // Both searches passed the gate, one after the other.
        QCOMPARE(texts.gate.arrived(), 2);
    }

    void typedSearchIsAppliedWhenTheNewListFails()
    {
        OpenClaimsTable table = OpenClaimsTable::tpp();
        // The second list cannot be made ready on the worker.
        table.buildRows = [build = table.buildRows](const ClaimsLoaded &state, const QDate &day) {
            // Only the list of kBigList + 1 claims fails, and only on a worker, so the list shown
            // before can still be built on the GUI thread.
            if (state.tppClaims.size() == kBigList + 1 && QThread::currentThread() != qApp->thread())
                throw std::runtime_error("out of memory");
            return build(state, day);
        };
        ClaimsList *list = makeList(table);
        m_store->publishLoaded(numberedList(kBigList));
        QVERIFY(waitTaken(*list));
        m_store->publishLoaded(numberedList(kBigList + 1));
        QVERIFY(list->isLoading());
        list->searchField()->setText(QStringLiteral("c002"));
        QVERIFY(waitTaken(*list));
        // The exception's text appears in the message bar after the standard prefix.
        QCOMPARE(barText(), QStringLiteral("Error loading claims: out of memory"));
        // The rows shown stay, searched as the field says.
        QVERIFY(QTest::qWaitFor([list] { return !list->isNarrowing(); }, kWaitBoundMs));
        QStringList expected;
        for (int i = 20; i <= 29; ++i)
            expected.append(QStringLiteral("C00%1").arg(i));
        // "c002" narrows the old list to C0020 to C0029.
        QCOMPARE(shownNumbers(*list), expected);
        QCOMPARE(list->resultText(), QStringLiteral("Showing 10 results"));
    }

    void failedSortPutsTheHeaderBack()
    {
        const WorkerTexts texts;
        OpenClaimsTable table = OpenClaimsTable::tpp();
        table.buildRows = [build = table.buildRows, texts](const ClaimsLoaded &state, const QDate &day) {
            return texts.wrapping(build(state, day));
        };
        ClaimsList *list = makeList(table);
        m_store->publishLoaded(numberedList(kBigList));
        QVERIFY(waitTaken(*list));
        ClaimsGridDataSource *source = list->dataSource();
        QHeaderView *header = list->grid()->horizontalHeader();
        list->grid()->sortByColumn(0);
        // Two clicks sort column 0 descending, so the highest number, C2399, comes first.
        list->grid()->sortByColumn(0);
        QVERIFY(QTest::qWaitFor([source] { return !source->isSorting(); }, kWaitBoundMs));
        const QStringList sorted = shownNumbers(*list);
        QCOMPARE(sorted.first(), QStringLiteral("C%1").arg(kBigList - 1, 4, 10, QLatin1Char('0')));

        // The rows' texts cannot be made for the next sort: the rows keep
        // their order and the header shows it again.
        texts.failCells->store(true);
        list->grid()->sortByColumn(1);
        // The header indicator moves at once, before the worker sort has run.
        QCOMPARE(header->sortIndicatorSection(), 1);
        QVERIFY(QTest::qWaitFor([source] { return !source->isSorting(); }, kWaitBoundMs));
        // The failed sort leaves the source on its previous column and order.
        QCOMPARE(source->sortColumn(), 0);
        QCOMPARE(source->sortOrder(), Qt::DescendingOrder);
        QVERIFY(header->isSortIndicatorShown());
        QCOMPARE(header->sortIndicatorSection(), 0);
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(shownNumbers(*list), sorted);
        // And works again once it can.
        texts.failCells->store(false);
        // With cell texts available again, the same sort succeeds.
        list->grid()->sortByColumn(1);
        QVERIFY(QTest::qWaitFor([source] { return !source->isSorting(); }, kWaitBoundMs));
        QCOMPARE(source->sortColumn(), 1);
        QCOMPARE(header->sortIndicatorSection(), 1);
    }

    void panelClosedWhileSearchingLeavesNothingBehind()
    {
        const CountedTexts counted;
        OpenClaimsTable table = OpenClaimsTable::tpp();
        table.buildRows = [build = table.buildRows, counted](const ClaimsLoaded &state, const QDate &day) {
            return counted.counting(build(state, day));
        };
        ClaimsList *list = makeList(table);
        m_store->publishLoaded(variedTppList(kBigList));
        QVERIFY(waitTaken(*list));
        list->searchField()->setText(QStringLiteral("c0"));
        QVERIFY(list->isNarrowing());
        // The list is deleted while a search job is still running.
        delete list;
        QThreadPool::globalInstance()->waitForDone();
        // Waiting, processing events and waiting again lets the job finish and any deferred
        // deletions run before the test checks what is left.
        QCoreApplication::processEvents();
        QThreadPool::globalInstance()->waitForDone();
        // The rows and their texts went with the panel and the search's job.
        QVERIFY(counted.last->expired());
    }

    void panelClosedWhileItsListIsMadeReady()
    {
        ClaimsList *list = makeList();
        m_store->publishLoaded(numberedList(kBigList));
        QVERIFY(list->isLoading());
        delete list;
        // The worker finishes and its events are processed after the list is gone; the next
        // publish then has no panel to reach.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        // Nothing is left to take the list: the store goes on unharmed.
        m_store->publishLoaded(tppState());
    }

    void coveredPanelTakesTheListWhenShown()
    {
        ClaimsList *list = makeList();
        // While the list is hidden, a published list is not taken and does not make the panel
        // busy.
        list->hide();
        m_store->publishLoaded(tppState());
        QVERIFY(!list->showsBusy());
        list->show();
        // Shown again, the list takes the four claims at once.
        QCOMPARE(list->dataSource()->rowCount(), 4);
        // Loading shows even while covered.
        list->hide();
        m_store->publish(ClaimsLoading{});
        // A loading state makes the panel busy even while it is hidden.
        QVERIFY(list->showsBusy());
    }
};

QTEST_MAIN(TestClaimsList)
#include "tst_claims_list.moc"
