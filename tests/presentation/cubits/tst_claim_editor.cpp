/*
 * Tests ClaimEditor on the three claim lines: motor, which carries an OD record, tpp, which
 * carries a MACT record, and health. It checks the exact keys and order of each write's body, how
 * typed text is converted by key, the acceptance rule per write, and how the CurrentClaim holder's
 * copy and stale flag follow a close, a reopen or a write of unknown outcome. Each holder's Loader
 * reads the claim again, and the Served helpers count those reads, so a test can require a reread
 * exactly when an outcome is unknown and none after a refusal. init answers every update, close
 * and reopen path with success, and tests queue faults ahead of those answers.
 */
#include "data/services/auth_service.h"
#include "platform/clock.h"
#include "presentation/cubits/claims/claim_line_rules.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/fault_server.h"
#include "support/test_session.h"

#include <QTemporaryDir>
#include <QTest>

// Compares two JSON values by their dumped text, so key order and number form both count; 99 and
// 99.0, for example, differ.
#define JCOMPARE(actual, expected) QCOMPARE(dumpJsonText(actual), dumpJsonText(Json(expected)))

namespace {

// The three claim lines under test; the motor fixture wraps an OD record and the tpp fixture a
// MACT record.
enum class Line { motor, tpp, health };
// The writes ran can make through an editor. The provider and consultation ops edit pharmacy and
// other_consultation rows, which only the health fixture holds.
enum class Op {
    fieldEdit,
    triggerAdd,
    hospitalAdd,
    hospitalEdit,
    hospitalDelete,
    providerEdit,
    consultationAdd,
    consultationDelete,
    close,
};

// The success answer init gives every write path unless a test queues another in front of it.
const QByteArray kAccepted = R"({"success": true, "message": "ok"})";

// Lists the object's keys in the order the Json iterator yields them; the key tables below are
// compared against this list as a whole.
QStringList keysOf(const Json &object)
{
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys << toQString(it.key());
    return keys;
}

// Splits a space-separated key table into a list, dropping the empty parts that doubled spaces
// would leave.
QStringList words(const char *text) { return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// ---- the bodies' keys as the request descriptions give them ----

// The OD field edit: the 52 keys of the table in order.
const char *const kOdFieldEdit =
    "_id claim_of claim_no company case_type claim_type allocation_date intimation_date intimation_time "
    "sub_product_name policy_no policy_start policy_end insured_name insured_add insured_loc insured_no vehicle_make "
    "vehicle_model iv_reg_no engine_no chassis_no date_of_loss time_of_loss place_of_loss garage_name garage_loc "
    "garage_no driver_name driver_no insured_tab driver_tab garage_tab spot_tab police_tab hospital_tab hospitals "
    "investigators triggers comments appointments documents_status case_open csm_name csm_email csm_no case_result "
    "case_close_date case_close__comments vehicle_type estimated_loss case_progress";
// The OD trigger change: keys 1, 3, 2, 4 ... 52.
const char *const kOdTriggerChange =
    "_id claim_no claim_of company case_type claim_type allocation_date intimation_date intimation_time "
    "sub_product_name policy_no policy_start policy_end insured_name insured_add insured_loc insured_no vehicle_make "
    "vehicle_model iv_reg_no engine_no chassis_no date_of_loss time_of_loss place_of_loss garage_name garage_loc "
    "garage_no driver_name driver_no insured_tab driver_tab garage_tab spot_tab police_tab hospital_tab hospitals "
    "investigators triggers comments appointments documents_status case_open csm_name csm_email csm_no case_result "
    "case_close_date case_close__comments vehicle_type estimated_loss case_progress";
// The OD hospital edit: "_id", "hospitals", "claim_no", "claim_of", keys 4 to 36, keys 38 to 52.
const char *const kOdHospitalEdit =
    "_id hospitals claim_no claim_of company case_type claim_type allocation_date intimation_date intimation_time "
    "sub_product_name policy_no policy_start policy_end insured_name insured_add insured_loc insured_no vehicle_make "
    "vehicle_model iv_reg_no engine_no chassis_no date_of_loss time_of_loss place_of_loss garage_name garage_loc "
    "garage_no driver_name driver_no insured_tab driver_tab garage_tab spot_tab police_tab hospital_tab "
    "investigators triggers comments appointments documents_status case_open csm_name csm_email csm_no case_result "
    "case_close_date case_close__comments vehicle_type estimated_loss case_progress";
// The OD hospital add: the full map form, then "updated_at" (54 keys).
const char *const kOdHospitalAdd =
    "_id claim_no company claim_of case_type claim_type allocation_date intimation_date intimation_time "
    "sub_product_name policy_no policy_start policy_end insured_name insured_add insured_loc insured_no vehicle_make "
    "vehicle_model iv_reg_no engine_no chassis_no date_of_loss time_of_loss place_of_loss garage_name garage_loc "
    "garage_no driver_name driver_no insured_tab driver_tab garage_tab spot_tab police_tab hospital_tab hospitals "
    "investigators triggers comments appointments documents_status case_open csm_name csm_email csm_no case_result "
    "case_close_date case_close__comments vehicle_type estimated_loss case_progress final_progress_at_close "
    "updated_at";
// The OD close: 53 members.
const char *const kOdClose =
    "_id id claim_no claim_of company case_type claim_type allocation_date intimation_date intimation_time "
    "sub_product_name policy_no policy_start policy_end insured_name insured_add insured_loc insured_no vehicle_make "
    "vehicle_model iv_reg_no engine_no chassis_no date_of_loss time_of_loss place_of_loss garage_name garage_loc "
    "garage_no driver_name driver_no insured_tab driver_tab garage_tab spot_tab police_tab hospital_tab hospitals "
    "investigators triggers comments appointments documents_status case_open csm_name csm_email csm_no case_result "
    "case_close_date case_close__comments vehicle_type estimated_loss case_progress";

// The MACT field edit, trigger change and hospital edit: the 59 keys of the table.
const char *const kMactUpdate =
    "_id claim_of claim_no company mact_no petition petition_no court_loc iv_model iv_reg_no case_type "
    "allocation_date applicant_name applicant_add applicant_loc applicant_no insured_name insured_add insured_loc "
    "insured_no driver_name driver_add driver_loc driver_no driver_dob dl_no police_station police_station_loc "
    "fir_no fir_date accident_date delay cs_status cs_number accused_name insured_tab driver_tab garage_tab spot_tab "
    "police_tab hospital_tab applicant_tab court_tab hospitals investigators triggers comments appointments "
    "documents_status case_open csm_name csm_email csm_no case_result case_close_date case_close__comments "
    "insured_value total_claim_amount case_progress";
// The MACT hospital add: the map form and "updated_at" (61 keys).
const char *const kMactHospitalAdd =
    "_id claim_no company claim_of mact_no petition petition_no court_loc iv_model iv_reg_no allocation_date "
    "applicant_name applicant_add applicant_loc applicant_no insured_name insured_add insured_loc insured_no "
    "driver_name driver_add driver_loc driver_no driver_dob dl_no police_station police_station_loc fir_no fir_date "
    "accident_date delay cs_status cs_number accused_name insured_tab driver_tab garage_tab spot_tab police_tab "
    "hospital_tab applicant_tab court_tab case_type hospitals investigators triggers comments appointments "
    "documents_status case_open csm_name csm_email csm_no case_result case_close_date case_close__comments "
    "insured_value total_claim_amount case_progress final_progress_at_close updated_at";
// The MACT close: 58 members.
const char *const kMactClose =
    "_id claim_of claim_no company mact_no petition petition_no court_loc iv_model iv_reg_no case_type "
    "allocation_date applicant_name applicant_add applicant_loc applicant_no insured_name insured_add insured_loc "
    "insured_no driver_name driver_add driver_loc driver_no driver_dob dl_no police_station police_station_loc "
    "fir_no fir_date accident_date delay cs_status accused_name insured_tab driver_tab garage_tab spot_tab "
    "police_tab hospital_tab applicant_tab court_tab hospitals investigators triggers comments appointments "
    "documents_status case_open csm_name csm_email csm_no case_result case_close_date case_close__comments "
    "insured_value total_claim_amount case_progress";

// The health record's map form, 66 keys.
const char *const kHealthMap =
    "_id claim_no claim_of company case_type claim_type allocation_date date_of_admission time_of_admission "
    "date_of_discharge time_of_discharege policy_no policy_start policy_end insured_name insured_add insured_loc "
    "insured_no relation_with_insured insured_tab driver_tab garage_tab spot_tab police_tab hospital_tab "
    "pharmacy_tab pathology_tab radiology_tab other_consultation_tab occupation_tab hospitals other_consultation "
    "pharmacy pathology radiology occupation investigators triggers comments appointments documents_status "
    "pathologylab_name pathologylab_add pathologylab_loc pathologylab_no radiologylab_name radiologylab_add "
    "radiologylab_loc radiologylab_no pharmacy_name pharmacy_add pharmacy_loc pharmacy_no occupation_of_patient "
    "occupation_add occupation_loc occupation_no case_open csm_name csm_email csm_no case_result case_close_date "
    "case_close__comments case_progress final_progress_at_close";

// The health update body: "id" first, then the map form, then the four hospital_* root keys, in
// that order.
QStringList healthStandard()
{
    return QStringList{QStringLiteral("id")} + words(kHealthMap)
         + words("hospital_name hospital_add hospital_loc hospital_no");
}
// The consultation change body is the standard health body without its leading "id".
QStringList healthOtherConsultation() { return healthStandard().mid(1); }
// The health hospital add body is the map form followed by updated_at.
QStringList healthHospitalAdd() { return words(kHealthMap) + words("updated_at"); }

// ---- the claims ----

MotorClaim motorClaim()
{
    // A small open OD claim with one hospital row, one trigger row, insured_tab set, and the
    // number keys the conversion tests edit; every other key is left for fromMap to fill.
    return MotorClaim(ODClaim::fromMap(Json::parse(R"({
        "claim_no": "OD 1&2", "claim_of": "OD", "company": "Acme", "insured_no": 98, "insured_tab": true,
        "estimated_loss": 100, "case_open": true, "case_progress": 65, "final_progress_at_close": 40,
        "hospitals": [["City", "Road", "Town", "01/01/2026", "10:00", "Active", "", ""]],
        "triggers": [["Late intimation", "NA"]]
    })")));
}

TPPClaim tppClaim()
{
    // An open MACT claim with court_tab set, one hospital row and one six-cell trigger row.
    return TPPClaim(MACTClaim::fromMap(Json::parse(R"({
        "claim_no": "TP/9", "claim_of": "MACT", "company": "Acko", "court_tab": true, "case_open": true,
        "case_progress": 65, "final_progress_at_close": 40,
        "hospitals": [["Lifeline", "Station Road", "Kolhapur", "13/11/2026", "11:05", "Pending", "", ""]],
        "triggers": [["Witness", "NA", "", "", "", ""]]
    })")));
}

HealthClaim healthClaim()
{
    // The second pharmacy row has one cell, which shortProviderRowIsRefused relies on;
    // other_consultation and hospitals each hold one full row.
    return HealthClaim::fromMap(Json::parse(R"({
        "_id": "H-7", "claim_no": "H-7", "claim_of": "HEALTH", "company": "Star", "case_open": true,
        "case_progress": 65, "final_progress_at_close": 40,
        "pharmacy": [["Old Pharma", "Lane 1", "Pune"], ["Short"]],
        "other_consultation": [["Dr A", "Clinic", "Pune"]],
        "hospitals": [["City Hospital", "Main Road", "Pune", "01/01/2026", "10:00", "Active", "", ""]],
        "triggers": [["Late intimation", "NA"]]
    })"));
}

// Wraps a claim in a holder whose loader finds nothing. closedPage picks the holder from
// createReloadingWhenStale, and otherwise the plain one.
template <typename Record>
std::shared_ptr<CurrentClaim<Record>> holderOf(Record claim, bool closedPage)
{
    typename CurrentClaim<Record>::Loader loader = []() -> QCoro::Task<std::optional<Record>> {
        co_return std::nullopt;
    };
    if (closedPage)
        return CurrentClaim<Record>::createReloadingWhenStale(std::move(claim), std::move(loader));
    return CurrentClaim<Record>::create(std::move(claim), std::move(loader));
}

// What one write came to: accepted, refused or of unknown outcome, and the text told.
struct Ran {
    enum class Kind { accepted, refused, unknown };
    // Starts as refused, which the fallback return in ran leaves in place.
    Kind kind = Kind::refused;
    QString message;
};

// Anything neither accepted nor unknown, such as badInput, validation or notSent, folds into
// refused.
Ran ranOf(const ClaimEditOutcome &outcome)
{
    const Ran::Kind kind = outcome.isAccepted()                              ? Ran::Kind::accepted
                           : outcome.kind == ClaimEditOutcome::Kind::unknown ? Ran::Kind::unknown
                                                                             : Ran::Kind::refused;
    return {kind, outcome.message};
}

// A close answer folds the same way: closed becomes accepted, unknown stays unknown, and every
// other kind becomes refused.
Ran ranOf(const ClaimService::CloseAnswer &answer)
{
    using Kind = ClaimService::CloseAnswer::Kind;
    const Ran::Kind kind = answer.kind == Kind::closed    ? Ran::Kind::accepted
                           : answer.kind == Kind::unknown ? Ran::Kind::unknown
                                                          : Ran::Kind::refused;
    return {kind, answer.message};
}

// Runs one write of a line through its editor.
template <typename Record>
Ran ran(ClaimEditor<Record> editor, Op op)
{
    // The first hospital row is read before the write, because the hospital edit and delete ops
    // pass it as the row they expect at index 0.
    const Record &claim = editor.holder()->claim();
    const Json firstHospital = claim.hospitals.value(0);
    switch (op) {
    case Op::fieldEdit: return ranOf(awaitTask(editor.editField(QStringLiteral("csm_name"), QStringLiteral("Asha"))));
    case Op::triggerAdd: {
        // The change appends one two-cell trigger and returns no text.
        typename ClaimEditor<Record>::RowsChange change = [](ClaimRows &rows) -> std::optional<QString> {
            rows.append(Json::array({"New trigger", "note"}));
            return std::nullopt;
        };
        return ranOf(awaitTask(editor.changeTriggers(QStringLiteral("add"), std::move(change))));
    }
    case Op::hospitalAdd:
        return ranOf(awaitTask(editor.addHospital(Json::array({"Ruby", "Road", "Pune", "", "", "Active", "", ""}))));
    case Op::hospitalEdit:
        // Replaces hospital row 0 with a three-cell row; the wholeBodies rows check that the rest
        // of the record, such as insured_tab, still goes out.
        return ranOf(awaitTask(editor.editHospital(0, firstHospital, Json::array({"Renamed", "Road", "Pune"}))));
    case Op::hospitalDelete: return ranOf(awaitTask(editor.deleteHospital(0, firstHospital)));
    case Op::providerEdit:
        // Edits cell 0 of pharmacy row 0 and passes that row's current cells along with the new
        // value.
        return ranOf(awaitTask(editor.editRowCell(QStringLiteral("pharmacy"), 0, 0, QStringLiteral("New Pharma"),
                                                  Json::array({"Old Pharma", "Lane 1", "Pune"}))));
    case Op::consultationAdd:
        return ranOf(awaitTask(editor.appendRow(ClaimWrite::consultationChange, QStringLiteral("other_consultation"),
                                                Json::array({"Dr B", "NA", "NA"}))));
    case Op::consultationDelete:
        return ranOf(awaitTask(editor.removeRow(ClaimWrite::consultationChange, QStringLiteral("other_consultation"),
                                                0, Json::array({"Dr A", "Clinic", "Pune"}))));
    case Op::close: return ranOf(awaitTask(editor.close(QStringLiteral("done"), QStringLiteral("Settled"))));
    }
    // Reached only for a value outside the enum, which gives the default refused result.
    return {};
}

// True when the write was accepted.
template <typename Record>
bool run(ClaimEditor<Record> editor, Op op)
{
    return ran(std::move(editor), op).kind == Ran::Kind::accepted;
}

// Builds a fresh claim, holder and editor on each call, so every run starts from the unchanged
// fixture.
bool runOn(Line line, Op op, bool closedPage)
{
    switch (line) {
    case Line::motor: return run(MotorClaimEditor(holderOf(motorClaim(), closedPage), ClaimLines::motor()), op);
    case Line::tpp: return run(TPPClaimEditor(holderOf(tppClaim(), closedPage), ClaimLines::tpp()), op);
    case Line::health: return run(HealthClaimEditor(holderOf(healthClaim(), closedPage), ClaimLines::health()), op);
    }
    return false;
}

// Health falls through to the return after the switch, which also gives any other value a path.
QString closePathOf(Line line)
{
    switch (line) {
    case Line::motor: return QStringLiteral("/api/close-claim-od");
    case Line::tpp: return QStringLiteral("/api/close-claim-mact");
    case Line::health: break;
    }
    return QStringLiteral("/api/close-claim-health");
}

QString updatePathOf(Line line)
{
    switch (line) {
    case Line::motor: return QStringLiteral("/api/update-form-od");
    case Line::tpp: return QStringLiteral("/api/update-form-mact");
    case Line::health: break;
    }
    return QStringLiteral("/api/update-form-health");
}

// What the backend holds of a claim, and how often a page asked for it.
template <typename Record>
struct Served {
    // The record the loader hands back on each reread; nullopt means the claim is not found.
    std::optional<Record> record;
    // Counts loader calls, so a test can require zero reads or exactly one.
    int loads = 0;
};

// The loader shares served with the test, so a record set after creation is still seen and every
// call is counted.
template <typename Record>
typename CurrentClaim<Record>::Loader servedBy(std::shared_ptr<Served<Record>> served)
{
    return [served]() -> QCoro::Task<std::optional<Record>> {
        ++served->loads;
        // The record is copied at the moment of the read, so the reread returns what served holds
        // at that time.
        std::optional<Record> answer = served->record;
        co_return answer;
    };
}

// A close accepted, then a hospital added on the same page: the copy shows
// what the close wrote at once, and the add waits for the claim read back,
// so its body (the whole record) carries what the backend froze and set at
// closing, never a guess. `server` is the closed claim the backend gives.
template <typename Record>
void closeThenAdd(const ClaimLineRules<Record> &rules, Record claim, Record server, Line line,
                  FakeBackend &backend)
{
    // served holds the closed claim, including the backend-only values the close never sent: the
    // close date and the final progress at close.
    auto served = std::make_shared<Served<Record>>();
    served->record = server;
    const ClaimEditor<Record> editor(CurrentClaim<Record>::create(std::move(claim), servedBy(served)), rules);
    // The close must be accepted, which init's success answer provides.
    QVERIFY(run(editor, Op::close));
    const Record &closed = editor.holder()->claim();
    QVERIFY(!closed.case_open);
    QCOMPARE(closed.case_result, QStringLiteral("Settled"));
    QCOMPARE(closed.case_close__comments, QStringLiteral("done"));
    // The last PUT to the line's close path is the close just made.
    const Json closeBody = parseJson(backend.requestsTo(QStringLiteral("PUT"), closePathOf(line)).last().body);
    // The OD and MACT closes write their own date; the health backend sets its own.
    if (line != Line::health)
        JCOMPARE(closeBody["case_close_date"], toUtf8(closed.case_close_date));
    // An accepted close leaves the copy stale, so the next write waits for a reread.
    QVERIFY(editor.holder()->state().stale);

    QVERIFY(run(editor, Op::hospitalAdd));
    // The add caused exactly one reread before it was sent.
    QCOMPARE(served->loads, 1);
    const Json body = parseJson(backend.requestsTo(QStringLiteral("PUT"), updatePathOf(line)).last().body);
    JCOMPARE(body["case_open"], false);
    JCOMPARE(body["case_result"], "Settled");
    JCOMPARE(body["case_close__comments"], "done");
    // The close date and the final progress of 70 come from closedOnServer through the reread, not
    // from the copy, whose final progress was 40.
    JCOMPARE(body["case_close_date"], "05/03/2024");
    JCOMPARE(body["final_progress_at_close"], 70);
}

// Gives a claim the values the backend holds after a close: case_open false, the result and
// comments the close writes, and a close date and final progress (70, against the fixture's 40)
// that only the backend sets.
template <typename Record>
Record closedOnServer(Record claim)
{
    claim.case_open = false;
    claim.case_result = QStringLiteral("Settled");
    claim.case_close__comments = QStringLiteral("done");
    claim.case_close_date = QStringLiteral("05/03/2024");
    claim.final_progress_at_close = 70;
    return claim;
}

// A close answered 2xx with a body nobody can read: closed or not is
// unknown, so the copy stays as it was but stale, and the page reloads.
template <typename Record>
void unreadableClose(const ClaimLineRules<Record> &rules, Record claim)
{
    auto served = std::make_shared<Served<Record>>();
    // Kept so the test can show that the copy is unchanged after the unknown answer.
    const Record before = claim;
    const ClaimEditor<Record> editor(CurrentClaim<Record>::create(std::move(claim), servedBy(served)), rules);
    const ClaimService::CloseAnswer answer = awaitTask(editor.close(QStringLiteral("done"), QStringLiteral("Settled")));
    // The caller makes the close path answer 200 with an HTML page. That page cannot be read, so
    // the outcome is unknown rather than refused.
    QCOMPARE(answer.kind, ClaimService::CloseAnswer::Kind::unknown);
    QVERIFY(editor.holder()->claim() == before);
    QVERIFY(editor.holder()->state().stale);
    // Read again before the outcome is told (the backend did not find it here).
    QCOMPARE(served->loads, 1);
    // served holds nothing, so the reread fails. The message names the HTTP status and the page
    // that came back, then says the claim could not be read again.
    QVERIFY2(answer.message.startsWith(QStringLiteral("It is not known whether the claim was closed: The server "
                                                      "answered unexpectedly (HTTP 200, a web page instead of data). "
                                                      "The claim could not be read again")),
             qPrintable(answer.message));
}

QString reopenPathOf(Line line)
{
    switch (line) {
    case Line::motor: return QStringLiteral("/api/reopen-claim-od");
    case Line::tpp: return QStringLiteral("/api/reopen-claim-mact");
    case Line::health: break;
    }
    return QStringLiteral("/api/reopen-claim-health");
}

// The reopen of a closed page goes out after the write before it; once the
// backend took it the copy is stale, and with the claim gone from the closed
// list no later write from the page is sent.
template <typename Record>
void reopenAfterEdit(const ClaimLineRules<Record> &rules, Record claim, ClaimTypes type, Line line,
                     FakeBackend &backend)
{
    auto served = std::make_shared<Served<Record>>(); // the closed list no longer holds it
    // A reopen applies to a closed claim, so the copy is closed first.
    claim.case_open = false;
    const ClaimEditor<Record> editor(
        CurrentClaim<Record>::createReloadingWhenStale(std::move(claim), servedBy(served)), rules);
    // The edit's answer is held for 400 ms, long enough to see whether the reopen overtakes it.
    FakeBackend::Response slow = FakeBackend::Response::json(200, kAccepted);
    slow.delay = std::chrono::milliseconds(400);
    // A queued answer serves the next request to the path; later requests fall back to init's
    // success answer.
    backend.queue(QStringLiteral("PUT"), updatePathOf(line), slow);
    auto editing = editor.editField(QStringLiteral("csm_name"), QStringLiteral("Asha"));
    // Started while the edit is still out, so both tasks run at once.
    auto reopening = ClaimEditor<Record>::reopen(editor.holder(), type, QStringLiteral("New bills"), {}, {});
    QTRY_COMPARE(backend.requestsTo(QStringLiteral("PUT"), updatePathOf(line)).size(), 1);
    // Once the edit has been seen, the test waits a further 100 ms and checks that the reopen has
    // still not gone out: it waits for the write in front of it.
    QTest::qWait(100);
    QCOMPARE(backend.requestsTo(QStringLiteral("PUT"), reopenPathOf(line)).size(), 0);
    QVERIFY(awaitTask(std::move(editing)).isAccepted());
    QVERIFY(awaitTask(std::move(reopening)).success);
    QCOMPARE(backend.requestsTo(QStringLiteral("PUT"), reopenPathOf(line)).size(), 1);
    // An accepted reopen leaves the copy stale.
    QVERIFY(editor.holder()->state().stale);

    // The reread finds nothing in the closed list, so the later edit is marked notSent and the
    // loader runs only once.
    const ClaimEditOutcome later = awaitTask(editor.editField(QStringLiteral("csm_name"), QStringLiteral("Later")));
    QCOMPARE(later.kind, ClaimEditOutcome::Kind::notSent);
    QCOMPARE(served->loads, 1);
    QCOMPARE(backend.requestsTo(QStringLiteral("PUT"), updatePathOf(line)).size(), 1);
    // The copy keeps case_open false, since nothing could be read back to replace it.
    QVERIFY(!editor.holder()->claim().case_open);
}

// How the backend answers the first write of a page.
enum class Fault {
    lateAnswer, // "success", after the deadline: the backend did it, the client gave up
    gateway504,
    badGateway502,
    // Status 200 carrying an HTML page, which cannot be read as an answer.
    webPage200,
    refused500, // a refusal: nothing was done
};

FakeBackend::Response answerOf(Fault fault)
{
    // Every fault starts from the success answer. lateAnswer only adds a delay, so the backend
    // does the write but answers after the client's scaled deadline.
    FakeBackend::Response response = FakeBackend::Response::json(200, kAccepted);
    switch (fault) {
    case Fault::lateAnswer: response.delay = std::chrono::milliseconds(800); break;
    case Fault::gateway504: response = FakeBackend::Response::json(504, "<html>Gateway Time-out</html>"); break;
    case Fault::badGateway502: response = FakeBackend::Response::json(502, "<html>Bad Gateway</html>"); break;
    case Fault::webPage200: response = FakeBackend::Response::json(200, "<html>Signed in</html>"); break;
    case Fault::refused500: response = FakeBackend::Response::json(500, R"({"message": "Database down"})"); break;
    }
    // Any HTML body goes out as text/html, so the fault arrives as a page rather than as JSON.
    if (response.body.startsWith('<'))
        response.contentType = "text/html";
    return response;
}

// The first write of a page meets `fault`; the backend may meanwhile hold
// the claim as `server` shows it (the write done, and another change). The
// next field edit is built from what the backend holds when the outcome was
// not known, from the copy as it was after a refusal; either way it never
// sends back what the first write may have replaced.
template <typename Record>
void unknownOutcomeThenEdit(const ClaimLineRules<Record> &rules, Record claim, Line line, Op op, Fault fault,
                            bool closedPage, FakeBackend &backend)
{
    // Only the 500 with a message counts as a refusal; every other fault leaves the outcome
    // unknown.
    const bool refusal = fault == Fault::refused500;
    // The backend's record shows the write done (closed, in the case of a close) plus a csm_name
    // the page never wrote.
    Record server = op == Op::close ? closedOnServer(claim) : claim;
    server.csm_name = QStringLiteral("Server copy");
    auto served = std::make_shared<Served<Record>>();
    served->record = server;
    auto holder = closedPage ? CurrentClaim<Record>::createReloadingWhenStale(claim, servedBy(served))
                             : CurrentClaim<Record>::create(claim, servedBy(served));
    const ClaimEditor<Record> editor(holder, rules);
    // Only the first PUT to the path meets the fault; later ones get init's success answer.
    backend.queue(QStringLiteral("PUT"), op == Op::close ? closePathOf(line) : updatePathOf(line), answerOf(fault));

    const Ran first = ran(editor, op);
    QCOMPARE(int(first.kind), int(refusal ? Ran::Kind::refused : Ran::Kind::unknown));
    // No outcome message may ask the user to try again, since the write may already have been
    // done.
    QVERIFY2(!first.message.contains(QStringLiteral("try again"), Qt::CaseInsensitive), qPrintable(first.message));
    if (refusal) {
        QVERIFY2(first.message.contains(QStringLiteral("Database down")), qPrintable(first.message));
        // A refusal means nothing was done, so there is no reread and the copy stays as it was.
        QCOMPARE(served->loads, 0);
        QVERIFY(holder->claim() == claim);
    } else {
        const QString whether = op == Op::close ? QStringLiteral("the claim was closed")
                                                : QStringLiteral("the change was saved");
        QVERIFY2(first.message.startsWith(QStringLiteral("It is not known whether ") + whether),
                 qPrintable(first.message));
        QVERIFY2(first.message.endsWith(QStringLiteral("The claim was read again from the server. Claim: ")
                                        + claim.claim_no),
                 qPrintable(first.message));
        // Read again before the outcome was told.
        QCOMPARE(served->loads, 1);
        // The successful reread clears stale and replaces the copy with the backend's record.
        QVERIFY(!holder->state().stale);
        QVERIFY(holder->claim() == server);
    }

    QVERIFY(awaitTask(editor.editField(QStringLiteral("csm_email"), QStringLiteral("a@b.c"))).isAccepted());
    const Json body = parseJson(backend.requestsTo(QStringLiteral("PUT"), updatePathOf(line)).last().body);
    JCOMPARE(body["csm_email"], "a@b.c");
    // After a refusal the edit carries the copy's own csm_name; after an unknown outcome it
    // carries the reread one, and never the value the first write may have replaced.
    JCOMPARE(body["csm_name"], toUtf8(refusal ? claim.csm_name : server.csm_name));
    // case_open goes out false only when the first write was a close and the outcome was unknown.
    JCOMPARE(body["case_open"], refusal || op != Op::close);
}

// A closed page's reopen meets `fault`; the backend may have reopened the
// claim. No later write sends the closed state before the page has read
// the claim again (from the open list, where a reopened claim is).
template <typename Record>
void reopenThenEdit(const ClaimLineRules<Record> &rules, Record claim, ClaimTypes type, Line line, Fault fault,
                    FakeBackend &backend)
{
    const bool refusal = fault == Fault::refused500;
    // The holder reloads when stale, and the backend's record is the claim reopened, so an unknown
    // reopen is settled by reading it back.
    claim.case_open = false;
    Record reopened = claim;
    reopened.case_open = true;
    auto served = std::make_shared<Served<Record>>();
    served->record = reopened;
    const ClaimEditor<Record> editor(CurrentClaim<Record>::createReloadingWhenStale(claim, servedBy(served)), rules);
    backend.queue(QStringLiteral("PUT"), reopenPathOf(line), answerOf(fault));

    const ClaimService::Outcome answer =
        awaitTask(ClaimEditor<Record>::reopen(editor.holder(), type, QStringLiteral("New bills"), {}, {}));
    // Neither a refusal nor an unknown outcome counts as success; unknown is set exactly when the
    // fault is not the refusal.
    QVERIFY(!answer.success);
    QCOMPARE(answer.unknown, !refusal);
    QVERIFY2(!answer.message.contains(QStringLiteral("try again"), Qt::CaseInsensitive), qPrintable(answer.message));
    if (!refusal) {
        QVERIFY2(answer.message.startsWith(QStringLiteral("It is not known whether the claim was reopened")),
                 qPrintable(answer.message));
        QVERIFY2(answer.message.endsWith(QStringLiteral("The claim was read again from the server. Claim: ")
                                         + claim.claim_no),
                 qPrintable(answer.message));
    }
    QCOMPARE(served->loads, refusal ? 0 : 1);
    // Whether refused (no reread) or unknown (reread done), the copy ends up not stale.
    QVERIFY(!editor.holder()->state().stale);

    QVERIFY(awaitTask(editor.editField(QStringLiteral("csm_email"), QStringLiteral("a@b.c"))).isAccepted());
    const Json body = parseJson(backend.requestsTo(QStringLiteral("PUT"), updatePathOf(line)).last().body);
    // The later edit sends case_open true only when the reread showed the claim reopened; after a
    // refusal the claim stays closed.
    JCOMPARE(body["case_open"], !refusal);
}

// The writes a quit may end while their request is out.
enum class QuitWrite { fieldEdit, close, reopen };

// Starts one write and folds its answer into a Ran. Field edit and close go through ranOf. A
// reopen answers with a ClaimService::Outcome, which is folded here into the same three kinds.
template <typename Record>
QCoro::Task<Ran> startedWrite(ClaimEditor<Record> editor, QuitWrite write, ClaimTypes type)
{
    switch (write) {
    case QuitWrite::fieldEdit: {
        auto editing = editor.editField(QStringLiteral("csm_name"), QStringLiteral("Asha"));
        co_return ranOf(co_await std::move(editing));
    }
    case QuitWrite::close: {
        auto closing = editor.close(QStringLiteral("done"), QStringLiteral("Settled"));
        co_return ranOf(co_await std::move(closing));
    }
    case QuitWrite::reopen: break;
    }
    auto reopening = ClaimEditor<Record>::reopen(editor.holder(), type, QStringLiteral("New bills"), {}, {});
    const ClaimService::Outcome answer = co_await std::move(reopening);
    const Ran::Kind kind = answer.success ? Ran::Kind::accepted
                           : answer.unknown ? Ran::Kind::unknown
                                            : Ran::Kind::refused;
    co_return Ran{kind, answer.message};
}

// The application quits while a page's write is out. The request it ends
// leaves the outcome unknown and the copy stale, yet nothing reads the claim
// again (neither the page after the write nor an edit queued behind it),
// and no request is left out.
template <typename Record>
void writeEndedAtQuit(const ClaimLineRules<Record> &rules, Record claim, ClaimTypes type, Line line,
                      QuitWrite write, FakeBackend &backend)
{
    // Picks the path of the write that the quit will end.
    const QString path = write == QuitWrite::close    ? closePathOf(line)
                         : write == QuitWrite::reopen ? reopenPathOf(line)
                                                      : updatePathOf(line);
    // The write's request gets no answer, so it stays running until it is ended.
    backend.queue(QStringLiteral("PUT"), path, FakeBackend::Response::silence());
    // A reread here is a real GET, so any reread would show up in the backend's request list.
    backend.onJson(QStringLiteral("GET"), QStringLiteral("/api/read-claim"), 200, "{}");
    if (write == QuitWrite::reopen)
        claim.case_open = false;
    const QString readUrl = backend.baseUrl() + QStringLiteral("/api/read-claim");
    // The loader sends that GET before returning the claim, so every reread becomes a visible
    // request.
    typename CurrentClaim<Record>::Loader loader = [readUrl, claim]() -> QCoro::Task<std::optional<Record>> {
        auto reading = HttpSender::send(HttpRequest::get(readUrl, {}));
        (void)co_await std::move(reading);
        co_return claim;
    };
    auto holder = write == QuitWrite::reopen ? CurrentClaim<Record>::createReloadingWhenStale(claim, loader)
                                             : CurrentClaim<Record>::create(claim, loader);
    const ClaimEditor<Record> editor(holder, rules);

    auto writing = startedWrite(editor, write, type);
    // Waits until the write has reached the backend before queuing a second edit behind it.
    QVERIFY(backend.waitForRequests(1));
    auto queued = editor.editField(QStringLiteral("csm_email"), QStringLiteral("a@b.c"));
    // Ends the running requests as a quit would; exactly one must have been running.
    QCOMPARE(HttpSender::endRunningRequests(), 1);
    QCOMPARE(int(awaitTask(std::move(writing)).kind), int(Ran::Kind::unknown));
    // The edit queued behind the ended write is not accepted.
    QVERIFY(!awaitTask(std::move(queued)).isAccepted());
    // The copy is stale, but no reload is under way.
    QVERIFY(holder->state().stale);
    QVERIFY(!holder->state().reloading);
    QCOMPARE(HttpSender::runningRequests(), 0);
    QCOMPARE(backend.requestsTo(QStringLiteral("GET"), QStringLiteral("/api/read-claim")).size(), 0);
    // Only the ended write reached the backend: there is no GET for a reread and no request for
    // the queued edit.
    QCOMPARE(backend.requestCount(), 1);
}

} // namespace

// Registers the enums so QTest data columns can hold them.
Q_DECLARE_METATYPE(QuitWrite)
Q_DECLARE_METATYPE(Line)
Q_DECLARE_METATYPE(Op)
Q_DECLARE_METATYPE(Fault)

class TestClaimEditor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Test preferences live in the temporary directory for the whole run.
    void initTestCase() { test_session::useTestPreferences(m_dir); }
    void init();
    void cleanup();

    void wholeBodies_data();
    void wholeBodies();
    void providerEditThenHospitalAddKeepsTheEdit_data();
    void providerEditThenHospitalAddKeepsTheEdit();
    void shortProviderRowIsRefused();
    void typedTextIsConvertedByKey_data();
    void typedTextIsConvertedByKey();
    void oneSuccessRule_data();
    void oneSuccessRule();
    void closeLeavesWhatItWroteInTheCopy_data();
    void closeLeavesWhatItWroteInTheCopy();
    void unreadableCloseReloads_data();
    void unreadableCloseReloads();
    void reopenQueuesAndLeavesTheCopyStale_data();
    void reopenQueuesAndLeavesTheCopyStale();
    void hospitalEditValidationNeedsAReadableAnswer_data();
    void hospitalEditValidationNeedsAReadableAnswer();
    void unknownOutcomeIsReadAgainBeforeTheNextWrite_data();
    void unknownOutcomeIsReadAgainBeforeTheNextWrite();
    void reopenOfUnknownOutcomeNeverSendsTheClosedState_data();
    void reopenOfUnknownOutcomeNeverSendsTheClosedState();
    void editQueuedBehindAnUnknownOutcomeWaitsForTheReread();
    void brokenAnswerIsOfUnknownOutcome_data();
    void brokenAnswerIsOfUnknownOutcome();
    void writeEndedAtQuitReadsNothingAgain_data();
    void writeEndedAtQuitReadsNothingAgain();

private:
    QTemporaryDir m_dir;
    // A fresh fake backend for each test, made in init and dropped in cleanup.
    std::unique_ptr<FakeBackend> m_backend;
};

void TestClaimEditor::init()
{
    m_backend = std::make_unique<FakeBackend>();
    // Points the services at this test's backend.
    test_session::pointAt(*m_backend);
    // Gives the editor a signed-in admin session and token before any write.
    AuthService::instance().setSessionForTesting(test_session::user(QStringLiteral("omar"), QStringLiteral("Admin")),
                                                 QStringLiteral("tok-editor"));
    // A fixed time, so updated_at in the bodies always becomes this instant, with milliseconds.
    Clock::setNowForTesting([] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 123)); });
    // Intervals run at a fiftieth of their length, so deadlines and reload delays stay short; some
    // rows shorten them further.
    Clock::setIntervalScaleForTesting(0.02);
    // Every update, close and reopen path answers success by default, and tests replace these
    // answers or queue others in front of them.
    for (const char *path : {"/api/update-form-od", "/api/update-form-mact", "/api/update-form-health",
                             "/api/close-claim-od", "/api/close-claim-mact", "/api/close-claim-health",
                             "/api/reopen-claim-od", "/api/reopen-claim-mact", "/api/reopen-claim-health"})
        m_backend->onJson(QStringLiteral("PUT"), QString::fromLatin1(path), 200, kAccepted);
}

