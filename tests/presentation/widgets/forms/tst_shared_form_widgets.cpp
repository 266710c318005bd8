/*
 * Exercises the form widgets made by SharedFormWidgets: text fields, picker fields, dropdowns, the
 * investigator picker, the triggers block, the upload block, sections and action buttons. Each
 * slot builds a widget, puts it on a plain page inside a TestWindow, drives it with simulated keys
 * and clicks, and checks its labels, messages, callbacks and TextController bindings. initTestCase
 * turns on QStandardPaths test mode and scales Clock intervals to 0.05; cleanupTestCase resets the
 * clock. Slots with a matching _data slot run once per data row, reading the row with QFETCH.
 */
#include "platform/clock.h"
#include "presentation/widgets/forms/searchable_dropdown.h"
#include "presentation/widgets/forms/shared_form_widgets.h"

#include "presentation/widgets/form_test_support.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// A plain page holding the widgets under test.
QWidget *page(const QList<QWidget *> &widgets)
{
    // The page becomes the parent of every widget through its layout, so deleting the page deletes
    // them all.
    auto *page = new QWidget();
    auto *layout = new QVBoxLayout(page);
    for (QWidget *widget : widgets)
        layout->addWidget(widget);
    // The stretch takes the spare height below the widgets, so they stay at the top of the page.
    layout->addStretch(1);
    return page;
}
} // namespace

class TestSharedFormWidgets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // Intervals measured through Clock run at a twentieth of their length, which shortens the
        // waits in the timed checks.
        Clock::setIntervalScaleForTesting(0.05);
    }
    void cleanupTestCase() { Clock::reset(); }

    void textFieldChecks_data();
    void textFieldChecks();
    void textFieldBinding();
    void pickerFields();
    void patternFormatter_data();
    void patternFormatter();
    void growingFieldFollowsText();
    void dropdownChecks();
    void investigatorPicker();
    void investigatorSearch_data();
    void investigatorSearch();
    void triggersBlock();
    void uploadBlock();
    void sectionsAndButtons();
};

void TestSharedFormWidgets::textFieldChecks_data()
{
    QTest::addColumn<bool>("required");
    QTest::addColumn<bool>("withValidator");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("validatorCalls");
    // Whitespace-only text on a required field fails the required check first, so the validator is
    // never called and its counter stays at 0.
    QTest::newRow("required blank: refused before the validator") << true << true << "   " << "This field is required" << 0;
    QTest::newRow("required filled: validator decides") << true << true << "bad" << "Not good" << 1;
    // Without isRequired or a validator, nothing checks the text, so blanks pass with no message.
    QTest::newRow("optional without validator accepts blanks") << false << false << "  " << "" << 0;
    // An optional field still runs its validator on empty text; "" is not "good", so it returns
    // "Not good" after one call.
    QTest::newRow("optional with validator") << false << true << "" << "Not good" << 1;
    QTest::newRow("accepted") << true << true << "good" << "" << 1;
}

void TestSharedFormWidgets::textFieldChecks()
{
    QFETCH(bool, required);
    QFETCH(bool, withValidator);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(int, validatorCalls);
    TextController controller;
    controller.setText(text);
    int calls = 0;
    FormFieldOptions options;
    options.isRequired = required;
    if (withValidator) {
        // The validator counts its calls and accepts only the exact text "good".
        options.validator = [&calls](const std::optional<QString> &value) -> std::optional<QString> {
            ++calls;
            return value == QStringLiteral("good") ? std::nullopt : std::optional<QString>("Not good");
        };
    }
    FormTextField *field = SharedFormWidgets::buildFormField(controller, QStringLiteral("Insured Name"), options);
    TestWindow window(page({field}));
    // A required field's label gets " *" appended; an optional one keeps its plain text.
    QCOMPARE(field->label()->text(), required ? QStringLiteral("Insured Name *") : QStringLiteral("Insured Name"));
    QCOMPARE(field->label()->buddy(), field->editor());
    // value_or maps "no error" to an empty string, so it can be compared with the empty message
    // column.
    QCOMPARE(field->validate().value_or(QString()), message);
    QCOMPARE(calls, validatorCalls);
    // validate() also stores its result as the shown error, so both give the same text.
    QCOMPARE(field->shownError().value_or(QString()), message);

    // The form key finds the field and agrees.
    FormKey key;
    // The key is attached to the page holding the field; its validate() is true only when the
    // field reports no message.
    key.attach(field->parentWidget());
    QCOMPARE(key.validate(), message.isEmpty());
}

