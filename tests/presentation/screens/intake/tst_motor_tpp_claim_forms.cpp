/*
 * Tests the motor and TPP claim forms inside a full MainWindow. The app talks to a FakeBackend
 * that answers each method and path with a canned reply and records every request. init builds a
 * fresh backend and registers its answers, points the session at it, fixes the clock, installs a
 * list file picker, then shows the window. cleanup takes these down in reverse. Helpers open a
 * form above its home route, fill the required fields through their labelled widgets and press
 * Save Claim. The tests then inspect the recorded bodies, query strings and multipart parts, the
 * message bar and the widgets' state.
 */
#include "app/claim_management_app.h"
#include "app/main_window.h"
#include "core/constants/app_constants.h"
#include "data/services/auth_service.h"
#include "data/services/real_time_appointment_notification_service.h"
#include "platform/clock.h"
#include "presentation/navigation/app_scope.h"
#include "presentation/navigation/navigator.h"
#include "presentation/overlay/overlay_host.h"
#include "presentation/screens/intake/intake_fields.h"
#include "presentation/screens/intake/intake_submission.h"
#include "presentation/screens/intake/motor_intake_map.h"
#include "presentation/screens/intake/tpp_intake_map.h"
#include "presentation/screens/health/health_claim_form_screen.h"
#include "presentation/screens/motor/motor_claim_form_screen.h"
#include "presentation/screens/tpp/tpp_claim_form_screen.h"
#include "presentation/screens/intake/intake_form_driver.h"
#include "presentation/ui_harness.h"
#include "presentation/widgets/form_test_support.h"
#include "presentation/widgets/common/progress_ring.h"
#include "presentation/widgets/forms/shared_form_widgets.h"
#include "presentation/widgets/submission/claim_submission_dialog.h"
#include "support/test_shard.h"
#include "support/fake_backend.h"
#include "support/test_session.h"

#include <QCheckBox>
#include <QFile>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The motor and TPP intake forms against the fake backend, with a fixed clock.
namespace {

// The session token that signIn installs with each test user.
const QString kToken = QStringLiteral("tok-intake-m7");
// These paths must match what the forms request, because the fake backend matches on method and
// path and the tests count requests by path.
const QString kOdForm = QStringLiteral("/api/upload-form-od");
const QString kMactForm = QStringLiteral("/api/upload-form-mact");
const QString kAssign = QStringLiteral("/api/assign-investigator-to-tab");
const QString kRegCheck = QStringLiteral("/api/check-iv-reg-no-exists");
const QString kPetitionCheck = QStringLiteral("/api/check-petition-number-exists");

const QString kClaimCheck = QStringLiteral("/api/check-claim-no-exists");
const QString kUpload = QStringLiteral("/api/upload-case-files");

using intake_form_driver::choose;
using intake_form_driver::ListFilePicker;
using intake_form_driver::field;
using intake_form_driver::type;

// Parses a posted body and lists its top-level keys in the order items() yields them. Comparing
// that list with MotorIntakeMap::keys() or TPPIntakeMap::keys() checks both the set of keys and
// their order.
QStringList keysOf(const QByteArray &body)
{
    QStringList keys;
    const Json map = Json::parse(body.toStdString());
    for (const auto &[key, value] : map.items())
        keys << QString::fromStdString(key);
    return keys;
}

} // namespace

