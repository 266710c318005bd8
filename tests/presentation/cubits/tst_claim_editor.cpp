#include "data/services/auth_service.h"
#include "platform/clock.h"
#include "presentation/cubits/claims/claim_line_rules.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/test_session.h"

#include <QTemporaryDir>
#include <QTest>

#define JCOMPARE(actual, expected) QCOMPARE(dumpJsonText(actual), dumpJsonText(Json(expected)))

namespace {

enum class Line { motor, tpp, health };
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

const QByteArray kAccepted = R"({"success": true, "message": "ok"})";

QStringList keysOf(const Json &object)
{
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys << toQString(it.key());
    return keys;
}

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

QStringList healthStandard()
{
    return QStringList{QStringLiteral("id")} + words(kHealthMap)
         + words("hospital_name hospital_add hospital_loc hospital_no");
}
QStringList healthOtherConsultation() { return healthStandard().mid(1); }
QStringList healthHospitalAdd() { return words(kHealthMap) + words("updated_at"); }

// ---- the claims ----

MotorClaim motorClaim()
{
    return MotorClaim(ODClaim::fromMap(Json::parse(R"({
        "claim_no": "OD 1&2", "claim_of": "OD", "company": "Acme", "insured_no": 98, "insured_tab": true,
        "estimated_loss": 100, "case_open": true, "case_progress": 65, "final_progress_at_close": 40,
        "hospitals": [["City", "Road", "Town", "01/01/2026", "10:00", "Active", "", ""]],
        "triggers": [["Late intimation", "NA"]]
    })")));
}

TPPClaim tppClaim()
{
    return TPPClaim(MACTClaim::fromMap(Json::parse(R"({
        "claim_no": "TP/9", "claim_of": "MACT", "company": "Acko", "court_tab": true, "case_open": true,
        "case_progress": 65, "final_progress_at_close": 40,
        "hospitals": [["Lifeline", "Station Road", "Kolhapur", "13/11/2026", "11:05", "Pending", "", ""]],
        "triggers": [["Witness", "NA", "", "", "", ""]]
    })")));
}

HealthClaim healthClaim()
{
    return HealthClaim::fromMap(Json::parse(R"({
        "_id": "H-7", "claim_no": "H-7", "claim_of": "HEALTH", "company": "Star", "case_open": true,
        "case_progress": 65, "final_progress_at_close": 40,
        "pharmacy": [["Old Pharma", "Lane 1", "Pune"], ["Short"]],
        "other_consultation": [["Dr A", "Clinic", "Pune"]],
        "hospitals": [["City Hospital", "Main Road", "Pune", "01/01/2026", "10:00", "Active", "", ""]],
        "triggers": [["Late intimation", "NA"]]
    })"));
}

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

// Runs one write of a line through its editor; true when it was accepted.
template <typename Record>
bool run(ClaimEditor<Record> editor, Op op)
{
    const Record &claim = editor.holder()->claim();
    const Json firstHospital = claim.hospitals.value(0);
    switch (op) {
    case Op::fieldEdit: return awaitTask(editor.editField(QStringLiteral("csm_name"), QStringLiteral("Asha"))).isAccepted();
    case Op::triggerAdd: {
        typename ClaimEditor<Record>::RowsChange change = [](ClaimRows &rows) -> std::optional<QString> {
            rows.append(Json::array({"New trigger", "note"}));
            return std::nullopt;
        };
        return awaitTask(editor.changeTriggers(QStringLiteral("add"), std::move(change))).isAccepted();
    }
    case Op::hospitalAdd:
        return awaitTask(editor.addHospital(Json::array({"Ruby", "Road", "Pune", "", "", "Active", "", ""})))
            .isAccepted();
    case Op::hospitalEdit:
        return awaitTask(editor.editHospital(0, firstHospital, Json::array({"Renamed", "Road", "Pune"}))).isAccepted();
    case Op::hospitalDelete: return awaitTask(editor.deleteHospital(0, firstHospital)).isAccepted();
    case Op::providerEdit:
        return awaitTask(editor.editRowCell(QStringLiteral("pharmacy"), 0, 0, QStringLiteral("New Pharma"),
                                            Json::array({"Old Pharma", "Lane 1", "Pune"})))
            .isAccepted();
    case Op::consultationAdd:
        return awaitTask(editor.appendRow(ClaimWrite::consultationChange, QStringLiteral("other_consultation"),
                                          Json::array({"Dr B", "NA", "NA"})))
            .isAccepted();
    case Op::consultationDelete:
        return awaitTask(editor.removeRow(ClaimWrite::consultationChange, QStringLiteral("other_consultation"), 0,
                                          Json::array({"Dr A", "Clinic", "Pune"})))
            .isAccepted();
    case Op::close:
        return awaitTask(editor.close(QStringLiteral("done"), QStringLiteral("Settled"))).kind
            == ClaimService::CloseAnswer::Kind::closed;
    }
    return false;
}

bool runOn(Line line, Op op, bool closedPage)
{
    switch (line) {
    case Line::motor: return run(MotorClaimEditor(holderOf(motorClaim(), closedPage), ClaimLines::motor()), op);
    case Line::tpp: return run(TPPClaimEditor(holderOf(tppClaim(), closedPage), ClaimLines::tpp()), op);
    case Line::health: return run(HealthClaimEditor(holderOf(healthClaim(), closedPage), ClaimLines::health()), op);
    }
    return false;
}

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
    std::optional<Record> record;
    int loads = 0;
};

template <typename Record>
typename CurrentClaim<Record>::Loader servedBy(std::shared_ptr<Served<Record>> served)
{
    return [served]() -> QCoro::Task<std::optional<Record>> {
        ++served->loads;
        std::optional<Record> answer = served->record;
        co_return answer;
    };
}

// A close accepted, then a hospital added on the same page: the add's body
// (the whole record) carries what the close wrote, as the backend holds it.
// `server` is the closed claim the backend gives on a reload.
template <typename Record>
void closeThenAdd(const ClaimLineRules<Record> &rules, Record claim, Record server, Line line,
                  FakeBackend &backend)
{
    auto served = std::make_shared<Served<Record>>();
    served->record = server;
    const ClaimEditor<Record> editor(CurrentClaim<Record>::create(std::move(claim), servedBy(served)), rules);
    QVERIFY(run(editor, Op::close));
    const Record &closed = editor.holder()->claim();
    QVERIFY(!closed.case_open);
    QCOMPARE(closed.case_result, QStringLiteral("Settled"));
    QCOMPARE(closed.case_close__comments, QStringLiteral("done"));
    QVERIFY(closed.final_progress_at_close == closed.case_progress);
    const Json closeBody = parseJson(backend.requestsTo(QStringLiteral("PUT"), closePathOf(line)).last().body);
    // The OD and MACT closes write their own date; the health backend sets its own.
    const bool dated = line != Line::health;
    QCOMPARE(editor.holder()->state().stale, !dated);
    if (dated)
        JCOMPARE(closeBody["case_close_date"], toUtf8(closed.case_close_date));

    QVERIFY(run(editor, Op::hospitalAdd));
    QCOMPARE(served->loads, dated ? 0 : 1);
    const Json body = parseJson(backend.requestsTo(QStringLiteral("PUT"), updatePathOf(line)).last().body);
    JCOMPARE(body["case_open"], false);
    JCOMPARE(body["case_result"], "Settled");
    JCOMPARE(body["case_close__comments"], "done");
    if (dated) {
        JCOMPARE(body["case_close_date"], closeBody["case_close_date"]);
        JCOMPARE(body["final_progress_at_close"], 65);
    } else {
        JCOMPARE(body["case_close_date"], "05/03/2024");
        JCOMPARE(body["final_progress_at_close"], 70);
    }
}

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
    const Record before = claim;
    const ClaimEditor<Record> editor(CurrentClaim<Record>::create(std::move(claim), servedBy(served)), rules);
    const ClaimService::CloseAnswer answer = awaitTask(editor.close(QStringLiteral("done"), QStringLiteral("Settled")));
    QCOMPARE(answer.kind, ClaimService::CloseAnswer::Kind::unexpected);
    QVERIFY(editor.holder()->claim() == before);
    QVERIFY(editor.holder()->state().stale);
    QTRY_COMPARE(served->loads, 1);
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
    claim.case_open = false;
    const ClaimEditor<Record> editor(
        CurrentClaim<Record>::createReloadingWhenStale(std::move(claim), servedBy(served)), rules);
    FakeBackend::Response slow = FakeBackend::Response::json(200, kAccepted);
    slow.delay = std::chrono::milliseconds(400);
    backend.queue(QStringLiteral("PUT"), updatePathOf(line), slow);
    auto editing = editor.editField(QStringLiteral("csm_name"), QStringLiteral("Asha"));
    auto reopening = ClaimEditor<Record>::reopen(editor.holder(), type, QStringLiteral("New bills"), {}, {});
    QTRY_COMPARE(backend.requestsTo(QStringLiteral("PUT"), updatePathOf(line)).size(), 1);
    QTest::qWait(100);
    QCOMPARE(backend.requestsTo(QStringLiteral("PUT"), reopenPathOf(line)).size(), 0);
    QVERIFY(awaitTask(std::move(editing)).isAccepted());
    QVERIFY(awaitTask(std::move(reopening)).success);
    QCOMPARE(backend.requestsTo(QStringLiteral("PUT"), reopenPathOf(line)).size(), 1);
    QVERIFY(editor.holder()->state().stale);

    const ClaimEditOutcome later = awaitTask(editor.editField(QStringLiteral("csm_name"), QStringLiteral("Later")));
    QCOMPARE(later.kind, ClaimEditOutcome::Kind::notSent);
    QCOMPARE(served->loads, 1);
    QCOMPARE(backend.requestsTo(QStringLiteral("PUT"), updatePathOf(line)).size(), 1);
    QVERIFY(!editor.holder()->claim().case_open);
}

} // namespace

