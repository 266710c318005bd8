/*
 * Qt Test suite that checks the shared claim-form base through a small example screen.
 * ExampleClaimForm builds its view from the SharedFormWidgets section builders over an
 * ExampleClaimFormState, and each test opens it in a TestWindow, then checks both the state and
 * the widgets that mirror it. init gives every test a fresh FakeBackend that serves the
 * investigator list, points BASE_URL at it, installs a session token and swaps the file dialog for
 * FakeFilePicker, so no real server or window dialog is involved. initTestCase pins the clock
 * once, and cleanup tears down the window before the backend and clears the session.
 */
#include "core/exceptions/text_exception.h"
#include "data/services/auth_service.h"
#include "platform/clock.h"
#include "platform/env_file.h"
#include "platform/file_picker.h"
#include "platform/preferences.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/widgets/forms/base_claim_form.h"
#include "presentation/widgets/forms/shared_form_widgets.h"
#include "support/fake_backend.h"
#include "support/refusing_port.h"
#include "support/test_session.h"

#include "presentation/widgets/form_test_support.h"

#include "presentation/widgets/forms/searchable_dropdown.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

#include <memory>

namespace {

// Session token installed by init; investigatorNames expects it back after a Bearer prefix in the
// Authorization header, which ties the request to the session.
const QString kToken = QStringLiteral("user-token-1");

// Answers the file-open dialog without a window.
class FakeFilePicker : public FilePicker {
public:
    // Paths returned by the next call; an empty list acts as a cancelled dialog, and pickFiles
    // expects that to leave the picked files unchanged.
    QStringList answer;
    // When set, the call throws a TextException instead of answering, which lets pickFilesFailure
    // reach the form's warning path.
    bool fail = false;
    // Bumped before the fail check, so failing calls are counted too.
    int calls = 0;
    // These two hold the arguments of the latest call, so a test can check which extensions the
    // form asked for and whether it allowed multiple selection.
    QStringList lastExtensions;
    bool lastMultiple = false;

    // Being a coroutine, it reports the thrown failure through the returned task rather than at
    // the call itself.
    QCoro::Task<QStringList> pickFiles(QWidget *, QString, QStringList extensions, bool allowMultiple) override
    {
        ++calls;
        lastExtensions = extensions;
        lastMultiple = allowMultiple;
        if (fail)
            throw TextException::withMessage(QStringLiteral("dialog unavailable"));
        co_return answer;
    }
};

// How a screen is made of the base and the builders: its own state adds two
// fields; the view is a short list of sections.
class ExampleClaimFormState : public BaseClaimFormState {
public:
    using BaseClaimFormState::BaseClaimFormState;

    // Backing text for the Date of Loss field; tests write DD/MM/YYYY strings into it directly and
    // read back what the date picker writes.
    TextController lossDateController;
    // Backing text for the Time of Loss field, written as zero-padded HH:mm by the time picker,
    // for example 07:00.
    TextController lossTimeController;
    // Set by the dropdown's choice callback in build; exampleForm expects bob here after choosing
    // it.
    std::optional<QString> hospitalInvestigator;
    // Receives whatever optional the dropdown's second callback reports.
    std::optional<QString> customInvestigator;
    // Counts presses of the save action wired in build, so exampleForm can tell that the Save
    // Claim button reached the screen.
    int saves = 0;
};

// Minimal concrete screen that supplies the two hooks the base needs, createState and build.
class ExampleClaimForm : public BaseClaimForm {
public:
    // state() dereferences m_state, which only createState fills, so the form's setup has to run
    // (here through start in the constructor) before anyone asks for the state.
    ExampleClaimForm() { start(); }
    ExampleClaimFormState &state() const { return *m_state; }

protected:
    // Keeps a typed pointer to the state it hands to the base, so build and state() reach the
    // extra fields without a cast.
    BaseClaimFormState *createState() override { return m_state = new ExampleClaimFormState(this); }

    // The lambdas capture the state by reference, so they are valid only while the state lives.
    // The claim number is required, the date and time fields are read-only and filled through the
    // state's pickers, the date field also runs validateDate, the cancel action does nothing and
    // save increments saves.
    QWidget *build() override
    {
        ExampleClaimFormState &s = *m_state;
        // Section order matters to the tests: exampleForm takes the first FormTextField as the
        // claim number, and it expects validation messages in field order.
        return formColumn({
            SharedFormWidgets::buildSection(
                QStringLiteral("Claim Details"), Qt::white,
                {
                    SharedFormWidgets::buildFormField(s.claimNumberController, QStringLiteral("Claim Number"),
                                                      {.isRequired = true}),
                    SharedFormWidgets::buildFormField(s.lossDateController, QStringLiteral("Date of Loss"),
                                                      {.isDateField = true,
                                                       .onTap = [&s] { s.pickDateInto(s.lossDateController); },
                                                       .readOnly = true,
                                                       .validator = BaseClaimFormState::validateDate}),
                    SharedFormWidgets::buildFormField(s.lossTimeController, QStringLiteral("Time of Loss"),
                                                      {.isTimeField = true,
                                                       .onTap = [&s] { s.pickTimeInto(s.lossTimeController); },
                                                       .readOnly = true}),
                },
                PaintedIcon::icon(Glyph::description, Qt::white)),
            SharedFormWidgets::buildCSMSection(s.csmContactController, s.csmEmailController, s.csmNameController,
                                               BaseClaimFormState::validateOptional),
            SharedFormWidgets::buildInvestigatorDropdown(
                s, QStringLiteral("Hospital Tab"), [&s](const QString &name) { s.hospitalInvestigator = name; },
                [&s](const std::optional<QString> &custom) { s.customInvestigator = custom; }),
            SharedFormWidgets::buildTriggersSection(s),
            SharedFormWidgets::buildFileUploadSection(s),
            SharedFormWidgets::buildActionButtons([] {}, [&s] { ++s.saves; }, QStringLiteral("Save Claim")),
        });
    }

private:
    // Typed alias of the state made in createState; it stays null until then.
    ExampleClaimFormState *m_state = nullptr;
};

// Finds a field by its exact label text and returns null when none matches. A required field's
// label carries a trailing asterisk ("Claim Number *" in exampleForm), so such labels must be
// searched with it.
FormTextField *fieldLabelled(QWidget *form, const QString &label)
{
    for (FormTextField *field : form->findChildren<FormTextField *>()) {
        if (field->label()->text() == label)
            return field;
    }
    return nullptr;
}

} // namespace

