/*
 * Tests the TPP claim detail page against a fake backend. It covers the cells built from a sample
 * claim, the JSON bodies the claim update service writes, field edits and their replies, trigger
 * and hospital writes, merging a reloaded claim, closing a claim and the layout of the action row.
 * Each test gets a fresh fake backend world and a fresh loader counter in init, which cleanup
 * tears down. holder() wraps a claim in a TPPCurrentClaim whose reload only counts its calls, so a
 * test can tell whether a reload ran while the locally applied values stay in place. Widget tests
 * put the sections in a scroll area inside a TestWindow, drive dialogs through their accessors,
 * then read the last message shown and the requests the backend recorded. Page tests push a
 * placeholder page under the detail screen, so navigator depth shows whether the screen was
 * popped.
 */
#include "data/services/auth_service.h"
#include "data/services/claim_update_service.h"
#include "platform/clock.h"
#include "presentation/cubits/state_holders.h"
#include "presentation/navigation/app_scope.h"
#include "presentation/navigation/navigator.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/screens/reports/tpp_close_claim_form.h"
#include "presentation/screens/tpp/claim_detail/claim_detail_sections.h"
#include "presentation/screens/tpp/tpp_claim_detail_screen.h"
#include "presentation/shell/shared_layout.h"
#include "presentation/widgets/claim/claim_action_row.h"
#include "presentation/widgets/claim/claim_hospitals_panel.h"
#include "presentation/widgets/claim/close_claim_dialog.h"
#include "presentation/widgets/claim/reassign_field_dialog.h"
#include "presentation/widgets/claim/triggers_table.h"
#include "presentation/widgets/forms/shared_form_widgets.h"
#include "presentation/widgets/claim/tpp_documents_section.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/settle_pages.h"
#include "support/test_session.h"
#include "support/test_shard.h"
#include "presentation/ui_harness.h"
#include "presentation/widgets/form_test_support.h"
#include "presentation/screens/claim_page_test_support.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

// Compares JSON by its dumped text, wrapping the expected side in Json so plain literals like
// "MACT", false or 3 can be passed. Because text is compared, 15 and 15.0 differ, which the number
// checks below rely on.
#define JCOMPARE(actual, expected) QCOMPARE(dumpJsonText(actual), dumpJsonText(Json(expected)))

using claim_page_test::typeInto;

namespace {
// Session token the fake backend world is created with in init.
const QString kToken = QStringLiteral("tok-tpp-page");
// Accepting reply for form updates; tests pair it with status 200, and a 200 without success true
// counts as a failure (see fieldEditReplies_data).
const QByteArray kAccepted = R"({"success": true, "message": "Form updated successfully"})";

// Starting claim for every test, parsed as a MACT claim map and wrapped as TPPClaim. Its values
// hit edge cases: a one-digit day and month, an empty FIR date, an impossible birth date, a
// contact stored as a JSON number, and two "Seat belt" triggers with empty and blank details. The
// id holds a slash, a space and an ampersand, so the form_id query value is checked after
// decoding.
TPPClaim sampleClaim()
{
    return TPPClaim(MACTClaim::fromMap(Json::parse(R"({
        "_id": "TP/9 &1", "claim_no": "TP/9 &1", "claim_of": "TPP", "company": "Acko", "case_type": "Injury",
        "petition": true, "allocation_date": "5/3/2024", "fir_date": "", "driver_dob": "31/02/1990",
        "cs_status": "Not Confirmed", "delay": 4, "applicant_no": 9876543210, "insured_tab": true,
        "triggers": [["Seat belt", ""], ["Speeding", "fast", "10:00", "Pending", "Admin", ""], ["Seat belt", "  "]],
        "total_claim_amount": 15, "final_progress_at_close": 3, "case_open": true
    })")));
}

// A loader that counts its calls and answers nothing (the claim stays as shown).
struct LoaderLog {
    // Count of loader calls; per-test tests expect 0 before a reload and 1 after one.
    int loads = 0;
};

// The lambda captures the shared_ptr by value, so the log lives as long as any copy of the loader,
// and the test still reads the count through m_loads.
TPPCurrentClaim::Loader countingLoader(std::shared_ptr<LoaderLog> log)
{
    return [log]() -> QCoro::Task<std::optional<TPPClaim>> {
        ++log->loads;
        co_return std::nullopt;
    };
}

// The scroll area is resizable, so the sections take the window's width. The returned scroll area
// has no parent and is handed straight to TestWindow.
QWidget *scrolled(QWidget *content)
{
    auto *scroll = new QScrollArea();
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    return scroll;
}

// Returns the shown text of the first cell whose field is key. A missing key yields "<no cell>",
// so a comparison fails with a readable value instead of indexing out of range.
QString cellText(ClaimDetailSections *sections, ClaimDetailSections::Panel panel, const QString &key)
{
    ClaimFieldTable *table = sections->fieldTable(panel);
    for (int i = 0; i < table->cells().size(); ++i) {
        if (table->cells()[i].field == key)
            return table->shownText(i);
    }
    return QStringLiteral("<no cell>");
}

// Top-level keys in the order items() yields them; bodies() checks key positions and compares
// whole lists, so it depends on that order.
QStringList keysOf(const Json &body)
{
    QStringList keys;
    for (const auto &item : body.items())
        keys << QString::fromStdString(item.key());
    return keys;
}
} // namespace

// QtTest runs each private slot as a test, calls init and cleanup around every one, and feeds each
// *_data row to the slot of the same name through QFETCH.
class TestTppClaimDetail : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void shownValues_data();
    void shownValues();
    void labelsMapToKeys();
    void bodies();
    void fieldEditShowsAtOnceThenReloads();
    void fieldEditReplies_data();
    void fieldEditReplies();
    void numbersAreCheckedInTheDialog_data();
    void numbersAreCheckedInTheDialog();
    void triggerChanges_data();
    void triggerChanges();
    void triggerEditDialogAsksForTheNameOnly();
    void hospitalWriters();
    void reloadTakesTheServerRecord();
    void closeFromThePage();
    void closeOfUnknownOutcomeReloadsThePage_data();
    void closeOfUnknownOutcomeReloadsThePage();
    void actionRowWrapsInANarrowWindow();

private:
    // Each call makes a new holder, by default around a fresh sample claim; all holders share
    // m_loads, so their reload counts add up within one test.
    std::shared_ptr<TPPCurrentClaim> holder(TPPClaim claim = sampleClaim());

