/*
 * Checks the triggers table widget. The tests cover which header buttons, columns and per-row
 * buttons it builds depending on which Callbacks members are set, and how it lays out rows from an
 * OrderedTextMap, including dividers and comment colours. They also cover how add, refresh, edit
 * and delete report back through those callbacks. Each table is hosted in a TestWindow, so
 * visibility checks are meaningful and any dialog the table opens can be counted or found. Only
 * delete goes through a confirmation panel, while edit reports at once.
 */
#include "presentation/widgets/common/selectable_text.h"
#include "presentation/widgets/claim/triggers_table.h"

#include "presentation/widgets/form_test_support.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

class TestTriggersTable : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Test mode keeps QStandardPaths away from the user's real folders for every test here.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void emptyTable_data();
    void emptyTable();
    void columnsFollowCallbacks_data();
    void columnsFollowCallbacks();
    void rows();
    void editAndHeaderButtons();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
};

void TestTriggersTable::emptyTable_data()
{
    QTest::addColumn<bool>("withAdd");
    QTest::newRow("with add") << true;
    QTest::newRow("without add") << false;
}

// Unset callbacks stay empty. Without onAdd both the empty-state add button and the header add
// button are hidden, and because onRefresh is never set here, refresh stays hidden too.
void TestTriggersTable::emptyTable()
{
    QFETCH(bool, withAdd);
    int adds = 0;
    TriggersTable::Callbacks callbacks;
    if (withAdd)
        callbacks.onAdd = [&adds] { ++adds; };
    auto *table = new TriggersTable({}, callbacks);
    TestWindow window(table);
    QVERIFY(table->emptyBox()->isVisible());
    QCOMPARE(table->emptyBox()->findChild<QLabel *>()->text(), QStringLiteral("No triggers found."));
    QCOMPARE(table->emptyAddButton()->isVisible(), withAdd);
    QCOMPARE(table->addButton()->isVisible(), withAdd);
    QVERIFY(!table->refreshButton()->isVisible());
    QCOMPARE(table->rowCount(), 0);
    QVERIFY(table->headings().isEmpty());
    if (withAdd) {
        TestWindow::click(table->emptyAddButton());
        QCOMPARE(adds, 1);
    }
}

void TestTriggersTable::columnsFollowCallbacks_data()
{
    QTest::addColumn<bool>("edit");
    QTest::addColumn<bool>("remove");
    QTest::addColumn<QStringList>("headings");
    // The Actions column appears when either onEdit or onDelete is set; with neither, rows are
    // read-only and have just two columns.
    QTest::newRow("read-only") << false << false << QStringList{"Name", "Comment"};
    QTest::newRow("delete only") << false << true << QStringList{"Name", "Comment", "Actions"};
    QTest::newRow("edit only") << true << false << QStringList{"Name", "Comment", "Actions"};
    QTest::newRow("both") << true << true << QStringList{"Name", "Comment", "Actions"};
}

void TestTriggersTable::columnsFollowCallbacks()
{
    QFETCH(bool, edit);
    QFETCH(bool, remove);
    QFETCH(QStringList, headings);
    TriggersTable::Callbacks callbacks;
    if (edit)
        callbacks.onEdit = [](const QString &, const QString &) {};
    if (remove)
        callbacks.onDelete = [](const QString &) {};
    // A single "Fraud" row makes row 0 exist; editButton and deleteButton return null when their
    // callback is absent.
    auto *table = new TriggersTable(OrderedTextMap{{"Fraud", "Suspected"}}, callbacks);
    TestWindow window(table);
    QCOMPARE(table->headings(), headings);
    QCOMPARE(table->editButton(0) != nullptr, edit);
    QCOMPARE(table->deleteButton(0) != nullptr, remove);
    if (remove) {
        QCOMPARE(table->deleteButton(0)->toolTip(), QStringLiteral("Delete"));
        // The delete button keeps at least 32 pixels of width even though it has only an icon and
        // a tooltip.
        QVERIFY(table->deleteButton(0)->minimumSize().width() >= 32);
    }
}

void TestTriggersTable::rows()
{
    // Rows follow the map's insertion order, not sorting: "B first" is row 0 although "A second"
    // sorts before it. Three rows give two dividers, one between each pair.
    auto *table = new TriggersTable(OrderedTextMap{{"B first", "N/A"}, {"A second", "NA"}, {"C third", ""}});
    TestWindow window(table);
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->nameCell(0)->text(), QStringLiteral("B first"));
    QCOMPARE(table->nameCell(1)->text(), QStringLiteral("A second"));
    QCOMPARE(table->dividerCount(), 2);
    // Only a comment of exactly "N/A" is grey.
    const QColor grey = table->commentCell(0)->palette().color(QPalette::WindowText);
    const QColor normal = table->commentCell(1)->palette().color(QPalette::WindowText);
    QVERIFY(grey != normal);
    // An empty comment also uses the normal colour, just as "NA" does.
    QCOMPARE(table->commentCell(2)->palette().color(QPalette::WindowText), normal);

    // A redraw with one trigger: one row, no divider; names and comments are cut at two lines.
    table->setTriggers(OrderedTextMap{{"Only", QString(400, QLatin1Char('x'))}}, {});
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->dividerCount(), 0);
    // The cast checks that comment cells are SelectableTextWidget, whose maxLines is optional and
    // here set to 2.
    auto *comment = qobject_cast<SelectableTextWidget *>(table->commentCell(0));
    QVERIFY(comment);
    QCOMPARE(comment->maxLines(), std::optional<int>(2));
}