void TestClaimEditor::cleanup()
{
    // Reloads started by accepted writes end before the next test.
    QTest::qWait(100);
    m_backend.reset();
    Clock::reset();
}

// Each row names a write, the path it must reach, the full key list of its body in order, and one
// key whose value shows the change or the record came through.
void TestClaimEditor::wholeBodies_data()
{
    QTest::addColumn<Line>("line");
    QTest::addColumn<Op>("op");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("keys");
    // A key the write changed and the value it must carry.
    QTest::addColumn<QString>("changedKey");
    QTest::addColumn<QString>("changedValue");

    struct Row {
        const char *name;
        Line line;
        Op op;
        const char *path;
        QStringList keys;
        const char *changedKey;
        const char *changedValue;
    };
    // Two rows show values the write sets itself. The OD close sends claim_of as MOTOR although
    // the fixture holds OD, and the health hospital delete leaves hospital_name as NA. The health
    // hospital add carries updated_at from the fixed clock.
    const QList<Row> rows{
        {"OD field edit", Line::motor, Op::fieldEdit, "/api/update-form-od", words(kOdFieldEdit), "csm_name",
         R"("Asha")"},
        {"OD trigger change", Line::motor, Op::triggerAdd, "/api/update-form-od", words(kOdTriggerChange), "triggers",
         R"([["Late intimation","NA"],["New trigger","note"]])"},
        {"OD hospital edit", Line::motor, Op::hospitalEdit, "/api/update-form-od", words(kOdHospitalEdit),
         "insured_tab", "true"},
        {"OD hospital add", Line::motor, Op::hospitalAdd, "/api/update-form-od", words(kOdHospitalAdd),
         "insured_tab", "false"},
        {"OD close", Line::motor, Op::close, "/api/close-claim-od", words(kOdClose), "claim_of", R"("MOTOR")"},
        {"MACT field edit", Line::tpp, Op::fieldEdit, "/api/update-form-mact", words(kMactUpdate), "csm_name",
         R"("Asha")"},
        {"MACT trigger change", Line::tpp, Op::triggerAdd, "/api/update-form-mact", words(kMactUpdate), "claim_of",
         R"("MACT")"},
        {"MACT hospital edit", Line::tpp, Op::hospitalEdit, "/api/update-form-mact", words(kMactUpdate), "court_tab",
         "true"},
        {"MACT hospital add", Line::tpp, Op::hospitalAdd, "/api/update-form-mact", words(kMactHospitalAdd),
         "court_tab", "false"},
        {"MACT close", Line::tpp, Op::close, "/api/close-claim-mact", words(kMactClose), "case_result",
         R"("Settled")"},
        {"health field edit", Line::health, Op::fieldEdit, "/api/update-form-health", healthStandard(), "csm_name",
         R"("Asha")"},
        {"health trigger change", Line::health, Op::triggerAdd, "/api/update-form-health", healthStandard(),
         "hospital_name", R"("City Hospital")"},
        {"health hospital add", Line::health, Op::hospitalAdd, "/api/update-form-health", healthHospitalAdd(),
         "updated_at", R"("2024-03-05T14:07:09.123")"},
        {"health hospital delete", Line::health, Op::hospitalDelete, "/api/update-form-health", healthStandard(),
         "hospital_name", R"("NA")"},
        {"health provider edit", Line::health, Op::providerEdit, "/api/update-form-health", healthStandard(),
         "pharmacy_name", R"("New Pharma")"},
        {"health consultation add", Line::health, Op::consultationAdd, "/api/update-form-health",
         healthOtherConsultation(), "other_consultation", R"([["Dr A","Clinic","Pune"],["Dr B","NA","NA"]])"},
        {"health consultation delete", Line::health, Op::consultationDelete, "/api/update-form-health",
         healthOtherConsultation(), "other_consultation", "[]"},
        {"health close", Line::health, Op::close, "/api/close-claim-health", words(kHealthMap), "claim_no",
         R"("H-7")"},
    };
    for (const Row &row : rows)
        QTest::newRow(row.name) << row.line << row.op << QString::fromLatin1(row.path) << row.keys
                                << QString::fromLatin1(row.changedKey) << QString::fromLatin1(row.changedValue);
}

