/*
 * Qt Test suite that opens the motor and third-party final-report forms as dialogs over a test
 * window and checks what they show, validate, log and send. It uses a fake backend, a fixed clock,
 * captured top notices and a log capture. `initTestCase` turns on the report debug category once.
 * `init` rebuilds the backend, session, clock, default replies and notice sink before each test;
 * `cleanup` checks the bearer token never reached the log, closes every preview window either form
 * type registered, flushes deferred deletes and tears the rest down in reverse. The helpers need
 * `init` to have run first, since they use `m_backend`, `m_window` and `m_notices`. The tests
 * cover report keys and text, investigator choice, validators and formatters, conditional fields,
 * case-file listing with failures and retry, preview failures, page picking and the discard
 * prompt.
 */
#include "data/services/auth_service.h"
#include "data/services/debug_logging.h"
#include "platform/clock.h"
#include "platform/env_file.h"
#include "platform/top_notice.h"
#include "presentation/preview/movable_preview_overlay_this.h"
#include "presentation/preview/page_window_registry.h"
#include "presentation/screens/reports/final_report_data.h"
#include "presentation/screens/reports/generate_final_report_form.h"
#include "presentation/screens/reports/tpp_close_claim_form.h"
#include "presentation/ui_harness.h"
#include "presentation/widgets/form_test_support.h"
#include "presentation/widgets/common/load_error_panel.h"
#include "presentation/widgets/forms/shared_form_widgets.h"
#include "support/refusing_port.h"
#include "support/test_shard.h"
#include "support/pdf_fixture.h"
#include "support/fake_backend.h"
#include "support/fault_server.h"
#include "support/log_capture.h"
#include "support/test_session.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QWheelEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QFileInfo>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

#include <memory>

namespace {

// Bearer token given to the test session; `cleanup` searches the captured log for it, and several
// tests expect the Authorization header to be "Bearer " followed by it.
const QString kToken = QStringLiteral("report-TOKEN-7");
// Day the fixed clock returns in `init`; report date fields such as irDate and dateOfReport are
// expected to equal it written day first, as dd/MM/yyyy.
const QDate kToday(2026, 3, 5);

// Builds a JSON array holding the cells in order; an empty list gives an empty array, and short
// rows built here test that incomplete investigator rows are skipped.
Json row(std::initializer_list<const char *> cells)
{
    Json r = Json::array();
    for (const char *cell : cells)
        r.push_back(cell);
    return r;
}

// Five-cell investigator row whose first cell is the name and last cell the status; only those two
// vary between the tests' rows.
Json investigatorRow(const char *name, const char *status) { return row({name, "Tab", "01/03/2026", "10:00", status}); }

// Motor fixture: the second name has two active rows and the first name one active and one
// inactive row, so the most-active pick is the second name, 2 to 1. Its contact then comes from
// the default investigator reply in `init`, where that name is padded with spaces.
MotorClaim motorClaim()
{
    MotorClaim claim;
    claim.claim_no = QStringLiteral("OD/9");
    claim.company = QStringLiteral("A&B General");
    claim.case_type = QStringLiteral("OD");
    claim.policy_no = QStringLiteral("POL-1");
    claim.date_of_loss = QStringLiteral("02/03/2026");
    claim.time_of_loss = QStringLiteral("14:05");
    claim.insured_no = 9123456780;
    // Expected back in the report as the plain digits of insuredContact.
    claim.vehicle_make = QStringLiteral("Tata");
    claim.vehicle_model = QStringLiteral("Nexon");
    // The inactive row is not counted, so the first name scores 1 rather than 2 and cannot tie the
    // second.
    claim.investigators = {investigatorRow("Ravi Kumar", "active"), investigatorRow("Asha", "active"),
                           investigatorRow("Asha", "active"), investigatorRow("Ravi Kumar", "inactive")};
    return claim;
}

// Third-party fixture with one active investigator. The untouched report expects the applicant
// name in both deceasedName and claimantName, the reg number at the start of vehiclesInvolved, the
// delay as delayInFir and `spot_tab` as spotVisit = true.
TPPClaim tppClaim()
{
    TPPClaim claim;
    claim.claim_no = QStringLiteral("TP/4");
    claim.company = QStringLiteral("Shield");
    claim.case_type = QStringLiteral("Death");
    claim.applicant_name = QStringLiteral("Sunita");
    claim.applicant_add = QStringLiteral("Lane 2");
    claim.iv_reg_no = QStringLiteral("MH12");
    claim.delay = 4;
    claim.spot_tab = true;
    claim.investigators = {investigatorRow("Meena", "active")};
    return claim;
}

// Collects the keys in the report's own iteration order, so comparing with the lists below checks
// order as well as membership, and a repeated key would show twice.
QStringList keysOf(const ReportValues &report)
{
    QStringList keys;
    for (const auto &[key, value] : report)
        keys << key;
    return keys;
}

// Every key of an untouched motor report, in the order the report is expected to list them.
const QStringList kMotorKeys = {
    "irDate", "investigatorName", "caseRefNo", "investigatorContact", "trigger", "claimNo", "policyNo", "lossDate",
    "intimationDate", "lateIntimationReason", "insuredName", "panCardNo", "insuredProfession", "insuredAddress",
    "insuredContact", "insuredStatement", "insuredTimeline", "rehabilitationDetails", "firstContactDetails",
    "callLogDetails", "vehicleRegNo", "invoiceDetails", "makeModel", "manufacturingYear", "chassisNo",
    "registrationDate", "hypDetails", "fastTagDetails", "policyNumberDetails", "policyPeriodStart", "policyPeriodEnd",
    "policyType", "agentName", "previousInsurerDetails", "ncb", "previousClaimHistoryDetails", "placeOfLoss",
    "lossTime", "causeOfLoss", "lossLocation", "spotFindings", "spotClues", "eyeWitnessDetails",
    "policeHospitalDetails", "cctvStatusFootage", "tollTaxDetails", "ambulanceDetails", "realTimePhotos",
    "driverName", "employmentStability", "dlDetails", "rto", "eligibleCategories", "licenseValidityFrom",
    "licenseValidityTo", "driverGtl", "firNumber", "panchanamaDetails", "hospitalRecords", "injuryDetails",
    "firEyeWitnessDetails", "neighbourEnquiry", "documentedEvidence", "discrepancies", "caseSummary",
    "finalConclusion", "insuredPhoto", "insuredStatementPhoto", "rcPhoto", "ownerSerial", "proximateDetails",
    "previousInsurer", "previousClaimHistory", "breakIn", "natureOfDamages", "purposeOfTravel", "eyeWitness",
    "policeHospitalCheck", "cctvStatus", "tollTaxReceipt", "ambulanceCheck", "driverPhoto", "dlPhotoCopy",
    "driverInjury", "driverRelation", "attestedStatement", "firCopy", "firCopyFile", "firEyeWitness"};

// Every key of an untouched third-party report, in the order the report is expected to list them.
const QStringList kTppKeys = {
    "investigatorName", "dateOfAppointment", "dateOfReport", "claimNo", "policyNo", "mactCaseNo", "billNo", "billDate",
    "investigationFee", "dateOfAccident", "timeOfAccident", "placeOfAccident", "policeStation", "firNumber", "firDate",
    "firTime", "delayInFir", "vehiclesInvolved", "descriptionOfAccident", "numberOfCasualties", "ipcSections",
    "ivOwnerName", "ivOwnerAddress", "ivRegNo", "ivMakeModel", "ivChassisNo", "ivEngineNo", "permitDetails",
    "fitnessValidity", "insuredDriverName", "insuredDriverLicense", "licenseValidityFrom", "licenseValidityTo",
    "driverAuthorization", "deceasedName", "deceasedAge", "deceasedOccupation", "deceasedAddress", "employerName",
    "monthlyIncome", "tpVehicleRegNo", "claimantName", "claimantAge", "claimantRelation", "claimantAddress",
    "advocateName", "otherLegalHeirs", "eyeWitnessNames", "courtCaseStatus", "finalConclusion", "natureOfCasualty",
    "ivType", "driverRelation", "deceasedGender", "deceasedMaritalStatus", "incomeProof", "familyPension",
    "spotVisit", "insuredVisit", "claimantVisit", "eyeWitness", "postMortem", "fraudSuspected", "spotPhotos",
    "insuredStatement", "claimantStatement", "salarySlips", "courtStatus", "dlExtract"};

} // namespace

