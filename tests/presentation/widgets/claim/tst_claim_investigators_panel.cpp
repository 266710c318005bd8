/*
 * Tests for the claim investigators panel and its reassign dialogs, run against a fake backend and
 * a signed-in test session. Claim rows, a tab-to-name dictionary and investigator records, all
 * given as JSON text, are turned by the helpers below into panel entries, and the tests check
 * those entries, the chips, the panel's visible states and when records are fetched. The dialog
 * tests check the tick order, when the reassign button is enabled, and the sequence of PUT
 * requests a reassign run sends. init gives each test a fresh backend, so routes and request logs
 * never carry over from one test to the next.
 */
#include "core/constants/app_constants.h"
#include "data/services/auth_service.h"
#include "presentation/widgets/claim/claim_investigators_panel.h"
#include "presentation/widgets/claim/investigator_reassign_dialog.h"
#include "presentation/widgets/common/progress_ring.h"
#include "presentation/widgets/forms/searchable_dropdown.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/test_session.h"
#include "presentation/ui_harness.h"
#include "presentation/widgets/form_test_support.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {
// The session is given this token, and tests check that each request carries it as a Bearer
// Authorization header.
const QString kToken = QStringLiteral("tok-investigators");
// Routes the fake backend answers; the run test rebuilds short names such as "assign" from the
// assign and reassign paths.
const QString kRecords = QStringLiteral("/api/fetch-all-investigators");
const QString kAssign = QStringLiteral("/api/assign-investigator-to-tab");
const QString kReassign = QStringLiteral("/api/reassign-investigator-tab");
// A body the assign and reassign routes accept as success unless a test row replaces it.
const QByteArray kAccepted = R"({"success": true, "message": "done"})";

// Parses the JSON text and converts it through RowCells::rowsFrom, so tests feed the panel the
// same row type a claim carries.
ClaimRows rowsFrom(const QString &json)
{
    const Json parsed = Json::parse(json.toStdString());
    return RowCells::rowsFrom(&parsed);
}

// An empty string means "no dictionary" (nullopt), while "{}" gives an empty one; the test rows
// depend on this difference.
std::optional<TextPairs> dictFrom(const QString &json)
{
    if (json.isEmpty())
        return std::nullopt;
    TextPairs pairs;
    const Json parsed = Json::parse(json.toStdString());
    // Each key is a tab and its value, turned into text by jsonValueText, is the investigator
    // name.
    for (const auto &[tab, name] : parsed.items())
        pairs.append({toQString(tab), jsonValueText(name)});
    return pairs;
}

// Expects a JSON array and keeps its elements in order as investigator records.
QList<Json> recordsFrom(const QString &json)
{
    QList<Json> records;
    for (const Json &record : Json::parse(json.toStdString()))
        records << record;
    return records;
}

// "name|contact|area|chip,chip" per entry, entries joined by " ; ".
QString describe(const QList<InvestigatorPanelEntry> &entries)
{
    QStringList out;
    for (const InvestigatorPanelEntry &entry : entries) {
        QStringList chips;
        for (const InvestigatorTabAssignment &tab : entry.tabs)
            chips << ClaimInvestigatorsPanel::chipLook(tab, InvestigatorPanelRules::health()).text;
        out << QStringList{entry.name(), entry.contact(), entry.area(), chips.join(QLatin1Char(','))}.join(
                   QLatin1Char('|'));
    }
    return out.join(QStringLiteral(" ; "));
}

// The second name has a trailing space on purpose: names are matched exactly, so a row naming
// plain "Ravi" finds no record and shows N/A.
const char *kPeople = R"([{"Investigators": "Asha", "Contact": "555", "Area of Operation": "Pune"},
                          {"Investigators": "Ravi ", "Contact": "777", "Area of Operation": "Goa"}])";

// Runs the real health reassign sequence for form "HC/7" with an empty dictionary and no hooks, so
// every tab counts as unassigned and gets an assign request. It sets the shared flag only after
// the run finishes, even if the dialog that started it is gone by then.
QCoro::Task<bool> runAndMark(std::shared_ptr<bool> finished, QStringList tabs, QString investigator)
{
    auto running = HealthReassignInvestigatorDialog::run(QStringLiteral("HC/7"), {}, std::move(tabs),
                                                         std::move(investigator), QStringLiteral("HEALTH"), {});
    (void)co_await std::move(running);
    *finished = true;
    co_return true;
}
} // namespace

