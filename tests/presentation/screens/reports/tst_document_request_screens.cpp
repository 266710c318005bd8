/*
 * Exercises the claim document-request screens (the letter forms and the RTI forms) against a fake
 * backend. It covers prefill tables, field checks, titles, the compensation input filter, the
 * exact HTTP request a generate press sends, and what success, failure, closing mid-request and
 * the date picker leave behind. init gives each test a fresh fake backend, a session holding
 * kToken, a fixed clock and a top-notice presenter that records every notice into m_notices.
 * cleanup first checks that the captured log never held the token, then undoes that global state.
 * Screens that must navigate are opened through openInNavigator, and waitForNotice polls both
 * places a result can appear.
 */
#include "data/services/debug_logging.h"
#include "data/services/auth_service.h"
#include "platform/clock.h"
#include "platform/top_notice.h"
#include "presentation/navigation/navigator.h"
#include "presentation/overlay/action_dialog_panel.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/screens/reports/generate_oral_reminder134_screen.h"
#include "presentation/screens/reports/motor_rti_screen.h"
#include "presentation/screens/reports/tpp_rti_screen.h"
#include "presentation/ui_harness.h"
#include "presentation/widgets/common/progress_ring.h"
#include "presentation/widgets/form_test_support.h"
#include "presentation/widgets/forms/shared_form_widgets.h"
#include "support/fake_backend.h"
#include "support/log_capture.h"
#include "support/refusing_port.h"
#include "support/test_session.h"

#include <QMap>
#include <QCalendarWidget>
#include <QLabel>
#include <QToolButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// A distinctive token, so cleanup can search the captured log for it and the request test can
// match the Authorization header exactly.
const QString kToken = QStringLiteral("letters-TOKEN-3");
// The date the fixed clock returns from init; prefill dates, the reset after success and the date
// picker's start all derive from it.
const QDate kToday(2026, 3, 5);

// Builds one hospital entry as a JSON array of its cells, in the order given; the prefill tables
// below read the name from the first cell and the district from the third.
Json hospitalRow(std::initializer_list<const char *> cells)
{
    Json row = Json::array();
    for (const char *cell : cells)
        row.push_back(cell);
    return row;
}

// A motor record whose text fields include "N/A" in several places, so the prefill tests can show
// which keys drop it and which keep it. The company name holds '&', '=' and a space, and the claim
// number holds '/', so the query in exactRequest must percent-encode them.
MotorClaim motorClaim()
{
    MotorClaim claim;
    claim.claim_no = QStringLiteral("OD/7");
    claim.company = QStringLiteral("A&B=C General");
    claim.case_type = QStringLiteral("OD");
    claim.insured_name = QStringLiteral("N/A");
    claim.insured_add = QStringLiteral("12 Hill Rd");
    claim.insured_loc = QStringLiteral("N/A");
    // A numeric mobile; prefill has to render it as its ten digits.
    claim.insured_no = 9123456780;
    claim.policy_no = QStringLiteral("POL-1");
    claim.iv_reg_no = QStringLiteral("MH12AB1234");
    claim.date_of_loss = QStringLiteral("02/03/2026");
    claim.place_of_loss = QStringLiteral("N/A");
    claim.driver_name = QStringLiteral("N/A");
    claim.driver_no = QStringLiteral("98200 11111");
    claim.time_of_loss = QStringLiteral("14:05");
    claim.garage_name = QStringLiteral("Speed Motors");
    claim.intimation_date = QStringLiteral("03/03/2026");
    // One full six-cell hospital row; its first and third cells become hospitalName and
    // hospitalDistrict in both prefill tables.
    claim.hospitals = {hospitalRow({"City Hospital", "MG Rd", "Pune", "01/03/2026", "10:00", "active"})};
    return claim;
}

// A third-party record: vehicle number and accident date are "N/A", which the letter prefill
// clears to empty while the RTI prefill keeps them as stored.
TPPClaim tppClaim()
{
    TPPClaim claim;
    claim.claim_no = QStringLiteral("T/1");
    claim.company = QStringLiteral("Shield");
    claim.case_type = QStringLiteral("MACT");
    claim.insured_name = QStringLiteral("Ravi");
    claim.iv_reg_no = QStringLiteral("N/A");
    claim.accident_date = QStringLiteral("N/A");
    claim.driver_name = QStringLiteral("Kiran");
    // Numeric like the motor insured number; it shows up as driverMobile text in the letter
    // prefill.
    claim.driver_no = 9000000001;
    claim.fir_no = QStringLiteral("FIR-9");
    claim.court_loc = QStringLiteral("Pune Court");
    claim.driver_add = QStringLiteral("Lane 4");
    claim.police_station = QStringLiteral("Shivaji Nagar");
    claim.police_station_loc = QStringLiteral("Pune");
    claim.fir_date = QStringLiteral("04/03/2026");
    claim.mact_no = QStringLiteral("M-55");
    claim.dl_no = QStringLiteral("DL-1");
    claim.driver_dob = QStringLiteral("01/01/1990");
    return claim;
}

// A health record without vehicle, policy or driver data; checksStopTheRequest relies on those
// gaps to trip the required checks.
HealthClaim healthClaim()
{
    HealthClaim claim;
    claim.claim_no = QStringLiteral("H/3");
    claim.company = QStringLiteral("Care");
    claim.case_type = QStringLiteral("Reimbursement");
    claim.insured_name = QStringLiteral("Meera");
    claim.insured_add = QStringLiteral("N/A");
    claim.insured_no = 9988776655;
    // A short row: the location is missing.
    claim.hospitals = {hospitalRow({"Ruby Hall"})};
    return claim;
}

// The signed-in user whose full name and phone become applicantName and applicantMobile in every
// prefill that has them.
Auth signedInUser()
{
    Auth user = test_session::user(QStringLiteral("asha"), QStringLiteral("admin"));
    user.full_name = QStringLiteral("Asha Rao");
    user.phone = QStringLiteral("9876543210");
    return user;
}

