/*
 * Qt Test suite for the motor claim detail page, run against a fake backend. It checks how fields
 * are shown and edited, the full-form body each field edit sends, trigger list changes, the
 * close-claim dialog's closed, refused and unknown outcomes, the screen's action row, the hospital
 * add and edit bodies, and investigator reassignment. Before each test, init() installs a fresh
 * backend, session and loader log, and the loader log's counter shows whether the page read the
 * claim again. Most tests wrap a claim with holder() and place MotorClaimDetailSections in a
 * TestWindow. They then act through the widgets and inspect the recorded requests, the message
 * bar, and the holder's claim and state.
 */
#include "data/services/debug_logging.h"
#include "data/services/auth_service.h"
#include "platform/clock.h"
#include "presentation/cubits/state_holders.h"
#include "presentation/navigation/app_scope.h"
#include "presentation/navigation/navigator.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/screens/motor/claim_detail/motor_claim_detail_sections.h"
#include "presentation/screens/motor/motor_claim_detail_screen.h"
#include "presentation/screens/reports/generate_final_report_form.h"
#include "presentation/shell/shared_layout.h"
#include "presentation/widgets/claim/claim_action_row.h"
#include "presentation/widgets/claim/claim_hospitals_panel.h"
#include "presentation/widgets/claim/claim_investigators_panel.h"
#include "presentation/widgets/claim/investigator_reassign_dialog.h"
#include "presentation/widgets/forms/searchable_dropdown.h"
#include "presentation/widgets/claim/claim_triggers_panel.h"
#include "presentation/widgets/claim/close_claim_dialog.h"
#include "presentation/widgets/claim/reassign_field_dialog.h"
#include "presentation/widgets/claim/triggers_table.h"
#include "presentation/widgets/forms/shared_form_widgets.h"
#include "presentation/widgets/claim/motor_documents_section.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/test_session.h"
#include "presentation/ui_harness.h"
#include "presentation/screens/claim_page_test_support.h"
#include "presentation/widgets/form_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

// Both sides are dumped to JSON text before comparing, so a literal, a double and a Json value all
// compare by their serialised form, and the number formatting the product writes is part of what
// is checked.
#define JCOMPARE(actual, expected) QCOMPARE(dumpJsonText(actual), dumpJsonText(Json(expected)))

using namespace claim_page_test;
using Loads = claim_page_test::LoaderLog<MotorClaim>;

namespace {
// init() installs this token with the session, and fieldEdit expects it back as "Bearer " plus the
// token in the Authorization header.
const QString kToken = QStringLiteral("tok-motor-page");
// The success body that every accepted update-form-od PUT answers with, unless a test routes
// something else.
const QByteArray kAccepted = R"({"success": true, "message": "Form updated successfully"})";

// Each value here feeds a displayRules or triggerChanges row: a short date, an impossible date,
// "N/A", an empty date, a 24-hour time, a contact with a leading zero kept as text, an integer
// loss, and trigger rows that are name-only, blank-commented, nameless or share a name.
MotorClaim sampleClaim()
{
    return MotorClaim(ODClaim::fromMap(Json::parse(R"({
        "claim_no": "OD 7&8", "claim_of": "OD", "company": "Acme", "case_type": "OD", "claim_type": "Full",
        "allocation_date": "5/3/2024", "policy_start": "31/02/2024", "policy_end": "N/A", "intimation_date": "",
        "intimation_time": "14:30", "time_of_loss": "00:05", "insured_no": 98, "vehicle_make": "Tata",
        "driver_name": "Not Confirmed", "driver_no": "0987", "estimated_loss": 12500,
        "triggers": [["Fraud", "NA"], ["Solo"], ["Blank", "  "], ["", "nameless"], ["Dup", "one"], ["Dup", "two"]],
        "insured_tab": true, "case_open": true, "case_progress": 60, "final_progress_at_close": 10
    })")));
}

// Tests read positions from this list (index 1, index 17, the last key), so they depend on the
// order in which the Json object iterates its keys.
QStringList keysOf(const Json &object)
{
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys << toQString(it.key());
    return keys;
}

// Linear search over the table's cells that gives the first cell showing the field, or -1 when no
// cell does.
int indexOfField(const ClaimFieldTable *table, const QString &field)
{
    for (int i = 0; i < table->cells().size(); ++i) {
        if (table->cells().at(i).field == field)
            return i;
    }
    return -1;
}
} // namespace

// QTest runs each private slot in turn, calling init() before each one and cleanup() after it; a
// slot with a _data twin runs once per data row.
class TestMotorClaimDetail : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The temporary directory is a member, so the harness has the same directory for the whole
        // run, and QTemporaryDir removes it when the test object is destroyed.
        ui_harness::prepare(m_dir);
        // Some checks read the product's debug lines.
        enableProductDebugLogging();
    }
    void init();
    void cleanup();

    void displayRules_data();
    void displayRules();
    void groupsAndLocks();
    void editorKinds_data();
    void editorKinds();
    void fieldEdit_data();
    void fieldEdit();
    void unreadableNumberIsRefusedInTheDialog();
    void twoQuickEditsBothStay();
    void missingTokenSendsNothing();
    void triggerChanges_data();
    void triggerChanges();
    void closeDialog_data();
    void closeDialog();
    void screenActionsAndClose();
    void investigatorSeesNoActionRow();
    void hospitalAddAndEditBodies();
    void reassignmentAndNewRowsOnThePage();

private:
    // A fresh holder for the given claim, the fixture by default, whose loader counts its runs in
    // m_loads; tests that need a closed or changed server copy set m_loads->answer first.
    std::shared_ptr<MotorCurrentClaim> holder(MotorClaim claim = sampleClaim())
    {
        return MotorCurrentClaim::create(std::move(claim), countingLoader(m_loads));
    }

    // Lives for the whole test object; ui_harness::prepare is given it once in initTestCase.
    QTemporaryDir m_dir;
    std::unique_ptr<FakeBackend> m_backend;
    // Replaced in each init(), so a test that reads loads sees only the reloads it caused.
    std::shared_ptr<Loads> m_loads;
};