void TestClaimEditor::wholeBodies()
{
    QFETCH(Line, line);
    QFETCH(Op, op);
    QFETCH(QString, path);
    QFETCH(QStringList, keys);
    QFETCH(QString, changedKey);
    QFETCH(QString, changedValue);
    // The closed page writes through the same editor; it has no close of its own.
    for (const bool closedPage : {false, true}) {
        if (closedPage && op == Op::close)
            continue;
        // Counting before each run lets the closed-page pass check that it added exactly one PUT
        // on top of the open pass.
        const int before = m_backend->requestsTo(QStringLiteral("PUT"), path).size();
        QVERIFY(runOn(line, op, closedPage));
        const QList<FakeBackend::Request> sent = m_backend->requestsTo(QStringLiteral("PUT"), path);
        QCOMPARE(sent.size(), before + 1);
        const Json body = parseJson(sent.last().body);
        // The keys and their order must match the table exactly, so no key may be added, dropped
        // or moved.
        QCOMPARE(keysOf(body), keys);
        // The changed key is compared as dumped JSON, so its type and form count, not just its
        // text.
        QCOMPARE(dumpJsonText(body[toUtf8(changedKey)]), dumpJsonText(Json::parse(changedValue.toStdString())));
    }
}

void TestClaimEditor::providerEditThenHospitalAddKeepsTheEdit_data()
{
    QTest::addColumn<bool>("closedPage");
    QTest::newRow("open page") << false;
    QTest::newRow("closed page") << true;
}

