#include "platform/clock.h"
#include "presentation/cubits/claims/current_claim.h"
#include "support/await.h"

#include <QElapsedTimer>
#include <QTest>

#include <qcoro/qcorotimer.h>

namespace {
struct Rec {
    int a = 0;
    int b = 0;
    QString note;
    bool operator==(const Rec &) const = default;
};

using Holder = CurrentClaim<Rec>;
using Outcome = Holder::Outcome;

// A write that waits `ms`, then applies `change` to the copy it was given and
// reports what it saw.
Holder::Write delayedWrite(int ms, std::function<void(Rec &)> change, std::shared_ptr<QList<Rec>> seen,
                           bool accept = true)
{
    return [ms, change = std::move(change), seen, accept](Rec current) -> QCoro::Task<Outcome> {
        if (seen)
            seen->append(current);
        co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
        if (!accept)
            co_return Outcome::refused(QStringLiteral("Failed to update field: 500 - boom"));
        change(current);
        co_return Outcome::accepted(current);
    };
}

// A backend the loader reads from: its record and how often it was asked.
struct Backend {
    Rec record;
    int loads = 0;
    int delayMs = 20;
};

Holder::Loader loaderOf(std::shared_ptr<Backend> backend)
{
    return [backend]() -> QCoro::Task<std::optional<Rec>> {
        ++backend->loads;
        const Rec snapshot = backend->record; // the answer reflects the moment of asking
        co_await QCoro::sleepFor(std::chrono::milliseconds(backend->delayMs));
        co_return snapshot;
    };
}
// A loader the test answers by hand, inside its own call: the reload then
// ends in the same turn as whatever else the test does there.
struct HandAnswered {
    std::coroutine_handle<> waiting;
    int asked = 0;
    struct Wait {
        HandAnswered *by;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) noexcept { by->waiting = h; }
        void await_resume() const noexcept {}
    };
    void answer() { std::exchange(waiting, {}).resume(); }
};
} // namespace

class TestCurrentClaim : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { Clock::setIntervalScaleForTesting(0.02); }
    void cleanup() { Clock::reset(); }

    void quickSecondEditKeepsTheFirst();
    void rejectedWriteLeavesTheCopy();
    void throwingWriteIsARefusal();
    void reloadAppliesWhenNothingWrote();
    void reloadOvertakenByAWriteIsDropped_data();
    void reloadOvertakenByAWriteIsDropped();
    void waitingReloadsCollapse();
    void editInTheSettleWaitGetsItsReload();
    void writeCanLeaveTheCopyStale();
    void writeConfirmedBeforeLeavingIsSent();
    void staleCopyWaitsForAReload();
    void busyWhileWritesWait();
    void reloadNeverAsksBeforeTheSettleTime();
    void localChangesGoIntoTheCopy();
    void stateTwiceInOneTurnWhileAReloadIsAwaited();
    void queuedWritesEndedToleratesManyWaiters();
};

void TestCurrentClaim::quickSecondEditKeepsTheFirst()
{
    auto holder = Holder::create(Rec{1, 1, {}});
    auto seen = std::make_shared<QList<Rec>>();
    auto first = holder->write(delayedWrite(40, [](Rec &r) { r.a = 2; }, seen));
    auto second = holder->write(delayedWrite(0, [](Rec &r) { r.b = 3; }, seen));
    QVERIFY(awaitTask(std::move(first)).isAccepted());
    QVERIFY(awaitTask(std::move(second)).isAccepted());
    QCOMPARE(seen->size(), 2);
    QCOMPARE(seen->at(1).a, 2); // built from the copy after the first write
    QCOMPARE(holder->claim(), (Rec{2, 3, {}}));
}

void TestCurrentClaim::rejectedWriteLeavesTheCopy()
{
    auto holder = Holder::create(Rec{1, 1, {}});
    auto seen = std::make_shared<QList<Rec>>();
    auto refused = holder->write(delayedWrite(10, [](Rec &r) { r.a = 9; }, seen, false));
    auto next = holder->write(delayedWrite(0, [](Rec &r) { r.b = 5; }, seen));
    const Outcome outcome = awaitTask(std::move(refused));
    QCOMPARE(outcome.kind, Outcome::Kind::refused);
    QCOMPARE(outcome.message, QStringLiteral("Failed to update field: 500 - boom"));
    QVERIFY(awaitTask(std::move(next)).isAccepted());
    QCOMPARE(seen->at(1).a, 1);
    QCOMPARE(holder->claim(), (Rec{1, 5, {}}));
}