void TestMotorClaimDetail::init()
{
    // The default user is a manager with a token; missingTokenSendsNothing and
    // investigatorSeesNoActionRow replace this session through AuthService afterwards.
    m_backend = test_session::claimPageWorld(
        test_session::user(QStringLiteral("manager.od"), QStringLiteral("Manager OD")), kToken);
    m_loads = std::make_shared<Loads>();
}

// Shuts down the fake backend built in init(), so routes and recorded requests never carry over to
// the next test.
void TestMotorClaimDetail::cleanup() { test_session::endClaimPageWorld(m_backend); }

void TestMotorClaimDetail::displayRules_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QColor>("color");
    // The expected colours come from the product function itself: an empty value gives the colour
    // used for missing data, and any ordinary text such as "x" gives the plain one.
    const QColor orange = MotorClaimDetailSections::fieldTextColor(QString());
    const QColor plain = MotorClaimDetailSections::fieldTextColor(QStringLiteral("x"));
    QTest::newRow("short date padded") << "allocation_date" << "05/03/2024" << plain;
    QTest::newRow("impossible date as stored") << "policy_start" << "31/02/2024" << plain;
    QTest::newRow("N/A orange") << "policy_end" << "N/A" << orange;
    QTest::newRow("empty orange") << "intimation_date" << "" << orange;
    // Traced from the fixture: intimation_time "14:30" is shown as "2:30 PM", while time_of_loss
    // "00:05" is shown exactly as stored.
    QTest::newRow("intimation time in 12 hours") << "intimation_time" << "2:30 PM" << plain;
    QTest::newRow("time of loss as stored") << "time_of_loss" << "00:05" << plain;
    QTest::newRow("not confirmed red") << "driver_name" << "Not Confirmed" << AppColors::error();
    QTest::newRow("driver contact keeps its zero") << "driver_no" << "0987" << plain;
    // The fixture stores 12500 as an integer, and the cell shows it with a fractional part as
    // "12500.0".
    QTest::newRow("amount with fraction") << "estimated_loss" << "12500.0" << plain;
    QTest::newRow("insured number") << "insured_no" << "98" << plain;
}

void TestMotorClaimDetail::displayRules()
{
    QFETCH(QString, field);
    QFETCH(QString, shown);
    QFETCH(QColor, color);
    const MotorClaim claim = sampleClaim();
    // Searches all five groups, checks only the first cell with the field and returns; the test
    // fails only if no group has the field.
    for (int group = 0; group < 5; ++group) {
        for (const ClaimFieldCell &cell : MotorClaimDetailSections::fieldCells(claim, group)) {
            if (cell.field != field)
                continue;
            QCOMPARE(cell.value, shown);
            // The colour is computed from the shown text, so "Not Confirmed" must give the error
            // colour after display formatting.
            QCOMPARE(MotorClaimDetailSections::fieldTextColor(cell.value), color);
            // The label maps back to the key the cell shows.
            QCOMPARE(MotorClaimDetailSections::fieldMapping(cell.label).value_or(QString()), field);
            return;
        }
    }
    QFAIL("no such field");
}

void TestMotorClaimDetail::groupsAndLocks()
{
    auto *sections = new MotorClaimDetailSections(holder());
    TestWindow window(scrolled(sections));
    // Cells per group, 33 in total; the list must stay in step with the number of groups the loop
    // walks.
    const QList<int> sizes{15, 6, 2, 7, 3};
    for (int group = 0; group < 5; ++group)
        QCOMPARE(sections->fieldTable(group)->cells().size(), sizes[group]);
    // Fifteen fields make five rows with four dividers; two fields one row.
    const auto dividers = [](const ClaimFieldTable *table) {
        int count = 0;
        for (const QFrame *frame : table->findChildren<QFrame *>())
            count += frame->frameShape() == QFrame::HLine ? 1 : 0;
        return count;
    };
    // Dividers sit only between rows, so a table has one fewer divider than rows.
    QCOMPARE(dividers(sections->fieldTable(0)), 4);
    QCOMPARE(dividers(sections->fieldTable(2)), 0);
    // Locked fields still get a button; its tooltip starts "Cannot edit ", and clicking it opens
    // no dialog.
    for (const char *locked : {"claim_no", "company", "case_type"}) {
        QToolButton *lock = sections->fieldTable(0)->editButtonFor(QString::fromLatin1(locked));
        QVERIFY(lock->toolTip().startsWith(QStringLiteral("Cannot edit ")));
        TestWindow::click(lock);
        // The short wait gives a queued dialog opening time to happen, so a zero dialog count is
        // meaningful.
        QTest::qWait(20);
        QCOMPARE(window.host().openDialogCount(), 0);
    }
    // The mapping is not a mechanical transform of the label: "CSM Contact" maps to csm_no, and a
    // label with no field behind it, such as "Hospital", gives no value.
    QCOMPARE(MotorClaimDetailSections::fieldMapping(QStringLiteral("IV Reg No")).value_or(QString()),
             QStringLiteral("iv_reg_no"));
    QCOMPARE(MotorClaimDetailSections::fieldMapping(QStringLiteral("CSM Contact")).value_or(QString()),
             QStringLiteral("csm_no"));
    QVERIFY(!MotorClaimDetailSections::fieldMapping(QStringLiteral("Hospital")));
    // The places other panels fill are there, and take a panel.
    QVERIFY(sections->hospitalsPlace() && sections->investigatorsPlace());
    auto *panel = new QLabel(QStringLiteral("hospitals panel"));
    // Setting the panel reparents it into the hospitals place.
    sections->setHospitalsPanel(panel);
    QCOMPARE(panel->parentWidget(), sections->hospitalsPlace());
}

