#pragma once

#include "core/exceptions/text_exception.h"
#include "core/utils/logging.h"
#include "data/services/auth_service.h"
#include "data/services/backend_answer.h"
#include "data/services/claim_update_service.h"
#include "platform/http_sender.h"
#include "presentation/cubits/claims/current_claim.h"
#include "presentation/widgets/claim/claim_hospitals_panel.h"

#include <QStringList>

#include <functional>
#include <memory>

// A line's hospital requests: each takes the claim with the change applied
// and sends its body (the OD or MACT update), answering whatever came back.
template <typename Record>
struct HospitalRequests {
    std::function<QCoro::Task<HttpResponse>(Record withRowAdded)> sendAdd;
    std::function<QCoro::Task<HttpResponse>(Record withRowEdited)> sendEdit;
    // The tab-completion flags an added hospital resets on the backend.
    QStringList tabFlagKeys;
};

// The requests through the claim update service: each writer's body from the record's map form.
template <typename Record>
HospitalRequests<Record> updateServiceRequests(ClaimUpdateService::Writer add, ClaimUpdateService::Writer edit,
                                               QStringList tabFlagKeys)
{
    const auto through = [](ClaimUpdateService::Writer writer) {
        return [writer](Record record) {
            Json body = ClaimUpdateService::body(writer, record.toMap());
            return ClaimUpdateService::send(writer, record.claim_no, std::move(body));
        };
    };
    return {through(add), through(edit), std::move(tabFlagKeys)};
}

namespace claim_hospital_writes {

inline constexpr const char *kValidationRefusal = "validation";

inline QString refusalText(const QString &prefix, const HttpResponse &response)
{
    return TextException::withMessage(prefix + QString::number(response.statusCode) + QStringLiteral(" - ")
                                      + response.bodyText())
        .text();
}

// The 422 answer's "detail", or "Invalid data format".
inline QString validationDetail(const HttpResponse &response)
{
    try {
        const Json body = Json::parse(response.body.toStdString());
        if (const Json *detail = body.is_object() ? JsonRead::find(body, "detail") : nullptr;
            detail && !detail->is_null())
            return jsonValueText(*detail);
    } catch (const std::exception &) {
    }
    return QStringLiteral("Invalid data format");
}

inline bool hasToken(const std::optional<QString> &token) { return token && !token->isEmpty(); }

template <typename Record>
HospitalWriteResult hospitalWriteResult(const ClaimWriteOutcome<Record> &outcome)
{
    using Kind = HospitalWriteResult::Kind;
    if (outcome.isAccepted())
        return {Kind::accepted, {}};
    if (outcome.kind == ClaimWriteOutcome<Record>::Kind::notSent)
        return {Kind::listChanged, outcome.message};
    if (outcome.detail == QLatin1String(kValidationRefusal))
        return {Kind::validation, outcome.message};
    return {Kind::refused, outcome.message};
}

// Coroutines with their arguments by value: the panel's writers may be gone before they end.
template <typename Record>
QCoro::Task<HospitalWriteResult> addHospital(std::shared_ptr<CurrentClaim<Record>> holder,
                                             HospitalRequests<Record> requests, Json row)
{
    using Outcome = ClaimWriteOutcome<Record>;
    const std::optional<QString> token = co_await AuthService::getToken();
    if (!hasToken(token)) {
        qCWarning(lcClaims) << "❌ No authentication token available";
        co_return HospitalWriteResult{HospitalWriteResult::Kind::noToken, {}};
    }
    typename CurrentClaim<Record>::Write job = [requests, row](Record current) -> QCoro::Task<Outcome> {
        Record next = std::move(current);
        next.hospitals.append(row);
        for (const QString &flag : requests.tabFlagKeys)
            (void)next.setField(flag, false);
        const HttpResponse response = co_await requests.sendAdd(next);
        qCDebug(lcClaims).noquote() << "🏥 API response status: " + QString::number(response.statusCode);
        if (!BackendAnswer::ofWrite(response).success)
            co_return Outcome::refused(refusalText(QStringLiteral("Failed to add hospital: "), response));
        qCInfo(lcClaims) << "✅ Hospital added successfully via API";
        co_return Outcome::accepted(std::move(next));
    };
    const Outcome outcome = co_await holder->write(std::move(job));
    co_return hospitalWriteResult(outcome);
}

template <typename Record>
QCoro::Task<HospitalWriteResult> editHospital(std::shared_ptr<CurrentClaim<Record>> holder,
                                              HospitalRequests<Record> requests, int index, Json rowAsDrawn,
                                              Json edited)
{
    using Outcome = ClaimWriteOutcome<Record>;
    const std::optional<QString> token = co_await AuthService::getToken();
    if (!hasToken(token))
        co_return HospitalWriteResult{HospitalWriteResult::Kind::noToken,
                                      TextException::withMessage(QStringLiteral("Authentication token not found")).text()};
    typename CurrentClaim<Record>::Write job = [requests, index, rowAsDrawn,
                                                edited](Record current) -> QCoro::Task<Outcome> {
        Record next = std::move(current);
        // The row must still be where it was drawn, as it was drawn; an edit never becomes an addition.
        if (index < 0 || index >= next.hospitals.size() || next.hospitals[index] != rowAsDrawn)
            co_return Outcome::notSent(QString::fromLatin1(ClaimHospitalsPanel::kListChanged));
        next.hospitals.replace(index, edited);
        const HttpResponse response = co_await requests.sendEdit(next);
        if (response.statusCode == 422) {
            Outcome refused = Outcome::refused(validationDetail(response));
            refused.detail = QString::fromLatin1(kValidationRefusal);
            co_return refused;
        }
        const BackendAnswer::Outcome answer = BackendAnswer::ofWrite(response);
        if (!answer.success)
            co_return Outcome::refused(refusalText(QStringLiteral("Failed to update hospital: "), response));
        qCInfo(lcClaims).noquote() << "✅ Hospital updated successfully: " + BackendAnswer::messageOf(answer.body);
        co_return Outcome::accepted(std::move(next));
    };
    const Outcome outcome = co_await holder->write(std::move(job));
    co_return hospitalWriteResult(outcome);
}

} // namespace claim_hospital_writes