// Each private slot is one Qt Test case, and a slot with a _data twin runs once per row added
// there.
class TestBaseClaimForm : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls initTestCase once before all cases, and init and cleanup around each case.
    void initTestCase();
    void init();
    void cleanup();

    void investigatorNames_data();
    void investigatorNames();
    void investigatorFailures_data();
    void investigatorFailures();
    void investigatorLoadAfterScreenClosed();

    void addTrigger();
    void renameTrigger_data();
    void renameTrigger();
    void renameFromChip();
    void removeTrigger();

    void pickFiles();
    void pickFilesFailure();

    void validateDate_data();
    void validateDate();
    void parsedDates();
    void fieldValues_data();
    void fieldValues();
    void datePickerStart_data();
    void datePickerStart();
    void datePickerDialog();
    void timePickerDialog();
    void timePickerTyping_data();
    void timePickerTyping();

    void exampleForm();

private:
    // Builds the example form and hands it to a new TestWindow stored in m_window; the returned
    // pointer is only used while that window lives.
    ExampleClaimForm *openForm();
    // Registers an immediate JSON answer for the investigator route.
    void serveInvestigators(int status, const QByteArray &body);

    // Recreated by init for every case, so routes and recorded requests never carry over between
    // cases.
    std::unique_ptr<FakeBackend> m_backend;
    // Only its baseUrl is used, by the refused row of investigatorFailures, to make the connection
    // fail.
    RefusingPort m_refusing;
    // Shared with FilePicker::setInstance, so the test and the form hold the same fake.
    std::shared_ptr<FakeFilePicker> m_picker;
    // Reset first in cleanup, so the form is gone before the backend it talks to.
    std::unique_ptr<TestWindow> m_window;
    // Holds the test preferences and the files written by pickFiles.
    QTemporaryDir m_dir;
};

void TestBaseClaimForm::initTestCase()
{
    // Keeps preferences inside the temporary directory for the whole run.
    test_session::useTestPreferences(m_dir);
    // A fixed now makes "today" predictable: datePickerStart expects this day whenever no usable
    // date is given.
    Clock::setNowForTesting([] { return QDateTime(QDate(2024, 6, 10), QTime(9, 30)); });
}

void TestBaseClaimForm::init()
{
    m_backend = std::make_unique<FakeBackend>();
    // BASE_URL comes from the environment, so every request the form makes goes to this case's
    // fake backend.
    Env::set(EnvFile::parse(QStringLiteral("BASE_URL=") + m_backend->baseUrl()));
    // Installs only the token, which the investigator request is expected to carry.
    AuthService::instance().setSessionForTesting(std::nullopt, kToken);
    m_picker = std::make_shared<FakeFilePicker>();
    // The form reaches its file dialog through this shared instance, so pickFiles ends up in the
    // fake.
    FilePicker::setInstance(m_picker);
    // Default answer: three names in backend order. The form is expected to sort them and append
    // Miscellaneous, giving Alice, bob, carl, Miscellaneous.
    serveInvestigators(200, R"([{"Investigators":"bob"},{"Investigators":"Alice"},{"Investigators":"carl"}])");
}

void TestBaseClaimForm::cleanup()
{
    // Window before backend, so the form cannot outlive the server it may still be talking to.
    m_window.reset();
    m_backend.reset();
    // Clears the session so nothing authenticated carries over between cases.
    AuthService::instance().setSessionForTesting(std::nullopt, std::nullopt);
}

void TestBaseClaimForm::serveInvestigators(int status, const QByteArray &body)
{
    // The cases rely on a later answer for the same route taking precedence over init's default.
    m_backend->onJson(QStringLiteral("GET"), QStringLiteral("/api/fetch-all-investigators"), status, body);
}

ExampleClaimForm *TestBaseClaimForm::openForm()
{
    auto *form = new ExampleClaimForm();
    m_window = std::make_unique<TestWindow>(form);
    return form;
}

