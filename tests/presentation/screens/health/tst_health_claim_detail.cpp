/*
 * These tests cover the health claim detail page: HealthClaimDetailSections over a shared
 * HealthCurrentClaim copy, and the field edits, list edits, hospitals, triggers, closing and
 * investigator reassignment done through it. Each test builds its holder from sampleClaim with
 * countingLoader over m_loads, so a test can count the reloads and choose what a reload returns.
 * The sections sit in a scroll area inside a TestWindow. writesTo drops GET requests, so
 * writeCount and sentBody see only the page's writes. Async page methods are awaited with
 * awaitTask, and delayed or held responses set up the order of events that each test needs.
 */
#include "data/services/auth_service.h"
#include "platform/clock.h"
#include "presentation/navigation/app_scope.h"
#include "presentation/navigation/navigator.h"
#include "presentation/cubits/state_holders.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/screens/health/claim_detail/health_claim_detail_sections.h"
#include "presentation/screens/health/health_claim_detail_screen.h"
#include "presentation/shell/shared_layout.h"
#include "presentation/widgets/claim/appointments_table.h"
#include "presentation/widgets/claim/claim_investigators_panel.h"
#include "presentation/widgets/claim/claim_triggers_panel.h"
#include "presentation/widgets/claim/investigator_reassign_dialog.h"
#include "presentation/widgets/claim/triggers_table.h"
#include "presentation/widgets/forms/searchable_dropdown.h"
#include "presentation/widgets/claim/claim_action_row.h"
#include "presentation/widgets/claim/close_claim_dialog.h"
#include "presentation/widgets/claim/health_add_hospital_dialog_above.h"
#include "presentation/widgets/forms/shared_form_widgets.h"
#include "support/test_shard.h"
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
#include <QTimer>
#include <QTest>
#include <QToolButton>

// Compares both sides as dumped JSON text, so a Json value and a literal compare alike and a
// mismatch prints as readable text.
#define JCOMPARE(actual, expected) QCOMPARE(dumpJsonText(actual), dumpJsonText(Json(expected)))

using namespace claim_page_test;
using Loads = claim_page_test::LoaderLog<HealthClaim>;

namespace {
// The session token; the reassignment test checks that it comes back as a Bearer header.
const QString kToken = QStringLiteral("tok-health-page");
// The reply the page treats as success. The "200 but success false" row shows that a 200 status
// alone is not enough.
const QByteArray kAccepted = R"({"success": true, "message": "Form updated successfully"})";

HealthClaim claimFrom(const char *json)
{
    return HealthClaim::fromMap(Json::parse(json));
}

// Each cell is chosen for an edge case: an unpadded date, an impossible date, the time "9:5", an
// insured number of 0, a second hospital with only one cell, pathology cells that are empty and
// null, one active investigator on the Hospital Tab, and an open case.
HealthClaim sampleClaim()
{
    return claimFrom(R"({
        "_id": "id-1", "claim_no": "HC/7", "claim_of": "HEALTH", "company": "Acko", "case_type": "Cashless",
        "claim_type": "Full", "allocation_date": "5/7/2023", "date_of_admission": "2023-07-05",
        "date_of_discharge": "31/02/2024", "time_of_admission": "9:5", "insured_no": 0,
        "hospitals": [["City Hospital", "Main Road", "N/A", "01/01/2026", "10:00", "Active", "", ""],
                      ["Only Name"]],
        "other_consultation": [],
        "pharmacy": [], "pharmacy_name": "", "pathology": [["Lab", "", null]],
        "investigators": [["Ravi", "Hospital Tab", "01/01/2026", "10:00", "active"]],
        "case_open": true
    })");
}

// The sample claim once its hospital tab went from Ravi to Asha.
HealthClaim reassignedToAsha()
{
    // The old row is marked "reassigned", a new active row follows it, and the tab's holder in
    // investigator_dict changes to match.
    HealthClaim after = sampleClaim();
    after.investigators = RowCells::rowsFrom(std::make_unique<Json>(Json::parse(
        R"([["Ravi","Hospital Tab","01/01/2026","10:00","reassigned"],["Asha","Hospital Tab","07/03/2026","14:05","active"]])")).get());
    after.investigator_dict = TextPairs{{QStringLiteral("Hospital Tab"), QStringLiteral("Asha")}};
    return after;
}

// Counts only the non-GET requests, so the page's fetches never count as writes.
int writeCount(const FakeBackend &backend) { return static_cast<int>(writesTo(backend).size()); }

// Body of the most recent write; callers use it only after at least one write has been sent.
Json sentBody(const FakeBackend &backend)
{
    return parseJson(writesTo(backend).last().body);
}
} // namespace

class TestHealthClaimDetail : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void shownValues_data();
    void shownValues();
    void lockedCellsOpenNothing();
    void providerListsShowNA();
    void basicFieldEdit_data();
    void basicFieldEdit();
    void listCellEdits_data();
    void listCellEdits();
    void twoQuickEditsBothStay();
    void missingTokenSendsNothing();
    void refreshedAppointmentsGoIntoTheCopy();
    void confirmedSavesOutliveTheCards();
    void hospitalDeletionShowsLoadingAndKeepsRows();
    void addHospitalGoesIntoTheCopyOnly();
    void addHospitalDialogChecksOnlyOnAdd();
    void otherConsultationAddAndDelete();
    void closeDialog_data();
    void closeDialog();
    void closeDialogValidates();
    void actionRowFollowsTheRole_data();
    void actionRowFollowsTheRole();
    void pageClosesTheClaimOnce();
    void closedClaimCannotBeClosed();
    void closeThenFieldEditCarriesTheClose();
    void triggerChanges_data();
    void triggerChanges();
    void triggerDialogs();
    void reassignThenFieldEditCarriesNewRows();
    void reassignmentOutcomeIsToldAtTheEnd_data();
    void reassignmentOutcomeIsToldAtTheEnd();
    void reassignmentOfUnknownOutcomeReadsTheRowsAgain();
    void reassignOnASecondPageWaitsForTheFirstRun();
    void reassignLocksUntilItsDialogCloses_data();
    void reassignLocksUntilItsDialogCloses();

private:
    // The default builds the copy from sampleClaim; tests that need other triggers or
    // investigators pass their own claim.
    std::shared_ptr<HealthCurrentClaim> holder(HealthClaim claim = sampleClaim());

    QTemporaryDir m_dir;
    std::unique_ptr<FakeBackend> m_backend;
    // Shared with every loader the holders create, so the count and the reload answer outlive any
    // one holder.
    std::shared_ptr<Loads> m_loads;
};

void TestHealthClaimDetail::initTestCase() { ui_harness::prepare(m_dir); }

void TestHealthClaimDetail::init()
{
    // Starts the backend and signs in a Manager Health user with kToken for every test.
    m_backend = test_session::claimPageWorld(
        test_session::user(QStringLiteral("manager.health"), QStringLiteral("Manager Health")), kToken);
    m_loads = std::make_shared<Loads>();
}

void TestHealthClaimDetail::cleanup() { test_session::endClaimPageWorld(m_backend); }

std::shared_ptr<HealthCurrentClaim> TestHealthClaimDetail::holder(HealthClaim claim)
{
    // Every holder reloads through countingLoader, so each reload increments m_loads->loads and
    // returns m_loads->answer.
    return HealthCurrentClaim::create(std::move(claim), countingLoader(m_loads));
}

// formatDate pads an unpadded day and month ("5/7/2023" becomes "05/07/2023"), keeps ISO text,
// never rolls an impossible date over, and shows blank input as "N/A". When the shown text cannot
// be parsed, datePickerStart falls back to 2026-03-07, the same date stamped on the hospital added
// in addHospitalGoesIntoTheCopyOnly.
void TestHealthClaimDetail::shownValues_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QDate>("pickerStart");
    QTest::newRow("short day and month") << "5/7/2023" << "05/07/2023" << QDate(2023, 7, 5);
    QTest::newRow("ISO stays") << "2023-07-05" << "2023-07-05" << QDate(2023, 7, 5);
    QTest::newRow("impossible date is not rolled over") << "31/02/2024" << "31/02/2024" << QDate(2026, 3, 7);
    QTest::newRow("day 32 is not rolled over") << "32/01/2024" << "32/01/2024" << QDate(2026, 3, 7);
    QTest::newRow("empty") << "" << "N/A" << QDate(2026, 3, 7);
    QTest::newRow("N/A") << "N/A" << "N/A" << QDate(2026, 3, 7);
}

void TestHealthClaimDetail::shownValues()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(QDate, pickerStart);
    QCOMPARE(HealthClaimDetailSections::formatDate(stored), shown);
    QCOMPARE(HealthClaimDetailSections::datePickerStart(shown), pickerStart);
}

