/*
 * Checks two Navigator behaviours: a page pushed with pushForResult resolves its awaited result
 * however it leaves the stack, and isTopmost judges a widget by the route page that holds it. Each
 * data row names one way of leaving. The test starts a coroutine that awaits the push, confirms it
 * is still pending, triggers that way of leaving, then polls until the result arrives and compares
 * it.
 */
#include "presentation/navigation/navigator.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace {

// Runs an awaited push and keeps what it ended with.
struct Outcome {
    // Stays empty until the awaited push resumes, so an engaged optional holding an invalid
    // QVariant (the push ended with no value) differs from a disengaged one (the push has not
    // ended yet).
    std::optional<QVariant> result;
};

// The outcome is shared so it outlives the coroutine frame and, in the destroy row, the navigator
// the coroutine was awaiting.
QCoro::Task<> awaitPush(Navigator *navigator, QWidget *screen, std::shared_ptr<Outcome> outcome)
{
    outcome->result = co_await navigator->pushForResult(screen);
}

} // namespace

class TestNavigatorResults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void awaitedPushEndsWithHowThePageLeft_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QVariant>("expected");
        // Only a pop carries a value. Replacement, clearing the stack and destroying the navigator
        // all resolve with an invalid QVariant.
        QTest::newRow("pop with true") << "pop" << QVariant(true);
        QTest::newRow("replaced") << "replace" << QVariant();
        QTest::newRow("stack cleared") << "clear" << QVariant();
        QTest::newRow("navigator destroyed") << "destroy" << QVariant();
    }
    void awaitedPushEndsWithHowThePageLeft()
    {
        QFETCH(QString, how);
        QFETCH(QVariant, expected);
        auto navigator = std::make_unique<Navigator>();
        navigator->push(new QLabel(QStringLiteral("home")));
        auto outcome = std::make_shared<Outcome>();
        // The empty continuation lets the task run on its own, with this test object as its
        // context; the form label becomes the second route, hence depth 2.
        QCoro::connect(awaitPush(navigator.get(), new QLabel(QStringLiteral("form")), outcome), this, [] {});
        QCOMPARE(navigator->depth(), 2);
        // Lets pending events run, so a result delivered too early would show up in the check
        // below.
        QTest::qWait(10);
        QVERIFY(!outcome->result);
        if (how == QLatin1String("pop"))
            navigator->pop(true);
        else if (how == QLatin1String("replace"))
            navigator->pushReplacement(new QLabel(QStringLiteral("home again")));
        else if (how == QLatin1String("clear"))
            navigator->pushAndRemoveAll(new QLabel(QStringLiteral("home again")));
        else
            navigator.reset();
        // QTRY_VERIFY keeps spinning the event loop, since the coroutine may resume only after
        // queued work has run.
        QTRY_VERIFY(outcome->result.has_value());
        QCOMPARE(*outcome->result, expected);
    }

    void topmostComparesRoutePages()
    {
        Navigator navigator;
        auto *first = new QWidget;
        auto *nested = new QLabel(QStringLiteral("inside the first route"), first);
        navigator.push(first);
        // A child of a route page counts as topmost while its page is the top route.
        QVERIFY(Navigator::isTopmost(nested));
        auto *second = new QLabel(QStringLiteral("detail"));
        navigator.push(second);
        // Once a second route is pushed, the first route's nested child is no longer topmost.
        QVERIFY(!Navigator::isTopmost(nested));
        QVERIFY(Navigator::isTopmost(second));
        navigator.pop();
        // After the pop the first route is on top again, so its nested child is topmost once more.
        QVERIFY(Navigator::isTopmost(nested));
        QLabel outside;
        // A widget that was never pushed belongs to no route and is not topmost.
        QVERIFY(!Navigator::isTopmost(&outside));
    }
};

QTEST_MAIN(TestNavigatorResults)
#include "tst_navigator_results.moc"