// QtTest runs the private slots in declaration order, each wrapped by `init` and `cleanup`; each
// `_data` slot supplies the rows for the slot of the same name.
class TestFinalReportForms : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void untouchedReportLine_data();
    void untouchedReportLine();
    void mostActiveInvestigator_data();
    void mostActiveInvestigator();
    void investigatorContact_data();
    void investigatorContact();
    void motorFormShowsInvestigatorThenContact();
    void failedInvestigatorFetchLeavesContactEmpty();
    void validators_data();
    void validators();
    void submitChecksShownFieldsOnly();
    void conditionalFieldsStartWithNoDetails();
    void lossDateIsOneEntry();
    void scrollingOverADropDownKeepsItsChoice();
    void tppSwitchesAndMarkLine();
    void yearPickerWritesTheYear();
    void fieldFormattersKeepThePreviousText_data();
    void fieldFormattersKeepThePreviousText();
    void selectFileListsCaseFilesWithBearer();
    void selectFileShowsAFailedListWithRetry_data();
    void selectFileShowsAFailedListWithRetry();
    void previewFailuresShowNotices_data();
    void previewFailuresShowNotices();
    void cutPreviewSaysItEndedEarly();
    void pickedPagesReachTheField();
    void secondPreviewReplacesTheWindow();
    void confirmAfterDialogOrFormClosedClosesOnlyTheWindow();
    void closeAsksBeforeDiscardingEntries();

private:
    // Shows the form as a dialog on the test window and waits up to 3 s for it to become visible;
    // the wait's result is ignored, so callers assert on the form themselves.
    template <typename Form>
    Form *open(Form *form);
    // True once the form stops loading within 5 s, false on time-out.
    bool waitForLoads(FinalReportForm *form);
    // Registers the file-list reply before opening, because the form asks for the list as it
    // opens; returns nullptr if the form's loads do not finish.
    FinalReportForm *openMotorWithFiles(const QByteArray &filesBody);
    MovablePreviewOverlayThis *previewFirstFile(FinalReportForm *form, const QString &key);
    // `index` picks among several widgets shown for one key (lossDate has two); returns nullptr
    // when the index is out of range or the widget is not a FormTextField.
    FormTextField *textField(FinalReportForm *form, const QString &key, int index = 0);

    // Scratch directory handed to the UI harness for the whole run.
    QTemporaryDir m_dir;
    std::unique_ptr<FakeBackend> m_backend;
    // Supplies a base URL whose connections are refused, used by the "refused connection" row.
    RefusingPort m_refusing;
    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<TestWindow> m_window;
    // Shared with the notice presenter's lambda so the captured list lives as long as the
    // presenter holds it; `init` makes a fresh list for each test.
    std::shared_ptr<QStringList> m_notices;
};

void TestFinalReportForms::initTestCase()
{
    // Runs once for the whole class, before the first `init`.
    ui_harness::prepare(m_dir);
    // The report is written to its debug category; these tests read it.
    enableDebugLoggingOf("velmo.report.data");
}

void TestFinalReportForms::init()
{
    // A fresh fake backend per test, so reply overrides and recorded requests never carry over
    // between tests.
    m_backend = std::make_unique<FakeBackend>();
    test_session::pointAt(*m_backend);
    // Gives the session a user and the known token; requests are expected to carry it as a bearer
    // header.
    AuthService::instance().setSessionForTesting(test_session::user(QStringLiteral("asha"), QStringLiteral("admin")),
                                                 kToken);
    // Fixed clock for the whole test, so report dates and the year picker do not depend on the
    // real day.
    Clock::setNowForTesting([] { return QDateTime(kToday, QTime(10, 7)); });
    // Default investigator list: the first name is padded with spaces and has a numeric contact,
    // the second has a string contact; the motor form is expected to trim the name and print the
    // number as digits.
    m_backend->onJson(QStringLiteral("GET"), QStringLiteral("/api/fetch-all-investigators"), 200,
                      R"([{"Investigators":" Asha ","Contact":9876500011},{"Investigators":"Ravi Kumar","Contact":"98"}])");
    // Default empty case-file list; tests that need files override it before opening a form.
    m_backend->onJson(QStringLiteral("GET"), QStringLiteral("/api/get-uploaded-files-list"), 200, R"({"files":[]})");
    m_notices = std::make_shared<QStringList>();
    // Sends every top notice into the shared list instead of showing it, so tests can compare the
    // exact text.
    TopNotice::setPresenter([notices = m_notices](const QString &text, const QColor &, std::chrono::milliseconds) {
        notices->append(text);
    });
    m_log = std::make_unique<LogCapture>();
    m_window = std::make_unique<TestWindow>(new QWidget);
}

void TestFinalReportForms::cleanup()
{
    // Checked before the log capture is reset below; it covers every request and log line of the
    // test just run.
    QVERIFY2(!m_log->contains(kToken), "the bearer token reached the log");
    // The preview registries belong to the form types rather than to a form, so windows left open
    // would still be registered in the next test unless closed here.
    for (PageWindowRegistry *registry : {&GenerateFinalReportForm::activeWindows(), &TppCloseClaimForm::activeWindows()}) {
        for (const QString &key : registry->keys())
            registry->close(key);
    }
    // Dialogs that closed resume their awaiting code on the next turn.
    QTest::qWait(20);
    // Deletes widgets queued with deleteLater before the test window goes, so none outlives its
    // host.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Teardown runs in reverse of `init`: window, log, backend, then the presenter, clock and
    // session hooks are restored.
    m_window.reset();
    m_log.reset();
    m_backend.reset();
    TopNotice::setPresenter({});
    Clock::reset();
    AuthService::instance().setSessionForTesting(std::nullopt, std::nullopt);
}

template <typename Form>
Form *TestFinalReportForms::open(Form *form)
{
    // The host widget of the test window is the dialog parent; the form is handed over as a raw
    // pointer.
    FinalReportForm::showDialog(&m_window->host(), form);
    (void)QTest::qWaitFor([form] { return form->isVisible(); }, 3000);
    return form;
}

bool TestFinalReportForms::waitForLoads(FinalReportForm *form)
{
    // 5 s covers the investigator and case-file requests the form makes as it opens.
    return QTest::qWaitFor([form] { return !form->isLoading(); }, 5000);
}

FormTextField *TestFinalReportForms::textField(FinalReportForm *form, const QString &key, int index)
{
    const QList<QWidget *> widgets = form->fieldWidgets(key);
    // Bounds check first, so asking for the second lossDate widget on a form with one gives
    // nullptr instead of an out-of-range access.
    return widgets.size() > index ? qobject_cast<FormTextField *>(widgets.at(index)) : nullptr;
}