void TestSharedFormWidgets::textFieldBinding()
{
    TextController controller;
    QStringList changes;
    FormFieldOptions options;
    options.errorText = QStringLiteral("Already taken");
    // Formatters act on each keystroke in order: digitsOnly drops '-' and 'a', and maxLength(10)
    // refuses digits past ten. Of the twelve digits typed, the last two "99" are refused, leaving
    // "9876543210".
    options.inputFormatters = {InputFormatters::digitsOnly(), InputFormatters::maxLength(10)};
    options.keyboardType = KeyboardType::phone;
    options.onChanged = [&changes](const QString &text) { changes << text; };
    options.validator = BaseClaimFormState::validateRequired;
    FormTextField *field = SharedFormWidgets::buildFormField(controller, QStringLiteral("Phone"), options);
    TestWindow window(page({field}));

    // The caller's own message shows while the checks give none.
    QCOMPARE(field->shownError(), std::optional<QString>("Already taken"));
    field->lineEdit()->setFocus();
    QTest::keyClicks(field->lineEdit(), QStringLiteral("98-76a54321099"));
    QCOMPARE(controller.text(), QStringLiteral("9876543210"));
    QCOMPARE(field->lineEdit()->text(), QStringLiteral("9876543210"));
    QCOMPARE(changes.last(), QStringLiteral("9876543210"));
    // KeyboardType::phone sets the line edit's input-method hint to dialable characters only.
    QCOMPARE(field->lineEdit()->inputMethodHints(), Qt::ImhDialableCharactersOnly);

    // Text set by the state shows in the field without counting as a user change.
    const qsizetype before = changes.size();
    // Text pushed from the controller appears in the editor but does not call onChanged, so the
    // recorded change count is unchanged.
    controller.setText(QStringLiteral("123"));
    QCOMPARE(field->lineEdit()->text(), QStringLiteral("123"));
    QCOMPARE(changes.size(), before);

    controller.clear();
    // After clear(), validateRequired fails, and the editor's "error" property is set to true.
    QCOMPARE(field->validate(), std::optional<QString>("This field is required"));
    QCOMPARE(field->editor()->property("error").toBool(), true);
    // Once shown, the message follows the user's corrections.
    QTest::keyClicks(field->lineEdit(), QStringLiteral("5"));
    // Typing "5" makes validateRequired pass, so the required message goes and the caller's
    // errorText shows again.
    QCOMPARE(field->shownError(), std::optional<QString>("Already taken"));
    // With the caller's message removed and the validator passing, no error is shown at all.
    field->setErrorText(std::nullopt);
    QVERIFY(!field->shownError());

    // Several lines give a multi-line editor bound the same way.
    TextController notes;
    FormFieldOptions multi;
    // maxLines above one gives a QPlainTextEdit editor instead of a QLineEdit, bound to the
    // controller in both directions.
    multi.maxLines = 4;
    FormTextField *notesField = SharedFormWidgets::buildFormField(notes, QStringLiteral("Notes"), multi);
    // Parented to the first field's page, so it is deleted with it.
    notesField->setParent(field->parentWidget());
    QVERIFY(notesField->textEdit());
    notesField->textEdit()->setPlainText(QStringLiteral("line one\nline two"));
    QCOMPARE(notes.text(), QStringLiteral("line one\nline two"));
    notes.setText(QStringLiteral("other"));
    QCOMPARE(notesField->textEdit()->toPlainText(), QStringLiteral("other"));
}

