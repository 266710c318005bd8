/*
 * Drives the health claim form screen end to end, inside a real main window that talks only to a
 * FakeBackend. Before each test, init builds a new backend with canned answers, signs in a health
 * manager, fixes the clock, shrinks every timer to a twentieth and shows a fresh window. Tests
 * open the form through the navigator and fill it by label with the intake_form_driver helpers or
 * through the state's controllers. They press Save and then check three things: the backend's
 * recorded requests, the message bars caught by the event filter on the overlay host, and the
 * form's state. Teardown destroys the window first, waits, and only then drops the backend.
 */
#include "app/main_window.h"
#include "core/constants/app_constants.h"
#include "data/services/auth_service.h"
#include "data/services/real_time_appointment_notification_service.h"
#include "platform/clock.h"
#include "platform/file_picker.h"
#include "presentation/navigation/navigator.h"
#include "presentation/overlay/overlay_host.h"
#include "presentation/screens/health/health_claim_form_screen.h"
#include "presentation/screens/intake/intake_fields.h"
#include "presentation/screens/intake/intake_submission.h"
#include "presentation/screens/intake/investigator_tabs.h"
#include "presentation/screens/intake/provider_rows.h"
#include "presentation/shell/shared_layout.h"
#include "presentation/theme/app_theme.h"
#include "presentation/screens/intake/intake_form_driver.h"
#include "presentation/ui_harness.h"
#include "presentation/widgets/form_test_support.h"
#include "presentation/widgets/forms/searchable_dropdown.h"
#include "presentation/widgets/forms/shared_form_widgets.h"
#include "presentation/widgets/submission/claim_submission_dialog.h"
#include "support/test_shard.h"
#include "support/fake_backend.h"
#include "support/log_capture.h"
#include "support/test_session.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// Bearer token given to every signed-in session here; requests must carry it as "Bearer " plus
// this value, and cleanupTestCase fails if any captured log line contains it.
const QString kToken = QStringLiteral("tok-intake-5e1");
// Path the whole claim is posted to as one JSON body; the tests count POSTs here to tell a fresh
// claim from a resumed one.
const QString kForm = QStringLiteral("/api/upload-form-health");
// Path of one PUT per assigned investigator, with its values in the query string.
const QString kAssign = QStringLiteral("/api/assign-investigator-to-tab");
// Path of the multipart file upload, sent after the claim post and carrying company, case type and
// claim number in its query.
const QString kUpload = QStringLiteral("/api/upload-case-files");
// Claim-number check; its query parameter is vehicle_number, and only a literal JSON true marks
// the number as found.
const QString kClaimCheck = QStringLiteral("/api/check-claim-no-exists");
// Insured-name check; a JSON string answer, even an empty one, reports the claim number already
// holding that name.
const QString kNameCheck = QStringLiteral("/api/check-insured-name-exists");

using intake_form_driver::choose;
using intake_form_driver::ListFilePicker;
using intake_form_driver::field;
using intake_form_driver::type;

// Turns "no error shown" into an empty string, so comparing against QString() means the field
// shows no warning at all.
QString shownError(const FormTextField *f) { return f->shownError().value_or(QString()); }

} // namespace

// Each test gets its own backend and window from init and loses them in cleanup; the picker,
// clipboard log and log capture live for the whole run.
class TestHealthClaimForm : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Recreated in every init so canned answers and recorded requests never leak between tests;
    // cleanup resets it only after the window is gone.
    std::unique_ptr<FakeBackend> m_backend;
    // Destroyed first in cleanup, so nothing on screen can still send to a backend that is about
    // to disappear.
    std::unique_ptr<MainWindow> m_window;
    // Installed once as the FilePicker instance; tests set its answer before clicking a select
    // button, and init clears it.
    std::shared_ptr<ListFilePicker> m_picker;
    // Every text copied to the clipboard during the run, cleared in init so each test sees only
    // its own copies.
    std::shared_ptr<ui_harness::RecordingClipboard::Log> m_clipboard;
    // Collects log lines across all tests so cleanupTestCase can scan every one for the token.
    std::unique_ptr<LogCapture> m_log;
    // Every message bar shown, as "colour|text", in order.
    QStringList m_bars;

    // Every push, pop and route check in the tests goes through the root navigator of the current
    // window.
    Navigator &nav() const { return m_window->root()->navigator(); }

    // Pushes the health home first so the form sits on top of a home screen; a saved claim later
    // leads to a new home, giving the depth of three checked in savesAFilledClaim.
    HealthClaimFormScreen *openForm()
    {
        // The home is pushed before the form, so popping the form lands on /health_home.
        nav().pushNamed(QStringLiteral("/health_home"));
        // Null when the route yields some other screen; callers QVERIFY the result.
        auto *form = qobject_cast<HealthClaimFormScreen *>(nav().pushNamed(QStringLiteral("/health_claim_form")));
        // The wait's outcome is ignored: if investigators do not load within 5 s the form is still
        // returned with its pickers loading.
        if (form)
            (void)QTest::qWaitFor([form] { return !form->state().isLoadingInvestigators(); }, 5000);
        // Investigators are loaded at this point unless the 5 s wait ran out.
        return form;
    }

    // Joins QColor::name(), the lower-case "#rrggbb" form, to the text with a bar; for example a
    // colour named "#112233" and the text "Hi" give "#112233|Hi", the same shape the event filter
    // records.
    static QString bar(const QColor &colour, const QString &text) { return colour.name() + QLatin1Char('|') + text; }

    // Text of the message bar on screen now, or empty when none is shown or it is hidden;
    // QTRY_COMPARE polls this until it matches.
    QString barText() const
    {
        // The overlay host keeps at most one current bar, so an earlier bar is only visible
        // through m_bars.
        const MessageBarWidget *current = m_window->overlayHost()->currentMessageBar();
        // A bar that exists but is hidden counts as no bar.
        return current && current->isVisible() ? current->text() : QString();
    }

    // Both check endpoints start with "/api/check-", so this list holds claim-number and
    // insured-name checks together, in the order they were sent.
    QList<FakeBackend::Request> checks() const
    {
        // A fresh copy on each call, so a count taken earlier can be compared with a later call.
        QList<FakeBackend::Request> list;
        // The recorded requests cover the whole test since this backend was made in init.
        for (const FakeBackend::Request &r : m_backend->requests()) {
            if (r.path.startsWith(QLatin1String("/api/check-")))
                list << r;
        }
        // An empty list means no check went out yet.
        return list;
    }

    // Waits out the (shortened) debounce and any answer in flight.
    static void settle() { QTest::qWait(150); }

    // The values every save needs, typed as a user would.
    void fillRequired(HealthClaimFormScreen *form, const QString &claimNumber = QStringLiteral("HC-1"))
    {
        // The first company from the shared list, so the custom company field stays hidden.
        choose(form, QStringLiteral("Company"), insuranceCompanies().first());
        // Matching is on the label with or without the required star.
        choose(form, QStringLiteral("Case Type"), QStringLiteral("Reimbursement"));
        // Case type and claim type together are among the required values; fillRequired fills
        // nothing else but company, number, allocation date, name and contact.
        choose(form, QStringLiteral("Claim Type"), QStringLiteral("Full"));
        // The number is typed before the name: one debounce timer serves both fields, so typing
        // the name restarts it and only the name is checked.
        type(form, QStringLiteral("Claim Number"), claimNumber);
        // Set straight on the state's controller; the lock test shows a click on this field is
        // tied to a picker dialog.
        form->state().allocationDateController.setText(QStringLiteral("01/06/2024"));
        // Typing here supersedes the claim number's pending check, as warningStopsOnlyItsOwnNumber
        // relies on.
        type(form, QStringLiteral("Insured Name"), QStringLiteral("Meera Iyer"));
        // Ten digits with no blanks, so the field's filtering leaves it unchanged.
        type(form, QStringLiteral("Insured Contact Number"), QStringLiteral("9876543210"));
        // Lets the name's check go out and its answer arrive before the caller goes on.
        settle();
    }

    // Writes a small file into the temporary directory and returns its path; if the file cannot be
    // opened the path is still returned, and the same name is overwritten when used again.
    QString attachment(const QString &name)
    {
        // All attachments live in m_dir, the same directory the harness was prepared with.
        const QString path = m_dir.filePath(name);
        // Opened for writing only, which truncates an earlier file of the same name.
        QFile file(path);
        // The body starts with a PDF header followed by the file's own name, so two attachments
        // never hold equal bytes.
        if (file.open(QIODevice::WriteOnly))
            file.write("%PDF-1.4 " + name.toUtf8());
        // The path is what the ListFilePicker hands back as the picked file.
        return path;
    }

    // Clicks the form's "Save Claim" button as a user would, so the form's own checks and locks
    // run.
    void save(HealthClaimFormScreen *form) { TestWindow::click(TestWindow::button(form, QStringLiteral("Save Claim"))); }

    // A filled form with a Hospital investigator and one file, saved.
    HealthClaimFormScreen *saveWithInvestigatorAndFile()
    {
        // The picker's answer must be set before the select button is clicked below.
        m_picker->answer = {attachment(QStringLiteral("bill.pdf"))};
        // The form is opened with the init defaults, so its claim number will be "HC-1".
        HealthClaimFormScreen *form = openForm();
        // Company, case type, claim type, number "HC-1", allocation date, name and contact.
        fillRequired(form);
        // Exactly one investigator is chosen, so a run that completes sends exactly one assignment
        // PUT.
        form->findChild<InvestigatorAssignmentBlock *>()->picker(QStringLiteral("Hospital"))->dropdown()->choose(
            QStringLiteral("Sunita Rao"));
        // The picker runs as a coroutine, so the picked file shows up in the state only after the
        // event loop turns.
        form->findChild<FileUploadBlock *>()->selectButton()->click();
        // Returns null if the file never arrives within 5 s; every caller QVERIFYs the result.
        if (!QTest::qWaitFor([form] { return form->state().pickedFiles().size() == 1; }, 5000))
            return nullptr;
        // Save is clicked with the claim check still answered by whatever the caller set up.
        save(form);
        // The form is returned right after the click, while its dialog is still running.
        return form;
    }

    // Polls the overlay host for up to 10 s until a submission dialog shows an error or
    // completion; it returns whatever dialog it last found, which may be unsettled or null, so
    // callers check hasError themselves.
    ClaimSubmissionDialog *waitForDialogToSettle()
    {
        // Captured by reference so the lambda's last lookup is what gets returned.
        ClaimSubmissionDialog *dialog = nullptr;
        (void)QTest::qWaitFor([&] {
            // Looked up afresh on every poll, because the dialog may appear only after the first
            // few polls.
            dialog = m_window->overlayHost()->findChild<ClaimSubmissionDialog *>();
            // A dialog that is still running keeps the wait going.
            return dialog && (dialog->hasError() || dialog->isCompleted());
        }, 10000);
        // Null if no dialog ever appeared within the 10 s.
        return dialog;
    }

    // Sets standing answers for both checks; the defaults mean "number not found" and "no claim
    // holds this name", so typing raises no warning.
    void answerChecks(const QByteArray &claimAnswer = "false", const QByteArray &nameAnswer = "null")
    {
        // The claim check's answer is raw JSON bytes; only "true" is taken as found.
        m_backend->onJson(QStringLiteral("GET"), kClaimCheck, 200, claimAnswer);
        // A JSON null for the name check means no claim holds the name.
        m_backend->onJson(QStringLiteral("GET"), kNameCheck, 200, nameAnswer);
    }

