/*
 * Drives the claim investigators panel for the motor and tpp lines against a FakeBackend, through
 * Qt Test slots. Static checks call buildEntries, setClaim and isHeld directly, while the dialog
 * tests click through TestWindow. The dialog tests then read three things: the PUT requests that
 * sentAssignments recovers, the message bars, and the CurrentClaim state. Page binds a panel to a
 * CurrentClaim whose reload returns a preset answer and counts its calls. That lets each test
 * choose what the claim looks like when it is read again. init installs fresh backend routes and
 * an admin session before every slot, and cleanup drops them.
 */
#include "core/constants/app_constants.h"
#include "data/models/mact_claim.h"
#include "data/models/od_claim.h"
#include "data/services/auth_service.h"
#include "platform/clock.h"
#include "platform/env_file.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/widgets/claim/claim_investigators_panel.h"
#include "presentation/widgets/claim/investigator_reassign_dialog.h"
#include "presentation/widgets/claim/investigator_reassignment.h"
#include "presentation/widgets/forms/searchable_dropdown.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/refusing_port.h"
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
// sentAssignments requires every PUT to carry "Bearer " plus this token, which init installs as
// the session token.
const QString kToken = QStringLiteral("tok-line-investigators");
// GET route for the investigator directory; the two PUT routes below are what sentAssignments
// shortens to "assign" or "reassign".
const QString kRecords = QStringLiteral("/api/fetch-all-investigators");
const QString kAssign = QStringLiteral("/api/assign-investigator-to-tab");
const QString kReassign = QStringLiteral("/api/reassign-investigator-tab");
// Default 200 body for both PUT routes; tests override a route when a failure or delay is needed.
const QByteArray kAccepted = R"({"success": true, "message": "done"})";
// The second name ends in a space, so the motor line's exact lookup of "Ravi" finds no record
// while the tpp line's trimmed lookup does.
const char *kPeople = R"([{"Investigators": "Asha", "Contact": "555", "Area of Operation": "Pune"},
                          {"Investigators": "Ravi ", "Contact": "777", "Area of Operation": "Goa"}])";

// The parsed Json lives only for this call; RowCells::rowsFrom receives a pointer to it and
// returns the rows.
ClaimRows rowsFrom(const QString &json)
{
    const Json parsed = Json::parse(json.toStdString());
    return RowCells::rowsFrom(&parsed);
}

// Expects a JSON array at the top level and copies each element into the list.
QList<Json> recordsFrom(const char *json)
{
    QList<Json> records;
    for (const Json &record : Json::parse(json))
        records << record;
    return records;
}

// Any line other than "tpp" gets the motor rules.
const InvestigatorPanelRules &rulesOf(const QString &line)
{
    return line == QLatin1String("tpp") ? InvestigatorPanelRules::tpp() : InvestigatorPanelRules::motor();
}

// Flattens entries into "name|contact|area|chips", with chips joined by commas and entries joined
// by " ; ". For example, one tpp entry with two chips reads "Asha|555|Pune|Spot Tab
// (Reassigned),Spot Tab".
QString describe(const QList<InvestigatorPanelEntry> &entries, const InvestigatorPanelRules &rules)
{
    QStringList out;
    for (const InvestigatorPanelEntry &entry : entries) {
        QStringList chips;
        for (const InvestigatorTabAssignment &tab : entry.tabs)
            chips << ClaimInvestigatorsPanel::chipLook(tab, rules).text;
        out << QStringList{entry.name(), entry.contact(), entry.area(), chips.join(QLatin1Char(','))}.join(
                   QLatin1Char('|'));
    }
    return out.join(QStringLiteral(" ; "));
}

MotorClaim motorWith(const QString &rows)
{
    MotorClaim claim;
    // The slash, space and ampersand show up URL-encoded in the expected queries as
    // form_id=OD%2F7+%261.
    claim.claim_no = QStringLiteral("OD/7 &1");
    claim.investigators = rowsFrom(rows);
    return claim;
}

TPPClaim tppWith(const QString &rows)
{
    TPPClaim claim;
    // Appears in expected queries as form_id=TP%2F9.
    claim.claim_no = QStringLiteral("TP/9");
    claim.investigators = rowsFrom(rows);
    return claim;
}

// "assign?query" or "reassign?query" per request sent, checking what every one carries.
QStringList sentAssignments(const FakeBackend &backend)
{
    QStringList sent;
    for (const FakeBackend::Request &request : backend.requests()) {
        // GETs, such as the directory fetch, are left out, so only writes appear in the list.
        if (request.method != QLatin1String("PUT"))
            continue;
        // A body or a wrong Authorization header adds a "bad request" entry ahead of the request's
        // own, so the expected lists no longer match.
        if (!request.body.isEmpty() || request.header(QStringLiteral("Authorization")) != QStringLiteral("Bearer ") + kToken)
            sent << QStringLiteral("bad request");
        // "/api/assign-investigator-to-tab" cut at the first hyphen gives "/api/assign", and
        // mid(5) drops "/api/" to leave "assign".
        sent << request.path.section(QLatin1Char('-'), 0, 0).mid(5) + QLatin1Char('?') + request.rawQuery;
    }
    return sent;
}