class TestClaimInvestigatorsPanel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // m_dir is a member, so the temporary directory the harness is prepared with lasts for every
    // test in the object.
    void initTestCase() { ui_harness::prepare(m_dir); }
    void init();
    // Dropping the backend here means no test's routes or recorded requests reach the next test.
    void cleanup() { m_backend.reset(); }

    void entries_data();
    void entries();
    void chipLooks();
    void currentAssignments_data();
    void currentAssignments();
    void bodyRules();
    void toggleReusesRecordsAndRefreshFetches();
    void unreachableServiceGivesNA();
    void newCopyFollowsWithoutFetch();
    void dialogTickOrderAndClearedChoice();
    void run_data();
    void run();
    void runLocksUntilTheEndAndCancelLeavesItRunning();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<FakeBackend> m_backend;
};

// The session is pointed at the new backend before the user and token are set, so every request
// made during the test goes to it.
void TestClaimInvestigatorsPanel::init()
{
    m_backend = std::make_unique<FakeBackend>();
    test_session::pointAt(*m_backend);
    AuthService::instance().setSessionForTesting(
        test_session::user(QStringLiteral("manager.health"), QStringLiteral("Manager Health")), kToken);
}

void TestClaimInvestigatorsPanel::entries_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("dict");
    QTest::addColumn<bool>("showAll");
    QTest::addColumn<QString>("expected");

    // The dictionary names Asha for the same tab her row has, and the test expects one entry with
    // a single chip, not two.
    QTest::newRow("a row repeating the dictionary shows once")
        << R"([["Asha","Hospital Tab","d","t","active"]])" << R"({"Hospital Tab":"Asha"})" << false
        << "Asha|555|Pune|Hospital Tab";
    QTest::newRow("reassigned row hidden by default")
        << R"([["Bela","Insured Tab","d","t","reassigned"]])" << "" << false << "";
    QTest::newRow("reassigned row shown with all")
        << R"([["Bela","Insured Tab","d","t","reassigned"]])" << "" << true << "Bela|N/A|N/A|Insured Tab (Reassigned)";
    // Status is compared case-sensitively: only lowercase "active" counts as active, so "Active"
    // is hidden by default and shown as reassigned with showAll.
    QTest::newRow("capital Active counts as reassigned")
        << R"([["Asha","Hospital Tab","d","t","Active"]])" << "" << false << "";
    QTest::newRow("capital Active with all")
        << R"([["Asha","Hospital Tab","d","t","Active"]])" << "" << true << "Asha|555|Pune|Hospital Tab (Reassigned)";
    // A row needs at least five cells to count as an assignment; shorter rows and empty rows give
    // nothing.
    QTest::newRow("rows of four cells or fewer are no assignment")
        << R"([["Asha","Hospital Tab","d","t"],["Asha"],[]])" << "" << true << "";
    // A null status counts as active; rows whose name is null or "N/A", or whose tab is "N/A", are
    // skipped.
    QTest::newRow("missing status is active, null name and N/A skipped")
        << R"([["Asha","Hospital Tab","d","t",null],[null,"Insured Tab","d","t","active"],["N/A","Pharmacy Tab","d","t","active"],["Bela","N/A","d","t","active"]])"
        << "" << false << "Asha|555|Pune|Hospital Tab";
    // Dictionary names come first, in dictionary order, and dictionary values of "N/A" or "" are
    // skipped. Asha's two rows then merge into one entry with two chips in row order, and Bela
    // follows because she first appears after Asha.
    QTest::newRow("one entry per name, first appearance, dictionary first")
        << R"([["Asha","Hospital Tab","d","t","active"],["Bela","Insured Tab","d","t","active"],["Asha","Pharmacy Tab","d","t","active"]])"
        << R"({"Occupation Tab":"Chand","Radiology Tab":"N/A","Pathology Tab":""})" << false
        << "Chand|N/A|N/A|Occupation Tab ; Asha|555|Pune|Hospital Tab,Pharmacy Tab ; Bela|N/A|N/A|Insured Tab";
    // Two rows with the same name and tab but different middle cells still give one chip.
    QTest::newRow("equal rows give one chip")
        << R"([["Asha","Hospital Tab","d","t","active"],["Asha","Hospital Tab","e","u","active"]])" << "" << false
        << "Asha|555|Pune|Hospital Tab";
    QTest::newRow("names are matched exactly")
        << R"([["Ravi","Hospital Tab","d","t","active"]])" << "" << false << "Ravi|N/A|N/A|Hospital Tab";
    QTest::newRow("rows without dictionary entries still count")
        << R"([["Asha","Hospital Tab","d","t","active"]])" << "{}" << false << "Asha|555|Pune|Hospital Tab";
}