FinalReportForm *TestFinalReportForms::openMotorWithFiles(const QByteArray &filesBody)
{
    // Registered after the default in `init`; the tests rely on this newer reply being the one
    // served.
    m_backend->onJson(QStringLiteral("GET"), QStringLiteral("/api/get-uploaded-files-list"), 200, filesBody);
    auto *form = open(new GenerateFinalReportForm(motorClaim(), ClaimTypes::motor));
    return waitForLoads(form) ? form : nullptr;
}

// Opens "Select File" for `key` and presses the first file's "Preview".
MovablePreviewOverlayThis *TestFinalReportForms::previewFirstFile(FinalReportForm *form, const QString &key)
{
    // Starts the form's file-picker coroutine with an empty callback and does not await it; the
    // test then works the panel that coroutine shows.
    QCoro::connect(form->backendFilesPcker(key), form, [] {});
    // Returns nullptr if the Select File panel does not appear within 3 s.
    if (!QTest::qWaitFor([form] { return form->selectFilePanel() && form->selectFilePanel()->isVisible(); }, 3000))
        return nullptr;
    auto *preview = form->selectFilePanel()->findChild<QPushButton *>(QStringLiteral("previewFile"));
    if (!preview)
        return nullptr;
    TestWindow::click(preview);
    // Window key is "pdf_" plus the lowercased description of the preview button; for the file
    // "A.pdf" the registry is expected to hold "pdf_a.pdf".
    const QString windowKey = QStringLiteral("pdf_") + preview->accessibleDescription().toLower();
    PageWindowRegistry &registry = GenerateFinalReportForm::activeWindows();
    // A window already open for the file is replaced by a new one.
    const QPointer<MovablePreviewOverlayThis> before = registry.window(windowKey);
    const auto fresh = [&] {
        MovablePreviewOverlayThis *w = registry.window(windowKey);
        return w && w != before.data();
    };
    (void)QTest::qWaitFor([&] { return fresh() || !m_notices->isEmpty(); }, 5000);
    if (!fresh())
        return nullptr;
    MovablePreviewOverlayThis *window = registry.window(windowKey);
    // Waits for pagesListed only when no pages are counted yet; a time-out is ignored and the
    // window is returned anyway.
    if (window && window->pageCount() == 0) {
        QSignalSpy listed(window, &MovablePreviewOverlayThis::pagesListed);
        (void)listed.wait(5000);
    }
    return window;
}

// ---- report data ----------------------------------------------------------------

void TestFinalReportForms::untouchedReportLine_data()
{
    QTest::addColumn<bool>("motor");
    QTest::newRow("motor") << true;
    QTest::newRow("tpp") << false;
}

// Opens a fresh form with no edits and checks both the key order and the rendered text of its
// report.
void TestFinalReportForms::untouchedReportLine()
{
    QFETCH(bool, motor);
    // The cast gives both branches of the conditional the same pointer type.
    FinalReportForm *form = motor ? static_cast<FinalReportForm *>(new GenerateFinalReportForm(motorClaim(), ClaimTypes::motor))
                                  : new TppCloseClaimForm(tppClaim());
    open(form);
    QVERIFY(waitForLoads(form));
    const ReportValues report = form->reportData();
    QCOMPARE(keysOf(report), motor ? kMotorKeys : kTppKeys);
    // Rendered as braces around "key: value" pairs joined by ", ", with empty strings as nothing,
    // booleans as true/false and attachments as nested braces.
    const QString line = FinalReportData::toText(report);
    if (motor) {
        // caseRefNo and claimNo both come from the claim number, trigger stays empty, and
        // investigatorContact is the padded name's numeric contact printed as digits.
        QVERIFY(line.startsWith(QStringLiteral("{irDate: 05/03/2026, investigatorName: Asha, caseRefNo: OD/9, "
                                               "investigatorContact: 9876500011, trigger: , claimNo: OD/9, ")));
        // Statement attachments carry a text member even when empty; photo attachments below do
        // not.
        QVERIFY(line.contains(QStringLiteral("insuredContact: 9123456780, insuredStatement: {fileName: , filePath: , "
                                             "selectedPages: [], text: }, ")));
        // Make and model are joined by one space; manufacturingYear starts empty.
        QVERIFY(line.contains(QStringLiteral("makeModel: Tata Nexon, manufacturingYear: , ")));
        // A hidden details field still reports "No Details", and ncb starts at 0.
        QVERIFY(line.contains(QStringLiteral("previousInsurerDetails: No Details, ncb: 0, ")));
        QVERIFY(line.contains(QStringLiteral("insuredPhoto: {fileName: , filePath: , selectedPages: []}, ")));
        // Dropdowns with no choice report empty text and untouched switches report false.
        QVERIFY(line.contains(QStringLiteral("ownerSerial: , proximateDetails: , previousInsurer: , "
                                             "previousClaimHistory: false, breakIn: false, ")));
        QVERIFY(line.endsWith(QStringLiteral("firCopy: false, firCopyFile: {fileName: , filePath: , selectedPages: []}, "
                                             "firEyeWitness: false}")));
    } else {
        // dateOfReport is the clock's day while dateOfAppointment starts empty.
        QVERIFY(line.startsWith(QStringLiteral("{investigatorName: Meena, dateOfAppointment: , dateOfReport: 05/03/2026, "
                                               "claimNo: TP/4, policyNo: , ")));
        QVERIFY(line.contains(QStringLiteral("delayInFir: 4, vehiclesInvolved: MH12 , , ")));
        QVERIFY(line.contains(QStringLiteral("deceasedName: Sunita, ")));
        QVERIFY(line.contains(QStringLiteral("claimantName: Sunita, ")));
        // spotVisit is true because the fixture sets `spot_tab`; the other visits stay false.
        QVERIFY(line.contains(QStringLiteral("familyPension: false, spotVisit: true, insuredVisit: false, ")));
        QVERIFY(line.endsWith(QStringLiteral("dlExtract: {fileName: , filePath: , selectedPages: []}}")));
    }
}

void TestFinalReportForms::mostActiveInvestigator_data()
{
    QTest::addColumn<ClaimRows>("rows");
    QTest::addColumn<QString>("expected");
    // A has one active row and B two, so B wins.
    QTest::newRow("most rows wins") << ClaimRows{investigatorRow("A", "active"), investigatorRow("B", "active"),
                                                 investigatorRow("B", "active")}
                                    << "B";
    // A and B have two rows each; the tie goes to A because A was seen first.
    QTest::newRow("tie to the first seen") << ClaimRows{investigatorRow("A", "active"), investigatorRow("B", "active"),
                                                        investigatorRow("B", "active"), investigatorRow("A", "active")}
                                           << "A";
    // "Active " differs in case and has a trailing space, so only C counts as exactly active.
    QTest::newRow("only exactly active counts")
        << ClaimRows{investigatorRow("A", "Active "), investigatorRow("B", "inactive"), investigatorRow("C", "active")}
        << "C";
    // With no active row the result is an empty string.
    QTest::newRow("no active row") << ClaimRows{investigatorRow("A", "done")} << "";
    // A two-cell row and a bare string are skipped rather than read, leaving D as the only counted
    // row.
    QTest::newRow("short and odd rows skipped") << ClaimRows{row({"A", "Tab"}), Json("text"), investigatorRow("D", "active")}
                                                << "D";
}

