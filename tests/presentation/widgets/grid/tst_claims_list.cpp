#include "grid_fixtures.h"

#include "platform/clock.h"
#include "presentation/overlay/overlay_host.h"
#include "presentation/ui_harness.h"
#include "presentation/widgets/grid/claims_grid_data_source.h"
#include "presentation/widgets/grid/claims_grid_view.h"
#include "presentation/widgets/grid/claims_list.h"
#include "presentation/widgets/grid/filter_chip.h"
#include "support/overlay_teardown.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace grid_fixtures;

namespace {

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
    for (int row = 0; row < list.dataSource()->rowCount(); ++row)
        numbers.append(list.dataSource()->rowAt(row)->claimNo);
    return numbers;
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
    std::unique_ptr<OverlayHost> m_host;
    std::unique_ptr<ScriptedStore> m_store;

    ClaimsList *makeList(OpenClaimsTable table = OpenClaimsTable::tpp())
    {
        auto *list = new ClaimsList(*m_store, std::move(table));
        m_host->setContent(list);
        m_host->resize(1400, 900);
        m_host->show();
        return list;
    }
    QString barText() const
    {
        const MessageBarWidget *bar = m_host->currentMessageBar();
        return bar ? bar->text() : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        ui_harness::prepare(m_dir);
        Clock::setNowForTesting([] { return QDateTime(today(), QTime(9, 30)); });
    }
    void init()
    {
        m_store = std::make_unique<ScriptedStore>();
        m_host = std::make_unique<OverlayHost>();
    }
    void cleanup()
    {
        tearDownOverlayHost(m_host);
        m_store.reset();
    }
    void cleanupTestCase() { Clock::reset(); }

    void emptyStoreShowsTheEmptyStateUntilClaimsArrive()
    {
        ClaimsList *list = makeList();
        QVERIFY(list->showsEmptyState());
        QCOMPARE(list->statistics(), (ClaimStatistics{0, 0, 0}));
        m_store->publish(ClaimsLoading{});
        QVERIFY(list->showsBusy());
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
        QCOMPARE(activeTexts(*list), (QStringList{"Acme", "Out of TAT", "Theft"}));
        QTest::keyClicks(list->searchField(), QStringLiteral("x"));
        QCOMPARE(list->statistics(), (ClaimStatistics{1, 0, 1}));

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
        list->grid()->sortByColumn(8); // again: descending
        QCOMPARE(shownNumbers(*list), (QStringList{"X-4", "X-2", "ABC-12", "X-3"}));
        QTest::keyClicks(list->searchField(), QStringLiteral("x"));
        QCOMPARE(shownNumbers(*list), (QStringList{"X-4", "X-2", "X-3"}));
        m_store->publishLoaded(tppState());
        QCOMPARE(shownNumbers(*list), (QStringList{"X-4", "X-2", "X-3"}));
        // A click on the action column's header sorts nothing and leaves
        // the indicator where the order comes from.
        QHeaderView *header = list->grid()->horizontalHeader();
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
            QTest::keyClick(grid, Qt::Key_Space);
        } else {
            const QRect cell = grid->visualRect(action);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            // Beside the button is no click.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.topLeft() + QPoint(2, 2));
        }
        QCOMPARE(opened, (QStringList{"X-4"}));
    }

    void coveredPanelTakesTheListWhenShown()
    {
        ClaimsList *list = makeList();
        list->hide();
        m_store->publishLoaded(tppState());
        QVERIFY(!list->showsBusy());
        list->show();
        QCOMPARE(list->dataSource()->rowCount(), 4);
        // Loading shows even while covered.
        list->hide();
        m_store->publish(ClaimsLoading{});
        QVERIFY(list->showsBusy());
    }
};

QTEST_MAIN(TestClaimsList)
#include "tst_claims_list.moc"