// "key=value" for each key, to compare a prefill against a table.
QStringList pairs(const OrderedTextMap &values, const QStringList &keys)
{
    // QMap-style value() yields an empty string for an absent key, so a missing key compares as
    // "key=" rather than failing outright.
    QStringList out;
    for (const QString &key : keys)
        out << key + QLatin1Char('=') + values.value(key);
    return out;
}

// Splits at the first '=' only, so "claimNumber=OD/7" gives "claimNumber" and an '=' inside the
// value cannot affect the key.
QStringList keysOf(const QStringList &pairList)
{
    QStringList keys;
    for (const QString &pair : pairList)
        keys << pair.section(QLatin1Char('='), 0, 0);
    return keys;
}

using ScreenMaker = std::function<DocumentRequestScreen *()>;

// Returns a factory rather than a screen, so every call builds a fresh screen with freshly built
// claim data. Any unmatched kind, such as "tpp hospital" in the tables below, falls through to the
// hospital RTI screen.
ScreenMaker makerFor(const QString &kind)
{
    if (kind == QLatin1String("oral-report"))
        return [] { return new GenerateOralReminder134Screen(motorClaim(), GenerateType::oralReport); };
    if (kind == QLatin1String("reminder-letter"))
        return [] { return new GenerateOralReminder134Screen(tppClaim(), GenerateType::reminderLetter); };
    if (kind == QLatin1String("form-134"))
        return [] { return new GenerateOralReminder134Screen(motorClaim(), GenerateType::form134); };
    if (kind == QLatin1String("health reminder"))
        return [] { return new GenerateOralReminder134Screen(healthClaim(), GenerateType::reminderLetter); };
    if (kind == QLatin1String("motor rto"))
        return [] { return new MotorRTIScreen(motorClaim(), RtiType::rto); };
    if (kind == QLatin1String("tpp police"))
        return [] { return new TPPRTIScreen(tppClaim(), RtiType::police); };
    return [] { return new TPPRTIScreen(tppClaim(), RtiType::hospital); };
}

// Gives every shown empty field a value its check accepts.
void completeFields(DocumentRequestScreen *screen)
{
    // Walks the spec's rows and fields in order; controller(key) must exist for every key the spec
    // lists.
    for (const DocumentRow &row : screen->spec().rows) {
        for (const DocumentField &field : row) {
            // Fields already holding text are left as prefilled, except pin and mobile checks,
            // which are always overwritten because a prefilled text need not pass them.
            if (!screen->text(field.key).isEmpty() && field.check != FieldCheck::pin && field.check != FieldCheck::mobile)
                continue;
            // Plain "x" for every other check; amount, pin and mobile get values of the shapes the
            // checks table accepts, such as two decimals or six and ten digits.
            QString value = QStringLiteral("x");
            if (field.check == FieldCheck::amount)
                value = QStringLiteral("1500.50");
            else if (field.check == FieldCheck::pin)
                value = QStringLiteral("411001");
            else if (field.check == FieldCheck::mobile)
                value = QStringLiteral("9876543210");
            // Writing through the controller changes the same text that screen->text() and the
            // request read.
            screen->controller(field.key)->setText(value);
        }
    }
}

// Gives every field a value no other field holds (and its check accepts),
// so a body key that carries the wrong field shows; answers them by key.
QMap<QString, QString> fillDistinct(DocumentRequestScreen *screen)
{
    // Maps each field key to the exact text written into it, for exactRequest to compare body
    // values against.
    QMap<QString, QString> typed;
    // A running count across all rows, so numeric values differ between fields: the third field
    // overall with an amount check gets "1503.50", the fifth with a pin check gets "411005".
    int n = 0;
    for (const DocumentRow &row : screen->spec().rows) {
        for (const DocumentField &field : row) {
            ++n;
            // Text fields get their own key plus " value", distinct for as long as the keys are.
            QString value = field.key + QStringLiteral(" value");
            if (field.check == FieldCheck::amount)
                value = QStringLiteral("%1.50").arg(1500 + n);
            else if (field.check == FieldCheck::pin)
                value = QString::number(411000 + n);
            else if (field.check == FieldCheck::mobile)
                value = QString::number(9876543200LL + n);
            screen->controller(field.key)->setText(value);
            typed.insert(field.key, value);
        }
    }
    return typed;
}

// One recorded call to the TopNotice presenter: what was shown, in what colour, for how long.
struct Notice {
    QString text;
    QColor color;
    std::chrono::milliseconds duration;
};

} // namespace

// QTest runs init before and cleanup after every test slot below, and once per data row for the
// data-driven ones.
class TestDocumentRequestScreens : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void letterPrefill_data();
    void letterPrefill();
    void rtiPrefill_data();
    void rtiPrefill();
    void withoutUserApplicantEmpty();
    void checks_data();
    void checks();
    void titles_data();
    void titles();
    void compensationFilter_data();
    void compensationFilter();
    void exactRequest_data();
    void exactRequest();
    void checksStopTheRequest();
    void successReturnsToClaim_data();
    void successReturnsToClaim();
    void successClearsFields();
    void failuresKeepFields_data();
    void failuresKeepFields();
    void closedMidRequest();
    void datePickerStartsOnToday();

private:
    // Shows the made screen above a blank page in a fresh navigator and window.
    DocumentRequestScreen *openInNavigator(const ScreenMaker &make);
    // Waits until either a top notice was recorded or the window's message bar shows text.
    bool waitForNotice(int timeoutMs = 5000);

    // Temporary directory handed to the UI harness once for the whole test case.
    QTemporaryDir m_dir;
    std::unique_ptr<FakeBackend> m_backend;
    // Supplies the base URL used by the "no server" failure row, so the request meets a refused
    // connection.
    RefusingPort m_refusing;
    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<TestWindow> m_window;
    // A QPointer, which reads null once the navigator object is deleted, wherever that happens.
    QPointer<Navigator> m_navigator;
    // Shared with the presenter lambda, which holds its own reference, so the list stays alive for
    // every notice shown before cleanup clears the presenter.
    std::shared_ptr<QList<Notice>> m_notices;
};

