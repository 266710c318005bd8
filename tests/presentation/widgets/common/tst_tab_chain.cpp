#include "presentation/widgets/common/tab_chain.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <ctime>

namespace {
// CPU time of this thread: a loaded machine that preempts the test does
// not add to it.
qint64 threadNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}
} // namespace

class TestTabChain : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A view places cell after cell as it makes them (a grid scrolled down a
    // long list): each goes right after the one before it, with its own
    // children, and before what follows the view; placing the last of
    // thousands costs what placing the first did, because the cells placed
    // earlier are not walked.
    void cellsArePlacedWithoutWalkingTheOnesBefore()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *view = new QWidget(&window);
        layout->addWidget(view);
        auto *sideBar = new QPushButton(QStringLiteral("Side bar"), &window);
        layout->addWidget(sideBar);
        window.show();

        constexpr int kBatches = 40;
        constexpr int kPerBatch = 100;
        QList<QWidget *> placed;
        QList<qint64> costs;
        for (int batch = 0; batch < kBatches; ++batch) {
            // Made before the clock starts: only the placing is timed.
            QList<QWidget *> cells;
            for (int i = 0; i < kPerBatch; ++i) {
                auto *cell = new QWidget(view);
                new QLabel(QStringLiteral("cell"), cell);
                cells << cell;
            }
            const qint64 from = threadNanoseconds();
            for (QWidget *cell : std::as_const(cells)) {
                TabChain::placeAfter(placed.isEmpty() ? view : placed.last(), cell);
                placed << cell;
            }
            costs << threadNanoseconds() - from;
        }

        // The order: the view, each cell with its label, then the side bar.
        QWidget *at = view;
        for (QWidget *cell : std::as_const(placed)) {
            at = at->nextInFocusChain();
            QCOMPARE(at, cell);
            at = at->nextInFocusChain();
            QCOMPARE(at->parentWidget(), cell);
        }
        QCOMPARE(at->nextInFocusChain(), static_cast<QWidget *>(sideBar));

        // The cheapest of the first batches against the cheapest of the last:
        // walking the cells before would make the last ones cost ten times
        // and more.
        const qint64 first = *std::min_element(costs.begin(), costs.begin() + 5);
        const qint64 last = *std::min_element(costs.end() - 5, costs.end());
        QVERIFY2(last < 3 * first,
                 qPrintable(QStringLiteral("placing %1 cells: the first batches took %2 us, the last %3 us")
                                .arg(kBatches * kPerBatch)
                                .arg(first / 1000)
                                .arg(last / 1000)));
    }
};

QTEST_MAIN(TestTabChain)
#include "tst_tab_chain.moc"