void TestHealthClaimDetail::lockedCellsOpenNothing()
{
    // Group 0 holds nine cells, and group 2 shows an insured number of 0 as "N/A".
    const QList<ClaimFieldCell> basic = HealthClaimDetailSections::fieldCells(sampleClaim(), 0);
    QCOMPARE(basic.size(), 9);
    const QList<ClaimFieldCell> insured = HealthClaimDetailSections::fieldCells(sampleClaim(), 2);
    QCOMPARE(insured.at(3).value, QStringLiteral("N/A")); // insured number 0
    // "9:5" parses as 09:05. "0000" cannot be read, so the picker starts at 14:05, the time
    // stamped on a newly added hospital.
    QCOMPARE(HealthClaimDetailSections::timePickerStart(QStringLiteral("9:5")), QTime(9, 5));
    QCOMPARE(HealthClaimDetailSections::timePickerStart(QStringLiteral("0000")), QTime(14, 5));

    auto *sections = new HealthClaimDetailSections(holder());
    TestWindow window(scrolled(sections));
    ClaimFieldTable *table = sections->fieldTable(0);
    // The claim number, company and case type are locked: their buttons carry a "Cannot edit"
    // tooltip, and clicking them opens no panel.
    for (const char *locked : {"claim_no", "company", "case_type"}) {
        QToolButton *lock = table->editButtonFor(QString::fromLatin1(locked));
        QVERIFY(lock->toolTip().startsWith(QStringLiteral("Cannot edit ")));
        TestWindow::click(lock);
    }
    // Gives any panel 50 ms to open before the check that none did.
    QTest::qWait(50);
    QVERIFY(!window.openPanel());
    QCOMPARE(table->editButtonFor(QStringLiteral("claim_type"))->toolTip(), QStringLiteral("Edit Claim Type"));
    // The last row of the Insured card holds two cells.
    QCOMPARE(sections->fieldTable(2)->rowCount(), 2);
}

// Each provider list has its own empty form. An empty pharmacy list shows one italic "NA"
// placeholder row that cannot be edited, while an empty consultation list shows an empty label
// instead. Empty and null pathology cells both read "NA" but stay editable. A hospital's stored
// "N/A" is shown as plain text.
void TestHealthClaimDetail::providerListsShowNA()
{
    auto *sections = new HealthClaimDetailSections(holder());
    TestWindow window(scrolled(sections));

    ProviderListSection *pharmacy = sections->providerList(QStringLiteral("pharmacy"));
    QCOMPARE(pharmacy->shownRowCount(), 1); // the placeholder
    QCOMPARE(pharmacy->valueLabel(0, 0)->text(), QStringLiteral("NA"));
    QVERIFY(pharmacy->valueLabel(0, 0)->font().italic());
    QVERIFY(!pharmacy->editButton(0, 0)->isEnabled());

    ProviderListSection *others = sections->providerList(QStringLiteral("other_consultation"));
    QVERIFY(others->emptyLabel()->isVisible());
    QCOMPARE(others->emptyLabel()->text(), QStringLiteral("No other consultation information available"));

    ProviderListSection *pathology = sections->providerList(QStringLiteral("pathology"));
    QCOMPARE(pathology->valueLabel(0, 1)->text(), QStringLiteral("NA")); // empty text
    QCOMPARE(pathology->valueLabel(0, 2)->text(), QStringLiteral("NA")); // null
    QVERIFY(pathology->editButton(0, 1)->isEnabled());
    // editorStart keeps the list's own placeholder spelling and blanks the other one: hospitals
    // keep "N/A" and blank "NA", while pathology keeps "NA" and blanks "N/A".
    QCOMPARE(pathology->editorStart(QStringLiteral("NA")), QStringLiteral("NA"));

    ProviderListSection *hospitals = sections->providerList(QStringLiteral("hospitals"));
    QCOMPARE(hospitals->valueLabel(0, 2)->text(), QStringLiteral("N/A"));
    QVERIFY(!hospitals->valueLabel(0, 2)->font().italic());
    QCOMPARE(hospitals->editorStart(QStringLiteral("N/A")), QStringLiteral("N/A"));
    QCOMPARE(hospitals->editorStart(QStringLiteral("NA")), QString());
    QCOMPARE(pathology->editorStart(QStringLiteral("N/A")), QString());
    QCOMPARE(hospitals->deleteButton(1)->toolTip(), QStringLiteral("Delete Hospital"));
}

// Text is trimmed, and empty text is sent as "". The insured number is sent as a number, and blank
// input for it is sent as 0. Failure messages carry the status and the raw body, including the
// case of a 200 whose success flag is false.
void TestHealthClaimDetail::basicFieldEdit_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("sentJson");
    QTest::addColumn<QString>("message");
    QTest::newRow("text trimmed") << "insured_add" << "  12 Lake Road  " << 200 << R"("12 Lake Road")"
                                  << "Field updated successfully";
    QTest::newRow("empty text sent empty") << "csm_name" << "" << 200 << R"("")" << "Field updated successfully";
    QTest::newRow("insured number") << "insured_no" << "9876543210" << 200 << "9876543210"
                                    << "Field updated successfully";
    QTest::newRow("empty insured number sends 0") << "insured_no" << " " << 200 << "0"
                                                  << "Field updated successfully";
    QTest::newRow("refused") << "csm_name" << "Asha" << 500 << R"("Asha")"
                             << "Error: Exception: Failed to update field: 500 - {\"detail\":\"down\"}";
    QTest::newRow("200 but success false") << "csm_name" << "Asha" << 200 << R"("Asha")"
                                           << "Error: Exception: Failed to update field: 200 - {\"success\":false}";
}

void TestHealthClaimDetail::basicFieldEdit()
{
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QFETCH(int, status);
    QFETCH(QString, sentJson);
    QFETCH(QString, message);
    // The expected message decides the reply: kAccepted for success, a detail body for the 500,
    // and a success:false body for a 200 that is refused.
    const bool accepted = message == QLatin1String("Field updated successfully");
    QByteArray answer = accepted ? kAccepted : QByteArray(R"({"detail":"down"})");
    if (status == 200 && !accepted)
        answer = R"({"success":false})";
    m_backend->onJson("PUT", "/api/update-form-health", status, answer);

    auto current = holder();
    auto *sections = new HealthClaimDetailSections(current);
    TestWindow window(scrolled(sections));
    // csm_name lives in table group 1; the other keys in these rows live in group 2.
    const int group = key == QLatin1String("csm_name") ? 1 : 2;
    TestWindow::click(sections->fieldTable(group)->editButtonFor(key));
    auto *panel = window.waitForPanel();
    QVERIFY(panel);
    auto *field = panel->findChild<FormTextField *>();
    QVERIFY(field);
    if (key == QLatin1String("insured_add"))
        QCOMPARE(field->textEdit()->maximumHeight() > 0, true);
    typeInto(field, typed);
    TestWindow::click(TestWindow::button(panel, QStringLiteral("Save")));
    // The panel closes after Save whether the write is accepted or refused.
    QVERIFY(window.waitForNoDialog());

    QCOMPARE(m_backend->requestsTo("PUT", "/api/update-form-health").size(), 1);
    const Json body = sentBody(*m_backend);
    QCOMPARE(dumpJsonText(body[toUtf8(key)]), sentJson);
    QCOMPARE(window.lastMessage(), message);
    const std::optional<Json> held = current->claim().fieldValue(key);
    // When accepted, the copy takes the saved value at once and one reload follows. When refused,
    // the copy keeps the sample's value and no reload starts.
    if (accepted) {
        // The copy holds the saved value at once, and the page reloads.
        QCOMPARE(dumpJsonText(*held), sentJson);
        QTRY_COMPARE(m_loads->loads, 1);
    } else {
        QCOMPARE(dumpJsonText(*held), dumpJsonText(*sampleClaim().fieldValue(key)));
        // Waits 30 ms so a reload that should not happen has time to show up in the count.
        QTest::qWait(30);
        QCOMPARE(m_loads->loads, 0);
    }
}

// The second hospital holds one cell, so position 2 does not exist and the edit is refused; the
// message counts rows from 1, so row index 1 reads "Row 2". An empty pathology cell is saved as
// "NA". When the drawn row no longer sits at its index, nothing is sent and kListChanged is shown.
void TestHealthClaimDetail::listCellEdits_data()
{
    QTest::addColumn<QString>("listKey");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("moveFirst");
    QTest::addColumn<QString>("sentRow"); // empty: nothing is sent
    QTest::addColumn<QString>("refusal");
    // A row is never lengthened: an edit of a cell it does not hold is refused.
    QTest::newRow("short row is refused") << "hospitals" << 1 << 2 << "Pune" << false << ""
                                          << "Error: Exception: Row 2 holds no value at position 2";
    QTest::newRow("empty saves NA") << "pathology" << 0 << 0 << "" << false << R"(["NA","",null])" << "";
    QTest::newRow("moved row sends nothing") << "hospitals" << 1 << 0 << "X" << true << ""
                                             << HealthClaimDetailSections::kListChanged;
}

void TestHealthClaimDetail::listCellEdits()
{
    QFETCH(QString, listKey);
    QFETCH(int, row);
    QFETCH(int, position);
    QFETCH(QString, text);
    QFETCH(bool, moveFirst);
    QFETCH(QString, sentRow);
    QFETCH(QString, refusal);
    m_backend->onJson("PUT", "/api/update-form-health", 200, kAccepted);
    auto current = holder();
    auto *sections = new HealthClaimDetailSections(current);
    TestWindow window(scrolled(sections));
    // The row as drawn is passed with the edit, so the page can check that the row at that index
    // is still the same before it writes.
    const Json drawn = sections->providerList(listKey)->rows().at(row);
    if (moveFirst) // another change took the first hospital away meanwhile
        current->applyLocally([](HealthClaim &claim) { claim.hospitals.removeFirst(); });

    const bool accepted = awaitTask(sections->updateSingleField(listKey, row, position, text, drawn));
    if (sentRow.isEmpty()) {
        QVERIFY(!accepted);
        QCOMPARE(writeCount(*m_backend), 0);
        QCOMPARE(window.lastMessage(), refusal);
        if (moveFirst)
            QCOMPARE(window.lastMessageColor(), MessageBar::colorOf(MessageKind::warning));
        // Without a local move, a refused edit leaves the copy exactly as the sample.
        QVERIFY(current->claim() == sampleClaim() || moveFirst);
        return;
    }
    QVERIFY(accepted);
    const Json body = sentBody(*m_backend);
    QCOMPARE(dumpJsonText(body[toUtf8(listKey)][row]), sentRow);
    // The list is redrawn from the saved row, so it shows exactly the row that was sent.
    QCOMPARE(dumpJsonText(sections->providerList(listKey)->rows().at(row)), dumpJsonText(body[toUtf8(listKey)][row]));
}