Q_DECLARE_METATYPE(Line)
Q_DECLARE_METATYPE(Op)

class TestClaimEditor : public QObject {
    Q_OBJECT

private Q_SLOTS:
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

private:
    QTemporaryDir m_dir;
    std::unique_ptr<FakeBackend> m_backend;
};

void TestClaimEditor::init()
{
    m_backend = std::make_unique<FakeBackend>();
    test_session::pointAt(*m_backend);
    AuthService::instance().setSessionForTesting(test_session::user(QStringLiteral("omar"), QStringLiteral("Admin")),
                                                 QStringLiteral("tok-editor"));
    Clock::setNowForTesting([] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 123)); });
    Clock::setIntervalScaleForTesting(0.02);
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
        const int before = m_backend->requestsTo(QStringLiteral("PUT"), path).size();
        QVERIFY(runOn(line, op, closedPage));
        const QList<FakeBackend::Request> sent = m_backend->requestsTo(QStringLiteral("PUT"), path);
        QCOMPARE(sent.size(), before + 1);
        const Json body = parseJson(sent.last().body);
        QCOMPARE(keysOf(body), keys);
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
    QVERIFY(run(editor, Op::providerEdit));
    // The copy holds what the backend now holds, root fields included.
    QCOMPARE(editor.holder()->claim().pharmacy_name, QStringLiteral("New Pharma"));
    QVERIFY(run(editor, Op::hospitalAdd));
    const Json second = parseJson(m_backend->lastRequest().body);
    QVERIFY(second.contains("updated_at"));
    JCOMPARE(second["pharmacy_name"], "New Pharma");
    JCOMPARE(second["pharmacy_add"], "Lane 1");
    JCOMPARE(second["pharmacy_no"], 0);
    JCOMPARE(second["pharmacy"][0][0], "New Pharma");
    QCOMPARE(second["hospitals"].size(), 2u);
}