// The expected lists spell out the rules: names are trimmed; entries whose Investigators value is
// null, missing or blank are dropped; non-object elements are skipped; a number becomes its text;
// duplicates stay; Miscellaneous is appended last even when the backend already sent one.
void TestBaseClaimForm::investigatorNames_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("names");
    // Six records, of which three survive: " Alice " trimmed to Alice, while the null value, the
    // record without the key and the blank one are dropped.
    const QByteArray records =
        R"([{"Investigators":"bob"},{"Investigators":" Alice "},{"Investigators":"carl"},)"
        R"({"Investigators":null},{"Address":"x"},{"Investigators":"   "}])";
    const QStringList sorted{"Alice", "bob", "carl", "Miscellaneous"};
    QTest::newRow("bare list") << records << sorted;
    // The same records wrapped in a data member must give the same list.
    QTest::newRow("data member") << QByteArray(R"({"data":)" + records + "}") << sorted;
    // Sorting is not by raw character codes: amy comes before the backend's Miscellaneous, and the
    // appended one follows both.
    QTest::newRow("backend's own Miscellaneous stays and the appended one is last")
        << QByteArray(R"([{"Investigators":"Miscellaneous"},{"Investigators":"amy"}])")
        << QStringList{"amy", "Miscellaneous", "Miscellaneous"};
    QTest::newRow("duplicates stay") << QByteArray(R"([{"Investigators":"Ravi"},{"Investigators":"Ravi"}])")
                                     << QStringList{"Ravi", "Ravi", "Miscellaneous"};
    // The bare string and the bare number are skipped, while 42 as a value becomes "42" and sorts
    // before amy.
    QTest::newRow("malformed element skipped")
        << QByteArray(R"(["zed", 7, {"Investigators":"amy"}, {"Investigators": 42}])")
        << QStringList{"42", "amy", "Miscellaneous"};
    // Even an empty answer leaves Miscellaneous on offer.
    QTest::newRow("empty list") << QByteArray("[]") << QStringList{"Miscellaneous"};
}

void TestBaseClaimForm::investigatorNames()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, names);
    // Held back a moment, so showing the window cannot already deliver it.
    FakeBackend::Response answer = FakeBackend::Response::json(200, body);
    answer.delay = std::chrono::milliseconds(300);
    // Overrides init's immediate answer with the delayed one.
    m_backend->on(QStringLiteral("GET"), QStringLiteral("/api/fetch-all-investigators"), answer);
    ExampleClaimForm *form = openForm();
    const BaseClaimFormState &state = form->state();
    // Until the answer arrives only "Miscellaneous" is offered.
    QCOMPARE(state.investigators(), QStringList{"Miscellaneous"});
    // The flag is already set right after opening, so the fetch begins before the window gets a
    // chance to deliver the answer.
    QVERIFY(state.isLoadingInvestigators());
    // QTRY polls with the event loop running until the delayed answer has been handled.
    QTRY_VERIFY(!state.isLoadingInvestigators());
    QCOMPARE(state.investigators(), names);

    const FakeBackend::Request request = m_backend->lastRequest();
    QCOMPARE(request.path, QStringLiteral("/api/fetch-all-investigators"));
    // The Bearer prefix is followed by init's token, and a JSON Content-Type is sent even though
    // this is a GET.
    QCOMPARE(request.header(QStringLiteral("Authorization")), std::optional<QString>("Bearer " + kToken));
    QCOMPARE(request.header(QStringLiteral("Content-Type")), std::optional<QString>("application/json"));

    // The picker built from the state follows it.
    auto *picker = form->findChild<InvestigatorDropdown *>();
    QVERIFY(picker);
    QCOMPARE(picker->dropdown()->items(), names);
    QVERIFY(!picker->isLoading());
    // A successful load shows no message.
    QVERIFY(m_window->messageText().isEmpty());
}

// Each message follows "Failed to load investigators: <kind>: <detail>". The case compares only a
// prefix, so for the parse and socket rows any detail after the kind is not checked.
void TestBaseClaimForm::investigatorFailures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    // A non-200 status puts the code into the detail, here 500.
    QTest::newRow("server error") << 500 << QByteArray("{}")
                                  << "Failed to load investigators: Exception: Failed to fetch investigators: 500";
    // An object whose data member is not a list is rejected as an invalid format.
    QTest::newRow("object without data list") << 200 << QByteArray(R"({"data":{"Investigators":"x"}})")
                                              << "Failed to load investigators: Exception: Invalid response format";
    QTest::newRow("not json") << 200 << QByteArray("<html>") << "Failed to load investigators: FormatException: ";
    // -1 marks the refused case, which needs no body.
    QTest::newRow("refused") << -1 << QByteArray() << "Failed to load investigators: SocketException: ";
}

void TestBaseClaimForm::investigatorFailures()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    // Instead of registering an answer, the environment is pointed at the refusing endpoint so the
    // connection itself fails.
    if (status < 0)
        Env::set(EnvFile::parse(QStringLiteral("BASE_URL=") + m_refusing.baseUrl()));
    else
        serveInvestigators(status, body);
    ExampleClaimForm *form = openForm();
    QTRY_VERIFY(!form->state().isLoadingInvestigators());
    // On every failure, only Miscellaneous is offered.
    QCOMPARE(form->state().investigators(), QStringList{"Miscellaneous"});
    // QVERIFY2 prints the actual message when the prefix does not match.
    QVERIFY2(m_window->messageText().startsWith(message), qPrintable(m_window->messageText()));
    QCOMPARE(m_window->messageColor(), MessageBar::colorOf(MessageKind::warning));
}

// A 500 held for 300 ms arrives after the form is deleted; after waiting 600 ms, twice the delay,
// the host must still have no message bar.
void TestBaseClaimForm::investigatorLoadAfterScreenClosed()
{
    FakeBackend::Response slow = FakeBackend::Response::json(500, "{}");
    slow.delay = std::chrono::milliseconds(300);
    m_backend->on(QStringLiteral("GET"), QStringLiteral("/api/fetch-all-investigators"), slow);
    // A plain OverlayHost rather than a TestWindow, because this case deletes the form itself.
    OverlayHost host;
    auto *form = new ExampleClaimForm();
    host.setContent(form);
    // Waits until the request has reached the backend, so the fetch is truly in flight when the
    // form goes away.
    QVERIFY(m_backend->waitForRequests(1));
    delete form;
    QTest::qWait(600);
    QVERIFY(!host.currentMessageBar());
}