void TestFinalReportForms::mostActiveInvestigator()
{
    QFETCH(ClaimRows, rows);
    QFETCH(QString, expected);
    QCOMPARE(FinalReportData::mostActiveInvestigator(rows), expected);
}

void TestFinalReportForms::investigatorContact_data()
{
    QTest::addColumn<QByteArray>("records");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // The first "Asha" record has padding and a numeric contact, the second an exact name and a
    // string contact; the expected "98765" shows the trimmed first match wins.
    const QByteArray list = R"([{"Investigators":"  Asha  ","Contact":98765},{"Investigators":"Asha","Contact":"second"},
                                {"Investigators":"Ravi"},{"Investigators":"Null","Contact":null}])";
    QTest::newRow("trimmed name, number as digits") << list << "Asha" << "98765";
    // A record with no Contact member gives an empty string, as does a null contact in the next
    // row.
    QTest::newRow("no contact") << list << "Ravi" << "";
    QTest::newRow("null contact") << list << "Null" << "";
    QTest::newRow("no match") << list << "Kiran" << "";
    QTest::newRow("empty list") << QByteArray("[]") << "Asha" << "";
}

void TestFinalReportForms::investigatorContact()
{
    QFETCH(QByteArray, records);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    // Copies the parsed array into a QList, which is the type `investigatorContact` takes.
    QList<Json> list;
    for (const Json &record : parseJson(records))
        list.append(record);
    QCOMPARE(FinalReportData::investigatorContact(list, name), expected);
}

// The name comes from the claim rows and the contact from the investigator list, fetched once with
// the bearer header.
void TestFinalReportForms::motorFormShowsInvestigatorThenContact()
{
    auto *form = open(new GenerateFinalReportForm(motorClaim(), ClaimTypes::motor));
    QVERIFY(waitForLoads(form));
    QCOMPARE(form->controller(QStringLiteral("investigatorName"))->text(), QStringLiteral("Asha"));
    QCOMPARE(form->controller(QStringLiteral("investigatorContact"))->text(), QStringLiteral("9876500011"));
    const auto sent = m_backend->requestsTo(QStringLiteral("GET"), QStringLiteral("/api/fetch-all-investigators"));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + kToken);
    // Values the form filled in itself do not count as user entries.
    QVERIFY(!form->hasEntries());
}

void TestFinalReportForms::failedInvestigatorFetchLeavesContactEmpty()
{
    // With a 500 reply the contact stays empty while the name still comes from the claim rows, so
    // submit must fail on the contact's Required check.
    m_backend->onJson(QStringLiteral("GET"), QStringLiteral("/api/fetch-all-investigators"), 500, "{}");
    auto *form = open(new GenerateFinalReportForm(motorClaim(), ClaimTypes::motor));
    QVERIFY(waitForLoads(form));
    QCOMPARE(form->controller(QStringLiteral("investigatorName"))->text(), QStringLiteral("Asha"));
    QCOMPARE(form->controller(QStringLiteral("investigatorContact"))->text(), QString());
    QVERIFY(!form->submit());
    QCOMPARE(textField(form, QStringLiteral("investigatorContact"))->shownError(), QStringLiteral("Required"));
}

// ---- checks -----------------------------------------------------------------------

void TestFinalReportForms::validators_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // Each validator returns an optional message; an empty optional means valid, and `value_or`
    // turns it into "" for comparison.
    QTest::newRow("required empty") << "required" << "" << "Required";
    // Spaces count as filled for the required check.
    QTest::newRow("required spaces pass") << "required" << "   " << "";
    QTest::newRow("ncb empty") << "ncb" << "" << "Required";
    // ncb accepts 0 and 100 as limits, rejects 101, and rejects "+5" even though it is in range
    // once parsed.
    QTest::newRow("ncb 0") << "ncb" << "0" << "";
    QTest::newRow("ncb 100") << "ncb" << "100" << "";
    QTest::newRow("ncb 101") << "ncb" << "101" << "Enter value between 0 and 100";
    QTest::newRow("ncb signed") << "ncb" << "+5" << "Enter value between 0 and 100";
    QTest::newRow("amount empty") << "amount" << "" << "Required";
    QTest::newRow("amount 0") << "amount" << "0" << "";
    QTest::newRow("amount 12.50") << "amount" << "12.50" << "";
    // A lone point is not a number; a negative amount gets its own message rather than "Enter
    // valid amount".
    QTest::newRow("amount lone point") << "amount" << "." << "Enter valid amount";
    QTest::newRow("amount words") << "amount" << "ten" << "Enter valid amount";
    QTest::newRow("amount negative") << "amount" << "-3" << "Amount cannot be negative";
    // Age accepts 150 and rejects 151.
    QTest::newRow("age 150") << "age" << "150" << "";
    QTest::newRow("age 151") << "age" << "151" << "Enter value between 0 and 150";
    QTest::newRow("age empty") << "age" << "" << "Required";
}

void TestFinalReportForms::validators()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, message);
    std::optional<QString> got;
    if (kind == QLatin1String("required"))
        got = FinalReportData::required(text);
    else if (kind == QLatin1String("ncb"))
        got = FinalReportData::ncb(text);
    else if (kind == QLatin1String("amount"))
        got = FinalReportData::amount(text);
    else
        got = FinalReportData::age(text);
    QCOMPARE(got.value_or(QString()), message);
}

// Checks that submit validates only visible fields, scrolls to the first error and logs the report
// only on success.
void TestFinalReportForms::submitChecksShownFieldsOnly()
{
    auto *form = open(new GenerateFinalReportForm(motorClaim(), ClaimTypes::motor));
    QVERIFY(waitForLoads(form));
    // Every required field filled, hidden ones left as they are.
    for (const ReportField *field : form->spec().fields()) {
        TextController *holder = form->controller(field->key);
        if (holder && holder->text().isEmpty() && field->shownWhile.isEmpty())
            holder->setText(QStringLiteral("x"));
    }
    form->controller(QStringLiteral("ncb"))->setText(QStringLiteral("101"));
    // Cleared so the "Form Data" check sees only the submit below.
    m_log->clear();
    QVERIFY(!form->submit());
    QCOMPARE(textField(form, QStringLiteral("ncb"))->shownError(), QStringLiteral("Enter value between 0 and 100"));
    // The form scrolled to the message.
    FormTextField *ncb = textField(form, QStringLiteral("ncb"));
    // The field's grandparent is taken as the viewport the form scrolls.
    QWidget *viewport = ncb->parentWidget()->parentWidget();
    // Retried until the field's rectangle overlaps the visible viewport area.
    QTRY_VERIFY(QRect(QPoint(0, 0), viewport->size()).intersects(QRect(ncb->mapTo(viewport, QPoint(0, 0)), ncb->size())));
    QVERIFY(!m_log->contains(QStringLiteral("Form Data")));

    form->controller(QStringLiteral("ncb"))->setText(QStringLiteral("100"));
    // "FIR Number" is hidden and empty: it is not checked.
    QVERIFY(form->controller(QStringLiteral("firNumber"))->text().isEmpty());
    // Passes with firNumber empty because the FIR switch is off and the field hidden.
    QVERIFY(form->submit());
    QVERIFY(m_log->contains(QStringLiteral("Form Data: {irDate: 05/03/2026, ")));
    QVERIFY(m_log->contains(QStringLiteral("firNumber: , ")));

    // Turning the FIR copy switch on shows firNumber, which is then required, so the same data now
    // fails.
    form->setSwitch(QStringLiteral("firCopy"), true);
    QVERIFY(!form->submit());
    QCOMPARE(textField(form, QStringLiteral("firNumber"))->shownError(), QStringLiteral("Required"));
}