void TestMotorClaimDetail::editorKinds_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("typed");
    // The JSON text convertedValue yields; an empty entry means the dialog's check and the
    // conversion both refuse the input.
    QTest::addColumn<QString>("stored"); // JSON; empty: refused
    QTest::newRow("insured number") << "Insured Number" << "number" << "9876543210" << "9876543210";
    QTest::newRow("insured number 98x") << "Insured Number" << "number" << "98x" << "";
    // An amount is stored as a double, so typing "12500" gives 12500.0, while "0987" in a text
    // field stays a string and keeps its leading zero.
    QTest::newRow("estimated loss") << "Estimated Loss" << "amount" << "12500" << "12500.0";
    QTest::newRow("estimated loss abc") << "Estimated Loss" << "amount" << "abc" << "";
    QTest::newRow("driver contact stays text") << "Driver Contact" << "text" << "0987" << R"("0987")";
}

void TestMotorClaimDetail::editorKinds()
{
    QFETCH(QString, label);
    QFETCH(QString, kind);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    // Dereferenced without a check, so every label in the data rows must map to a field.
    const QString key = *MotorClaimDetailSections::fieldMapping(label);
    QCOMPARE(MotorClaimDetailSections::editorKind(key), kind);
    // checkValue returns an error only for refused input, so having a value must line up with an
    // empty stored column.
    QCOMPARE(ReassignFieldDialog::checkValue(kind, typed).has_value(), stored.isEmpty());
    const std::optional<Json> value = MotorClaimDetailSections::convertedValue(key, typed);
    QCOMPARE(value ? dumpJsonText(*value) : QString(), stored);
}

// Four outcomes: 200 is accepted (success colour), 500 is refused (failure colour), and 204 and
// 504 are unknown (warning colour, a reload, and stale state).
void TestMotorClaimDetail::fieldEdit_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("200") << 200 << kAccepted << "Vehicle Make updated successfully!" << true;
    QTest::newRow("500") << 500 << QByteArray(R"({"detail":"down"})")
                         << R"(Failed to update Vehicle Make: Exception: Failed to update field: 500 - {"detail":"down"})"
                         << false;
    // Done or not, nobody knows (an empty answer, a gateway's 504): the
    // page reads the claim again (here the backend does not find it).
    const QString readAgainFailed = QStringLiteral(
        " The claim could not be read again; it is read again before the next change is sent. Claim: OD 7&8");
    // Even a 2xx status is unknown when the body is empty, because there is no answer to read.
    QTest::newRow("204") << 204 << QByteArray()
                         << "It is not known whether the change was saved: The server answered unexpectedly (HTTP "
                            "204, an empty answer)."
                                + readAgainFailed
                         << false;
    QTest::newRow("504") << 504 << QByteArray("<html>Gateway Time-out</html>")
                         << "It is not known whether the change was saved: The server answered with status 504."
                                + readAgainFailed
                         << false;
}

void TestMotorClaimDetail::fieldEdit()
{
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QString, message);
    QFETCH(bool, accepted);
    // Every update-form-od PUT in this test gets the row's status and body.
    m_backend->onJson("PUT", "/api/update-form-od", status, answer);
    auto current = holder();
    auto *sections = new MotorClaimDetailSections(current);
    TestWindow window(scrolled(sections));
    // vehicle_make lives in group 1, and its editor is plain text.
    TestWindow::click(sections->fieldTable(1)->editButtonFor(QStringLiteral("vehicle_make")));
    auto *dialog = window.waitForPanel<ReassignFieldDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->fieldType(), QStringLiteral("text"));
    // Selecting all first makes the typed text replace the old value instead of appending to it.
    dialog->valueField()->selectAll();
    QTest::keyClicks(dialog->valueField(), QStringLiteral("Mahindra"));
    TestWindow::click(TestWindow::button(dialog, QStringLiteral("Update")));
    // The dialog closes whatever the server answers; the outcome only shows on the message bar.
    QVERIFY(window.waitForNoDialog());
    QTRY_COMPARE(window.lastMessage(), message);
    // The unknown case is told apart by its message prefix, so the colour check covers all three
    // kinds.
    const bool unknown = message.startsWith(QStringLiteral("It is not known"));
    QCOMPARE(window.lastMessageColor(), MessageBar::colorOf(accepted  ? MessageKind::success
                                                            : unknown ? MessageKind::warning
                                                                      : MessageKind::failure));

    const QList<FakeBackend::Request> puts = m_backend->requestsTo("PUT", "/api/update-form-od");
    // Exactly one PUT in every case: neither a refusal nor an unknown outcome sends the change
    // again.
    QCOMPARE(puts.size(), 1);
    const FakeBackend::Request &request = puts.first();
    // The claim number contains "&", so this matches only if the value was encoded in the query
    // and not split into a second parameter.
    QCOMPARE(request.queryValue(QStringLiteral("form_id")).value_or(QString()), QStringLiteral("OD 7&8"));
    QCOMPARE(request.header(QStringLiteral("Authorization")).value_or(QString()), QStringLiteral("Bearer ") + kToken);
    QVERIFY(request.hasHeader(QStringLiteral("Accept")));
    // Checked on the raw text because parsing would hide the format: the untouched integer loss
    // goes out as 12500.0.
    QVERIFY(request.body.contains("\"estimated_loss\":12500.0"));
    const Json body = parseJson(request.body);
    const QStringList keys = keysOf(body);
    // The whole form is sent: 52 keys with claim_of second and vehicle_make at index 17, claim_of
    // rewritten to "MOTOR" although the fixture holds "OD", and final_progress_at_close left out
    // although the fixture has it.
    QCOMPARE(keys.size(), 52);
    QCOMPARE(keys.at(1), QStringLiteral("claim_of"));
    QCOMPARE(keys.at(17), QStringLiteral("vehicle_make"));
    JCOMPARE(body["claim_of"], "MOTOR");
    JCOMPARE(body["vehicle_make"], "Mahindra");
    QVERIFY(!body.contains("final_progress_at_close"));

    const int shownIndex = indexOfField(sections->fieldTable(1), QStringLiteral("vehicle_make"));
    if (accepted) {
        // Shown at once, then the claim is reloaded.
        QCOMPARE(sections->fieldTable(1)->shownText(shownIndex), QStringLiteral("Mahindra"));
        QTRY_COMPARE(m_loads->loads, 1);
    } else {
        // A refused or unknown edit leaves the old value on screen.
        QCOMPARE(sections->fieldTable(1)->shownText(shownIndex), QStringLiteral("Tata"));
        // The wait gives a reload time to start. Only the unknown outcome reads the claim again,
        // and since that read fails here, the holder is left stale.
        QTest::qWait(150);
        QCOMPARE(m_loads->loads, unknown ? 1 : 0);
        QCOMPARE(current->state().stale, unknown);
    }
}