    // Directory given to ui_harness::prepare once for the whole run; it lives as long as the test
    // object.
    QTemporaryDir m_dir;
    // Backend of the running test; replaced in init and handed to endClaimPageWorld in cleanup, so
    // stubs and recorded requests never carry over between tests.
    std::unique_ptr<FakeBackend> m_backend;
    std::shared_ptr<LoaderLog> m_loads;
};

void TestTppClaimDetail::initTestCase() { ui_harness::prepare(m_dir); }

// Every test starts logged in as the TPP manager user with kToken, and with a loader count of
// zero.
void TestTppClaimDetail::init()
{
    m_backend = test_session::claimPageWorld(
        test_session::user(QStringLiteral("manager.tpp"), QStringLiteral("Manager TPP")), kToken);
    m_loads = std::make_shared<LoaderLog>();
}

void TestTppClaimDetail::cleanup() { test_session::endClaimPageWorld(m_backend); }

std::shared_ptr<TPPCurrentClaim> TestTppClaimDetail::holder(TPPClaim claim)
{
    return TPPCurrentClaim::create(std::move(claim), countingLoader(m_loads));
}

void TestTppClaimDetail::shownValues_data()
{
    // The panel is stored as int and cast back to ClaimDetailSections::Panel in shownValues.
    QTest::addColumn<int>("panel");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<bool>("editable");
    // Expected colour of an empty value, used by the "empty date" and "empty text" rows alike.
    const QColor amber = QColor::fromRgba(0xFFB16A00);
    // Colour of an ordinary value: black at alpha 222.
    const QColor plain(0, 0, 0, 222);
    using P = ClaimDetailSections;
    // claim_no is the only row here expected to be locked; every other listed field is editable.
    QTest::newRow("locked number") << int(P::basic) << "claim_no" << "TP/9 &1" << plain << false;
    QTest::newRow("petition as yes/no") << int(P::basic) << "petition" << "Yes" << plain << true;
    // The stored "5/3/2024" is shown with day and month padded to two digits.
    QTest::newRow("short date padded") << int(P::basic) << "allocation_date" << "05/03/2024" << plain << true;
    // An empty date shows as "N/A", yet gets the same colour as an empty text cell.
    QTest::newRow("empty date") << int(P::police) << "fir_date" << "N/A" << amber << true;
    // An impossible date is shown exactly as stored, not normalised or blanked.
    QTest::newRow("impossible date as stored") << int(P::driver) << "driver_dob" << "31/02/1990" << plain << true;
    QTest::newRow("not confirmed in red") << int(P::police) << "cs_status" << "Not Confirmed"
                                          << AppColors::error() << true;
    // csm_name is absent from the sample claim, so it shows as an empty string rather than "N/A".
    QTest::newRow("empty text") << int(P::csm) << "csm_name" << "" << amber << true;
    // applicant_no is a JSON number but shows as its plain digits, with no fraction or exponent.
    QTest::newRow("contact as digits") << int(P::applicant) << "applicant_no" << "9876543210" << plain << true;
    QTest::newRow("delay") << int(P::police) << "delay" << "4" << plain << true;
}

void TestTppClaimDetail::shownValues()
{
    QFETCH(int, panel);
    QFETCH(QString, key);
    QFETCH(QString, shown);
    QFETCH(QColor, color);
    QFETCH(bool, editable);
    const QList<ClaimFieldCell> cells =
        ClaimDetailSections::panelCells(sampleClaim(), static_cast<ClaimDetailSections::Panel>(panel));
    // Looks the cell up by field key rather than position, so a row does not depend on card order.
    const auto cell = std::find_if(cells.begin(), cells.end(), [&key](const ClaimFieldCell &c) { return c.field == key; });
    QVERIFY(cell != cells.end());
    QCOMPARE(cell->value, shown);
    // valueColor takes only the shown text, so the colour follows from what is displayed: "N/A"
    // and "" give the empty colour, and "Not Confirmed" gives the error colour.
    QCOMPARE(ClaimDetailSections::valueColor(cell->value), color);
    QCOMPARE(cell->editable, editable);
}

void TestTppClaimDetail::labelsMapToKeys()
{
    // Every shown label has its key, in card order.
    int shown = 0;
    // Walks every Panel value from 0 to panelCount - 1 through an int cast, so a panel added to
    // the enum is checked too.
    for (int panel = 0; panel < ClaimDetailSections::panelCount; ++panel) {
        for (const ClaimFieldCell &cell :
             ClaimDetailSections::panelCells(sampleClaim(), static_cast<ClaimDetailSections::Panel>(panel))) {
            QVERIFY2(!cell.field.isEmpty(), qPrintable(cell.label));
            ++shown;
        }
    }
    // Total cells across all panels for the sample claim; adding or removing a card row changes
    // this count.
    QCOMPARE(shown, 37);
    // The mapping accepts the label in capitals as well as in its shown case.
    QCOMPARE(ClaimDetailSections::fieldMapping(QStringLiteral("INSURED NUMBER")).value_or(QString()),
             QStringLiteral("insured_no"));
    QCOMPARE(ClaimDetailSections::fieldMapping(QStringLiteral("Total Claim Amount")).value_or(QString()),
             QStringLiteral("total_claim_amount"));
    // A label with no field key yields no value at all, not an empty key.
    QVERIFY(!ClaimDetailSections::fieldMapping(QStringLiteral("Hospital")).has_value());
    QCOMPARE(ClaimDetailSections::fieldKind(QStringLiteral("Driver DOB")), QStringLiteral("date"));
    QCOMPARE(ClaimDetailSections::fieldKind(QStringLiteral("Driver Contact")), QStringLiteral("number"));
    QCOMPARE(ClaimDetailSections::fieldKind(QStringLiteral("Insured Value")), QStringLiteral("text"));
    // A lower-case label still finds the dropdown options, in this order.
    QCOMPARE(ClaimDetailSections::dropdownOptions(QStringLiteral("iv model")).value_or(QStringList()),
             (QStringList{"Private", "2 Wheeler", "Commercial"}));
    QVERIFY(!ClaimDetailSections::dropdownOptions(QStringLiteral("Accused Name")));
}

