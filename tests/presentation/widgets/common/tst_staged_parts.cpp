#include "presentation/widgets/common/staged_parts.h"

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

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
