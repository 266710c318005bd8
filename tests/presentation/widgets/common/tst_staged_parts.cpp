#include "presentation/widgets/common/staged_parts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include "support/settle_pages.h"

#include <memory>

namespace {

// A page: one part shown at once, then `staged` parts added through the stager.
struct Page {
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    QVBoxLayout *column = new QVBoxLayout(host.get());
    QLabel *top = new QLabel(QStringLiteral("top"));
    QList<QPointer<QLabel>> parts;

    explicit Page(int staged)
    {
        column->addWidget(top);
        for (int i = 0; i < staged; ++i) {
            auto *part = new QLabel(QStringLiteral("part %1").arg(i));
            parts << part;
            StagedParts::add(column, part);
        }
        column->addStretch(1);
    }

    // The part shown by the column's item `index`, directly or in its slot.
    QWidget *shownAt(int index) const
    {
        QLayoutItem *item = column->itemAt(index);
        if (item->widget())
            return item->widget();
        return item->layout() && item->layout()->count() ? item->layout()->itemAt(0)->widget() : nullptr;
    }
};

struct MoveCounter : QObject {
    int count = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class TestStagedParts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { StagedParts::setEnabled(false); }

    void offJoinsTheColumnAtOnce()
    {
        StagedParts::setEnabled(false);
        Page page(2);
        QCOMPARE(page.column->indexOf(page.parts[0]), 1);
        QCOMPARE(page.column->indexOf(page.parts[1]), 2);
        QCOMPARE(page.parts[1]->parentWidget(), page.host.get());
        QVERIFY(StagedParts::isSettled());
    }

    // The parts wait, unpolished and off the page, until the page's top has
    // been drawn; then they join in their places, in the order added.
    void onTheLowerPartsJoinAfterTheTopIsDrawn()
    {
        StagedParts::setEnabled(true);
        Page page(3);
        page.host->show();
        // Shown and polished: the top; waiting, neither: the others.
        QVERIFY(page.top->testAttribute(Qt::WA_WState_Polished));
        for (const QPointer<QLabel> &part : std::as_const(page.parts)) {
            QVERIFY(part->parentWidget() != page.host.get());
            QVERIFY(!part->testAttribute(Qt::WA_WState_Polished));
            QVERIFY(!part->isVisible());
        }
        QVERIFY(!StagedParts::isSettled());

        QTRY_VERIFY_WITH_TIMEOUT(StagedParts::isSettled(), 10000);
        for (int i = 0; i < page.parts.size(); ++i) {
            QCOMPARE(page.shownAt(i + 1), page.parts[i].data());
            QVERIFY(page.parts[i]->isVisible());
        }
        // The stretch stays last.
        QVERIFY(page.column->itemAt(page.column->count() - 1)->spacerItem());
    }

    // A waiting part keeps its place: a part put there instead (a table
    // rebuilt by a reload) takes the same place in the column.
    void aWaitingPartKeepsItsPlace()
    {
        StagedParts::setEnabled(true);
        Page page(2);
        const int at = StagedParts::indexOf(page.column, page.parts[0]);
        QCOMPARE(at, 1);
        delete page.parts[0].data();
        auto *instead = new QLabel(QStringLiteral("instead"));
        page.column->insertWidget(at, instead);
        page.host->show();
        QTRY_VERIFY_WITH_TIMEOUT(StagedParts::isSettled(), 10000);
        QCOMPARE(page.shownAt(1), instead);
        QCOMPARE(page.shownAt(3), page.parts[1].data());
    }

    // A part given as its maker is built in its turn, in the column's order
    // with the parts given whole, and never when its page went first; with
    // staging off it is built at once.
    void aMadePartIsBuiltInItsTurn()
    {
        StagedParts::setEnabled(false);
        {
            Page page(0);
            int made = 0;
            StagedParts::add(page.column, [&made] {
                ++made;
                return new QLabel(QStringLiteral("made"));
            });
            QCOMPARE(made, 1);
            auto *shown = qobject_cast<QLabel *>(page.shownAt(2));
            QVERIFY(shown);
            QCOMPARE(shown->text(), QStringLiteral("made"));
        }

        StagedParts::setEnabled(true);
        Page page(1);
        QPointer<QLabel> made;
        StagedParts::add(page.column, [&made] { return made = new QLabel(QStringLiteral("made")); });
        auto *last = new QLabel(QStringLiteral("last"));
        StagedParts::add(page.column, last);
        QVERIFY(!made);
        page.host->show();
        QTRY_VERIFY_WITH_TIMEOUT(StagedParts::isSettled(), 10000);
        QVERIFY(made);
        QVERIFY(made->isVisible());
        QCOMPARE(page.shownAt(1), page.parts[0].data());
        QCOMPARE(StagedParts::indexOf(page.column, made), 3);
        QCOMPARE(StagedParts::indexOf(page.column, last), 4);

        auto gone = std::make_unique<Page>(0);
        bool called = false;
        StagedParts::add(gone->column, [&called] {
            called = true;
            return new QLabel;
        });
        gone->host->show();
        gone.reset();
        QVERIFY(StagedParts::isSettled());
        QTest::qWait(100);
        QVERIFY(!called);
    }