// Checks the bodies the update service builds for each writer, and how typed text converts to JSON
// per field.
void TestTppClaimDetail::bodies()
{
    const TPPClaim claim = sampleClaim();
    using Writer = ClaimUpdateService::Writer;
    // Every field edit sends the whole claim, not only the changed field.
    const Json update = ClaimUpdateService::body(Writer::mactFieldEdit, claim.toMap());
    const QStringList keys = keysOf(update);
    QCOMPARE(keys.size(), 59);
    // The trigger-change and hospital-edit writers build exactly the same keys in the same order
    // as the field edit.
    for (Writer writer : {Writer::mactTriggerChange, Writer::mactHospitalEdit})
        QCOMPARE(keysOf(ClaimUpdateService::body(writer, claim.toMap())), keys);
    QCOMPARE(keys.at(1), QStringLiteral("claim_of"));
    QCOMPARE(keys.at(10), QStringLiteral("case_type"));
    // The edit bodies drop final_progress_at_close even though the claim has it.
    QVERIFY(!keys.contains(QStringLiteral("final_progress_at_close")));
    // claim_of is rewritten to "MACT" although the claim says "TPP", while _id passes through
    // unchanged.
    JCOMPARE(update["claim_of"], "MACT");
    JCOMPARE(update["_id"], "TP/9 &1");
    // A real amount keeps its fraction on the wire.
    QCOMPARE(dumpJsonText(update["total_claim_amount"]), QStringLiteral("15.0"));

    // A hospital add goes through the table form of body with a timestamp and differs from the
    // edit bodies. It has 61 keys ending in updated_at, keeps claim_of "TPP" and
    // final_progress_at_close, and sets insured_tab to false.
    const Json add = ClaimUpdateService::body(ClaimUpdateService::table(Writer::mactHospitalAdd), claim.toMap(),
                                              QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 123)));
    const QStringList addKeys = keysOf(add);
    QCOMPARE(addKeys.size(), 61);
    QCOMPARE(addKeys.last(), QStringLiteral("updated_at"));
    // In the add body case_type follows court_tab, while the edit body puts it at index 10.
    QCOMPARE(addKeys.indexOf(QStringLiteral("case_type")), addKeys.indexOf(QStringLiteral("court_tab")) + 1);
    JCOMPARE(add["claim_of"], "TPP");
    JCOMPARE(add["insured_tab"], false);
    JCOMPARE(add["final_progress_at_close"], 3);
    // updated_at starts with the given time to the millisecond in ISO form; starts_with leaves any
    // zone suffix open.
    QVERIFY(add["updated_at"].get<std::string>().starts_with("2024-03-05T14:07:09.123"));

    // Text is converted per field. Petition is read case-insensitively as yes or no into a bool,
    // delay becomes an integer, and the amount becomes a double ("2" gives 2.0). csm_no stays a
    // string even when it is all digits.
    const ClaimFieldSpecs &fields = LineFieldTables::tpp();
    JCOMPARE(*fields.convert(QStringLiteral("petition"), QStringLiteral("YES")), true);
    JCOMPARE(*fields.convert(QStringLiteral("petition"), QStringLiteral("No")), false);
    JCOMPARE(*fields.convert(QStringLiteral("delay"), QStringLiteral("12")), 12);
    JCOMPARE(*fields.convert(QStringLiteral("total_claim_amount"), QStringLiteral("2")), 2.0);
    JCOMPARE(*fields.convert(QStringLiteral("csm_no"), QStringLiteral("12")), "12");
    // Unreadable numbers are refused, never stored as 0.
    QVERIFY(!fields.convert(QStringLiteral("delay"), QStringLiteral("3.5")));
    // A lone "." is refused as an amount rather than read as zero.
    QVERIFY(!fields.convert(QStringLiteral("total_claim_amount"), QStringLiteral(".")));
}

void TestTppClaimDetail::fieldEditShowsAtOnceThenReloads()
{
    m_backend->onJson("PUT", "/api/update-form-mact", 200, kAccepted);
    auto current = holder();
    auto *sections = new ClaimDetailSections(current);
    TestWindow window(scrolled(sections));
    // Opens the edit dialog through the petition cell's own edit button, as a user would.
    TestWindow::click(sections->fieldTable(ClaimDetailSections::basic)->editButtonFor(QStringLiteral("petition")));
    auto *dialog = window.waitForPanel<ReassignFieldDialog>();
    QVERIFY(dialog);
    QComboBox *options = dialog->optionsBox();
    QVERIFY(options);
    const int no = options->findText(QStringLiteral("No"));
    // setCurrentIndex does not emit activated, which Qt sends only on user interaction, so the
    // test emits it to make the dialog take the choice.
    options->setCurrentIndex(no);
    Q_EMIT options->activated(no);
    // Submits directly rather than clicking; validation runs as it would for the button.
    dialog->validateAndSubmit();

    // The request is sent asynchronously, so the test polls until the backend records it.
    QTRY_COMPARE(m_backend->requestsTo("PUT", "/api/update-form-mact").size(), 1);
    const FakeBackend::Request request = m_backend->requestsTo("PUT", "/api/update-form-mact").first();
    // form_id carries the raw id, and reading it back decoded proves the slash, space and
    // ampersand were escaped.
    QCOMPARE(request.queryValue(QStringLiteral("form_id")).value_or(QString()), QStringLiteral("TP/9 &1"));
    // Field edits ask for JSON; trigger changes send no Accept header (see triggerChanges).
    QCOMPARE(request.header(QStringLiteral("Accept")).value_or(QString()), QStringLiteral("application/json"));
    const Json body = parseJson(request.body);
    // One changed field still sends all 59 keys.
    QCOMPARE(body.size(), std::size_t(59));
    JCOMPARE(body["petition"], false);
    // The copy shows the saved value before the reload has even started.
    QTRY_COMPARE(cellText(sections, ClaimDetailSections::basic, QStringLiteral("petition")), QStringLiteral("No"));
    // At this point the loader has not run, so the "No" above came from the local update.
    QCOMPARE(m_loads->loads, 0);
    QVERIFY(window.lastMessage().isEmpty());
    // The success message only appears after the reload, which the load count of 1 on the next
    // line confirms.
    QTRY_COMPARE(window.lastMessage(), QStringLiteral("Petition updated successfully!"));
    QCOMPARE(m_loads->loads, 1);
    // The loader returns nullopt, so the holder keeps the value applied locally.
    QVERIFY(!current->claim().petition);
}