void TestClaimEditor::shortProviderRowIsRefused()
{
    const HealthClaimEditor editor(holderOf(healthClaim(), false), ClaimLines::health());
    const HealthClaim before = editor.holder()->claim();
    const ClaimEditOutcome outcome = awaitTask(editor.editRowCell(
        QStringLiteral("pharmacy"), 1, 2, QStringLiteral("Pune"), before.pharmacy.at(1)));
    QCOMPARE(outcome.kind, ClaimEditOutcome::Kind::badInput);
    QCOMPARE(outcome.message, QStringLiteral("Exception: Row 2 holds no value at position 2"));
    QCOMPARE(m_backend->requestCount(), 0);
    QVERIFY(editor.holder()->claim() == before);
}

void TestClaimEditor::typedTextIsConvertedByKey_data()
{
    QTest::addColumn<Line>("line");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent"); // empty: refused, nothing sent
    QTest::newRow("OD whole number") << Line::motor << "insured_no" << " 42 " << "42";
    QTest::newRow("OD amount keeps its fraction") << Line::motor << "estimated_loss" << "99" << "99.0";
    QTest::newRow("OD lone point") << Line::motor << "estimated_loss" << "." << "";
    QTest::newRow("OD letters for a number") << Line::motor << "insured_no" << "12a" << "";
    QTest::newRow("OD locked key") << Line::motor << "claim_no" << "X" << "";
    QTest::newRow("MACT yes") << Line::tpp << "petition" << "YES" << "true";
    QTest::newRow("MACT delay") << Line::tpp << "delay" << "12" << "12";
    QTest::newRow("MACT delay not whole") << Line::tpp << "delay" << "3.5" << "";
    QTest::newRow("MACT unknown key") << Line::tpp << "no_such_key" << "1" << "";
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
    if (sent.isEmpty()) {
        QCOMPARE(outcome.kind, ClaimEditOutcome::Kind::badInput);
        QCOMPARE(m_backend->requestCount(), 0);
        return;
    }
    QVERIFY(outcome.isAccepted());
    const QString body = QString::fromUtf8(m_backend->lastRequest().body);
    QVERIFY2(body.contains(QStringLiteral("\"%1\":%2").arg(key, sent)), qPrintable(body));
}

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
    HttpResponse response;
    response.statusCode = status;
    response.body = body;
    QCOMPARE(TPPClaimEditor::isAccepted(ClaimLines::tpp(), ClaimWrite::fieldEdit, response), fieldEdit);
    QCOMPARE(TPPClaimEditor::isAccepted(ClaimLines::tpp(), ClaimWrite::hospitalEdit, response), hospitalEdit);
    // The other lines take no empty 204 anywhere.
    QCOMPARE(HealthClaimEditor::isAccepted(ClaimLines::health(), ClaimWrite::fieldEdit, response), hospitalEdit);
    QCOMPARE(MotorClaimEditor::isAccepted(ClaimLines::motor(), ClaimWrite::fieldEdit, response), hospitalEdit);
}

static void addLines()
{
    QTest::addColumn<Line>("line");
    QTest::newRow("motor") << Line::motor;
    QTest::newRow("tpp") << Line::tpp;
    QTest::newRow("health") << Line::health;
}

void TestClaimEditor::closeLeavesWhatItWroteInTheCopy_data() { addLines(); }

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
    QVERIFY(editor.holder()->claim() == before);
}

QTEST_MAIN(TestClaimEditor)
#include "tst_claim_editor.moc"