void TestSharedFormWidgets::pickerFields()
{
    TextController date;
    TextController time;
    TextController plain;
    int dateTaps = 0;
    int timeTaps = 0;
    FormFieldOptions dateOptions;
    dateOptions.isDateField = true;
    dateOptions.onTap = [&dateTaps] { ++dateTaps; };
    // readOnly keeps typed keys out, so onTap is the only way the value changes.
    dateOptions.readOnly = true;
    FormFieldOptions timeOptions;
    timeOptions.isTimeField = true;
    timeOptions.onTap = [&timeTaps] { ++timeTaps; };
    timeOptions.readOnly = true;
    FormTextField *dateField = SharedFormWidgets::buildFormField(date, QStringLiteral("Date of Loss"), dateOptions);
    FormTextField *timeField = SharedFormWidgets::buildFormField(time, QStringLiteral("Time of Loss"), timeOptions);
    FormTextField *plainField = SharedFormWidgets::buildFormField(plain, QStringLiteral("Place"));
    TestWindow window(page({dateField, timeField, plainField}));

    QVERIFY(dateField->lineEdit()->isReadOnly());
    QCOMPARE(dateField->pickerButton()->toolTip(), QStringLiteral("Select date"));
    // The accessible name joins the picker's action and the field label, "Select date: Date of
    // Loss".
    QCOMPARE(dateField->pickerButton()->accessibleName(), QStringLiteral("Select date: Date of Loss"));
    QCOMPARE(timeField->pickerButton()->toolTip(), QStringLiteral("Select time"));
    // A field with neither date nor time option gets no picker button, and pickerButton() returns
    // null.
    QVERIFY(!plainField->pickerButton());

    TestWindow::click(dateField->pickerButton());
    QTest::mouseClick(dateField->lineEdit(), Qt::LeftButton);
    dateField->lineEdit()->setFocus();
    QTest::keyClick(dateField->lineEdit(), Qt::Key_Return);
    // Three routes call onTap: the picker button, a mouse click on the line edit and Return in the
    // focused line edit.
    QCOMPARE(dateTaps, 3);
    TestWindow::click(timeField->pickerButton());
    QCOMPARE(timeTaps, 1);
    // Typing into a picker field changes nothing.
    QTest::keyClicks(dateField->lineEdit(), QStringLiteral("12"));
    // The controller stays empty because the line edit is read-only.
    QVERIFY(date.isEmpty());
}

void TestSharedFormWidgets::patternFormatter_data()
{
    QTest::addColumn<bool>("growing");
    QTest::newRow("one line") << false;
    QTest::newRow("growing") << true;
}

void TestSharedFormWidgets::patternFormatter()
{
    // An edit that breaks the pattern is refused, in either editor.
    QFETCH(bool, growing);
    TextController controller;
    controller.setText(QStringLiteral("4"));
    FormFieldOptions options;
    options.growsWithText = growing;
    // Accepted text is digits, an optional single dot and at most two decimals. Starting from "4":
    // '2', '.', '5' and '9' are kept, giving "42.59". 'x' and '-' are refused, '1' would make
    // three decimals, and a second '.' breaks the pattern.
    options.inputFormatters = {InputFormatters::pattern(QStringLiteral("^\\d*\\.?\\d{0,2}$"))};
    FormTextField *field = SharedFormWidgets::buildFormField(controller, QStringLiteral("Amount"), options);
    TestWindow window(page({field}));
    QWidget *editor = field->editor();
    // growsWithText selects the QPlainTextEdit editor, and otherwise the line edit.
    QCOMPARE(editor == field->textEdit(), growing);
    editor->setFocus();
    // The cursor must sit after the preset "4", otherwise the typed keys would go in before it.
    if (growing)
        field->textEdit()->moveCursor(QTextCursor::End);
    else
        field->lineEdit()->end(false);
    QTest::keyClicks(editor, QStringLiteral("2.5x9-1."));
    QCOMPARE(controller.text(), QStringLiteral("42.59"));
    // Refused keys leave the cursor after the kept text.
    QTest::keyClick(editor, Qt::Key_Backspace);
    // Backspace removed the "9" at the end, which shows the cursor stayed at the end of the kept
    // text.
    QCOMPARE(controller.text(), QStringLiteral("42.5"));
}