void TestFinalReportForms::conditionalFieldsStartWithNoDetails()
{
    auto *form = open(new GenerateFinalReportForm(motorClaim(), ClaimTypes::motor));
    // The CCTV details field starts hidden and is revealed by the switch's "yes" button.
    QWidget *details = textField(form, QStringLiteral("cctvStatusFootage"));
    QVERIFY(details && !details->isVisible());
    auto *yes = form->fieldWidgets(QStringLiteral("cctvStatus")).first()->findChild<QPushButton *>(QStringLiteral("yes"));
    TestWindow::click(yes);
    QVERIFY(QTest::qWaitFor([details] { return details->isVisible(); }, 2000));
    // Revealed details start as "No Details", not empty.
    QCOMPARE(form->controller(QStringLiteral("cctvStatusFootage"))->text(), QStringLiteral("No Details"));
    QCOMPARE(std::get<bool>(*form->value(QStringLiteral("cctvStatus"))), true);
    // Yes again changes nothing.
    const ReportValues before = form->values();
    QTest::mouseClick(yes, Qt::LeftButton);
    QCOMPARE(form->values(), before);

    // A drop-down reveals its details only on "Detail".
    QWidget *insurer = textField(form, QStringLiteral("previousInsurerDetails"));
    QVERIFY(!insurer->isVisible());
    // Only the "Detail" choice reveals the insurer details; "No Detail" hides them again and they
    // still read "No Details".
    form->setChoice(QStringLiteral("previousInsurer"), QStringLiteral("Detail"));
    QVERIFY(QTest::qWaitFor([insurer] { return insurer->isVisible(); }, 2000));
    form->setChoice(QStringLiteral("previousInsurer"), QStringLiteral("No Detail"));
    QVERIFY(QTest::qWaitFor([insurer] { return !insurer->isVisible(); }, 2000));
    QCOMPARE(form->controller(QStringLiteral("previousInsurerDetails"))->text(), QStringLiteral("No Details"));
}

// Two widgets show the loss date and share one controller; the second starts with the claim's loss
// date, an edit reaches both, and the report holds the key only once.
void TestFinalReportForms::lossDateIsOneEntry()
{
    auto *form = open(new GenerateFinalReportForm(motorClaim(), ClaimTypes::motor));
    FormTextField *first = textField(form, QStringLiteral("lossDate"), 0);
    FormTextField *second = textField(form, QStringLiteral("lossDate"), 1);
    QVERIFY(first && second && first != second);
    QCOMPARE(second->lineEdit()->text(), QStringLiteral("02/03/2026"));
    form->controller(QStringLiteral("lossDate"))->setText(QStringLiteral("01/01/2026"));
    QCOMPARE(first->lineEdit()->text(), QStringLiteral("01/01/2026"));
    QCOMPARE(second->lineEdit()->text(), QStringLiteral("01/01/2026"));
    QCOMPARE(keysOf(form->reportData()).count(QStringLiteral("lossDate")), 1);
}