// The first write waits 150 ms. The second edit is built after the first one has been applied to
// the copy, so its whole-record write carries both values.
void TestHealthClaimDetail::twoQuickEditsBothStay()
{
    FakeBackend::Response slow = FakeBackend::Response::json(200, kAccepted);
    slow.delay = std::chrono::milliseconds(150);
    // The queued reply answers the first PUT; later PUTs get the plain route.
    m_backend->queue("PUT", "/api/update-form-health", slow);
    m_backend->onJson("PUT", "/api/update-form-health", 200, kAccepted);
    auto current = holder();
    auto *sections = new HealthClaimDetailSections(current);
    TestWindow window(scrolled(sections));
    auto first = sections->updateBasicField(QStringLiteral("csm_name"), QStringLiteral("First"));
    auto second = sections->updateBasicField(QStringLiteral("csm_email"), QStringLiteral("second@x.in"));
    QVERIFY(awaitTask(std::move(first)));
    QVERIFY(awaitTask(std::move(second)));
    const QList<FakeBackend::Request> puts = m_backend->requestsTo("PUT", "/api/update-form-health");
    QCOMPARE(puts.size(), 2);
    const Json last = parseJson(puts.at(1).body);
    JCOMPARE(last["csm_name"], "First");
    JCOMPARE(last["csm_email"], "second@x.in");
    QCOMPARE(current->claim().csm_name, QStringLiteral("First"));
}

// With a user but no token, both an edit and a hospital deletion fail before sending, each with
// its own message prefix, and the copy stays as the sample.
void TestHealthClaimDetail::missingTokenSendsNothing()
{
    AuthService::instance().setSessionForTesting(
        test_session::user(QStringLiteral("manager.health"), QStringLiteral("Manager Health")), std::nullopt);
    auto current = holder();
    auto *sections = new HealthClaimDetailSections(current);
    TestWindow window(scrolled(sections));
    QVERIFY(!awaitTask(sections->updateBasicField(QStringLiteral("csm_name"), QStringLiteral("Asha"))));
    QCOMPARE(window.lastMessage(), QStringLiteral("Error: Exception: Authentication token not found"));
    QVERIFY(!awaitTask(sections->deleteHospital(0, current->claim().hospitals.at(0))));
    QCOMPARE(window.lastMessage(),
             QStringLiteral("Failed to delete hospital: Exception: Authentication token not found"));
    QCOMPARE(writeCount(*m_backend), 0);
    QCOMPARE(current->claim(), sampleClaim());
}

// The appointments table's signal replaces the copy's appointments.
void TestHealthClaimDetail::refreshedAppointmentsGoIntoTheCopy()
{
    m_backend->onJson("PUT", "/api/update-form-health", 200, kAccepted);
    auto current = holder();
    auto *sections = new HealthClaimDetailSections(current);
    TestWindow window(scrolled(sections));
    const ClaimRows rows{Json::parse(R"({"appointment_date": "10/03/2026", "status": "scheduled"})")};
    Q_EMIT sections->appointmentsTable()->appointmentsReplaced(rows);
    QCOMPARE(current->claim().appointments, rows);
    // A later whole-record write carries them instead of the old list.
    QVERIFY(awaitTask(sections->updateBasicField(QStringLiteral("csm_name"), QStringLiteral("Asha"))));
    JCOMPARE(sentBody(*m_backend)["appointments"], RowCells::toJson(rows));
}

// Both writes are started and then the page is left: the window and the sections go, and the test
// drops its holder reference. The writes still go out in order, the second carrying both values,
// and the copy is released afterwards without a reload.
void TestHealthClaimDetail::confirmedSavesOutliveTheCards()
{
    FakeBackend::Response slow = FakeBackend::Response::json(200, kAccepted);
    slow.delay = std::chrono::milliseconds(100);
    m_backend->on("PUT", "/api/update-form-health", slow);
    auto current = holder();
    std::weak_ptr<HealthCurrentClaim> held = current;
    {
        auto *sections = new HealthClaimDetailSections(current);
        TestWindow window(scrolled(sections));
        auto first = sections->updateBasicField(QStringLiteral("csm_name"), QStringLiteral("First"));
        auto second = sections->updateBasicField(QStringLiteral("csm_no"), QStringLiteral("98200"));
        // Connecting to qApp ties each task to the application instead of the page, so the tasks
        // keep running after the cards are destroyed.
        QCoro::connect(std::move(first), qApp, [](bool) {});
        QCoro::connect(std::move(second), qApp, [](bool) {});
        // Dropping the test's reference leaves the pending work as the copy's only owner;
        // held.expired() later shows it was released.
        current.reset();
    } // the page is left before either write has its answer
    QTRY_COMPARE(writeCount(*m_backend), 2);
    const Json last = sentBody(*m_backend);
    JCOMPARE(last["csm_name"], "First");
    JCOMPARE(last["csm_no"], "98200");
    QTRY_VERIFY(held.expired());
    QCOMPARE(m_loads->loads, 0); // no reload for a page that has gone
}

// While a deletion runs, the investigators' loading line shows and the row's delete button is
// disabled. A refused deletion keeps both rows. An accepted one removes the row, and deleting the
// same drawn row again sends nothing, because no row matches it any more.
void TestHealthClaimDetail::hospitalDeletionShowsLoadingAndKeepsRows()
{
    FakeBackend::Response slow = FakeBackend::Response::json(500, R"({"detail":"locked"})");
    slow.delay = std::chrono::milliseconds(100);
    m_backend->on("PUT", "/api/update-form-health", slow);
    auto current = holder();
    auto *sections = new HealthClaimDetailSections(current);
    TestWindow window(scrolled(sections));
    const Json drawn = current->claim().hospitals.at(0);
    auto deleting = sections->deleteHospital(0, drawn);
    // Checked right after the call, while the 100 ms delay keeps the request open.
    QVERIFY(sections->isLoadingInvestigators());
    QVERIFY(sections->investigatorsLoadingLine()->isVisible());
    QVERIFY(!sections->providerList(QStringLiteral("hospitals"))->deleteButton(0)->isEnabled());
    QVERIFY(!awaitTask(std::move(deleting)));
    QVERIFY(!sections->isLoadingInvestigators());
    QCOMPARE(current->claim().hospitals.size(), 2);
    QCOMPARE(window.lastMessage(),
             QStringLiteral("Failed to delete hospital: Exception: Failed to delete hospital: 500 - {\"detail\":\"locked\"}"));
    // The write carries the whole list without the deleted row: two hospitals minus one leaves
    // one.
    QCOMPARE(sentBody(*m_backend)["hospitals"].size(), 1u);

    m_backend->onJson("PUT", "/api/update-form-health", 200, kAccepted);
    QVERIFY(awaitTask(sections->deleteHospital(0, drawn)));
    QCOMPARE(current->claim().hospitals.size(), 1);
    QCOMPARE(window.lastMessage(), QStringLiteral("Hospital deleted successfully!"));
    // The same drawn row again: it has gone, so nothing is sent.
    const int before = writeCount(*m_backend);
    QVERIFY(!awaitTask(sections->deleteHospital(0, drawn)));
    QCOMPARE(writeCount(*m_backend), before);
}

// The name is trimmed; an empty location is stored as "" but shown as "NA". Date and time are
// stamped, the status is "Active" and two empty cells close the row. The body has no id or
// hospital_name but carries updated_at, and no reload follows. Without a token nothing is sent and
// "Authentication required" shows.
void TestHealthClaimDetail::addHospitalGoesIntoTheCopyOnly()
{
    m_backend->onJson("PUT", "/api/update-form-health", 200, kAccepted);
    auto current = holder();
    auto *sections = new HealthClaimDetailSections(current);
    TestWindow window(scrolled(sections));
    TestWindow::click(sections->addHospitalButton());
    auto *dialog = window.waitForPanel<HealthAddHospitalDialogAbove>();
    QVERIFY(dialog);
    typeInto(dialog->nameField(), QStringLiteral("  Ruby Hall "));
    dialog->addressField()->textEdit()->setPlainText(QStringLiteral("Sassoon Road"));
    TestWindow::click(dialog->addButton());
    QVERIFY(window.waitForNoDialog());
    QTRY_COMPARE(current->claim().hospitals.size(), 3);
    JCOMPARE(current->claim().hospitals.at(2),
             Json::parse(R"(["Ruby Hall","Sassoon Road","","07/03/2026","14:05","Active","",""])"));
    QCOMPARE(sections->providerList(QStringLiteral("hospitals"))->valueLabel(2, 2)->text(), QStringLiteral("NA"));
    QTRY_COMPARE(window.lastMessage(), QStringLiteral("New hospital added successfully!"));
    QVERIFY(window.lastMessageHasIcon());
    const Json body = sentBody(*m_backend);
    QVERIFY(!body.contains("id"));
    QVERIFY(!body.contains("hospital_name"));
    QVERIFY(body.contains("updated_at"));
    QCOMPARE(writesTo(*m_backend).last().header(QStringLiteral("Accept")).value_or(QString()),
             QStringLiteral("application/json"));
    // Waits 30 ms to show that no reload follows an added hospital.
    QTest::qWait(30);
    QCOMPARE(m_loads->loads, 0);

    // Without a token nothing is sent.
    AuthService::instance().setSessionForTesting(
        test_session::user(QStringLiteral("manager.health"), QStringLiteral("Manager Health")), std::nullopt);
    const int before = writeCount(*m_backend);
    QVERIFY(!awaitTask(sections->addNewHospital(Json::array({"A", "B", "C"}))));
    QCOMPARE(writeCount(*m_backend), before);
    QCOMPARE(window.lastMessage(), QStringLiteral("Authentication required"));
}