// Keeps a claim holder and a panel bound to it. loads counts reload calls, and answer is what each
// reload yields. Both are shared_ptrs, so the reload lambda and the test can still read them after
// a Page goes out of scope or is built inside a std::optional.
template <typename Record>
struct Page {
    std::shared_ptr<CurrentClaim<Record>> holder;
    ClaimInvestigatorsPanel *panel = nullptr;
    std::shared_ptr<int> loads = std::make_shared<int>(0);
    // Left empty, a reload yields no claim; the tests treat that as a claim that could not be read
    // again.
    std::shared_ptr<std::optional<Record>> answer = std::make_shared<std::optional<Record>>();

    Page(Record claim, const InvestigatorPanelRules &rules)
    {
        // The lambda captures these copies instead of this, so it never points into a Page that
        // has been destroyed.
        auto counted = loads;
        auto given = answer;
        holder = CurrentClaim<Record>::create(std::move(claim), [counted, given]() -> QCoro::Task<std::optional<Record>> {
            ++*counted;
            // The value is read at each call, so assigning *answer after construction changes what
            // later reloads return.
            std::optional<Record> copy = *given;
            co_return copy;
        });
        panel = new ClaimInvestigatorsPanel(rules);
        // From here on, the panel follows the holder's copy of the claim.
        bindInvestigators(panel, holder);
    }
};

// Ticks the tabs in order, chooses the investigator and presses "Reassign".
InvestigatorReassignDialog *reassign(TestWindow &window, ClaimInvestigatorsPanel *panel, const QStringList &tabs,
                                     const QString &investigator)
{
    TestWindow::click(panel->reassignButton());
    // Yields null when no dialog appears, for example when the directory fetch fails, and callers
    // QVERIFY on that.
    auto *dialog = window.waitForPanel<InvestigatorReassignDialog>();
    if (!dialog)
        return nullptr;
    // Tabs are found by their label; a label the dialog lacks would give tabBox nothing to tick.
    for (const QString &tab : tabs)
        dialog->tabBox(tab)->setChecked(true);
    dialog->investigatorDropdown()->choose(investigator);
    TestWindow::click(dialog->reassignButton());
    // The dialog is returned even after the click because a failed run leaves it open, as
    // noTabDoneKeepsTheDialog checks.
    return dialog;
}
} // namespace

// Each slot with a _data partner runs once per row of that table, and init and cleanup bracket
// every run.
class TestLineInvestigators : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Prepares the UI harness once for the whole class, using the temporary directory.
    void initTestCase() { ui_harness::prepare(m_dir); }
    void init();
    void cleanup();

    void entries_data();
    void entries();
    void basicRows_data();
    void basicRows();
    void tppKeepsTheTableAndShowsTheLoadingBox();
    void motorFetchesAtEveryLoadShowAllFetchesNothing();
    void holderRules_data();
    void holderRules();
    void allTabsDone_data();
    void allTabsDone();
    void oneFailedTabOfTwo();
    void noTabDoneKeepsTheDialog();
    void unknownOutcomeReadsTheRowsAgain_data();
    void unknownOutcomeReadsTheRowsAgain();
    void failedInvestigatorListSaysSo_data();
    void failedInvestigatorListSaysSo();
    void wholeRecordWriteAfterARunCarriesTheNewRows();
    void secondPageWaitsForTheRunOfALeftPage_data();
    void secondPageWaitsForTheRunOfALeftPage();
    void oneClickOneDialog_data();
    void oneClickOneDialog();

private:
    // Runs one reassignment on a page, leaves that page while the request is held, and reassigns
    // again from a new panel bound to the same holder.
    template <typename Record>
    void reassignOnASecondPage(Record before, Record after, const InvestigatorPanelRules &rules, const QString &tab,
                               const QString &first, const QString &second);

    QTemporaryDir m_dir;
    // Rebuilt in init, so routes overridden by one slot never reach the next.
    std::unique_ptr<FakeBackend> m_backend;
    // Supplies a base URL whose connections are refused, for the "No internet connection" case.
    RefusingPort m_refusing;
};

void TestLineInvestigators::init()
{
    m_backend = std::make_unique<FakeBackend>();
    m_backend->onJson("GET", kRecords, 200, kPeople);
    m_backend->onJson("PUT", kAssign, 200, kAccepted);
    m_backend->onJson("PUT", kReassign, 200, kAccepted);
    test_session::pointAt(*m_backend);
    // The display name "Admin" is what the expected queries carry as changed_by and assigned_by.
    AuthService::instance().setSessionForTesting(test_session::user(QStringLiteral("admin"), QStringLiteral("Admin")),
                                                 kToken);
    // Scales the app's timer intervals to a twentieth, so delayed steps finish quickly under QTRY
    // waits.
    Clock::setIntervalScaleForTesting(0.05);
}

void TestLineInvestigators::cleanup()
{
    m_backend.reset();
    // Undoes the interval scaling so it does not outlive the slot.
    Clock::reset();
}