class TestMotorTppClaimForms : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Backend and window are rebuilt for every test, so no recorded request or open screen carries
    // over. The picker is shared with FilePicker::setInstance, and tests set its answer before
    // clicking select.
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<MainWindow> m_window;
    std::shared_ptr<ListFilePicker> m_picker;

    Navigator &nav() const { return m_window->root()->navigator(); }

    // The home route is pushed first, so a finished save pops back to it and tests can wait on
    // currentRoute().name. The wait for investigators is capped at five seconds, and its result is
    // ignored on purpose so a slow load does not fail here.
    template <typename Form>
    Form *open(const QString &home)
    {
        nav().pushNamed(home);
        auto *form = new Form(m_window->root()->scope());
        nav().push(form);
        (void)QTest::qWaitFor([form] { return !form->state().isLoadingInvestigators(); }, 5000);
        return form;
    }

    // Returns an empty string when no bar exists or the current bar is hidden, so QTRY_COMPARE can
    // poll it until a message appears.
    QString barText() const
    {
        const MessageBarWidget *current = m_window->overlayHost()->currentMessageBar();
        return current && current->isVisible() ? current->text() : QString();
    }

    // A short real wait that lets debounced field checks and queued replies run. init also shrinks
    // the app's intervals, so this covers them.
    static void settle() { QTest::qWait(150); }

    void signIn(const QString &role)
    {
        AuthService::instance().setSessionForTesting(test_session::user(QStringLiteral("someone"), role), kToken);
    }

    // Fills every field the motor form requires. The registration is typed as "mh-12 ab 1000", and
    // the form stores it as "MH12AB1000". The claim number "OD/25/1" later reaches uploads as
    // "OD-25-1".
    void fillMotor(MotorClaimFormScreen *form)
    {
        choose(form, QStringLiteral("Company"), insuranceCompanies().first());
        choose(form, QStringLiteral("Case Type"), QStringLiteral("Theft"));
        choose(form, QStringLiteral("Claim Type"), QStringLiteral("Full"));
        type(form, QStringLiteral("Claim Number"), QStringLiteral("OD/25/1"));
        form->state().allocationDateController.setText(QStringLiteral("01/03/2025"));
        type(form, QStringLiteral("Insured Name"), QStringLiteral("Meera Iyer"));
        type(form, QStringLiteral("Vehicle Registration Number*"), QStringLiteral("mh-12 ab 1000"));
        type(form, QStringLiteral("Driver Name*"), QStringLiteral("Ravi"));
        settle();
    }

    // The TPP registration field is reached through the form's own accessor and typed into
    // directly, not found by its label.
    void fillTpp(TPPClaimFormScreen *form)
    {
        choose(form, QStringLiteral("Company"), insuranceCompanies().first());
        type(form, QStringLiteral("Claim Number"), QStringLiteral("TP-1"));
        form->state().allocationDateController.setText(QStringLiteral("01/03/2025"));
        type(form, QStringLiteral("MACT Number"), QStringLiteral("M 12"));
        choose(form, QStringLiteral("Case Type *"), QStringLiteral("Death"));
        QTest::keyClicks(form->registrationField()->lineEdit(), QStringLiteral("MH12AB1000"));
        type(form, QStringLiteral("Claimant Name"), QStringLiteral("Asha"));
        type(form, QStringLiteral("Insured Name"), QStringLiteral("Meera"));
        type(form, QStringLiteral("Driver Name"), QStringLiteral("Ravi"));
        settle();
    }

    void save(QWidget *form) { TestWindow::click(TestWindow::button(form, QStringLiteral("Save Claim"))); }

    // Opens the line's form (motor or TPP), filled with every required value.
    BaseClaimForm *openFilled(bool motor)
    {
        if (motor) {
            signIn(QStringLiteral("manager od"));
            auto *form = open<MotorClaimFormScreen>(QStringLiteral("/motor_home"));
            fillMotor(form);
            return form;
        }
        signIn(QStringLiteral("employee"));
        auto *form = open<TPPClaimFormScreen>(QStringLiteral("/tpp_home"));
        fillTpp(form);
        return form;
    }

    static FormTextField *claimNumberOf(BaseClaimForm *form) { return field(form, QStringLiteral("Claim Number")); }

    // Deleting and retyping the last character leaves the text as it was, but it counts as fresh
    // typing. This makes the claim number the last field typed, so the shared check runs against
    // the backend's current answer.
    static void retypeLastCharacter(QLineEdit *edit)
    {
        const QString last = edit->text().right(1);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, last);
    }

    // Polls for up to ten seconds until the dialog shows an error or completes. On timeout it may
    // return null or an unsettled dialog, so callers verify the state.
    ClaimSubmissionDialog *waitForDialogToSettle()
    {
        ClaimSubmissionDialog *dialog = nullptr;
        (void)QTest::qWaitFor([&] {
            dialog = m_window->overlayHost()->findChild<ClaimSubmissionDialog *>();
            return dialog && (dialog->hasError() || dialog->isCompleted());
        }, 10000);
        return dialog;
    }

    // Writes a tiny PDF header into the temporary directory and returns the path even if the file
    // could not be opened.
    QString attachment(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("%PDF-1.4");
        return path;
    }