// No error shows until Add is pressed. A blank name counts as missing, the address is required and
// the location is optional. Cancel resolves the dialog to an empty optional.
void TestHealthClaimDetail::addHospitalDialogChecksOnlyOnAdd()
{
    auto *host = new QWidget();
    TestWindow window(host);
    auto asking = HealthAddHospitalDialogAbove::ask(host);
    auto *dialog = window.waitForPanel<HealthAddHospitalDialogAbove>();
    QVERIFY(dialog);
    QVERIFY(!dialog->nameField()->shownError());
    typeInto(dialog->nameField(), QStringLiteral("   "));
    TestWindow::click(dialog->addButton());
    QCOMPARE(dialog->nameField()->shownError().value_or(QString()), QStringLiteral("Hospital name is required"));
    QCOMPARE(dialog->addressField()->shownError().value_or(QString()), QStringLiteral("Hospital address is required"));
    QVERIFY(!dialog->locationField()->shownError());
    TestWindow::click(dialog->cancelButton());
    QVERIFY(!awaitTask(std::move(asking)).has_value());
}

// The panel has three fields and all are required: with two filled, Add shows a message and sends
// nothing. The added row goes out without an id. Deletion asks for confirmation, numbering from 1,
// so index 0 reads "Consultation 1". The delete sends an empty list.
void TestHealthClaimDetail::otherConsultationAddAndDelete()
{
    m_backend->onJson("PUT", "/api/update-form-health", 200, kAccepted);
    auto current = holder();
    auto *sections = new HealthClaimDetailSections(current);
    TestWindow window(scrolled(sections));

    TestWindow::click(sections->addConsultationButton());
    auto *panel = window.waitForPanel();
    QVERIFY(panel);
    const QList<FormTextField *> fields = panel->findChildren<FormTextField *>();
    QCOMPARE(fields.size(), 3);
    typeInto(fields[0], QStringLiteral("Dr. Rao"));
    typeInto(fields[1], QStringLiteral("FC Road"));
    TestWindow::click(TestWindow::button(panel, QStringLiteral("Add")));
    QCOMPARE(window.lastMessage(), QStringLiteral("Please fill all fields"));
    QCOMPARE(writeCount(*m_backend), 0);
    typeInto(fields[2], QStringLiteral("Pune"));
    TestWindow::click(TestWindow::button(panel, QStringLiteral("Add")));
    QVERIFY(window.waitForNoDialog());
    const Json body = sentBody(*m_backend);
    QVERIFY(!body.contains("id"));
    JCOMPARE(body["other_consultation"], Json::parse(R"([["Dr. Rao","FC Road","Pune"]])"));
    QCOMPARE(window.lastMessage(), QStringLiteral("other_consultation updated successfully"));
    QCOMPARE(current->claim().other_consultation.size(), 1);

    ProviderListSection *list = sections->providerList(QStringLiteral("other_consultation"));
    TestWindow::click(list->deleteButton(0));
    panel = window.waitForPanel();
    QVERIFY(panel);
    QVERIFY(panel->findChild<QLabel *>(QString(), Qt::FindChildrenRecursively));
    bool asksForOne = false;
    for (const QLabel *label : panel->findChildren<QLabel *>())
        asksForOne |= label->text() == QLatin1String("Are you sure you want to delete Consultation 1?");
    QVERIFY(asksForOne);
    TestWindow::click(TestWindow::button(panel, QStringLiteral("Delete")));
    QVERIFY(window.waitForNoDialog());
    JCOMPARE(sentBody(*m_backend)["other_consultation"], Json::array());
    QVERIFY(current->claim().other_consultation.isEmpty());
}

// The sent comments are the result alone, or the result, " // " and the comment exactly as typed:
// " late bills " becomes "Repudiation //  late bills ", with two spaces. JSON refusals append the
// server's detail or message. A web page, or an answer after the deadline, leaves the outcome
// unknown, and the claim is read again.
void TestHealthClaimDetail::closeDialog_data()
{
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("sentComments");
    // "closed", "refused" or "unknown" (closed or not, nobody knows).
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("message");
    // The answer comes after the close's deadline (the backend closed the claim).
    QTest::addColumn<bool>("late");
    // These two texts are joined to the server's words or to the reason an outcome is unknown, to
    // form the expected messages.
    const QString failed = QStringLiteral("Failed to close claim. Please check the console for details. Claim: HC/7");
    const QString readAgain = QStringLiteral(" The claim was read again from the server. Claim: HC/7");
    QTest::newRow("withdrawn, no comment") << "Withdrawn" << "" << 200 << QByteArray(R"({"success":true})")
                                           << "Withdrawn" << "closed" << "Claim closed successfully" << false;
    QTest::newRow("comment kept as typed") << "Repudiation" << " late bills " << 200
                                           << QByteArray(R"({"success":true})") << "Repudiation //  late bills "
                                           << "closed" << "Claim closed successfully" << false;
    QTest::newRow("refused with the server's words")
        << "Payable" << "" << 404 << QByteArray(R"({"detail":"Claim not found or already closed"})") << "Payable"
        << "refused" << failed + " - Claim not found or already closed" << false;
    QTest::newRow("500 is a refusal") << "Payable" << "" << 500 << QByteArray(R"({"message":"Database down"})")
                                      << "Payable" << "refused" << failed + " - Database down" << false;
    QTest::newRow("proxy page with 502 is not shown")
        << "Payable" << "" << 502 << QByteArray("<html><body>Bad Gateway</body></html>") << "Payable" << "unknown"
        << "It is not known whether the claim was closed: The server answered with status 502." + readAgain << false;
    QTest::newRow("200 that is not JSON")
        << "Payable" << "" << 200 << QByteArray("<html>ok</html>") << "Payable" << "unknown"
        << "It is not known whether the claim was closed: The server answered unexpectedly (HTTP 200, a web page "
           "instead of data)."
               + readAgain
        << false;
    QTest::newRow("success after the deadline")
        << "Payable" << "" << 200 << QByteArray(R"({"success":true})") << "Payable" << "unknown"
        << "It is not known whether the claim was closed: The server did not answer in time." + readAgain << true;
}

void TestHealthClaimDetail::closeDialog()
{
    QFETCH(QString, result);
    QFETCH(QString, comment);
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QString, sentComments);
    QFETCH(QString, outcome);
    QFETCH(QString, message);
    QFETCH(bool, late);
    // Exactly one of closed, unknown and refused holds for each row; refused is the case where
    // neither flag is set.
    const bool closed = outcome == QLatin1String("closed");
    const bool unknown = outcome == QLatin1String("unknown");
    FakeBackend::Response response = FakeBackend::Response::json(status, answer);
    // Answers that are not JSON objects are served as HTML, so the page sees a web page rather
    // than data.
    if (!answer.startsWith('{'))
        response.contentType = "text/html";
    if (late) {
        // The close's deadline down to a tenth; the answer waits until it has passed.
        Clock::setIntervalScaleForTesting(0.1);
        // The held reply stays unanswered until release, after the dialog has already given up on
        // the close.
        response.held = true;
    }
    m_backend->on("PUT", "/api/close-claim-health", response);
    // What the backend holds once it closed the claim.
    HealthClaim closedOnServer = sampleClaim();
    closedOnServer.case_open = false;
    closedOnServer.case_result = result;
    // What a reload returns: the claim as closed on the server with the chosen result.
    m_loads->answer = closedOnServer;

    auto current = holder();
    auto *host = new QWidget();
    TestWindow window(host);
    // The close goes through closeThroughQueue, so it takes its turn with the copy's other
    // changes.
    CloseClaimDialog::CloseAction action = [current](QString comments, QString caseResult) {
        return HealthClaimDetailScreen::closeThroughQueue(current, std::move(comments), std::move(caseResult));
    };
    auto opening = CloseClaimDialog::open(host, QStringLiteral("HC/7"), CloseClaimRules::health(), std::move(action));
    auto *dialog = window.waitForPanel<CloseClaimDialog>();
    QVERIFY(dialog);
    typeInto(dialog->verifyField(), QStringLiteral("HC/7"));
    QComboBox *results = dialog->resultField()->comboBox();
    const int chosen = results->findText(result);
    results->setCurrentIndex(chosen);
    // setCurrentIndex does not emit activated, which Qt emits only for user choices, so the signal
    // is sent by hand as a user pick would.
    Q_EMIT results->activated(chosen);
    dialog->commentField()->textEdit()->setPlainText(comment);
    TestWindow::click(dialog->closeButton());
    // For the late row the dialog answers while the reply is still held, because the scaled
    // deadline has passed.
    const std::optional<CloseClaimDialog::Answer> answered = awaitTask(std::move(opening));
    // Releases any held reply only after the outcome is known, so the late answer arrives after
    // the deadline.
    m_backend->release();
    QVERIFY(answered);
    QCOMPARE(answered->kind == CloseClaimDialog::Answer::Kind::closed, closed);
    QCOMPARE(answered->kind == CloseClaimDialog::Answer::Kind::unknown, unknown);
    const FakeBackend::Request request = writesTo(*m_backend).last();
    QCOMPARE(request.queryValue(QStringLiteral("case_close__comments")).value_or(QString()), sentComments);
    QCOMPARE(request.queryValue(QStringLiteral("case_result")).value_or(QString()), result);
    QCOMPARE(window.lastMessage(), message);
    QCOMPARE(window.lastMessageColor(), MessageBar::colorOf(closed    ? MessageKind::success
                                                            : unknown ? MessageKind::warning
                                                                      : MessageKind::failure));
    // Green for 4 s, red (or orange) for 5 s.
    QCOMPARE(window.lastMessageDuration(), std::chrono::milliseconds(closed ? 4000 : 5000));
    // A refusal leaves the copy open; otherwise the next edit is built from
    // what the backend holds (read again before the outcome was told, or
    // before the edit goes out after an accepted close).
    QCOMPARE(current->claim().case_open, !closed && !unknown);
    QCOMPARE(m_loads->loads, unknown ? 1 : 0);
    m_backend->onJson("PUT", "/api/update-form-health", 200, kAccepted);
    // A later edit shows what the copy believes: its case_open flag follows the outcome. After an
    // accepted close, the claim is read once before this edit goes out.
    QVERIFY(awaitTask(HealthClaimEditor(current, ClaimLines::health())
                          .editField(QStringLiteral("csm_name"), QStringLiteral("Asha")))
                .isAccepted());
    const Json body = parseJson(m_backend->requestsTo("PUT", "/api/update-form-health").last().body);
    QCOMPARE(body["case_open"].get<bool>(), !closed && !unknown);
    QCOMPARE(body["csm_name"].get<std::string>(), std::string("Asha"));
    // Refused: no reload. Closed: one reload, before this edit. Unknown: one reload, before the
    // outcome was told, and no second one for the edit.
    QCOMPARE(m_loads->loads, closed || unknown ? 1 : 0);
}

