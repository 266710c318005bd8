#include "data/models/mact_claim.h"
#include "data/models/od_claim.h"
#include "data/services/api_config.h"
#include "data/services/auth_service.h"
#include "platform/clock.h"
#include "platform/http_sender.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/cubits/claims/claim_line_rules.h"
#include "presentation/widgets/claim/claim_hospital_writes.h"
#include "presentation/widgets/claim/claim_hospitals_panel.h"
#include "presentation/widgets/forms/shared_form_widgets.h"
#include "presentation/screens/claim_page_test_support.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/test_session.h"
#include "presentation/ui_harness.h"
#include "presentation/widgets/form_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

// Compares the dumped JSON texts, so a mismatch prints both documents in readable form.
#define JCOMPARE(actual, expected) QCOMPARE(dumpJsonText(actual), dumpJsonText(Json(expected)))

using claim_page_test::typeInto;

namespace {
const QString kToken = QStringLiteral("tok-hospitals");
const QString kOdPath = QStringLiteral("/api/update-form-od");
const QByteArray kAccepted = R"({"success": true, "message": "Form updated successfully"})";

// Two hospital rows: the first has a null location, and the second holds one cell so edits must
// pad it. insured_tab and garage_tab start true so the add test can see them reset.
MotorClaim motorClaim()
{
    return MotorClaim(ODClaim::fromMap(Json::parse(R"({
        "claim_no": "OD/7 &1", "claim_of": "MOTOR", "company": "Acko", "insured_tab": true, "garage_tab": true,
        "hospitals": [["City Hospital", "Main Road", null, "01/01/2026", "10:00", "Active", "", ""],
                      ["Short"]],
        "investigators": []
    })")));
}

// One nine-cell row whose last cell sits past the fields the dialog edits; court_tab starts true
// so the edit test can see it kept.
TPPClaim tppClaim()
{
    return TPPClaim(MACTClaim::fromMap(Json::parse(R"({
        "claim_no": "TP/9", "claim_of": "MACT", "company": "Acko", "court_tab": true,
        "hospitals": [["Lifeline", "Station Road", "Kolhapur", "13/11/2026", "11:05", "Pending", "", "", "Extra"]],
        "investigators": []
    })")));
}

// A stand-in for the line's update request: the map form as the body, by PUT with the bearer.
template <typename Record>
QCoro::Task<HttpResponse> sendMap(Record record)
{
    // With no token the header still goes out as "Bearer " followed by an empty string.
    const std::optional<QString> token = co_await AuthService::getToken();
    HttpHeaders headers{{QStringLiteral("Content-Type"), QStringLiteral("application/json")},
                        {QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token.value_or(QString())}};
    // The body is the whole record map, so the tests read both the hospitals list and the tab
    // flags from the last request.
    HttpRequest request =
        HttpRequest::withJson("PUT", ApiConfig::baseUrl() + QStringLiteral("/api/update-form-od?form_id=x"),
                              std::move(headers), record.toMap());
    co_return co_await HttpSender::send(std::move(request));
}

// The line's rules with the stand-in request.
template <typename Record>
const ClaimLineRules<Record> &standInRules(const ClaimLineRules<Record> &line)
{
    // A function-local static is built once per Record type on the first call; a later call with
    // another line of the same Record type still gets that first copy.
    static const ClaimLineRules<Record> rules = [&line] {
        ClaimLineRules<Record> copy = line;
        // The ClaimWrite argument is ignored, so adds and edits send the same request.
        copy.send = [](ClaimWrite, Record record) { return sendMap<Record>(std::move(record)); };
        return copy;
    }();
    return rules;
}

// The overloads pick the Motor or TPP line rules by the claim type the holder carries.
ClaimEditor<MotorClaim> editorOf(std::shared_ptr<CurrentClaim<MotorClaim>> current)
{
    return ClaimEditor<MotorClaim>(std::move(current), standInRules(ClaimLines::motor()));
}

ClaimEditor<TPPClaim> editorOf(std::shared_ptr<CurrentClaim<TPPClaim>> current)
{
    return ClaimEditor<TPPClaim>(std::move(current), standInRules(ClaimLines::tpp()));
}

// Parses the body of the most recent request the fake backend received.
Json lastBody(const FakeBackend &backend) { return parseJson(backend.lastRequest().body); }
} // namespace

class TestClaimHospitalsPanel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ui_harness::prepare(m_dir); }
    void init();
    void cleanup();