void TestDocumentRequestScreens::initTestCase()
{
    // Prepares the UI harness in the temporary directory before any widget is built.
    ui_harness::prepare(m_dir);
    // Some checks read the product's debug lines.
    enableProductDebugLogging();
}

void TestDocumentRequestScreens::init()
{
    // A fresh backend per test, so routes, request counts and the last request never leak between
    // tests.
    m_backend = std::make_unique<FakeBackend>();
    test_session::pointAt(*m_backend);
    AuthService::instance().setSessionForTesting(signedInUser(), kToken);
    // Every "now" the product asks for is today at 10:07, which keeps the date fields and the date
    // picker deterministic.
    Clock::setNowForTesting([] { return QDateTime(kToday, QTime(10, 7)); });
    m_notices = std::make_shared<QList<Notice>>();
    // Replaces the on-screen presenter with a recorder; tests read text, colour and duration back
    // from m_notices.
    TopNotice::setPresenter([notices = m_notices](const QString &text, const QColor &color,
                                                   std::chrono::milliseconds duration) {
        notices->append({text, color, duration});
    });
    // Created after setup, so it collects only what the test itself logs.
    m_log = std::make_unique<LogCapture>();
}

void TestDocumentRequestScreens::cleanup()
{
    // Runs before anything is torn down, so it covers every line logged during the test, including
    // failed requests.
    QVERIFY2(!m_log->contains(kToken), "the bearer token reached the log");
    m_window.reset();
    m_log.reset();
    m_backend.reset();
    // Clearing the presenter, clock and session restores the global state init replaced, so the
    // next test starts from defaults.
    TopNotice::setPresenter({});
    Clock::reset();
    AuthService::instance().setSessionForTesting(std::nullopt, std::nullopt);
}

DocumentRequestScreen *TestDocumentRequestScreens::openInNavigator(const ScreenMaker &make)
{
    // Each call builds a new navigator and replaces the previous window.
    m_navigator = new Navigator;
    m_window = std::make_unique<TestWindow>(m_navigator);
    // A blank page underneath makes the stack two deep, so a success that pops the screen leaves
    // depth 1 and a failure leaves depth 2.
    m_navigator->push(new QWidget);
    DocumentRequestScreen *screen = make();
    m_navigator->push(screen);
    // Lets queued events from the push run before the test starts pressing buttons.
    QCoreApplication::processEvents();
    return screen;
}

bool TestDocumentRequestScreens::waitForNotice(int timeoutMs)
{
    // Success shows either a top notice or a message-bar text depending on the screen, so both are
    // polled.
    return QTest::qWaitFor([this] { return !m_notices->isEmpty() || !m_window->messageText().isEmpty(); },
                           timeoutMs);
}

void TestDocumentRequestScreens::letterPrefill_data()
{
    // Each row names a claim kind and the "key=value" pairs its letter prefill must hold.
    QTest::addColumn<QString>("record");
    QTest::addColumn<QStringList>("expected");
    // Every key, in order, for an OD claim: "N/A" goes from the cleared keys only.
    QTest::newRow("motor") << QStringLiteral("motor")
                           << QStringList{"claimNumber=OD/7", "date=05/03/2026", "insuredName=",
                                          "insuredAddress=12 Hill Rd", "insuredLocation=", "policyNumber=POL-1",
                                          "vehicleNo=MH12AB1234", "dateOfLoss=02/03/2026", "lossLocation=",
                                          "driverName=N/A", "driverMobile=98200 11111", "timeOfLoss=14:05",
                                          "garageName=Speed Motors", "applicantName=Asha Rao",
                                          "applicantMobile=9876543210", "firNo=", "courtLocation=", "compensation=",
                                          "insuredNumber=9123456780", "intimatedDate=03/03/2026", "driverAddress=",
                                          "oralComment=", "policeStation=", "hospitalName=City Hospital",
                                          "hospitalDistrict=Pune", "intimatedBy=N/A", "vehicleLocation=", "other="};
    QTest::newRow("tpp") << QStringLiteral("tpp")
                         << QStringList{"insuredName=Ravi", "policyNumber=", "vehicleNo=", "dateOfLoss=",
                                        "driverName=Kiran", "driverMobile=9000000001", "timeOfLoss=", "garageName=",
                                        "firNo=FIR-9", "courtLocation=Pune Court", "driverAddress=Lane 4",
                                        "policeStation=Shivaji Nagar", "intimatedDate=", "hospitalName=",
                                        "hospitalDistrict="};
    // intimatedBy is expected to hold the insured name, and the short hospital row leaves
    // hospitalDistrict empty.
    QTest::newRow("health") << QStringLiteral("health")
                            << QStringList{"claimNumber=H/3", "insuredName=Meera", "insuredAddress=",
                                           "policyNumber=", "vehicleNo=", "driverName=", "driverMobile=",
                                           "firNo=", "policeStation=", "insuredNumber=9988776655",
                                           "hospitalName=Ruby Hall", "hospitalDistrict=", "intimatedBy=Meera"};
}

void TestDocumentRequestScreens::letterPrefill()
{
    QFETCH(QString, record);
    QFETCH(QStringList, expected);
    // The same letter prefill takes any of the three claim types once wrapped in a LetterClaim.
    const LetterClaim claim = record == QLatin1String("motor") ? LetterClaim(motorClaim())
        : record == QLatin1String("tpp")                      ? LetterClaim(tppClaim())
                                                               : LetterClaim(healthClaim());
    const OrderedTextMap values = LetterForms::prefill(claim, signedInUser(), kToday);
    // Every letter prefill has all 28 keys, whichever claim it came from.
    QCOMPARE(values.size(), 28);
    // Only the motor row lists every key, so only it can pin the full key order.
    if (record == QLatin1String("motor"))
        QCOMPARE(values.keys(), keysOf(expected));
    // Compared as "key=value" strings, so a failure names both the key and the wrong value.
    QCOMPARE(pairs(values, keysOf(expected)), expected);
}