void TestClaimEditor::providerEditThenHospitalAddKeepsTheEdit()
{
    QFETCH(bool, closedPage);
    const HealthClaimEditor editor(holderOf(healthClaim(), closedPage), ClaimLines::health());
    // The provider edit is accepted, and the copy takes the new name at the root pharmacy_name as
    // well as in the row.
    QVERIFY(run(editor, Op::providerEdit));
    // The copy holds what the backend now holds, root fields included.
    QCOMPARE(editor.holder()->claim().pharmacy_name, QStringLiteral("New Pharma"));
    QVERIFY(run(editor, Op::hospitalAdd));
    // The hospital add body is the full map form with updated_at, so it shows what the copy held
    // after the provider edit.
    const Json second = parseJson(m_backend->lastRequest().body);
    QVERIFY(second.contains("updated_at"));
    JCOMPARE(second["pharmacy_name"], "New Pharma");
    JCOMPARE(second["pharmacy_add"], "Lane 1");
    // pharmacy_no is absent from the fixture and goes out as 0.
    JCOMPARE(second["pharmacy_no"], 0);
    JCOMPARE(second["pharmacy"][0][0], "New Pharma");
    // The fixture's one hospital plus the added one.
    QCOMPARE(second["hospitals"].size(), 2u);
}

// Row index 1 is the one-cell pharmacy row, so cell 2 does not exist. The message counts rows from
// 1 and gives the position as passed, so index 1 with cell 2 reads "Row 2 ... position 2".
void TestClaimEditor::shortProviderRowIsRefused()
{
    const HealthClaimEditor editor(holderOf(healthClaim(), false), ClaimLines::health());
    const HealthClaim before = editor.holder()->claim();
    const ClaimEditOutcome outcome = awaitTask(editor.editRowCell(
        QStringLiteral("pharmacy"), 1, 2, QStringLiteral("Pune"), before.pharmacy.at(1)));
    QCOMPARE(outcome.kind, ClaimEditOutcome::Kind::badInput);
    QCOMPARE(outcome.message, QStringLiteral("Exception: Row 2 holds no value at position 2"));
    // Refused before sending: no request goes out and the copy is unchanged.
    QCOMPARE(m_backend->requestCount(), 0);
    QVERIFY(editor.holder()->claim() == before);
}