// The number editor refuses "98x" in the dialog itself, so cancelling afterwards leaves no write
// and the claim's insured_no at 98.
void TestMotorClaimDetail::unreadableNumberIsRefusedInTheDialog()
{
    auto current = holder();
    auto *sections = new MotorClaimDetailSections(current);
    TestWindow window(scrolled(sections));
    TestWindow::click(sections->fieldTable(0)->editButtonFor(QStringLiteral("insured_no")));
    auto *dialog = window.waitForPanel<ReassignFieldDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->fieldType(), QStringLiteral("number"));
    dialog->valueField()->selectAll();
    QTest::keyClicks(dialog->valueField(), QStringLiteral("98x"));
    TestWindow::click(TestWindow::button(dialog, QStringLiteral("Update")));
    QCOMPARE(dialog->errorText(), std::optional<QString>(QStringLiteral("Please enter a valid number")));
    TestWindow::click(TestWindow::button(dialog, QStringLiteral("Cancel")));
    QVERIFY(window.waitForNoDialog());
    QCOMPARE(writesTo(*m_backend).size(), 0);
    QCOMPARE(current->claim().insured_no, 98);
}

void TestMotorClaimDetail::twoQuickEditsBothStay()
{
    // The queued, delayed answer is meant for the first PUT, and the plain route answers the next
    // one. This delay keeps the first edit in flight while the second starts.
    FakeBackend::Response slow = FakeBackend::Response::json(200, kAccepted);
    slow.delay = std::chrono::milliseconds(150);
    m_backend->queue("PUT", "/api/update-form-od", slow);
    m_backend->onJson("PUT", "/api/update-form-od", 200, kAccepted);
    auto current = holder();
    auto *sections = new MotorClaimDetailSections(current);
    TestWindow window(scrolled(sections));
    auto first = sections->updateField(QStringLiteral("vehicle_make"), QStringLiteral("First"));
    // Started before the first edit has an answer.
    auto second = sections->updateField(QStringLiteral("estimated_loss"), QStringLiteral("99.5"));
    QVERIFY(awaitTask(std::move(first)));
    QVERIFY(awaitTask(std::move(second)));
    const QList<FakeBackend::Request> puts = m_backend->requestsTo("PUT", "/api/update-form-od");
    QCOMPARE(puts.size(), 2);
    // The second body carries both changes, so the later edit is built on the claim with the first
    // edit applied, and the first edit is not lost.
    const Json last = parseJson(puts.at(1).body);
    JCOMPARE(last["vehicle_make"], "First");
    JCOMPARE(last["estimated_loss"], 99.5);
    QCOMPARE(current->claim().vehicle_make, QStringLiteral("First"));
}

void TestMotorClaimDetail::missingTokenSendsNothing()
{
    // Same user, but no token.
    AuthService::instance().setSessionForTesting(
        test_session::user(QStringLiteral("manager.od"), QStringLiteral("Manager OD")), std::nullopt);
    auto current = holder();
    auto *sections = new MotorClaimDetailSections(current);
    TestWindow window(scrolled(sections));
    // The field edit stops before sending and reports "Authentication required", while the trigger
    // path reports a different text.
    QVERIFY(!awaitTask(sections->updateField(QStringLiteral("vehicle_make"), QStringLiteral("X"))));
    QCOMPARE(window.lastMessage(), QStringLiteral("Authentication required"));
    QVERIFY(!awaitTask(sections->triggersPanel()->updateTriggers(QStringLiteral("add"), QStringLiteral("T"), QString())));
    QCOMPARE(window.lastMessage(), QStringLiteral("Error: Exception: Authentication token not found"));
    QCOMPARE(writesTo(*m_backend).size(), 0);
    // Nothing was written, and the claim is unchanged from the fixture.
    QCOMPARE(current->claim(), sampleClaim());
}

void TestMotorClaimDetail::triggerChanges_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("comment");
    // The row as the table showed it when the user acted; add rows leave it empty. The sent column
    // is the expected triggers JSON, and an empty sent column means no request at all.
    QTest::addColumn<QString>("drawnName");
    QTest::addColumn<QString>("drawnComment");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("message");
    // The fixture's rows as sent; blank and nameless rows are hidden in the table but still go to
    // the server untouched.
    const QString rows = R"(["Fraud","NA"],["Solo"],["Blank","  "],["","nameless"],["Dup","one"],["Dup","two"])";
    // An add with an empty comment appends the name with "NA".
    QTest::newRow("add without comment") << "add" << "Late" << "" << "" << "" << 200
                                         << "[" + rows + R"(,["Late","NA"]])" << "Trigger add successfully";
    QTest::newRow("edit of a name-only row")
        << "edit" << "Solo2" << "" << "Solo" << "NA" << 200
        << R"([["Fraud","NA"],["Solo2","NA"],["Blank","  "],["","nameless"],["Dup","one"],["Dup","two"]])"
        << "Trigger edit successfully";
    // Deleting "Dup" removes both rows with that name, although the table drew only the last one.
    QTest::newRow("delete removes every row of the name")
        << "delete" << "Dup" << "" << "Dup" << "two" << 200
        << R"([["Fraud","NA"],["Solo"],["Blank","  "],["","nameless"]])" << "Trigger delete successfully";
    // A drawn row that no longer matches the list sends nothing and shows a warning.
    QTest::newRow("edit of a trigger that has gone sends nothing")
        << "edit" << "X" << "" << "Gone" << "NA" << 200 << "" << "The list has changed; please try again.";
    // A refused add still sends the new list, but the claim keeps its six rows.
    QTest::newRow("refused") << "add" << "X" << "" << "" << "" << 500 << "[" + rows + R"(,["X","NA"]])"
                             << R"(Error: Exception: Failed to add trigger: 500 - {"detail":"no"})";
}

