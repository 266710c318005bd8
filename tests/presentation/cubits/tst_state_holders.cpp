/*
 * Tests two presentation building blocks: Cubit, which holds one state and sends each new state
 * out through stateChanged and listen callbacks, and StateHolders, a registry that builds one
 * holder per type on first get, owns it and destroys it. CounterCubit and TickCubit expose the
 * protected emitState so tests can publish directly; the first relies on defaulted equality to
 * skip repeats, while the second opts out with PublishAll. FirstHolder and SecondHolder write into
 * a shared event list, so construction and destruction order can be compared, and SecondHolder's
 * origin shows which factory built it.
 */
#include "presentation/cubits/cubit.h"
#include "presentation/cubits/state_holders.h"

#include <QSignalSpy>
#include <QTest>

#include <variant>

namespace {

struct Idle {
    // Defaulted equality is what lets the cubit skip a state equal to the current one.
    bool operator==(const Idle &) const = default;
};
struct Counting {
    int value = 0;
    bool operator==(const Counting &) const = default;
};
using CounterState = std::variant<Idle, Counting>;

class CounterCubit : public Cubit<CounterState> {
public:
    CounterCubit()
        : Cubit(Idle{})
    {
    }
    // Forwards to the protected emitState, so tests decide each state published.
    void publish(CounterState next) { emitState(std::move(next)); }
};

// A state without equality: every publication goes out.
struct Tick {
    int n = 0;
};
class TickCubit : public Cubit<Tick, StateEquality::PublishAll> {
public:
    TickCubit()
        : Cubit(Tick{})
    {
    }
    void publish(Tick t) { emitState(t); }
};

// Records construction and destruction order across holders.
QStringList &events()
{
    // Function-local static, shared by every holder; each order test clears it first.
    static QStringList list;
    return list;
}

class FirstHolder : public QObject {
public:
    FirstHolder() { events() << QStringLiteral("first+"); }
    ~FirstHolder() override { events() << QStringLiteral("first-"); }
};

class SecondHolder : public QObject {
public:
    explicit SecondHolder(QString origin)
        : origin(std::move(origin))
    {
        events() << QStringLiteral("second+");
    }
    ~SecondHolder() override { events() << QStringLiteral("second-"); }
    // Tests expect holders built without a test factory to carry this origin.
    static std::unique_ptr<SecondHolder> createForRoot() { return std::make_unique<SecondHolder>(QStringLiteral("root")); }
    QString origin;
};

} // namespace

class TestStateHolders : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstStateAlwaysGoesOutThenEqualStatesAreSkipped()
    {
        CounterCubit cubit;
        QSignalSpy spy(&cubit, &CubitBase::stateChanged);
        cubit.publish(Idle{}); // equal to the initial state, but the first
        cubit.publish(Idle{});
        cubit.publish(Counting{1});
        cubit.publish(Counting{1});
        cubit.publish(Counting{2});
        cubit.publish(Idle{});
        // Four go out: the first Idle, Counting{1}, Counting{2} and the last Idle; the two repeats
        // are dropped.
        QCOMPARE(spy.count(), 4);
        QCOMPARE(cubit.publishedCount(), 4);
        QVERIFY(std::holds_alternative<Idle>(cubit.state()));
    }

    void listenersSeeEachNewStateUntilTheirContextGoes()
    {
        CounterCubit cubit;
        QList<int> seen;
        auto context = std::make_unique<QObject>();
        cubit.listen(context.get(), [&seen](const CounterState &s) {
            seen << (std::holds_alternative<Counting>(s) ? std::get<Counting>(s).value : -1);
        });
        cubit.publish(Counting{3});
        cubit.publish(Idle{});
        // Destroying the context disconnects the listener, so Counting{4} is never seen.
        context.reset();
        cubit.publish(Counting{4});
        // -1 marks the Idle state.
        QCOMPARE(seen, (QList<int>{3, -1}));
    }

    void statesWithoutEqualityAreAllPublished()
    {
        TickCubit cubit;
        QSignalSpy spy(&cubit, &CubitBase::stateChanged);
        cubit.publish({1});
        cubit.publish({1});
        // Both equal ticks go out, because PublishAll skips the equality check.
        QCOMPARE(spy.count(), 2);
    }

    void holdersAreCreatedOnFirstLookupAndDestroyedNewestFirst()
    {
        events().clear();
        {
            StateHolders holders;
            QCOMPARE(holders.count(), 0);
            // find only looks up; it never creates a holder.
            QVERIFY(holders.find<FirstHolder>() == nullptr);
            // Built before FirstHolder, so it must be destroyed after it.
            SecondHolder &second = holders.get<SecondHolder>();
            FirstHolder &first = holders.get<FirstHolder>();
            // A second get returns the same object without building another.
            QCOMPARE(&holders.get<SecondHolder>(), &second);
            QCOMPARE(holders.find<FirstHolder>(), &first);
            QCOMPARE(second.origin, QStringLiteral("root"));
            QCOMPARE(holders.count(), 2);
        }
        QCOMPARE(events(), (QStringList{"second+", "first+", "first-", "second-"}));
    }

    void separateRegistriesOwnSeparateHoldersAndTestsMayReplaceTheFactory()
    {
        // The factory applies to every registry created afterwards; an empty function restores the
        // default.
        StateHolders::setFactoryForTesting<SecondHolder>([] { return std::make_unique<SecondHolder>(QStringLiteral("test")); });
        StateHolders a;
        StateHolders b;
        QVERIFY(&a.get<SecondHolder>() != &b.get<SecondHolder>());
        QCOMPARE(a.get<SecondHolder>().origin, QStringLiteral("test"));
        StateHolders::setFactoryForTesting<SecondHolder>({});
        StateHolders c;
        QCOMPARE(c.get<SecondHolder>().origin, QStringLiteral("root"));
    }
};

// No widgets are used, so a core application is enough.
QTEST_GUILESS_MAIN(TestStateHolders)
#include "tst_state_holders.moc"