void TestClaimInvestigatorsPanel::entries()
{
    QFETCH(QString, rows);
    QFETCH(QString, dict);
    QFETCH(bool, showAll);
    QFETCH(QString, expected);
    // Uses kPeople as the records in every row, so contact and area are 555 and Pune for Asha, 777
    // and Goa for "Ravi ", and N/A for anyone else.
    const QList<InvestigatorPanelEntry> built = ClaimInvestigatorsPanel::buildEntries(
        rowsFrom(rows), dictFrom(dict), recordsFrom(QString::fromLatin1(kPeople)), showAll,
        InvestigatorPanelRules::health());
    QCOMPARE(describe(built), expected);
    // Entries copy the record: every other key survives.
    for (const InvestigatorPanelEntry &entry : built) {
        // Asha's record in kPeople has three keys, so a size of 3 shows the whole record was
        // copied into the entry.
        if (entry.name() == QLatin1String("Asha"))
            QCOMPARE(entry.record.size(), 3u);
    }
}

void TestClaimInvestigatorsPanel::chipLooks()
{
    const InvestigatorPanelRules &rules = InvestigatorPanelRules::health();
    // The active and reassigned looks are compared against fixed ARGB values with full alpha,
    // which pins the exact colours the health rules give.
    const InvestigatorChipLook active = ClaimInvestigatorsPanel::chipLook({QStringLiteral("Hospital Tab"), QStringLiteral("active")}, rules);
    QCOMPARE(active.text, QStringLiteral("Hospital Tab"));
    QCOMPARE(active.background.rgba(), 0xFFBBDEFB);
    QCOMPARE(active.border.rgba(), 0xFF64B5F6);
    QCOMPARE(active.foreground.rgba(), 0xFF2196F3);
    const InvestigatorChipLook moved = ClaimInvestigatorsPanel::chipLook({QStringLiteral("Insured Tab"), QStringLiteral("Active")}, rules);
    QCOMPARE(moved.text, QStringLiteral("Insured Tab (Reassigned)"));
    QCOMPARE(moved.background.rgba(), 0xFFEEEEEE);
    QCOMPARE(moved.border.rgba(), 0xFFBDBDBD);
    QCOMPARE(moved.foreground.rgba(), 0xFF616161);
}

void TestClaimInvestigatorsPanel::currentAssignments_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("dict");
    QTest::addColumn<QString>("expected");
    // A non-empty dictionary replaces the rows entirely: Bela's row is ignored and Asha is
    // reported for Hospital Tab.
    QTest::newRow("dictionary wins over rows")
        << R"([["Bela","Hospital Tab"]])" << R"({"Hospital Tab":"Asha"})" << "Hospital Tab=Asha";
    // With "{}" the rows decide; a later row for the same tab overrides an earlier one whatever
    // its status, and two-cell rows are enough here, unlike in buildEntries.
    QTest::newRow("empty dictionary: a later row for a tab wins, statuses ignored")
        << R"([["Asha","Hospital Tab","d","t","active"],["Bela","Hospital Tab","d","t","reassigned"],["Chand","Insured Tab"]])"
        << "{}" << "Hospital Tab=Bela,Insured Tab=Chand";
    // With no dictionary, rows with a single cell or an "N/A" name or tab give no assignment, so
    // the result is empty.
    QTest::newRow("short and N/A rows skipped")
        << R"([["Asha"],["N/A","Hospital Tab"],["Bela","N/A"]])" << "" << "";
}

void TestClaimInvestigatorsPanel::currentAssignments()
{
    QFETCH(QString, rows);
    QFETCH(QString, dict);
    QFETCH(QString, expected);
    QStringList shown;
    for (const auto &[tab, name] : ClaimInvestigatorsPanel::currentAssignments(rowsFrom(rows), dictFrom(dict)))
        shown << tab + QLatin1Char('=') + name;
    QCOMPARE(shown.join(QLatin1Char(',')), expected);
}