// An empty submit shows both errors. The claim number must match exactly: a trailing space or
// lowercase letters are refused. The close action is never called, and Cancel resolves to an empty
// optional.
void TestHealthClaimDetail::closeDialogValidates()
{
    auto *host = new QWidget();
    TestWindow window(host);
    int sends = 0;
    // Counts the calls, so the test can show that failed checks never reach the action.
    CloseClaimDialog::CloseAction action = [&sends](QString, QString) -> QCoro::Task<CloseClaimDialog::Answer> {
        ++sends;
        co_return CloseClaimDialog::Answer{CloseClaimDialog::Answer::Kind::closed, {}, {}};
    };
    auto opening = CloseClaimDialog::open(host, QStringLiteral("HC/7"), CloseClaimRules::health(), std::move(action));
    auto *dialog = window.waitForPanel<CloseClaimDialog>();
    QVERIFY(dialog);
    TestWindow::click(dialog->closeButton());
    QCOMPARE(dialog->verifyField()->shownError().value_or(QString()), QStringLiteral("Enter claim number"));
    QCOMPARE(dialog->resultField()->shownError().value_or(QString()), QStringLiteral("Select case result"));
    for (const QString &typed : {QStringLiteral("HC/7 "), QStringLiteral("hc/7")}) {
        typeInto(dialog->verifyField(), typed);
        TestWindow::click(dialog->closeButton());
        QCOMPARE(dialog->verifyField()->shownError().value_or(QString()), QStringLiteral("Claim number does not match"));
    }
    QCOMPARE(sends, 0);
    TestWindow::click(dialog->cancelButton());
    QVERIFY(!awaitTask(std::move(opening)).has_value());
}

// Role matching ignores case: "ADMIN" shows the row, while Investigator and Employee hide it.
void TestHealthClaimDetail::actionRowFollowsTheRole_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("shown");
    QTest::newRow("manager health") << "Manager Health" << true;
    QTest::newRow("admin in capitals") << "ADMIN" << true;
    QTest::newRow("investigator") << "Investigator" << false;
    QTest::newRow("employee") << "Employee" << false;
}

void TestHealthClaimDetail::actionRowFollowsTheRole()
{
    QFETCH(QString, role);
    QFETCH(bool, shown);
    AuthService::instance().setSessionForTesting(test_session::user(QStringLiteral("someone"), role), kToken);
    auto *close = new QPushButton(QStringLiteral("Close Claim"));
    auto *row = new ClaimActionRow({close});
    TestWindow window(row);
    // Gives the row 50 ms to apply the session's role before visibility is checked.
    QTest::qWait(50);
    QCOMPARE(close->isVisible(), shown);
    QCOMPARE(row->allowed(), shown);
}

// The whole screen runs with its own Navigator, StateHolders and AppScope. While the 100 ms close
// is out, both the dialog's button and the page's button are disabled. Exactly one close request
// goes out, its body is the copy's full map, and the button stays disabled once the claim is
// closed.
void TestHealthClaimDetail::pageClosesTheClaimOnce()
{
    m_backend->onJson("GET", "/api/fetch-all-investigators", 200, "[]");
    FakeBackend::Response slow = FakeBackend::Response::json(200, R"({"success":true})");
    slow.delay = std::chrono::milliseconds(100);
    m_backend->on("PUT", "/api/close-claim-health", slow);
    Navigator navigator;
    StateHolders holders;
    AppScope scope(navigator, holders, {});
    auto *screen = new HealthClaimDetailScreen(scope, sampleClaim());
    TestWindow window(screen);
    QPushButton *close = screen->closeClaimButton();
    QTRY_VERIFY(close->isVisible());
    QVERIFY(close->isEnabled());
    TestWindow::click(close);
    auto *dialog = window.waitForPanel<CloseClaimDialog>();
    QVERIFY(dialog);
    typeInto(dialog->verifyField(), QStringLiteral("HC/7"));
    QComboBox *results = dialog->resultField()->comboBox();
    results->setCurrentIndex(0);
    Q_EMIT results->activated(0);
    TestWindow::click(dialog->closeButton());
    // While the close is on its way nothing can send it again.
    QVERIFY(!dialog->closeButton()->isEnabled());
    QVERIFY(!close->isEnabled());
    QVERIFY(window.waitForNoDialog());
    QTRY_COMPARE(window.lastMessage(), QStringLiteral("Claim closed successfully"));
    QCOMPARE(m_backend->requestsTo("PUT", "/api/close-claim-health").size(), 1);
    // The body is the copy's map form; the copy is closed now.
    const Json body = sentBody(*m_backend);
    // The body holds one entry per key in HealthClaim::mapKeys, so it is the copy's full map
    // rather than a subset.
    QCOMPARE(body.size(), static_cast<std::size_t>(HealthClaim::mapKeys().size()));
    JCOMPARE(body["claim_no"], "HC/7");
    QVERIFY(!screen->shownClaim().case_open);
    QVERIFY(!close->isEnabled());
}

// An already closed claim shows the close button disabled, leaves the reminder letter available
// and titles the frame with the claim number.
void TestHealthClaimDetail::closedClaimCannotBeClosed()
{
    m_backend->onJson("GET", "/api/fetch-all-investigators", 200, "[]");
    HealthClaim closed = sampleClaim();
    closed.case_open = false;
    Navigator navigator;
    StateHolders holders;
    AppScope scope(navigator, holders, {});
    auto *screen = new HealthClaimDetailScreen(scope, closed);
    TestWindow window(screen);
    QTRY_VERIFY(screen->closeClaimButton()->isVisible());
    QVERIFY(!screen->closeClaimButton()->isEnabled());
    QVERIFY(screen->reminderLetterButton()->isEnabled());
    QCOMPARE(screen->frame()->title(), QStringLiteral("Claim Details - HC/7"));
}