    // A part joining below the fold of a scrolling page moves nothing above
    // it: the page makes its room before it shows.
    void aJoiningPartMovesNothingAboveIt()
    {
        StagedParts::setEnabled(true);
        QScrollArea area;
        area.setWidgetResizable(true);
        area.resize(400, 300);
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        QList<QLabel *> above;
        for (int i = 0; i < 6; ++i) {
            above << new QLabel(QStringLiteral("above %1").arg(i));
            above.last()->setFixedHeight(80);
            column->addWidget(above.last());
        }
        for (int i = 0; i < 3; ++i) {
            auto *part = new QLabel(QStringLiteral("below %1").arg(i));
            part->setFixedHeight(80);
            StagedParts::add(column, part);
        }
        area.setWidget(body);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QList<QRect> before;
        for (QLabel *label : std::as_const(above))
            before << label->geometry();
        MoveCounter moves;
        for (QLabel *label : std::as_const(above))
            label->installEventFilter(&moves);

        QTRY_VERIFY_WITH_TIMEOUT(StagedParts::isSettled(), 10000);
        QTest::qWait(50);
        QCOMPARE(moves.count, 0);
        for (int i = 0; i < above.size(); ++i)
            QCOMPARE(above[i]->geometry(), before[i]);
        QCOMPARE(body->height(), column->sizeHint().height());
    }

    // Tab goes through a page's parts in the page's order, and only then to
    // what the window made after the page (a screen's side bar), whether the
    // parts joined at once or in their turns; a part whose focus goes to a
    // child (a spin box's text) keeps its children with it.
    void joiningPartsTakeTheirPlaceInTheTabOrder_data()
    {
        QTest::addColumn<bool>("inTurns");
        QTest::newRow("at once") << false;
        QTest::newRow("in turns") << true;
    }
    void joiningPartsTakeTheirPlaceInTheTabOrder()
    {
        QFETCH(bool, inTurns);
        StagedParts::setEnabled(inTurns);
        const auto named = [](QWidget *widget, const QString &name) {
            widget->setObjectName(name);
            return widget;
        };
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        auto *host = new QWidget;
        auto *column = new QVBoxLayout(host);
        auto *top = named(new QPushButton(QStringLiteral("top")), QStringLiteral("top"));
        column->addWidget(top);
        for (int i = 0; i < 2; ++i) {
            auto *part = new QWidget;
            auto *inner = new QVBoxLayout(part);
            inner->addWidget(new QLabel(QStringLiteral("part %1").arg(i)));
            inner->addWidget(named(new QPushButton(QStringLiteral("button")), QStringLiteral("button %1").arg(i)));
            inner->addWidget(named(new QSpinBox, QStringLiteral("spin %1").arg(i)));
            StagedParts::add(column, part);
        }
        StagedParts::add(column, [named] { return named(new QPushButton(QStringLiteral("made")), QStringLiteral("made")); });
        row->addWidget(host);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget *side = named(new QPushButton(QStringLiteral("side")), QStringLiteral("side"));
        row->addWidget(side);
        QVERIFY(settle_pages::settle());
        QTRY_VERIFY(side->isVisible());

        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        top->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), top);
        QStringList order;
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *at = QApplication::focusWidget();
            while (at && (at->objectName().isEmpty() || at->objectName().startsWith(QLatin1String("qt_"))))
                at = at->parentWidget();
            order << (at ? at->objectName() : QString());
        }
        QCOMPARE(order, QStringList({"button 0", "spin 0", "button 1", "spin 1", "made", "side"}));
    }

    // A page closed before its parts joined takes them with it.
    void aClosedPageTakesItsWaitingParts()
    {
        StagedParts::setEnabled(true);
        auto page = std::make_unique<Page>(2);
        const QList<QPointer<QLabel>> parts = page->parts;
        page.reset();
        QVERIFY(!parts[0] && !parts[1]);
        QVERIFY(StagedParts::isSettled());
    }
};

QTEST_MAIN(TestStagedParts)
#include "tst_staged_parts.moc"