void TestLineInvestigators::entries_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<bool>("showAll");
    QTest::addColumn<QString>("expected");
    // One active row naming "Ravi" without the directory's trailing space: motor finds no record
    // and shows N/A, while tpp shows the record's own "Ravi ".
    const char *spaced = R"([["Ravi","Driver Tab","d","t","active"]])";
    QTest::newRow("motor: names exactly") << "motor" << spaced << false << "Ravi|N/A|N/A|Driver Tab";
    QTest::newRow("tpp: names trimmed, the record's copy shown")
        << "tpp" << spaced << false << "Ravi |777|Goa|Driver Tab";
    // Two rows for the same tab that differ only in the case of "Active". Motor without show-all
    // lists one chip, while tpp with show-all adds a "(Reassigned)" chip for the capitalised row.
    const char *capital = R"([["Asha","Spot Tab","d","t","Active"],["Asha","Spot Tab","d","t","active"]])";
    QTest::newRow("motor: capital Active hidden") << "motor" << capital << false << "Asha|555|Pune|Spot Tab";
    QTest::newRow("tpp: capital Active reassigned")
        << "tpp" << capital << true << "Asha|555|Pune|Spot Tab (Reassigned),Spot Tab";
    // The repeated Court Visit row yields one chip and the four-cell Hospital row yields none. The
    // all-null Spot row counts as active.
    const char *repeated = R"([["Asha","Court Visit Tab","d","t","active"],["Asha","Court Visit Tab","e","u","active"],
                               ["Asha","Hospital Tab","d","t"],["Asha","Spot Tab",null,null,null]])";
    QTest::newRow("duplicates once, short rows none, null status active")
        << "tpp" << repeated << false << "Asha|555|Pune|Court Visit Tab,Spot Tab";
}

void TestLineInvestigators::entries()
{
    QFETCH(QString, line);
    QFETCH(QString, rows);
    QFETCH(bool, showAll);
    QFETCH(QString, expected);
    // Both buildEntries and the chip text in describe read the same line's rules.
    const InvestigatorPanelRules &rules = rulesOf(line);
    // No dictionary counts on these lines, even when one is given.
    const TextPairs dictionary{{QStringLiteral("Garage Tab"), QStringLiteral("Bela")}};
    QCOMPARE(describe(ClaimInvestigatorsPanel::buildEntries(rowsFrom(rows), dictionary, recordsFrom(kPeople), showAll,
                                                            rules),
                      rules),
             expected);
}

void TestLineInvestigators::basicRows_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QList<QStringList>>("shown");
    // The contact column shows this text and the area shows N/A when the directory was never
    // loaded.
    const QString team = QStringLiteral("See Team Management");
    QTest::newRow("motor: one chip per row")
        << "motor"
        << QList<QStringList>{{"Asha", team, "N/A", "Driver Tab"}, {"Asha", team, "N/A", "Spot Tab"},
                              {"Bela", team, "N/A", "Police Tab"}};
    QTest::newRow("tpp: every tab of the name on each of its rows")
        << "tpp"
        << QList<QStringList>{{"Asha", team, "N/A", "Driver Tab | Spot Tab"},
                              {"Asha", team, "N/A", "Driver Tab | Spot Tab"},
                              {"Bela", team, "N/A", "Police Tab"}};
}

void TestLineInvestigators::basicRows()
{
    QFETCH(QString, line);
    QFETCH(QList<QStringList>, shown);
    // The panel is built without load(), so it has no directory records to join.
    ClaimInvestigatorsPanel panel(rulesOf(line));
    // Every row retired and active only: no entry, so the rows as they are.
    panel.setClaim(rowsFrom(R"([["Asha","Driver Tab","d","t","old"],["Asha","Spot Tab","d","t","old"],
                               ["Bela","Police Tab"],["N/A","Garage Tab"]])"),
                   std::nullopt);
    // The "N/A"-named Garage row never appears on either line.
    QCOMPARE(panel.shownRows(), shown);
}

void TestLineInvestigators::tppKeepsTheTableAndShowsTheLoadingBox()
{
    auto *panel = new ClaimInvestigatorsPanel(InvestigatorPanelRules::tpp());
    TestWindow window(panel);
    // Before any claim is set, the tpp panel shows its own empty text but keeps the table visible.
    QVERIFY(panel->emptyLabel()->isVisible());
    QCOMPARE(panel->emptyLabel()->text(),
             QStringLiteral("No investigators assigned to this claim yet. Use the edit button above to assign investigators."));
    QCOMPARE(panel->shownRows().size(), 0);
    QVERIFY(panel->findChild<QWidget *>(QStringLiteral("investigatorsTable"))->isVisible());

    panel->setClaim(rowsFrom(R"([["Asha","Driver Tab","d","t","active"]])"), std::nullopt);
    // load() fetches the directory, which fills in contact and area as 555 and Pune.
    awaitTask(panel->load());
    QCOMPARE(panel->shownRows(), (QList<QStringList>{{"Asha", "555", "Pune", "Driver Tab"}}));
    // Outside loading shows the loading box and hides the reassign button until it is cleared.
    panel->setOutsideLoading(true);
    QVERIFY(panel->loadingBox()->isVisible());
    QVERIFY(!panel->reassignButton()->isVisible());
    panel->setOutsideLoading(false);
    QVERIFY(!panel->loadingBox()->isVisible());

    // A copy without rows keeps what was shown.
    panel->setClaim({}, std::nullopt);
    QCOMPARE(panel->shownRows(), (QList<QStringList>{{"Asha", "555", "Pune", "Driver Tab"}}));
    QVERIFY(!panel->emptyLabel()->isVisible());
}