// The backend stamps a health claim's close date itself: the page reads the
// closed claim again before its next whole-record write, so the write
// carries the close as the backend holds it.
void TestHealthClaimDetail::closeThenFieldEditCarriesTheClose()
{
    // The page's side requests get empty answers, so no fetch during the flow fails.
    m_backend->onJson("GET", "/api/fetch-all-investigators", 200, "[]");
    m_backend->onJson("PUT", "/api/close-claim-health", 200, R"({"success":true})");
    m_backend->onJson("PUT", "/api/update-form-health", 200, kAccepted);
    for (const char *open : {"/api/fetch-open-health", "/api/fetch-open-od", "/api/fetch-open-mact"})
        m_backend->onJson("GET", QString::fromLatin1(open), 200, "[]");
    // The server's copy after the close carries a close date and a final progress value that the
    // page does not compute itself.
    Json closed = sampleClaim().toMap();
    closed["case_open"] = false;
    closed["case_result"] = "Withdrawn";
    closed["case_close__comments"] = "Withdrawn";
    closed["case_close_date"] = "07/03/2026";
    closed["final_progress_at_close"] = 55;
    m_backend->onJson("GET", "/api/fetch-close-health", 200, dumpJson(Json::array({closed})));

    auto *navigator = new Navigator();
    StateHolders holders;
    AppScope scope(*navigator, holders, [](auto) {});
    // Attaching the scope lets the screen pushed below work within this test's scope.
    AppScope::attach(navigator, &scope);
    TestWindow window(navigator);
    auto *screen = new HealthClaimDetailScreen(scope, sampleClaim());
    navigator->push(screen);
    QPushButton *close = screen->closeClaimButton();
    QTRY_VERIFY(close->isVisible());
    TestWindow::click(close);
    auto *dialog = window.waitForPanel<CloseClaimDialog>();
    QVERIFY(dialog);
    typeInto(dialog->verifyField(), QStringLiteral("HC/7"));
    QComboBox *results = dialog->resultField()->comboBox();
    const int chosen = results->findText(QStringLiteral("Withdrawn"));
    results->setCurrentIndex(chosen);
    Q_EMIT results->activated(chosen);
    TestWindow::click(dialog->closeButton());
    QVERIFY(window.waitForNoDialog());
    QTRY_COMPARE(window.lastMessage(), QStringLiteral("Claim closed successfully"));
    QVERIFY(!screen->shownClaim().case_open);

    QVERIFY(awaitTask(screen->sections()->updateBasicField(QStringLiteral("csm_name"), QStringLiteral("Asha"))));
    const Json body = sentBody(*m_backend);
    JCOMPARE(body["csm_name"], "Asha");
    JCOMPARE(body["case_open"], false);
    JCOMPARE(body["case_result"], "Withdrawn");
    JCOMPARE(body["case_close__comments"], "Withdrawn");
    JCOMPARE(body["case_close_date"], "07/03/2026");
    JCOMPARE(body["final_progress_at_close"], 55);
    // The closed claim is read exactly once, before the edit, not again for each write.
    QCOMPARE(m_backend->requestsTo("GET", "/api/fetch-close-health").size(), 1);
    // The page's reload after the edit ends before the page goes.
    QTRY_VERIFY(!screen->currentClaim()->state().reloading);
}

// Two rows with one name show once, in the first row's place, with the later row's comment. Add
// appends a row even when the name exists, with an empty comment saved as "NA", and keeps the
// one-cell row as it is. Edit changes only the name's first row. Delete removes every row with
// that name. A drawn trigger that has gone or changed sends nothing.
void TestHealthClaimDetail::triggerChanges_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("drawnName");
    QTest::addColumn<QString>("drawnComment");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("sent"); // the "triggers" sent; empty: nothing sent
    QTest::addColumn<QString>("message");

    QTest::newRow("add keeps the one-cell row, empty comment as NA")
        << "add" << "Fraud" << "" << "" << "" << 200
        << R"([["Fraud","NA"],["Solo"],["Dup","one"],["Dup","two"],["Fraud","NA"]])" << "Trigger added successfully";
    QTest::newRow("edit of a repeated name changes its first row only")
        << "edit" << "Dup2" << "c" << "Dup" << "two" << 200
        << R"([["Fraud","NA"],["Solo"],["Dup2","c"],["Dup","two"]])" << "Trigger edited successfully";
    QTest::newRow("delete removes every row of the name")
        << "delete" << "Dup" << "" << "Dup" << "two" << 200 << R"([["Fraud","NA"],["Solo"]])"
        << "Trigger deleteed successfully";
    QTest::newRow("edit of a trigger that has gone sends nothing")
        << "edit" << "Gone2" << "" << "Gone" << "x" << 200 << "" << "The list has changed; please try again.";
    QTest::newRow("edit of a trigger whose comment changed sends nothing")
        << "edit" << "Fraud" << "new" << "Fraud" << "old" << 200 << "" << "The list has changed; please try again.";
    QTest::newRow("refused")
        << "add" << "X" << "y" << "" << "" << 500 << R"([["Fraud","NA"],["Solo"],["Dup","one"],["Dup","two"],["X","y"]])"
        << R"(Error: Exception: Failed to add trigger: 500 - {"detail":"no"})";
}

void TestHealthClaimDetail::triggerChanges()
{
    QFETCH(QString, action);
    QFETCH(QString, name);
    QFETCH(QString, comment);
    QFETCH(QString, drawnName);
    QFETCH(QString, drawnComment);
    QFETCH(int, status);
    QFETCH(QString, sent);
    QFETCH(QString, message);
    // A refused write gets a 500 with a detail body, which the failure message repeats.
    m_backend->onJson("PUT", "/api/update-form-health", status, status == 200 ? kAccepted : R"({"detail":"no"})");
    HealthClaim claim = sampleClaim();
    claim.triggers = RowCells::rowsFrom(std::make_unique<Json>(Json::parse(
        R"([["Fraud","NA"],["Solo"],["Dup","one"],["Dup","two"]])")).get());
    auto current = holder(claim);
    auto *sections = new HealthClaimDetailSections(current);
    TestWindow window(scrolled(sections));
    // Two rows of one name show once, at the first place, with the later comment.
    QCOMPARE(sections->triggersTable()->triggers(),
             (OrderedTextMap{{"Fraud", "NA"}, {"Dup", "two"}}));

    // Add passes no drawn trigger; edit and delete pass the name and comment the table showed.
    std::optional<std::pair<QString, QString>> drawn;
    if (!drawnName.isEmpty())
        drawn = std::make_pair(drawnName, drawnComment);
    const bool accepted = awaitTask(sections->triggersPanel()->updateTriggers(action, name, comment, drawn));
    // Accepted only on a 200 that was not stopped by the list check.
    QCOMPARE(accepted, status == 200 && !message.startsWith(QLatin1String("The list")));
    QCOMPARE(window.lastMessage(), message);
    if (sent.isEmpty()) {
        QCOMPARE(writeCount(*m_backend), 0);
        QCOMPARE(window.lastMessageColor(), MessageBar::colorOf(MessageKind::warning));
        // When nothing is sent, the copy is not changed locally; the page reloads to show the list
        // as it is.
        QTRY_COMPARE(m_loads->loads, 1); // the page is reloaded to show the list as it is
        return;
    }
    const Json body = sentBody(*m_backend);
    QCOMPARE(dumpJsonText(body["triggers"]), dumpJsonText(Json::parse(sent.toStdString())));
    // The write identifies the claim by its claim number in "id".
    JCOMPARE(body["id"], "HC/7");
    if (accepted) {
        // The copy shows the change at once, before any reload.
        QCOMPARE(dumpJsonText(RowCells::toJson(current->claim().triggers)), dumpJsonText(body["triggers"]));
        QTRY_COMPARE(m_loads->loads, 1);
    } else {
        // A refused write leaves all four trigger rows in the copy, and the panel is no longer
        // updating.
        QCOMPARE(current->claim().triggers.size(), 4);
        QCOMPARE(window.lastMessageColor(), MessageBar::colorOf(MessageKind::failure));
    }
    QVERIFY(!sections->triggersPanel()->isUpdating());
}

// Cancel on an untouched dialog closes it at once, and a blank name is refused with a message. Esc
// over typed text asks whether to discard, and "Keep Editing" keeps the text. The 300 ms write
// keeps the panel busy long enough to see the table's controls hidden.
void TestHealthClaimDetail::triggerDialogs()
{
    FakeBackend::Response slow = FakeBackend::Response::json(200, kAccepted);
    slow.delay = std::chrono::milliseconds(300);
    m_backend->on("PUT", "/api/update-form-health", slow);
    auto current = holder();
    auto *sections = new HealthClaimDetailSections(current);
    TestWindow window(scrolled(sections));
    TriggersTable *table = sections->triggersTable();

    // Untouched: Cancel closes at once.
    TestWindow::click(table->addButton());
    ActionDialogPanel *dialog = window.waitForPanel<ActionDialogPanel>();
    QVERIFY(dialog);
    QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Add New Trigger"));
    TestWindow::click(TestWindow::button(dialog, QStringLiteral("Cancel")));
    QVERIFY(window.waitForNoDialog());

    // Typed text: Esc asks first; "Keep Editing" keeps it.
    TestWindow::click(table->addButton());
    dialog = window.waitForPanel<ActionDialogPanel>();
    auto *nameField = dialog->findChild<FormTextField *>(QStringLiteral("triggerName"));
    QVERIFY(nameField && dialog->findChild<FormTextField *>(QStringLiteral("triggerComment")));
    typeInto(nameField, QStringLiteral("   "));
    TestWindow::click(TestWindow::button(dialog, QStringLiteral("Add")));
    QCOMPARE(window.lastMessage(), QStringLiteral("Trigger name is required"));
    typeInto(nameField, QStringLiteral("  Late intimation "));
    QTest::keyClick(nameField->lineEdit(), Qt::Key_Escape);
    // Two dialogs are open at this point: the add dialog and the question above it.
    QTRY_COMPARE(window.host().openDialogCount(), 2);
    ActionDialogPanel *question = window.openPanel<ActionDialogPanel>();
    QCOMPARE(question->titleLabel()->text(), QStringLiteral("Discard changes?"));
    TestWindow::click(TestWindow::button(question, QStringLiteral("Keep Editing")));
    QTRY_COMPARE(window.host().openDialogCount(), 1);

    TestWindow::click(TestWindow::button(dialog, QStringLiteral("Add")));
    QVERIFY(window.waitForNoDialog());
    // While the change runs the table offers no controls and the busy line shows.
    QTRY_VERIFY(sections->triggersPanel()->isUpdating());
    QVERIFY(sections->triggersPanel()->busyLine()->isVisible());
    QVERIFY(!table->refreshButton()->isVisible());
    QVERIFY(!table->addButton()->isVisible());
    QTRY_VERIFY(!sections->triggersPanel()->isUpdating());
    QVERIFY(table->addButton()->isVisible());
    // The sample has no triggers, so the list sent holds only the new one: name trimmed, empty
    // comment as "NA".
    QCOMPARE(dumpJsonText(sentBody(*m_backend)["triggers"]), QStringLiteral(R"([["Late intimation","NA"]])"));
    QTRY_COMPARE(window.lastMessage(), QStringLiteral("Trigger added successfully"));

    // The table's own refresh reloads the page.
    const int loads = m_loads->loads;
    TestWindow::click(table->refreshButton());
    QTRY_COMPARE(window.lastMessage(), QStringLiteral("Triggers refreshed successfully"));
    QTRY_VERIFY(m_loads->loads > loads);
}