void TestClaimInvestigatorsPanel::bodyRules()
{
    m_backend->onJson("GET", kRecords, 200, kPeople);
    auto *panel = new ClaimInvestigatorsPanel(InvestigatorPanelRules::health());
    TestWindow window(panel);
    // Rows empty: the empty text, even with a dictionary.
    panel->setClaim({}, dictFrom(R"({"Hospital Tab":"Asha"})"));
    QVERIFY(panel->emptyLabel()->isVisible());
    QCOMPARE(panel->emptyLabel()->text(), QStringLiteral("No investigators assigned yet."));

    // Only rows of four cells: no entry, so the basic rows show.
    panel->setClaim(rowsFrom(R"([["Asha","Hospital Tab","d","t"],["N/A","Insured Tab"],["Solo"]])"), std::nullopt);
    QVERIFY(!panel->emptyLabel()->isVisible());
    QCOMPARE(panel->shownRows(), (QList<QStringList>{{"Asha", "Hospital Tab", "N/A", "N/A"}}));

    // The loading state of a hospital deletion replaces the table.
    panel->setOutsideLoading(true);
    QVERIFY(panel->loadingLine()->isVisible());
    panel->setOutsideLoading(false);
    QVERIFY(!panel->loadingLine()->isVisible());

    // The load fetches kPeople, which is why the later rows show Asha's contact and area while
    // Bela stays N/A.
    awaitTask(panel->load());
    panel->setClaim(rowsFrom(R"([["Asha","Hospital Tab","d","t","active"],["Bela","Insured Tab","d","t","active"]])"),
                    std::nullopt);
    QCOMPARE(panel->shownRows(), (QList<QStringList>{{"Asha", "555", "Pune", "Hospital Tab"},
                                                     {"Bela", "N/A", "N/A", "Insured Tab"}}));
    QCOMPARE(panel->chips().size(), 2);
}

void TestClaimInvestigatorsPanel::toggleReusesRecordsAndRefreshFetches()
{
    m_backend->onJson("GET", kRecords, 200, kPeople);
    auto *panel = new ClaimInvestigatorsPanel(InvestigatorPanelRules::health());
    TestWindow window(panel);
    panel->setClaim(rowsFrom(R"([["Asha","Hospital Tab","d","t","active"],["Bela","Insured Tab","d","t","reassigned"]])"),
                    std::nullopt);
    awaitTask(panel->load());
    // The second load finds the records already fetched and sends nothing, so exactly one GET is
    // logged.
    awaitTask(panel->load());
    QCOMPARE(m_backend->requestsTo("GET", kRecords).size(), 1);
    QVERIFY(m_backend->lastRequest().header(QStringLiteral("Authorization")) == QStringLiteral("Bearer ") + kToken);

    QCOMPARE(panel->toggleButton()->toolTip(), QStringLiteral("Show All (Including Reassigned)"));
    QCOMPARE(panel->entries().size(), 1);
    // The toggle only changes which entries are shown: the reassigned row appears with its suffix,
    // and the record count stays at one fetch.
    TestWindow::click(panel->toggleButton());
    QCOMPARE(panel->toggleButton()->toolTip(), QStringLiteral("Show Active Only"));
    QCOMPARE(describe(panel->entries()), QStringLiteral("Asha|555|Pune|Hospital Tab ; Bela|N/A|N/A|Insured Tab (Reassigned)"));
    QCOMPARE(m_backend->requestsTo("GET", kRecords).size(), 1);

    // The new answer only takes effect through refresh, which fetches again; Asha is missing from
    // it, so her contact and area fall back to N/A.
    m_backend->onJson("GET", kRecords, 200, R"([{"Investigators": "Bela", "Contact": "999", "Area of Operation": "Nagpur"}])");
    TestWindow::click(panel->refreshButton());
    QTRY_COMPARE(m_backend->requestsTo("GET", kRecords).size(), 2);
    QTRY_COMPARE(describe(panel->entries()), QStringLiteral("Asha|N/A|N/A|Hospital Tab ; Bela|999|Nagpur|Insured Tab (Reassigned)"));
}

