/*
 * Exercises the reassign-field dialog through a TestWindow. Each test opens the dialog on a bare
 * screen widget, finds it with waitForPanel, and drives its line edit, combo box or buttons. It
 * then checks what reached the submit callback, the inline error and how many dialogs stay open.
 * checksByKind and dropDown are data-driven: each row names an input and either the expected error
 * or the expected submitted value, where an empty string means that outcome must not happen.
 * Callbacks record into locals captured by reference, so every check on them runs before the test
 * function returns.
 */
#include "presentation/widgets/claim/reassign_field_dialog.h"

#include "presentation/widgets/form_test_support.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

class TestReassignFieldDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Test mode points QStandardPaths at test folders, so no test in this class touches the user's
    // real settings or data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void checksByKind_data();
    void checksByKind();
    void dropDown_data();
    void dropDown();
    void cancelSubmitsNothing();
    void keyboardKinds();
};

// In every row exactly one of error and submitted is non-empty: a rejected input never reaches the
// callback, and an accepted one never shows an error.
void TestReassignFieldDialog::checksByKind_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("submitted");
    // These three messages are shared by several rows, so each is spelled once.
    const QString phone = QStringLiteral("Phone number must be 10 digits");
    const QString number = QStringLiteral("Please enter a valid number");
    const QString amount = QStringLiteral("Please enter a valid amount");
    QTest::newRow("blank") << "text" << "   " << "This field cannot be empty" << "";
    QTest::newRow("text trimmed") << "text" << "  Pune  " << "" << "Pune";
    QTest::newRow("email unchecked") << "email" << "not-an-address" << "" << "not-an-address";
    QTest::newRow("date unchecked") << "date" << "someday" << "" << "someday";
    QTest::newRow("phone 10 digits, blanks around") << "phone" << " 9876543210 " << "" << "9876543210";
    QTest::newRow("phone 9 digits") << "phone" << "987654321" << phone << "";
    QTest::newRow("phone 11 digits") << "phone" << "98765432101" << phone << "";
    QTest::newRow("phone blank inside") << "phone" << "98765 4321" << phone << "";
    QTest::newRow("phone plus") << "phone" << "+987654321" << phone << "";
    QTest::newRow("number") << "number" << "42" << "" << "42";
    QTest::newRow("negative number") << "number" << "-7" << "" << "-7";
    QTest::newRow("number with fraction") << "number" << "4.5" << number << "";
    QTest::newRow("number with letter") << "number" << "12a" << number << "";
    QTest::newRow("amount with fraction") << "amount" << "4.5" << "" << "4.5";
    QTest::newRow("whole amount") << "amount" << "1200" << "" << "1200";
    QTest::newRow("amount with comma") << "amount" << "12,50" << amount << "";
    QTest::newRow("infinite amount") << "amount" << "inf" << amount << "";
    QTest::newRow("amount nan") << "amount" << "NaN" << amount << "";
    // The kind match is case-sensitive, so "Phone" gets no phone rule and the two digits pass as
    // plain text.
    QTest::newRow("kinds compared exactly") << "Phone" << "12" << "" << "12";
}

void TestReassignFieldDialog::checksByKind()
{
    QFETCH(QString, type);
    QFETCH(QString, typed);
    QFETCH(QString, error);
    QFETCH(QString, submitted);
    QStringList calls;
    // Stays -1 unless the callback runs, and otherwise records how many dialogs the host had open
    // at the moment of submit.
    int openAtSubmit = -1;
    QWidget *screen = new QWidget();
    TestWindow window(screen);
    // open returns a coroutine; QCoro::connect attaches an empty continuation with screen as its
    // context, so the dialog runs without being awaited here.
    QCoro::connect(ReassignFieldDialog::open(screen, QStringLiteral("Garage Location"), QStringLiteral("Old"), type,
                                             [&](const QString &value) {
                                                 calls << value;
                                                 openAtSubmit = window.host().openDialogCount();
                                             }),
                   screen, [] {});
    auto *dialog = window.waitForPanel<ReassignFieldDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Reassign Garage Location"));
    QCOMPARE(dialog->currentValueLabel()->text(), QStringLiteral("Current Value: Old"));
    QCOMPARE(dialog->valueField()->text(), QStringLiteral("Old"));
    // Focus may only arrive after the event loop runs, so this polls instead of checking once.
    QTRY_VERIFY(dialog->valueField()->hasFocus());
    // Selecting the prefilled "Old" first makes keyClicks replace it instead of appending to it.
    dialog->valueField()->selectAll();
    QTest::keyClicks(dialog->valueField(), typed);
    TestWindow::click(TestWindow::button(dialog, QStringLiteral("Update")));

    // A rejected value leaves the dialog open (count 1), shows the message in the error label and
    // never calls the callback.
    if (!error.isEmpty()) {
        QCOMPARE(dialog->errorText(), std::optional<QString>(error));
        QVERIFY(dialog->errorLabel()->isVisible());
        QCOMPARE(dialog->errorLabel()->text(), error);
        QVERIFY(calls.isEmpty());
        QCOMPARE(window.host().openDialogCount(), 1);
        return;
    }
    // The submitted value is the typed text after trimming, e.g. " 9876543210 " arrives as
    // "9876543210".
    QCOMPARE(calls, QStringList{submitted});
    // Handed over just before the dialog closes, exactly once.
    QCOMPARE(openAtSubmit, 1);
    // Checking the count again after the close shows that closing does not call the callback a
    // second time.
    QVERIFY(window.waitForNoDialog());
    QCOMPARE(calls.size(), 1);
}