    void labelsAndValues_data();
    void labelsAndValues();
    void editedRowPadsShortRows();
    void cardsFollowTheRows();
    void addGoesIntoTheCopyWithFlagsFalse();
    void addRefusedLeavesTheCopy();
    void editReplacesTheRowAndKeepsFlags();
    void editRefusals_data();
    void editRefusals();
    void editOfAMovedRowSendsNothing();
    void dialogsCheckTrimAndSeed();
    void cancelSendsNothing();
    void linesDrawTheirConfirmButton();

private:
    // The reload lambda copies the shared counter, so the counter stays alive for as long as the
    // holder does. Each reload bumps the counter and yields nullopt, so the held claim is never
    // replaced.
    template <typename Record>
    std::shared_ptr<CurrentClaim<Record>> holder(Record claim)
    {
        auto loads = m_loads;
        return CurrentClaim<Record>::create(std::move(claim), [loads]() -> QCoro::Task<std::optional<Record>> {
            ++*loads;
            co_return std::nullopt;
        });
    }

    QTemporaryDir m_dir;
    std::unique_ptr<FakeBackend> m_backend;
    std::shared_ptr<int> m_loads;
};

// A new backend per test keeps request counts and registered replies from leaking between tests.
void TestClaimHospitalsPanel::init()
{
    m_backend = std::make_unique<FakeBackend>();
    test_session::pointAt(*m_backend);
    AuthService::instance().setSessionForTesting(
        test_session::user(QStringLiteral("manager.od"), QStringLiteral("Manager OD")), kToken);
    // Rows added in these tests stamp "03/03/2025" and "09:05" from this fixed time; seconds and
    // milliseconds are dropped.
    Clock::setNowForTesting([] { return QDateTime(QDate(2025, 3, 3), QTime(9, 5, 7, 123)); });
    // Timers run at a tenth of their length, which keeps the waits below short.
    Clock::setIntervalScaleForTesting(0.1);
    // Reset per test, so each test counts only its own reloads.
    m_loads = std::make_shared<int>(0);
}

// The clock reset undoes both the fixed time and the interval scale set in init.
void TestClaimHospitalsPanel::cleanup()
{
    m_backend.reset();
    Clock::reset();
}

// Cards show one line per cell present, after a "Hospital 1" heading. A null cell reads "N/A"
// while an empty string stays blank. Cells past the sixth are labelled by 1-based position, so G,
// the seventh, becomes "Field 7: G". Numbers and booleans print as their JSON text.
void TestClaimHospitalsPanel::labelsAndValues_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("null shows N/A, empty stays empty")
        << R"(["A", null, ""])" << QStringList{"Hospital 1", "Hospital Name: A", "Hospital Address: N/A", "Location: "};
    QTest::newRow("past the sixth cell by position")
        << R"(["A","B","C","D","E","F","G","H","I","J"])"
        << QStringList{"Hospital 1",  "Hospital Name: A", "Hospital Address: B", "Location: C", "Date: D", "Time: E",
                       "Status: F",   "Field 7: G",       "Field 8: H",          "Field 9: I",  "Field 10: J"};
    QTest::newRow("numbers as their text") << R"([12, true])"
                                           << QStringList{"Hospital 1", "Hospital Name: 12", "Hospital Address: true"};
}

void TestClaimHospitalsPanel::labelsAndValues()
{
    QFETCH(QString, row);
    QFETCH(QStringList, lines);
    // Rows are set directly, with no editor bound, so only the text rendering is tested.
    ClaimHospitalsPanel panel(HospitalPanelRules::motor());
    panel.setRows(ClaimRows{Json::parse(row.toStdString())});
    QCOMPARE(panel.cardTexts(0), lines);
}

