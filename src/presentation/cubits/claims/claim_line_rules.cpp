/*
 * Builds, once per line, the rules a claim page follows when it writes a Motor, TPP or Health
 * claim: how a write is sent, which writes reload the claim and when, which row lists a key names,
 * and how a claim is closed. Motor and TPP share updateLine, which sends through
 * ClaimUpdateService with that line's own OD or MACT writers and reaches the hospitals and
 * triggers lists. They differ only in reload timing, the flags an added hospital resets and TPP's
 * failure wording. Health is built by hand: it sends through HealthClaimUpdateService with a body
 * chosen per write, settles root fields and reaches five more row lists. Each line's rules are a
 * function-local static, built on the first call and returned by reference after that.
 */
#include "presentation/cubits/claims/claim_line_rules.h"

#include "data/services/health_claim_update_service.h"

// The editor's sign-in question is answered by the update service's own check.
QCoro::Task<bool> claim_editor_detail::signedIn() { return ClaimUpdateService::signedIn(); }

namespace {

using Writer = ClaimUpdateService::Writer;

// The OD and MACT writers of each claim write; none for a write the line does not make.
struct UpdateWriters {
    // The four writes that have a writer of their own; every other write is sent with fieldEdit's
    // writer.
    Writer fieldEdit;
    Writer triggerChange;
    Writer hospitalAdd;
    Writer hospitalEdit;

    // Each ClaimWrite case is listed and there is no default, so a new write kind has to be placed
    // here. Hospital delete, provider edit and consultation change fall through to the field-edit
    // writer.
    Writer of(ClaimWrite write) const
    {
        switch (write) {
        case ClaimWrite::triggerChange: return triggerChange;
        case ClaimWrite::hospitalAdd: return hospitalAdd;
        case ClaimWrite::hospitalEdit: return hospitalEdit;
        case ClaimWrite::fieldEdit:
        case ClaimWrite::hospitalDelete:
        case ClaimWrite::providerEdit:
        case ClaimWrite::consultationChange: break;
        }
        return fieldEdit;
    }
};

// `next` is taken by value, so the record lives in the coroutine frame until the send has
// finished. The writer turns the record's map into the body, and the claim number picks the record
// on the server.
template <typename Record>
QCoro::Task<HttpResponse> sendUpdate(Writer writer, Record next)
{
    Json body = ClaimUpdateService::body(writer, next.toMap());
    const QString number = next.claim_no;
    co_return co_await ClaimUpdateService::send(writer, number, std::move(body));
}

// Hands back a pointer into the caller's record, so it stays valid only as long as that record.
// Any key other than "hospitals" or "triggers" gives null.
template <typename Record>
ClaimRows *hospitalsOrTriggers(Record &claim, const QString &listKey)
{
    if (listKey == QLatin1String("hospitals"))
        return &claim.hospitals;
    if (listKey == QLatin1String("triggers"))
        return &claim.triggers;
    return nullptr;
}

// The OD and MACT update rules, alike but for their writers.
template <typename Record>
ClaimLineRules<Record> updateLine(const ClaimFieldSpecs &fields, UpdateWriters writers)
{
    // Only a pointer to the field table is kept, so the table passed in must outlive the rules.
    // Reloads, reset flags, failure text and close are left for the caller to fill.
    ClaimLineRules<Record> rules;
    rules.fields = &fields;
    // The writers are captured by value, so the lambda keeps no reference to this function's
    // arguments.
    rules.send = [writers](ClaimWrite write, Record next) { return sendUpdate<Record>(writers.of(write), std::move(next)); };
    // Only these four writes are asked about. A write that borrows the field-edit writer is not
    // added here, even though it uses that writer.
    for (ClaimWrite write : {ClaimWrite::fieldEdit, ClaimWrite::triggerChange, ClaimWrite::hospitalAdd,
                             ClaimWrite::hospitalEdit}) {
        if (ClaimUpdateService::table(writers.of(write)).acceptsNoContent)
            rules.acceptsNoContent << write;
    }
    rules.listOf = &hospitalsOrTriggers<Record>;
    return rules;
}

// Each close function fixes its line and forwards everything else to the shared claim service, so
// the rules can point at a function without a line argument.
QCoro::Task<ClaimService::CloseAnswer> closeMotor(QString number, QString comments, QString caseResult, Json map)
{
    return ClaimService::instance().closeWithAnswer(ClaimTypes::motor, std::move(number), std::move(comments),
                                                    std::move(caseResult), std::move(map));
}

QCoro::Task<ClaimService::CloseAnswer> closeTpp(QString number, QString comments, QString caseResult, Json map)
{
    return ClaimService::instance().closeWithAnswer(ClaimTypes::tpp, std::move(number), std::move(comments),
                                                    std::move(caseResult), std::move(map));
}

QCoro::Task<ClaimService::CloseAnswer> closeHealth(QString number, QString comments, QString caseResult, Json map)
{
    return ClaimService::instance().closeWithAnswer(ClaimTypes::health, std::move(number), std::move(comments),
                                                    std::move(caseResult), std::move(map));
}

// What a refused TPP field edit says, by status.
QString tppFailureText(ClaimWrite write, const HttpResponse &response)
{
    // Only a refused field edit gets wording of its own. Any other write, or any status other than
    // 400, 404 and 500, gives an empty text.
    if (write != ClaimWrite::fieldEdit)
        return {};
    switch (response.statusCode) {
    case 400: return QStringLiteral("Bad request: ") + response.bodyText();
    case 404: return QStringLiteral("MACT form not found in backend. Form needs to be uploaded first.");
    case 500: return QStringLiteral("Server error: ") + response.bodyText();
    default: return {};
    }
}

// Five lists that only a Health claim has are checked first; anything else goes to the
// hospitals/triggers lookup, so an unknown key still gives null.
ClaimRows *healthList(HealthClaim &claim, const QString &key)
{
    if (key == QLatin1String("pharmacy"))
        return &claim.pharmacy;
    if (key == QLatin1String("pathology"))
        return &claim.pathology;
    if (key == QLatin1String("radiology"))
        return &claim.radiology;
    if (key == QLatin1String("occupation"))
        return &claim.occupation;
    if (key == QLatin1String("other_consultation"))
        return &claim.other_consultation;
    return hospitalsOrTriggers(claim, key);
}

// The body kind follows the write. An added hospital sends addHospital, a consultation change
// sends otherConsultation, and every other write, a hospital edit included, sends the standard
// body.
QCoro::Task<HttpResponse> sendHealth(ClaimWrite write, HealthClaim next)
{
    using Body = HealthClaimUpdateService::Body;
    Body kind = Body::standard;
    if (write == ClaimWrite::hospitalAdd)
        kind = Body::addHospital;
    else if (write == ClaimWrite::consultationChange)
        kind = Body::otherConsultation;
    Json body = HealthClaimUpdateService::body(kind, next);
    const QString number = next.claim_no;
    co_return co_await HealthClaimUpdateService::send(number, std::move(body), kind);
}

} // namespace