void TestBaseClaimForm::addTrigger()
{
    ExampleClaimForm *form = openForm();
    ExampleClaimFormState &state = form->state();
    // Counts triggersChanged emissions across all the adds below.
    QSignalSpy changes(&state, &BaseClaimFormState::triggersChanged);

    // The padded text becomes key and value "Fraud", and a successful add empties the input and
    // clears any error.
    state.triggerController.setText(QStringLiteral("  Fraud  "));
    state.addTrigger();
    QCOMPARE(state.triggers().keys(), QStringList{"Fraud"});
    QCOMPARE(state.triggers().value(QStringLiteral("Fraud")), QStringLiteral("Fraud"));
    QVERIFY(state.triggerController.isEmpty());
    QVERIFY(!state.triggerError());

    state.triggerController.setText(QStringLiteral("   "));
    state.addTrigger();
    QCOMPARE(state.triggerError(), std::optional<QString>("Trigger cannot be empty."));

    // An exact duplicate is refused and the map keeps its single entry.
    state.triggerController.setText(QStringLiteral("Fraud"));
    state.addTrigger();
    QCOMPARE(state.triggerError(), std::optional<QString>("Trigger already exists."));
    QCOMPARE(state.triggers().size(), 1);

    // Names are compared exactly: another case is another trigger.
    state.triggerController.setText(QStringLiteral("fraud"));
    state.addTrigger();
    QCOMPARE(state.triggers().keys(), (QStringList{"Fraud", "fraud"}));
    QVERIFY(!state.triggerError());
    // Four emissions for four adds, two of which failed, so the signal fires on every attempt,
    // errors included.
    QCOMPARE(changes.count(), 4);

    // The block shows the state: typed through its field, added with Enter.
    auto *block = form->findChild<CaseTriggersBlock *>();
    QVERIFY(block);
    block->inputField()->setFocus();
    QTest::keyClicks(block->inputField(), QStringLiteral("Multiple Claims"));
    QCOMPARE(state.triggerController.text(), QStringLiteral("Multiple Claims"));
    // Return in the block's field adds the typed trigger at the end and empties the field.
    QTest::keyClick(block->inputField(), Qt::Key_Return);
    QCOMPARE(block->chipNames(), (QStringList{"Fraud", "fraud", "Multiple Claims"}));
    QVERIFY(block->inputField()->text().isEmpty());
    // The add button with an empty field shows the blank error in the block's visible label.
    TestWindow::click(block->addButton());
    QCOMPARE(block->errorLabel()->text(), QStringLiteral("Trigger cannot be empty."));
    QVERIFY(block->errorLabel()->isVisible());
}

void TestBaseClaimForm::renameTrigger_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("result");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("staysOpen");
    const QStringList unchanged{"A", "B", "C"};
    // " D " is trimmed to D, and the renamed trigger leaves its place: A is removed and D
    // appended, giving B, C, D.
    QTest::newRow("new name moves to the end") << " D " << "Save" << QStringList{"B", "C", "D"} << "" << false;
    // Saving the unchanged name closes the dialog and keeps the order.
    QTest::newRow("same name closes") << "A" << "Save" << unchanged << "" << false;
    // Blank text and another trigger's name leave the dialog open with a failure message.
    QTest::newRow("blank") << "  " << "Save" << unchanged << "Trigger cannot be empty" << true;
    QTest::newRow("another trigger's name") << "B" << "Save" << unchanged << "Trigger already exists" << true;
    // Cancel discards whatever was typed.
    QTest::newRow("cancel") << "Z" << "Cancel" << unchanged << "" << false;
}

void TestBaseClaimForm::renameTrigger()
{
    QFETCH(QString, typed);
    QFETCH(QString, button);
    QFETCH(QStringList, result);
    QFETCH(QString, message);
    QFETCH(bool, staysOpen);
    ExampleClaimForm *form = openForm();
    ExampleClaimFormState &state = form->state();
    // Starts from a known ordered map, so position changes show up in the keys.
    state.setTriggers(OrderedTextMap{{"A", "A"}, {"B", "B"}, {"C", "C"}});

    // QCoro::connect runs the edit task with an empty continuation bound to the state, so the test
    // can drive the dialog the task opens.
    QCoro::connect(state.editTrigger(QStringLiteral("A")), &state, [] {});
    ActionDialogPanel *panel = m_window->waitForPanel();
    QVERIFY(panel);
    QCOMPARE(panel->titleLabel()->text(), QStringLiteral("Edit Trigger"));
    auto *field = panel->findChild<QLineEdit *>(QStringLiteral("triggerNameField"));
    QVERIFY(field);
    QCOMPARE(field->text(), QStringLiteral("A"));
    // The name field takes focus once the panel is up, which may happen after it appears.
    QTRY_VERIFY(field->hasFocus());
    field->setText(typed);
    TestWindow::click(TestWindow::button(panel, button));

    if (staysOpen) {
        QCOMPARE(m_window->messageText(), message);
        QCOMPARE(m_window->messageColor(), MessageBar::colorOf(MessageKind::failure));
        // The failed save leaves exactly one dialog open, which the Cancel click below closes.
        QCOMPARE(m_window->host().openDialogCount(), 1);
        TestWindow::click(TestWindow::button(panel, QStringLiteral("Cancel")));
    }
    QVERIFY(m_window->waitForNoDialog());
    // A short wait lets the edit task finish after its dialog closes, before the triggers are
    // read.
    QTest::qWait(20);
    QCOMPARE(state.triggers().keys(), result);
}