void TestDocumentRequestScreens::rtiPrefill_data()
{
    QTest::addColumn<QString>("record");
    // Unlike the letter tables, "N/A" survives here: the motor driver and insured names and the
    // third-party vehicle number and accident date all keep it.
    QTest::addColumn<QStringList>("expected");
    // Taken as stored: "N/A" stays.
    QTest::newRow("motor") << QStringLiteral("motor")
                           << QStringList{"date=05/03/2026", "policeStation=", "driverName=N/A",
                                          "vehicleNo=MH12AB1234", "insuredName=N/A", "policeDistrict=", "firNo=",
                                          "firDate=", "applicantName=Asha Rao", "applicantMobile=9876543210",
                                          "accidentDate=02/03/2026", "mactNo=", "courtLocation=", "dlNumber=",
                                          "driverDob=", "hospitalName=City Hospital", "hospitalDistrict=Pune",
                                          "deceasedName=", "pincode=", "permitOwner=", "rtoDistrict=", "rtoName=",
                                          "rtoAddress="};
    QTest::newRow("tpp") << QStringLiteral("tpp")
                         << QStringList{"policeStation=Shivaji Nagar", "driverName=Kiran", "vehicleNo=N/A",
                                        "insuredName=Ravi", "policeDistrict=Pune", "firNo=FIR-9",
                                        "firDate=04/03/2026", "accidentDate=N/A", "mactNo=M-55",
                                        "courtLocation=Pune Court", "dlNumber=DL-1", "driverDob=01/01/1990",
                                        "hospitalName=", "hospitalDistrict=", "pincode="};
}

void TestDocumentRequestScreens::rtiPrefill()
{
    QFETCH(QString, record);
    QFETCH(QStringList, expected);
    // The RTI prefill has one overload per claim type; both produce 23 keys.
    const OrderedTextMap values = record == QLatin1String("motor")
        ? RtiForms::prefill(motorClaim(), signedInUser(), kToday)
        : RtiForms::prefill(tppClaim(), signedInUser(), kToday);
    QCOMPARE(values.size(), 23);
    // Only the listed keys are compared; the key order is not checked here.
    QCOMPARE(pairs(values, keysOf(expected)), expected);
}

void TestDocumentRequestScreens::withoutUserApplicantEmpty()
{
    // After the sign-out a rejected token causes, no user is held.
    AuthService::instance().setSessionForTesting(std::nullopt, std::nullopt);
    // Built on the stack and never shown, since only their prefilled texts are read.
    GenerateOralReminder134Screen letter(healthClaim(), GenerateType::reminderLetter);
    MotorRTIScreen motor(motorClaim(), RtiType::rto);
    TPPRTIScreen tpp(tppClaim(), RtiType::police);
    // The casts give the initializer list a single element type so one loop covers all three
    // screen classes.
    for (const DocumentRequestScreen *screen : {static_cast<DocumentRequestScreen *>(&letter),
                                                static_cast<DocumentRequestScreen *>(&motor),
                                                static_cast<DocumentRequestScreen *>(&tpp)}) {
        QCOMPARE(screen->text(QStringLiteral("applicantName")), QString());
        QCOMPARE(screen->text(QStringLiteral("applicantMobile")), QString());
    }
}

void TestDocumentRequestScreens::checks_data()
{
    // The check travels as int because QTest data columns need a registered type; checks() casts
    // it back.
    QTest::addColumn<int>("check");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    const int required = int(FieldCheck::required), amount = int(FieldCheck::amount), pin = int(FieldCheck::pin),
              mobile = int(FieldCheck::mobile);
    QTest::newRow("required empty") << required << QString() << QStringLiteral("Required");
    // The required check rejects only an empty text: blanks and "N/A" pass it.
    QTest::newRow("required blank passes") << required << QStringLiteral("  ") << QString();
    QTest::newRow("required N/A passes") << required << QStringLiteral("N/A") << QString();
    QTest::newRow("claim number") << int(FieldCheck::claimNumber) << QString()
                                  << QStringLiteral("Claim Number required");
    QTest::newRow("date") << int(FieldCheck::date) << QString() << QStringLiteral("Date required");
    QTest::newRow("amount empty") << amount << QString() << QStringLiteral("Required");
    // A lone point is a distinct case from an empty amount: it gets "Enter valid amount" rather
    // than "Required".
    QTest::newRow("amount lone dot") << amount << QStringLiteral(".") << QStringLiteral("Enter valid amount");
    QTest::newRow("amount negative") << amount << QStringLiteral("-1") << QStringLiteral("Amount cannot be negative");
    QTest::newRow("amount fine") << amount << QStringLiteral("12.5") << QString();
    QTest::newRow("pin five digits") << pin << QStringLiteral("41100") << QStringLiteral("Enter valid 6-digit PIN");
    QTest::newRow("pin letters") << pin << QStringLiteral("41100a") << QStringLiteral("Enter valid 6-digit PIN");
    QTest::newRow("pin fine") << pin << QStringLiteral("411001") << QString();
    QTest::newRow("mobile empty") << mobile << QString() << QStringLiteral("Required");
    // The mobile check does not trim, so a leading blank or a trailing newline makes an otherwise
    // valid number fail.
    QTest::newRow("mobile blank in front") << mobile << QStringLiteral(" 9876543210")
                                           << QStringLiteral("Enter valid 10-digit mobile");
    QTest::newRow("mobile trailing newline") << mobile << QStringLiteral("9876543210\n")
                                             << QStringLiteral("Enter valid 10-digit mobile");
    QTest::newRow("mobile starts with 5") << mobile << QStringLiteral("5876543210")
                                          << QStringLiteral("Enter valid 10-digit mobile");
    // An "N/A" in any case and with blanks around it gets its own message instead of the
    // digit-count one.
    QTest::newRow("mobile N/A") << mobile << QStringLiteral(" n/A ") << QStringLiteral("Enter Correct value");
    QTest::newRow("mobile fine") << mobile << QStringLiteral("6000000000") << QString();
}

void TestDocumentRequestScreens::checks()
{
    QFETCH(int, check);
    QFETCH(QString, text);
    QFETCH(QString, message);
    // check returns nullopt when the text passes; value_or maps that to the empty message the
    // passing rows expect.
    QCOMPARE(DocumentForms::check(FieldCheck(check), text).value_or(QString()), message);
}