// Each row gives the key, the typed text, and the JSON text expected after the key in the body.
void TestClaimEditor::typedTextIsConvertedByKey_data()
{
    QTest::addColumn<Line>("line");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent"); // empty: refused, nothing sent
    // Surrounding spaces are trimmed before a whole number is read.
    QTest::newRow("OD whole number") << Line::motor << "insured_no" << " 42 " << "42";
    // An amount key is sent as a fraction, so 99 goes out as 99.0.
    QTest::newRow("OD amount keeps its fraction") << Line::motor << "estimated_loss" << "99" << "99.0";
    QTest::newRow("OD lone point") << Line::motor << "estimated_loss" << "." << "";
    QTest::newRow("OD letters for a number") << Line::motor << "insured_no" << "12a" << "";
    // claim_no cannot be edited on the OD line.
    QTest::newRow("OD locked key") << Line::motor << "claim_no" << "X" << "";
    // A yes/no key takes YES in capitals as true.
    QTest::newRow("MACT yes") << Line::tpp << "petition" << "YES" << "true";
    QTest::newRow("MACT delay") << Line::tpp << "delay" << "12" << "12";
    QTest::newRow("MACT delay not whole") << Line::tpp << "delay" << "3.5" << "";
    QTest::newRow("MACT unknown key") << Line::tpp << "no_such_key" << "1" << "";
    // A blank number on the health line goes out as 0 rather than being refused.
    QTest::newRow("health blank number") << Line::health << "insured_no" << "" << "0";
    QTest::newRow("health text") << Line::health << "relation_with_insured" << "Son" << R"("Son")";
}