void TestBaseClaimForm::renameFromChip()
{
    ExampleClaimForm *form = openForm();
    ExampleClaimFormState &state = form->state();
    // Two triggers, so that renaming A visibly moves it behind B.
    state.setTriggers(OrderedTextMap{{"A", "A"}, {"B", "B"}});
    auto *block = form->findChild<CaseTriggersBlock *>();
    QWidget *chip = block->chip(QStringLiteral("A"));
    QVERIFY(chip);
    // The chip's own edit control opens the same Edit Trigger dialog as editTrigger.
    TestWindow::click(chip->findChild<QToolButton *>(QStringLiteral("editTrigger")));
    ActionDialogPanel *panel = m_window->waitForPanel();
    QVERIFY(panel);
    auto *field = panel->findChild<QLineEdit *>(QStringLiteral("triggerNameField"));
    field->setText(QStringLiteral("Staged accident"));
    // Return in the name field confirms, just like Save.
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_COMPARE(block->chipNames(), (QStringList{"B", "Staged accident"}));
}

void TestBaseClaimForm::removeTrigger()
{
    ExampleClaimForm *form = openForm();
    ExampleClaimFormState &state = form->state();
    state.setTriggers(OrderedTextMap{{"A", "A"}, {"B", "B"}});
    auto *block = form->findChild<CaseTriggersBlock *>();
    // Removing from a chip asks nothing.
    TestWindow::click(block->chip(QStringLiteral("A"))->findChild<QToolButton *>(QStringLiteral("removeTrigger")));
    QCOMPARE(state.triggers().keys(), QStringList{"B"});
    QCOMPARE(block->chipNames(), QStringList{"B"});
    // Removing through the state updates the chips too.
    state.removeTrigger(QStringLiteral("B"));
    QVERIFY(block->chipNames().isEmpty());
    // With no triggers left, the empty hint is shown instead of chips.
    QVERIFY(block->emptyHint()->isVisible());
    QCOMPARE(m_window->host().openDialogCount(), 0);
}

void TestBaseClaimForm::pickFiles()
{
    // 2048 bytes, so the recorded size can be checked exactly.
    QFile pdf(m_dir.filePath(QStringLiteral("report.pdf")));
    QVERIFY(pdf.open(QIODevice::WriteOnly));
    pdf.write(QByteArray(2048, 'x'));
    pdf.close();
    // A name with two dots and an upper-case suffix: extension() is expected to give JPG, keeping
    // the case of the last suffix.
    QFile photo(m_dir.filePath(QStringLiteral("spot.photo.JPG")));
    QVERIFY(photo.open(QIODevice::WriteOnly));
    photo.write("abc");
    photo.close();

    ExampleClaimForm *form = openForm();
    ExampleClaimFormState &state = form->state();
    auto *block = form->findChild<FileUploadBlock *>();
    // The files area stays hidden until files have been picked.
    QVERIFY(!block->filesArea()->isVisible());

    m_picker->answer = {pdf.fileName(), photo.fileName()};
    TestWindow::click(block->selectButton());
    QTRY_COMPARE(state.pickedFiles().size(), 2);
    // The form asks for its upload extensions with multiple selection on.
    QCOMPARE(m_picker->lastExtensions, BaseClaimFormState::uploadExtensions());
    QVERIFY(m_picker->lastMultiple);
    const PickedFile first = state.pickedFiles().at(0);
    QCOMPARE(first.name, QStringLiteral("report.pdf"));
    // The stored path is absolute, and the name is only the file name.
    QCOMPARE(first.path, QFileInfo(pdf.fileName()).absoluteFilePath());
    QCOMPARE(first.size, 2048);
    QCOMPARE(state.pickedFiles().at(1).extension(), QStringLiteral("JPG"));
    QCOMPARE(block->tiles().size(), 2);
    // The badge counts the picked files.
    QCOMPARE(block->countBadge()->text(), QStringLiteral("2 file(s) selected"));

    // The same file again is appended after the others; a cancelled dialog changes nothing.
    m_picker->answer = {pdf.fileName()};
    QCoro::connect(state.pickFiles(), &state, [] {});
    // Picking report.pdf again appends a third entry instead of merging it with the first.
    QTRY_COMPARE(state.pickedFiles().size(), 3);
    QCOMPARE(state.pickedFiles().at(2).name, QStringLiteral("report.pdf"));
    m_picker->answer = {};
    QCoro::connect(state.pickFiles(), &state, [] {});
    // Nothing changes after a cancel, so a fixed wait stands in for polling.
    QTest::qWait(20);
    QCOMPARE(state.pickedFiles().size(), 3);

    // The tile's remove control removes its own position.
    TestWindow::click(block->tiles().at(1)->findChild<QToolButton *>(QStringLiteral("removeFile")));
    QCOMPARE(state.pickedFiles().size(), 2);
    QCOMPARE(state.pickedFiles().at(1).name, QStringLiteral("report.pdf"));
    QCOMPARE(block->tiles().size(), 2);
    state.removeFile(7); // out of range: nothing
    QCOMPARE(state.pickedFiles().size(), 2);

    // Icons by extension, compared in lower case.
    QCOMPARE(BaseClaimFormState::fileGlyph(QStringLiteral("PDF")), Glyph::pdfFile);
    QCOMPARE(BaseClaimFormState::fileGlyph(QStringLiteral("docx")), Glyph::documentFile);
    QCOMPARE(BaseClaimFormState::fileGlyph(QStringLiteral("Jpeg")), Glyph::imageFile);
    // An empty extension, like an unknown one, maps to the plain icon.
    QCOMPARE(BaseClaimFormState::fileGlyph(QString()), Glyph::plainFile);
    QCOMPARE(BaseClaimFormState::fileGlyph(QStringLiteral("zip")), Glyph::plainFile);
}