void TestDocumentRequestScreens::titles_data()
{
    QTest::addColumn<QString>("kind");
    // In the order app bar, header, button, success message; the RTI screens spell "Rto" in the
    // button and message but "RTO" in the titles.
    QTest::addColumn<QStringList>("texts"); // app bar, header, button, success
    QTest::newRow("oral report") << QStringLiteral("oral-report")
                                 << QStringList{"Oral Report", "Oral Report Application Form",
                                                "Generate Oral Report Application",
                                                "Oral Report application generated"};
    QTest::newRow("form 134") << QStringLiteral("form-134")
                              << QStringList{"Form 134", "Form 134 Application Form", "Generate Form 134 Application",
                                             "Form 134 application generated"};
    QTest::newRow("rto") << QStringLiteral("motor rto")
                         << QStringList{"RTO Form", "RTO Application Form", "Generate Rto Application",
                                        "Rto application generated"};
    QTest::newRow("hospital") << QStringLiteral("tpp hospital")
                              << QStringList{"Hospital Form", "Hospital Application Form",
                                             "Generate Hospital Application", "Hospital application generated"};
}

void TestDocumentRequestScreens::titles()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, texts);
    // The screen is never shown, so the unique_ptr alone deletes it at the end of the test.
    std::unique_ptr<DocumentRequestScreen> screen(makerFor(kind)());
    const DocumentFormSpec &spec = screen->spec();
    QCOMPARE((QStringList{spec.appBarTitle, spec.headerTitle, screen->generateButton()->label(), spec.successMessage}),
             texts);
    const auto *subtitle = screen->findChild<QLabel *>(QStringLiteral("headerSubtitle"));
    QVERIFY(subtitle);
    // The subtitle is found by object name and must end with the record's own claim number.
    QCOMPARE(subtitle->text(), QStringLiteral("Generate application for claim ") + screen->claim().claimNo);
}

void TestDocumentRequestScreens::compensationFilter_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    // The filter keeps at most two decimals, drops the minus sign and letters, and ignores a
    // second point while keeping the digits after it; a lone point is kept.
    QTest::newRow("third decimal") << QStringLiteral("12.345") << QStringLiteral("12.34");
    QTest::newRow("minus sign") << QStringLiteral("-7") << QStringLiteral("7");
    QTest::newRow("second point") << QStringLiteral("1.2.3") << QStringLiteral("1.23");
    QTest::newRow("letters") << QStringLiteral("1e5") << QStringLiteral("15");
    QTest::newRow("lone point") << QStringLiteral(".") << QStringLiteral(".");
}

void TestDocumentRequestScreens::compensationFilter()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    // Shown in a window without a navigator, since only typing is tested here.
    auto *screen = new GenerateOralReminder134Screen(motorClaim(), GenerateType::form134);
    m_window = std::make_unique<TestWindow>(screen);
    FormTextField *field = screen->field(QStringLiteral("compensation"));
    QVERIFY(field && field->textEdit());
    field->textEdit()->setFocus();
    // keyClicks sends real key events, so the screen's input filter runs as it would for a user,
    // which setText would bypass.
    QTest::keyClicks(field->textEdit(), typed);
    QCOMPARE(field->textEdit()->toPlainText(), kept);
    // The screen's own text for the key must match what the edit shows, not what was typed.
    QCOMPARE(screen->text(QStringLiteral("compensation")), kept);
    // A lone point passes the filter, so only the field's validation catches it.
    if (kept == QLatin1String("."))
        QCOMPARE(field->validate(), std::optional<QString>(QStringLiteral("Enter valid amount")));
}

void TestDocumentRequestScreens::exactRequest_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query");
    // Each body key with the field whose text it carries; "claim_number" is the record's own.
    QTest::addColumn<QStringList>("bodyFields");
    // Expected raw query for the motor record: '&' becomes %26, '=' becomes %3D, the space becomes
    // '+', '/' becomes %2F, in the order company name, case type, claim number.
    const QString motorQuery = QStringLiteral("company_name=A%26B%3DC+General&case_type=OD&claim_number=OD%2F7");
    const QString tppQuery = QStringLiteral("company_name=Shield&case_type=MACT&claim_number=T%2F1");
    // Body keys every letter request starts with; rtiStart plays the same part for the RTI
    // requests.
    const QStringList letterStart{"date=date", "insured_name=insuredName", "insured_address=insuredAddress"};
    const QStringList rtiStart{"date=date", "police_station=policeStation", "vehicle_number=vehicleNo",
                               "applicant_name=applicantName", "applicant_mobile=applicantMobile"};
    // Some body keys reuse a field: here vehicleNo feeds iv_reg_no and applicantName feeds
    // claimnt_name.
    QTest::newRow("form 134") << QStringLiteral("form-134") << QStringLiteral("/api/generate-form-134") << motorQuery
                              << letterStart + QStringList{"insured_location=insuredLocation",
                                                           "policy_number=policyNumber", "fir_no=firNo",
                                                           "court_location=courtLocation", "iv_reg_no=vehicleNo",
                                                           "loss_date=dateOfLoss", "loss_location=lossLocation",
                                                           "claimnt_name=applicantName", "compensation=compensation"};
    QTest::newRow("reminder letter") << QStringLiteral("reminder-letter")
                                     << QStringLiteral("/api/generate-reminder-letter") << tppQuery
                                     << letterStart + QStringList{"insured_number=insuredNumber",
                                                                  "policy_number=policyNumber",
                                                                  "intimated_date=intimatedDate",
                                                                  "vehicle_number=vehicleNo",
                                                                  "applicant_number=applicantMobile"};
    QTest::newRow("oral report") << QStringLiteral("oral-report") << QStringLiteral("/api/generate-oral-report")
                                 << motorQuery
                                 << letterStart + QStringList{"insured_mobile=insuredNumber", "vehicle_number=vehicleNo",
                                                              "policy_number=policyNumber", "driver_name=driverName",
                                                              "driver_address=driverAddress",
                                                              "driver_mobile=driverMobile", "date_of_loss=dateOfLoss",
                                                              "time_of_loss=timeOfLoss", "oral_comment=oralComment",
                                                              "place_of_loss=lossLocation",
                                                              "police_station=policeStation",
                                                              "hospital_name=hospitalName",
                                                              "hospital_district=hospitalDistrict",
                                                              "garage_name=garageName", "intimated_by=intimatedBy",
                                                              "vehicle_location=vehicleLocation", "other=other"};
    // RTI requests add rti_type in upper case after the claim parameters.
    QTest::newRow("rto") << QStringLiteral("motor rto") << QStringLiteral("/api/generate-rti-application-rto")
                         << motorQuery + QStringLiteral("&rti_type=RTO")
                         << rtiStart + QStringList{"police_district=policeDistrict", "rto_district=rtoDistrict",
                                                   "rto_address=rtoAddress", "rto_name=rtoName", "pin=pincode",
                                                   "mact_number=mactNo", "court_location=courtLocation",
                                                   "driver_name=driverName", "dl_number=dlNumber",
                                                   "driver_dob=driverDob", "insured_name=insuredName",
                                                   "accident_date=accidentDate", "permit_owner_name=permitOwner",
                                                   "fir_number=firNo", "fir_date=firDate"};
    QTest::newRow("police") << QStringLiteral("tpp police") << QStringLiteral("/api/generate-rti-application-police")
                            << tppQuery + QStringLiteral("&rti_type=POLICE")
                            << rtiStart + QStringList{"police_district=policeDistrict", "fir_number=firNo",
                                                      "fir_date=firDate"};
    QTest::newRow("hospital") << QStringLiteral("tpp hospital")
                              << QStringLiteral("/api/generate-rti-application-hospital")
                              << tppQuery + QStringLiteral("&rti_type=HOSPITAL")
                              << rtiStart + QStringList{"hospital_name=hospitalName", "hospital_loc=hospitalDistrict",
                                                        "deceased_name=deceasedName", "accident_date=accidentDate"};
}

