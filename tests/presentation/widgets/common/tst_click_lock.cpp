#include "presentation/widgets/common/click_lock.h"

#include <QPushButton>
#include <QTest>

#include <memory>

class TestClickLock : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ownersStateComesBack_data();
    void ownersStateComesBack();
    void locksCount();
    void disabledParentIsNotTheOwnersChoice();
    void movedAndOrphanedLocks();
};

void TestClickLock::ownersStateComesBack_data()
{
    QTest::addColumn<bool>("before");
    QTest::addColumn<int>("during"); // what the owner sets while locked: -1 nothing, 0 disabled, 1 enabled
    QTest::addColumn<bool>("after");
    QTest::newRow("enabled stays enabled") << true << -1 << true;
    QTest::newRow("disabled (a role) stays disabled") << false << -1 << false;
    QTest::newRow("disabled meanwhile (busy)") << true << 0 << false;
    QTest::newRow("enabled meanwhile waits for the lock") << false << 1 << true;
}

void TestClickLock::ownersStateComesBack()
{
    QFETCH(bool, before);
    QFETCH(int, during);
    QFETCH(bool, after);
    QPushButton button;
    button.setEnabled(before);
    {
        const ClickLock lock(&button);
        QVERIFY(!button.isEnabled());
        QVERIFY(ClickLock::isLocked(&button));
        if (during >= 0)
            ClickLock::setEnabled(&button, during == 1);
        // The owner's choice never lifts a lock.
        QVERIFY(!button.isEnabled());
    }
    QVERIFY(!ClickLock::isLocked(&button));
    QCOMPARE(button.isEnabled(), after);
    // Unlocked, the owner's choice shows at once.
    ClickLock::setEnabled(&button, !after);
    QCOMPARE(button.isEnabled(), !after);
}

// Two reasons on one button (a dialog opening, a run it started): the
// button comes back only when both have ended, in either order.
void TestClickLock::locksCount()
{
    QPushButton button;
    auto opening = std::make_unique<ClickLock>(&button);
    ClickLock running(&button);
    running.release();
    QVERIFY(!button.isEnabled());
    running = ClickLock(&button);
    opening.reset();
    QVERIFY(!button.isEnabled());
    running.release();
    QVERIFY(button.isEnabled());
    running.release(); // a second release changes nothing
    QVERIFY(button.isEnabled());
    QVERIFY(!ClickLock::isLocked(&button));
}

// A button greyed only by its disabled parent is enabled by its own choice:
// a lock taken meanwhile gives it back enabled once the parent is.
void TestClickLock::disabledParentIsNotTheOwnersChoice()
{
    QWidget parent;
    auto *button = new QPushButton(&parent);
    parent.setEnabled(false);
    {
        const ClickLock lock(button);
        parent.setEnabled(true);
        QVERIFY(!button->isEnabled());
    }
    QVERIFY(button->isEnabled());
}

void TestClickLock::movedAndOrphanedLocks()
{
    QPushButton button;
    ClickLock first(&button);
    ClickLock second(std::move(first));
    QVERIFY(!first.holds());
    QVERIFY(second.holds());
    first.release();
    QVERIFY(!button.isEnabled());
    second = ClickLock();
    QVERIFY(button.isEnabled());

    // A lock may outlive its button (a page closed while its dialog opened).
    auto gone = std::make_unique<QPushButton>();
    ClickLock late(gone.get());
    gone.reset();
    QVERIFY(!late.holds());
    late.release();
    QVERIFY(!ClickLock::isLocked(nullptr));
    ClickLock::setEnabled(nullptr, true);
}

QTEST_MAIN(TestClickLock)
#include "tst_click_lock.moc"