void TestCurrentClaim::throwingWriteIsARefusal()
{
    auto holder = Holder::create(Rec{1, 1, {}});
    Holder::Write job = [](Rec) -> QCoro::Task<Outcome> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        throw TextException::socket(QStringLiteral("Connection refused"));
    };
    const Outcome outcome = awaitTask(holder->write(std::move(job)));
    QCOMPARE(outcome.kind, Outcome::Kind::refused);
    QVERIFY(outcome.message.startsWith(QStringLiteral("SocketException: ")));
    QCOMPARE(holder->claim(), (Rec{1, 1, {}}));
    QVERIFY(!holder->isBusy());
}

void TestCurrentClaim::reloadAppliesWhenNothingWrote()
{
    auto backend = std::make_shared<Backend>();
    backend->record = Rec{7, 7, QStringLiteral("server")};
    auto holder = Holder::create(Rec{1, 1, {}}, loaderOf(backend));
    holder->reload();
    QTRY_COMPARE(holder->claim(), backend->record);
    QCOMPARE(backend->loads, 1);
    QVERIFY(!holder->state().reloading);
}

void TestCurrentClaim::reloadOvertakenByAWriteIsDropped_data()
{
    QTest::addColumn<int>("writeStartsAfterMs");
    QTest::addColumn<int>("writeTakesMs");
    // The reload waits 10 ms (scaled 500) and then loads for 20 ms.
    QTest::newRow("write running when the reload starts") << -1 << 60;
    QTest::newRow("write succeeds during the settle wait") << 2 << 1;
    QTest::newRow("write starts while the reload loads") << 15 << 40;
}

void TestCurrentClaim::reloadOvertakenByAWriteIsDropped()
{
    QFETCH(int, writeStartsAfterMs);
    QFETCH(int, writeTakesMs);
    auto backend = std::make_shared<Backend>();
    backend->record = Rec{1, 1, QStringLiteral("old on server")};
    auto holder = Holder::create(Rec{1, 1, {}}, loaderOf(backend));

    std::optional<QCoro::Task<Outcome>> write;
    if (writeStartsAfterMs < 0) {
        write = holder->write(delayedWrite(writeTakesMs, [](Rec &r) { r.note = QStringLiteral("edited"); }, nullptr));
        holder->reload();
    } else {
        holder->reload();
        QTest::qWait(writeStartsAfterMs);
        write = holder->write(delayedWrite(writeTakesMs, [](Rec &r) { r.note = QStringLiteral("edited"); }, nullptr));
    }
    QVERIFY(awaitTask(std::move(*write)).isAccepted());
    QTRY_VERIFY(!holder->state().reloading);
    QTest::qWait(50);
    QCOMPARE(backend->loads, 1);
    QCOMPARE(holder->claim().note, QStringLiteral("edited"));
}

void TestCurrentClaim::waitingReloadsCollapse()
{
    auto backend = std::make_shared<Backend>();
    backend->record = Rec{3, 3, {}};
    auto holder = Holder::create(Rec{}, loaderOf(backend));
    holder->reload();
    holder->reload();
    holder->reload();
    QTRY_VERIFY(holder->state().reloading == false && backend->loads > 0);
    QTest::qWait(60);
    QCOMPARE(backend->loads, 1);
    QCOMPARE(holder->claim(), backend->record);
}

// A page reloads after each accepted edit. A second edit taken while the
// first one's reload still waits to ask would drop that reload's answer as
// overtaken; its own reload then runs after it, with a wait of its own.
void TestCurrentClaim::editInTheSettleWaitGetsItsReload()
{
    Clock::setIntervalScaleForTesting(0.2); // a 100 ms settle wait
    auto backend = std::make_shared<Backend>();
    backend->record = Rec{1, 1, QStringLiteral("first on server")};
    auto holder = Holder::create(Rec{1, 1, {}}, loaderOf(backend));
    const auto editAndReload = [&holder, &backend](std::function<void(Rec &)> change) {
        QVERIFY(awaitTask(holder->write(delayedWrite(0, change, nullptr))).isAccepted());
        change(backend->record);
        holder->reload();
    };
    editAndReload([](Rec &r) { r.a = 2; });
    QVERIFY(holder->state().reloading);
    QTest::qWait(5); // inside the settle wait
    editAndReload([](Rec &r) { r.b = 3; });
    backend->record.note = QStringLiteral("settled on server");
    QTRY_COMPARE(holder->claim(), (Rec{2, 3, QStringLiteral("settled on server")}));
    QTRY_VERIFY(!holder->state().reloading);
    QCOMPARE(backend->loads, 2);
}