void TestLineInvestigators::motorFetchesAtEveryLoadShowAllFetchesNothing()
{
    auto *panel = new ClaimInvestigatorsPanel(InvestigatorPanelRules::motor());
    TestWindow window(panel);
    panel->setClaim(rowsFrom(R"([["Asha","Driver Tab","d","t","active"],["Bela","Spot Tab","d","t","old"]])"),
                    std::nullopt);
    // Two loads send two GETs, because the motor panel fetches the directory at every load.
    awaitTask(panel->load());
    awaitTask(panel->load());
    QCOMPARE(m_backend->requestsTo("GET", kRecords).size(), 2);
    // Show-all reveals the old-status row as a second entry, using the records already held and
    // sending no new GET.
    TestWindow::click(panel->toggleButton());
    QCOMPARE(panel->entries().size(), 2);
    QCOMPARE(m_backend->requestsTo("GET", kRecords).size(), 2);
    QCOMPARE(panel->chips().last()->text(), QStringLiteral("Spot Tab (Reassigned)"));
    // Without rows the note stands alone.
    panel->setClaim({}, std::nullopt);
    QVERIFY(panel->emptyLabel()->isVisible());
    // The motor empty text differs from tpp's, and here the table is hidden as well.
    QCOMPARE(panel->emptyLabel()->text(), QStringLiteral("No investigators assigned yet."));
    QVERIFY(!panel->findChild<QWidget *>(QStringLiteral("investigatorsTable"))->isVisible());
}

void TestLineInvestigators::holderRules_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("holder");
    QTest::addColumn<bool>("held");
    // Blank means whitespace only: motor ignores it and tpp counts it as a holder. An empty name
    // is never held on either line.
    QTest::newRow("motor: blank is nobody") << "motor" << "  " << false;
    QTest::newRow("tpp: blank is someone") << "tpp" << "  " << true;
    QTest::newRow("motor: empty") << "motor" << "" << false;
    QTest::newRow("tpp: empty") << "tpp" << "" << false;
    QTest::newRow("a name") << "motor" << "Bela" << true;
}

void TestLineInvestigators::holderRules()
{
    QFETCH(QString, line);
    QFETCH(QString, holder);
    QFETCH(bool, held);
    QCOMPARE(InvestigatorReassignment::isHeld(holder, rulesOf(line)), held);
}

void TestLineInvestigators::allTabsDone_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("firstMessage");
    // Motor treats the blank-named Garage row as unheld, so Driver Tab is reassigned from Bela and
    // Garage Tab is assigned fresh.
    QTest::newRow("motor")
        << "motor"
        << QStringList{"reassign?form_id=OD%2F7+%261&old_investigator=Bela&new_investigator=Asha&tab_name=Driver+Tab"
                       "&case_of=MOTOR&changed_by=Admin",
                       "assign?form_id=OD%2F7+%261&investigator_name=Asha&tab_name=Garage+Tab&case_of=MOTOR"
                       "&assigned_by=Admin"}
        << "Investigator updated successfully!";
    // On tpp the blank name holds Garage Tab, so both tabs are reassigned, and the two spaces
    // encode as old_investigator=++.
    QTest::newRow("tpp")
        << "tpp"
        << QStringList{"reassign?form_id=TP%2F9&old_investigator=Bela&new_investigator=Asha&tab_name=Driver+Tab"
                       "&case_of=MACT&changed_by=Admin",
                       "reassign?form_id=TP%2F9&old_investigator=++&new_investigator=Asha&tab_name=Garage+Tab"
                       "&case_of=MACT&changed_by=Admin"}
        << "Investigator reassigned successfully!";
}

void TestLineInvestigators::allTabsDone()
{
    QFETCH(QString, line);
    QFETCH(QStringList, sent);
    QFETCH(QString, firstMessage);
    const QString rows = QStringLiteral(R"([["Bela","Driver Tab","d","t","active"],["  ","Garage Tab"]])");
    // A 400 ms delay on reassign keeps the run going long enough to observe the dialog while it is
    // busy.
    FakeBackend::Response slow = FakeBackend::Response::json(200, kAccepted);
    slow.delay = std::chrono::milliseconds(400);
    m_backend->on("PUT", kReassign, slow);

    // The holders, panel and loads live outside the if-blocks because each Page is destroyed at
    // the end of its block; the shared_ptrs keep them alive.
    std::shared_ptr<int> loads;
    ClaimInvestigatorsPanel *panel = nullptr;
    std::shared_ptr<CurrentClaim<MotorClaim>> motor;
    std::shared_ptr<CurrentClaim<TPPClaim>> tpp;
    if (line == QLatin1String("tpp")) {
        Page<TPPClaim> page(tppWith(rows), InvestigatorPanelRules::tpp());
        tpp = page.holder;
        panel = page.panel;
        loads = page.loads;
    } else {
        Page<MotorClaim> page(motorWith(rows), InvestigatorPanelRules::motor());
        motor = page.holder;
        panel = page.panel;
        loads = page.loads;
    }
    TestWindow window(panel);
    auto *dialog = reassign(window, panel, {"Driver Tab", "Garage Tab"}, QStringLiteral("Asha"));
    QVERIFY(dialog);
    // Busy until every ticked tab was sent.
    QVERIFY(m_backend->waitForRequests(2));
    QVERIFY(dialog->isRunning());
    QCOMPARE(dialog->cancelButton()->isEnabled(), false);
    // Neither Esc nor a click beside it closes what Cancel may not.
    QTest::keyClick(dialog, Qt::Key_Escape);
    // Clicks at (3,3) of the dialog's grandparent, a point beside the dialog itself.
    QTest::mouseClick(dialog->parentWidget()->parentWidget(), Qt::LeftButton, {}, QPoint(3, 3));
    QVERIFY(dialog->isRunning());
    // Neither the Esc key nor the outside click opened a second dialog or closed this one.
    QCOMPARE(window.host().openDialogCount(), 1);
    QVERIFY(window.waitForNoDialog());
    QCOMPARE(sentAssignments(*m_backend), sent);
    // Whatever the first bar says, the run's last bar reads "reassigned successfully" on both
    // lines.
    QTRY_COMPARE(window.lastMessage(), QStringLiteral("Investigator reassigned successfully!"));
    QVERIFY(window.shownMessages().contains(firstMessage));
    QVERIFY(window.lastMessageHasIcon());
    // After the writes, the claim was read again and marked stale, and the reload later finishes.
    QVERIFY(*loads >= 1);
    QVERIFY(motor ? motor->state().stale : tpp->state().stale);
    QTRY_VERIFY(!(motor ? motor->state().reloading : tpp->state().reloading));
}