// editedRow overwrites the first three cells: a one-cell row grows to three, while a five-cell row
// keeps "d" and its null. newRow drops the 59 seconds and gives eight cells: the entry, the date,
// the time, "Active" and two empty strings.
void TestClaimHospitalsPanel::editedRowPadsShortRows()
{
    const NewHospitalEntry entry{"N", "A", "L"};
    JCOMPARE(ClaimHospitalsPanel::editedRow(Json::parse(R"(["x"])"), entry), Json::parse(R"(["N","A","L"])"));
    JCOMPARE(ClaimHospitalsPanel::editedRow(Json::parse(R"(["x","y","z","d",null])"), entry),
             Json::parse(R"(["N","A","L","d",null])"));
    JCOMPARE(ClaimHospitalsPanel::newRow(entry, QDateTime(QDate(2025, 3, 3), QTime(9, 5, 59))),
             Json::parse(R"(["N","A","L","03/03/2025","09:05","Active","",""])"));
}

void TestClaimHospitalsPanel::cardsFollowTheRows()
{
    auto current = holder(motorClaim());
    auto *panel = new ClaimHospitalsPanel(HospitalPanelRules::motor());
    bindHospitals(panel, editorOf(current));
    TestWindow window(panel);
    QCOMPARE(panel->cardCount(), 2);
    QVERIFY(!panel->emptyLabel()->isVisible());
    // A local change to the held claim redraws the cards, and the empty label appears once no rows
    // are left.
    current->applyLocally([](MotorClaim &claim) { claim.hospitals.clear(); });
    QCOMPARE(panel->cardCount(), 0);
    QVERIFY(panel->emptyLabel()->isVisible());
    QCOMPARE(panel->emptyLabel()->text(), QStringLiteral("No hospital information available"));
}

void TestClaimHospitalsPanel::addGoesIntoTheCopyWithFlagsFalse()
{
    m_backend->onJson("PUT", kOdPath, 200, kAccepted);
    auto current = holder(motorClaim());
    auto *panel = new ClaimHospitalsPanel(HospitalPanelRules::motor());
    bindHospitals(panel, editorOf(current));
    TestWindow window(panel);

    TestWindow::click(panel->addButton());
    auto *dialog = window.waitForPanel<HealthAddHospitalDialogAbove>();
    QVERIFY(dialog);
    // The spaces around the name and address are trimmed before the row is built, and the empty
    // location stays "".
    typeInto(dialog->nameField(), QStringLiteral("  Ruby Hall "));
    typeInto(dialog->addressField(), QStringLiteral(" Sassoon Road"));
    TestWindow::click(dialog->addButton());
    QVERIFY(window.waitForNoDialog());
    QTRY_COMPARE(panel->cardCount(), 3);
    // Skipping the heading and six labelled lines leaves the two trailing empty cells of the new
    // row.
    QCOMPARE(panel->cardTexts(2).mid(7), (QStringList{"Field 7: ", "Field 8: "}));
    JCOMPARE(current->claim().hospitals.at(2),
             Json::parse(R"(["Ruby Hall","Sassoon Road","","03/03/2025","09:05","Active","",""])"));
    QVERIFY(!current->claim().insured_tab && !current->claim().garage_tab);
    QTRY_COMPARE(window.lastMessage(), QStringLiteral("New hospital added successfully!"));
    QVERIFY(window.lastMessageHasIcon());
    const Json body = lastBody(*m_backend);
    // The body carries the full list, the two old rows plus the new one, not just the added row.
    QCOMPARE(body["hospitals"].size(), 3u);
    QCOMPARE(body["insured_tab"].get<bool>(), false);
    // An add is not followed by a reload.
    QTest::qWait(100);
    QCOMPARE(*m_loads, 0);

    // Without a token nothing is sent.
    AuthService::instance().setSessionForTesting(
        test_session::user(QStringLiteral("manager.od"), QStringLiteral("Manager OD")), std::nullopt);
    // With the token cleared, the add must fail with the authentication message and leave the
    // request count where it was.
    const int before = m_backend->requestCount();
    TestWindow::click(panel->addButton());
    dialog = window.waitForPanel<HealthAddHospitalDialogAbove>();
    typeInto(dialog->nameField(), QStringLiteral("A"));
    typeInto(dialog->addressField(), QStringLiteral("B"));
    TestWindow::click(dialog->addButton());
    QTRY_COMPARE(window.lastMessage(), QStringLiteral("Authentication required"));
    QCOMPARE(m_backend->requestCount(), before);
}