// A write whose effect the copy cannot take in leaves it stale at once: the
// write queued behind it already waits for a reload.
void TestCurrentClaim::writeCanLeaveTheCopyStale()
{
    auto backend = std::make_shared<Backend>();
    backend->record = Rec{5, 5, QStringLiteral("as the server wrote it")};
    auto holder = Holder::create(Rec{}, loaderOf(backend));
    Holder::Write unknown = [](Rec current) -> QCoro::Task<Outcome> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        Outcome outcome = Outcome::accepted(current);
        outcome.leavesStale = true;
        co_return outcome;
    };
    auto first = holder->write(std::move(unknown), ClaimWriteKind::otherEndpoint);
    auto seen = std::make_shared<QList<Rec>>();
    auto second = holder->write(delayedWrite(0, [](Rec &r) { r.a = 9; }, seen));
    QVERIFY(awaitTask(std::move(first)).isAccepted());
    QVERIFY(awaitTask(std::move(second)).isAccepted());
    QCOMPARE(backend->loads, 1);
    QCOMPARE(seen->value(0).note, QStringLiteral("as the server wrote it"));
    QCOMPARE(holder->claim(), (Rec{9, 5, QStringLiteral("as the server wrote it")}));
    QVERIFY(!holder->state().stale);

    // A refused write may leave it stale too (an answer nobody could read).
    Holder::Write unreadable = [](Rec) -> QCoro::Task<Outcome> {
        Outcome outcome = Outcome::refused(QStringLiteral("unexpected answer"));
        outcome.leavesStale = true;
        co_return outcome;
    };
    QCOMPARE(awaitTask(holder->write(std::move(unreadable))).kind, Outcome::Kind::refused);
    QVERIFY(holder->state().stale);
    QCOMPARE(holder->claim().a, 9);
}

void TestCurrentClaim::writeConfirmedBeforeLeavingIsSent()
{
    auto sent = std::make_shared<int>(0);
    QPointer<QObject> holderObject;
    {
        auto holder = Holder::create(Rec{});
        holderObject = holder.get();
        auto blocker = holder->write(delayedWrite(20, [](Rec &) {}, nullptr));
        Holder::Write job = [sent](Rec current) -> QCoro::Task<Outcome> {
            ++*sent;
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            co_return Outcome::accepted(current);
        };
        auto confirmed = holder->write(std::move(job));
        // The screen goes: its handle and its wait on the outcome are dropped.
        QCoro::connect(std::move(confirmed), qApp, [](const Outcome &) {});
        QCoro::connect(std::move(blocker), qApp, [](const Outcome &) {});
    }
    QVERIFY(holderObject);
    QTRY_COMPARE(*sent, 1);
    QTRY_VERIFY(!holderObject); // released once the queue has drained
}

void TestCurrentClaim::staleCopyWaitsForAReload()
{
    auto backend = std::make_shared<Backend>();
    backend->record = Rec{1, 1, QStringLiteral("reassigned")};
    auto holder = Holder::create(Rec{1, 1, {}}, loaderOf(backend));
    holder->markStale();
    auto seen = std::make_shared<QList<Rec>>();
    QVERIFY(awaitTask(holder->write(delayedWrite(0, [](Rec &r) { r.a = 4; }, seen))).isAccepted());
    QCOMPARE(backend->loads, 1);
    QCOMPARE(seen->at(0).note, QStringLiteral("reassigned"));
    QCOMPARE(holder->claim(), (Rec{4, 1, QStringLiteral("reassigned")}));
    QVERIFY(!holder->state().stale);

    // A write through its own endpoint does not wait for the reload.
    holder->markStale();
    QVERIFY(awaitTask(holder->write(delayedWrite(0, [](Rec &r) { r.b = 8; }, nullptr), ClaimWriteKind::otherEndpoint))
                .isAccepted());
    QCOMPARE(backend->loads, 1);

    // Without a way to reload, a whole-record write from a stale copy is not sent.
    auto closedPage = Holder::create(Rec{});
    closedPage->markStale();
    auto never = std::make_shared<QList<Rec>>();
    const Outcome outcome = awaitTask(closedPage->write(delayedWrite(0, [](Rec &) {}, never)));
    QCOMPARE(outcome.kind, Outcome::Kind::notSent);
    QVERIFY(never->isEmpty());
}