void TestLineInvestigators::oneFailedTabOfTwo()
{
    // Every reassign fails, while Garage Tab, unheld on motor, goes through the still-accepting
    // assign route.
    m_backend->onJson("PUT", kReassign, 500, "tab locked");
    Page<MotorClaim> page(motorWith(R"([["Bela","Driver Tab","d","t","active"]])"), InvestigatorPanelRules::motor());
    TestWindow window(page.panel);
    QVERIFY(reassign(window, page.panel, {"Driver Tab", "Garage Tab"}, QStringLiteral("Asha")));
    QVERIFY(window.waitForNoDialog());
    // Only the failed tab is named, and the server's text follows the exception prefix.
    QTRY_COMPARE(window.lastMessage(),
                 QStringLiteral("Not every tab was updated: \"Driver Tab\": Exception: Failed to reassign investigator: "
                                "tab locked"));
    // A partial failure still closes the dialog and still triggers a reload.
    QCOMPARE(window.lastMessageColor(), MessageBar::colorOf(MessageKind::failure));
    QVERIFY(*page.loads >= 1);
    QTRY_VERIFY(!page.holder->state().reloading);
}

void TestLineInvestigators::noTabDoneKeepsTheDialog()
{
    // With no rows, Applicant Tab is unheld, so the run sends an assign, which gets this 404.
    m_backend->onJson("PUT", kAssign, 404, "no such claim");
    Page<TPPClaim> page(tppWith("[]"), InvestigatorPanelRules::tpp());
    TestWindow window(page.panel);
    auto *dialog = reassign(window, page.panel, {"Applicant Tab"}, QStringLiteral("Ravi "));
    QVERIFY(dialog);
    QTRY_COMPARE(window.lastMessage(),
                 QStringLiteral("Error: Exception: Failed to assign investigator: no such claim"));
    // When no tab succeeded, the dialog stays open with its selection and a usable button. The
    // claim is neither marked stale nor reloaded.
    QVERIFY(!dialog->isRunning());
    QVERIFY(window.openPanel<InvestigatorReassignDialog>() == dialog);
    QCOMPARE(dialog->selectedTabs(), QStringList{"Applicant Tab"});
    QVERIFY(dialog->reassignButton()->isEnabled());
    QVERIFY(!page.holder->state().stale);
    QCOMPARE(*page.loads, 0);
    // Cancel is enabled again once the run has ended, so it closes the dialog.
    TestWindow::click(dialog->cancelButton());
    QVERIFY(window.waitForNoDialog());
}

void TestLineInvestigators::unknownOutcomeReadsTheRowsAgain_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("reason");
    // Whether the claim can be read again.
    QTest::addColumn<bool>("readable");
    // A gateway 504, or a 200 whose body is a web page, both leave it unknown whether the server
    // did the write.
    QTest::newRow("504, read again") << 504 << QByteArray("<html>Gateway Time-out</html>")
                                     << "The server answered with status 504" << true;
    QTest::newRow("a web page, read again") << 200 << QByteArray("<html>Signed in</html>")
                                            << "The server answered unexpectedly (HTTP 200, a web page instead of data)"
                                            << true;
    QTest::newRow("504, not read again") << 504 << QByteArray("<html>Gateway Time-out</html>")
                                         << "The server answered with status 504" << false;
}

