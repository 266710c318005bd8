/*
 * Checks that a claim field table shown in a window can be handed a new set of cells and redraw
 * its rows without disturbing focus order. The data rows cover two cases: one adds a fifth field
 * to the default look, the other uses the divided card look and only makes the first field
 * editable. Each case checks three things: the edit buttons drawn before are destroyed, the first
 * cell's tooltip follows its new editable flag, and standingAfter reports nothing placed after the
 * side bar.
 */
#include "presentation/widgets/claim/claim_field_table.h"

#include "presentation/ui_harness.h"
#include "presentation/widgets/form_test_support.h"

#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

class TestClaimFieldTable : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase() { ui_harness::prepare(m_dir); }

    void rowsDrawnAnewStandInTheTabOrder_data()
    {
        QTest::addColumn<bool>("divided");
        QTest::addColumn<bool>("fieldAdded");
        QTest::newRow("a field more") << false << true;
        QTest::newRow("divided rows, a lock taken off") << true << false;
    }

    // Another set of fields draws the rows anew while the table is shown:
    // they join the window after all it holds and are put back in the
    // table's place, before what follows it (a screen's side bar), so Tab
    // reaches them in reading order.
    void rowsDrawnAnewStandInTheTabOrder()
    {
        QFETCH(bool, divided);
        QFETCH(bool, fieldAdded);
        // Only the first cell passes false explicitly as its fourth member, which makes its
        // tooltip read "Cannot edit" until a case sets editable to true.
        QList<ClaimFieldCell> cells{{QStringLiteral("Claim Number"), QStringLiteral("C/1"), QStringLiteral("claim_no"), false},
                                    {QStringLiteral("Company"), QStringLiteral("Acko"), QStringLiteral("company")},
                                    {QStringLiteral("Case Type"), QStringLiteral("Injury"), QStringLiteral("case_type")},
                                    {QStringLiteral("Insured Name"), QStringLiteral("Ira"), QStringLiteral("insured_name")}};
        // The divided card look is built from an empty argument; the other case keeps a
        // default-constructed Look.
        const ClaimFieldTable::Look look = divided ? ClaimFieldTable::Look::dividedCard({}) : ClaimFieldTable::Look{};
        auto *table = new ClaimFieldTable(cells, {}, look);
        const auto [page, sideBar] = pageWithSideBar(table);
        TestWindow window(page);
        QCOMPARE(standingAfter(sideBar, table), QStringList());

        // QPointer turns null once the button is deleted, so the check after setCells proves the
        // rows were rebuilt rather than updated in place.
        const QPointer<QToolButton> drawnFirst = table->editButton(1);
        if (fieldAdded)
            cells.append({QStringLiteral("Insured Address"), QStringLiteral("Pune"), QStringLiteral("insured_add")});
        else
            cells[0].editable = true;
        table->setCells(cells);
        QVERIFY(drawnFirst.isNull());
        // Adding a field leaves cell 0 uneditable, giving "Cannot edit Claim Number"; the other
        // case sets editable, giving "Edit Claim Number".
        QCOMPARE(table->editButton(0)->toolTip(),
                 fieldAdded ? QStringLiteral("Cannot edit Claim Number") : QStringLiteral("Edit Claim Number"));
        const QStringList after = standingAfter(sideBar, table);
        // On failure the message lists what standingAfter found, one per line, to show which
        // widgets slipped behind the side bar.
        QVERIFY2(after.isEmpty(), qPrintable(QStringLiteral("after the side bar:\n") + after.join(u'\n')));
    }
};

QTEST_MAIN(TestClaimFieldTable)
#include "tst_claim_field_table.moc"