void TestCurrentClaim::busyWhileWritesWait()
{
    auto holder = Holder::create(Rec{});
    QList<int> pending;
    holder->listen(this, [&pending](const Holder::State &s) { pending << s.pendingWrites; });
    auto one = holder->write(delayedWrite(10, [](Rec &r) { r.a = 1; }, nullptr));
    auto two = holder->write(delayedWrite(10, [](Rec &r) { r.b = 1; }, nullptr));
    QVERIFY(holder->isBusy());
    (void)awaitTask(std::move(one));
    (void)awaitTask(std::move(two));
    QVERIFY(!holder->isBusy());
    QCOMPARE(pending.first(), 1);
    QCOMPARE(pending.last(), 0);
    QVERIFY(pending.contains(2));
}

void TestCurrentClaim::localChangesGoIntoTheCopy()
{
    auto holder = Holder::create(Rec{});
    holder->applyLocally([](Rec &r) { r.note = QStringLiteral("appointments"); });
    auto seen = std::make_shared<QList<Rec>>();
    (void)awaitTask(holder->write(delayedWrite(0, [](Rec &) {}, seen)));
    QCOMPARE(seen->at(0).note, QStringLiteral("appointments"));
}

void TestCurrentClaim::reloadNeverAsksBeforeTheSettleTime()
{
    // The real wait: a coarse timer may fire up to 5 % early.
    Clock::setIntervalScaleForTesting(1.0);
    auto backend = std::make_shared<Backend>();
    backend->delayMs = 0;
    auto asked = std::make_shared<QList<qint64>>();
    QElapsedTimer since;
    Holder::Loader loader = [backend, asked, &since]() -> QCoro::Task<std::optional<Rec>> {
        asked->append(since.elapsed());
        co_return backend->record;
    };
    auto holder = Holder::create(Rec{}, std::move(loader));
    for (int round = 0; round < 3; ++round) {
        since.start();
        QVERIFY(awaitTask(holder->reloadAndWait()));
        QCOMPARE(asked->size(), round + 1);
        QVERIFY2(asked->last() >= Holder::kSettleBefore.count(), qPrintable(QString::number(asked->last())));
    }
}

// A write's outcome publishes twice in one turn (its copy, then its count),
// and the reload someone awaits may end in that same turn: the waiter
// resumes once, and nothing runs on its wait after it has ended.
void TestCurrentClaim::stateTwiceInOneTurnWhileAReloadIsAwaited()
{
    auto hand = std::make_shared<HandAnswered>();
    Holder::Loader loader = [hand]() -> QCoro::Task<std::optional<Rec>> {
        ++hand->asked;
        co_await HandAnswered::Wait{hand.get()};
        co_return Rec{2, 2, QStringLiteral("read")};
    };
    auto holder = Holder::create(Rec{1, 1, {}}, std::move(loader));
    auto ended = std::make_shared<int>(0);
    auto waiting = holder->reloadAndWait();
    QCoro::connect(std::move(waiting), this, [ended](bool) { ++*ended; });
    QTRY_VERIFY(hand->waiting);

    holder->applyLocally([](Rec &r) { r.note = QStringLiteral("first"); });
    holder->applyLocally([](Rec &r) { r.note = QStringLiteral("second"); });
    hand->answer();
    QTRY_COMPARE(*ended, 1);
    QTest::qWait(20); // every wake-up queued in that turn has run
    QCOMPARE(*ended, 1);
    QCOMPARE(holder->claim(), (Rec{2, 2, QStringLiteral("read")}));
    QCOMPARE(hand->asked, 1);
}

// The next write and a dialog both wait for the writes queued so far; a
// waiter that has gone meanwhile is simply not woken.
void TestCurrentClaim::queuedWritesEndedToleratesManyWaiters()
{
    auto holder = Holder::create(Rec{});
    auto first = holder->write(delayedWrite(10, [](Rec &r) { r.a = 1; }, nullptr));
    auto woken = std::make_shared<int>(0);
    for (int i = 0; i < 3; ++i) {
        auto waiting = holder->queuedWritesEnded();
        QCoro::connect(std::move(waiting), this, [woken] { ++*woken; });
    }
    {
        auto dropped = holder->queuedWritesEnded(); // never awaited
    }
    auto seen = std::make_shared<QList<Rec>>();
    auto second = holder->write(delayedWrite(0, [](Rec &r) { r.b = 2; }, seen));
    QVERIFY(awaitTask(std::move(first)).isAccepted());
    QVERIFY(awaitTask(std::move(second)).isAccepted());
    QTRY_COMPARE(*woken, 3);
    QCOMPARE(seen->value(0).a, 1);
}

QTEST_MAIN(TestCurrentClaim)
#include "tst_current_claim.moc"