// A gateway's 504 may hide a done assignment: the dialog goes, the claim is
// read again before Reassign is offered, and the next run decides assign or
// reassign from the rows the backend holds, never from those it started on.
void TestLineInvestigators::unknownOutcomeReadsTheRowsAgain()
{
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QString, reason);
    QFETCH(bool, readable);
    FakeBackend::Response unknown = FakeBackend::Response::json(status, answer);
    // The HTML content type is what turns the 200 row into "a web page instead of data".
    unknown.contentType = "text/html";
    m_backend->on("PUT", kAssign, unknown);
    Page<TPPClaim> page(tppWith("[]"), InvestigatorPanelRules::tpp());
    // The backend did assign Ravi.
    if (readable)
        *page.answer = tppWith(R"([["Ravi ","Applicant Tab","d","t","active"]])");
    TestWindow window(page.panel);
    QVERIFY(reassign(window, page.panel, {"Applicant Tab"}, QStringLiteral("Ravi ")));
    QVERIFY(window.waitForNoDialog());
    // The message states the reason, says whether the claim was read again, and names the claim.
    const QString told =
        QStringLiteral("It is not known whether the investigator was assigned: ") + reason
        + (readable ? QStringLiteral(". The claim was read again from the server. Claim: TP/9")
                    : QStringLiteral(". The claim could not be read again; it is read again before the next change is "
                                     "sent. Claim: TP/9"));
    QTRY_COMPARE(window.lastMessage(), told);
    QCOMPARE(window.lastMessageColor(), MessageBar::colorOf(MessageKind::warning));
    // An unknown outcome is never reported as a failure.
    QVERIFY(!window.shownMessages().join(QLatin1Char('\n')).contains(QStringLiteral("Failed to assign")));
    QCOMPARE(*page.loads, 1);
    // The claim stays stale only when the reload yielded nothing.
    QCOMPARE(page.holder->state().stale, !readable);
    QVERIFY(page.panel->reassignButton()->isEnabled());

    TestWindow::click(page.panel->reassignButton());
    // The second click reloads again (loads becomes 2), still gets nothing, opens no dialog and
    // sends no second PUT.
    if (!readable) {
        // Still not known: no dialog offers the rows it would decide from.
        QTRY_COMPARE(window.lastMessage(), QStringLiteral("The claim could not be reloaded; please try again."));
        QCOMPARE(*page.loads, 2);
        QVERIFY(!window.openPanel<InvestigatorReassignDialog>());
        QCOMPARE(sentAssignments(*m_backend).size(), 1);
        QTRY_VERIFY(!page.holder->state().reloading);
        return;
    }
    auto *dialog = window.waitForPanel<InvestigatorReassignDialog>();
    QVERIFY(dialog);
    dialog->tabBox(QStringLiteral("Applicant Tab"))->setChecked(true);
    dialog->investigatorDropdown()->choose(QStringLiteral("Asha"));
    TestWindow::click(dialog->reassignButton());
    QVERIFY(window.waitForNoDialog());
    QTRY_COMPARE(window.lastMessage(), QStringLiteral("Investigator reassigned successfully!"));
    // Ravi holds the tab now: the second run reassigns it from him.
    QCOMPARE(sentAssignments(*m_backend),
             (QStringList{"assign?form_id=TP%2F9&investigator_name=Ravi+&tab_name=Applicant+Tab&case_of=MACT"
                          "&assigned_by=Admin",
                          "reassign?form_id=TP%2F9&old_investigator=Ravi+&new_investigator=Asha"
                          "&tab_name=Applicant+Tab&case_of=MACT&changed_by=Admin"}));
    QTRY_VERIFY(!page.holder->state().reloading);
}

void TestLineInvestigators::failedInvestigatorListSaysSo_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("message");
    // The 500 message comes from the JSON body's "message" field, while a refused connection gives
    // "No internet connection".
    QTest::newRow("motor, 500") << "motor" << "500" << "Error loading investigators: Directory offline";
    QTest::newRow("tpp, refused") << "tpp" << "refused" << "Error loading investigators: No internet connection";
}

// The reassign button never does nothing: without the investigator list it
// says why, opens no dialog and stays usable for another try.
void TestLineInvestigators::failedInvestigatorListSaysSo()
{
    QFETCH(QString, line);
    QFETCH(QString, failure);
    QFETCH(QString, message);
    if (failure == QLatin1String("refused"))
        Env::set(EnvFile::parse(QStringLiteral("BASE_URL=") + m_refusing.baseUrl()));
    else
        m_backend->onJson("GET", kRecords, 500, R"({"message": "Directory offline"})");
    AuthService::resetBaseUrl();
    const bool motor = line == QLatin1String("motor");
    // Only the chosen line's Page is built, and the optional keeps it alive until the slot ends.
    std::optional<Page<MotorClaim>> motorPage;
    std::optional<Page<TPPClaim>> tppPage;
    ClaimInvestigatorsPanel *panel = nullptr;
    if (motor) {
        motorPage.emplace(motorWith(R"([["Bela","Driver Tab","d","t","active"]])"), InvestigatorPanelRules::motor());
        panel = motorPage->panel;
    } else {
        tppPage.emplace(tppWith(R"([["Bela","Driver Tab","d","t","active"]])"), InvestigatorPanelRules::tpp());
        panel = tppPage->panel;
    }
    TestWindow window(panel);
    // Waits for the panel's own initial loading to end before the click.
    QTRY_VERIFY(panel->reassignButton()->isEnabled());
    TestWindow::click(panel->reassignButton());
    QTRY_COMPARE(window.lastMessage(), message);
    QCOMPARE(window.lastMessageColor(), MessageBar::colorOf(MessageKind::failure));
    QVERIFY(!window.openPanel<InvestigatorReassignDialog>());
    QVERIFY(panel->reassignButton()->isEnabled());

    // With the list back, the same button opens the dialog.
    test_session::pointAt(*m_backend);
    m_backend->onJson("GET", kRecords, 200, kPeople);
    TestWindow::click(panel->reassignButton());
    auto *dialog = window.waitForPanel<InvestigatorReassignDialog>();
    QVERIFY(dialog);
    TestWindow::click(dialog->cancelButton());
    QVERIFY(window.waitForNoDialog());
}