void TestTriggersTable::editAndHeaderButtons()
{
    // Records each edit as a name and comment pair, in call order.
    QList<std::pair<QString, QString>> edits;
    int refreshes = 0;
    int adds = 0;
    TriggersTable::Callbacks callbacks;
    callbacks.onEdit = [&edits](const QString &name, const QString &comment) { edits.append({name, comment}); };
    callbacks.onAdd = [&adds] { ++adds; };
    callbacks.onRefresh = [&refreshes] { ++refreshes; };
    auto *table = new TriggersTable(OrderedTextMap{{"Fraud", "Suspected"}, {"Late", "N/A"}}, callbacks);
    TestWindow window(table);
    QCOMPARE(table->refreshButton()->toolTip(), QStringLiteral("Refresh Triggers"));
    QCOMPARE(table->refreshButton()->accessibleName(), QStringLiteral("Refresh Triggers"));
    QCOMPARE(table->addButton()->toolTip(), QStringLiteral("Add New Trigger"));
    QCOMPARE(table->addButton()->accessibleName(), QStringLiteral("Add New Trigger"));
    // Each header button calls its own callback exactly once per click.
    TestWindow::click(table->refreshButton());
    TestWindow::click(table->addButton());
    QCOMPARE(refreshes, 1);
    QCOMPARE(adds, 1);

    // "Edit" reports at once, with no dialog of the table's own.
    TestWindow::click(table->editButton(1));
    // Row 1 is "Late", so its comment "N/A" is passed through unchanged, not greyed or rewritten.
    QCOMPARE(edits, (QList<std::pair<QString, QString>>{{"Late", "N/A"}}));
    QCOMPARE(window.host().openDialogCount(), 0);
    // The accessible name carries the trigger's name, so each row's edit button can be told apart.
    QCOMPARE(table->editButton(1)->accessibleName(), QStringLiteral("Edit Late"));
}

void TestTriggersTable::deleteAsksFirst_data()
{
    // answer is the label of the confirmation button to click; deleted is what onDelete must have
    // received.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("deleted");
    QTest::newRow("confirmed") << "Delete" << QStringList{"Fraud"};
    QTest::newRow("cancelled") << "Cancel" << QStringList{};
}

void TestTriggersTable::deleteAsksFirst()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, deleted);
    QStringList calls;
    int dialogsOpenAtCall = -1;
    // table and windowPtr are declared before the callbacks so the lambda can capture them;
    // windowPtr is set right after the window exists and before any click can call onDelete.
    TriggersTable *table = nullptr;
    TestWindow *windowPtr = nullptr;
    TriggersTable::Callbacks callbacks;
    callbacks.onDelete = [&](const QString &name) {
        calls << name;
        dialogsOpenAtCall = windowPtr->host().openDialogCount();
    };
    table = new TriggersTable(OrderedTextMap{{"Fraud", "x"}, {"Late", "y"}}, callbacks);
    TestWindow window(table);
    windowPtr = &window;

    TestWindow::click(table->deleteButton(0));
    // Without a type argument, waitForPanel returns the generic ActionDialogPanel used for the
    // confirmation.
    ActionDialogPanel *panel = window.waitForPanel();
    QVERIFY(panel);
    QCOMPARE(panel->titleLabel()->text(), QStringLiteral("Delete Trigger"));
    QVERIFY(panel->findChild<QLabel *>(QString(), Qt::FindChildrenRecursively) != nullptr);
    bool asked = false;
    // The question may sit in any label of the panel, so all of them are scanned.
    for (QLabel *label : panel->findChildren<QLabel *>()) {
        if (label->text() == QStringLiteral("Are you sure you want to delete \"Fraud\"?"))
            asked = true;
    }
    QVERIFY(asked);
    // Nothing is deleted while the confirmation panel is still open.
    QVERIFY(calls.isEmpty());
    TestWindow::click(TestWindow::button(panel, answer));
    QVERIFY(window.waitForNoDialog());
    // QTRY_COMPARE waits for a callback that may run after the close; the short wait and second
    // compare catch a late duplicate call.
    QTRY_COMPARE(calls, deleted);
    QTest::qWait(20);
    QCOMPARE(calls, deleted);
    // A count of 0 shows onDelete runs only after the confirmation panel has closed.
    if (!deleted.isEmpty())
        QCOMPARE(dialogsOpenAtCall, 0);
}

QTEST_MAIN(TestTriggersTable)
#include "tst_triggers_table.moc"