void TestClaimInvestigatorsPanel::unreachableServiceGivesNA()
{
    // A 503 answer leaves every contact and area at N/A and shows no message in the window.
    FakeBackend::Response down = FakeBackend::Response::json(503, R"({"error":"down"})");
    m_backend->on("GET", kRecords, down);
    auto *panel = new ClaimInvestigatorsPanel(InvestigatorPanelRules::health());
    TestWindow window(panel);
    panel->setClaim(rowsFrom(R"([["Asha","Hospital Tab","d","t","active"]])"), std::nullopt);
    TestWindow::click(panel->refreshButton());
    QTRY_VERIFY(!panel->isLoading());
    QCOMPARE(panel->shownRows(), (QList<QStringList>{{"Asha", "N/A", "N/A", "Hospital Tab"}}));
    QVERIFY(window.messageText().isEmpty());
    // An empty answer is asked again by the next load.
    m_backend->onJson("GET", kRecords, 200, kPeople);
    awaitTask(panel->load());
    QCOMPARE(m_backend->requestsTo("GET", kRecords).size(), 2);
    QCOMPARE(panel->shownRows().value(0).value(1), QStringLiteral("555"));
}

void TestClaimInvestigatorsPanel::newCopyFollowsWithoutFetch()
{
    m_backend->onJson("GET", kRecords, 200, kPeople);
    auto *panel = new ClaimInvestigatorsPanel(InvestigatorPanelRules::health());
    TestWindow window(panel);
    panel->setClaim(rowsFrom(R"([["Asha","Hospital Tab","d","t","active"]])"), std::nullopt);
    awaitTask(panel->load());
    // The copy after a reassignment: the old row retired, the new one active.
    panel->setClaim(rowsFrom(R"([["Asha","Hospital Tab","d","t","reassigned"],["Ravi ","Hospital Tab","d","t","active"]])"),
                    dictFrom(R"({"Hospital Tab":"Ravi "})"));
    QCOMPARE(describe(panel->entries()), QStringLiteral("Ravi |777|Goa|Hospital Tab"));
    QCOMPARE(m_backend->requestsTo("GET", kRecords).size(), 1);
}

void TestClaimInvestigatorsPanel::dialogTickOrderAndClearedChoice()
{
    int runs = 0;
    QStringList ranTabs;
    // Replaces the real run, so the test only records how many times it ran and which tabs it was
    // given.
    InvestigatorReassignDialog::Run run = [&runs, &ranTabs](QStringList tabs, QString) -> QCoro::Task<bool> {
        ++runs;
        ranTabs = tabs;
        co_return true;
    };
    auto *dialog = new InvestigatorReassignDialog(AppConstants::healthPartsOfCase(),
                                                  InvestigatorReassignDialog::namesOf(recordsFrom(R"([{"Investigators":"Asha"},{"Contact":"1"}])")),
                                                  run);
    TestWindow window(new QWidget());
    // The presenting task is awaited only at the end, after the dialog has closed.
    auto presenting = ActionDialogPanel::present(window.host().content(), dialog, {});
    QCOMPARE(dialog->investigatorDropdown()->items(), (QStringList{"Asha", "Unknown"}));
    QCOMPARE(dialog->investigatorDropdown()->displayText(), QStringLiteral("Select investigator"));
    QVERIFY(!dialog->reassignButton()->isEnabled());

    dialog->tabBox(QStringLiteral("Pharmacy Tab"))->setChecked(true);
    dialog->investigatorDropdown()->choose(QStringLiteral("Asha"));
    QVERIFY(dialog->reassignButton()->isEnabled());
    // A new tick clears the choice.
    dialog->tabBox(QStringLiteral("Insured Tab"))->setChecked(true);
    QVERIFY(!dialog->selectedInvestigator());
    QVERIFY(!dialog->reassignButton()->isEnabled());
    // Selected tabs keep the order they were ticked in, not the order of the check boxes.
    QCOMPARE(dialog->selectedTabs(), (QStringList{"Pharmacy Tab", "Insured Tab"}));
    dialog->tabBox(QStringLiteral("Pharmacy Tab"))->setChecked(false);
    dialog->tabBox(QStringLiteral("Hospital Tab"))->setChecked(true);
    dialog->investigatorDropdown()->choose(QStringLiteral("Asha"));
    TestWindow::click(dialog->reassignButton());
    QVERIFY(window.waitForNoDialog());
    QCOMPARE(runs, 1);
    // After Pharmacy is unticked and Hospital ticked, the run receives the remaining tabs in tick
    // order.
    QCOMPARE(ranTabs, (QStringList{"Insured Tab", "Hospital Tab"}));
    (void)awaitTask(std::move(presenting));
}