void TestClaimEditor::typedTextIsConvertedByKey()
{
    QFETCH(Line, line);
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    ClaimEditOutcome outcome;
    switch (line) {
    case Line::motor:
        outcome = awaitTask(MotorClaimEditor(holderOf(motorClaim(), false), ClaimLines::motor()).editField(key, typed));
        break;
    case Line::tpp:
        outcome = awaitTask(TPPClaimEditor(holderOf(tppClaim(), false), ClaimLines::tpp()).editField(key, typed));
        break;
    case Line::health:
        outcome =
            awaitTask(HealthClaimEditor(holderOf(healthClaim(), false), ClaimLines::health()).editField(key, typed));
        break;
    }
    // An empty expected value means the text must be refused as badInput with nothing sent.
    if (sent.isEmpty()) {
        QCOMPARE(outcome.kind, ClaimEditOutcome::Kind::badInput);
        QCOMPARE(m_backend->requestCount(), 0);
        return;
    }
    QVERIFY(outcome.isAccepted());
    const QString body = QString::fromUtf8(m_backend->lastRequest().body);
    // The body is searched for the key and value with no space after the colon, so this check
    // depends on the compact form the body is sent in.
    QVERIFY2(body.contains(QStringLiteral("\"%1\":%2").arg(key, sent)), qPrintable(body));
}

// Acceptance depends on the write. Both MACT writes accept a 2xx JSON object unless success is
// false, and neither takes a non-JSON body, an array or a 404. Only the field edit takes an empty
// 204.
void TestClaimEditor::oneSuccessRule_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("fieldEdit");    // the MACT field edit, which takes an empty 204
    QTest::addColumn<bool>("hospitalEdit"); // the MACT hospital edit, which does not
    QTest::newRow("200 object") << 200 << QByteArray(R"({"message": "ok"})") << true << true;
    QTest::newRow("201 success true") << 201 << QByteArray(R"({"success": true})") << true << true;
    QTest::newRow("200 success false") << 200 << QByteArray(R"({"success": false, "message": "no"})") << false
                                       << false;
    QTest::newRow("200 not JSON") << 200 << QByteArray("<html>proxy</html>") << false << false;
    QTest::newRow("200 array") << 200 << QByteArray("[]") << false << false;
    QTest::newRow("204 empty") << 204 << QByteArray() << true << false;
    QTest::newRow("404") << 404 << QByteArray(R"({"detail": "Form not found"})") << false << false;
}