void TestSharedFormWidgets::growingFieldFollowsText()
{
    TextController controller;
    FormFieldOptions options;
    options.filled = true;
    options.growsWithText = true;
    FormTextField *field = SharedFormWidgets::buildFormField(controller, QStringLiteral("Address"), options);
    // The filled option wraps the editor in a fill box.
    QVERIFY(field->fillBox());
    QWidget *holder = page({field});
    // A fixed width of 320 makes the long address wrap over several lines.
    holder->setFixedWidth(320);
    TestWindow window(holder);
    // The height is only known after layout runs, so the test polls for it.
    QVERIFY(QTest::qWaitFor([field] { return field->textEdit()->height() > 0; }));
    const int oneLine = field->textEdit()->height();
    controller.setText(QStringLiteral("House 7, Gandhi Chowk, behind the old municipal water tank, opposite the temple"));
    QVERIFY(QTest::qWaitFor([field, oneLine] { return field->textEdit()->height() > oneLine; }));
    // Every line shows: nothing scrolls out of sight.
    QCOMPARE(field->textEdit()->verticalScrollBar()->maximum(), 0);
    const int wrapped = field->textEdit()->height();
    // Three explicit newlines add three more lines on top of the wrapped ones, so the editor must
    // grow again.
    controller.setText(controller.text() + QStringLiteral("\nFlat 2\nSecond floor\nPune"));
    QVERIFY(QTest::qWaitFor([field, wrapped] { return field->textEdit()->height() > wrapped; }));
    QCOMPARE(field->textEdit()->verticalScrollBar()->maximum(), 0);
    controller.clear();
    // Emptying the text shrinks the editor back to exactly its one-line height.
    QVERIFY(QTest::qWaitFor([field, oneLine] { return field->textEdit()->height() == oneLine; }));
}

void TestSharedFormWidgets::dropdownChecks()
{
    QStringList picked;
    FormDropdownField::Options required;
    required.isRequired = true;
    FormDropdownField *plain = SharedFormWidgets::buildDropdownField(
        {"Reimbursement", "Cashless"}, QStringLiteral("Claim Type"), [&picked](const QString &v) { picked << v; },
        required);
    FormDropdownField::Options own;
    own.isRequired = true;
    own.validator = [](const std::optional<QString> &value) -> std::optional<QString> {
        return value == QStringLiteral("B") ? std::optional<QString>("B is closed") : std::nullopt;
    };
    FormDropdownField *validated = SharedFormWidgets::buildDropdownField({"A", "B"}, QStringLiteral("Branch"), {}, own);
    TestWindow window(page({plain, validated}));

    QCOMPARE(plain->label()->text(), QStringLiteral("Claim Type *"));
    // A dropdown starts with no entry chosen (index -1), so its placeholder shows.
    QCOMPARE(plain->comboBox()->currentIndex(), -1);
    QCOMPARE(plain->comboBox()->placeholderText(), QStringLiteral("Select a value"));
    // A required dropdown with nothing chosen gives the standard required message.
    QCOMPARE(plain->validate(), std::optional<QString>("This field is required"));
    // Its own validator alone decides, even with nothing chosen.
    QCOMPARE(validated->validate(), std::nullopt);

    plain->comboBox()->setFocus();
    // Down on the focused combo box moves from -1 to the first entry and reports "Reimbursement"
    // through the onChanged callback.
    QTest::keyClick(plain->comboBox(), Qt::Key_Down);
    QCOMPARE(picked, QStringList{"Reimbursement"});
    QCOMPARE(plain->validate(), std::nullopt);
    validated->comboBox()->setCurrentIndex(1);
    // After "B" is chosen, the custom validator's message is returned as is.
    QCOMPARE(validated->validate(), std::optional<QString>("B is closed"));
}