void TestMotorClaimDetail::triggerChanges()
{
    QFETCH(QString, action);
    QFETCH(QString, name);
    QFETCH(QString, comment);
    QFETCH(QString, drawnName);
    QFETCH(QString, drawnComment);
    QFETCH(int, status);
    QFETCH(QString, sent);
    QFETCH(QString, message);
    // The success body answers 200, and any other status gets a detail body.
    m_backend->onJson("PUT", "/api/update-form-od", status, status == 200 ? kAccepted : R"({"detail":"no"})");
    auto current = holder();
    auto *sections = new MotorClaimDetailSections(current);
    TestWindow window(scrolled(sections));
    // One entry per name, name-only and blank comments as "NA", nameless rows hidden.
    QCOMPARE(sections->triggersPanel()->table()->triggers(),
             (OrderedTextMap{{"Fraud", "NA"}, {"Solo", "NA"}, {"Blank", "NA"}, {"Dup", "two"}}));

    std::optional<std::pair<QString, QString>> drawn;
    if (!drawnName.isEmpty())
        drawn = std::make_pair(drawnName, drawnComment);
    const bool accepted = awaitTask(sections->triggersPanel()->updateTriggers(action, name, comment, drawn));
    // Counts as accepted only when the server said 200 and a request was actually sent.
    QCOMPARE(accepted, status == 200 && !sent.isEmpty());
    QTRY_COMPARE(window.lastMessage(), message);
    if (sent.isEmpty()) {
        QCOMPARE(writesTo(*m_backend).size(), 0);
        QCOMPARE(window.lastMessageColor(), MessageBar::colorOf(MessageKind::warning));
        return;
    }
    const FakeBackend::Request request = writesTo(*m_backend).last();
    // Unlike the field edit, which sends an Accept header, the trigger PUT sends none.
    QVERIFY(!request.hasHeader(QStringLiteral("Accept")));
    const Json body = parseJson(request.body);
    // The body starts with _id, claim_no and claim_of, in that order.
    QCOMPARE(keysOf(body).mid(0, 3), (QStringList{"_id", "claim_no", "claim_of"}));
    QCOMPARE(dumpJsonText(body["triggers"]), dumpJsonText(Json::parse(sent.toStdString())));
    if (accepted) {
        // After acceptance the holder's triggers equal exactly what was sent, and one reload
        // follows.
        QCOMPARE(dumpJsonText(RowCells::toJson(current->claim().triggers)), dumpJsonText(body["triggers"]));
        QTRY_COMPARE(m_loads->loads, 1);
    } else {
        QCOMPARE(current->claim().triggers.size(), 6);
        QCOMPARE(window.lastMessageColor(), MessageBar::colorOf(MessageKind::failure));
    }
    // The panel's busy flag is cleared after success and after refusal alike.
    QVERIFY(!sections->triggersPanel()->isUpdating());
}

void TestMotorClaimDetail::closeDialog_data()
{
    QTest::addColumn<QString>("comment");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    // An empty comment goes out as "N/A", and any other comment goes out verbatim, surrounding
    // spaces included.
    QTest::addColumn<QString>("sentComment");
    // "closed", "refused" or "unknown" (a 2xx answer nobody can read, a
    // gateway's 504, an answer after the deadline).
    QTest::addColumn<QString>("outcome");
    // The answer comes after the close's deadline (the backend closed the claim).
    QTest::addColumn<bool>("late");
    const QByteArray accepted = R"({"success":true})";
    QTest::newRow("empty comment is N/A") << "" << 200 << accepted << "N/A" << "closed" << false;
    QTest::newRow("comment as typed") << " late bills " << 200 << accepted << " late bills " << "closed" << false;
    QTest::newRow("refused keeps the dialog") << "x" << 404 << QByteArray(R"({"detail":"Claim not found"})") << "x"
                                              << "refused" << false;
    QTest::newRow("200 with a web page") << "x" << 200 << QByteArray("<html><body>Welcome</body></html>") << "x"
                                         << "unknown" << false;
    QTest::newRow("504 from the gateway") << "x" << 504 << QByteArray("<html>Gateway Time-out</html>") << "x"
                                          << "unknown" << false;
    QTest::newRow("success after the deadline") << "x" << 200 << accepted << "x" << "unknown" << true;
}