void TestTppClaimDetail::fieldEditReplies_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("message");
    QTest::newRow("delay as an integer") << "Delay (days)" << "12" << 200 << kAccepted
                                         << "Delay (days) updated successfully!";
    // A 204 with an empty body counts as success.
    QTest::newRow("an empty 204 is success") << "Petition" << "No" << 204 << QByteArray()
                                             << "Petition updated successfully!";
    // A 404 gets a fixed text; the server's detail is not shown.
    QTest::newRow("404") << "Petition" << "No" << 404 << QByteArray(R"({"detail":"Form not found"})")
                         << "Failed to update Petition: Exception: MACT form not found in backend. Form needs to be "
                            "uploaded first.";
    // A 400 quotes the raw reply body after "Bad request:".
    QTest::newRow("400") << "CSM Name" << "Asha" << 400 << QByteArray(R"({"detail":"bad"})")
                         << R"(Failed to update CSM Name: Exception: Bad request: {"detail":"bad"})";
    QTest::newRow("500") << "CSM Name" << "Asha" << 500 << QByteArray("down")
                         << "Failed to update CSM Name: Exception: Server error: down";
    // Any other status is reported as "status - body", for example "409 - taken".
    QTest::newRow("other status") << "CSM Name" << "Asha" << 409 << QByteArray("taken")
                                  << "Failed to update CSM Name: Exception: Failed to update field: 409 - taken";
    // A 200 whose body lacks success true is a failure and is quoted like an unknown status.
    QTest::newRow("200 saying no") << "CSM Name" << "Asha" << 200 << QByteArray(R"({"success":false})")
                                   << R"(Failed to update CSM Name: Exception: Failed to update field: 200 - {"success":false})";
}

void TestTppClaimDetail::fieldEditReplies()
{
    QFETCH(QString, label);
    QFETCH(QString, value);
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QString, message);
    // The reply is set per row, so the same edit path sees each status and body.
    m_backend->on("PUT", "/api/update-form-mact", FakeBackend::Response::json(status, answer));
    auto current = holder();
    auto *sections = new ClaimDetailSections(current);
    TestWindow window(scrolled(sections));
    // Dereferenced without a check: every row's label must have a field key.
    const QString key = *ClaimDetailSections::fieldMapping(label);
    // Calls updateField directly and awaits it, bypassing the dialog; it returns whether the edit
    // was accepted.
    const bool accepted = awaitTask(sections->updateField(key, value));
    QCOMPARE(window.lastMessage(), message);
    // Acceptance is read from the message: only success messages end with "updated successfully!".
    QCOMPARE(accepted, message.endsWith(QLatin1String("updated successfully!")));
    // Every row sends a request, failures included, so the last PUT body is always there to read.
    const Json sent = parseJson(m_backend->requestsTo("PUT", "/api/update-form-mact").last().body)[toUtf8(key)];
    const Json held = *current->claim().fieldValue(key);
    // When accepted, the holder takes the sent value and reloads once; when refused, it keeps the
    // sample's value and does not reload.
    if (accepted) {
        JCOMPARE(held, sent);
        QCOMPARE(m_loads->loads, 1);
    } else {
        JCOMPARE(held, *sampleClaim().fieldValue(key));
        QCOMPARE(m_loads->loads, 0);
    }
    if (key == QLatin1String("delay"))
        QVERIFY(sent.is_number_integer());
    if (label == QLatin1String("Petition") && !accepted)
        QCOMPARE(cellText(sections, ClaimDetailSections::basic, key), QStringLiteral("Yes"));
}

void TestTppClaimDetail::numbersAreCheckedInTheDialog_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent"); // empty: refused in the dialog
    QTest::newRow("delay 3.5") << "delay" << "3.5" << "";
    QTest::newRow("contact with a letter") << "applicant_no" << "98765x" << "";
    // The sent value is compared as dumped JSON, so "12" means the bare number 12, not the string.
    QTest::newRow("delay 12") << "delay" << "12" << "12";
}

void TestTppClaimDetail::numbersAreCheckedInTheDialog()
{
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    m_backend->onJson("PUT", "/api/update-form-mact", 200, kAccepted);
    auto *sections = new ClaimDetailSections(holder());
    TestWindow window(scrolled(sections));
    // delay sits on the police panel and applicant_no on the applicant panel.
    const auto panel = key == QLatin1String("delay") ? ClaimDetailSections::police : ClaimDetailSections::applicant;
    TestWindow::click(sections->fieldTable(panel)->editButtonFor(key));
    auto *dialog = window.waitForPanel<ReassignFieldDialog>();
    QVERIFY(dialog);
    // Both fields open the dialog as a number field, where typed text is checked.
    QCOMPARE(dialog->fieldType(), QStringLiteral("number"));
    // setText does not emit textEdited, which Qt sends only for user edits, so the test emits it
    // to make the dialog see the typing.
    dialog->valueField()->setText(typed);
    Q_EMIT dialog->valueField()->textEdited(typed);
    dialog->validateAndSubmit();
    if (sent.isEmpty()) {
        QCOMPARE(dialog->errorText().value_or(QString()), QStringLiteral("Please enter a valid number"));
        // Gives a stray request time to reach the backend before checking that none was sent.
        QTest::qWait(50);
        QVERIFY(m_backend->requestsTo("PUT", "/api/update-form-mact").isEmpty());
        return;
    }
    QTRY_COMPARE(m_backend->requestsTo("PUT", "/api/update-form-mact").size(), 1);
    const Json body = parseJson(m_backend->requestsTo("PUT", "/api/update-form-mact").first().body);
    QCOMPARE(dumpJsonText(body[toUtf8(key)]), sent);
}