void TestDocumentRequestScreens::exactRequest()
{
    QFETCH(QString, kind);
    QFETCH(QString, path);
    QFETCH(QString, query);
    QFETCH(QStringList, bodyFields);
    // A success reply carrying a file path, so the screen completes and shows a notice.
    m_backend->onJson(QStringLiteral("POST"), path, 200, R"({"success":true,"file_path":"/cases/doc.docx"})");
    DocumentRequestScreen *screen = openInNavigator(makerFor(kind));
    const QString claimNo = screen->claim().claimNo;
    // Every field holds text no other field holds, so a body key carrying the wrong field fails
    // the value comparison below.
    QMap<QString, QString> typed = fillDistinct(screen);
    // Texts go as typed, blanks included.
    typed.insert(QStringLiteral("date"), QStringLiteral(" 05/03/2026 "));
    // The padded date reaches the body unchanged, which shows no trimming happens on the way.
    screen->controller(QStringLiteral("date"))->setText(typed.value(QStringLiteral("date")));
    TestWindow::click(screen->generateButton());
    QVERIFY(m_backend->waitForRequests(1));

    const FakeBackend::Request sent = m_backend->lastRequest();
    QCOMPARE(sent.path, path);
    // The raw query is compared as one string, so encoding and parameter order both count.
    QCOMPARE(sent.rawQuery, query);
    QCOMPARE(sent.header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + kToken);
    const Json body = Json::parse(sent.body.toStdString());
    QStringList keys;
    // Every body value must be a JSON string, numeric fields such as amounts and mobiles included.
    for (const auto &[key, value] : body.items()) {
        keys << QString::fromStdString(key);
        QVERIFY2(value.is_string(), key.c_str());
    }
    QStringList expectedKeys{QStringLiteral("claim_number")};
    for (const QString &pair : bodyFields)
        expectedKeys << pair.section(QLatin1Char('='), 0, 0);
    // Compared as lists, so the order of body keys counts as well as which keys appear:
    // claim_number first, then the row's keys in order.
    QCOMPARE(keys, expectedKeys);
    // claim_number comes from the record, not from any field.
    QCOMPARE(QString::fromStdString(body["claim_number"].get<std::string>()), claimNo);
    for (const QString &pair : bodyFields) {
        const QString key = pair.section(QLatin1Char('='), 0, 0);
        const QString field = pair.section(QLatin1Char('='), 1, 1);
        // Every field a body key names must be one fillDistinct wrote.
        QVERIFY2(typed.contains(field), qPrintable(field));
        QCOMPARE(QString::fromStdString(body[key.toStdString()].get<std::string>()), typed.value(field));
    }
    // Lets the request finish and its notice appear before cleanup tears the screen down.
    QVERIFY(waitForNotice());
}

void TestDocumentRequestScreens::checksStopTheRequest()
{
    // A health claim has no vehicle or policy to offer: both must be typed.
    DocumentRequestScreen *screen =
        openInNavigator([] { return new GenerateOralReminder134Screen(healthClaim(), GenerateType::reminderLetter); });
    // The health claim has no insured address, so this field starts empty and must fail its check.
    QCOMPARE(screen->text(QStringLiteral("insuredAddress")), QString());
    TestWindow::click(screen->generateButton());
    // Gives any request the click might start time to reach the backend before the count is read.
    QTest::qWait(100);
    QCOMPARE(m_backend->requestCount(), 0);
    QVERIFY(!screen->isBusy());
    for (const char *key : {"vehicleNo", "policyNumber", "insuredAddress"})
        QCOMPARE(screen->field(QString::fromUtf8(key))->shownError(), std::optional<QString>(QStringLiteral("Required")));
    // The insured name was prefilled from the claim, so its field shows no error.
    QCOMPARE(screen->field(QStringLiteral("insuredName"))->shownError(), std::nullopt);
}