void TestClaimHospitalsPanel::addRefusedLeavesTheCopy()
{
    m_backend->onJson("PUT", kOdPath, 500, "boom");
    auto current = holder(motorClaim());
    auto *panel = new ClaimHospitalsPanel(HospitalPanelRules::motor());
    bindHospitals(panel, editorOf(current));
    TestWindow window(panel);
    const MotorClaim before = current->claim();
    auto writer = hospitalWriters(editorOf(current));
    // The writer is driven directly, without a dialog, to read the result kind and message of a
    // 500 reply.
    const HospitalWriteResult result = awaitTask(writer.add(Json::array({"A", "B", ""})));
    QCOMPARE(result.kind, HospitalWriteResult::Kind::refused);
    QCOMPARE(result.message, QStringLiteral("Exception: Failed to add hospital: 500 - boom"));
    // A refused add leaves the held claim equal to its copy taken before, and the panel still
    // draws two cards.
    QVERIFY(current->claim() == before);
    QCOMPARE(panel->cardCount(), 2);
}

void TestClaimHospitalsPanel::editReplacesTheRowAndKeepsFlags()
{
    m_backend->onJson("PUT", kOdPath, 200, kAccepted);
    auto current = holder(tppClaim());
    auto *panel = new ClaimHospitalsPanel(HospitalPanelRules::tpp());
    bindHospitals(panel, editorOf(current));
    TestWindow window(panel);

    TestWindow::click(panel->editButton(0));
    auto *dialog = window.waitForPanel<EditHospitalDialog>();
    QVERIFY(dialog);
    // Dialog titles number rows from one, and the fields are seeded from the row's cells.
    QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Edit Hospital 1"));
    QCOMPARE(dialog->nameField()->lineEdit()->text(), QStringLiteral("Lifeline"));
    QCOMPARE(dialog->locationField()->lineEdit()->text(), QStringLiteral("Kolhapur"));
    typeInto(dialog->nameField(), QStringLiteral(" Lifeline Care "));
    TestWindow::click(dialog->addButton());
    QVERIFY(window.waitForNoDialog());
    QTRY_COMPARE(window.lastMessage(), QStringLiteral("Hospital information updated successfully!"));
    // Only the name changes. The cells past the edited three, including the ninth "Extra", stay as
    // they were, and " Lifeline Care " is trimmed.
    JCOMPARE(current->claim().hospitals.at(0),
             Json::parse(R"(["Lifeline Care","Station Road","Kolhapur","13/11/2026","11:05","Pending","","","Extra"])"));
    QVERIFY(current->claim().court_tab);
    QCOMPARE(lastBody(*m_backend)["court_tab"].get<bool>(), true);
    // The edit asks for the claim again.
    QTRY_COMPARE(*m_loads, 1);
}

// A 422 reply shows a warning, taking its text from detail or falling back to "Invalid data
// format". A 500 reply, or a 200 reply whose success is false, shows a failure wrapping the status
// and raw body.
void TestClaimHospitalsPanel::editRefusals_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QColor>("color");
    QTest::newRow("422 with detail") << 422 << QByteArray(R"({"detail": "name too long"})")
                                     << "Validation error: name too long" << MessageBar::colorOf(MessageKind::warning);
    QTest::newRow("422 without detail") << 422 << QByteArray("{}") << "Validation error: Invalid data format"
                                        << MessageBar::colorOf(MessageKind::warning);
    QTest::newRow("500") << 500 << QByteArray("down")
                         << "Failed to update hospital: Exception: Failed to update hospital: 500 - down"
                         << MessageBar::colorOf(MessageKind::failure);
    QTest::newRow("200 refusing") << 200 << QByteArray(R"({"success": false})")
                                  << R"(Failed to update hospital: Exception: Failed to update hospital: 200 - {"success": false})"
                                  << MessageBar::colorOf(MessageKind::failure);
}