void TestBaseClaimForm::pickFilesFailure()
{
    ExampleClaimForm *form = openForm();
    // Lets the investigator fetch settle first, so the picker's message is the only one expected
    // afterwards.
    QTRY_VERIFY(!form->state().isLoadingInvestigators());
    m_picker->fail = true;
    QCoro::connect(form->state().pickFiles(), form, [] {});
    // The TextException surfaces as "Exception: " followed by its message, after the form's own
    // prefix.
    QTRY_COMPARE(m_window->messageText(), QStringLiteral("Failed to pick files: Exception: dialog unavailable"));
    QCOMPARE(m_window->messageColor(), MessageBar::colorOf(MessageKind::warning));
    // A failed pick adds no files.
    QVERIFY(form->state().pickedFiles().isEmpty());
}

// Rows pin down the calendar rules: 2000 is a leap year while 1900 and 2023 are not, day 0 and 31
// April are invalid days, and single-digit day and month are accepted. Two-digit years, dashes, a
// leading blank and non-ASCII digits fail on format, and empty text passes.
void TestBaseClaimForm::validateDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("leap day 2024") << "29/02/2024" << "";
    QTest::newRow("single digits") << "1/1/2024" << "";
    QTest::newRow("leap day 2000") << "29/02/2000" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("29 Feb 2023") << "29/02/2023" << "Invalid day for this month";
    QTest::newRow("29 Feb 1900") << "29/02/1900" << "Invalid day for this month";
    QTest::newRow("31 April") << "31/04/2024" << "Invalid day for this month";
    QTest::newRow("day zero") << "00/01/2024" << "Invalid day for this month";
    QTest::newRow("month 13") << "10/13/2024" << "Month must be 1-12";
    QTest::newRow("month zero") << "10/00/2024" << "Month must be 1-12";
    QTest::newRow("dashes") << "01-01-2024" << "Use DD/MM/YYYY format";
    QTest::newRow("two-digit year") << "1/1/24" << "Use DD/MM/YYYY format";
    QTest::newRow("leading blank") << " 01/01/2024" << "Use DD/MM/YYYY format";
    QTest::newRow("other script digits") << QString::fromUtf8("٠١/٠١/٢٠٢٤") << "Use DD/MM/YYYY format";
}

void TestBaseClaimForm::validateDate()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    const std::optional<QString> answer = BaseClaimFormState::validateDate(text);
    // value_or turns "no error" into an empty string, matching the empty expected message.
    QCOMPARE(answer.value_or(QString()), message);
    // The date reader agrees: a date exactly when the check passes.
    if (!text.isEmpty())
        QCOMPARE(BaseClaimFormState::parseDateFromText(text).has_value(), message.isEmpty());
}

void TestBaseClaimForm::parsedDates()
{
    // A missing value passes date validation, just as empty text does.
    QVERIFY(!BaseClaimFormState::validateDate(std::nullopt));
    // Day first: 5/3/2024 is 5 March 2024.
    QCOMPARE(BaseClaimFormState::parseDateFromText(QStringLiteral("5/3/2024")), std::optional<QDate>(QDate(2024, 3, 5)));
    QCOMPARE(BaseClaimFormState::parseDateFromText(QStringLiteral("31/02/2023")), std::nullopt);
    // Blank text counts as missing for validateRequired.
    QCOMPARE(BaseClaimFormState::validateRequired(QStringLiteral("  ")), std::optional<QString>("This field is required"));
    QCOMPARE(BaseClaimFormState::validateRequired(std::nullopt), std::optional<QString>("This field is required"));
    QCOMPARE(BaseClaimFormState::validateRequired(QStringLiteral("x")), std::nullopt);
    QCOMPARE(BaseClaimFormState::validateOptional(QStringLiteral("")), std::nullopt);

    TextController field;
    // The date is written zero-padded as DD/MM/YYYY, and clearing with no date empties the field.
    BaseClaimFormState::updateDateText(QDate(2024, 3, 5), field);
    QCOMPARE(field.text(), QStringLiteral("05/03/2024"));
    BaseClaimFormState::updateDateText(std::nullopt, field);
    QVERIFY(field.isEmpty());
    QCOMPARE(BaseClaimFormState::formatTimeOfDay(QTime(9, 5)), QStringLiteral("09:05"));
    // An invalid QTime formats as an empty string.
    QCOMPARE(BaseClaimFormState::formatTimeOfDay(QTime()), QString());
}

// getString returns the text unchanged and gives N/A only for empty text, so blanks are kept.
// getInt gives 0 for anything that isn't a whole number fitting qint64; the 20-digit row overflows
// it.
void TestBaseClaimForm::fieldValues_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("string");
    QTest::addColumn<qint64>("number");
    QTest::newRow("number") << "12" << "12" << qint64(12);
    QTest::newRow("not a number") << "12a" << "12a" << qint64(0);
    QTest::newRow("empty") << "" << "N/A" << qint64(0);
    QTest::newRow("blanks kept") << "   " << "   " << qint64(0);
    QTest::newRow("signed") << "-40" << "-40" << qint64(-40);
    QTest::newRow("decimal") << "4.5" << "4.5" << qint64(0);
    QTest::newRow("too large") << "99999999999999999999" << "99999999999999999999" << qint64(0);
}