void TestClaimInvestigatorsPanel::run_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<int>("reassignStatus");
    QTest::addColumn<QByteArray>("reassignBody");
    QTest::addColumn<QStringList>("sent");       // "path?query" in order
    QTest::addColumn<QStringList>("reassigned"); // the tabs taken
    QTest::addColumn<QStringList>("messages");

    // The form id "HC/7" is percent-encoded and spaces become '+' in the expected queries.
    const QString assignInsured = QStringLiteral(
        "assign?form_id=HC%2F7&investigator_name=Asha+Rao&tab_name=Insured+Tab&case_of=HEALTH&assigned_by=Admin");
    const QString reassignHospital = QStringLiteral(
        "reassign?form_id=HC%2F7&old_investigator=Bela&new_investigator=Asha+Rao&tab_name=Hospital+Tab&case_of=HEALTH&changed_by=Admin");
    // A tab whose dictionary value is "N/A" is assigned as if it had nobody, while a tab held by
    // someone else gets a reassign request.
    QTest::newRow("N/A and nobody are assigned, someone else reassigned")
        << R"({"Insured Tab":"N/A","Hospital Tab":"Bela"})" << QStringList{"Insured Tab", "Hospital Tab"} << 200
        << kAccepted << QStringList{assignInsured, reassignHospital} << QStringList{"Insured Tab", "Hospital Tab"}
        << QStringList{};
    // The chosen investigator already holds the first tab, so the run stops before sending
    // anything for the tabs after it.
    QTest::newRow("same name first stops before the next tab")
        << R"({"Insured Tab":"Asha Rao","Hospital Tab":"Bela"})" << QStringList{"Insured Tab", "Hospital Tab"} << 200
        << kAccepted << QStringList{} << QStringList{} << QStringList{"Asha Rao is already assigned to Insured Tab"};
    // Tabs are handled in the order given, so the Hospital request goes out before the run stops
    // at Insured Tab.
    QTest::newRow("same name second: the first tab is sent")
        << R"({"Insured Tab":"Asha Rao","Hospital Tab":"Bela"})" << QStringList{"Hospital Tab", "Insured Tab"} << 200
        << kAccepted << QStringList{reassignHospital} << QStringList{"Hospital Tab"}
        << QStringList{"Asha Rao is already assigned to Insured Tab"};
    // The reassign route fails with 500; the error is reported, yet the run goes on and the
    // Insured assign succeeds, so only Insured Tab counts as reassigned.
    QTest::newRow("a refused tab does not stop the next")
        << R"({"Hospital Tab":"Bela"})" << QStringList{"Hospital Tab", "Insured Tab"} << 500 << QByteArray("boom")
        << QStringList{reassignHospital, assignInsured} << QStringList{"Insured Tab"}
        << QStringList{"Error reassigning investigator: Exception: Failed to reassign investigator: 500 - boom"};
    // A 201 status with a JSON object body counts as success.
    QTest::newRow("201 with an object is success")
        << R"({"Hospital Tab":"Bela"})" << QStringList{"Hospital Tab"} << 201 << QByteArray(R"({"message":"ok"})")
        << QStringList{reassignHospital} << QStringList{"Hospital Tab"} << QStringList{};
    // A body saying success false fails even with status 200, and the message quotes the status
    // and the raw body.
    QTest::newRow("200 saying success false fails")
        << R"({"Hospital Tab":"Bela"})" << QStringList{"Hospital Tab"} << 200
        << QByteArray(R"({"success":false,"message":"no"})") << QStringList{reassignHospital} << QStringList{}
        << QStringList{R"(Error reassigning investigator: Exception: Failed to reassign investigator: 200 - {"success":false,"message":"no"})"};
}