void TestTppClaimDetail::triggerChanges_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("drawnName");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("sent"); // the "triggers" sent; empty: nothing sent
    QTest::addColumn<QString>("message");
    // The Speeding row, which every body must carry through unchanged.
    const QString kept = R"(["Speeding","fast","10:00","Pending","Admin",""])";
    // An add appends after all existing rows: the name, "NA" details, a time, "Pending", "Admin"
    // and an empty last element.
    QTest::newRow("add stamps the local time")
        << "add" << "Drunk driving" << "" << 200
        << QStringLiteral(R"([["Seat belt",""],%1,["Seat belt","  "],["Drunk driving","NA","14:05","Pending","Admin",""]])").arg(kept)
        << "Trigger add successfully";
    // An edit replaces only the first "Seat belt" row with the new name, the shown details "N/A"
    // and the row defaults; the second "Seat belt" row stays as stored.
    QTest::newRow("rename rewrites the first row, blank details as shown")
        << "edit" << "Belt" << "Seat belt" << 200
        << QStringLiteral(R"([["Belt","N/A","14:05","Pending","Admin",""],%1,["Seat belt","  "]])").arg(kept)
        << "Trigger edit successfully";
    // A delete removes both "Seat belt" rows, leaving only the kept row.
    QTest::newRow("delete removes every row of the name")
        << "delete" << "Seat belt" << "Seat belt" << 200 << QStringLiteral("[%1]").arg(kept)
        << "Trigger delete successfully";
    // Done or not, nobody knows: the page reads the claim again (here the
    // backend does not find it) and never says "try again".
    QTest::newRow("an empty 204 is of unknown outcome")
        << "add" << "X" << "" << 204
        << QStringLiteral(R"([["Seat belt",""],%1,["Seat belt","  "],["X","NA","14:05","Pending","Admin",""]])").arg(kept)
        << "It is not known whether the change was saved: The server answered unexpectedly (HTTP 204, an empty "
           "answer). The claim could not be read again; it is read again before the next change is sent. Claim: "
           "TP/9 &1";
    // The drawn name is not in the table, so the change is refused before any request with a "try
    // again" message.
    QTest::newRow("edit of a trigger that has gone sends nothing")
        << "edit" << "Y" << "Gone" << 200 << "" << "The list has changed; please try again.";
}

void TestTppClaimDetail::triggerChanges()
{
    QFETCH(QString, action);
    QFETCH(QString, name);
    QFETCH(QString, drawnName);
    QFETCH(int, status);
    QFETCH(QString, sent);
    QFETCH(QString, message);
    // Only 200 counts as accepted; the 204 row gets an empty body, as its message expects.
    const bool accepted = status == 200;
    m_backend->on("PUT", "/api/update-form-mact",
                  FakeBackend::Response::json(status, accepted ? kAccepted : QByteArray()));
    auto current = holder();
    auto *sections = new ClaimDetailSections(current);
    TestWindow window(scrolled(sections));
    ClaimTriggersPanel *panel = sections->triggersPanel();
    // Blank details show as "N/A"; the later row of a name wins.
    QCOMPARE(sections->triggersTable()->triggers().value(QStringLiteral("Seat belt")), QStringLiteral("N/A"));
    // The drawn pair is the row as the table shows it. A name the table lacks gets "x" as details,
    // which is what makes the "Gone" row stale.
    std::optional<std::pair<QString, QString>> drawn;
    if (!drawnName.isEmpty())
    {
        const OrderedTextMap &shown = sections->triggersTable()->triggers();
        drawn = std::make_pair(drawnName, shown.contains(drawnName) ? shown.value(drawnName) : QStringLiteral("x"));
    }
    // Details are passed only for an edit and come from the drawn row, so an edit keeps the shown
    // details.
    const QString details = action == QLatin1String("edit") && drawn ? drawn->second : QString();
    const bool done = awaitTask(panel->updateTriggers(action, name, details, drawn));
    QTRY_COMPARE(window.lastMessage(), message);
    const QList<FakeBackend::Request> puts = m_backend->requestsTo("PUT", "/api/update-form-mact");
    if (sent.isEmpty()) {
        QVERIFY(puts.isEmpty());
        return;
    }
    QCOMPARE(puts.size(), 1);
    // Unlike field edits, a trigger change sends no Accept header.
    QVERIFY(!puts.first().hasHeader(QStringLiteral("Accept")));
    const Json body = parseJson(puts.first().body);
    QCOMPARE(body.size(), std::size_t(59));
    QCOMPARE(dumpJsonText(body["triggers"]), dumpJsonText(Json::parse(sent.toStdString())));
    // Only a 200 reports the change as done; the 204 returns false although the body was sent.
    QCOMPARE(done, accepted);
    // The change is in the copy at once, or not at all.
    QCOMPARE(current->claim().triggers == sampleClaim().triggers, !accepted);
}

void TestTppClaimDetail::triggerEditDialogAsksForTheNameOnly()
{
    auto *sections = new ClaimDetailSections(holder());
    TestWindow window(scrolled(sections));
    // showEditDialog returns a task that is kept and awaited after Cancel, so it finishes before
    // the window goes away.
    auto editing = sections->triggersPanel()->showEditDialog(QStringLiteral("Speeding"), QStringLiteral("fast"));
    auto *dialog = window.waitForPanel();
    QVERIFY(dialog);
    // Exactly one text field: only the name can be changed, not the details.
    QCOMPARE(dialog->findChildren<FormTextField *>().size(), 1);
    QAbstractButton *save = TestWindow::button(dialog, QStringLiteral("Save"));
    QVERIFY(save);
    QVERIFY(!save->property("variant").isValid()); // the plain blue button
    TestWindow::click(TestWindow::button(dialog, QStringLiteral("Cancel")));
    awaitTask(std::move(editing));
}