void TestReassignFieldDialog::dropDown_data()
{
    // current is the prefilled value; choice is the combo index to activate, with -1 meaning the
    // box is left untouched.
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("submitted");
    QTest::newRow("chosen option") << "Surveyor" << 1 << "" << "Investigator";
    QTest::newRow("no choice keeps the current value") << "Surveyor" << -1 << "" << "Surveyor";
    QTest::newRow("blank current value, no choice") << "  " << -1 << "This field cannot be empty" << "";
    QTest::newRow("empty option changes nothing") << "Surveyor" << 2 << "" << "Surveyor";
}

void TestReassignFieldDialog::dropDown()
{
    QFETCH(QString, current);
    QFETCH(int, choice);
    QFETCH(QString, error);
    QFETCH(QString, submitted);
    QStringList calls;
    // Passing an options list makes the dialog show a combo box in place of the line edit; the
    // third option is an empty string.
    auto *dialog = new ReassignFieldDialog(QStringLiteral("Role"), current, QStringLiteral("text"),
                                           [&calls](const QString &value) { calls << value; },
                                           QStringList{"Surveyor", "Investigator", ""});
    QWidget *screen = new QWidget();
    TestWindow window(screen);
    // present shows a dialog that was already built, unlike open, which builds its own.
    QCoro::connect(ActionDialogPanel::present(screen, dialog), screen, [](const QVariant &) {});
    QVERIFY(window.waitForPanel<ReassignFieldDialog>());
    // With options, valueField is null, so any code that reaches for the line edit must check for
    // that.
    QVERIFY(!dialog->valueField());
    QComboBox *options = dialog->optionsBox();
    QCOMPARE(options->currentIndex(), -1);
    QCOMPARE(options->placeholderText(), QStringLiteral("Select a value"));
    QVERIFY(dialog->findChild<QLabel *>() != nullptr);
    // setCurrentIndex alone does not emit activated, which Qt sends only for user picks, so the
    // signal is emitted by hand to act like a user choice.
    if (choice >= 0) {
        options->setFocus();
        options->setCurrentIndex(choice);
        Q_EMIT options->activated(choice);
    }
    // Calling validateAndSubmit directly keeps the callback and the error synchronous, with no
    // button click and no wait for closing.
    dialog->validateAndSubmit();
    // value_or maps "no error" to an empty string so it can be compared with the data column.
    QCOMPARE(dialog->errorText().value_or(QString()), error);
    // With choice 2 the empty option is picked, yet "Surveyor" is still submitted: a blank pick
    // falls back to the current value.
    QCOMPARE(calls, submitted.isEmpty() ? QStringList{} : QStringList{submitted});
}

void TestReassignFieldDialog::cancelSubmitsNothing()
{
    // Counts callback calls across both dismissals; it must stay 0 throughout.
    int calls = 0;
    QWidget *screen = new QWidget();
    TestWindow window(screen);
    QCoro::connect(ReassignFieldDialog::open(screen, QStringLiteral("Phone"), QStringLiteral("9876543210"),
                                             QStringLiteral("phone"), [&calls](const QString &) { ++calls; }),
                   screen, [] {});
    auto *dialog = window.waitForPanel<ReassignFieldDialog>();
    QVERIFY(dialog);
    TestWindow::click(TestWindow::button(dialog, QStringLiteral("Cancel")));
    QVERIFY(window.waitForNoDialog());
    QCOMPARE(calls, 0);

    // Esc dismisses it the same way.
    QCoro::connect(ReassignFieldDialog::open(screen, QStringLiteral("Phone"), QStringLiteral("9876543210"),
                                             QStringLiteral("phone"), [&calls](const QString &) { ++calls; }),
                   screen, [] {});
    // The second dialog is opened on the same screen after the first has fully closed, so
    // waitForPanel finds the new one.
    dialog = window.waitForPanel<ReassignFieldDialog>();
    QTRY_VERIFY(dialog->valueField()->hasFocus());
    QTest::keyClick(dialog->valueField(), Qt::Key_Escape);
    QVERIFY(window.waitForNoDialog());
    QCOMPARE(calls, 0);
}

void TestReassignFieldDialog::keyboardKinds()
{
    QCOMPARE(ReassignFieldDialog::keyboardTypeFor(QStringLiteral("phone")), KeyboardType::phone);
    QCOMPARE(ReassignFieldDialog::keyboardTypeFor(QStringLiteral("number")), KeyboardType::number);
    QCOMPARE(ReassignFieldDialog::keyboardTypeFor(QStringLiteral("amount")), KeyboardType::decimal);
    QCOMPARE(ReassignFieldDialog::keyboardTypeFor(QStringLiteral("email")), KeyboardType::email);
    QCOMPARE(ReassignFieldDialog::keyboardTypeFor(QStringLiteral("date")), KeyboardType::datetime);
    QCOMPARE(ReassignFieldDialog::keyboardTypeFor(QStringLiteral("anything")), KeyboardType::text);
    // This dialog is built on the stack with an empty callback only to read its input hints and is
    // never shown.
    ReassignFieldDialog dialog(QStringLiteral("Phone"), QStringLiteral("1"), QStringLiteral("phone"), {});
    QCOMPARE(dialog.valueField()->inputMethodHints(), Qt::ImhDialableCharactersOnly);
}

QTEST_MAIN(TestReassignFieldDialog)
#include "tst_reassign_field_dialog.moc"