// The reassign reply waits 200 ms, and the reload returns the claim with the new holder. An edit
// started during the run waits for the reload and goes out with both investigator rows. The
// reassign query encodes the claim number and the tab name, and carries the Bearer token.
void TestHealthClaimDetail::reassignThenFieldEditCarriesNewRows()
{
    m_backend->onJson("GET", "/api/fetch-all-investigators", 200,
                      R"([{"Investigators":"Asha","Contact":"555","Area of Operation":"Pune"}])");
    FakeBackend::Response slow = FakeBackend::Response::json(200, kAccepted);
    slow.delay = std::chrono::milliseconds(200);
    m_backend->on("PUT", "/api/reassign-investigator-tab", slow);
    m_backend->onJson("PUT", "/api/update-form-health", 200, kAccepted);
    // The claim as the backend holds it after the reassignment.
    m_loads->answer = reassignedToAsha();
    auto current = holder();
    auto *sections = new HealthClaimDetailSections(current);
    TestWindow window(scrolled(sections));
    ClaimInvestigatorsPanel *panel = sections->investigatorsPanel();

    TestWindow::click(panel->reassignButton());
    auto *dialog = window.waitForPanel<HealthReassignInvestigatorDialog>();
    QVERIFY(dialog);
    dialog->tabBox(QStringLiteral("Hospital Tab"))->setChecked(true);
    // The dropdown's choice is the new holder of the tab; the old holder comes from the copy's
    // rows.
    dialog->investigatorDropdown()->choose(QStringLiteral("Asha"));
    TestWindow::click(dialog->reassignButton());
    QVERIFY(m_backend->waitForRequests(3)); // two record fetches, the reassign
    // The button stays disabled while the run is out.
    QVERIFY(!panel->reassignButton()->isEnabled());
    // An edit made meanwhile goes out after the reload, with the new rows.
    auto editing = sections->updateBasicField(QStringLiteral("csm_name"), QStringLiteral("Meera"));
    QVERIFY(awaitTask(std::move(editing)));
    QVERIFY(window.waitForNoDialog());
    QVERIFY(panel->reassignButton()->isEnabled());

    const QList<FakeBackend::Request> writes = writesTo(*m_backend);
    QCOMPARE(writes.size(), 2);
    QCOMPARE(writes.at(0).path, QStringLiteral("/api/reassign-investigator-tab"));
    QCOMPARE(writes.at(0).rawQuery, QStringLiteral("form_id=HC%2F7&old_investigator=Ravi&new_investigator=Asha"
                                                   "&tab_name=Hospital+Tab&case_of=HEALTH&changed_by=Admin"));
    QCOMPARE(writes.at(0).header(QStringLiteral("Authorization")), std::optional<QString>(QStringLiteral("Bearer ") + kToken));
    const Json body = parseJson(writes.at(1).body);
    QVERIFY2(body["investigators"].size() == 2u, qPrintable(dumpJsonText(body)));
    JCOMPARE(body["investigators"][1][0], "Asha");
    JCOMPARE(body["csm_name"], "Meera");
    QVERIFY(m_loads->loads >= 1);
    // The panel shows the new holder from the reloaded copy, without fetching again.
    QCOMPARE(panel->shownRows(), (QList<QStringList>{{"Asha", "555", "Pune", "Hospital Tab"}}));
    // Two fetches of the investigator list in all: the list carries the contact and area shown in
    // the panel's rows.
    QCOMPARE(m_backend->requestsTo("GET", "/api/fetch-all-investigators").size(), 2);
    QTRY_VERIFY(!current->state().reloading); // the reload the run started has ended
}

void TestHealthClaimDetail::reassignmentOutcomeIsToldAtTheEnd_data()
{
    // Row one: the first tab has no holder, so it is assigned, and the second tab already has the
    // chosen investigator, so the run stops there. Row two: a refused assignment, then a
    // successful reassignment. Row three: the unknown outcome is the only message. m_loads->answer
    // stays empty, so the reload finds nothing.
    QTest::addColumn<QStringList>("tabs"); // in ticking order
    QTest::addColumn<QString>("investigator");
    QTest::addColumn<int>("assignStatus");
    QTest::addColumn<QStringList>("seen"); // the bars in the order they show
    const QString done = QStringLiteral("Investigator reassigned successfully!");
    QTest::newRow("a tab taken, then the same investigator stops the run")
        << QStringList{"Insured Tab", "Hospital Tab"} << "Ravi" << 200
        << QStringList{"Ravi is already assigned to Hospital Tab", done};
    QTest::newRow("a refused tab, then a taken one")
        << QStringList{"Insured Tab", "Hospital Tab"} << "Asha" << 500
        << QStringList{"Error reassigning investigator: Exception: Failed to assign investigator: 500 - boom", done};
    // Whatever else was taken, the tab nobody knows about has the last word,
    // once the claim has been read again (here the backend does not find it).
    QTest::newRow("a tab of unknown outcome, then a taken one")
        << QStringList{"Insured Tab", "Hospital Tab"} << "Asha" << 504
        << QStringList{"It is not known whether the investigator was assigned: boom. The claim could not be read "
                       "again; it is read again before the next change is sent. Claim: HC/7"};
}

void TestHealthClaimDetail::reassignmentOutcomeIsToldAtTheEnd()
{
    QFETCH(QStringList, tabs);
    QFETCH(QString, investigator);
    QFETCH(int, assignStatus);
    QFETCH(QStringList, seen);
    // Every investigator ticked below is on the list, so the dialog can offer both.
    m_backend->onJson("GET", "/api/fetch-all-investigators", 200,
                      R"([{"Investigators":"Ravi"},{"Investigators":"Asha"}])");
    // The assignment route answers with the given status. Refusals get a bare body, which the
    // messages quote.
    m_backend->onJson("PUT", "/api/assign-investigator-to-tab", assignStatus,
                      assignStatus == 200 ? kAccepted : QByteArray("boom"));
    m_backend->onJson("PUT", "/api/reassign-investigator-tab", 200, kAccepted);
    auto *sections = new HealthClaimDetailSections(holder());
    TestWindow window(scrolled(sections));

    // What the user can read: each bar that stays long enough to be seen.
    QStringList shown;
    // Samples the bar every 10 ms and records each new non-empty text once. A bar that shows for
    // less than a sample can go unrecorded, which is why the rows list only lasting messages.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &window.host(), [&shown, &window] {
        const QString text = window.messageText();
        if (!text.isEmpty() && (shown.isEmpty() || shown.last() != text))
            shown << text;
    });
    watch.start(10);

    TestWindow::click(sections->investigatorsPanel()->reassignButton());
    auto *dialog = window.waitForPanel<HealthReassignInvestigatorDialog>();
    QVERIFY(dialog);
    for (const QString &tab : std::as_const(tabs))
        dialog->tabBox(tab)->setChecked(true);
    dialog->investigatorDropdown()->choose(investigator);
    TestWindow::click(dialog->reassignButton());
    QVERIFY(window.waitForNoDialog());
    // Ten-second timeouts leave room for each message's display time before the next one shows.
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), seen.size(), 10000);
    // Nothing replaces the last one.
    QTRY_VERIFY_WITH_TIMEOUT(window.messageText().isEmpty(), 10000);
    QCOMPARE(shown, seen);
}