void TestLineInvestigators::wholeRecordWriteAfterARunCarriesTheNewRows()
{
    Page<MotorClaim> page(motorWith(R"([["Bela","Driver Tab","d","t","active"]])"), InvestigatorPanelRules::motor());
    // The backend's copy after the run.
    *page.answer = motorWith(R"([["Bela","Driver Tab","d","t","reassigned"],["Asha","Driver Tab","d","t","active"]])");
    TestWindow window(page.panel);
    QVERIFY(reassign(window, page.panel, {"Driver Tab"}, QStringLiteral("Asha")));
    QVERIFY(window.waitForNoDialog());
    auto seen = std::make_shared<ClaimRows>();
    // The write job records the rows it is handed and accepts the claim unchanged.
    CurrentClaim<MotorClaim>::Write job = [seen](MotorClaim current) -> QCoro::Task<ClaimWriteOutcome<MotorClaim>> {
        *seen = current.investigators;
        co_return ClaimWriteOutcome<MotorClaim>::accepted(std::move(current));
    };
    (void)awaitTask(page.holder->write(std::move(job)));
    // The job saw the two reloaded rows, not the one-row claim the page started with.
    QCOMPARE(seen->size(), 2);
    // The panel follows the reloaded copy.
    QTRY_COMPARE(page.panel->shownRows().value(0).value(0), QStringLiteral("Asha"));
    QTRY_COMPARE(window.lastMessage(), QStringLiteral("Investigator reassigned successfully!"));
    QTRY_VERIFY(!page.holder->state().reloading);
}

void TestLineInvestigators::secondPageWaitsForTheRunOfALeftPage_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("sent");
    // Motor: the first page moves Driver Tab from Bela to Asha, and the second page, reading Asha
    // as holder, moves it on to Ravi.
    QTest::newRow("motor: a reassignment out")
        << "motor"
        << QStringList{"reassign?form_id=OD%2F7+%261&old_investigator=Bela&new_investigator=Asha&tab_name=Driver+Tab"
                       "&case_of=MOTOR&changed_by=Admin",
                       "reassign?form_id=OD%2F7+%261&old_investigator=Asha&new_investigator=Ravi+&tab_name=Driver+Tab"
                       "&case_of=MOTOR&changed_by=Admin"};
    // Tpp: the first page assigns the unheld tab to Ravi, and the second reassigns it from him to
    // Asha.
    QTest::newRow("tpp: an assignment out")
        << "tpp"
        << QStringList{"assign?form_id=TP%2F9&investigator_name=Ravi+&tab_name=Applicant+Tab&case_of=MACT"
                       "&assigned_by=Admin",
                       "reassign?form_id=TP%2F9&old_investigator=Ravi+&new_investigator=Asha"
                       "&tab_name=Applicant+Tab&case_of=MACT&changed_by=Admin"};
}

// A page opened again while the run of a page that was left is still out
// shares its copy: its Reassign waits for that run and decides from the
// rows read after it, never from those the run started on.
void TestLineInvestigators::secondPageWaitsForTheRunOfALeftPage()
{
    QFETCH(QString, line);
    QFETCH(QStringList, sent);
    if (line == QLatin1String("motor")) {
        reassignOnASecondPage(motorWith(R"([["Bela","Driver Tab","d","t","active"]])"),
                              motorWith(R"([["Bela","Driver Tab","d","t","reassigned"],["Asha","Driver Tab","d","t","active"]])"),
                              InvestigatorPanelRules::motor(), QStringLiteral("Driver Tab"), QStringLiteral("Asha"),
                              QStringLiteral("Ravi "));
    } else {
        reassignOnASecondPage(tppWith("[]"), tppWith(R"([["Ravi ","Applicant Tab","d","t","active"]])"),
                              InvestigatorPanelRules::tpp(), QStringLiteral("Applicant Tab"), QStringLiteral("Ravi "),
                              QStringLiteral("Asha"));
    }
    // A failed QVERIFY inside the helper returns only from the helper, so the slot stops here
    // before comparing requests.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(sentAssignments(*m_backend), sent);
}

void TestLineInvestigators::oneClickOneDialog_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("listStatus");
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("motor")
        << "motor" << 200
        << QStringList{"reassign?form_id=OD%2F7+%261&old_investigator=Bela&new_investigator=Asha&tab_name=Driver+Tab"
                       "&case_of=MOTOR&changed_by=Admin"};
    // The unassigned tab is assigned once, never twice.
    QTest::newRow("tpp") << "tpp" << 200
                         << QStringList{"assign?form_id=TP%2F9&investigator_name=Asha&tab_name=Applicant+Tab"
                                        "&case_of=MACT&assigned_by=Admin"};
    // When the list fails, no dialog opens, so nothing is written.
    QTest::newRow("motor, the list fails") << "motor" << 500 << QStringList{};
    QTest::newRow("tpp, the list fails") << "tpp" << 500 << QStringList{};
}

