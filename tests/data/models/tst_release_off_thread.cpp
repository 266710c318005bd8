#include "data/models/release_off_thread.h"
#include "platform/clock.h"
#include "platform/memory_trim.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>

#include <atomic>
#include <memory>

// A value handed to a worker to be freed: the memory it held is given back
// after the free has ended, never while it still runs (a trim before it
// leaves the pieces resident).
class TestReleaseOffThread : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Clock::setIntervalScaleForTesting(0.01); } // the 1 s pause: 10 ms
    void cleanup() { Clock::reset(); }
    void givesMemoryBackOnceFreed();
};

void TestReleaseOffThread::givesMemoryBackOnceFreed()
{
    // The value's free waits for the test, as a big list's free takes its time.
    struct Gate {
        QSemaphore letGo;
        std::atomic<bool> freed = false;
    };
    auto gate = std::make_shared<Gate>();
    bool opened = false;
    const auto open = [&] {
        if (!opened)
            gate->letGo.release();
        opened = true;
    };
    // Whatever the checks say: a free left waiting would hold up the exit.
    const auto always = qScopeGuard(open);
    auto value = std::shared_ptr<int>(new int(1), [gate](int *held) {
        gate->letGo.acquire();
        delete held;
        gate->freed = true;
    });
    const unsigned trims = MemoryTrim::trimsRun();
    releaseOffThread(std::move(value));

    // Many pauses pass while the free runs: no trim meanwhile.
    QTest::qWait(Clock::intervalMs(std::chrono::seconds(5)));
    QCOMPARE(MemoryTrim::trimsRun(), trims);

    open();
    QVERIFY(QTest::qWaitFor([&] { return MemoryTrim::trimsRun() > trims; }, 10000));
    QVERIFY(gate->freed);
}

QTEST_GUILESS_MAIN(TestReleaseOffThread)
#include "tst_release_off_thread.moc"