void TestTppClaimDetail::hospitalWriters()
{
    m_backend->onJson("PUT", "/api/update-form-mact", 200, kAccepted);
    auto current = holder();
    auto *sections = new ClaimDetailSections(current);
    TestWindow window(scrolled(sections));
    ClaimHospitalsPanel *panel = sections->hospitalsPanel();
    // Adds through the page's button and the add dialog, as a user would.
    TestWindow::click(sections->addHospitalButton());
    auto *add = window.waitForPanel<HealthAddHospitalDialogAbove>();
    QVERIFY(add);
    typeInto(add->nameField(), QStringLiteral("City Hospital"));
    typeInto(add->addressField(), QStringLiteral("Main Road"));
    typeInto(add->locationField(), QStringLiteral("Pune"));
    TestWindow::click(add->addButton());
    QTRY_COMPARE(window.lastMessage(), QStringLiteral("New hospital added successfully!"));
    // An add body has 61 keys, unlike the 59 of edits.
    const Json added = parseJson(m_backend->requestsTo("PUT", "/api/update-form-mact").last().body);
    QCOMPARE(added.size(), std::size_t(61));
    // The add body resets both tab flags to false.
    JCOMPARE(added["insured_tab"], false);
    JCOMPARE(added["court_tab"], false);
    const Json row = added["hospitals"][0];
    JCOMPARE(row[0], "City Hospital");
    // The copy follows the body: the row is there and the tabs' work reopened.
    QCOMPARE(current->claim().hospitals.size(), 1);
    QVERIFY(!current->claim().insured_tab);
    QCOMPARE(panel->cardCount(), 1);

    // A refused edit is neither shown nor kept for the next write.
    m_backend->onJson("PUT", "/api/update-form-mact", 422, R"({"detail":"Hospital name is required"})");
    // Edits the first hospital by index, passing its current row; the task is awaited once the
    // dialog is submitted.
    auto editing = panel->editHospital(0, current->claim().hospitals.first());
    auto *edit = window.waitForPanel<EditHospitalDialog>();
    QVERIFY(edit);
    typeInto(edit->nameField(), QStringLiteral("Renamed"));
    TestWindow::click(edit->addButton());
    awaitTask(std::move(editing));
    // A 422 shows its detail after "Validation error:" in the warning colour.
    QCOMPARE(window.lastMessage(), QStringLiteral("Validation error: Hospital name is required"));
    QCOMPARE(window.lastMessageColor(), MessageBar::colorOf(MessageKind::warning));
    JCOMPARE(current->claim().hospitals.first(), row);
    // The card's second text line still shows the old name.
    QCOMPARE(panel->cardTexts(0).value(1), QStringLiteral("Hospital Name: City Hospital"));
    const Json sentEdit = parseJson(m_backend->requestsTo("PUT", "/api/update-form-mact").last().body);
    // The refused edit was sent, as a 59-key body carrying the new name, and yet the holder kept
    // the old row.
    QCOMPARE(sentEdit.size(), std::size_t(59));
    JCOMPARE(sentEdit["hospitals"][0][0], "Renamed");
}

void TestTppClaimDetail::reloadTakesTheServerRecord()
{
    TPPClaim local = sampleClaim();
    local.csm_name = QStringLiteral("Local");
    MACTClaim server = sampleClaim();
    server.csm_name = QStringLiteral("Server");
    server.investigator_dict = TextPairs{{QStringLiteral("Tab"), QStringLiteral("Ravi")}};
    // Merges a local claim with the server's copy, and the server's value of csm_name wins over
    // the local one.
    const TPPClaim merged = TPPClaimDetailScreen::mergeClaimData(local, TPPClaim(server));
    QCOMPARE(merged.csm_name, QStringLiteral("Server"));
    // investigator_dict is dropped from the merge even though the server sent one.
    QVERIFY(!merged.investigator_dict.has_value());
    server.investigator_dict.reset();
    // Apart from investigator_dict the merge equals the server record; the cast compares only the
    // MACTClaim part.
    QVERIFY(static_cast<const MACTClaim &>(merged) == server);
}