// A gateway's 504 may hide a done assignment: the run is told once the
// claim has been read again, and the next run decides assign or reassign
// from the rows read again, never from those the first one started on.
void TestHealthClaimDetail::reassignmentOfUnknownOutcomeReadsTheRowsAgain()
{
    m_backend->onJson("GET", "/api/fetch-all-investigators", 200,
                      R"([{"Investigators":"Ravi"},{"Investigators":"Asha"}])");
    FakeBackend::Response gateway = FakeBackend::Response::json(504, "<html>Gateway Time-out</html>");
    gateway.contentType = "text/html";
    m_backend->on("PUT", "/api/assign-investigator-to-tab", gateway);
    m_backend->onJson("PUT", "/api/reassign-investigator-tab", 200, kAccepted);
    // The backend did assign Asha.
    HealthClaim after = sampleClaim();
    after.investigators = RowCells::rowsFrom(std::make_unique<Json>(Json::parse(
        R"([["Ravi","Hospital Tab","01/01/2026","10:00","active"],["Asha","Insured Tab","07/03/2026","14:05","active"]])")).get());
    // The reload returns the claim with the first run's investigator on the Insured Tab, as if the
    // assignment had been done.
    m_loads->answer = after;
    auto current = holder();
    auto *sections = new HealthClaimDetailSections(current);
    TestWindow window(scrolled(sections));
    ClaimInvestigatorsPanel *panel = sections->investigatorsPanel();
    // QVERIFY inside the lambda returns from the lambda only, not from the test.
    const auto run = [&window, panel](const QString &investigator) {
        TestWindow::click(panel->reassignButton());
        auto *dialog = window.waitForPanel<HealthReassignInvestigatorDialog>();
        QVERIFY(dialog);
        dialog->tabBox(QStringLiteral("Insured Tab"))->setChecked(true);
        dialog->investigatorDropdown()->choose(investigator);
        TestWindow::click(dialog->reassignButton());
        QVERIFY(window.waitForNoDialog());
    };
    run(QStringLiteral("Asha"));
    QTRY_COMPARE(window.lastMessage(),
                 QStringLiteral("It is not known whether the investigator was assigned: The server answered with "
                                "status 504. The claim was read again from the server. Claim: HC/7"));
    QCOMPARE(window.lastMessageColor(), MessageBar::colorOf(MessageKind::warning));
    QCOMPARE(m_loads->loads, 1);
    // Not stale, because the reload succeeded and the copy matches the server again.
    QVERIFY(!current->state().stale);
    QTRY_VERIFY(panel->reassignButton()->isEnabled());

    run(QStringLiteral("Ravi"));
    QTRY_COMPARE(window.lastMessage(), QStringLiteral("Investigator reassigned successfully!"));
    const QList<FakeBackend::Request> writes = writesTo(*m_backend);
    QCOMPARE(writes.size(), 2);
    // An assignment names one investigator and uses assigned_by; a reassignment names the old and
    // the new holder and uses changed_by.
    QCOMPARE(writes.at(0).rawQuery, QStringLiteral("form_id=HC%2F7&investigator_name=Asha&tab_name=Insured+Tab"
                                                   "&case_of=HEALTH&assigned_by=Admin"));
    // Asha holds the tab now: the second run reassigns it from her.
    QCOMPARE(writes.at(1).path, QStringLiteral("/api/reassign-investigator-tab"));
    QCOMPARE(writes.at(1).rawQuery, QStringLiteral("form_id=HC%2F7&old_investigator=Asha&new_investigator=Ravi"
                                                   "&tab_name=Insured+Tab&case_of=HEALTH&changed_by=Admin"));
    QTRY_VERIFY(!current->state().reloading);
}

// A page opened again while the reassignment of a page that was left is
// still out shares its copy: its Reassign waits for that run and decides
// from the rows read after it, never from those the run started on.
void TestHealthClaimDetail::reassignOnASecondPageWaitsForTheFirstRun()
{
    m_backend->onJson("GET", "/api/fetch-all-investigators", 200,
                      R"([{"Investigators":"Ravi"},{"Investigators":"Asha"},{"Investigators":"Kiran"}])");
    // The held reply answers only the first reassign; later ones get the plain route.
    m_backend->queue("PUT", "/api/reassign-investigator-tab", FakeBackend::Response::heldJson(200, kAccepted));
    m_backend->onJson("PUT", "/api/reassign-investigator-tab", 200, kAccepted);
    // The claim as the backend holds it after the first run.
    m_loads->answer = reassignedToAsha();
    auto current = holder();
    const auto choose = [](HealthReassignInvestigatorDialog *dialog, const QString &investigator) {
        dialog->tabBox(QStringLiteral("Hospital Tab"))->setChecked(true);
        dialog->investigatorDropdown()->choose(investigator);
        TestWindow::click(dialog->reassignButton());
    };

    auto *sections = new HealthClaimDetailSections(current);
    auto first = std::make_unique<TestWindow>(scrolled(sections));
    TestWindow::click(sections->investigatorsPanel()->reassignButton());
    auto *dialog = first->waitForPanel<HealthReassignInvestigatorDialog>();
    QVERIFY(dialog);
    choose(dialog, QStringLiteral("Asha"));
    // Waits until the held request has reached the backend before the page is left.
    QTRY_COMPARE(m_backend->requestsTo("PUT", "/api/reassign-investigator-tab").size(), 1);
    // The user leaves the page and opens the claim again: the same copy.
    first.reset();
    sections = new HealthClaimDetailSections(current);
    TestWindow second(scrolled(sections));
    ClaimInvestigatorsPanel *panel = sections->investigatorsPanel();
    QTRY_VERIFY(panel->reassignButton()->isEnabled());

    TestWindow::click(panel->reassignButton());
    // No dialog offers the rows from before the run while it is out.
    QVERIFY(!panel->reassignButton()->isEnabled());
    // Releasing the reply lets the first run finish, after which the copy is reloaded and the
    // dialog opens.
    m_backend->release();
    dialog = second.waitForPanel<HealthReassignInvestigatorDialog>();
    QVERIFY(dialog);
    // The dialog opens only after at least one reload, so its rows come from the server.
    QVERIFY(m_loads->loads >= 1);
    choose(dialog, QStringLiteral("Kiran"));
    QTRY_COMPARE(second.lastMessage(), QStringLiteral("Investigator reassigned successfully!"));

    const QList<FakeBackend::Request> writes = writesTo(*m_backend);
    QCOMPARE(writes.size(), 2);
    QCOMPARE(writes.at(0).rawQuery, QStringLiteral("form_id=HC%2F7&old_investigator=Ravi&new_investigator=Asha"
                                                   "&tab_name=Hospital+Tab&case_of=HEALTH&changed_by=Admin"));
    // Asha holds the tab after the first run: the second reassigns it from her.
    QCOMPARE(writes.at(1).rawQuery, QStringLiteral("form_id=HC%2F7&old_investigator=Asha&new_investigator=Kiran"
                                                   "&tab_name=Hospital+Tab&case_of=HEALTH&changed_by=Admin"));
    QTRY_VERIFY(!current->state().reloading);
}

void TestHealthClaimDetail::reassignLocksUntilItsDialogCloses_data()
{
    QTest::addColumn<int>("listStatus");
    QTest::newRow("the list comes") << 200;
    QTest::newRow("the list fails") << 500;
}

// Reassign fetches the investigator list before its dialog opens: a second
// click meanwhile opens no second dialog, and the one run reassigns the tab
// from its holder; a failed fetch gives the button back.
void TestHealthClaimDetail::reassignLocksUntilItsDialogCloses()
{
    // The list route is held under the tag "list". Clicking Reassign starts exactly one fetch and
    // disables the button, and a second click meanwhile does nothing. A failed fetch shows the
    // server's message, gives the button back and opens no dialog. A successful fetch opens one
    // dialog, and the button stays disabled until the dialog closes.
    QFETCH(int, listStatus);
    const QString list = QStringLiteral("/api/fetch-all-investigators");
    m_backend->onJson("GET", list, 200, R"([{"Investigators":"Ravi"},{"Investigators":"Asha"}])");
    m_backend->onJson("PUT", "/api/reassign-investigator-tab", 200, kAccepted);
    m_loads->answer = reassignedToAsha();
    auto current = holder();
    auto *sections = new HealthClaimDetailSections(current);
    TestWindow window(scrolled(sections));
    ClaimInvestigatorsPanel *panel = sections->investigatorsPanel();
    // Waits for the panel's own first fetch, so the baseline count includes it.
    QTRY_VERIFY(!panel->isLoading());
    // Baseline count of list fetches; each later check is relative to it.
    const qsizetype fetched = m_backend->requestsTo("GET", list).size();
    const QByteArray answer = listStatus == 200 ? QByteArray(R"([{"Investigators":"Ravi"},{"Investigators":"Asha"}])")
                                                : QByteArray(R"({"message": "Directory offline"})");
    // Replaces the list route with one held until release("list"), so the button can be checked
    // while its fetch is out.
    m_backend->on("GET", list, FakeBackend::Response::heldUntil(QStringLiteral("list"), listStatus, answer));
    QToolButton *button = panel->reassignButton();

    TestWindow::click(button);
    QTRY_COMPARE(m_backend->requestsTo("GET", list).size(), fetched + 1);
    QVERIFY(!button->isEnabled());
    // A click on the disabled button must start neither a second fetch nor a second dialog.
    TestWindow::click(button);
    m_backend->release(QStringLiteral("list"));
    if (listStatus != 200) {
        QTRY_COMPARE(window.lastMessage(), QStringLiteral("Error loading investigators: Directory offline"));
        QVERIFY(button->isEnabled());
        QVERIFY(!window.openPanel<HealthReassignInvestigatorDialog>());
        // The failed fetch is not retried: the count stays at one above the baseline.
        QCOMPARE(m_backend->requestsTo("GET", list).size(), fetched + 1);
        return;
    }
    auto *dialog = window.waitForPanel<HealthReassignInvestigatorDialog>();
    QVERIFY(dialog);
    QCOMPARE(window.host().openDialogCount(), 1);
    QVERIFY(!button->isEnabled());
    dialog->tabBox(QStringLiteral("Hospital Tab"))->setChecked(true);
    dialog->investigatorDropdown()->choose(QStringLiteral("Asha"));
    TestWindow::click(dialog->reassignButton());
    QVERIFY(window.waitForNoDialog());
    QTRY_COMPARE(window.lastMessage(), QStringLiteral("Investigator reassigned successfully!"));
    QVERIFY(button->isEnabled());
    const QList<FakeBackend::Request> writes = writesTo(*m_backend);
    // The one run sends one reassignment, from the current holder to the chosen investigator.
    QCOMPARE(writes.size(), 1);
    QCOMPARE(writes.at(0).rawQuery, QStringLiteral("form_id=HC%2F7&old_investigator=Ravi&new_investigator=Asha"
                                                   "&tab_name=Hospital+Tab&case_of=HEALTH&changed_by=Admin"));
    QTRY_VERIFY(!current->state().reloading);
}

VELMO_SHARDED_MAIN(TestHealthClaimDetail)
#include "tst_health_claim_detail.moc"