void TestMotorClaimDetail::closeDialog()
{
    QFETCH(QString, comment);
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QString, sentComment);
    QFETCH(QString, outcome);
    QFETCH(bool, late);
    FakeBackend::Response response = FakeBackend::Response::json(status, answer);
    // HTML answers carry a text/html content type, as a gateway page would.
    if (answer.startsWith('<'))
        response.contentType = "text/html";
    if (late) {
        // The close's deadline down to a tenth; the answer waits until it has passed.
        Clock::setIntervalScaleForTesting(0.1);
        // The held answer comes only after the scaled-down deadline has passed, so the close
        // counts as unknown even though the server says success.
        response.held = true;
    }
    m_backend->on("PUT", "/api/close-claim-od", response);
    // What the backend holds once it closed the claim.
    MotorClaim closedOnServer = sampleClaim();
    closedOnServer.case_open = false;
    closedOnServer.case_result = QStringLiteral("Sub-Standard");
    // Any reload after the close returns the closed copy, so an unknown outcome ends showing the
    // state the server holds.
    m_loads->answer = closedOnServer;
    auto current = holder();
    auto *host = new QWidget();
    TestWindow window(host);
    // Routes the dialog's close through the same queue helper the screen uses, with this test's
    // holder.
    CloseClaimDialog::CloseAction action = [current](QString comments, QString caseResult) {
        return MotorClaimDetailScreen::closeThroughQueue(current, std::move(comments), std::move(caseResult));
    };
    // The task resolves to the dialog's answer, or to no value when the dialog is cancelled.
    auto opening = CloseClaimDialog::open(host, QStringLiteral("OD 7&8"), CloseClaimRules::motor(), std::move(action));
    auto *dialog = window.waitForPanel<CloseClaimDialog>();
    QVERIFY(dialog);
    // Closing requires the claim number to be typed into the verify field.
    typeInto(dialog->verifyField(), QStringLiteral("OD 7&8"));
    QComboBox *results = dialog->resultField()->comboBox();
    const int chosen = results->findText(QStringLiteral("Sub-Standard"));
    results->setCurrentIndex(chosen);
    // setCurrentIndex does not emit activated, which Qt sends only on user interaction, so the
    // signal is emitted by hand for the dialog to take the choice.
    Q_EMIT results->activated(chosen);
    dialog->commentField()->textEdit()->setPlainText(comment);
    TestWindow::click(dialog->closeButton());
    // One close request, and later checks rely on there being no second one.
    QTRY_COMPARE(m_backend->requestsTo("PUT", "/api/close-claim-od").size(), 1);
    const FakeBackend::Request request = writesTo(*m_backend).last();
    // The comment arrives as the query value, with "N/A" standing in for an empty one.
    QCOMPARE(request.queryValue(QStringLiteral("case_close__comments")).value_or(QString()), sentComment);
    QCOMPARE(request.queryValue(QStringLiteral("case_result")).value_or(QString()), QStringLiteral("Sub-Standard"));
    QCOMPARE(request.queryValue(QStringLiteral("form_id")).value_or(QString()), QStringLiteral("OD 7&8"));
    QTRY_VERIFY_WITH_TIMEOUT(!window.shownMessages().isEmpty(), kWaitBoundMs);
    // Each bar for 4 s, green or red.
    QCOMPARE(window.lastMessageDuration(), std::chrono::milliseconds(4000));
    // Closed: the answer arrives, the bar is green, and the holder's claim is no longer open.
    if (outcome == QLatin1String("closed")) {
        const std::optional<CloseClaimDialog::Answer> answered = awaitTask(std::move(opening));
        QVERIFY(answered);
        QCOMPARE(window.lastMessage(), QStringLiteral("Claim closed successfully"));
        QCOMPARE(window.lastMessageColor(), MessageBar::colorOf(MessageKind::success));
        QVERIFY(!current->claim().case_open);
        return;
    }
    // Unknown: the page reads the claim once, is not left stale, and never suggests trying again.
    if (outcome == QLatin1String("unknown")) {
        // The claim may well be closed: nothing invites a second close, the
        // dialog goes and the page has read the claim again.
        const std::optional<CloseClaimDialog::Answer> answered = awaitTask(std::move(opening));
        QVERIFY(answered && answered->kind == CloseClaimDialog::Answer::Kind::unknown);
        QVERIFY2(window.lastMessage().startsWith(QStringLiteral("It is not known whether the claim was closed: ")),
                 qPrintable(window.lastMessage()));
        QVERIFY2(window.lastMessage().endsWith(
                     QStringLiteral("The claim was read again from the server. Claim: OD 7&8")),
                 qPrintable(window.lastMessage()));
        QCOMPARE(window.lastMessageColor(), MessageBar::colorOf(MessageKind::warning));
        QVERIFY(!window.shownMessages().join(QLatin1Char('\n')).contains(QStringLiteral("try again")));
        QCOMPARE(window.host().openDialogCount(), 0);
        QCOMPARE(m_loads->loads, 1);
        QVERIFY(!current->state().stale);
        // The next edit carries the closed state the backend holds.
        m_backend->onJson("PUT", "/api/update-form-od", 200, kAccepted);
        QVERIFY(awaitTask(MotorClaimEditor(current, ClaimLines::motor())
                              .editField(QStringLiteral("vehicle_make"), QStringLiteral("Mahindra")))
                    .isAccepted());
        const Json body = parseJson(m_backend->requestsTo("PUT", "/api/update-form-od").last().body);
        JCOMPARE(body["case_open"], false);
        JCOMPARE(body["case_result"], "Sub-Standard");
        JCOMPARE(body["vehicle_make"], "Mahindra");
        return;
    }
    // Refused: a red bar, and the claim stays open.
    QCOMPARE(window.lastMessageColor(), MessageBar::colorOf(MessageKind::failure));
    QVERIFY(window.lastMessage().startsWith(QStringLiteral("Failed to close claim. Please try again.")));
    // The dialog stays open with its entries, ready for another try.
    QTRY_VERIFY(dialog->closeButton()->isEnabled());
    QCOMPARE(window.openPanel<CloseClaimDialog>(), dialog);
    QCOMPARE(dialog->verifyText().text(), QStringLiteral("OD 7&8"));
    QVERIFY(current->claim().case_open);
    TestWindow::click(dialog->cancelButton());
    // Cancelling the dialog resolves the opening task with no value.
    QVERIFY(!awaitTask(std::move(opening)).has_value());
}