void TestSharedFormWidgets::investigatorPicker()
{
    QStringList changes;
    QList<std::optional<QString>> customs;
    // The true argument starts the picker in its loading state, which the visible loading
    // indicator confirms. "Hospital Tab" becomes the dropdown button's accessible description,
    // checked at the end.
    InvestigatorDropdown *picker = SharedFormWidgets::buildInvestigatorDropdown(
        {}, true, QStringLiteral("Hospital Tab"), [&changes](const QString &name) { changes << name; },
        [&customs](const std::optional<QString> &custom) { customs << custom; }, std::nullopt);
    TestWindow window(page({picker}));

    // While loading only the loading entry is offered, and it reports nothing.
    QVERIFY(picker->loadingIndicator()->isVisible());
    QCOMPARE(picker->dropdown()->items(), QStringList{"Loading investigators..."});
    // Choosing the loading entry calls neither callback and leaves nothing selected.
    picker->dropdown()->choose(QStringLiteral("Loading investigators..."));
    QVERIFY(changes.isEmpty());
    QVERIFY(customs.isEmpty());
    QVERIFY(!picker->selected());

    // Passing false as well as the names replaces the entries and hides the loading indicator.
    picker->setInvestigators({"Anil Kumar", "Miscellaneous"}, false);
    QVERIFY(!picker->loadingIndicator()->isVisible());
    QVERIFY(!picker->customNameField()->isVisible());
    // "Miscellaneous" is reported as a normal choice and reveals the custom-name field. The custom
    // callback is only called once something is typed there.
    picker->dropdown()->choose(QStringLiteral("Miscellaneous"));
    QCOMPARE(changes, QStringList{"Miscellaneous"});
    QVERIFY(customs.isEmpty());
    QVERIFY(picker->customNameField()->isVisible());
    picker->customNameField()->setFocus();
    // Each keystroke reports the custom text, so the last report is the whole "Dr X".
    QTest::keyClicks(picker->customNameField(), QStringLiteral("Dr X"));
    QCOMPARE(customs.last(), std::optional<QString>("Dr X"));

    // Leaving "Miscellaneous" reports nullopt to the custom callback and hides the field again.
    picker->dropdown()->choose(QStringLiteral("Anil Kumar"));
    QCOMPARE(changes.last(), QStringLiteral("Anil Kumar"));
    QCOMPARE(customs.last(), std::nullopt);
    QVERIFY(!picker->customNameField()->isVisible());
    QCOMPARE(picker->dropdown()->displayText(), QStringLiteral("Anil Kumar"));
    // Shown anew, the custom field starts empty.
    picker->dropdown()->choose(QStringLiteral("Miscellaneous"));
    QVERIFY(picker->customNameField()->text().isEmpty());
    QCOMPARE(picker->dropdown()->button()->accessibleDescription(), QStringLiteral("Hospital Tab"));
}

void TestSharedFormWidgets::investigatorSearch_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    // The match is case-insensitive containment and keeps the list order: "sh" is found in "ash
    // tree" and "SHORE" but not in "river".
    QTest::newRow("contains, any case") << "sh" << QStringList{"ash tree", "SHORE"};
    QTest::newRow("none") << "zzz" << QStringList{};
    // An empty search filters nothing, so every name stays.
    QTest::newRow("empty search shows all") << "" << QStringList{"ash tree", "SHORE", "river"};
}

void TestSharedFormWidgets::investigatorSearch()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    QStringList changes;
    InvestigatorDropdown *picker = SharedFormWidgets::buildInvestigatorDropdown(
        {"ash tree", "SHORE", "river"}, false, QStringLiteral("Spot Tab"),
        [&changes](const QString &name) { changes << name; }, {}, std::nullopt);
    TestWindow window(page({picker}));
    SearchableDropdown *dropdown = picker->dropdown();
    TestWindow::click(dropdown->button());
    // The popup opens after the click is processed, so the test polls for it.
    QTRY_VERIFY(dropdown->isPopupVisible());
    QCOMPARE(dropdown->searchField()->accessibleName(), QStringLiteral("Search investigator name"));
    QTest::keyClicks(dropdown->searchField(), typed);
    // The list narrows a moment after the last keystroke, not at once.
    if (!typed.isEmpty())
        QCOMPARE(dropdown->shownItems().size(), 3);
    QTRY_COMPARE(dropdown->shownItems(), shown);
    // The no-data view shows exactly when no name matches; in that case there is nothing to pick
    // with Return.
    QCOMPARE(dropdown->showsNoData(), shown.isEmpty());
    if (shown.isEmpty())
        return;
    // Return picks the first shown name, closes the popup and calls onChanged once.
    QTest::keyClick(dropdown->searchField(), Qt::Key_Return);
    QVERIFY(!dropdown->isPopupVisible());
    QCOMPARE(changes, QStringList{shown.first()});
}