void TestClaimHospitalsPanel::editRefusals()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    QFETCH(QColor, color);
    m_backend->onJson("PUT", kOdPath, status, body);
    auto current = holder(tppClaim());
    auto *panel = new ClaimHospitalsPanel(HospitalPanelRules::tpp());
    bindHospitals(panel, editorOf(current));
    TestWindow window(panel);
    const TPPClaim before = current->claim();

    // The edit task is awaited only after the dialog is confirmed, so the message bar holds the
    // outcome when it is read.
    auto editing = panel->editHospital(0, current->claim().hospitals.at(0));
    auto *dialog = window.waitForPanel<EditHospitalDialog>();
    QVERIFY(dialog);
    typeInto(dialog->nameField(), QStringLiteral("Refused Name"));
    TestWindow::click(dialog->addButton());
    awaitTask(std::move(editing));
    QCOMPARE(window.lastMessage(), message);
    QCOMPARE(window.lastMessageColor(), color);
    // Neither shown nor sent with the next write.
    QVERIFY(current->claim() == before);
    QCOMPARE(panel->cardTexts(0).at(1), QStringLiteral("Hospital Name: Lifeline"));
    QCOMPARE(*m_loads, 0);
}

void TestClaimHospitalsPanel::editOfAMovedRowSendsNothing()
{
    m_backend->onJson("PUT", kOdPath, 200, kAccepted);
    auto current = holder(motorClaim());
    auto *panel = new ClaimHospitalsPanel(HospitalPanelRules::motor());
    bindHospitals(panel, editorOf(current));
    TestWindow window(panel);
    auto writer = hospitalWriters(editorOf(current));
    // drawn is the one-cell "Short" row at index 1; after the first row is removed it sits at
    // index 0, so index 1 no longer exists.
    const Json drawn = current->claim().hospitals.at(1);
    current->applyLocally([](MotorClaim &claim) { claim.hospitals.removeAt(0); });
    // An edit whose index no longer holds the drawn row reports listChanged and sends nothing; an
    // index far past the end, such as 5, does the same.
    const HospitalWriteResult moved = awaitTask(writer.edit(1, drawn, Json::array({"X", "Y", "Z"})));
    QCOMPARE(moved.kind, HospitalWriteResult::Kind::listChanged);
    const HospitalWriteResult gone = awaitTask(writer.edit(5, drawn, Json::array({"X", "Y", "Z"})));
    QCOMPARE(gone.kind, HospitalWriteResult::Kind::listChanged);
    QCOMPARE(m_backend->requestCount(), 0);
    QCOMPARE(current->claim().hospitals.size(), 1);

    // The short row is padded when edited in its place.
    const HospitalWriteResult padded =
        awaitTask(writer.edit(0, drawn, ClaimHospitalsPanel::editedRow(drawn, {"Short", "Addr", ""})));
    QVERIFY(padded.isAccepted());
    JCOMPARE(current->claim().hospitals.at(0), Json::parse(R"(["Short","Addr",""])"));
}