void TestBaseClaimForm::fieldValues()
{
    QFETCH(QString, text);
    QFETCH(QString, string);
    QFETCH(qint64, number);
    TextController field;
    field.setText(text);
    QCOMPARE(BaseClaimFormState::getString(field), string);
    QCOMPARE(BaseClaimFormState::getInt(field), number);
    // Without a picked date or time, both getters fall back to getString on the field.
    QCOMPARE(BaseClaimFormState::getDateString(std::nullopt, field), string);
    QCOMPARE(BaseClaimFormState::getTimeString(std::nullopt, field), string);
    // A given date or time wins over the field's text and is formatted as DD/MM/YYYY or HH:mm.
    QCOMPARE(BaseClaimFormState::getDateString(QDate(2024, 3, 5), field), QStringLiteral("05/03/2024"));
    QCOMPARE(BaseClaimFormState::getTimeString(QTime(14, 7), field), QStringLiteral("14:07"));
}

// The start is chosen in order: an explicit date, then the field's text if it parses, then the
// pinned today; 31/02/2023 does not parse, so today is used.
void TestBaseClaimForm::datePickerStart_data()
{
    QTest::addColumn<QString>("fieldText");
    QTest::addColumn<QDate>("start");
    QTest::newRow("empty field: today") << "" << QDate(2024, 6, 10);
    QTest::newRow("written date") << "31/12/2023" << QDate(2023, 12, 31);
    QTest::newRow("date that does not exist: today") << "31/02/2023" << QDate(2024, 6, 10);
}

void TestBaseClaimForm::datePickerStart()
{
    QFETCH(QString, fieldText);
    QFETCH(QDate, start);
    QCOMPARE(BaseClaimFormState::datePickerStart(std::nullopt, fieldText), start);
    QCOMPARE(BaseClaimFormState::datePickerStart(QDate(2020, 1, 2), fieldText), QDate(2020, 1, 2));
}

void TestBaseClaimForm::datePickerDialog()
{
    ExampleClaimForm *form = openForm();
    ExampleClaimFormState &state = form->state();
    state.lossDateController.setText(QStringLiteral("31/12/2023"));
    // The loss-date field opens the picker from its calendar button.
    FormTextField *dateField = fieldLabelled(form, QStringLiteral("Date of Loss"));
    QVERIFY(dateField);
    // The picker button is the field's calendar control, labelled by its tooltip.
    QCOMPARE(dateField->pickerButton()->toolTip(), QStringLiteral("Select date"));
    TestWindow::click(dateField->pickerButton());
    ActionDialogPanel *panel = m_window->waitForPanel();
    QVERIFY(panel);
    auto *calendar = panel->findChild<QCalendarWidget *>();
    // The calendar opens on the field's date, spans 1900 to 2100 and starts weeks on Monday.
    QCOMPARE(calendar->selectedDate(), QDate(2023, 12, 31));
    QCOMPARE(calendar->minimumDate(), QDate(1900, 1, 1));
    QCOMPARE(calendar->maximumDate(), QDate(2100, 1, 1));
    QCOMPARE(calendar->firstDayOfWeek(), Qt::Monday);
    calendar->setSelectedDate(QDate(2024, 2, 29));
    TestWindow::click(TestWindow::button(panel, QStringLiteral("OK")));
    // The confirmed date is written back as DD/MM/YYYY, and the line edit follows the controller.
    QTRY_COMPARE(state.lossDateController.text(), QStringLiteral("29/02/2024"));
    QCOMPARE(dateField->lineEdit()->text(), QStringLiteral("29/02/2024"));

    // A dismissed picker changes nothing.
    TestWindow::click(dateField->pickerButton());
    panel = m_window->waitForPanel();
    TestWindow::click(TestWindow::button(panel, QStringLiteral("Cancel")));
    QVERIFY(m_window->waitForNoDialog());
    // Gives a cancelled picker time to finish before checking that the text is unchanged.
    QTest::qWait(20);
    QCOMPARE(state.lossDateController.text(), QStringLiteral("29/02/2024"));
}

void TestBaseClaimForm::timePickerDialog()
{
    ExampleClaimForm *form = openForm();
    ExampleClaimFormState &state = form->state();
    // From the field: the picker opens on the field's own time.
    state.lossTimeController.setText(QStringLiteral("18:45"));
    TestWindow::click(fieldLabelled(form, QStringLiteral("Time of Loss"))->pickerButton());
    ActionDialogPanel *fromField = m_window->waitForPanel();
    QVERIFY(fromField);
    QCOMPARE(fromField->findChild<QTimeEdit *>()->time(), QTime(18, 45));
    fromField->findChild<QTimeEdit *>()->setTime(QTime(7, 0));
    TestWindow::click(TestWindow::button(fromField, QStringLiteral("OK")));
    // The chosen time is written zero-padded, 7:00 becoming 07:00.
    QTRY_COMPARE(state.lossTimeController.text(), QStringLiteral("07:00"));
    QVERIFY(m_window->waitForNoDialog());

    // Called directly with a start time, a callback and a target controller: both the callback and
    // the controller receive the confirmed time.
    std::optional<QTime> received;
    QCoro::connect(state.showTimePickerDialog(QTime(14, 0), [&received](QTime time) { received = time; },
                                              &state.lossTimeController),
                   &state, [] {});
    ActionDialogPanel *panel = m_window->waitForPanel();
    QVERIFY(panel);
    auto *edit = panel->findChild<QTimeEdit *>();
    QCOMPARE(edit->time(), QTime(14, 0));
    edit->setTime(QTime(9, 5));
    TestWindow::click(TestWindow::button(panel, QStringLiteral("OK")));
    QTRY_COMPARE(state.lossTimeController.text(), QStringLiteral("09:05"));
    QCOMPARE(received, std::optional<QTime>(QTime(9, 5)));
}