void TestSharedFormWidgets::triggersBlock()
{
    int adds = 0;
    QStringList edits;
    QStringList removals;
    TextController input;
    // The arguments are the add, edit and remove callbacks, the input controller, no error text,
    // and the triggers as an ordered map.
    CaseTriggersBlock *block = SharedFormWidgets::buildTriggersSection(
        [&adds] { ++adds; }, [&edits](const QString &name) { edits << name; },
        [&removals](const QString &name) { removals << name; }, input, std::nullopt,
        OrderedTextMap{{"High Value Claim", "High Value Claim"}, {"Fraud", "Fraud"}, {"Late Intimation", "Late Intimation"}});
    TestWindow window(page({block}));

    // Chips follow the map's insertion order, not alphabetical order.
    QCOMPARE(block->chipNames(), (QStringList{"High Value Claim", "Fraud", "Late Intimation"}));
    QVERIFY(!block->emptyHint()->isVisible());
    QVERIFY(!block->errorLabel()->isVisible());
    QCOMPARE(block->inputField()->placeholderText(), QStringLiteral("e.g., High Value Claim, Multiple Claims"));
    // The edit and remove buttons are found by object name inside the chip.
    TestWindow::click(block->chip(QStringLiteral("Fraud"))->findChild<QToolButton *>(QStringLiteral("editTrigger")));
    TestWindow::click(block->chip(QStringLiteral("Fraud"))->findChild<QToolButton *>(QStringLiteral("removeTrigger")));
    QCOMPARE(edits, QStringList{"Fraud"});
    // The callbacks only report the name. The chip is still there afterwards (it is found again
    // below), because the block changes only through setTriggers.
    QCOMPARE(removals, QStringList{"Fraud"});
    QCOMPARE(block->chip(QStringLiteral("Fraud"))->findChild<QToolButton *>(QStringLiteral("removeTrigger"))->accessibleName(),
             QStringLiteral("Remove trigger Fraud"));

    block->inputField()->setFocus();
    QTest::keyClick(block->inputField(), Qt::Key_Enter);
    TestWindow::click(block->addButton());
    // Enter in the input and a click on the add button each call the add callback once.
    QCOMPARE(adds, 2);

    // An empty list shows the empty hint, and setError shows the error label.
    block->setTriggers({});
    block->setError(QStringLiteral("Trigger cannot be empty."));
    QVERIFY(block->chipNames().isEmpty());
    QVERIFY(block->emptyHint()->isVisible());
    QCOMPARE(block->emptyHint()->text(),
             QStringLiteral("No triggers added yet. Add triggers to categorize this claim."));
    QVERIFY(block->errorLabel()->isVisible());
}