// Checks that a mouse wheel over an unopened dropdown neither selects an item nor sets the form's
// value.
void TestFinalReportForms::scrollingOverADropDownKeepsItsChoice()
{
    auto *form = open(new GenerateFinalReportForm(motorClaim(), ClaimTypes::motor));
    auto *owner = qobject_cast<FormDropdownField *>(form->fieldWidgets(QStringLiteral("ownerSerial")).first());
    QComboBox *combo = owner->comboBox();
    const QPoint at = combo->rect().center();
    // One wheel notch down (angle delta -120) at the combo's centre, sent straight to the combo.
    QWheelEvent wheel(at, combo->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(combo, &wheel);
    // Index -1 means nothing is selected.
    QCOMPARE(combo->currentIndex(), -1);
    QCOMPARE(std::get<QString>(*form->value(QStringLiteral("ownerSerial"))), QString());
    // "&" in a label is shown as typed, not taken for a shortcut mark.
    auto *makeModel = qobject_cast<FormTextField *>(form->fieldWidgets(QStringLiteral("makeModel")).first());
    // The label text holds "&&" so the single typed "&" is shown as typed.
    QCOMPARE(makeModel->label()->text(), QStringLiteral("Make && Model"));
}

void TestFinalReportForms::tppSwitchesAndMarkLine()
{
    // The name is filled from the claim rows before the case-file list arrives; the third-party
    // form makes no investigator-list request.
    auto *form = open(new TppCloseClaimForm(tppClaim()));
    // The name is there before the case-file list arrives.
    QCOMPARE(form->controller(QStringLiteral("investigatorName"))->text(), QStringLiteral("Meena"));
    QVERIFY(waitForLoads(form));
    QCOMPARE(std::get<bool>(*form->value(QStringLiteral("spotVisit"))), true);
    QCOMPARE(std::get<bool>(*form->value(QStringLiteral("claimantVisit"))), false);
    QCOMPARE(m_backend->requestsTo(QStringLiteral("GET"), QStringLiteral("/api/fetch-all-investigators")).size(), 0);

    m_log->clear();
    QVERIFY(!form->submit());
    // A failed submit logs the separator line exactly once and no report dump.
    QCOMPARE(m_log->lines().filter(QStringLiteral("Form Data:---------------")).size(), 1);
    QVERIFY(!m_log->contains(QStringLiteral("Form Data: {")));
    // Deceased and claimant names are separate entries.
    form->controller(QStringLiteral("claimantName"))->setText(QStringLiteral("Other"));
    QCOMPARE(form->controller(QStringLiteral("deceasedName"))->text(), QStringLiteral("Sunita"));
    // Names become required once "Eye Witness Available" is Yes.
    form->setSwitch(QStringLiteral("eyeWitness"), true);
    QVERIFY(!form->submit());
    QCOMPARE(textField(form, QStringLiteral("eyeWitnessNames"))->shownError(), QStringLiteral("Required"));
}

void TestFinalReportForms::yearPickerWritesTheYear()
{
    auto *form = open(new GenerateFinalReportForm(motorClaim(), ClaimTypes::motor));
    FormTextField *year = textField(form, QStringLiteral("manufacturingYear"));
    // Opens the year picker; the list runs from 1900 to one year past the clock's year, with the
    // clock's year current.
    TestWindow::click(year->pickerButton());
    auto *list = m_window->waitForPanel()->findChild<QListWidget *>(QStringLiteral("yearList"));
    QVERIFY(list);
    QCOMPARE(list->item(0)->text(), QStringLiteral("1900"));
    QCOMPARE(list->item(list->count() - 1)->text(), QStringLiteral("2027"));
    QCOMPARE(list->currentItem()->text(), QStringLiteral("2026"));
    // One item per year starting at 1900, so year 2015 is at index 2015 - 1900 = 115.
    QListWidgetItem *pick = list->item(2015 - 1900);
    list->scrollToItem(pick);
    // Clicks the item's centre in viewport coordinates after scrolling it into view.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(pick).center());
    QVERIFY(QTest::qWaitFor([form] { return form->controller(QStringLiteral("manufacturingYear"))->text() == "2015"; }, 3000));
    // The field stays typeable.
    QVERIFY(!year->lineEdit()->isReadOnly());
}

void TestFinalReportForms::fieldFormattersKeepThePreviousText_data()
{
    QTest::addColumn<bool>("motor");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    // Each keystroke is formatted; a rejected one keeps the previous text. "1a0x15" gives 1, 10,
    // then 101, and the final 5 would make four digits, so "101" stays.
    QTest::newRow("ncb digits, three at most") << true << "ncb" << "1a0x15" << "101";
    // "12.34" is kept; the 5 would make a third decimal and is dropped.
    QTest::newRow("amount two decimals") << false << "investigationFee" << "12.345" << "12.34";
    // "1.2" is kept, the second point is rejected, then 3 gives "1.23".
    QTest::newRow("amount one point") << false << "monthlyIncome" << "1.2.3" << "1.23";
    // Digits 1, 5, 1 give "151" and the 2 would be a fourth digit; the formatter limits length
    // only, even though 151 fails the age check.
    QTest::newRow("age three digits") << false << "deceasedAge" << "1-5-12" << "151";
}

void TestFinalReportForms::fieldFormattersKeepThePreviousText()
{
    QFETCH(bool, motor);
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    FinalReportForm *form = motor ? static_cast<FinalReportForm *>(new GenerateFinalReportForm(motorClaim(), ClaimTypes::motor))
                                  : new TppCloseClaimForm(tppClaim());
    open(form);
    FormTextField *field = textField(form, key);
    // Both the line edit and the controller are cleared, since fields such as ncb start with text
    // that would change what the keystrokes produce.
    field->lineEdit()->clear();
    form->controller(key)->clear();
    QTest::keyClicks(field->lineEdit(), typed);
    QCOMPARE(form->controller(key)->text(), kept);
}

// ---- attachments ------------------------------------------------------------------

void TestFinalReportForms::selectFileListsCaseFilesWithBearer()
{
    // Checks the case-file list request and how the Select File panel looks and closes when the
    // list is empty.
    FinalReportForm *form = openMotorWithFiles(R"({"files":[]})");
    QVERIFY(form);
    const auto sent = m_backend->requestsTo(QStringLiteral("GET"), QStringLiteral("/api/get-uploaded-files-list"));
    QCOMPARE(sent.size(), 1);
    // The query carries the claim's company, case type and claim number under the backend's names.
    QCOMPARE(sent.first().queryValue(QStringLiteral("company_name")), QStringLiteral("A&B General"));
    QCOMPARE(sent.first().queryValue(QStringLiteral("case_type")), QStringLiteral("OD"));
    QCOMPARE(sent.first().queryValue(QStringLiteral("claim_number")), QStringLiteral("OD/9"));
    QCOMPARE(sent.first().header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + kToken);

    QCoro::connect(form->backendFilesPcker(QStringLiteral("rcPhoto")), form, [] {});
    QVERIFY(QTest::qWaitFor([form] { return form->selectFilePanel() && form->selectFilePanel()->isVisible(); }, 3000));
    auto *none = form->selectFilePanel()->findChild<QLabel *>(QStringLiteral("noFiles"));
    QVERIFY(none && none->isVisible());
    QCOMPARE(none->text(), QStringLiteral("No files found"));
    // 80 % of the window's width, all of its height.
    QWidget *card = form->selectFilePanel()->parentWidget();
    QCOMPARE(card->width(), qRound(m_window->host().width() * 0.8));
    QCOMPARE(card->height(), m_window->host().height());
    // A click outside closes it; the form stays.
    QTest::mouseClick(card->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(QTest::qWaitFor([form] { return !form->selectFilePanel(); }, 3000));
    QVERIFY(form->isVisible());
}

void TestFinalReportForms::selectFileShowsAFailedListWithRetry_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("reason");
    // Each row gives a way the list can fail and the reason the form is expected to record and
    // show.
    QTest::newRow("refused connection") << "refused" << "No internet connection";
    QTest::newRow("time-out") << "silent" << "The server did not answer in time";
    // A 401 uses AuthService's own message and also ends the session, which the test checks below.
    QTest::newRow("401") << "401" << AuthService::sessionExpiredMessage();
    QTest::newRow("500") << "500" << "Disk full";
    QTest::newRow("200 success false") << "refusal" << "The server refused to list the files";
}

// A failed case-file list is never "No files found": the dialog says why and
// offers Retry, which fills the open dialog once the list loads.
void TestFinalReportForms::selectFileShowsAFailedListWithRetry()
{
    QFETCH(QString, failure);
    QFETCH(QString, reason);
    const QString list = QStringLiteral("/api/get-uploaded-files-list");
    if (failure == QLatin1String("refused")) {
        // Points the base URL at the refusing port; `resetBaseUrl` makes the service pick up the
        // new value.
        Env::set(EnvFile::parse(QStringLiteral("BASE_URL=") + m_refusing.baseUrl()));
        AuthService::resetBaseUrl();
    } else if (failure == QLatin1String("silent")) {
        // Shrinks the app's intervals a hundredfold so the silent reply times out well within the
        // 10 s wait.
        Clock::setIntervalScaleForTesting(0.01);
        m_backend->on(QStringLiteral("GET"), list, FakeBackend::Response::silence());
    } else if (failure == QLatin1String("401")) {
        m_backend->onJson(QStringLiteral("GET"), list, 401, R"({"detail":"expired"})");
    } else if (failure == QLatin1String("500")) {
        m_backend->onJson(QStringLiteral("GET"), list, 500, R"({"message":"Disk full"})");
    } else {
        m_backend->onJson(QStringLiteral("GET"), list, 200, R"({"success":false})");
    }
    auto *form = open(new GenerateFinalReportForm(motorClaim(), ClaimTypes::motor));
    QVERIFY(QTest::qWaitFor([form] { return form->caseFilesError().has_value(); }, 10000));
    QCOMPARE(*form->caseFilesError(), reason);
    // The session user is cleared only by the 401 row.
    QCOMPARE(AuthService::instance().user().has_value(), failure != QLatin1String("401"));

    QCoro::connect(form->backendFilesPcker(QStringLiteral("rcPhoto")), form, [] {});
    QVERIFY(QTest::qWaitFor([form] { return form->selectFilePanel() && form->selectFilePanel()->isVisible(); }, 3000));
    QVERIFY(!form->selectFilePanel()->findChild<QLabel *>(QStringLiteral("noFiles")));
    auto *failed = form->selectFilePanel()->findChild<LoadErrorPanel *>();
    QVERIFY(failed && failed->isVisible());
    QCOMPARE(failed->title(), QStringLiteral("Error loading files"));
    QCOMPARE(failed->reason(), reason);

    // Undoes each failure setup before Retry: interval scale, base URL (by pointing the session
    // back at the backend), and the session a 401 cleared.
    Clock::setIntervalScaleForTesting(1.0);
    test_session::pointAt(*m_backend);
    AuthService::instance().setSessionForTesting(test_session::user(QStringLiteral("asha"), QStringLiteral("admin")),
                                                 kToken);
    // The retried list holds one PDF, so a Preview button appears in the already open panel.
    m_backend->onJson(QStringLiteral("GET"), list, 200, R"({"files":[{"file_name":"Bill.pdf","file_path":"/a/Bill.pdf"}]})");
    TestWindow::click(failed->retryButton());
    QVERIFY(QTest::qWaitFor([form] { return form->selectFilePanel()->findChild<QPushButton *>(QStringLiteral("previewFile")); }, 5000));
    QVERIFY(!form->caseFilesError());
    QVERIFY(!form->selectFilePanel()->findChild<LoadErrorPanel *>());
    // Retry also clears the recorded error and stores the new list on the form.
    QCOMPARE(form->caseFiles().size(), 1);
}

void TestFinalReportForms::previewFailuresShowNotices_data()
{
    QTest::addColumn<QByteArray>("files");
    QTest::addColumn<int>("downloadStatus");
    QTest::addColumn<QString>("notice");
    // The file is refused by its extension before download; the message names the file lowercased.
    QTest::newRow("not a PDF") << QByteArray(R"({"files":[{"file_name":"Photo.JPG","file_path":"/a/Photo.JPG"}]})") << 200
                               << "Error: Exception: Unsupported file type: photo.jpg";
    // An empty 200 body and a 404 both give the same "could not be loaded" notice.
    QTest::newRow("empty download") << QByteArray(R"({"files":[{"file_name":"Bill.pdf","file_path":"/a/Bill.pdf"}]})")
                                    << 200 << "Error: Exception: PDF file could not be loaded.";
    QTest::newRow("failed download") << QByteArray(R"({"files":[{"file_name":"Bill.pdf","file_path":"/a/Bill.pdf"}]})")
                                     << 404 << "Error: Exception: PDF file could not be loaded.";
}

void TestFinalReportForms::previewFailuresShowNotices()
{
    QFETCH(QByteArray, files);
    QFETCH(int, downloadStatus);
    QFETCH(QString, notice);
    // No body is set, so the 200 row sends an empty PDF body.
    FakeBackend::Response download;
    download.status = downloadStatus;
    download.contentType = "application/pdf";
    m_backend->on(QStringLiteral("GET"), QStringLiteral("/api/get-case-files"), download);
    FinalReportForm *form = openMotorWithFiles(files);
    QVERIFY(form);
    // A typed value checked at the end shows that the failure leaves the form's entries in place.
    form->controller(QStringLiteral("panCardNo"))->setText(QStringLiteral("typed"));
    QVERIFY(previewFirstFile(form, QStringLiteral("insuredStatement")) == nullptr);
    QVERIFY(QTest::qWaitFor([this] { return !m_notices->isEmpty(); }, 5000));
    QCOMPARE(m_notices->last(), notice);
    // The busy dialog went; "Select File" and the form with its entries stay.
    QVERIFY(QTest::qWaitFor([this] { return m_window->host().openDialogCount() == 2; }, 3000));
    QCOMPARE(form->controller(QStringLiteral("panCardNo"))->text(), QStringLiteral("typed"));
}

// A PDF cut at half its stated length: the download ended early, said as
// such, and not as a lost connection.
void TestFinalReportForms::cutPreviewSaysItEndedEarly()
{
    FinalReportForm *form = openMotorWithFiles(R"({"files":[{"file_name":"Bill.pdf","file_path":"/a/Bill.pdf"}]})");
    QVERIFY(form);
    QCoro::connect(form->backendFilesPcker(QStringLiteral("insuredStatement")), form, [] {});
    QVERIFY(QTest::qWaitFor(
        [form] {
            return form->selectFilePanel() && form->selectFilePanel()->findChild<QPushButton *>(QStringLiteral("previewFile"));
        },
        5000));
    // A two-page PDF; the fault server sends half of it while stating the full length.
    const QByteArray whole = pdf_fixture::makePdf(2);
    FaultServer server;
    server.answerWith(FaultServer::cutAtHalf("application/pdf", whole));
    // The list came from the backend; the file comes over the faulty line.
    test_session::pointAt(server);
    TestWindow::click(form->selectFilePanel()->findChild<QPushButton *>(QStringLiteral("previewFile")));
    QVERIFY(QTest::qWaitFor([this] { return !m_notices->isEmpty(); }, 5000));
    // Exactly one notice, which rules out a second, connection-lost notice for the same failure.
    QCOMPARE(*m_notices, QStringList{QStringLiteral("Error: Exception: The download ended early: the file arrived "
                                                    "incomplete and was not saved. Please try again.")});
    // One request means the cut download is not retried on its own.
    QCOMPARE(server.requestCount(), 1);
}

void TestFinalReportForms::pickedPagesReachTheField()
{
    FakeBackend::Response download;
    // A six-page PDF served for every case-file download.
    download.body = pdf_fixture::makePdf(6);
    download.contentType = "application/pdf";
    m_backend->on(QStringLiteral("GET"), QStringLiteral("/api/get-case-files"), download);
    FinalReportForm *form = openMotorWithFiles(R"({"files":[{"file_name":"Survey.PDF","file_path":"/srv/Survey.PDF"}]})");
    QVERIFY(form);
    // Text typed before picking pages is expected to survive into the attachment.
    form->controller(QStringLiteral("insuredStatement"))->setText(QStringLiteral("He was driving"));

    MovablePreviewOverlayThis *window = previewFirstFile(form, QStringLiteral("insuredStatement"));
    QVERIFY(window);
    const auto sent = m_backend->requestsTo(QStringLiteral("GET"), QStringLiteral("/api/get-case-files"));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().queryValue(QStringLiteral("file_name")), QStringLiteral("Survey.PDF"));
    QCOMPARE(sent.first().header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + kToken);
    QCOMPARE(window->title(), QStringLiteral("Survey.PDF"));
    // Read from its private copy on disk, not from memory; the copy goes with the window.
    QVERIFY(!window->documentBytes());
    QVERIFY(window->documentPath());
    const QString copy = *window->documentPath();
    QCOMPARE(QFileInfo(copy).fileName(), QStringLiteral("Survey.PDF"));
    QCOMPARE(QFileInfo(copy).size(), download.body.size());
    QCOMPARE(window->pageCount(), 6);
    QStringList names;
    for (QCheckBox *box : window->pageBoxes())
        names << box->text();
    QCOMPARE(names, (QStringList{"Page 1", "Page 2", "Page 3", "Page 4", "Page 5", "Page 6"}));
    // Confirm stays disabled until at least one page is ticked.
    QVERIFY(!window->confirmButton()->isEnabled());

    // On the tick of each row.
    for (int page : {5, 2}) {
        QCheckBox *box = window->pageBoxes().at(page - 1);
        // Clicks at x = 8 near the left edge, on the checkbox's tick mark.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    }
    QCOMPARE(window->selectedPagesLabel()->text(), QStringLiteral("Seleted Pages : [5, 2]"));
    QVERIFY(window->confirmButton()->isEnabled());
    QPointer<MovablePreviewOverlayThis> gone(window);
    TestWindow::click(window->confirmButton());
    // Confirm deletes the window; its disk copy and that copy's folder are then expected to be
    // gone.
    QVERIFY(QTest::qWaitFor([&gone] { return gone.isNull(); }, 3000));
    QVERIFY(!QFileInfo::exists(copy));
    QVERIFY(!QFileInfo::exists(QFileInfo(copy).absolutePath()));
    // The window and "Select File" closed; the form is there with its entries.
    QVERIFY(QTest::qWaitFor([this] { return m_window->host().openDialogCount() == 1; }, 3000));
    QVERIFY(form->isVisible());

    const auto entry = std::get<ReportAttachment>(*form->value(QStringLiteral("insuredStatement")));
    QCOMPARE(entry.fileName, QStringLiteral("Survey.PDF"));
    QCOMPARE(entry.filePath, QStringLiteral("/srv/Survey.PDF"));
    QCOMPARE(entry.selectedPages, (QList<int>{2, 5}));
    QCOMPARE(entry.text, std::optional<QString>(QStringLiteral("He was driving")));
    auto *pages = form->fieldWidgets(QStringLiteral("insuredStatement")).first()->findChild<QLabel *>(
        QStringLiteral("attachedPages"));
    QCOMPARE(pages->text(), QStringLiteral("Pages: [2, 5]"));
    // The update is logged with the whole attachment, including its text.
    QVERIFY(m_log->contains(QStringLiteral("Updated insuredStatement: {fileName: Survey.PDF, filePath: /srv/Survey.PDF, "
                                           "selectedPages: [2, 5], text: He was driving}")));

    // Typing goes on into the attachment; clearing keeps the text.
    form->controller(QStringLiteral("insuredStatement"))->setText(QStringLiteral("He was driving slowly"));
    QCOMPARE(std::get<ReportAttachment>(*form->value(QStringLiteral("insuredStatement"))).text,
             std::optional<QString>(QStringLiteral("He was driving slowly")));
    // Clearing drops the file and pages but keeps the typed text.
    form->clearAttachment(QStringLiteral("insuredStatement"));
    const auto cleared = std::get<ReportAttachment>(*form->value(QStringLiteral("insuredStatement")));
    QVERIFY(cleared.fileName.isEmpty() && cleared.selectedPages.isEmpty());
    QCOMPARE(cleared.text, std::optional<QString>(QStringLiteral("He was driving slowly")));
}

// Previews the same file for two fields; both windows share the key "pdf_a.pdf", so the second
// replaces and destroys the first.
void TestFinalReportForms::secondPreviewReplacesTheWindow()
{
    FakeBackend::Response download;
    download.body = pdf_fixture::makePdf(3);
    download.contentType = "application/pdf";
    m_backend->on(QStringLiteral("GET"), QStringLiteral("/api/get-case-files"), download);
    FinalReportForm *form = openMotorWithFiles(R"({"files":[{"file_name":"A.pdf","file_path":"/a"}]})");
    QVERIFY(form);
    QPointer<MovablePreviewOverlayThis> first = previewFirstFile(form, QStringLiteral("rcPhoto"));
    QVERIFY(first);
    // Page 1 is ticked in the first window but never confirmed, so rcPhoto stays empty.
    first->setPageTicked(1, true);
    OverlayHost::closeDialog(form->selectFilePanel());
    QVERIFY(QTest::qWaitFor([form] { return !form->selectFilePanel(); }, 3000));
    QPointer<MovablePreviewOverlayThis> second = previewFirstFile(form, QStringLiteral("dlPhotoCopy"));
    QVERIFY(second && second != first);
    QVERIFY(QTest::qWaitFor([&first] { return first.isNull(); }, 3000));
    // Only the motor registry holds the window; the third-party registry is separate and stays
    // empty.
    QCOMPARE(GenerateFinalReportForm::activeWindows().keys(), QStringList{QStringLiteral("pdf_a.pdf")});
    QVERIFY(TppCloseClaimForm::activeWindows().keys().isEmpty());
    second->setPageTicked(3, true);
    // Confirm on the second window stores page 3 on dlPhotoCopy.
    second->confirm();
    QCOMPARE(std::get<ReportAttachment>(*form->value(QStringLiteral("dlPhotoCopy"))).selectedPages, QList<int>{3});
    QVERIFY(std::get<ReportAttachment>(*form->value(QStringLiteral("rcPhoto"))).isEmpty());
}

void TestFinalReportForms::confirmAfterDialogOrFormClosedClosesOnlyTheWindow()
{
    FakeBackend::Response download;
    download.body = pdf_fixture::makePdf(2);
    download.contentType = "application/pdf";
    m_backend->on(QStringLiteral("GET"), QStringLiteral("/api/get-case-files"), download);
    QPointer<FinalReportForm> form = openMotorWithFiles(R"({"files":[{"file_name":"A.pdf","file_path":"/a"}]})");
    QVERIFY(form);
    QPointer<MovablePreviewOverlayThis> window = previewFirstFile(form, QStringLiteral("rcPhoto"));
    QVERIFY(window);

    // "Select File" closed by hand: Confirm closes nothing else.
    OverlayHost::closeDialog(form->selectFilePanel());
    QVERIFY(QTest::qWaitFor([this] { return m_window->host().openDialogCount() == 1; }, 3000));
    window->setPageTicked(2, true);
    window->confirm();
    QVERIFY(QTest::qWaitFor([&window] { return window.isNull(); }, 3000));
    // Gives any late dialog close time to run before the count is checked again.
    QTest::qWait(50);
    QCOMPARE(m_window->host().openDialogCount(), 1);
    QVERIFY(form && form->isVisible());
    // The picked page still reaches the form.
    QCOMPARE(std::get<ReportAttachment>(*form->value(QStringLiteral("rcPhoto"))).selectedPages, QList<int>{2});

    // The form closed while its window stayed: the pages are dropped, another dialog stays.
    window = previewFirstFile(form, QStringLiteral("rcPhoto"));
    QVERIFY(window);
    OverlayHost::closeDialog(form->selectFilePanel());
    OverlayHost::closeDialog(form);
    QVERIFY(QTest::qWaitFor([&form] { return form.isNull(); }, 3000));
    // Another dialog opens after the form has gone; Confirm must not close it.
    auto *other = new ActionDialogPanel(QStringLiteral("Other"));
    QCoro::connect(ActionDialogPanel::present(&m_window->host(), other), &m_window->host(), [](const QVariant &) {});
    QVERIFY(QTest::qWaitFor([this] { return m_window->host().openDialogCount() == 1; }, 3000));
    QVERIFY(window);
    window->setPageTicked(1, true);
    window->confirm();
    QVERIFY(QTest::qWaitFor([&window] { return window.isNull(); }, 3000));
    QTest::qWait(50);
    // Still one dialog: the later one, and the pages had no form to go to.
    QCOMPARE(m_window->host().openDialogCount(), 1);
    // Closed by hand, since `cleanup` closes only registered preview windows.
    OverlayHost::closeDialog(other);
}

void TestFinalReportForms::closeAsksBeforeDiscardingEntries()
{
    QPointer<FinalReportForm> form = open(new TppCloseClaimForm(tppClaim()));
    QVERIFY(waitForLoads(form));
    // 80 % of the window's width.
    QCOMPARE(form->parentWidget()->width(), qRound(m_window->host().width() * 0.8));
    // A click outside does nothing.
    QTest::mouseClick(form->parentWidget()->parentWidget(), Qt::LeftButton, {}, QPoint(3, 3));
    QTest::qWait(50);
    QVERIFY(form);

    // An edit makes the form ask before it closes.
    form->controller(QStringLiteral("policyNo"))->setText(QStringLiteral("P-1"));
    TestWindow::click(form->closeButton());
    ActionDialogPanel *ask = m_window->waitForPanel();
    QVERIFY(ask);
    QCOMPARE(ask->titleLabel()->text(), QStringLiteral("Discard report?"));
    // "Keep Editing" leaves the form open; Escape then asks the same question and "Discard" closes
    // the form.
    TestWindow::click(TestWindow::button(ask, QStringLiteral("Keep Editing")));
    QTest::qWait(50);
    QVERIFY(form);
    // Esc asks the same question.
    QTest::keyClick(form, Qt::Key_Escape);
    ask = m_window->waitForPanel();
    QVERIFY(ask);
    QCOMPARE(ask->titleLabel()->text(), QStringLiteral("Discard report?"));
    TestWindow::click(TestWindow::button(ask, QStringLiteral("Discard")));
    QVERIFY(QTest::qWaitFor([&form] { return form.isNull(); }, 3000));
}

VELMO_SHARDED_MAIN(TestFinalReportForms)
#include "tst_final_report_forms.moc"