void TestMotorClaimDetail::screenActionsAndClose()
{
    // The 100 ms delay keeps the close in flight long enough to see the buttons disabled.
    FakeBackend::Response slow = FakeBackend::Response::json(200, R"({"success":true})");
    slow.delay = std::chrono::milliseconds(100);
    m_backend->on("PUT", "/api/close-claim-od", slow);
    Navigator navigator;
    StateHolders holders;
    AppScope scope(navigator, holders, {});
    auto *screen = new MotorClaimDetailScreen(scope, sampleClaim());
    // The page reads its claim again through the scope's claim store.
    AppScope::attach(screen, &scope);
    TestWindow window(screen);
    QCOMPARE(screen->frame()->title(), QStringLiteral("Claim Details - OD 7&8"));
    // The case files sit between the cards and the comments.
    QVERIFY(screen->findChild<MotorDocumentsSection *>());
    QPushButton *close = screen->closeClaimButton();
    QTRY_VERIFY(close->isVisible());
    // A manager sees six action buttons.
    QCOMPARE(screen->actionRow()->buttons().size(), 6);
    // The final report opens in the window, 80 % of its width, on the opened record.
    TestWindow::click(screen->finalReportButton());
    auto *report = window.waitForPanel<GenerateFinalReportForm>();
    QVERIFY(report);
    QCOMPARE(report->spec().claim.claimNo, QStringLiteral("OD 7&8"));
    // The report's host is 80 % of the window width, rounded with qRound.
    QCOMPARE(report->parentWidget()->width(), qRound(window.host().width() * 0.8));
    QTRY_VERIFY(!report->isLoading());
    TestWindow::click(report->closeButton());
    QVERIFY(window.waitForNoDialog());

    TestWindow::click(screen->rtiButton());
    auto *choice = window.waitForPanel<ActionDialogPanel>();
    QVERIFY(choice);
    // The RTI button opens a choice panel offering three kinds, and Escape dismisses it with no
    // request.
    QCOMPARE(choice->titleLabel()->text(), QStringLiteral("Choose the RTI type"));
    for (const char *kind : {"RTO", "Police", "Hospital"})
        QVERIFY(TestWindow::button(choice, QString::fromLatin1(kind)));
    QTest::keyClick(choice, Qt::Key_Escape);
    QVERIFY(window.waitForNoDialog());

    TestWindow::click(close);
    auto *dialog = window.waitForPanel<CloseClaimDialog>();
    QVERIFY(dialog);
    typeInto(dialog->verifyField(), QStringLiteral("OD 7&8"));
    QComboBox *results = dialog->resultField()->comboBox();
    // The first result in the list is chosen, with activated emitted by hand as in closeDialog.
    results->setCurrentIndex(0);
    Q_EMIT results->activated(0);
    TestWindow::click(dialog->closeButton());
    // While the close is on its way nothing can send it again.
    QVERIFY(!dialog->closeButton()->isEnabled());
    // Both the dialog's button and the page's close button are disabled while the close is in
    // flight.
    QVERIFY(!close->isEnabled());
    QVERIFY(window.waitForNoDialog());
    QTRY_COMPARE(window.lastMessage(), QStringLiteral("Claim closed successfully"));
    QCOMPARE(m_backend->requestsTo("PUT", "/api/close-claim-od").size(), 1);
    // The screen stays, showing the claim, and cannot close it again.
    QVERIFY(screen->isVisible());
    QVERIFY(!screen->shownClaim().case_open);
    // After the close the button stays disabled for good, since the shown claim is closed.
    QVERIFY(!close->isEnabled());

    // A later edit on the page waits for the claim read back from the
    // line's closed list, and carries what the backend holds after the close
    // (what the close wrote, the progress it froze), never a guess.
    const Json closeBody = parseJson(m_backend->requestsTo("PUT", "/api/close-claim-od").last().body);
    MotorClaim closedOnServer = sampleClaim();
    closedOnServer.case_open = false;
    closedOnServer.case_result = QStringLiteral("Payable");
    closedOnServer.case_close__comments = QStringLiteral("N/A");
    closedOnServer.case_close_date = toQString(closeBody["case_close_date"].get<std::string>());
    closedOnServer.final_progress_at_close = 75;
    // The closed claim comes back from the line's closed list as a one-element array, and the edit
    // triggers exactly one such read before its PUT.
    m_backend->onJson("GET", "/api/fetch-close-od", 200, dumpJson(Json::array({closedOnServer.toMap()})));
    m_backend->onJson("PUT", "/api/update-form-od", 200, kAccepted);
    QVERIFY(awaitTask(screen->sections()->updateField(QStringLiteral("vehicle_make"), QStringLiteral("Maruti"))));
    QCOMPARE(m_backend->requestsTo("GET", "/api/fetch-close-od").size(), 1);
    const Json edit = parseJson(m_backend->requestsTo("PUT", "/api/update-form-od").last().body);
    // Each closing field in the edit body comes from the server copy.
    JCOMPARE(edit["case_open"], false);
    JCOMPARE(edit["case_result"], "Payable");
    JCOMPARE(edit["case_close__comments"], "N/A");
    JCOMPARE(edit["case_close_date"], closeBody["case_close_date"]);
    JCOMPARE(edit["case_close_date"], "2026-03-07T14:05:09.000");
    JCOMPARE(edit["vehicle_make"], "Maruti");
    // The progress frozen at closing is the backend's.
    QCOMPARE(screen->shownClaim().final_progress_at_close, qint64(75));
}

void TestMotorClaimDetail::investigatorSeesNoActionRow()
{
    // Replaces the manager session with an investigator who still has a token.
    AuthService::instance().setSessionForTesting(
        test_session::user(QStringLiteral("investigator"), QStringLiteral("Investigator")), kToken);
    Navigator navigator;
    StateHolders holders;
    AppScope scope(navigator, holders, {});
    auto *screen = new MotorClaimDetailScreen(scope, sampleClaim());
    TestWindow window(screen);
    // The wait lets the screen settle its permissions before visibility is checked.
    QTest::qWait(100);
    QVERIFY(!screen->closeClaimButton()->isVisible());
    QVERIFY(!screen->actionRow()->allowed());
    // The investigator still sees the field sections; only the close button and the action row are
    // withheld.
    QVERIFY(screen->sections()->isVisible());
}