void TestSharedFormWidgets::uploadBlock()
{
    QList<int> removed;
    int picks = 0;
    // Icon lookup is handed to BaseClaimFormState::getFileIcon by extension.
    const auto iconFor = [](const QString &extension) { return BaseClaimFormState::getFileIcon(extension); };
    FileUploadBlock *block = SharedFormWidgets::buildFileUploadSection(
        iconFor, [&picks] { ++picks; }, [&removed](int index) { removed << index; }, {});
    TestWindow window(page({block}));

    // The files area is hidden while no file is listed.
    QVERIFY(!block->filesArea()->isVisible());
    QCOMPARE(block->helpLine()->text(), QStringLiteral("Supported formats: PDF, JPG, JPEG, PNG, DOC, DOCX"));
    TestWindow::click(block->selectButton());
    QCOMPARE(picks, 1);

    // Each PickedFile holds a name, a path and a size in bytes.
    block->setFiles({PickedFile{"a.pdf", "/tmp/a.pdf", 2048}, PickedFile{"b", "/tmp/b", 100}});
    QVERIFY(block->filesArea()->isVisible());
    QCOMPARE(block->countBadge()->text(), QStringLiteral("2 file(s) selected"));
    QCOMPARE(block->tiles().size(), 2);
    QCOMPARE(block->tiles().at(0)->findChild<QLabel *>(QStringLiteral("fileSize"))->text(), QStringLiteral("2.0 KB"));
    // Sizes show in KB with one decimal: 2048 bytes gives "2.0 KB", and 100 bytes, about 0.098 KB,
    // rounds to "0.1 KB".
    QCOMPARE(block->tiles().at(1)->findChild<QLabel *>(QStringLiteral("fileSize"))->text(), QStringLiteral("0.1 KB"));
    QCOMPARE(block->tiles().at(0)->findChild<QLabel *>(QStringLiteral("uploadBadge"))->text(),
             QStringLiteral("Will upload with claim"));
    TestWindow::click(block->tiles().at(1)->findChild<QToolButton *>(QStringLiteral("removeFile")));
    // The remove button reports its tile's index in the list given to setFiles.
    QCOMPARE(removed, QList<int>{1});
    QCOMPARE(FileUploadBlock::sizeText(0), QStringLiteral("0.0 KB"));

    // An empty list removes every tile and hides the area again.
    block->setFiles({});
    QVERIFY(!block->filesArea()->isVisible());
    QVERIFY(block->tiles().isEmpty());
}

void TestSharedFormWidgets::sectionsAndButtons()
{
    TextController contact;
    TextController email;
    TextController name;
    int saves = 0;
    int cancels = 0;
    // The three controllers are passed as contact, e-mail and name; validateOptional checks the
    // fields.
    QWidget *csm = SharedFormWidgets::buildCSMSection(contact, email, name, BaseClaimFormState::validateOptional);
    // The section's title also becomes its accessible name.
    QWidget *section = SharedFormWidgets::buildSection(QStringLiteral("CSM Details"), Qt::white, {csm}, QIcon());
    QWidget *buttons = SharedFormWidgets::buildActionButtons([&cancels] { ++cancels; }, [&saves] { ++saves; },
                                                             QStringLiteral("Save Claim"));
    TestWindow window(page({section, buttons}));

    QCOMPARE(section->accessibleName(), QStringLiteral("CSM Details"));
    QList<FormTextField *> fields = section->findChildren<FormTextField *>();
    // The section holds exactly the three CSM fields, found in the order name, e-mail, contact
    // number.
    QCOMPARE(fields.size(), 3);
    QCOMPARE(fields.at(0)->label()->text(), QStringLiteral("CSM Name"));
    QCOMPARE(fields.at(1)->label()->text(), QStringLiteral("CSM Email"));
    QCOMPARE(fields.at(2)->label()->text(), QStringLiteral("CSM Contact Number"));
    // The e-mail field's editor gets the e-mail input-method hint.
    QCOMPARE(fields.at(1)->editor()->inputMethodHints(), Qt::ImhEmailCharactersOnly);
    // Tab follows the reading order: name, e-mail, contact number.
    fields.at(0)->editor()->setFocus();
    // Focus arrives once the window is active, so the test polls for it before pressing Tab.
    QTRY_VERIFY(fields.at(0)->editor()->hasFocus());
    QTest::keyClick(fields.at(0)->editor(), Qt::Key_Tab);
    QTRY_VERIFY(fields.at(1)->editor()->hasFocus());
    QTest::keyClick(fields.at(1)->editor(), Qt::Key_Tab);
    QTRY_VERIFY(fields.at(2)->editor()->hasFocus());
    FormKey key;
    key.attach(section);
    // All three fields are empty, yet validateOptional accepts them, so the key validates.
    QVERIFY(key.validate());

    // Buttons are found by their text. The first callback answers "Cancel" and the second answers
    // the given save label.
    TestWindow::click(TestWindow::button(buttons, QStringLiteral("Cancel")));
    TestWindow::click(TestWindow::button(buttons, QStringLiteral("Save Claim")));
    QCOMPARE(cancels, 1);
    QCOMPARE(saves, 1);
}

QTEST_MAIN(TestSharedFormWidgets)
#include "tst_shared_form_widgets.moc"