// Reassign fetches the investigator list before its dialog opens: the button
// stays locked from the click until the dialog closes (or the fetch fails),
// so a second click meanwhile opens no second dialog deciding from the rows
// before the first run.
void TestLineInvestigators::oneClickOneDialog()
{
    QFETCH(QString, line);
    QFETCH(int, listStatus);
    QFETCH(QStringList, sent);
    const bool tpp = line == QLatin1String("tpp");
    std::optional<Page<MotorClaim>> motorPage;
    std::optional<Page<TPPClaim>> tppPage;
    ClaimInvestigatorsPanel *panel = nullptr;
    if (tpp) {
        tppPage.emplace(tppWith("[]"), InvestigatorPanelRules::tpp());
        *tppPage->answer = tppWith(R"([["Asha","Applicant Tab","d","t","active"]])");
        panel = tppPage->panel;
    } else {
        motorPage.emplace(motorWith(R"([["Bela","Driver Tab","d","t","active"]])"), InvestigatorPanelRules::motor());
        *motorPage->answer =
            motorWith(R"([["Bela","Driver Tab","d","t","reassigned"],["Asha","Driver Tab","d","t","active"]])");
        panel = motorPage->panel;
    }
    TestWindow window(panel);
    // The initial load may fetch the directory, so the count is taken only after it ends.
    QTRY_VERIFY(!panel->isLoading());
    const qsizetype fetched = m_backend->requestsTo("GET", kRecords).size();
    const QByteArray list = listStatus == 200 ? QByteArray(kPeople) : QByteArray(R"({"message": "Directory offline"})");
    // The next directory response is held under the key "list" until it is released.
    m_backend->on("GET", kRecords, FakeBackend::Response::heldUntil(QStringLiteral("list"), listStatus, list));
    QToolButton *button = panel->reassignButton();

    TestWindow::click(button);
    QTRY_COMPARE(m_backend->requestsTo("GET", kRecords).size(), fetched + 1);
    QVERIFY(!button->isEnabled());
    // This second click lands while the button is disabled, before the list arrives.
    TestWindow::click(button);
    // Releasing the list lets the single fetch from the first click answer.
    m_backend->release(QStringLiteral("list"));
    if (listStatus != 200) {
        QTRY_COMPARE(window.lastMessage(), QStringLiteral("Error loading investigators: Directory offline"));
        // The failure ends the lock: the button is there for another try.
        QVERIFY(button->isEnabled());
        QVERIFY(!window.openPanel<InvestigatorReassignDialog>());
        // Still exactly one extra GET, so the second click fetched nothing.
        QCOMPARE(m_backend->requestsTo("GET", kRecords).size(), fetched + 1);
        return;
    }
    auto *dialog = window.waitForPanel<InvestigatorReassignDialog>();
    QVERIFY(dialog);
    QCOMPARE(window.host().openDialogCount(), 1);
    // The button stays locked for as long as the dialog is open.
    QVERIFY(!button->isEnabled());
    dialog->tabBox(tpp ? QStringLiteral("Applicant Tab") : QStringLiteral("Driver Tab"))->setChecked(true);
    dialog->investigatorDropdown()->choose(QStringLiteral("Asha"));
    TestWindow::click(dialog->reassignButton());
    QVERIFY(window.waitForNoDialog());
    QCOMPARE(sentAssignments(*m_backend), sent);
    QTRY_COMPARE(window.lastMessage(), QStringLiteral("Investigator reassigned successfully!"));
    QVERIFY(button->isEnabled());
    // Compared again after the success message to show no further PUT followed.
    QCOMPARE(sentAssignments(*m_backend), sent);
    QTRY_VERIFY(!(tpp ? tppPage->holder->state().reloading : motorPage->holder->state().reloading));
}

template <typename Record>
void TestLineInvestigators::reassignOnASecondPage(Record before, Record after, const InvestigatorPanelRules &rules,
                                                  const QString &tab, const QString &first, const QString &second)
{
    // The first run's request is held until released.
    for (const QString &path : {kAssign, kReassign})
        m_backend->queue("PUT", path, FakeBackend::Response::heldJson(200, kAccepted));
    Page<Record> page(std::move(before), rules);
    *page.answer = std::move(after);
    // The window is heap-held so it can be destroyed mid-test, modelling leaving the page.
    auto window = std::make_unique<TestWindow>(page.panel);
    QVERIFY(reassign(*window, page.panel, {tab}, first));
    // The first run's single PUT has gone out and is held.
    QTRY_COMPARE(sentAssignments(*m_backend).size(), 1);
    // The user leaves the page and opens the claim again: the same copy.
    window.reset();
    auto *panel = new ClaimInvestigatorsPanel(rules);
    // The new panel binds to the same holder, whose reload and run are still the first page's.
    bindInvestigators(panel, page.holder);
    TestWindow again(panel);
    // The button may only become usable once the new panel has finished its own loading.
    QTRY_VERIFY(panel->reassignButton()->isEnabled());

    TestWindow::click(panel->reassignButton());
    // No dialog offers the rows from before the run while it is out.
    QVERIFY(!panel->reassignButton()->isEnabled());
    // Releasing lets the first run finish; the pending click then opens a dialog built from the
    // rows read afterwards.
    m_backend->release();
    auto *dialog = again.waitForPanel<InvestigatorReassignDialog>();
    QVERIFY(dialog);
    QVERIFY(*page.loads >= 1);
    dialog->tabBox(tab)->setChecked(true);
    dialog->investigatorDropdown()->choose(second);
    TestWindow::click(dialog->reassignButton());
    // The run has told all it tells: its last bar says so too on the lines
    // whose first bar does.
    const QString done = QStringLiteral("Investigator reassigned successfully!");
    // The new window shows the first run's closing bar and the second run's bars, so the done text
    // is expected twice or once, depending on whether the line's first success text is that same
    // text.
    QTRY_COMPARE(again.shownMessages().count(done), rules.firstSuccess.reassigned == done ? 2 : 1);
    QTRY_VERIFY(!page.holder->state().reloading);
}

// Generates main for this class; the moc include below is needed because a Q_OBJECT class is
// declared inside this .cpp file.
QTEST_MAIN(TestLineInvestigators)
#include "tst_line_investigators.moc"