void TestTppClaimDetail::closeFromThePage()
{
    // The first two closes are refused with 403; the third succeeds further down.
    m_backend->on("PUT", "/api/close-claim-mact",
                  FakeBackend::Response::json(403, R"({"detail":"Your role may not close claims"})"));
    auto *navigator = new Navigator();
    StateHolders holders;
    AppScope scope(*navigator, holders, [](auto) {});
    AppScope::attach(navigator, &scope);
    TestWindow window(navigator);
    // Placeholder page so the detail screen sits at depth 2; a depth of 1 later shows the screen
    // was popped.
    navigator->push(new QLabel(QStringLiteral("grid")));
    auto *screen = new TPPClaimDetailScreen(scope, sampleClaim());
    navigator->push(screen);
    QVERIFY(settle_pages::settle());
    QCOMPARE(screen->frame()->title(), QStringLiteral("Claim Details - TP/9 &1"));
    // The case files sit between the cards and the comments.
    QVERIFY(screen->findChild<DocumentsSection *>());
    QPushButton *close = screen->actionButton(QStringLiteral("Close Claim"));
    QVERIFY(close);
    QTRY_VERIFY(close->isVisible());
    // Six buttons in the action row.
    QCOMPARE(screen->actionRow()->buttons().size(), 6);
    // The final report opens in the window, 80 % of its width, on the opened record.
    TestWindow::click(screen->actionButton(QStringLiteral("Generate Final Report")));
    auto *report = window.waitForPanel<TppCloseClaimForm>();
    QVERIFY(report);
    QCOMPARE(report->spec().claim.claimNo, QStringLiteral("TP/9 &1"));
    // The report's parent is 80 % of the host width, rounded as qRound does.
    QCOMPARE(report->parentWidget()->width(), qRound(window.host().width() * 0.8));
    QTRY_VERIFY(!report->isLoading());
    TestWindow::click(report->closeButton());
    QVERIFY(window.waitForNoDialog());
    TestWindow::click(close);
    auto *dialog = window.waitForPanel<CloseClaimDialog>();
    QVERIFY(dialog);
    dialog->verifyField()->lineEdit()->setText(QStringLiteral("TP/9 &1"));
    Q_EMIT dialog->verifyField()->lineEdit()->textEdited(QStringLiteral("TP/9 &1"));
    // Closing with no result chosen shows a field error and sends nothing; the count of 3 closes
    // at the end depends on this.
    TestWindow::click(dialog->closeButton());
    QCOMPARE(dialog->resultField()->shownError().value_or(QString()), QStringLiteral("Select case result"));
    QComboBox *results = dialog->resultField()->comboBox();
    // The result list has 11 entries.
    QCOMPARE(results->count(), 11);
    const int chosen = results->findText(QStringLiteral("Remarried Case"));
    results->setCurrentIndex(chosen);
    Q_EMIT results->activated(chosen);

    // Refused: the dialog stays with the line's text and the server's words.
    TestWindow::click(dialog->closeButton());
    // A 403 joins a fixed permission text to the server's detail.
    QTRY_COMPARE(window.lastMessage(), QStringLiteral("Failed to close claim. Please check your permissions and try "
                                                      "again. - Your role may not close claims"));
    QCOMPARE(window.lastMessageColor(), MessageBar::colorOf(MessageKind::failure));
    QCOMPARE(window.lastMessageDuration(), std::chrono::milliseconds(4000));
    // After a refusal the same dialog stays open and Close is enabled again, so the user can
    // retry.
    QVERIFY(window.openPanel<CloseClaimDialog>() == dialog);
    QVERIFY(dialog->closeButton()->isEnabled());
    QVERIFY(screen->shownClaim().case_open);

    // Cancelled while its request is out: the page's button stays off until
    // the answer, so a second close cannot queue behind the first.
    QVERIFY(!close->isEnabled());
    // heldJson keeps the answer back until release() is called.
    m_backend->on("PUT", "/api/close-claim-mact", FakeBackend::Response::heldJson(403, R"({"detail":"no"})"));
    TestWindow::click(dialog->closeButton());
    TestWindow::click(dialog->cancelButton());
    QVERIFY(window.waitForNoDialog());
    // Cancelling the dialog does not re-enable the page button while the request is out.
    QVERIFY(!close->isEnabled());
    m_backend->release();
    // Once the held answer arrives, the page button comes back within the wait bound.
    QTRY_VERIFY_WITH_TIMEOUT(close->isEnabled(), kWaitBoundMs);
    TestWindow::click(close);
    // A new dialog starts empty, so the claim number and result are entered again, and the combo
    // is fetched anew.
    dialog = window.waitForPanel<CloseClaimDialog>();
    QVERIFY(dialog);
    dialog->verifyField()->lineEdit()->setText(QStringLiteral("TP/9 &1"));
    Q_EMIT dialog->verifyField()->lineEdit()->textEdited(QStringLiteral("TP/9 &1"));
    results = dialog->resultField()->comboBox();
    results->setCurrentIndex(chosen);
    Q_EMIT results->activated(chosen);

    // The 100 ms delay keeps the request out long enough to check the busy state before the
    // answer.
    FakeBackend::Response slow = FakeBackend::Response::json(200, R"({"success":true})");
    slow.delay = std::chrono::milliseconds(100);
    m_backend->on("PUT", "/api/close-claim-mact", slow);
    // Open-list reads so far, to tell a later reload from earlier ones.
    const qsizetype reads = m_backend->requestsTo("GET", "/api/fetch-open-mact").size();
    TestWindow::click(dialog->closeButton());
    // One close at a time, a ring in place of the label; Cancel stays usable.
    QVERIFY(!dialog->closeButton()->isEnabled());
    QVERIFY(dialog->busyRing()->isVisible());
    QVERIFY(dialog->cancelButton()->isEnabled());
    // On success the dialog closes by itself.
    QVERIFY(window.waitForNoDialog());
    QTRY_COMPARE(window.lastMessage(), QStringLiteral("Claim closed successfully"));
    QCOMPARE(window.lastMessageColor(), MessageBar::colorOf(MessageKind::success));
    QCOMPARE(window.lastMessageDuration(), std::chrono::milliseconds(4000));
    // The detail screen is popped, leaving the placeholder page.
    QTRY_COMPARE(navigator->depth(), 1);
    const QList<FakeBackend::Request> closes = m_backend->requestsTo("PUT", "/api/close-claim-mact");
    // Three close requests: the refused one, the held one, and the successful one.
    QCOMPARE(closes.size(), 3);
    // With no comment typed, case_close__comments is sent as "N/A".
    QCOMPARE(closes.last().queryValue(QStringLiteral("case_close__comments")).value_or(QString()),
             QStringLiteral("N/A"));
    QCOMPARE(closes.last().queryValue(QStringLiteral("case_result")).value_or(QString()),
             QStringLiteral("Remarried Case"));
    // The store reads the closed claim's line again once no page shows it;
    // the test ends after that read has left, not while it waits to.
    QTRY_VERIFY_WITH_TIMEOUT(m_backend->requestsTo("GET", "/api/fetch-open-mact").size() > reads, kWaitBoundMs);
}

void TestTppClaimDetail::closeOfUnknownOutcomeReloadsThePage_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    // The answer comes after the close's deadline (the backend closed the claim).
    QTest::addColumn<bool>("late");
    QTest::addColumn<QString>("reason");
    // A 200 carrying a web page is treated as an answer of unknown outcome.
    QTest::newRow("200 with a web page") << 200 << QByteArray("<html><body>Signed in</body></html>") << false
                                         << "The server answered unexpectedly (HTTP 200, a web page instead of data)";
    QTest::newRow("504 from the gateway") << 504 << QByteArray("<html>Gateway Time-out</html>") << false
                                          << "The server answered with status 504";
    QTest::newRow("success after the deadline") << 200 << QByteArray(R"({"success":true})") << true
                                                << "The server did not answer in time";
}