void TestClaimHospitalsPanel::dialogsCheckTrimAndSeed()
{
    auto *host = new QWidget();
    TestWindow window(host);
    // Index 2 gives the title "Edit Hospital 3". The null name cell seeds an empty field that
    // shows no error until the form is submitted.
    auto asking = TPPEditHospitalDialog::ask(host, 2, Json::parse(R"([null, "Addr"])"));
    auto *dialog = window.waitForPanel<EditHospitalDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Edit Hospital 3"));
    QCOMPARE(dialog->addButton()->text(), QStringLiteral("Save Changes"));
    QCOMPARE(dialog->nameField()->lineEdit()->text(), QString());
    QVERIFY(!dialog->nameField()->shownError());
    // Name and address made only of spaces count as empty and fail their required checks, while
    // the location has no check.
    typeInto(dialog->nameField(), QStringLiteral("   "));
    typeInto(dialog->addressField(), QStringLiteral("  "));
    TestWindow::click(dialog->addButton());
    QCOMPARE(dialog->nameField()->shownError().value_or(QString()), QStringLiteral("Hospital name is required"));
    QCOMPARE(dialog->addressField()->shownError().value_or(QString()), QStringLiteral("Hospital address is required"));
    QVERIFY(!dialog->locationField()->shownError());
    typeInto(dialog->nameField(), QStringLiteral(" Name "));
    typeInto(dialog->addressField(), QStringLiteral(" Road "));
    typeInto(dialog->locationField(), QStringLiteral(" Pune "));
    TestWindow::click(dialog->addButton());
    // The returned entry holds the trimmed texts of all three fields.
    const std::optional<NewHospitalEntry> entry = awaitTask(std::move(asking));
    QVERIFY(entry.has_value());
    QCOMPARE(*entry, (NewHospitalEntry{"Name", "Road", "Pune"}));
}

void TestClaimHospitalsPanel::cancelSendsNothing()
{
    auto current = holder(motorClaim());
    // The page's card holds the heading and the add button.
    auto *card = new QWidget();
    auto *column = new QVBoxLayout(card);
    auto *pageAdd = new QToolButton();
    column->addWidget(pageAdd);
    auto *panel = new ClaimHospitalsPanel(HospitalPanelRules::motor());
    column->addWidget(panel);
    // The panel adopts the page's own add button, and the panel's section header stays hidden.
    panel->adoptAddButton(pageAdd);
    bindHospitals(panel, editorOf(current));
    TestWindow window(card);
    QVERIFY(!panel->findChild<QLabel *>(QStringLiteral("sectionHeader"))->isVisible());
    // For the Motor line, both the adopted add button and a row's edit button open this dialog
    // type; cancelling either one closes it and sends no request.
    for (QToolButton *button : {pageAdd, panel->editButton(1)}) {
        TestWindow::click(button);
        auto *dialog = window.waitForPanel<HealthAddHospitalDialogAbove>();
        QVERIFY(dialog);
        typeInto(dialog->nameField(), QStringLiteral("Typed"));
        TestWindow::click(dialog->cancelButton());
        QVERIFY(window.waitForNoDialog());
    }
    QCOMPARE(m_backend->requestCount(), 0);
    QCOMPARE(panel->cardCount(), 2);
}

void TestClaimHospitalsPanel::linesDrawTheirConfirmButton()
{
    // The default dialog leaves its add button unstyled. The TPP look puts its colours in the
    // stylesheet, and the Motor edit look styles the cancel button and marks the add button with
    // the "accent" variant.
    HealthAddHospitalDialogAbove health;
    HealthAddHospitalDialogAbove tpp(HospitalDialogLook::tpp());
    EditHospitalDialog motorEdit(0, Json::array({"a"}), HospitalDialogLook::motor());
    QVERIFY(health.addButton()->styleSheet().isEmpty());
    QVERIFY(tpp.addButton()->styleSheet().contains(QStringLiteral("#8e24aa")));
    QVERIFY(tpp.addButton()->styleSheet().contains(QStringLiteral("#ffffff")));
    QVERIFY(motorEdit.cancelButton()->styleSheet().contains(QStringLiteral("#000000")));
    QCOMPARE(motorEdit.addButton()->property("variant").toString(), QStringLiteral("accent"));
    QCOMPARE(tpp.titleLabel()->text(), QStringLiteral("Add New Hospital"));
}

QTEST_MAIN(TestClaimHospitalsPanel)
#include "tst_claim_hospitals_panel.moc"