void TestDocumentRequestScreens::successReturnsToClaim_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    // True where the screen reports success through a top notice; the RTI row reports through the
    // window's message bar instead.
    QTest::addColumn<bool>("topNotice");
    QTest::newRow("form 134") << QStringLiteral("form-134") << QStringLiteral("/api/generate-form-134")
                              << QStringLiteral("Form 134 application generated") << true;
    QTest::newRow("health reminder") << QStringLiteral("health reminder")
                                     << QStringLiteral("/api/generate-reminder-letter")
                                     << QStringLiteral("Reminder Letter application generated") << true;
    QTest::newRow("police") << QStringLiteral("tpp police") << QStringLiteral("/api/generate-rti-application-police")
                            << QStringLiteral("Police application generated") << false;
}

void TestDocumentRequestScreens::successReturnsToClaim()
{
    QFETCH(QString, kind);
    QFETCH(QString, path);
    QFETCH(QString, message);
    QFETCH(bool, topNotice);
    // The reply has only a message and no file_path field and still counts as success here, unlike
    // the empty file_path row in failuresKeepFields. The message shown comes from the screen's
    // spec, not from the reply.
    m_backend->onJson(QStringLiteral("POST"), path, 200, R"({"message":"Letter generated at /cases/x.docx"})");
    DocumentRequestScreen *screen = openInNavigator(makerFor(kind));
    completeFields(screen);
    TestWindow::click(screen->generateButton());
    QVERIFY(waitForNotice());
    // Success popped the screen, leaving only the blank page under it.
    QCOMPARE(m_navigator->depth(), 1);
    if (topNotice) {
        QCOMPARE(m_notices->size(), 1);
        QCOMPARE(m_notices->front().text, message);
        // A success notice uses the success colour and stays for three seconds.
        QCOMPARE(m_notices->front().color, AppColors::success());
        QCOMPARE(m_notices->front().duration, std::chrono::milliseconds(3000));
    } else {
        QVERIFY(m_notices->isEmpty());
        QCOMPARE(m_window->messageText(), message);
        QCOMPARE(m_window->messageColor(), MessageBar::colorOf(MessageKind::success));
        // The RTI success path logs the reply; initTestCase turned on debug logging so this line
        // is captured.
        QVERIFY(m_log->contains(QStringLiteral("RTI response: ")));
    }
}

void TestDocumentRequestScreens::successClearsFields()
{
    // Both routes answer with a file path only, which counts as success.
    m_backend->onJson(QStringLiteral("POST"), QStringLiteral("/api/generate-rti-application-rto"), 200,
                      R"({"file_path":"/r.docx"})");
    m_backend->onJson(QStringLiteral("POST"), QStringLiteral("/api/generate-oral-report"), 200,
                      R"({"file_path":"/o.docx"})");
    // Outside a navigator the screen stays, so what success left can be read.
    auto *rti = new TPPRTIScreen(tppClaim(), RtiType::rto);
    m_window = std::make_unique<TestWindow>(rti);
    completeFields(rti);
    // A date other than today, to show success resets it.
    rti->controller(QStringLiteral("date"))->setText(QStringLiteral("01/01/2001"));
    TestWindow::click(rti->generateButton());
    // The fields are cleared after the reply arrives, so the wait needs both the busy flag off and
    // the vehicle number emptied.
    QVERIFY(QTest::qWaitFor([rti] { return !rti->isBusy() && rti->text(QStringLiteral("vehicleNo")).isEmpty(); }));
    // After success the applicant name and the court location keep their text, the date goes back
    // to today, and the fields listed below end up empty.
    QCOMPARE(rti->text(QStringLiteral("applicantName")), QStringLiteral("Asha Rao"));
    QCOMPARE(rti->text(QStringLiteral("courtLocation")), QStringLiteral("Pune Court"));
    QCOMPARE(rti->text(QStringLiteral("date")), QStringLiteral("05/03/2026"));
    for (const char *key : {"policeStation", "applicantMobile", "pincode", "rtoName", "hospitalName"})
        QCOMPARE(rti->text(QString::fromUtf8(key)), QString());

    // Closes the first screen before the second one gets its own window.
    m_window.reset();
    auto *letter = new GenerateOralReminder134Screen(motorClaim(), GenerateType::oralReport);
    m_window = std::make_unique<TestWindow>(letter);
    completeFields(letter);
    TestWindow::click(letter->generateButton());
    // Both the screen's and the button's busy flags must drop before the values are read.
    QVERIFY(QTest::qWaitFor([letter] { return !letter->isBusy() && !letter->generateButton()->isBusy(); }));
    QVERIFY(QTest::qWaitFor([this] { return !m_notices->isEmpty(); }));
    // On the letter screen success empties every field, the prefilled ones included.
    for (const auto &[key, value] : letter->values())
        QVERIFY2(value.isEmpty(), qPrintable(key));
}

void TestDocumentRequestScreens::failuresKeepFields_data()
{
    QTest::addColumn<QString>("answer");
    // Compared with startsWith, so the network row needs only its fixed prefix.
    QTest::addColumn<QString>("message"); // the start of the notice
    // The 500 reply's body text ends up in the notice after "Status 500: ".
    QTest::newRow("server error") << QStringLiteral("500") << QStringLiteral("Error: Exception: Status 500: oops");
    // An empty file_path fails even though the message names a path.
    QTest::newRow("empty file_path") << QStringLiteral("empty")
                                     << QStringLiteral("Error: Exception: Could not extract generated file path");
    QTest::newRow("refusal with message") << QStringLiteral("refused")
                                          << QStringLiteral("Error: Exception: Claim is closed");
    QTest::newRow("time-out") << QStringLiteral("silent") << QStringLiteral("Request timed out");
    QTest::newRow("no server") << QStringLiteral("unreachable") << QStringLiteral("Network error: ");
}