// A close whose outcome is not known may well have closed the claim: no
// "try again", the dialog goes, the page stays and has read the claim again
// (from the closed list, where the backend now holds it) when it tells so;
// the next edit carries the closed state.
void TestTppClaimDetail::closeOfUnknownOutcomeReloadsThePage()
{
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(bool, late);
    QFETCH(QString, reason);
    // The close's reply is built per row; an HTML body also gets an HTML content type.
    FakeBackend::Response page = FakeBackend::Response::json(status, answer);
    if (answer.startsWith('<'))
        page.contentType = "text/html";
    if (late) {
        // The close's deadline down to 3 s; the answer waits until it has passed.
        Clock::setIntervalScaleForTesting(0.1);
        // The held answer is only released after the message check, so the shortened deadline
        // passes first.
        page.held = true;
    }
    m_backend->on("PUT", "/api/close-claim-mact", page);
    // The open lists are all empty and the closed list holds the claim as closed, so the reload
    // can find it only there.
    for (const char *open : {"/api/fetch-open-health", "/api/fetch-open-od", "/api/fetch-open-mact"})
        m_backend->onJson("GET", QString::fromLatin1(open), 200, "[]");
    Json closed = sampleClaim().toMap();
    closed["case_open"] = false;
    closed["case_result"] = "Remarried Case";
    m_backend->onJson("GET", "/api/fetch-close-mact", 200, dumpJson(Json::array({closed})));
    auto *navigator = new Navigator();
    StateHolders holders;
    AppScope scope(*navigator, holders, [](auto) {});
    AppScope::attach(navigator, &scope);
    TestWindow window(navigator);
    navigator->push(new QLabel(QStringLiteral("grid")));
    auto *screen = new TPPClaimDetailScreen(scope, sampleClaim());
    navigator->push(screen);
    QPushButton *close = screen->actionButton(QStringLiteral("Close Claim"));
    QTRY_VERIFY(close->isVisible());
    TestWindow::click(close);
    auto *dialog = window.waitForPanel<CloseClaimDialog>();
    QVERIFY(dialog);
    // typeInto enters the claim number as typed input, replacing setText plus textEdited.
    typeInto(dialog->verifyField(), QStringLiteral("TP/9 &1"));
    QComboBox *results = dialog->resultField()->comboBox();
    const int chosen = results->findText(QStringLiteral("Remarried Case"));
    results->setCurrentIndex(chosen);
    Q_EMIT results->activated(chosen);
    TestWindow::click(dialog->closeButton());
    QVERIFY(window.waitForNoDialog());
    // The message joins the unknown-outcome text, the row's reason and a note about the reload;
    // the wider bound covers the late row's deadline.
    QTRY_COMPARE_WITH_TIMEOUT(window.lastMessage(),
                              QStringLiteral("It is not known whether the claim was closed: ") + reason
                                  + QStringLiteral(". The claim was read again from the server. Claim: TP/9 &1"),
                              kWaitBoundMs);
    m_backend->release();
    QCOMPARE(window.lastMessageColor(), MessageBar::colorOf(MessageKind::warning));
    QCOMPARE(window.lastMessageDuration(), std::chrono::milliseconds(4000));
    // No message shown asks to try again, since the claim may already be closed.
    QVERIFY(!window.shownMessages().join(QLatin1Char('\n')).contains(QStringLiteral("try again")));
    // The page stays; nothing was popped.
    QCOMPARE(navigator->depth(), 2);
    // The shown claim comes from the reload, so it is closed with the chosen result.
    QVERIFY(!screen->shownClaim().case_open);
    QCOMPARE(screen->shownClaim().case_result, QStringLiteral("Remarried Case"));
    // Close Claim stays disabled for the now closed claim, and only one close request was ever
    // sent.
    QVERIFY(!close->isEnabled());
    QCOMPARE(m_backend->requestsTo("PUT", "/api/close-claim-mact").size(), 1);
    // Waits for the reload to finish so the next edit is built from the reloaded claim.
    QTRY_VERIFY(!screen->currentClaim()->state().reloading);

    m_backend->onJson("PUT", "/api/update-form-mact", 200, kAccepted);
    // Edits csm_name through a fresh editor on the screen's holder; the body must keep the closed
    // state taken from the reload.
    QVERIFY(awaitTask(TPPClaimEditor(screen->currentClaim(), ClaimLines::tpp())
                          .editField(QStringLiteral("csm_name"), QStringLiteral("Asha")))
                .isAccepted());
    const Json body = parseJson(m_backend->requestsTo("PUT", "/api/update-form-mact").last().body);
    JCOMPARE(body["case_open"], false);
    JCOMPARE(body["case_result"], "Remarried Case");
    JCOMPARE(body["csm_name"], "Asha");
}

void TestTppClaimDetail::actionRowWrapsInANarrowWindow()
{
    auto *navigator = new Navigator();
    StateHolders holders;
    AppScope scope(*navigator, holders, [](auto) {});
    AppScope::attach(navigator, &scope);
    TestWindow window(navigator);
    auto *screen = new TPPClaimDetailScreen(scope, sampleClaim());
    navigator->push(screen);
    // At 960 pixels wide the row ends up narrower than 900, too narrow for the six buttons on one
    // line.
    window.host().resize(960, 700);
    QPushButton *close = screen->actionButton(QStringLiteral("Close Claim"));
    QTRY_VERIFY(close->isVisible());
    ClaimActionRow *row = screen->actionRow();
    QTRY_VERIFY(row->width() < 900);
    QSet<int> lines;
    // Each button keeps at least its size-hint width and lies wholly inside the row.
    for (QPushButton *button : row->buttons()) {
        const QRect place = button->geometry();
        QVERIFY2(place.width() >= button->sizeHint().width(), qPrintable(button->text() + " is squeezed"));
        QVERIFY2(place.left() >= 0 && place.right() < row->width(), qPrintable(button->text() + " is cut off"));
        // Counts the distinct top edges; more than one means the buttons wrapped onto several
        // lines.
        lines << place.top();
    }
    QVERIFY(lines.size() > 1);
    // Right-aligned: the last button ends at the row's right edge.
    QCOMPARE(row->buttons().last()->geometry().right(), row->width() - 1);
}

VELMO_SHARDED_MAIN(TestTppClaimDetail)
#include "tst_tpp_claim_detail.moc"