void TestClaimInvestigatorsPanel::run()
{
    QFETCH(QString, current);
    QFETCH(QStringList, tabs);
    QFETCH(int, reassignStatus);
    QFETCH(QByteArray, reassignBody);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, reassigned);
    QFETCH(QStringList, messages);
    // Assign requests always succeed here; only the reassign route takes its status and body from
    // the test row.
    m_backend->onJson("PUT", kAssign, 200, kAccepted);
    m_backend->onJson("PUT", kReassign, reassignStatus, reassignBody);

    QStringList shown;
    QStringList taken;
    HealthReassignInvestigatorDialog::Hooks hooks;
    hooks.message = [&shown](const QString &text, MessageKind, std::chrono::milliseconds) { shown << text; };
    hooks.onReassigned = [&taken](const QString &tab) { taken << tab; };
    const auto result = awaitTask(HealthReassignInvestigatorDialog::run(
        QStringLiteral("HC/7"), *dictFrom(current), tabs, QStringLiteral("Asha Rao"), QStringLiteral("HEALTH"), hooks));

    QStringList requests;
    for (const FakeBackend::Request &request : m_backend->requests()) {
        QCOMPARE(request.method, QStringLiteral("PUT"));
        QVERIFY(request.body.isEmpty());
        QCOMPARE(request.header(QStringLiteral("Authorization")), std::optional<QString>(QStringLiteral("Bearer ") + kToken));
        // Turns a request into a short name: "/api/assign-investigator-to-tab" cut at its first
        // '-' gives "/api/assign", and mid(5) drops "/api/", leaving "assign" before the query.
        requests << request.path.section(QLatin1Char('-'), 0, 0).mid(5) + QLatin1Char('?') + request.rawQuery;
    }
    QCOMPARE(requests, sent);
    QCOMPARE(result.reassigned, reassigned);
    QCOMPARE(taken, reassigned);
    QCOMPARE(shown, messages);
    // stoppedOnSameName must be true exactly when the first message is the "already assigned" one.
    QCOMPARE(result.stoppedOnSameName, !messages.isEmpty() && messages.first().contains(QLatin1String("already")));
}

void TestClaimInvestigatorsPanel::runLocksUntilTheEndAndCancelLeavesItRunning()
{
    FakeBackend::Response slow = FakeBackend::Response::json(200, kAccepted);
    // The 300 ms delay keeps the first assign request open long enough to check the running state
    // and to cancel while the run is still going.
    slow.delay = std::chrono::milliseconds(300);
    m_backend->on("PUT", kAssign, slow);
    auto finished = std::make_shared<bool>(false);
    // The run may outlive the dialog that holds this function: nothing of it is used after the call.
    InvestigatorReassignDialog::Run run = [finished](QStringList tabs, QString investigator) {
        return runAndMark(finished, std::move(tabs), std::move(investigator));
    };
    auto *dialog = new HealthReassignInvestigatorDialog(AppConstants::healthPartsOfCase(), {QStringLiteral("Asha")}, run);
    TestWindow window(new QWidget());
    DialogOptions options;
    options.barrierDismissible = true;
    auto presenting = ActionDialogPanel::present(window.host().content(), dialog, options);
    dialog->tabBox(QStringLiteral("Insured Tab"))->setChecked(true);
    dialog->tabBox(QStringLiteral("Hospital Tab"))->setChecked(true);
    dialog->investigatorDropdown()->choose(QStringLiteral("Asha"));
    TestWindow::click(dialog->reassignButton());
    // Waiting for the first request ensures the run has started before its locked state is
    // checked.
    QVERIFY(m_backend->waitForRequests(1));
    QVERIFY(dialog->isRunning());
    QVERIFY(!dialog->reassignButton()->isEnabled());
    QVERIFY(dialog->spinner()->isVisible());
    // Pressing again starts nothing.
    dialog->submit();
    // Cancel stays enabled while the run is going, and closing the dialog does not stop the run.
    QVERIFY(dialog->cancelButton()->isEnabled());
    TestWindow::click(dialog->cancelButton());
    QVERIFY(window.waitForNoDialog());
    QTRY_VERIFY(*finished);
    // Both ticked tabs get an assign request, because runAndMark passes an empty dictionary.
    QCOMPARE(m_backend->requestsTo("PUT", kAssign).size(), 2);
    (void)awaitTask(std::move(presenting));
}

QTEST_MAIN(TestClaimInvestigatorsPanel)
#include "tst_claim_investigators_panel.moc"