// The field starts at 18:45. Two hour digits move the cursor to the minutes, and Right there keeps
// it on the minutes. Left goes back to the hours, so "09" replaces the hour while the original 45
// stays, giving 09:45.
void TestBaseClaimForm::timePickerTyping_data()
{
    QTest::addColumn<QString>("hours");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("minutes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("hours then minutes") << "14" << QList<int>{} << "35" << "14:35";
    QTest::newRow("Right after the hours") << "14" << QList<int>{Qt::Key_Right} << "35" << "14:35";
    QTest::newRow("Right twice stays on the minutes")
        << "08" << QList<int>{Qt::Key_Right, Qt::Key_Right} << "05" << "08:05";
    QTest::newRow("back to the hours with Left") << "14" << QList<int>{Qt::Key_Left} << "09" << "09:45";
}

void TestBaseClaimForm::timePickerTyping()
{
    QFETCH(QString, hours);
    QFETCH(QList<int>, keys);
    QFETCH(QString, minutes);
    QFETCH(QString, shown);
    ExampleClaimForm *form = openForm();
    ExampleClaimFormState &state = form->state();
    // A known starting time, so any section left untouched is visible in the result.
    state.lossTimeController.setText(QStringLiteral("18:45"));
    TestWindow::click(fieldLabelled(form, QStringLiteral("Time of Loss"))->pickerButton());
    ActionDialogPanel *panel = m_window->waitForPanel();
    QVERIFY(panel);
    auto *edit = panel->findChild<QTimeEdit *>();
    // Typing only reaches the editor once it has focus.
    QTRY_VERIFY(edit->hasFocus());
    // As a user does: the hours, maybe an arrow, then the minutes.
    edit->setSelectedSection(QDateTimeEdit::HourSection);
    QTest::keyClicks(edit, hours);
    // Each optional arrow key is sent between the hours and the minutes.
    for (const int key : keys)
        QTest::keyClick(edit, Qt::Key(key));
    QTest::keyClicks(edit, minutes);
    TestWindow::click(TestWindow::button(panel, QStringLiteral("OK")));
    QTRY_COMPARE(state.lossTimeController.text(), shown);
    QVERIFY(m_window->waitForNoDialog());
}

void TestBaseClaimForm::exampleForm()
{
    ExampleClaimForm *form = openForm();
    ExampleClaimFormState &state = form->state();
    QTRY_VERIFY(!state.isLoadingInvestigators());

    // The form key runs every check at once and shows each message under its field.
    state.lossDateController.setText(QStringLiteral("31/02/2024"));
    QVERIFY(!state.formKey.validate());
    QStringList shown;
    for (ValidatingField *field : state.formKey.fields()) {
        if (field->shownError())
            shown << *field->shownError();
    }
    // Messages come in field order: the empty claim number, then the impossible date; the optional
    // fields add none.
    QCOMPARE(shown, (QStringList{"This field is required", "Invalid day for this month"}));

    // Typing corrects the message; the text survives redraws of the state.
    FormTextField *claimNumber = form->findChildren<FormTextField *>().first();
    // A required field's label gets " *" appended.
    QCOMPARE(claimNumber->label()->text(), QStringLiteral("Claim Number *"));
    claimNumber->lineEdit()->setFocus();
    QTest::keyClicks(claimNumber->lineEdit(), QStringLiteral("HC-1001"));
    QCOMPARE(state.claimNumberController.text(), QStringLiteral("HC-1001"));
    // Typing a value clears the required message already on show.
    QVERIFY(!claimNumber->shownError());
    state.triggerController.setText(QStringLiteral("Fraud"));
    state.addTrigger();
    // Adding a trigger and refetching the investigators change the state; the typed text and the
    // focus must survive the redraw.
    QCoro::connect(state.fetchInvestigators(), &state, [] {});
    QTRY_VERIFY(!state.isLoadingInvestigators());
    QCOMPARE(claimNumber->lineEdit()->text(), QStringLiteral("HC-1001"));
    QVERIFY(claimNumber->lineEdit()->hasFocus());
    state.lossDateController.setText(QStringLiteral("29/02/2024"));
    // With a real leap day and a claim number, every check passes.
    QVERIFY(state.formKey.validate());

    // The investigator picker reports to the screen's own fields.
    auto *picker = form->findChild<InvestigatorDropdown *>();
    // Choosing a name reaches the screen through the callback given to buildInvestigatorDropdown.
    picker->dropdown()->choose(QStringLiteral("bob"));
    QCOMPARE(state.hospitalInvestigator, std::optional<QString>("bob"));

    // While the state is loading, a progress indicator takes the form's place.
    auto *pages = qobject_cast<QStackedLayout *>(form->layout());
    QVERIFY(pages);
    QCOMPARE(pages->currentIndex(), 0);
    state.setLoading(true);
    QCOMPARE(pages->currentIndex(), 1);
    state.setLoading(false);
    QCOMPARE(pages->currentIndex(), 0);

    // The action row's save button runs the save callback from build.
    TestWindow::click(TestWindow::button(form, QStringLiteral("Save Claim")));
    QCOMPARE(state.saves, 1);
}

// QTEST_MAIN supplies main with an application object, and the moc include is needed because the
// Q_OBJECT test class lives in this .cpp file.
QTEST_MAIN(TestBaseClaimForm)
#include "tst_base_claim_form.moc"