protected:
    // Records every message bar the moment it is polished as a child of the overlay host, so bars
    // replaced before a check can still be inspected through m_bars.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // unique_ptr::reset clears the stored pointer before deleting the old window, so while the
        // window is being destroyed m_window is null and its overlay host is never touched.
        if (m_window && watched == m_window->overlayHost() && event->type() == QEvent::ChildPolished) {
            // Only MessageBarWidget children count; other overlays such as dialogs are ignored.
            if (auto *shown = qobject_cast<MessageBarWidget *>(static_cast<QChildEvent *>(event)->child()))
                m_bars << bar(shown->background(), shown->text());
        }
        // The event passes on unchanged, so the filter only watches.
        return QObject::eventFilter(watched, event);
    }

private Q_SLOTS:
    // Runs once before all tests; the harness is first prepared without a base URL, and init
    // prepares it again per test.
    void initTestCase()
    {
        // The same temporary directory is used for the harness and for every attachment.
        ui_harness::prepare(m_dir);
        // Started before any window exists, so cleanupTestCase sees every log line of the run.
        m_log = std::make_unique<LogCapture>();
        // Shared with FilePicker so the screens' file dialogs answer with m_picker->answer and
        // never open a window.
        m_picker = std::make_shared<ListFilePicker>();
        // Stays installed until cleanupTestCase clears it.
        FilePicker::setInstance(m_picker);
        // Copies go to a recording log instead of the system clipboard.
        m_clipboard = ui_harness::installRecordingClipboard();
    }

    // Builds each test's world in order: backend, harness pointed at it, canned answers, session,
    // clock, then the window, so the window's first loads already reach this backend.
    void init()
    {
        // A new backend on each test, with its own base URL and no recorded requests.
        m_backend = std::make_unique<FakeBackend>();
        // The harness is pointed at this backend's URL before the window is made.
        ui_harness::prepare(m_dir, QStringLiteral("BASE_URL=") + m_backend->baseUrl());
        // The test session helper is pointed at this same backend.
        test_session::pointAt(*m_backend);
        // Two investigators; tests choose among these names in the pickers.
        m_backend->onJson(QStringLiteral("GET"), QStringLiteral("/api/fetch-all-investigators"), 200,
                          R"([{"Investigators":"Sunita Rao"},{"Investigators":"Ravi Kulkarni"}])");
        // By default neither check finds anything.
        answerChecks();
        // The claim lists the screens behind the form load: empty, not failed.
        for (const char *list : {"/api/fetch-open-health", "/api/fetch-open-od", "/api/fetch-open-mact"})
            m_backend->onJson(QStringLiteral("GET"), QLatin1String(list), 200, "[]");
        // Default success answers for post, assignment and upload; tests that need failures or
        // delays set their own on top.
        m_backend->onJson(QStringLiteral("POST"), kForm, 200, R"({"success":true})");
        // Assignments are PUTs, unlike the post and the upload.
        m_backend->onJson(QStringLiteral("PUT"), kAssign, 200, R"({"success":true})");
        // A successful upload is the last step of a full save.
        m_backend->onJson(QStringLiteral("POST"), kUpload, 200, R"({"success":true})");
        // The health home that a saved claim leads to loads its list at once.
        m_backend->onJson(QStringLiteral("GET"), QStringLiteral("/api/fetch-open-health"), 200, "[]");
        // Role "manager health" is one of the roles allowed to create health claims, as
        // refusedSaves shows in its message.
        AuthService::instance().setSessionForTesting(test_session::user(QStringLiteral("manager.health"),
                                                                        QStringLiteral("manager health")),
                                                     kToken);
        // The fixed moment shows up in the posted discharge date and in each investigator row's
        // date and minute, so the expected JSON can be matched byte for byte.
        Clock::setNowForTesting([] { return QDateTime(QDate(2024, 6, 10), QTime(9, 5, 42)); });
        // The 500 ms debounce becomes 25 ms, the dialog's 1 s close 50 ms.
        Clock::setIntervalScaleForTesting(0.05);
        // A picker answer left over from the last test would otherwise be handed to this test's
        // first pick.
        m_picker->answer.clear();
        // Only this test's copies should be compared.
        m_clipboard->copies.clear();
        // Only this test's bars should be compared.
        m_bars.clear();
        // Made after the session is set, so it opens already signed in.
        m_window = std::make_unique<MainWindow>();
        // Installed before anything is shown, so no bar escapes m_bars.
        m_window->overlayHost()->installEventFilter(this);
        // A fixed size keeps layouts and clicks the same on every machine.
        m_window->resize(1200, 900);
        m_window->show();
        // Fails the test if the window never appears; clicks before that would go nowhere.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // Undoes init in reverse dependency order: window, a wait, backend, clock, session, then the
    // notification service.
    void cleanup()
    {
        // The window goes first, so no screen can start a new request on the backend about to be
        // dropped.
        m_window.reset();
        // Claim loads the home screen started end (their lists are read on a
        // worker thread) before the backend goes.
        QTest::qWait(300);
        // Dropped only after the wait, once loads already running have ended.
        m_backend.reset();
        // Undoes the fixed time and the interval scale, including any 1.0 a test set.
        Clock::reset();
        // Signs out, so the next init starts with no session.
        AuthService::instance().setSessionForTesting(std::nullopt, std::nullopt);
        // The service instance is reset so the next test starts with a fresh one.
        RealTimeAppointmentNotificationService::resetInstanceForTesting();
    }

    // Fails on any captured log line that contains the token, which proves the bearer value was
    // never written to the log in any test.
    void cleanupTestCase()
    {
        // Each line is reported as it is, so a failure shows exactly which message held the token.
        for (const QString &line : m_log->lines())
            QVERIFY2(!line.contains(kToken), qPrintable(line));
        m_log.reset();
        // Uninstalls the picker shared in initTestCase.
        FilePicker::setInstance(nullptr);
        // Uninstalls the recording clipboard.
        Clipboard::setInstance(nullptr);
    }

    // Opens the form with the investigator fetch silenced, so every picker stays loading; openForm
    // is not used because its wait for loading to end would run its full 5 s.
    void freshFormShowsItsFrameAndDefaults()
    {
        // A silent response never answers, which keeps every picker in its loading state.
        m_backend->on(QStringLiteral("GET"), QStringLiteral("/api/fetch-all-investigators"),
                      FakeBackend::Response::silence());
        // The home is pushed first, as openForm does.
        nav().pushNamed(QStringLiteral("/health_home"));
        auto *form = qobject_cast<HealthClaimFormScreen *>(nav().pushNamed(QStringLiteral("/health_claim_form")));
        // The pushed route must yield the health claim form.
        QVERIFY(form);
        auto *frame = form->findChild<SharedLayout *>();
        // Title of the shared frame for a new claim.
        QCOMPARE(frame->title(), QStringLiteral("New Health Claim"));
        // The frame is in its health mode and carries no side bar.
        QVERIFY(frame->isHealthFrame());
        QVERIFY(!frame->sideBar());
        // Every drop-down starts with no selection, index -1, whatever the state holds.
        for (FormDropdownField *dropdown : form->findChildren<FormDropdownField *>())
            QCOMPARE(dropdown->comboBox()->currentIndex(), -1);
        const QList<InvestigatorDropdown *> pickers = form->findChildren<InvestigatorDropdown *>();
        // Seven investigator pickers, each showing only its loading placeholder.
        QCOMPARE(pickers.size(), 7);
        for (InvestigatorDropdown *picker : pickers) {
            // With the fetch silenced, every picker reports loading.
            QVERIFY(picker->isLoading());
            QCOMPARE(picker->dropdown()->items(), QStringList{"Loading investigators..."});
        }
        // Six provider blocks; the tests use index 0 as hospital, 2 as pharmacy and 3 as
        // pathology.
        QCOMPARE(form->findChildren<ProviderBlock *>().size(), 6);
        // Tab goes from a provider's location to its add button.
        const ProviderBlock *hospital = form->findChildren<ProviderBlock *>().first();
        // Focus order is walked from the hospital's location edit.
        QWidget *next = hospital->locationField()->lineEdit()->nextInFocusChain();
        // Widgets that take no focus are skipped, as the Tab key skips them.
        while (next->focusPolicy() == Qt::NoFocus)
            next = next->nextInFocusChain();
        // The next focusable widget after the location must be that block's add button.
        QCOMPARE(next, hospital->addButton());
        // Only "Miscellaneous" shows the custom company input.
        QVERIFY(!field(form, QStringLiteral("Enter Custom Company Name"))->isVisibleTo(form));
        // Choosing this company makes the custom input visible.
        choose(form, QStringLiteral("Company"), QStringLiteral("Miscellaneous"));
        // The custom company input appears once "Miscellaneous" is the company.
        QVERIFY(field(form, QStringLiteral("Enter Custom Company Name"))->isVisibleTo(form));
        // The state already holds these defaults even though every combo box showed no selection
        // above.
        QCOMPARE(form->state().caseType, std::optional<QString>("Reimbursement"));
        QCOMPARE(form->state().claimType, std::optional<QString>("Full"));
    }

    // Fills nearly every field, adds providers, triggers, two investigators and a file, saves, and
    // then checks the exact posted JSON, each assignment and the upload.
    void savesAFilledClaim()
    {
        // The file is set up before the form opens, so the later select click returns it.
        m_picker->answer = {attachment(QStringLiteral("scan.pdf"))};

        // openForm waits for investigators, so the pickers below hold real names.
        HealthClaimFormScreen *form = openForm();
        QVERIFY(form);
        // A reference to the form's own state, used to read values the widgets hold.
        HealthClaimFormState &s = form->state();
        // "Miscellaneous" makes the custom company field appear.
        choose(form, QStringLiteral("Company"), QStringLiteral("Miscellaneous"));
        // The custom company keeps its surrounding spaces: it is posted as " Own Co " and
        // percent-encoded in the upload query.
        type(form, QStringLiteral("Enter Custom Company Name"), QStringLiteral(" Own Co "));
        // This case type is also sent as sub_product_name.
        choose(form, QStringLiteral("Case Type"), QStringLiteral("Health-PA"));
        // Claim type "Full" is posted unchanged.
        choose(form, QStringLiteral("Claim Type"), QStringLiteral("Full"));
        // The literal holds a slash and one backslash; both become hyphens as they are typed,
        // giving "HC-24-9".
        type(form, QStringLiteral("Claim Number"), QStringLiteral("HC/24\\9"));
        // The converted number is also the posted _id, id and claim_no.
        QCOMPARE(s.claimNumberController.text(), QStringLiteral("HC-24-9"));
        // Dates and times go straight into the controllers, which are posted as they stand.
        s.allocationDateController.setText(QStringLiteral("01/06/2024"));
        // The admission date and time are posted as date_of_admission and time_of_admission.
        s.admissionDateController.setText(QStringLiteral("02/06/2024"));
        // A time in hours and minutes.
        s.admissionTimeController.setText(QStringLiteral("08:15"));
        // The CSM name is posted as csm_name; the other csm fields stay empty.
        type(form, QStringLiteral("CSM Name"), QStringLiteral("Anil"));
        // The inner blank of the policy number survives into the post.
        type(form, QStringLiteral("Policy Number"), QStringLiteral("P 9"));
        // Posted as insured_name.
        type(form, QStringLiteral("Insured Name"), QStringLiteral("Meera Iyer"));
        // Posted as insured_add.
        type(form, QStringLiteral("Insured Address"), QStringLiteral("12 Lake Road"));
        // Posted as insured_loc.
        type(form, QStringLiteral("Insured Location"), QStringLiteral("Pune"));
        // Blanks and letters never reach the number.
        type(form, QStringLiteral("Insured Contact Number"), QStringLiteral("98765 4321a0"));
        // Ten digits remain, posted as the JSON number insured_no.
        QCOMPARE(s.insuredContactController.text(), QStringLiteral("9876543210"));
        // Posted as relation_with_insured.
        type(form, QStringLiteral("Relation with Insured"), QStringLiteral("Self"));

        // One block holds all the investigator pickers, keyed by tab name.
        auto *investigators = form->findChild<InvestigatorAssignmentBlock *>();
        // The Insured tab gets a listed investigator.
        investigators->picker(QStringLiteral("Insured"))->dropdown()->choose(QStringLiteral("Ravi Kulkarni"));
        // Picking "Miscellaneous" opens a custom name field, whose text is posted as the
        // investigator's name.
        investigators->picker(QStringLiteral("Pathology"))->dropdown()->choose(QStringLiteral("Miscellaneous"));
        // "Dev Shah" becomes the Pathology investigator in the post and in the second assignment.
        QTest::keyClicks(investigators->picker(QStringLiteral("Pathology"))->customNameField(), QStringLiteral("Dev Shah"));

        // Block order is fixed, so index 0 is the hospital block and 3 the pathology block.
        const QList<ProviderBlock *> providers = form->findChildren<ProviderBlock *>();
        // Fills name, address and location of a block and clicks its add button, which turns the
        // entries into a card.
        const auto addRow = [](ProviderBlock *block, const QString &name, const QString &address, const QString &place) {
            // Each field is typed into with key clicks, like user input.
            QTest::keyClicks(block->nameField()->lineEdit(), name);
            // The address is typed into the block's own address field.
            QTest::keyClicks(block->addressField()->lineEdit(), address);
            // An empty place leaves the location blank, and it is posted as "".
            QTest::keyClicks(block->locationField()->lineEdit(), place);
            // The add button turns the three entries into one row of that block.
            block->addButton()->click();
        };
        // Hospital row with no location: posted as ["City Care","MG Road",""].
        addRow(providers.at(0), QStringLiteral("City Care"), QStringLiteral("MG Road"), QString());
        // The first pathology row also fills the flat pathologylab_* fields; untouched provider
        // types post "NA" and 0 there.
        addRow(providers.at(3), QStringLiteral("Lab One"), QStringLiteral("Camp"), QStringLiteral("Pune"));
        // A second row only joins the "pathology" array, after the first.
        addRow(providers.at(3), QStringLiteral("Lab Two"), QStringLiteral("FC Road"), QString());
        // Both rows must be cards of the pathology block before saving.
        QCOMPARE(providers.at(3)->cards().size(), 2);

        // Triggers are added one at a time through the block's input field and add button.
        auto *triggers = form->findChild<CaseTriggersBlock *>();
        // B is added before A, and the post keeps that order: [["B","B"],["A","A"]].
        for (const QString &name : {QStringLiteral("B"), QStringLiteral("A")}) {
            // Each name is typed into the trigger input.
            QTest::keyClicks(triggers->inputField(), name);
            // The add button takes the typed name as a trigger.
            triggers->addButton()->click();
        }
        // The click runs the picker, which returns scan.pdf.
        form->findChild<FileUploadBlock *>()->selectButton()->click();
        // The picked file reaches the state asynchronously.
        QTRY_COMPARE(s.pickedFiles().size(), 1);
        // Lets the last check answer arrive, so no pending check overlaps the save.
        settle();

        // Sends the post, then the assignments, then the upload.
        save(form);
        // Up to 10 s, since the whole run must finish before the form hands over to the home.
        QTRY_COMPARE_WITH_TIMEOUT(nav().currentRoute().name, QStringLiteral("/health_home"), 10000);
        // Sign-in, the home under the form, and the new home the save led to.
        QCOMPARE(nav().depth(), 3); // sign-in, the home below the form, the new home

        // Exactly one post of the claim.
        const QList<FakeBackend::Request> posts = m_backend->requestsTo(QStringLiteral("POST"), kForm);
        QCOMPARE(posts.size(), 1);
        // The post carries the session's bearer token.
        QCOMPARE(posts.first().header(QStringLiteral("Authorization")), std::optional<QString>("Bearer " + kToken));
        // Matched byte for byte, so key order and types matter: insured_no and the *_no fields are
        // numbers, the tab flags are false, and each investigator row holds the fixed clock's day
        // and minute.
        const QByteArray expected =
            R"({"_id":"HC-24-9","id":"HC-24-9","claim_no":"HC-24-9","claim_of":"HEALTH","company":" Own Co ",)"
            R"("case_type":"Health-PA","claim_type":"Full","sub_product_name":"Health-PA",)"
            R"("allocation_date":"01/06/2024","date_of_admission":"02/06/2024","time_of_admission":"08:15",)"
            R"("date_of_discharge":"10/06/2024","time_of_discharege":"00:00","policy_no":"P 9","policy_start":"",)"
            R"("policy_end":"","insured_name":"Meera Iyer","insured_add":"12 Lake Road","insured_loc":"Pune",)"
            R"("insured_no":9876543210,"relation_with_insured":"Self","insured_tab":false,"hospital_tab":false,)"
            R"("pharmacy_tab":false,"pathology_tab":false,"radiology_tab":false,"other_consultation_tab":false,)"
            R"("occupation_tab":false,"hospitals":[["City Care","MG Road",""]],"other_consultation":[],)"
            R"("pathologylab_name":"Lab One","pathologylab_add":"Camp","pathologylab_no":0,"pathologylab_loc":"Pune",)"
            R"("radiologylab_name":"NA","radiologylab_add":"NA","radiologylab_no":0,"radiologylab_loc":"NA",)"
            R"("pharmacy_name":"NA","pharmacy_add":"NA","pharmacy_no":0,"pharmacy_loc":"NA",)"
            R"("occupation_of_patient":"NA","occupation_add":"NA","occupation_loc":"NA","occupation_no":0,)"
            R"("pharmacy":[],"pathology":[["Lab One","Camp","Pune"],["Lab Two","FC Road",""]],"radiology":[],)"
            R"("occupation":[],"investigators":[["Ravi Kulkarni","Insured Tab","2024-06-10","09:05","active","","","Admin"],)"
            R"(["Dev Shah","Pathology Tab","2024-06-10","09:05","active","","","Admin"]],"triggers":[["B","B"],["A","A"]],)"
            R"("comments":[],"appointments":[],"documents_status":[],"case_open":true,"csm_name":"Anil","csm_email":"",)"
            R"("csm_no":"","case_result":"","case_close_date":"","case_close__comments":"","case_progress":0})";
        // Any change to field order or to a default value breaks this comparison.
        QCOMPARE(posts.first().body, expected);

        // One PUT per chosen investigator, in order.
        const QList<FakeBackend::Request> assigns = m_backend->requestsTo(QStringLiteral("PUT"), kAssign);
        // Insured first, then Pathology.
        QCOMPARE(assigns.size(), 2);
        // Query values are form-encoded, so spaces become '+'.
        QCOMPARE(assigns.at(1).rawQuery, QStringLiteral("form_id=HC-24-9&investigator_name=Dev+Shah&tab_name=Pathology+Tab"
                                                        "&case_of=HEALTH&assigned_by=Admin"));
        // Files go in one upload request.
        const QList<FakeBackend::Request> uploads = m_backend->requestsTo(QStringLiteral("POST"), kUpload);
        // Exactly one upload for the one picked file.
        QCOMPARE(uploads.size(), 1);
        // Here spaces are encoded as %20, not '+', and the company keeps its outer spaces.
        QCOMPARE(uploads.first().rawQuery,
                 QStringLiteral("company_name=%20Own%20Co%20&case_type=Health-PA&claim_number=HC-24-9"));
        // Two parts; the picked file is the second.
        QCOMPARE(uploads.first().parts.size(), 2);
        // The file keeps its own name in the upload.
        QCOMPARE(uploads.first().parts.at(1).fileName, QStringLiteral("scan.pdf"));
    }

    // Rows give a role, whether to fill the form, and the bar expected; the role is shown in lower
    // case, so "Manager OD" reads "manager od".
    void refusedSaves_data()
    {
        // Role given to the session before the form opens.
        QTest::addColumn<QString>("role");
        // Whether fillRequired runs before Save.
        QTest::addColumn<bool>("fill");
        // Exact bar text expected.
        QTest::addColumn<QString>("message");
        // Bar colour expected.
        QTest::addColumn<QColor>("colour");
        // A filled form from a role outside the allowed ones is refused with an error bar.
        QTest::newRow("employee") << "employee" << true
                                  << "Access denied. Your role (employee) does not have permission to create health "
                                     "claims. Allowed roles: admin, manager health"
                                  << AppColors::error();
        // Mixed case in the role is lowered both for the check and in the message.
        QTest::newRow("role compared in lower case") << "Manager OD" << true
                                  << "Access denied. Your role (manager od) does not have permission to create health "
                                     "claims. Allowed roles: admin, manager health"
                                  << AppColors::error();
        // An allowed role with nothing filled gets a warning-coloured bar and per-field errors
        // instead.
        QTest::newRow("nothing filled") << "manager health" << false << "Please fill in all required fields"
                                        << AppColors::warning();
    }
    // Save is refused before anything is posted, and the form stays on screen.
    void refusedSaves()
    {
        // The role under test.
        QFETCH(QString, role);
        // Whether the required values are filled.
        QFETCH(bool, fill);
        // The bar text this row expects.
        QFETCH(QString, message);
        // The bar colour this row expects.
        QFETCH(QColor, colour);
        // Replaces init's session with the row's role, keeping the same token.
        AuthService::instance().setSessionForTesting(test_session::user(QStringLiteral("someone"), role), kToken);
        // Opened after the session change, so the form sees the row's role.
        HealthClaimFormScreen *form = openForm();
        // Only filled rows reach the role check.
        if (fill)
            fillRequired(form);
        // Clicked once; refusal must follow on its own.
        save(form);
        // Waits for the visible bar to read the message.
        QTRY_COMPARE(barText(), message);
        // The last recorded bar also carries the expected colour.
        QCOMPARE(m_bars.last(), bar(colour, message));
        if (!fill) {
            // Empty required fields show "This field is required" under them.
            QCOMPARE(shownError(field(form, QStringLiteral("Claim Number"))), QStringLiteral("This field is required"));
            // The contact number is required too.
            QCOMPARE(shownError(field(form, QStringLiteral("Insured Contact Number"))),
                     QStringLiteral("This field is required"));
        }
        // A short pause so that any post wrongly sent would already be recorded.
        QTest::qWait(50);
        // A refused save posts nothing.
        QCOMPARE(m_backend->requestsTo(QStringLiteral("POST"), kForm).size(), 0);
        // The form stays on screen after a refusal.
        QCOMPARE(nav().currentScreen(), form);
    }

    // Name " A & B " is checked as "A%20%26%20B", trimmed and percent-encoded, and the claim
    // number goes under vehicle_number; each check carries the bearer.
    void checksAskWithTheBearerAndOneEncodedValue()
    {
        // Both checks run against init's default answers.
        HealthClaimFormScreen *form = openForm();
        // The name is typed first, so its check comes first.
        type(form, QStringLiteral("Insured Name"), QStringLiteral(" A & B "));
        // The name's check must be out before the number is typed, so the shared timer cannot drop
        // it.
        QTRY_COMPARE(checks().size(), 1);
        // A blank inside the number is kept and sent as %20.
        type(form, QStringLiteral("Claim Number"), QStringLiteral("C 1"));
        // Now the number's check is out as well.
        QTRY_COMPARE(checks().size(), 2);
        // Checks are read in sending order.
        const FakeBackend::Request name = checks().at(0);
        // The first check went to the name endpoint.
        QCOMPARE(name.path, kNameCheck);
        // Outer blanks are trimmed, inner ones and '&' are percent-encoded.
        QCOMPARE(name.rawQuery, QStringLiteral("insured_name=A%20%26%20B"));
        // Each check carries the session's bearer.
        QCOMPARE(name.header(QStringLiteral("Authorization")), std::optional<QString>("Bearer " + kToken));
        // The second check is the number's.
        const FakeBackend::Request number = checks().at(1);
        // The number check uses the claim-number endpoint.
        QCOMPARE(number.path, kClaimCheck);
        // The claim number travels as vehicle_number.
        QCOMPARE(number.rawQuery, QStringLiteral("vehicle_number=C%201"));
        // The number check carries the bearer too.
        QCOMPARE(number.header(QStringLiteral("Authorization")), std::optional<QString>("Bearer " + kToken));
    }

    // Runs with real 500 ms timers so typing two fields within one pause is certain.
    void oneTimerServesBothFields()
    {
        // Typing the number, then the name before the pause ends, checks only the name.
        Clock::setIntervalScaleForTesting(1.0);
        // Real timings apply from here on.
        HealthClaimFormScreen *form = openForm();
        // Starts the shared timer for the number.
        type(form, QStringLiteral("Claim Number"), QStringLiteral("HC-9"));
        // Restarts the same timer for the name, so the number's check is dropped.
        type(form, QStringLiteral("Insured Name"), QStringLiteral("Meera"));
        // Up to 3 s for the name's check at real speed.
        QTRY_COMPARE_WITH_TIMEOUT(checks().size(), 1, 3000);
        // Longer than the 500 ms pause, so a late number check would already show.
        QTest::qWait(700);
        // Only one check was sent.
        QCOMPARE(checks().size(), 1);
        // The only check sent was for the name.
        QCOMPARE(checks().first().path, kNameCheck);
        // The name went out as typed.
        QCOMPARE(checks().first().rawQuery, QStringLiteral("insured_name=Meera"));

        // A blank field asks nothing and clears its warning.
        type(form, QStringLiteral("Claim Number"), QStringLiteral(" "));
        // The field is looked up to clear it directly.
        FormTextField *number = field(form, QStringLiteral("Claim Number"));
        // clear() is a programmatic change and emits no textEdited, so the signal is emitted by
        // hand below as a user edit would.
        number->lineEdit()->clear();
        // An empty edit starts no check and clears any warning.
        Q_EMIT number->lineEdit()->textEdited(QString());
        // Past the pause, so a check sent for the blank would show.
        QTest::qWait(700);
        // The blank field asked nothing.
        QCOMPARE(checks().size(), 1);

        // Leaving within the pause sends nothing.
        type(form, QStringLiteral("Claim Number"), QStringLiteral("HC-10"));
        // Cancel pops the form within the pause.
        TestWindow::click(TestWindow::button(form, QStringLiteral("Cancel")));
        // The form is gone and the home is current.
        QTRY_COMPARE(nav().currentRoute().name, QStringLiteral("/health_home"));
        // Past the pause, so a leftover check would show.
        QTest::qWait(700);
        // No check followed the Cancel.
        QCOMPARE(checks().size(), 1);
    }

    // Rows give the status, body and warning expected after a second answer for "HC-1"; only a 200
    // "false" clears the earlier warning, while errors and anything but true or false keep it.
    void claimNumberAnswers_data()
    {
        // After "HC-1" was found, the same number is asked again and answered so.
        QTest::addColumn<int>("status");
        // Raw body of the second answer.
        QTest::addColumn<QByteArray>("body");
        // Warning expected afterwards, or empty for none.
        QTest::addColumn<QString>("warning");
        // The found warning, compared as it is written.
        const QString found = QStringLiteral("Claim Number Alredy exits");
        // A repeated true keeps the warning.
        QTest::newRow("true") << 200 << QByteArray("true") << found;
        // Only an explicit false clears it.
        QTest::newRow("false clears") << 200 << QByteArray("false") << QString();
        // A failed check says nothing, so the warning stays.
        QTest::newRow("500 keeps") << 500 << QByteArray("false") << found;
        // A JSON string is neither true nor false, so nothing changes.
        QTest::newRow("text keeps") << 200 << QByteArray("\"X\"") << found;
        // A JSON null changes nothing either.
        QTest::newRow("null keeps") << 200 << QByteArray("null") << found;
        // An empty JSON string changes nothing.
        QTest::newRow("empty text keeps") << 200 << QByteArray("\"\"") << found;
        // A body that is not JSON changes nothing.
        QTest::newRow("not JSON keeps") << 200 << QByteArray("no") << found;
    }
    // Queues true for the first check and the row's answer for the second; queued answers serve
    // these two checks ahead of init's standing "false".
    void claimNumberAnswers()
    {
        // Status of the second answer.
        QFETCH(int, status);
        // Body of the second answer.
        QFETCH(QByteArray, body);
        // Warning expected after it.
        QFETCH(QString, warning);
        // The first check finds HC-1.
        m_backend->queue(QStringLiteral("GET"), kClaimCheck, FakeBackend::Response::json(200, "true"));
        // The second check gets the row's answer.
        m_backend->queue(QStringLiteral("GET"), kClaimCheck, FakeBackend::Response::json(status, body));
        // The form opens with both answers queued.
        HealthClaimFormScreen *form = openForm();
        // Looked up once and read after each answer.
        FormTextField *number = field(form, QStringLiteral("Claim Number"));
        // HC-1 is typed, which starts the first check.
        type(form, QStringLiteral("Claim Number"), QStringLiteral("HC-1"));
        // The first answer shows the found warning on the field.
        QTRY_COMPARE(shownError(number), QStringLiteral("Claim Number Alredy exits"));
        // Typed away and back: the same number is asked again.
        QTest::keyClick(number->lineEdit(), Qt::Key_Backspace);
        // Retyping the same digit starts the second check.
        QTest::keyClicks(number->lineEdit(), QStringLiteral("1"));
        // Waits until the second check is out.
        QTRY_COMPARE(checks().size(), 2);
        // Lets the second answer arrive before comparing.
        settle();
        // The field shows the row's warning.
        QCOMPARE(shownError(number), warning);
        // The state's warning agrees with what the field shows.
        QCOMPARE(form->state().claimNumberWarning().value_or(QString()), warning);
        // The health number check never shows a bar.
        QVERIFY2(m_bars.isEmpty(), qPrintable(m_bars.join(QLatin1Char(';'))));
    }

    // A JSON string names the claim already holding the name, and it sets both a field warning and
    // a bar with slightly different wording; every other answer clears the earlier warning and
    // shows no bar.
    void insuredNameAnswers_data()
    {
        // Status of the second name answer.
        QTest::addColumn<int>("status");
        // Body of the second name answer.
        QTest::addColumn<QByteArray>("body");
        // Field warning expected afterwards.
        QTest::addColumn<QString>("warning");
        // Bar text expected, or empty for no bar.
        QTest::addColumn<QString>("barShown");
        // A string answer fills its claim number into both texts.
        QTest::newRow("claim number") << 200 << QByteArray("\"HC-7\"")
                                      << "Insured Name Alredy exits Cliam Number : HC-7"
                                      << "Insured Name Alredy exits... Cliam Number : HC-7";
        // An empty string still counts as found, with nothing after the colon.
        QTest::newRow("empty text still found") << 200 << QByteArray("\"\"") << "Insured Name Alredy exits Cliam Number : "
                                                << "Insured Name Alredy exits... Cliam Number : ";
        // null, true, false, a 500 and a non-JSON body all count as no match.
        QTest::newRow("null") << 200 << QByteArray("null") << QString() << QString();
        // true is not a claim number, so it counts as no match.
        QTest::newRow("true") << 200 << QByteArray("true") << QString() << QString();
        // false counts as no match.
        QTest::newRow("false") << 200 << QByteArray("false") << QString() << QString();
        // A failed name check also clears the earlier warning.
        QTest::newRow("500") << 500 << QByteArray("\"HC-7\"") << QString() << QString();
        // A non-JSON body clears it too.
        QTest::newRow("not JSON") << 200 << QByteArray("HC-7") << QString() << QString();
    }
    // Unlike the claim number, a non-string name answer clears an earlier warning instead of
    // keeping it.
    void insuredNameAnswers()
    {
        // Status of the second answer.
        QFETCH(int, status);
        // Body of the second answer.
        QFETCH(QByteArray, body);
        // Field warning expected afterwards.
        QFETCH(QString, warning);
        // Bar text expected afterwards, or empty.
        QFETCH(QString, barShown);
        // An earlier warning for the same name goes when the answer says nothing.
        m_backend->queue(QStringLiteral("GET"), kNameCheck, FakeBackend::Response::json(200, "\"OLD-1\""));
        // The second check gets the row's answer.
        m_backend->queue(QStringLiteral("GET"), kNameCheck, FakeBackend::Response::json(status, body));
        // The form opens with both answers queued.
        HealthClaimFormScreen *form = openForm();
        // Looked up once and read after each answer.
        FormTextField *name = field(form, QStringLiteral("Insured Name"));
        // "Meera" is typed, which starts the first check.
        type(form, QStringLiteral("Insured Name"), QStringLiteral("Meera"));
        // OLD-1's warning shows once the first answer is in.
        QTRY_COMPARE(shownError(name), QStringLiteral("Insured Name Alredy exits Cliam Number : OLD-1"));
        // The OLD-1 bar is dropped, so only the second answer's bar is counted.
        m_bars.clear();
        // Removes the last letter of "Meera".
        QTest::keyClick(name->lineEdit(), Qt::Key_Backspace);
        // Brings the text back to "Meera", which starts the second check.
        QTest::keyClicks(name->lineEdit(), QStringLiteral("a"));
        // Waits until the second check is out.
        QTRY_COMPARE(checks().size(), 2);
        // Lets the second answer arrive before comparing.
        settle();
        // The field shows the row's warning, or none.
        QCOMPARE(shownError(name), warning);
        // No bar is expected when the answer named no claim.
        if (barShown.isEmpty()) {
            // No bar at all after a no-match answer.
            QVERIFY(m_bars.isEmpty());
        } else {
            // Exactly one bar, in the snack bar colour.
            QCOMPARE(m_bars, QStringList{bar(AppColors::snackBar(), barShown)});
            // That same bar is still on screen.
            QCOMPARE(barText(), barShown);
        }
    }

    // The copied text is the answered number as it stands, slash and blank included; an empty
    // number copies nothing.
    void copyIconCopiesTheClaimNumber_data()
    {
        // Raw body of the name check's answer.
        QTest::addColumn<QByteArray>("answer");
        // Expected clipboard copies after the click.
        QTest::addColumn<QStringList>("copies");
        // Sent back unchanged: no hyphens here.
        QTest::newRow("a number") << QByteArray("\"HC/7 B\"") << QStringList{"HC/7 B"};
        // An empty string still shows a bar, but copying copies nothing.
        QTest::newRow("an empty number copies nothing") << QByteArray("\"\"") << QStringList{};
    }
    // Types a name whose check answers with a claim number, then clicks the Copy button in the bar
    // that appears.
    void copyIconCopiesTheClaimNumber()
    {
        // Body given to the name check.
        QFETCH(QByteArray, answer);
        // Copies the click should produce.
        QFETCH(QStringList, copies);
        // The name check gets the row's answer; the claim check answers false.
        answerChecks("false", answer);
        // The bar shows for its whole time, not a twentieth: a loaded machine
        // may take longer than that to click it.
        Clock::setIntervalScaleForTesting(1.0);
        // The form opens with real timings in force.
        HealthClaimFormScreen *form = openForm();
        // Typing the name starts its check.
        type(form, QStringLiteral("Insured Name"), QStringLiteral("Meera"));
        // Waits until a bar is shown.
        QTRY_VERIFY(m_window->overlayHost()->currentMessageBar());
        // The bar shown for the found name.
        MessageBarWidget *found = m_window->overlayHost()->currentMessageBar();
        // Null until a button named Copy is found.
        QToolButton *copy = nullptr;
        // The last button with the accessible name "Copy" wins.
        for (QToolButton *button : found->findChildren<QToolButton *>()) {
            // Matched on the accessible name, not on the icon.
            if (button->accessibleName() == QLatin1String("Copy"))
                copy = button;
        }
        // The bar must offer a Copy button.
        QVERIFY(copy);
        // The tooltip reads the same.
        QCOMPARE(copy->toolTip(), QStringLiteral("Copy"));
        // Clicked while the bar is still on screen.
        TestWindow::click(copy);
        // The clipboard log must match exactly.
        QCOMPARE(m_clipboard->copies, copies);
        // A copy adds a second bar, "Copied: " followed by the number.
        if (!copies.isEmpty())
            QCOMPARE(m_bars.last(), bar(AppColors::snackBar(), QStringLiteral("Copied: ") + copies.first()));
        else
            QCOMPARE(m_bars.size(), 1);
    }

    // A claim-number warning blocks Save only for the number it was answered for; once the text
    // changes and its check is cancelled, the stale warning neither shows nor blocks.
    void warningStopsOnlyItsOwnNumber()
    {
        // The form opens before the check answer changes, so loading uses init's defaults.
        HealthClaimFormScreen *form = openForm();
        // From here the claim check answers true.
        answerChecks("true");
        // Fills HC-1 and the rest; the name typed after the number takes over the shared timer.
        fillRequired(form, QStringLiteral("HC-1"));
        // Looked up to type into it and read its error.
        FormTextField *number = field(form, QStringLiteral("Claim Number"));
        // The number was typed first; typing on asked only for the name.
        QCOMPARE(shownError(number), QString());
        // Backspace and "1" bring back "HC-1", which asks again and is now found.
        QTest::keyClick(number->lineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(number->lineEdit(), QStringLiteral("1"));
        // The true answer sets the found warning.
        QTRY_COMPARE(shownError(number), QStringLiteral("Claim Number Alredy exits"));
        // Save with that warning is refused.
        save(form);
        // The warning text becomes the bar.
        QTRY_COMPARE(barText(), QStringLiteral("Claim Number Alredy exits"));
        // In the error colour.
        QCOMPARE(m_bars.last(), bar(AppColors::error(), QStringLiteral("Claim Number Alredy exits")));

        // A new number whose check is cancelled by typing elsewhere: the old
        // warning is not about it, so it neither shows nor stops the save.
        answerChecks("false");
        // Count before the new typing, so only later checks are compared.
        const int asked = checks().size();
        // The number becomes "HC-12", which starts its own check timer.
        QTest::keyClicks(number->lineEdit(), QStringLiteral("2"));
        // Typing into a field without a check does not send the number's pending check.
        QTest::keyClicks(field(form, QStringLiteral("Relation with Insured"))->lineEdit(), QStringLiteral("Self"));
        // type appends, so the name becomes "Meera Iyer " and is checked, which takes over the
        // shared timer from the number.
        type(form, QStringLiteral("Insured Name"), QStringLiteral(" "));
        // The name's check arrives (later on a busy machine), and no other.
        QTRY_COMPARE(checks().size(), asked + 1);
        // Gives a late number check time to show up.
        settle();
        // Still one more check only.
        QCOMPARE(checks().size(), asked + 1); // the name only
        // And it was the name's.
        QCOMPARE(checks().last().path, kNameCheck);
        // The HC-1 warning does not carry over to HC-12.
        QCOMPARE(shownError(number), QString());
        // With no warning for HC-12, Save goes ahead.
        save(form);
        // Now the claim is posted.
        QTRY_COMPARE(m_backend->requestsTo(QStringLiteral("POST"), kForm).size(), 1);
        // The posted number is the current text.
        QVERIFY(Json::parse(m_backend->requestsTo(QStringLiteral("POST"), kForm).first().body.toStdString())["claim_no"]
                == "HC-12");
        // The saved claim leads to the home screen.
        QTRY_COMPARE(nav().currentRoute().name, QStringLiteral("/health_home"));
    }

    // Answers that arrive after their field's text has changed are dropped rather than applied to
    // the new text.
    void answersForOlderTextAreDropped()
    {
        // The first answers arrive after the field has moved on.
        FakeBackend::Response lateFound = FakeBackend::Response::json(200, "true");
        // 400 ms is longer than the scaled 25 ms debounce, so the text can change while the answer
        // is out.
        lateFound.delay = std::chrono::milliseconds(400);
        // The late answer for the number says found.
        m_backend->queue(QStringLiteral("GET"), kClaimCheck, lateFound);
        // The late answer for the name names a claim.
        FakeBackend::Response lateName = FakeBackend::Response::json(200, "\"HC-3\"");
        // The name's answer is late by the same amount.
        lateName.delay = std::chrono::milliseconds(400);
        // Queued ahead of init's standing null.
        m_backend->queue(QStringLiteral("GET"), kNameCheck, lateName);
        // Both answers are queued before the form opens.
        HealthClaimFormScreen *form = openForm();
        // Looked up to type and read errors.
        FormTextField *number = field(form, QStringLiteral("Claim Number"));
        // Looked up to type and read errors.
        FormTextField *name = field(form, QStringLiteral("Insured Name"));
        // Starts the number's check.
        type(form, QStringLiteral("Claim Number"), QStringLiteral("HC-1"));
        // The number's check is out.
        QTRY_COMPARE(checks().size(), 1);
        // Starts the name's check.
        type(form, QStringLiteral("Insured Name"), QStringLiteral("Meera"));
        // The name's check is out as well.
        QTRY_COMPARE(checks().size(), 2);
        // Both fields change while their answers are out; no new check for the number.
        QTest::keyClicks(number->lineEdit(), QStringLiteral("5"));
        // The name changes while its answer is out too.
        QTest::keyClicks(name->lineEdit(), QStringLiteral(" Iyer"));
        // Past both delayed answers.
        QTest::qWait(700);
        // The late found answer did not mark HC-15.
        QCOMPARE(shownError(number), QString());
        // The state holds no warning either.
        QVERIFY(!form->state().claimNumberWarning());
        // The name's late answer was dropped too.
        QCOMPARE(shownError(name), QString());
        // A dropped name answer also shows no bar.
        QVERIFY(m_bars.isEmpty());
        // The number's own text comes back: the found answer was about it and was dropped.
        QTest::keyClick(number->lineEdit(), Qt::Key_Backspace);
        // Still no warning for HC-1.
        QCOMPARE(shownError(number), QString());
    }

    // A slash or backslash typed anywhere becomes a hyphen and puts the caret at the end, while
    // plain characters keep the normal caret.
    void slashesBecomeHyphensWithTheCaretAtTheEnd()
    {
        // A fresh form with an empty claim number.
        HealthClaimFormScreen *form = openForm();
        // The number's line edit is typed into directly.
        QLineEdit *edit = field(form, QStringLiteral("Claim Number"))->lineEdit();
        // Two plain letters first.
        QTest::keyClicks(edit, QStringLiteral("AB"));
        // The caret moves to the start.
        edit->home(false);
        // One backslash typed before "AB".
        QTest::keyClicks(edit, QStringLiteral("\\"));
        // The backslash became a hyphen at the start.
        QCOMPARE(edit->text(), QStringLiteral("-AB"));
        // The caret sits at the end, position 3, not after the inserted hyphen at 1.
        QCOMPARE(edit->cursorPosition(), 3);
        // Plain typing in the middle keeps the caret where it is.
        edit->setCursorPosition(1);
        // A plain letter is inserted at the caret.
        QTest::keyClicks(edit, QStringLiteral("x"));
        // "x" lands at position 1.
        QCOMPARE(edit->text(), QStringLiteral("-xAB"));
        // The caret moves one past it to 2, with no jump to the end.
        QCOMPARE(edit->cursorPosition(), 2);
    }

    // A definite refusal of the post keeps every entry, row and picked file, uploads nothing, and
    // leaves the fields editable.
    void failedPostKeepsEveryEntry()
    {
        // Standing 500 answer whose detail the dialog must show.
        m_backend->onJson(QStringLiteral("POST"), kForm, 500, R"({"detail":"db down"})");
        // A file is set up so the test can show it was not uploaded.
        m_picker->answer = {attachment(QStringLiteral("bill.pdf"))};
        // The form opens with the refusing post in place.
        HealthClaimFormScreen *form = openForm();
        // Number "HC-1" and the other required values.
        fillRequired(form);
        // Index 2 is the pharmacy block.
        ProviderBlock *pharmacy = form->findChildren<ProviderBlock *>().at(2);
        // The pharmacy gets a name.
        QTest::keyClicks(pharmacy->nameField()->lineEdit(), QStringLiteral("MedPlus"));
        // And an address; its location is left blank.
        QTest::keyClicks(pharmacy->addressField()->lineEdit(), QStringLiteral("Camp"));
        // One pharmacy row is added.
        pharmacy->addButton()->click();
        // Picks bill.pdf.
        form->findChild<FileUploadBlock *>()->selectButton()->click();
        // The file is in the state before saving.
        QTRY_COMPARE(form->state().pickedFiles().size(), 1);
        // The post is refused.
        save(form);
        // Settles on the error.
        ClaimSubmissionDialog *dialog = waitForDialogToSettle();
        // A dialog is shown, and it reports an error.
        QVERIFY(dialog && dialog->hasError());
        // The backend's "detail" text is passed through to the dialog.
        QVERIFY(dialog->errorMessage()->contains(QLatin1String("db down")));
        // Closing the dialog returns to the form.
        TestWindow::click(TestWindow::button(dialog, QStringLiteral("Close")));
        // The dialog is gone from the overlay host.
        QTRY_VERIFY(!m_window->overlayHost()->findChild<ClaimSubmissionDialog *>());
        // Lets the form settle after the dialog closes.
        QTest::qWait(20);
        // The form is still current.
        QCOMPARE(nav().currentScreen(), form);
        // Read-only access to the state after the failure.
        const HealthClaimFormState &s = form->state();
        // The claim number survives.
        QCOMPARE(s.claimNumberController.text(), QStringLiteral("HC-1"));
        // The insured name survives.
        QCOMPARE(s.insuredNameController.text(), QStringLiteral("Meera Iyer"));
        // The pharmacy row survives.
        QCOMPARE(s.providers().at(2)->rows().size(), 1);
        // The picked file survives.
        QCOMPARE(s.pickedFiles().size(), 1);
        // The contact number survives.
        QCOMPARE(field(form, QStringLiteral("Insured Contact Number"))->lineEdit()->text(), QStringLiteral("9876543210"));
        // No upload follows a refused post.
        QCOMPARE(m_backend->requestsTo(QStringLiteral("POST"), kUpload).size(), 0);
        // Refused for certain: the entries can be corrected.
        QVERIFY(field(form, QStringLiteral("Insured Name"))->lineEdit()->isEnabled());
    }

    // The posted fields lock as the post goes out. A refusal opens them
    // again; after an unknown outcome they stay locked (an edit could not
    // reach the claim), and the next Save asks the backend before posting.
    void postedFieldsLockFromTheSend_data()
    {
        // Status the delayed post answers with.
        QTest::addColumn<int>("postStatus");
        // A 504 leaves the post's outcome unknown.
        QTest::newRow("a gateway's 504: locked until asked") << 504;
        // A 500 is a refusal, which reopens the fields.
        QTest::newRow("a refusal: open again") << 500;
    }
    // Posts a claim whose answer is delayed 600 ms and checks the fields lock while it is out;
    // after a 504 they stay locked and the next Save settles the claim through the claim check
    // instead of posting again.
    void postedFieldsLockFromTheSend()
    {
        // Status for this row.
        QFETCH(int, postStatus);
        // Only a 504 counts as an unknown outcome here.
        const bool unknown = postStatus == 504;
        // An HTML body, as a gateway would send, with no JSON detail.
        FakeBackend::Response answer = FakeBackend::Response::json(postStatus, "<html>Gateway</html>");
        // Sent as text/html so the body is not read as JSON.
        answer.contentType = "text/html";
        // Long enough to observe the lock while the post is out.
        answer.delay = std::chrono::milliseconds(600);
        // Queued only for the first post.
        m_backend->queue(QStringLiteral("POST"), kForm, answer);
        // Fills, chooses Sunita Rao, picks bill.pdf and saves.
        HealthClaimFormScreen *form = saveWithInvestigatorAndFile();
        // The helper returns null if the file never arrived.
        QVERIFY(form);
        // The post is out.
        QTRY_COMPARE(m_backend->requestsTo(QStringLiteral("POST"), kForm).size(), 1);
        // The name field is checked for locking.
        QLineEdit *name = field(form, QStringLiteral("Insured Name"))->lineEdit();
        // The notice label is found by its object name.
        auto *notice = form->findChild<QLabel *>(QStringLiteral("postedNotice"));
        // Locked while the post is out.
        QTRY_VERIFY(!name->isEnabled());
        // The sent notice shows while the fields are locked.
        QVERIFY(notice->isVisibleTo(form));
        // Its text is the shared sent notice.
        QCOMPARE(notice->text(), QString::fromLatin1(IntakeFields::kSentNotice));
        // While the post's outcome is not known the number locks too: no
        // other number's save may start before it is settled.
        QLineEdit *number = field(form, QStringLiteral("Claim Number"))->lineEdit();
        // The number locks too.
        QVERIFY(!number->isEnabled());

        // Waits for the 600 ms answer to settle the dialog.
        ClaimSubmissionDialog *dialog = waitForDialogToSettle();
        // Both statuses end in an error dialog.
        QVERIFY(dialog && dialog->hasError());
        // Closing it leaves the form.
        TestWindow::click(TestWindow::button(dialog, QStringLiteral("Close")));
        // The dialog is gone.
        QTRY_VERIFY(!m_window->overlayHost()->findChild<ClaimSubmissionDialog *>());
        // Lock states are read only after submitting ends.
        QTRY_VERIFY(!form->state().saving().isSubmitting());
        // A refusal reopens the name; an unknown outcome keeps it locked.
        QCOMPARE(name->isEnabled(), !unknown);
        // The same holds for the number.
        QCOMPARE(number->isEnabled(), !unknown);
        // The notice stays only while the outcome is unknown.
        QCOMPARE(notice->isVisibleTo(form), unknown);
        // The rest applies only to the unknown outcome.
        if (!unknown)
            return;

        // A click on a locked date or time field opens no picker (whose pick
        // could not reach the claim).
        QCOMPARE(m_window->overlayHost()->openDialogCount(), 0);
        // Each date or time field is clicked while locked.
        for (const QString &label : {QStringLiteral("Allocation Date"), QStringLiteral("Date of Admission"),
                                     QStringLiteral("Time of Admission")}) {
            // Looked up by label.
            FormTextField *moment = field(form, label);
            // Each must exist and be locked.
            QVERIFY2(moment && !moment->lineEdit()->isEnabled(), qPrintable(label));
            // A left click on the locked field.
            QTest::mouseClick(moment->lineEdit(), Qt::LeftButton);
            // Still no dialog open.
            QCOMPARE(m_window->overlayHost()->openDialogCount(), 0);
        }

        // The backend holds it: the check says so, and nothing is posted again.
        answerChecks("true");
        // Count before Save, so exactly one new check can be shown.
        const int asked = static_cast<int>(m_backend->requestsTo(QStringLiteral("GET"), kClaimCheck).size());
        // Save asks the claim check before doing anything else.
        save(form);
        // The run completes and reaches the home.
        QTRY_COMPARE_WITH_TIMEOUT(nav().currentRoute().name, QStringLiteral("/health_home"), 10000);
        // All claim checks so far.
        const auto checked = m_backend->requestsTo(QStringLiteral("GET"), kClaimCheck);
        // Exactly one new check was asked.
        QCOMPARE(checked.size(), asked + 1);
        // It asked for HC-1.
        QCOMPARE(checked.last().queryValue(QStringLiteral("vehicle_number")), std::optional<QString>("HC-1"));
        // Found means held, so the claim is never posted twice.
        QCOMPARE(m_backend->requestsTo(QStringLiteral("POST"), kForm).size(), 1);
        // The assignment that the unknown run never reached is sent once.
        QCOMPARE(m_backend->requestsTo(QStringLiteral("PUT"), kAssign).size(), 1);
        // The file is uploaded once.
        QCOMPARE(m_backend->requestsTo(QStringLiteral("POST"), kUpload).size(), 1);
    }

    void savingAgainAfterAPostResumes_data()
    {
        // Whether the number changes before saving again.
        QTest::addColumn<bool>("changeNumber");
        // The same number resumes: no new post or assignment, only the upload.
        QTest::newRow("same number: remaining steps only") << false;
        // A new number is a new claim: post, assignment and upload all go again.
        QTest::newRow("changed number: a new claim") << true;
    }
    // An upload fails after the claim was posted; saving again either resumes the unfinished steps
    // for the same number or, for a changed number, starts a whole new claim.
    void savingAgainAfterAPostResumes()
    {
        // Whether the number changes this row.
        QFETCH(bool, changeNumber);
        // Only the first upload fails.
        m_backend->queue(QStringLiteral("POST"), kUpload, FakeBackend::Response::json(500, R"({"detail":"disk full"})"));
        // Post and assignment succeed; the upload is refused.
        HealthClaimFormScreen *form = saveWithInvestigatorAndFile();
        // The helper returns null if the file never arrived.
        QVERIFY(form);
        // Settles on the upload error.
        ClaimSubmissionDialog *dialog = waitForDialogToSettle();
        // The dialog reports the error.
        QVERIFY(dialog && dialog->hasError());
        // The claim itself did reach the backend.
        QVERIFY(dialog->isClaimPosted());
        // Closing the dialog leaves the form.
        TestWindow::click(TestWindow::button(dialog, QStringLiteral("Close")));
        // The dialog is gone.
        QTRY_VERIFY(!m_window->overlayHost()->findChild<ClaimSubmissionDialog *>());
        // Lets the form settle after the dialog closes.
        QTest::qWait(20);
        // The form is still current.
        QCOMPARE(nav().currentScreen(), form);

        // The backend now knows the number; its check must not stop this form's own claim.
        answerChecks(changeNumber ? "false" : "true");
        // Looked up to edit the number.
        FormTextField *number = field(form, QStringLiteral("Claim Number"));
        // The last digit of HC-1 is removed.
        QTest::keyClick(number->lineEdit(), Qt::Key_Backspace);
        // "7" makes HC-7; "1" restores HC-1.
        QTest::keyClicks(number->lineEdit(), changeNumber ? QStringLiteral("7") : QStringLiteral("1"));
        // Waits until a claim check went out after the edit.
        QTRY_COMPARE(checks().last().path, kClaimCheck);
        // Lets its answer arrive.
        settle();
        // A found answer for this form's own posted number gives no warning.
        QVERIFY(!form->state().claimNumberWarning());
        // Only bars from the second Save are compared.
        m_bars.clear();
        // Saves again.
        save(form);
        // Either path ends on the home.
        QTRY_COMPARE_WITH_TIMEOUT(nav().currentRoute().name, QStringLiteral("/health_home"), 10000);
        // Claim posts over both Saves.
        const QList<FakeBackend::Request> posts = m_backend->requestsTo(QStringLiteral("POST"), kForm);
        // Assignments over both Saves.
        const QList<FakeBackend::Request> assigns = m_backend->requestsTo(QStringLiteral("PUT"), kAssign);
        // Two uploads in both rows: the failed one and the one that went through.
        QCOMPARE(m_backend->requestsTo(QStringLiteral("POST"), kUpload).size(), 2);
        // Info bar told when a Save resumes instead of starting over.
        const QString resume = bar(AppColors::info(), QString::fromLatin1(IntakeSubmission::kResumeMessage));
        if (changeNumber) {
            // A changed number posts a second claim.
            QCOMPARE(posts.size(), 2);
            // And sends a second assignment.
            QCOMPARE(assigns.size(), 2);
            // A new claim is not a resume.
            QVERIFY(!m_bars.contains(resume));
            // The new upload names HC-7.
            QCOMPARE(m_backend->requestsTo(QStringLiteral("POST"), kUpload).last().queryValue(QStringLiteral("claim_number")),
                     std::optional<QString>("HC-7"));
        } else {
            // The same number is not posted again.
            QCOMPARE(posts.size(), 1);
            // Nor assigned again.
            QCOMPARE(assigns.size(), 1);
            // The resume bar is the first thing shown.
            QCOMPARE(m_bars.first(), resume);
        }
    }

    // Cancel leaves the claim's post running: its answer is recorded, and the
    // next Save neither posts the claim again nor loses its assignment or
    // files. A Save while the post is still out shows it again and waits.
    void cancelDuringASlowPostThenSave_data()
    {
        // What happens after Cancel: save while the post is out, save after it is answered, or
        // leave the form.
        QTest::addColumn<QString>("then");
        // Save while the post is still out.
        QTest::newRow("save while the post is out") << "save now";
        // Save after the post was answered.
        QTest::newRow("save after it was answered") << "save later";
        // Leave the form instead of saving.
        QTest::newRow("leave the form") << "leave";
    }
    // Cancels the dialog during a 2 s post and checks that every path ends with one post, one
    // assignment and one upload of bill.pdf, plus a second upload only for a file picked
    // afterwards.
    void cancelDuringASlowPostThenSave()
    {
        // Which path this row takes.
        QFETCH(QString, then);
        // Deadlines are shortened to a twentieth: a post bound by the usual
        // 30 s would end after 1.5 s; this one is answered after 2.
        FakeBackend::Response slow = FakeBackend::Response::json(200, R"({"success":true})");
        // Longer than the shortened deadline, yet the post must still complete.
        slow.delay = std::chrono::milliseconds(2000);
        // A standing answer, so a repeated post would be just as slow.
        m_backend->on(QStringLiteral("POST"), kForm, slow);
        // Fills, chooses Sunita Rao, picks bill.pdf and saves.
        HealthClaimFormScreen *form = saveWithInvestigatorAndFile();
        // The helper returns null if the file never arrived.
        QVERIFY(form);
        // Waits for at least one request beyond those already recorded.
        QVERIFY(m_backend->waitForRequests(m_backend->requestCount() + 1));
        // The post is out.
        QTRY_COMPARE(m_backend->requestsTo(QStringLiteral("POST"), kForm).size(), 1);
        // A QPointer turns null once the dialog is deleted.
        QPointer<ClaimSubmissionDialog> dialog = m_window->overlayHost()->findChild<ClaimSubmissionDialog *>();
        // The dialog must be on screen before Cancel.
        QVERIFY(dialog);
        // Cancel closes the dialog while the post is out.
        TestWindow::click(TestWindow::button(dialog, QStringLiteral("Cancel")));
        // The dialog was deleted.
        QTRY_VERIFY(!dialog);
        // The form is current again.
        QCOMPARE(nav().currentScreen(), form);
        // Save is clickable again right after Cancel.
        QVERIFY(TestWindow::button(form, QStringLiteral("Save Claim"))->isEnabled());

        // Only bars from here on count.
        m_bars.clear();
        // The success bar expected for HC-1.
        const QString saved = bar(AppColors::success(), QStringLiteral("Claim HC-1 was saved."));
        // Path of a file picked after the run, if any.
        QString late;
        // The leave path pops the form.
        if (then == QLatin1String("leave")) {
            // The save the user confirmed still finishes without its form,
            // and the screen shown then tells its outcome.
            nav().pop();
            // The upload still happens after the form is gone, within 15 s.
            QTRY_COMPARE_WITH_TIMEOUT(m_backend->requestsTo(QStringLiteral("POST"), kUpload).size(), 1, 15000);
            // The success bar still appears.
            QTRY_VERIFY_WITH_TIMEOUT(m_bars.contains(saved), 10000);
            // On the home, which tells the outcome.
            QCOMPARE(nav().currentRoute().name, QStringLiteral("/health_home"));
        } else if (then == QLatin1String("save now")) {
            // A second Save while the post is out.
            save(form);
            // The running submission's dialog comes back.
            QTRY_VERIFY(m_window->overlayHost()->findChild<ClaimSubmissionDialog *>());
            // Its first bar says the claim is still saving.
            QCOMPARE(m_bars.value(0), bar(AppColors::info(), QString::fromLatin1(IntakeSubmission::kStillSaving)));
        } else {
            // Answered with no dialog on screen: the form tells the outcome.
            QTRY_VERIFY_WITH_TIMEOUT(m_bars.contains(saved), 10000);
            // The state knows the claim was posted.
            QVERIFY(form->state().saving().isClaimPosted());
            // A file picked after the run went through goes with the next Save.
            late = attachment(QStringLiteral("late.pdf"));
            // The picker returns it next.
            m_picker->answer = {late};
            // Picks late.pdf.
            form->findChild<FileUploadBlock *>()->selectButton()->click();
            // Both files are now in the state.
            QTRY_COMPARE(form->state().pickedFiles().size(), 2);
            // Save posts nothing new and uploads only the new file.
            save(form);
        }
        // Every path ends on the home.
        QTRY_COMPARE_WITH_TIMEOUT(nav().currentRoute().name, QStringLiteral("/health_home"), 15000);
        // A short wait lets any stray request be recorded.
        QTest::qWait(50);
        // The claim was posted once.
        QCOMPARE(m_backend->requestsTo(QStringLiteral("POST"), kForm).size(), 1);
        // Sunita Rao was assigned once.
        QCOMPARE(m_backend->requestsTo(QStringLiteral("PUT"), kAssign).size(), 1);
        // Uploads over the whole test.
        const QList<FakeBackend::Request> uploads = m_backend->requestsTo(QStringLiteral("POST"), kUpload);
        // A second upload only when a late file was picked.
        QCOMPARE(uploads.size(), late.isEmpty() ? 1 : 2);
        if (!late.isEmpty()) {
            // The second upload holds only late.pdf, so bill.pdf is not sent again.
            QCOMPARE(uploads.last().parts.size(), 2);
            // The late file keeps its own name.
            QCOMPARE(uploads.last().parts.at(1).fileName, QStringLiteral("late.pdf"));
        }
    }

    // The number is changed while the form's own save of the old one still
    // runs (its dialog cancelled during the upload): Save is a new claim
    // with what the form shows now. The old save finishes on its own and
    // tells its outcome; the new number is posted and its file sent, or its
    // dialog says why not. "Saved" is never told for the other number.
    void changedNumberWhileItsSaveRuns_data()
    {
        // Status of the post for the new number.
        QTest::addColumn<int>("postStatus");
        // The new number's post succeeds.
        QTest::newRow("the new number is posted") << 200;
        // The new number's post is refused.
        QTest::newRow("the new number is refused") << 500;
    }
    // Holds the first save's upload open, changes the number and the name, and saves again; the
    // new claim runs on its own while the held save is told only after release.
    void changedNumberWhileItsSaveRuns()
    {
        // Status for this row.
        QFETCH(int, postStatus);
        // The first save's upload stays out until released.
        m_backend->queue(QStringLiteral("POST"), kUpload, FakeBackend::Response::heldJson(200, R"({"success":true})"));
        // Post and assignment for HC-1 succeed, and the upload hangs.
        HealthClaimFormScreen *form = saveWithInvestigatorAndFile();
        // The helper returns null if the file never arrived.
        QVERIFY(form);
        // The held upload is out.
        QTRY_COMPARE(m_backend->requestsTo(QStringLiteral("POST"), kUpload).size(), 1);
        // Tracked so its deletion is seen.
        QPointer<ClaimSubmissionDialog> dialog = m_window->overlayHost()->findChild<ClaimSubmissionDialog *>();
        // The dialog must be on screen before Cancel.
        QVERIFY(dialog);
        // Cancel while the upload is held.
        TestWindow::click(TestWindow::button(dialog, QStringLiteral("Cancel")));
        // The dialog was deleted.
        QTRY_VERIFY(!dialog);

        // Looked up to edit the number.
        FormTextField *number = field(form, QStringLiteral("Claim Number"));
        // Unlike the unknown-outcome case, the number is editable here.
        QVERIFY(number->lineEdit()->isEnabled());
        // Removes the last digit of HC-1.
        QTest::keyClick(number->lineEdit(), Qt::Key_Backspace);
        // Makes HC-7.
        QTest::keyClicks(number->lineEdit(), QStringLiteral("7"));
        // The name is editable as well.
        QVERIFY(field(form, QStringLiteral("Insured Name"))->lineEdit()->isEnabled());
        // Set through the controller; the post must carry it.
        form->state().insuredNameController.setText(QStringLiteral("Kiran Das"));
        // Lets any pending check finish.
        settle();
        // Only refused rows override init's success.
        if (postStatus != 200)
            m_backend->queue(QStringLiteral("POST"), kForm,
                             FakeBackend::Response::json(postStatus, R"({"detail":"claim rejected"})"));
        // Only bars from the new Save count.
        m_bars.clear();
        // Starts the HC-7 claim.
        save(form);

        // The HC-7 post is out.
        QTRY_COMPARE(m_backend->requestsTo(QStringLiteral("POST"), kForm).size(), 2);
        // The latest post is parsed for comparison.
        const Json posted = parseJson(m_backend->requestsTo(QStringLiteral("POST"), kForm).last().body);
        // Carries the new number.
        QCOMPARE(posted["claim_no"], Json("HC-7"));
        // And the name the form shows now.
        QCOMPARE(posted["insured_name"], Json("Kiran Das"));
        // A different number does not wait on the held save.
        QVERIFY(!m_bars.contains(bar(AppColors::info(), QString::fromLatin1(IntakeSubmission::kStillSaving))));
        // Success bar expected for the held save.
        const QString firstSaved = bar(AppColors::success(), QStringLiteral("Claim HC-1 was saved."));
        // A successful new post.
        if (postStatus == 200) {
            QTRY_COMPARE_WITH_TIMEOUT(nav().currentRoute().name, QStringLiteral("/health_home"), 10000);
            // The still-chosen investigator is assigned again for HC-7.
            QCOMPARE(m_backend->requestsTo(QStringLiteral("PUT"), kAssign).size(), 2);
            // Uploads so far.
            const QList<FakeBackend::Request> uploads = m_backend->requestsTo(QStringLiteral("POST"), kUpload);
            // The held one plus the new one.
            QCOMPARE(uploads.size(), 2);
            // The new upload names HC-7.
            QCOMPARE(uploads.last().queryValue(QStringLiteral("claim_number")), std::optional<QString>("HC-7"));
            // The file already picked goes with the new claim.
            QCOMPARE(uploads.last().parts.last().fileName, QStringLiteral("bill.pdf"));
        } else {
            // The refusal settles the new dialog.
            ClaimSubmissionDialog *refused = waitForDialogToSettle();
            // The dialog reports an error for a claim that was not posted.
            QVERIFY(refused && refused->hasError() && !refused->isClaimPosted());
            // Its submission is for HC-7.
            QCOMPARE(refused->submission()->arguments().claimNumber, QStringLiteral("HC-7"));
            // Its message mentions the failed upload and the status.
            QVERIFY2(refused->errorMessage().value_or(QString()).contains(QStringLiteral("Form upload failed: 500")),
                     qPrintable(refused->errorMessage().value_or(QString())));
            // The form stays on screen.
            QCOMPARE(nav().currentScreen(), form);
            // Only the held upload exists.
            QCOMPARE(m_backend->requestsTo(QStringLiteral("POST"), kUpload).size(), 1);
        }
        // The first save is still out: nothing was told of it.
        QVERIFY2(!m_bars.contains(firstSaved), qPrintable(m_bars.join(QLatin1Char('\n'))));
        // Answers the held upload.
        m_backend->release();
        // Now HC-1 is told as saved.
        QTRY_VERIFY_WITH_TIMEOUT(m_bars.contains(firstSaved), 10000);
        // No bar mentions HC-7.
        for (const QString &shown : std::as_const(m_bars))
            QVERIFY2(!shown.contains(QStringLiteral("HC-7")), qPrintable(shown));
        // The refused row's dialog is closed by hand.
        if (postStatus != 200) {
            // Its Close button is clicked.
            TestWindow::click(TestWindow::button(m_window->overlayHost()->findChild<ClaimSubmissionDialog *>(),
                                                 QStringLiteral("Close")));
            // The dialog is gone before cleanup.
            QTRY_VERIFY(!m_window->overlayHost()->findChild<ClaimSubmissionDialog *>());
        }
    }

    // A new form's Save of a number whose save still runs (its form was
    // left) waits for that save to end and never goes on with its values or
    // files. Here the left save's claim then stands: on this line a taken
    // number stops the save, and the form says its values and files were
    // not sent.
    void aNewFormWaitsForTheLeftSaveOfItsNumber()
    {
        // The left save's assignment (which waits as long as the server
        // takes) is slow too, so that the new form's Save comes while it runs
        // however loaded the machine is.
        FakeBackend::Response slow = FakeBackend::Response::json(200, R"({"success":true})");
        // The post is answered after 1.5 s.
        slow.delay = std::chrono::milliseconds(1500);
        // Standing, so any post of this claim is slow.
        m_backend->on(QStringLiteral("POST"), kForm, slow);
        // The assignment is slower still.
        FakeBackend::Response slowAssign = FakeBackend::Response::json(200, R"({"success":true})");
        // 8 s, so the new form's Save falls inside it.
        slowAssign.delay = std::chrono::milliseconds(8000);
        // Standing for every assignment.
        m_backend->on(QStringLiteral("PUT"), kAssign, slowAssign);
        // Fills HC-1 with Sunita Rao and bill.pdf, then saves.
        HealthClaimFormScreen *first = saveWithInvestigatorAndFile();
        // The helper returns null if the file never arrived.
        QVERIFY(first);
        // The post is out.
        QTRY_COMPARE(m_backend->requestsTo(QStringLiteral("POST"), kForm).size(), 1);
        // Tracked so its deletion is seen.
        QPointer<ClaimSubmissionDialog> dialog = m_window->overlayHost()->findChild<ClaimSubmissionDialog *>();
        // The dialog must be on screen before Cancel.
        QVERIFY(dialog);
        // Guarded, so the test can tell whether the submission still exists and runs after its
        // form is gone.
        QPointer<ClaimSubmission> left = dialog->submission();
        // Cancel during the post.
        TestWindow::click(TestWindow::button(dialog, QStringLiteral("Cancel")));
        // The dialog was deleted.
        QTRY_VERIFY(!dialog);
        // Leaves the form.
        nav().pop();
        // On the home again.
        QTRY_COMPARE(nav().currentRoute().name, QStringLiteral("/health_home"));

        // A second form from the home.
        auto *second = qobject_cast<HealthClaimFormScreen *>(nav().pushNamed(QStringLiteral("/health_claim_form")));
        // The pushed route yields a form.
        QVERIFY(second);
        // Unlike openForm, a slow investigator load fails the test here.
        QVERIFY(QTest::qWaitFor([second] { return !second->state().isLoadingInvestigators(); }, 5000));
        // Same default number HC-1 as the left save.
        fillRequired(second);
        // A different name, so the post shows which form's values went out.
        second->state().insuredNameController.setText(QStringLiteral("Kiran Das"));
        // A different file.
        m_picker->answer = {attachment(QStringLiteral("own.pdf"))};
        // Picks own.pdf.
        second->findChild<FileUploadBlock *>()->selectButton()->click();
        // The file is in the second form's state.
        QTRY_COMPARE(second->state().pickedFiles().size(), 1);
        // The left save must still be running when the second Save is clicked.
        QVERIFY(left && left->isRunning());
        // Only bars from the second Save count.
        m_bars.clear();
        // Save on the second form.
        save(second);
        // Told it waits for the left save.
        QTRY_VERIFY(m_bars.contains(bar(AppColors::info(), QString::fromLatin1(IntakeSubmission::kWaitingForLeftSave))));
        // No dialog while waiting.
        QVERIFY(!m_window->overlayHost()->findChild<ClaimSubmissionDialog *>());

        // The not-sent bar fills the number into its text.
        const QString notSent = bar(AppColors::error(), QString::fromLatin1(IntakeSubmission::kTakenByLeftSave).arg("HC-1"));
        // Up to 20 s, longer than the assignment's 8 s delay.
        QTRY_VERIFY_WITH_TIMEOUT(m_bars.contains(notSent), 20000);
        // The left save told its own outcome first.
        const qsizetype told = m_bars.indexOf(bar(AppColors::success(), QStringLiteral("Claim HC-1 was saved.")));
        // Told before the not-sent bar.
        QVERIFY2(told >= 0 && told < m_bars.indexOf(notSent), qPrintable(m_bars.join(QLatin1Char('\n'))));
        // The second form stays on screen.
        QCOMPARE(nav().currentScreen(), second);
        // Its number field shows the found warning.
        QCOMPARE(field(second, QStringLiteral("Claim Number"))->shownError(),
                 std::optional<QString>(QString::fromLatin1(HealthClaimFormState::kClaimNumberFound)));
        // A short wait lets any stray request be recorded.
        QTest::qWait(50);
        // Posts over the whole test.
        const QList<FakeBackend::Request> posts = m_backend->requestsTo(QStringLiteral("POST"), kForm);
        // Only the left save posted.
        QCOMPARE(posts.size(), 1);
        // With its own name.
        QCOMPARE(parseJson(posts[0].body)["insured_name"], Json("Meera Iyer"));
        // Only the left save's assignment.
        QCOMPARE(m_backend->requestsTo(QStringLiteral("PUT"), kAssign).size(), 1);
        // Uploads over the whole test.
        const QList<FakeBackend::Request> uploads = m_backend->requestsTo(QStringLiteral("POST"), kUpload);
        // One upload.
        QCOMPARE(uploads.size(), 1);
        // The left save's file, not own.pdf.
        QCOMPARE(uploads[0].parts.last().fileName, QStringLiteral("bill.pdf"));
    }

    // A left save whose post's outcome is unknown is settled by the
    // claim-number check (asked for the number as the backend compares it)
    // before a new form of that number sends anything. Not held: the new
    // form posts its own values and sends its own file. Held: the number is
    // taken, the left save finishes its own steps, and the new form says its
    // values and files were not sent.
    void aNewFormSettlesALeftSaveOfUnknownOutcome_data()
    {
        // Number typed into the second form.
        QTest::addColumn<QString>("number");
        // Whether the check finds the left save's claim.
        QTest::addColumn<bool>("held");
        // Same case, not held.
        QTest::newRow("the backend lacks it") << "HC-1" << false;
        // Lower case, held.
        QTest::newRow("the backend holds it") << "hc-1" << true;
    }
    // The first save's post answers 504 and the form is left; a second form of the same number
    // first asks the claim check, then either posts its own claim or stops and lets the left save
    // finish.
    void aNewFormSettlesALeftSaveOfUnknownOutcome()
    {
        // Number typed into the second form.
        QFETCH(QString, number);
        // Whether the check finds the claim.
        QFETCH(bool, held);
        // An unknown outcome for the first post only.
        FakeBackend::Response gateway = FakeBackend::Response::json(504, "<html>Gateway</html>");
        // Sent as text/html, not JSON.
        gateway.contentType = "text/html";
        // Later posts get init's success answer.
        m_backend->queue(QStringLiteral("POST"), kForm, gateway);
        // Fills HC-1 with Sunita Rao and bill.pdf, then saves.
        HealthClaimFormScreen *first = saveWithInvestigatorAndFile();
        // The helper returns null if the file never arrived.
        QVERIFY(first);
        // Settles on the gateway error.
        ClaimSubmissionDialog *dialog = waitForDialogToSettle();
        // The dialog reports an error.
        QVERIFY(dialog && dialog->hasError());
        // Closing it leaves the form.
        TestWindow::click(TestWindow::button(dialog, QStringLiteral("Close")));
        // The dialog is gone.
        QTRY_VERIFY(!m_window->overlayHost()->findChild<ClaimSubmissionDialog *>());
        // Leaves the first form.
        nav().pop();
        // On the home again.
        QTRY_COMPARE(nav().currentRoute().name, QStringLiteral("/health_home"));

        // The check answers according to the row.
        answerChecks(held ? "true" : "false");
        // A second form from the home.
        auto *second = qobject_cast<HealthClaimFormScreen *>(nav().pushNamed(QStringLiteral("/health_claim_form")));
        // The pushed route yields a form.
        QVERIFY(second);
        // Fails if investigators never load.
        QVERIFY(QTest::qWaitFor([second] { return !second->state().isLoadingInvestigators(); }, 5000));
        // The row's number, with the rest as usual.
        fillRequired(second, number);
        // A different name.
        second->state().insuredNameController.setText(QStringLiteral("Kiran Das"));
        // A different file.
        m_picker->answer = {attachment(QStringLiteral("own.pdf"))};
        // Picks own.pdf.
        second->findChild<FileUploadBlock *>()->selectButton()->click();
        // The file is in the second form's state.
        QTRY_COMPARE(second->state().pickedFiles().size(), 1);
        // Count before Save, so the settling check can be shown.
        const qsizetype asked = m_backend->requestsTo(QStringLiteral("GET"), kClaimCheck).size();
        // Only bars from this Save count.
        m_bars.clear();
        // Save on the second form.
        save(second);
        // Save stays locked while the check it asks first is out.
        QPointer<QAbstractButton> saveButton = TestWindow::button(second, QStringLiteral("Save Claim"));
        // Locked at once, before the check answers.
        QVERIFY(saveButton && !saveButton->isEnabled());

        // The held path stops the second form.
        if (held) {
            // The not-sent bar filled with the typed number.
            const QString notSent =
                bar(AppColors::error(), QString::fromLatin1(IntakeSubmission::kTakenByLeftSave).arg(number));
            // The second form is stopped.
            QTRY_VERIFY_WITH_TIMEOUT(m_bars.contains(notSent), 10000);
            // Save is usable again.
            QVERIFY(saveButton->isEnabled());
            // The left save's own steps finish: its assignment and its file.
            QTRY_VERIFY_WITH_TIMEOUT(m_bars.contains(bar(AppColors::success(), QStringLiteral("Claim HC-1 was saved."))),
                                     10000);
            // The second form stays on screen.
            QCOMPARE(nav().currentScreen(), second);
            // Only the left save's post.
            QCOMPARE(m_backend->requestsTo(QStringLiteral("POST"), kForm).size(), 1);
            // Its assignment, sent after the check settled it.
            QCOMPARE(m_backend->requestsTo(QStringLiteral("PUT"), kAssign).size(), 1);
            // Uploads over the whole test.
            const QList<FakeBackend::Request> uploads = m_backend->requestsTo(QStringLiteral("POST"), kUpload);
            // One upload.
            QCOMPARE(uploads.size(), 1);
            // The left save's file.
            QCOMPARE(uploads[0].parts.last().fileName, QStringLiteral("bill.pdf"));
        } else {
            // The second form's claim completes.
            QTRY_COMPARE_WITH_TIMEOUT(nav().currentRoute().name, QStringLiteral("/health_home"), 10000);
            // A short wait lets any stray request be recorded.
            QTest::qWait(50);
            // Posts over the whole test.
            const QList<FakeBackend::Request> posts = m_backend->requestsTo(QStringLiteral("POST"), kForm);
            // The 504 post and the second form's post.
            QCOMPARE(posts.size(), 2);
            // The second form's post.
            const Json posted = parseJson(posts[1].body);
            // Its own name.
            QCOMPARE(posted["insured_name"], Json("Kiran Das"));
            // Its number as typed.
            QCOMPARE(posted["claim_no"], Json(toUtf8(number)));
            // This form chose no investigator; the left one's was never assigned.
            QVERIFY(m_backend->requestsTo(QStringLiteral("PUT"), kAssign).isEmpty());
            // Uploads over the whole test.
            const QList<FakeBackend::Request> uploads = m_backend->requestsTo(QStringLiteral("POST"), kUpload);
            // One upload.
            QCOMPARE(uploads.size(), 1);
            // The second form's file.
            QCOMPARE(uploads[0].parts.last().fileName, QStringLiteral("own.pdf"));
            // The left save is not told as saved.
            QVERIFY(!m_bars.contains(bar(AppColors::success(), QStringLiteral("Claim HC-1 was saved."))));
        }
        // All claim checks.
        const auto checked = m_backend->requestsTo(QStringLiteral("GET"), kClaimCheck);
        // At least one was asked for this Save.
        QVERIFY(checked.size() > asked);
        // In both rows the last check asks for "HC-1", including the row that typed "hc-1".
        QCOMPARE(checked.last().queryValue(QStringLiteral("vehicle_number")), std::optional<QString>("HC-1"));
    }
};

VELMO_SHARDED_MAIN(TestHealthClaimForm)
#include "tst_health_claim_form.moc"