private Q_SLOTS:
    void initTestCase() { ui_harness::prepare(m_dir); }

    void init()
    {
        m_backend = std::make_unique<FakeBackend>();
        // The harness is prepared again per test with BASE_URL set to this backend's address, so
        // the window built below talks to it.
        ui_harness::prepare(m_dir, QStringLiteral("BASE_URL=") + m_backend->baseUrl());
        test_session::pointAt(*m_backend);
        m_backend->onJson(QStringLiteral("GET"), QStringLiteral("/api/fetch-all-investigators"), 200,
                          R"([{"Investigators":"Sunita Rao"}])");
        // The claim-number check answers false and the name checks answer null, both meaning
        // nothing is taken, so the default fill raises no warnings.
        for (const char *check : {"/api/check-claim-no-exists", "/api/check-insured-name-exists",
                                  "/api/check-driver-name-exists", "/api/check-claimant-name-exists"})
            m_backend->onJson(QStringLiteral("GET"), QString::fromLatin1(check), 200,
                              QByteArray(check).contains("claim-no") ? "false" : "null");
        m_backend->onJson(QStringLiteral("GET"), kRegCheck, 200, "null");
        m_backend->onJson(QStringLiteral("GET"), kPetitionCheck, 200, "null");
        m_backend->onJson(QStringLiteral("POST"), kOdForm, 200, R"({"success":true})");
        m_backend->onJson(QStringLiteral("POST"), kMactForm, 200, R"({"success":true})");
        m_backend->onJson(QStringLiteral("PUT"), kAssign, 200, R"({"success":true})");
        // The homes below the forms load their lists at once.
        m_backend->onJson(QStringLiteral("GET"), QStringLiteral("/api/fetch-open-od"), 200, "[]");
        m_backend->onJson(QStringLiteral("GET"), QStringLiteral("/api/fetch-open-mact"), 200, "[]");
        m_backend->onJson(QStringLiteral("POST"), kUpload, 200, R"({"message":"saved"})");
        // Uploads go through this picker, which returns whatever list a test put in its answer.
        m_picker = std::make_shared<ListFilePicker>();
        FilePicker::setInstance(m_picker);
        // The fixed moment matches the allocation date the fill helpers type.
        Clock::setNowForTesting([] { return QDateTime(QDate(2025, 3, 1), QTime(9, 5, 42)); });
        // Scaling intervals to 5% makes debounces and timers short enough for the settle waits.
        Clock::setIntervalScaleForTesting(0.05);
        m_window = std::make_unique<MainWindow>();
        m_window->resize(1200, 900);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        // The window goes first, and the wait lets a home's list request still in flight finish
        // while the backend can still answer it.
        m_window.reset();
        // A home's list load, still out, ends before the backend goes.
        QTest::qWait(200);
        m_backend.reset();
        FilePicker::setInstance(nullptr);
        Clock::reset();
        // The session and the notification singleton are reset so the next test signs in from
        // nothing.
        AuthService::instance().setSessionForTesting(std::nullopt, std::nullopt);
        RealTimeAppointmentNotificationService::resetInstanceForTesting();
    }

    void motorSavesAnOdClaim()
    {
        signIn(QStringLiteral("manager od"));
        auto *form = open<MotorClaimFormScreen>(QStringLiteral("/motor_home"));
        fillMotor(form);
        QCOMPARE(form->state().registrationController.text(), QStringLiteral("MH12AB1000"));
        // The amount filter drops letters and a second point, so "12.a." becomes "12.", which is
        // sent as the number 12.0.
        type(form, QStringLiteral("Estimated Loss"), QStringLiteral("12.a."));
        QCOMPARE(form->state().estimatedLossController.text(), QStringLiteral("12."));
        save(form);
        QTRY_COMPARE_WITH_TIMEOUT(nav().currentRoute().name, QStringLiteral("/motor_home"), 10000);

        const QList<FakeBackend::Request> posts = m_backend->requestsTo(QStringLiteral("POST"), kOdForm);
        QCOMPARE(posts.size(), 1);
        QCOMPARE(keysOf(posts.first().body), MotorIntakeMap::keys());
        const Json body = Json::parse(posts.first().body.toStdString());
        QCOMPARE(QString::fromStdString(body["case_type"].get<std::string>()), QStringLiteral("Theft"));
        QCOMPARE(QString::fromStdString(body["vehicle_type"].get<std::string>()), QStringLiteral("Private"));
        QCOMPARE(QString::fromStdString(body["iv_reg_no"].get<std::string>()), QStringLiteral("MH12AB1000"));
        QCOMPARE(body["estimated_loss"].get<double>(), 12.0);
        // With no investigator picked, all six motor tabs are sent with "N/A" in the second
        // column, and no assignment PUT is made.
        QCOMPARE(body["investigators"].size(), std::size_t(6));
        for (const Json &row : body["investigators"])
            QCOMPARE(QString::fromStdString(row[1].get<std::string>()), QStringLiteral("N/A"));
        // Nobody to assign.
        QCOMPARE(m_backend->requestsTo(QStringLiteral("PUT"), kAssign).size(), 0);
    }

    // Each row pairs a form with a role it does not allow. The expected message lists the roles
    // that are allowed.
    void refusedRoles_data()
    {
        QTest::addColumn<bool>("motor");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("message");
        QTest::newRow("manager tpp on motor")
            << true << "manager tpp"
            << "Access denied. Your role (manager tpp) does not have permission to create motor claims. Allowed roles: "
               "admin, manager od";
        QTest::newRow("manager od on TPP")
            << false << "manager od"
            << "Access denied. Your role (manager od) does not have permission to create TPP claims. Allowed roles: "
               "admin, manager tpp, employee";
    }
    void refusedRoles()
    {
        QFETCH(bool, motor);
        QFETCH(QString, role);
        QFETCH(QString, message);
        signIn(role);
        QWidget *form = nullptr;
        if (motor) {
            auto *m = open<MotorClaimFormScreen>(QStringLiteral("/motor_home"));
            fillMotor(m);
            form = m;
        } else {
            auto *t = open<TPPClaimFormScreen>(QStringLiteral("/tpp_home"));
            fillTpp(t);
            form = t;
        }
        // The form is fully filled, so only the role check can stop the save.
        save(form);
        QTRY_COMPARE(barText(), message);
        // The short wait gives a stray post time to arrive before the count of zero is taken.
        QTest::qWait(50);
        QCOMPARE(m_backend->requestsTo(QStringLiteral("POST"), motor ? kOdForm : kMactForm).size(), 0);
        // A refused save stays on the form and does not leave it in its loading state.
        QCOMPARE(nav().currentScreen(), form);
        QVERIFY(!static_cast<BaseClaimForm *>(form)->baseState().isLoading());
    }

    // Columns give the text typed, whether the backend is asked, the error shown and whether the
    // format hint stays visible.
    void motorRegistrationIsCheckedOnlyWhenComplete_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("hint");
        // Seven characters are not yet a full plate, so nothing is checked and the hint stays
        // visible. A full-length text that starts with a digit fails the format check and is never
        // sent.
        QTest::newRow("seven characters") << "MH12AB1" << false << "" << true;
        QTest::newRow("eight starting with a digit") << "1H12AB10" << false << "Invalid format (e.g., MH12AB1234)"
                                                     << false;
        QTest::newRow("a plate") << "mh12ab1000" << true << "⚠️ Exists in Claim: OD/2026/30412" << false;
    }
    void motorRegistrationIsCheckedOnlyWhenComplete()
    {
        QFETCH(QString, typed);
        QFETCH(bool, asked);
        QFETCH(QString, message);
        QFETCH(bool, hint);
        // Here the check answers with a claim number string, which the field shows as a warning
        // naming that claim.
        m_backend->onJson(QStringLiteral("GET"), kRegCheck, 200, R"("OD/2026/30412")");
        signIn(QStringLiteral("manager od"));
        auto *form = open<MotorClaimFormScreen>(QStringLiteral("/motor_home"));
        QTest::keyClicks(form->registrationField()->lineEdit(), typed);
        settle();
        // A loaded machine may take longer than the settle to send it.
        if (asked)
            QTRY_COMPARE(m_backend->requestsTo(QStringLiteral("GET"), kRegCheck).size(), 1);
        const QList<FakeBackend::Request> checks = m_backend->requestsTo(QStringLiteral("GET"), kRegCheck);
        QCOMPARE(checks.size(), asked ? 1 : 0);
        if (asked)
            QCOMPARE(checks.first().rawQuery, QStringLiteral("vehicle_number=MH12AB1000"));
        QTRY_COMPARE(form->registrationField()->shownError().value_or(QString()), message);
        QCOMPARE(form->registrationHint()->isVisible(), hint);
    }

    void motorSameAsInsuredFollowsTheInsured()
    {
        signIn(QStringLiteral("manager od"));
        auto *form = open<MotorClaimFormScreen>(QStringLiteral("/motor_home"));
        MotorClaimFormState &s = form->state();
        type(form, QStringLiteral("Insured Name"), QStringLiteral("Meera"));
        // Ticking copies the insured name at once. Later insured contact typing is copied too,
        // with the spaces the filter removes already gone.
        form->sameAsInsuredBox()->setChecked(true);
        QCOMPARE(s.driverNameController.text(), QStringLiteral("Meera"));
        type(form, QStringLiteral("Insured Contact Number"), QStringLiteral("98 7"));
        QCOMPARE(s.driverContactController.text(), QStringLiteral("987"));
        settle();
        // A copied name is not typing: no driver check.
        QCOMPARE(m_backend->requestsTo(QStringLiteral("GET"), QStringLiteral("/api/check-driver-name-exists")).size(), 0);
        // On the motor form unticking empties the copied driver fields. The TPP form below keeps
        // them.
        form->sameAsInsuredBox()->setChecked(false);
        QVERIFY(s.driverNameController.text().isEmpty());
        QVERIFY(s.driverContactController.text().isEmpty());
    }

    void motorDatesShownTwiceShareOneValue()
    {
        signIn(QStringLiteral("manager od"));
        auto *form = open<MotorClaimFormScreen>(QStringLiteral("/motor_home"));
        // Both fields labelled "Policy Start Date" read the same controller, so setting it once
        // fills both.
        form->state().policyStartController.setText(QStringLiteral("05/01/2025"));
        QCOMPARE(field(form, QStringLiteral("Policy Start Date"), 0)->lineEdit()->text(), QStringLiteral("05/01/2025"));
        QCOMPARE(field(form, QStringLiteral("Policy Start Date"), 1)->lineEdit()->text(), QStringLiteral("05/01/2025"));
    }

    void tppSavesAMactClaim()
    {
        signIn(QStringLiteral("employee"));
        auto *form = open<TPPClaimFormScreen>(QStringLiteral("/tpp_home"));
        fillTpp(form);
        // After a CS number is typed, the charge sheet status goes back to "No", which hides the
        // field. The post below still carries "CS-4".
        choose(form, QStringLiteral("Charge Sheet Status"), QStringLiteral("Yes"));
        type(form, QStringLiteral("CS Number"), QStringLiteral("CS-4"));
        choose(form, QStringLiteral("Charge Sheet Status"), QStringLiteral("No"));
        QVERIFY(!field(form, QStringLiteral("CS Number"))->isVisible());
        save(form);
        QTRY_COMPARE_WITH_TIMEOUT(nav().currentRoute().name, QStringLiteral("/tpp_home"), 10000);

        const QList<FakeBackend::Request> posts = m_backend->requestsTo(QStringLiteral("POST"), kMactForm);
        QCOMPARE(posts.size(), 1);
        QCOMPARE(keysOf(posts.first().body), TPPIntakeMap::keys());
        const Json body = Json::parse(posts.first().body.toStdString());
        QVERIFY(body["iv_model"].is_null());
        QCOMPARE(QString::fromStdString(body["cs_number"].get<std::string>()), QStringLiteral("CS-4"));
        QCOMPARE(QString::fromStdString(body["case_type"].get<std::string>()), QStringLiteral("Death"));
        QCOMPARE(QString::fromStdString(body["allocation_date"].get<std::string>()), QStringLiteral("01/03/2025"));
        // The TPP body sends 99 document-status entries and an empty investigator list, unlike
        // motor's six "N/A" rows.
        QCOMPARE(body["documents_status"].size(), std::size_t(99));
        QCOMPARE(body["investigators"].size(), std::size_t(0));
    }

    void tppDelayFollowsTheDates()
    {
        signIn(QStringLiteral("employee"));
        auto *form = open<TPPClaimFormScreen>(QStringLiteral("/tpp_home"));
        TPPClaimFormState &s = form->state();
        s.accidentDateController.setText(QStringLiteral("10/01/2024"));
        // With only the accident date set, the typed delay is filtered ("-7x" becomes "-7") and
        // kept.
        type(form, QStringLiteral("Delay (Days)"), QStringLiteral("-7x"));
        // Only one date: the typed delay stays.
        QCOMPARE(s.delayController.text(), QStringLiteral("-7"));
        // Once both dates are set, the delay is FIR date minus accident date in days. 15/01 minus
        // 10/01 gives 5, and 08/01 gives -2.
        s.firDateController.setText(QStringLiteral("15/01/2024"));
        QCOMPARE(s.delayController.text(), QStringLiteral("5"));
        s.firDateController.setText(QStringLiteral("08/01/2024"));
        QCOMPARE(s.delayController.text(), QStringLiteral("-2"));
    }

    void tppTakenPetitionUnticksTheBox()
    {
        // The petition check answers with a claim, so the typed petition number counts as taken.
        m_backend->onJson(QStringLiteral("GET"), kPetitionCheck, 200, R"("MACT/2025/11")");
        signIn(QStringLiteral("employee"));
        auto *form = open<TPPClaimFormScreen>(QStringLiteral("/tpp_home"));
        form->petitionBox()->setChecked(true);
        QVERIFY(form->petitionNumberField()->isVisible());
        QTest::keyClicks(form->petitionNumberField()->lineEdit(), QStringLiteral("PT 9"));
        // A taken petition number unticks the box, clears the number and hides the field. The
        // request shows the space sent as "%20".
        QTRY_VERIFY(!form->petitionBox()->isChecked());
        QVERIFY(!form->state().isPetition());
        QVERIFY(form->state().petitionNumberController.text().isEmpty());
        QVERIFY(!form->petitionNumberField()->isVisible());
        QCOMPARE(m_backend->requestsTo(QStringLiteral("GET"), kPetitionCheck).first().rawQuery,
                 QStringLiteral("petition_number=PT%209"));
    }

    // While a slow check is out, the checked fields show their ring; the
    // petition check turns none.
    void ringsTurnWhileACheckIsOut()
    {
        // Each of these checks answers only after 1.5 seconds, so their rings can be seen while
        // the request is out.
        FakeBackend::Response slow = FakeBackend::Response::json(200, "null");
        slow.delay = std::chrono::milliseconds(1500);
        m_backend->on(QStringLiteral("GET"), kRegCheck, slow);
        m_backend->on(QStringLiteral("GET"), QStringLiteral("/api/check-fir-number-exists"), slow);
        m_backend->on(QStringLiteral("GET"), kPetitionCheck, slow);

        signIn(QStringLiteral("manager od"));
        auto *motor = open<MotorClaimFormScreen>(QStringLiteral("/motor_home"));
        FormTextField *registration = motor->registrationField();
        QVERIFY(registration->busyRing());
        QVERIFY(!registration->busyRing()->isVisible());
        QTest::keyClicks(registration->lineEdit(), QStringLiteral("MH12AB1000"));
        QTRY_VERIFY(registration->busyRing()->isVisible());
        // The ring hides again once the slow answer arrives, well within four seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!registration->busyRing()->isVisible(), 4000);
        nav().pop();

        signIn(QStringLiteral("employee"));
        auto *tpp = open<TPPClaimFormScreen>(QStringLiteral("/tpp_home"));
        const QStringList ringed = {QStringLiteral("Claimant Name"), QStringLiteral("Insured Name"),
                                    QStringLiteral("Driver Name"), QStringLiteral("FIR Number")};
        tpp->petitionBox()->setChecked(true);
        QTest::keyClicks(tpp->petitionNumberField()->lineEdit(), QStringLiteral("PT 9"));
        // Waiting for one more request makes sure the petition check has been sent before the
        // rings are inspected.
        QVERIFY(m_backend->waitForRequests(m_backend->requestCount() + 1));
        for (const QString &label : ringed)
            QVERIFY2(!field(tpp, label)->busyRing()->isVisible(), qPrintable(label));
        // The petition field has no ring at all, and its check turns none of the others.
        QVERIFY(!tpp->petitionNumberField()->busyRing());
        // The wait outlasts the slow petition answer, so the FIR step starts with no check out.
        QTest::qWait(1600);

        type(tpp, QStringLiteral("FIR Number"), QStringLiteral("FIR 7"));
        QTRY_VERIFY(field(tpp, QStringLiteral("FIR Number"))->busyRing()->isVisible());
        // Typing the FIR number turns all four rings, since the fields are checked together.
        for (const QString &label : ringed)
            QVERIFY2(field(tpp, label)->busyRing()->isVisible(), qPrintable(label));
        QTRY_VERIFY_WITH_TIMEOUT(!field(tpp, QStringLiteral("Driver Name"))->busyRing()->isVisible(), 4000);
    }

    void tppDriverCopiesTheInsuredWhileTicked()
    {
        signIn(QStringLiteral("employee"));
        auto *form = open<TPPClaimFormScreen>(QStringLiteral("/tpp_home"));
        TPPClaimFormState &s = form->state();
        type(form, QStringLiteral("Insured Address"), QStringLiteral("MG Road"));
        form->sameAsInsuredBox()->setChecked(true);
        QCOMPARE(s.driverAddressController.text(), QStringLiteral("MG Road"));
        // While ticked, the driver address follows the insured address and cannot be typed into.
        QVERIFY(field(form, QStringLiteral("Driver Address"))->lineEdit()->isReadOnly());
        type(form, QStringLiteral("Insured Address"), QStringLiteral(" 2"));
        QCOMPARE(s.driverAddressController.text(), QStringLiteral("MG Road 2"));
        form->sameAsInsuredBox()->setChecked(false);
        // Unticking keeps the copied address and makes the field editable again.
        QCOMPARE(s.driverAddressController.text(), QStringLiteral("MG Road 2"));
        QVERIFY(!field(form, QStringLiteral("Driver Address"))->lineEdit()->isReadOnly());
    }

    // A number the backend reports as taken is a warning on these lines: it
    // shows under the field, and the claim is saved all the same.
    void takenClaimNumberOnlyWarns_data()
    {
        QTest::addColumn<bool>("motor");
        QTest::newRow("motor") << true;
        QTest::newRow("tpp") << false;
    }
    void takenClaimNumberOnlyWarns()
    {
        QFETCH(bool, motor);
        m_backend->onJson(QStringLiteral("GET"), kClaimCheck, 200, "true");
        BaseClaimForm *form = openFilled(motor);
        // The checks share one pause: the number is checked when typed last.
        retypeLastCharacter(claimNumberOf(form)->lineEdit());
        // The message is compared exactly as the form shows it.
        QTRY_COMPARE(claimNumberOf(form)->shownError(), std::optional<QString>(QStringLiteral("Claim Number Alredy exits")));
        save(form);
        QTRY_COMPARE_WITH_TIMEOUT(nav().currentRoute().name, motor ? QStringLiteral("/motor_home") : QStringLiteral("/tpp_home"),
                                  10000);
        QCOMPARE(m_backend->requestsTo(QStringLiteral("POST"), motor ? kOdForm : kMactForm).size(), 1);
    }

    // After the claim is posted and a later step fails, the posted fields
    // lock (the form says so) and the next save finishes the claim: no second
    // post, and the files go up under the company and case type as posted,
    // even if the form's values were changed behind the lock. The number the
    // backend now knows is this form's own claim, not a duplicate.
    void partlySavedClaimFinishesAsPosted_data()
    {
        QTest::addColumn<bool>("motor");
        QTest::newRow("motor") << true;
        QTest::newRow("tpp") << false;
    }
    void partlySavedClaimFinishesAsPosted()
    {
        QFETCH(bool, motor);
        // Only the first upload fails with 500. Later uploads get the default answer registered in
        // init.
        m_backend->queue(QStringLiteral("POST"), kUpload, FakeBackend::Response::json(500, R"({"detail":"disk full"})"));
        m_picker->answer = {attachment(QStringLiteral("fir.pdf"))};
        BaseClaimForm *form = openFilled(motor);
        form->findChild<FileUploadBlock *>()->selectButton()->click();
        QTRY_COMPARE(form->baseState().pickedFiles().size(), 1);
        QLabel *notice = form->findChild<QLabel *>(QStringLiteral("postedNotice"));
        QVERIFY(notice && !notice->isVisible());
        save(form);
        ClaimSubmissionDialog *dialog = waitForDialogToSettle();
        // The dialog reports an error yet also reports that the claim itself was posted.
        QVERIFY(dialog && dialog->hasError() && dialog->isClaimPosted());
        TestWindow::click(TestWindow::button(dialog, QStringLiteral("Close")));
        QTRY_VERIFY(!m_window->overlayHost()->findChild<ClaimSubmissionDialog *>());
        QCOMPARE(nav().currentScreen(), form);

        // The notice uses the text from IntakeFields::kPostedNotice.
        QTRY_VERIFY(notice->isVisible());
        QCOMPARE(notice->text(), QString::fromLatin1(IntakeFields::kPostedNotice));
        FormDropdownField *company = nullptr;
        for (FormDropdownField *f : form->findChildren<FormDropdownField *>()) {
            if (f->label()->text() == QStringLiteral("Company *"))
                company = f;
        }
        // Company and insured name lock. The claim number and file selection stay editable.
        QVERIFY(company && !company->comboBox()->isEnabled());
        QVERIFY(!field(form, QStringLiteral("Insured Name"))->lineEdit()->isEnabled());
        QVERIFY(claimNumberOf(form)->lineEdit()->isEnabled());
        QVERIFY(form->findChild<FileUploadBlock *>()->selectButton()->isEnabled());

        // Values changed behind the lock do not reach the finished claim.
        form->baseState().selectedCompany = QStringLiteral("Changed Insurer");
        if (motor)
            static_cast<MotorClaimFormScreen *>(form)->state().caseType = QStringLiteral("PA");
        else
            static_cast<TPPClaimFormScreen *>(form)->state().caseType = QStringLiteral("Injury");
        // The backend now reports the number as taken: it is this claim.
        m_backend->onJson(QStringLiteral("GET"), kClaimCheck, 200, "true");
        // The request count is taken first, so the wait below sees a check sent after the retype.
        QLineEdit *number = claimNumberOf(form)->lineEdit();
        const QString last = number->text().right(1);
        const qsizetype checked = m_backend->requestsTo(QStringLiteral("GET"), kClaimCheck).size();
        // Removing a character makes the number differ from the posted one, which hides the
        // notice. Typing the character back shows it again.
        QTest::keyClick(number, Qt::Key_Backspace);
        QVERIFY(!notice->isVisible());
        QTest::keyClicks(number, last);
        QVERIFY(notice->isVisible());
        QTRY_VERIFY(m_backend->requestsTo(QStringLiteral("GET"), kClaimCheck).size() > checked);
        settle();

        save(form);
        QTRY_COMPARE_WITH_TIMEOUT(nav().currentRoute().name, motor ? QStringLiteral("/motor_home") : QStringLiteral("/tpp_home"),
                                  10000);
        // The finishing save does not post the form again. It makes only the second upload, and
        // that upload carries the company, case type and number as first posted.
        QCOMPARE(m_backend->requestsTo(QStringLiteral("POST"), motor ? kOdForm : kMactForm).size(), 1);
        const QList<FakeBackend::Request> uploads = m_backend->requestsTo(QStringLiteral("POST"), kUpload);
        QCOMPARE(uploads.size(), 2);
        QCOMPARE(uploads.last().queryValue(QStringLiteral("company_name")), std::optional<QString>(insuranceCompanies().first()));
        QCOMPARE(uploads.last().queryValue(QStringLiteral("case_type")),
                 std::optional<QString>(motor ? QStringLiteral("Theft") : QStringLiteral("Death")));
        QCOMPARE(uploads.last().queryValue(QStringLiteral("claim_number")),
                 std::optional<QString>(motor ? QStringLiteral("OD-25-1") : QStringLiteral("TP-1")));
    }

    // A save left with its post's outcome unknown is matched by its line and
    // its number. A motor form never goes on with a health form's; a motor
    // form of this line's number lets it settle by the claim-number check,
    // and its claim standing, the number is taken: on this line that only
    // warns, so the form posts its own values and sends its own file, while
    // the left save finishes its own steps.
    void leftSaveOfAnotherFormIsNeverTaken_data()
    {
        QTest::addColumn<bool>("healthLeft");
        QTest::newRow("a health form's left save") << true;
        QTest::newRow("a motor form's left save that stands") << false;
    }
    void leftSaveOfAnotherFormIsNeverTaken()
    {
        QFETCH(bool, healthLeft);
        const QString healthForm = QStringLiteral("/api/upload-form-health");
        // Admin may create both health and motor claims, so one session serves both forms.
        signIn(QStringLiteral("admin"));
        m_backend->onJson(QStringLiteral("GET"), QStringLiteral("/api/fetch-open-health"), 200, "[]");
        FakeBackend::Response gateway = FakeBackend::Response::json(504, "<html>Gateway</html>");
        gateway.contentType = "text/html";
        // Only the first post to that path gets the gateway error. Later posts get the success
        // answers.
        m_backend->queue(QStringLiteral("POST"), healthLeft ? healthForm : kOdForm, gateway);
        m_backend->onJson(QStringLiteral("POST"), healthForm, 200, R"({"success":true})");

        // The first form, saved with the number the motor form will use, then left.
        m_picker->answer = {attachment(QStringLiteral("left.pdf"))};
        BaseClaimForm *first = nullptr;
        if (healthLeft) {
            auto *form = open<HealthClaimFormScreen>(QStringLiteral("/health_home"));
            choose(form, QStringLiteral("Company"), insuranceCompanies().first());
            choose(form, QStringLiteral("Case Type"), QStringLiteral("Reimbursement"));
            choose(form, QStringLiteral("Claim Type"), QStringLiteral("Full"));
            type(form, QStringLiteral("Claim Number"), QStringLiteral("OD/25/1"));
            form->state().allocationDateController.setText(QStringLiteral("01/03/2025"));
            type(form, QStringLiteral("Insured Name"), QStringLiteral("Meera Iyer"));
            type(form, QStringLiteral("Insured Contact Number"), QStringLiteral("9876543210"));
            settle();
            first = form;
        } else {
            auto *form = open<MotorClaimFormScreen>(QStringLiteral("/motor_home"));
            fillMotor(form);
            first = form;
        }
        first->findChild<FileUploadBlock *>()->selectButton()->click();
        QTRY_COMPARE(first->baseState().pickedFiles().size(), 1);
        save(first);
        ClaimSubmissionDialog *dialog = waitForDialogToSettle();
        QVERIFY2(dialog && dialog->hasError(), qPrintable(barText()));
        TestWindow::click(TestWindow::button(dialog, QStringLiteral("Close")));
        QTRY_VERIFY(!m_window->overlayHost()->findChild<ClaimSubmissionDialog *>());
        nav().pop();

        // The backend holds a claim under the number: the left one's.
        m_backend->onJson(QStringLiteral("GET"), kClaimCheck, 200, "true");
        auto *motor = open<MotorClaimFormScreen>(QStringLiteral("/motor_home"));
        fillMotor(motor);
        // A different insured name marks the second form's post, so the last OD body can be told
        // apart.
        motor->state().insuredNameController.setText(QStringLiteral("Kiran Das"));
        m_picker->answer = {attachment(QStringLiteral("mine.pdf"))};
        motor->findChild<FileUploadBlock *>()->selectButton()->click();
        QTRY_COMPARE(motor->state().pickedFiles().size(), 1);
        save(motor);
        QTRY_COMPARE_WITH_TIMEOUT(nav().currentRoute().name, QStringLiteral("/motor_home"), 10000);
        QTest::qWait(50);

        const QList<FakeBackend::Request> motorPosts = m_backend->requestsTo(QStringLiteral("POST"), kOdForm);
        // In the health row the motor form posts once and the left health save is never posted
        // again. In the motor row the left save and the new form each post.
        QCOMPARE(motorPosts.size(), healthLeft ? 1 : 2);
        QCOMPARE(Json::parse(motorPosts.last().body.toStdString())["insured_name"], Json("Kiran Das"));
        QCOMPARE(m_backend->requestsTo(QStringLiteral("POST"), healthForm).size(), healthLeft ? 1 : 0);
        // Each form's file went once, in an upload of its own.
        QStringList sent;
        // File names are gathered from every upload's "files" parts and sorted, since the uploads
        // need not arrive in a fixed order.
        for (const FakeBackend::Request &upload : m_backend->requestsTo(QStringLiteral("POST"), kUpload)) {
            for (const FakeBackend::Part &part : upload.parts) {
                if (part.name == QLatin1String("files"))
                    sent << part.fileName;
            }
        }
        sent.sort();
        // In the health row the left health form's file is never sent. In the motor row each form
        // sends its own file once.
        QCOMPARE(sent, healthLeft ? QStringList{"mine.pdf"} : QStringList({"left.pdf", "mine.pdf"}));
    }

    // A lone point passes the typing filter but is no amount: the save stops
    // with the field's message instead of sending 0.0.
    void estimatedLossMustBeAnAmount_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("sent");
        QTest::newRow("lone point") << "." << false;
        QTest::newRow("digits and a point") << "12." << true;
        // An empty amount is allowed and the claim is saved.
        QTest::newRow("empty") << "" << true;
    }
    void estimatedLossMustBeAnAmount()
    {
        QFETCH(QString, typed);
        QFETCH(bool, sent);
        auto *form = static_cast<MotorClaimFormScreen *>(openFilled(true));
        type(form, QStringLiteral("Estimated Loss"), typed);
        save(form);
        if (sent) {
            QTRY_COMPARE_WITH_TIMEOUT(nav().currentRoute().name, QStringLiteral("/motor_home"), 10000);
            return;
        }
        // The save stops with the general fill-in message on the bar, and the field shows the
        // invalid-amount text.
        QTRY_COMPARE(barText(), QString::fromLatin1(IntakeSubmission::kFillInAll));
        QCOMPARE(field(form, QStringLiteral("Estimated Loss"))->shownError(),
                 std::optional<QString>(QString::fromLatin1(MotorClaimFormState::kInvalidAmount)));
        // The wait gives any post time to arrive before checking that none was sent.
        QTest::qWait(100);
        QCOMPARE(m_backend->requestsTo(QStringLiteral("POST"), kOdForm).size(), 0);
    }
};

VELMO_SHARDED_MAIN(TestMotorTppClaimForms)
#include "tst_motor_tpp_claim_forms.moc"