// The panel's writers over a page's current copy of the claim: each change
// is applied to the copy when its turn in the write queue comes, an edit
// only while its row is still where and as it was drawn; an accepted change
// becomes the copy at once, a refused one leaves it as it was.
template <typename Record>
ClaimHospitalsPanel::Writers hospitalWriters(std::shared_ptr<CurrentClaim<Record>> holder,
                                             HospitalRequests<Record> requests)
{
    ClaimHospitalsPanel::Writers writers;
    writers.add = [holder, requests](Json row) {
        return claim_hospital_writes::addHospital<Record>(holder, requests, std::move(row));
    };
    writers.edit = [holder, requests](int index, Json rowAsDrawn, Json edited) {
        return claim_hospital_writes::editHospital<Record>(holder, requests, index, std::move(rowAsDrawn),
                                                           std::move(edited));
    };
    std::weak_ptr<CurrentClaim<Record>> weak = holder;
    writers.reload = [weak] { return reloadAndWaitIfAlive<Record>(weak); };
    return writers;
}

// Binds `panel` to the page's current claim: its cards follow each new copy
// and its writes go through the copy's queue.
template <typename Record>
void bindHospitals(ClaimHospitalsPanel *panel, std::shared_ptr<CurrentClaim<Record>> holder,
                   HospitalRequests<Record> requests)
{
    panel->setWriters(hospitalWriters(holder, std::move(requests)));
    holder->listen(panel, [panel](const typename CurrentClaim<Record>::State &state) {
        panel->setRows(state.claim.hospitals);
    });
    panel->setRows(holder->claim().hospitals);
}