void TestMotorClaimDetail::hospitalAddAndEditBodies()
{
    m_backend->onJson("PUT", "/api/update-form-od", 200, kAccepted);
    MotorClaim claim = sampleClaim();
    // One stored hospital row with six cells.
    claim.hospitals = ClaimRows{Json::parse(R"(["City", "Main Road", "Pune", "01/01/2026", "10:00", "Active"])")};
    auto current = holder(claim);
    auto *sections = new MotorClaimDetailSections(current);
    TestWindow window(scrolled(sections));
    ClaimHospitalsPanel *panel = sections->hospitalsPanel();
    QCOMPARE(panel->cardCount(), 1);

    // An edit: 52 keys, the list second, the tab flags as held.
    TestWindow::click(panel->editButton(0));
    auto *edit = window.waitForPanel<EditHospitalDialog>();
    QVERIFY(edit);
    typeInto(edit->nameField(), QStringLiteral("City Care"));
    TestWindow::click(edit->addButton());
    QTRY_COMPARE(window.lastMessage(), QStringLiteral("Hospital information updated successfully!"));
    Json body = parseJson(writesTo(*m_backend).last().body);
    // An edit sends 52 keys with hospitals second, and it keeps the claim's insured_tab of true.
    QCOMPARE(body.size(), 52u);
    QCOMPARE(keysOf(body).value(1), QStringLiteral("hospitals"));
    JCOMPARE(body["hospitals"][0][0], "City Care");
    JCOMPARE(body["insured_tab"], true);
    // At least one reload follows; the later add may cause more.
    QTRY_VERIFY(m_loads->loads >= 1);

    // An add: the map form's 53 keys and "updated_at", every flag false, also in the copy.
    TestWindow::click(panel->addButton());
    auto *add = window.waitForPanel<HealthAddHospitalDialogAbove>();
    QVERIFY(add);
    typeInto(add->nameField(), QStringLiteral("Ruby"));
    typeInto(add->addressField(), QStringLiteral("Road"));
    TestWindow::click(add->addButton());
    QTRY_COMPARE(window.lastMessage(), QStringLiteral("New hospital added successfully!"));
    body = parseJson(writesTo(*m_backend).last().body);
    // An add sends 54 keys and ends with updated_at; claim_of stays "OD" instead of being
    // rewritten, and insured_tab goes out false.
    QCOMPARE(body.size(), 54u);
    QCOMPARE(keysOf(body).last(), QStringLiteral("updated_at"));
    JCOMPARE(body["claim_of"], "OD");
    JCOMPARE(body["insured_tab"], false);
    // The new row has eight cells: the typed name and address, an empty third cell, a date and
    // time from the clock, "Active", and two empty cells.
    JCOMPARE(body["hospitals"][1], Json::parse(R"(["Ruby","Road","","07/03/2026","14:05","Active","",""])"));
    QCOMPARE(panel->cardCount(), 2);
    // The holder's copy also has the flag cleared after the add.
    QVERIFY(!current->claim().insured_tab);
}

void TestMotorClaimDetail::reassignmentAndNewRowsOnThePage()
{
    // The only investigator the dropdown can offer.
    m_backend->onJson("GET", "/api/fetch-all-investigators", 200,
                      R"([{"Investigators": "Asha", "Contact": "555", "Area of Operation": "Pune"}])");
    m_backend->onJson("PUT", "/api/reassign-investigator-tab", 200, kAccepted);
    m_backend->onJson("PUT", "/api/update-form-od", 200, kAccepted);
    MotorClaim claim = sampleClaim();
    claim.investigators = ClaimRows{Json::parse(R"(["Bela", "Driver Tab", "d", "t", "active"])")};
    // After the reassignment, the reload returns the original row marked reassigned and the new
    // investigator as an active row for the same tab.
    MotorClaim after = claim;
    after.investigators = ClaimRows{Json::parse(R"(["Bela", "Driver Tab", "d", "t", "reassigned"])"),
                                    Json::parse(R"(["Asha", "Driver Tab", "d", "t", "active"])")};
    m_loads->answer = after;
    auto current = holder(claim);
    auto *sections = new MotorClaimDetailSections(current);
    TestWindow window(scrolled(sections));
    ClaimInvestigatorsPanel *panel = sections->investigatorsPanel();
    QTRY_COMPARE(panel->shownRows().value(0).value(0), QStringLiteral("Bela"));

    TestWindow::click(panel->reassignButton());
    auto *dialog = window.waitForPanel<InvestigatorReassignDialog>();
    QVERIFY(dialog);
    // Only the checked tab is reassigned.
    dialog->tabBox(QStringLiteral("Driver Tab"))->setChecked(true);
    dialog->investigatorDropdown()->choose(QStringLiteral("Asha"));
    TestWindow::click(dialog->reassignButton());
    QVERIFY(window.waitForNoDialog());
    // A field edit made now waits for the reload and carries the new rows.
    auto editing = sections->updateField(QStringLiteral("vehicle_make"), QStringLiteral("Maruti"));
    // The edit waits for the reassignment's reload, so its body has both investigator rows and not
    // the single original one.
    QVERIFY(awaitTask(std::move(editing)));
    const Json body = parseJson(writesTo(*m_backend).last().body);
    QCOMPARE(body["investigators"].size(), 2u);
    QTRY_COMPARE(window.lastMessage(), QStringLiteral("Investigator reassigned successfully!"));
    // The panel shows the new investigator first, although the reloaded list stores that row
    // second.
    QCOMPARE(panel->shownRows().value(0).value(0), QStringLiteral("Asha"));
    // The reassignment asks for the claim again in three rounds, 1.8 s in
    // all; the last round's reload ends before the page goes (a reload still
    // out at exit would keep its copy alive).
    QTest::qWait(2500);
    QTRY_VERIFY(!current->state().reloading);
    QTRY_VERIFY(!panel->isLoading());
}

QTEST_MAIN(TestMotorClaimDetail)
#include "tst_motor_claim_detail.moc"