void TestClaimEditor::oneSuccessRule()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, fieldEdit);
    QFETCH(bool, hospitalEdit);
    // isAccepted is checked directly on a built response, with no request sent.
    HttpResponse response;
    response.statusCode = status;
    response.body = body;
    QCOMPARE(TPPClaimEditor::isAccepted(ClaimLines::tpp(), ClaimWrite::fieldEdit, response), fieldEdit);
    QCOMPARE(TPPClaimEditor::isAccepted(ClaimLines::tpp(), ClaimWrite::hospitalEdit, response), hospitalEdit);
    // The other lines take no empty 204 anywhere.
    QCOMPARE(HealthClaimEditor::isAccepted(ClaimLines::health(), ClaimWrite::fieldEdit, response), hospitalEdit);
    QCOMPARE(MotorClaimEditor::isAccepted(ClaimLines::motor(), ClaimWrite::fieldEdit, response), hospitalEdit);
}

// Adds one row per claim line, for the tests that run the same scenario on all three.
static void addLines()
{
    QTest::addColumn<Line>("line");
    QTest::newRow("motor") << Line::motor;
    QTest::newRow("tpp") << Line::tpp;
    QTest::newRow("health") << Line::health;
}

void TestClaimEditor::closeLeavesWhatItWroteInTheCopy_data() { addLines(); }

// Each line runs closeThenAdd with its fixture, and closedOnServer gives the backend's version of
// that same fixture.
void TestClaimEditor::closeLeavesWhatItWroteInTheCopy()
{
    QFETCH(Line, line);
    switch (line) {
    case Line::motor:
        closeThenAdd(ClaimLines::motor(), motorClaim(), closedOnServer(motorClaim()), line, *m_backend);
        break;
    case Line::tpp: closeThenAdd(ClaimLines::tpp(), tppClaim(), closedOnServer(tppClaim()), line, *m_backend); break;
    case Line::health:
        closeThenAdd(ClaimLines::health(), healthClaim(), closedOnServer(healthClaim()), line, *m_backend);
        break;
    }
}

void TestClaimEditor::unreadableCloseReloads_data() { addLines(); }

void TestClaimEditor::unreadableCloseReloads()
{
    QFETCH(Line, line);
    // The line's close path now answers every request with an HTML page and status 200.
    FakeBackend::Response page = FakeBackend::Response::json(200, "<html><body>Signed in</body></html>");
    page.contentType = "text/html";
    m_backend->on(QStringLiteral("PUT"), closePathOf(line), page);
    switch (line) {
    case Line::motor: unreadableClose(ClaimLines::motor(), motorClaim()); break;
    case Line::tpp: unreadableClose(ClaimLines::tpp(), tppClaim()); break;
    case Line::health: unreadableClose(ClaimLines::health(), healthClaim()); break;
    }
}

void TestClaimEditor::reopenQueuesAndLeavesTheCopyStale_data() { addLines(); }

void TestClaimEditor::reopenQueuesAndLeavesTheCopyStale()
{
    QFETCH(Line, line);
    switch (line) {
    case Line::motor: reopenAfterEdit(ClaimLines::motor(), motorClaim(), ClaimTypes::motor, line, *m_backend); break;
    case Line::tpp: reopenAfterEdit(ClaimLines::tpp(), tppClaim(), ClaimTypes::tpp, line, *m_backend); break;
    case Line::health:
        reopenAfterEdit(ClaimLines::health(), healthClaim(), ClaimTypes::health, line, *m_backend);
        break;
    }
}

// Only a JSON object makes a 422 a validation outcome: its detail becomes the message, and without
// one a generic text is used. An HTML page or a JSON list is refused instead, and the message
// quotes the status and the raw body.
void TestClaimEditor::hospitalEditValidationNeedsAReadableAnswer_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("detail") << QByteArray(R"({"detail": "Name too long"})")
                            << int(ClaimEditOutcome::Kind::validation) << "Name too long";
    QTest::newRow("object without detail") << QByteArray(R"({"errors": []})")
                                           << int(ClaimEditOutcome::Kind::validation) << "Invalid data format";
    QTest::newRow("web page") << QByteArray("<html>Unprocessable</html>") << int(ClaimEditOutcome::Kind::refused)
                              << "Exception: Failed to update hospital: 422 - <html>Unprocessable</html>";
    QTest::newRow("JSON list") << QByteArray(R"(["Name too long"])") << int(ClaimEditOutcome::Kind::refused)
                               << R"(Exception: Failed to update hospital: 422 - ["Name too long"])";
}

// A 422 to a hospital edit is read as a JSON object; any other body takes
// the red failure path, not the orange validation one.
void TestClaimEditor::hospitalEditValidationNeedsAReadableAnswer()
{
    QFETCH(QByteArray, body);
    QFETCH(int, kind);
    QFETCH(QString, message);
    m_backend->onJson(QStringLiteral("PUT"), QStringLiteral("/api/update-form-od"), 422, body);
    const MotorClaimEditor editor(holderOf(motorClaim(), false), ClaimLines::motor());
    const MotorClaim before = editor.holder()->claim();
    const ClaimEditOutcome outcome = awaitTask(
        editor.editHospital(0, before.hospitals.value(0), Json::array({"Renamed", "Road", "Pune"})));
    QCOMPARE(int(outcome.kind), kind);
    QCOMPARE(outcome.message, message);
    // Neither kind of outcome changes the copy.
    QVERIFY(editor.holder()->claim() == before);
}

// Rows mix lines, writes and faults. The closed-page rows use the holder that reloads when stale,
// and the refused rows check that the copy is kept and nothing is read.
void TestClaimEditor::unknownOutcomeIsReadAgainBeforeTheNextWrite_data()
{
    QTest::addColumn<Line>("line");
    QTest::addColumn<Op>("op");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<bool>("closedPage");
    struct Row {
        const char *name;
        Line line;
        Op op;
        Fault fault;
        bool closedPage;
    };
    const QList<Row> rows{
        {"OD close answered late", Line::motor, Op::close, Fault::lateAnswer, false},
        {"OD close 502", Line::motor, Op::close, Fault::badGateway502, false},
        {"OD close refused", Line::motor, Op::close, Fault::refused500, false},
        {"OD field edit answered late", Line::motor, Op::fieldEdit, Fault::lateAnswer, false},
        {"OD field edit 504", Line::motor, Op::fieldEdit, Fault::gateway504, false},
        {"OD field edit refused", Line::motor, Op::fieldEdit, Fault::refused500, false},
        {"OD trigger add 504", Line::motor, Op::triggerAdd, Fault::gateway504, false},
        {"OD hospital edit web page", Line::motor, Op::hospitalEdit, Fault::webPage200, false},
        {"OD closed page hospital add 504", Line::motor, Op::hospitalAdd, Fault::gateway504, true},
        {"MACT close answered late", Line::tpp, Op::close, Fault::lateAnswer, false},
        {"MACT close 504", Line::tpp, Op::close, Fault::gateway504, false},
        {"MACT field edit 502", Line::tpp, Op::fieldEdit, Fault::badGateway502, false},
        {"MACT field edit web page", Line::tpp, Op::fieldEdit, Fault::webPage200, false},
        {"MACT hospital add 504", Line::tpp, Op::hospitalAdd, Fault::gateway504, false},
        {"MACT closed page trigger add answered late", Line::tpp, Op::triggerAdd, Fault::lateAnswer, true},
        {"health close answered late", Line::health, Op::close, Fault::lateAnswer, false},
        {"health close 504", Line::health, Op::close, Fault::gateway504, false},
        {"health close refused", Line::health, Op::close, Fault::refused500, false},
        {"health field edit 504", Line::health, Op::fieldEdit, Fault::gateway504, false},
        {"health provider edit answered late", Line::health, Op::providerEdit, Fault::lateAnswer, false},
        {"health consultation add 502", Line::health, Op::consultationAdd, Fault::badGateway502, false},
        {"health hospital delete web page", Line::health, Op::hospitalDelete, Fault::webPage200, false},
        {"health closed page field edit 504", Line::health, Op::fieldEdit, Fault::gateway504, true},
        {"health closed page field edit refused", Line::health, Op::fieldEdit, Fault::refused500, true},
    };
    for (const Row &row : rows)
        QTest::newRow(row.name) << row.line << row.op << row.fault << row.closedPage;
}