// Built on the first call and shared by every later caller; a function-local static is initialized
// only once, even when callers race.
const ClaimLineRules<MotorClaim> &ClaimLines::motor()
{
    static const ClaimLineRules<MotorClaim> rules = [] {
        auto line = updateLine<MotorClaim>(
            LineFieldTables::motor(),
            {Writer::odFieldEdit, Writer::odTriggerChange, Writer::odHospitalAdd, Writer::odHospitalEdit});
        // The green bar shows while the reload runs.
        line.reloads = {{ClaimWrite::fieldEdit, ReloadAfter::start},
                        {ClaimWrite::hospitalEdit, ReloadAfter::startAfterReport}};
        // An added Motor hospital resets these six flags; TPP resets the same six plus applicant
        // and court.
        line.hospitalAddResetsFlags = {QStringLiteral("insured_tab"), QStringLiteral("driver_tab"),
                                       QStringLiteral("garage_tab"),  QStringLiteral("spot_tab"),
                                       QStringLiteral("police_tab"),  QStringLiteral("hospital_tab")};
        line.close = &closeMotor;
        return line;
    }();
    return rules;
}

const ClaimLineRules<TPPClaim> &ClaimLines::tpp()
{
    static const ClaimLineRules<TPPClaim> rules = [] {
        auto line = updateLine<TPPClaim>(
            LineFieldTables::tpp(),
            {Writer::mactFieldEdit, Writer::mactTriggerChange, Writer::mactHospitalAdd, Writer::mactHospitalEdit});
        // A field edit is reported once the page shows the reloaded claim.
        line.reloads = {{ClaimWrite::fieldEdit, ReloadAfter::awaitBeforeReport},
                        {ClaimWrite::hospitalEdit, ReloadAfter::awaitAfterReport}};
        // Only TPP sets failure wording; Motor and Health keep whatever default the rules type
        // gives.
        line.failureText = &tppFailureText;
        line.hospitalAddResetsFlags = {QStringLiteral("insured_tab"),   QStringLiteral("driver_tab"),
                                       QStringLiteral("garage_tab"),    QStringLiteral("spot_tab"),
                                       QStringLiteral("police_tab"),    QStringLiteral("hospital_tab"),
                                       QStringLiteral("applicant_tab"), QStringLiteral("court_tab")};
        line.close = &closeTpp;
        return line;
    }();
    return rules;
}

const ClaimLineRules<HealthClaim> &ClaimLines::health()
{
    static const ClaimLineRules<HealthClaim> rules = [] {
        // Health does not go through updateLine. It sets no acceptsNoContent writes and no reset
        // flags, and no reload follows a hospital add or edit.
        ClaimLineRules<HealthClaim> line;
        line.fields = &LineFieldTables::health();
        line.send = &sendHealth;
        // An added hospital shows from the copy; no reload follows it.
        line.reloads = {{ClaimWrite::fieldEdit, ReloadAfter::start},
                        {ClaimWrite::providerEdit, ReloadAfter::start},
                        {ClaimWrite::consultationChange, ReloadAfter::start},
                        {ClaimWrite::hospitalDelete, ReloadAfter::start}};
        // Health alone settles root fields after a write.
        line.settle = &HealthClaimUpdateService::settleRootFields;
        line.listOf = &healthList;
        line.close = &closeHealth;
        return line;
    }();
    return rules;
}