void TestDocumentRequestScreens::failuresKeepFields()
{
    QFETCH(QString, answer);
    QFETCH(QString, message);
    const QString path = QStringLiteral("/api/generate-form-134");
    if (answer == QLatin1String("500"))
        m_backend->on(QStringLiteral("POST"), path, FakeBackend::Response::json(500, "oops"));
    else if (answer == QLatin1String("empty"))
        m_backend->onJson(QStringLiteral("POST"), path, 200, R"({"file_path":"","message":"saved at /x.docx"})");
    else if (answer == QLatin1String("refused"))
        m_backend->onJson(QStringLiteral("POST"), path, 200, R"({"success":false,"message":"Claim is closed"})");
    else if (answer == QLatin1String("silent")) {
        // The backend never answers, so only the screen's own time-out can end the request.
        m_backend->on(QStringLiteral("POST"), path, FakeBackend::Response::silence());
        Clock::setIntervalScaleForTesting(0.01); // 30 s become 300 ms
    } else {
        // Points the client at the refusing port, so the request fails to connect.
        Env::set(EnvFile::parse(QStringLiteral("BASE_URL=") + m_refusing.baseUrl()));
    }

    DocumentRequestScreen *screen = openInNavigator(makerFor(QStringLiteral("form-134")));
    completeFields(screen);
    // A trailing blank, so keeping the values means keeping them exactly as typed.
    screen->controller(QStringLiteral("insuredName"))->setText(QStringLiteral("Typed Name "));
    const OrderedTextMap before = screen->values();
    TestWindow::click(screen->generateButton());
    // Up to 8 s, enough for the scaled time-out and the refused connection to report.
    QVERIFY(QTest::qWaitFor([this] { return !m_notices->isEmpty(); }, 8000));
    QVERIFY2(m_notices->front().text.startsWith(message), qPrintable(m_notices->front().text));
    // Each failure uses the error colour, and the screen stays on the stack at depth 2.
    QCOMPARE(m_notices->front().color, AppColors::error());
    QCOMPARE(m_navigator->depth(), 2);
    // Nothing typed is lost, and the screen is ready for another press.
    QCOMPARE(screen->values(), before);
    QVERIFY(!screen->isBusy());
    QVERIFY(screen->generateButton()->isEnabled());
}

void TestDocumentRequestScreens::closedMidRequest()
{
    // The reply comes 400 ms late, so the screen can be closed while the request is still open.
    FakeBackend::Response slow = FakeBackend::Response::json(200, R"({"file_path":"/late.docx"})");
    slow.delay = std::chrono::milliseconds(400);
    m_backend->on(QStringLiteral("POST"), QStringLiteral("/api/generate-rti-application-police"), slow);
    // A QPointer, so the screen's deletion after the pop can be seen.
    QPointer<DocumentRequestScreen> screen = openInNavigator(makerFor(QStringLiteral("tpp police")));
    completeFields(screen);
    TestWindow::click(screen->generateButton());
    QVERIFY(m_backend->waitForRequests(1));
    // One request at a time: the busy button takes no second press.
    QVERIFY(screen->isBusy());
    QVERIFY(!screen->generateButton()->isEnabled());
    // This second press must not send a second request, which the count below confirms.
    TestWindow::click(screen->generateButton());
    // The user goes back while the backend is still working.
    QVERIFY(m_navigator->pop());
    // Twice the reply delay, so the late reply has surely arrived by the checks.
    QTest::qWait(800);
    QCOMPARE(m_backend->requestCount(), 1);
    // Popping deleted the screen, and the late reply left no notice and no message-bar text.
    QVERIFY(screen.isNull());
    QCOMPARE(m_navigator->depth(), 1);
    QVERIFY(m_notices->isEmpty());
    QCOMPARE(m_window->messageText(), QString());
}

void TestDocumentRequestScreens::datePickerStartsOnToday()
{
    DocumentRequestScreen *screen = openInNavigator(makerFor(QStringLiteral("tpp police")));
    FormTextField *firDate = screen->field(QStringLiteral("firDate"));
    QVERIFY(firDate && firDate->pickerButton());
    // The field starts with the claim's FIR date, not today.
    QCOMPARE(screen->text(QStringLiteral("firDate")), QStringLiteral("04/03/2026"));

    // Opening the picker must not change the field.
    TestWindow::click(firDate->pickerButton());
    auto *panel = m_window->waitForPanel();
    QVERIFY(panel);
    auto *calendar = panel->findChild<QCalendarWidget *>();
    // The calendar opens on today rather than on the field's date, with a fixed range and width.
    QCOMPARE(calendar->selectedDate(), kToday);
    QCOMPARE(calendar->minimumDate(), QDate(1900, 1, 1));
    QCOMPARE(calendar->maximumDate(), QDate(2200, 1, 1));
    QCOMPARE(calendar->width(), 350);
    // Cancel leaves the field with its prefilled date.
    TestWindow::click(TestWindow::button(panel, QStringLiteral("Cancel")));
    QVERIFY(m_window->waitForNoDialog());
    QCOMPARE(screen->text(QStringLiteral("firDate")), QStringLiteral("04/03/2026"));

    // An emptied date fails its check; the picked one corrects the message.
    screen->controller(QStringLiteral("firDate"))->clear();
    // The failed check stops this press before any request is sent.
    TestWindow::click(screen->generateButton());
    QCOMPARE(firDate->shownError(), std::optional<QString>(QStringLiteral("Required")));
    TestWindow::click(firDate->pickerButton());
    panel = m_window->waitForPanel();
    QVERIFY(panel);
    // OK takes the calendar's selection, today, which the field shows as day/month/year with
    // slashes and zero padding.
    TestWindow::click(TestWindow::button(panel, QStringLiteral("OK")));
    QVERIFY(m_window->waitForNoDialog());
    QCOMPARE(screen->text(QStringLiteral("firDate")), QStringLiteral("05/03/2026"));
    // Picking a valid date clears the shown error without another press, and no request has gone
    // out.
    QCOMPARE(firDate->shownError(), std::nullopt);
    QCOMPARE(m_backend->requestCount(), 0);
    // The line edit the user sees agrees with the screen's own text.
    QCOMPARE(firDate->lineEdit()->text(), QStringLiteral("05/03/2026"));
}

// Generates main, which creates the application and runs every slot; the .moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestDocumentRequestScreens)
#include "tst_document_request_screens.moc"