void TestClaimEditor::unknownOutcomeIsReadAgainBeforeTheNextWrite()
{
    QFETCH(Line, line);
    QFETCH(Op, op);
    QFETCH(Fault, fault);
    QFETCH(bool, closedPage);
    // Deadlines short enough for a late answer to miss them quickly.
    if (fault == Fault::lateAnswer)
        Clock::setIntervalScaleForTesting(0.005);
    switch (line) {
    case Line::motor:
        unknownOutcomeThenEdit(ClaimLines::motor(), motorClaim(), line, op, fault, closedPage, *m_backend);
        break;
    case Line::tpp:
        unknownOutcomeThenEdit(ClaimLines::tpp(), tppClaim(), line, op, fault, closedPage, *m_backend);
        break;
    case Line::health:
        unknownOutcomeThenEdit(ClaimLines::health(), healthClaim(), line, op, fault, closedPage, *m_backend);
        break;
    }
}

void TestClaimEditor::reopenOfUnknownOutcomeNeverSendsTheClosedState_data()
{
    QTest::addColumn<Line>("line");
    QTest::addColumn<Fault>("fault");
    QTest::newRow("OD answered late") << Line::motor << Fault::lateAnswer;
    QTest::newRow("OD refused") << Line::motor << Fault::refused500;
    QTest::newRow("MACT 504") << Line::tpp << Fault::gateway504;
    QTest::newRow("health answered late") << Line::health << Fault::lateAnswer;
    QTest::newRow("health web page") << Line::health << Fault::webPage200;
}

void TestClaimEditor::reopenOfUnknownOutcomeNeverSendsTheClosedState()
{
    QFETCH(Line, line);
    QFETCH(Fault, fault);
    if (fault == Fault::lateAnswer)
        Clock::setIntervalScaleForTesting(0.005);
    switch (line) {
    case Line::motor:
        reopenThenEdit(ClaimLines::motor(), motorClaim(), ClaimTypes::motor, line, fault, *m_backend);
        break;
    case Line::tpp: reopenThenEdit(ClaimLines::tpp(), tppClaim(), ClaimTypes::tpp, line, fault, *m_backend); break;
    case Line::health:
        reopenThenEdit(ClaimLines::health(), healthClaim(), ClaimTypes::health, line, fault, *m_backend);
        break;
    }
}

// A second edit made while the first is out: the first is answered by a
// gateway's 504, so the second goes out only after the one reading of the
// claim, built from it, never from the value the first edit replaced.
void TestClaimEditor::editQueuedBehindAnUnknownOutcomeWaitsForTheReread()
{
    // The 504 is held for 150 ms, so the second edit is made while the first is still out.
    FakeBackend::Response gateway = FakeBackend::Response::json(504, "<html>Gateway Time-out</html>");
    gateway.contentType = "text/html";
    gateway.delay = std::chrono::milliseconds(150);
    m_backend->queue(QStringLiteral("PUT"), updatePathOf(Line::motor), gateway);
    auto served = std::make_shared<Served<MotorClaim>>();
    MotorClaim server = motorClaim();
    server.csm_name = QStringLiteral("Asha"); // the first edit was done after all
    served->record = server;
    const MotorClaimEditor editor(CurrentClaim<MotorClaim>::create(motorClaim(), servedBy(served)),
                                  ClaimLines::motor());
    // Both edits start at once, and the second must wait behind the first.
    auto first = editor.editField(QStringLiteral("csm_name"), QStringLiteral("Asha"));
    auto second = editor.editField(QStringLiteral("csm_email"), QStringLiteral("a@b.c"));
    // The 504 leaves the first edit's outcome unknown, which starts the reread.
    QCOMPARE(awaitTask(std::move(first)).kind, ClaimEditOutcome::Kind::unknown);
    QVERIFY(awaitTask(std::move(second)).isAccepted());
    const QList<FakeBackend::Request> puts = m_backend->requestsTo(QStringLiteral("PUT"), updatePathOf(Line::motor));
    // Two PUTs: the first edit and the second, which is built from the reread.
    QCOMPARE(puts.size(), 2);
    const Json body = parseJson(puts.last().body);
    // csm_name comes from the reread, where the first edit had already taken effect.
    JCOMPARE(body["csm_name"], "Asha");
    JCOMPARE(body["csm_email"], "a@b.c");
    // One reading served both the page and the queued edit.
    QCOMPARE(served->loads, 1);
}

void TestClaimEditor::brokenAnswerIsOfUnknownOutcome_data()
{
    // answer is sent raw by the fault server; unknown says whether the field edit must end unknown
    // (true) or refused.
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("unknown");
    QTest::newRow("line broken before any answer") << QByteArray() << true;
    // Content-Length promises 100 bytes but fewer arrive, so the answer breaks off partway.
    QTest::newRow("200 cut short") << FaultServer::rawAnswer("HTTP/1.1 200 OK", {"Content-Length: 100"},
                                                             R"({"success": tr)")
                                   << true;
    // A refusal whose body broke off is a refusal all the same.
    QTest::newRow("409 cut short") << FaultServer::rawAnswer("HTTP/1.1 409 Conflict", {"Content-Length: 100"},
                                                             R"({"message": "Lock)")
                                   << false;
}

// A field edit whose line broke (before the answer, or within it): the next
// edit is built from the claim read again, never from the value the first
// replaced; after a refusal, from the copy as it was.
void TestClaimEditor::brokenAnswerIsOfUnknownOutcome()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, unknown);
    FaultServer fault;
    fault.answerWith(answer);
    // The base URL is set to the fault server and AuthService is reset, so the first edit goes
    // there.
    Env::set(EnvFile::parse(QStringLiteral("BASE_URL=") + fault.baseUrl()));
    AuthService::resetBaseUrl();
    auto served = std::make_shared<Served<HealthClaim>>();
    HealthClaim server = healthClaim();
    server.csm_name = QStringLiteral("Asha");
    served->record = server;
    const HealthClaimEditor editor(CurrentClaim<HealthClaim>::create(healthClaim(), servedBy(served)),
                                   ClaimLines::health());
    const Ran first = ran(editor, Op::fieldEdit);
    QVERIFY(fault.requestCount() >= 1);
    QCOMPARE(int(first.kind), int(unknown ? Ran::Kind::unknown : Ran::Kind::refused));
    // A reread follows only the unknown outcome.
    QCOMPARE(served->loads, unknown ? 1 : 0);

    // The second edit goes to the normal backend, which answers success.
    test_session::pointAt(*m_backend);
    QVERIFY(awaitTask(editor.editField(QStringLiteral("csm_email"), QStringLiteral("a@b.c"))).isAccepted());
    const Json body = parseJson(m_backend->requestsTo(QStringLiteral("PUT"), updatePathOf(Line::health)).last().body);
    // csm_name is the reread value after an unknown outcome and the fixture's own after a refusal.
    JCOMPARE(body["csm_name"], toUtf8(unknown ? server.csm_name : healthClaim().csm_name));
}

// One quit scenario per line, each ending a different write: a field edit, a close and a reopen.
void TestClaimEditor::writeEndedAtQuitReadsNothingAgain_data()
{
    QTest::addColumn<Line>("line");
    QTest::addColumn<QuitWrite>("write");
    QTest::newRow("OD field edit") << Line::motor << QuitWrite::fieldEdit;
    QTest::newRow("MACT close") << Line::tpp << QuitWrite::close;
    QTest::newRow("health reopen") << Line::health << QuitWrite::reopen;
}

void TestClaimEditor::writeEndedAtQuitReadsNothingAgain()
{
    QFETCH(Line, line);
    QFETCH(QuitWrite, write);
    switch (line) {
    case Line::motor:
        writeEndedAtQuit(ClaimLines::motor(), motorClaim(), ClaimTypes::motor, line, write, *m_backend);
        break;
    case Line::tpp: writeEndedAtQuit(ClaimLines::tpp(), tppClaim(), ClaimTypes::tpp, line, write, *m_backend); break;
    case Line::health:
        writeEndedAtQuit(ClaimLines::health(), healthClaim(), ClaimTypes::health, line, write, *m_backend);
        break;
    }
}

QTEST_MAIN(TestClaimEditor)
#include "tst_claim_editor.moc"
