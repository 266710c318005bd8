#pragma once

#include "data/services/claim_service.h"
#include "presentation/cubits/claims/current_claim.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

// Sends one close of a claim: its number, the closing comments, the case
// result and the claim's map form.
using ClaimCloser = std::function<QCoro::Task<ClaimService::CloseAnswer>(QString claimNumber, QString comments,
                                                                         QString caseResult, Json claimMap)>;

// The close as a write of the claim: it waits its turn, sends the copy as it
// is then, and an accepted close leaves the copy closed. Inputs by value:
// the dialog that asked may be gone before the answer comes.
template <typename Record>
QCoro::Task<ClaimService::CloseAnswer> closeClaimThroughQueue(std::shared_ptr<CurrentClaim<Record>> holder,
                                                              QString comments, QString caseResult, ClaimCloser closer)
{
    using Holder = CurrentClaim<Record>;
    using Kind = ClaimService::CloseAnswer::Kind;
    auto answer = std::make_shared<ClaimService::CloseAnswer>();
    typename Holder::Write job = [answer, comments, caseResult,
                                  closer](Record current) -> QCoro::Task<typename Holder::Outcome> {
        auto closing = closer(current.claim_no, comments, caseResult, current.toMap());
        *answer = co_await std::move(closing);
        if (answer->kind != Kind::closed)
            co_return Holder::Outcome::refused(answer->message);
        current.case_open = false;
        current.case_result = caseResult;
        current.case_close__comments = comments;
        co_return Holder::Outcome::accepted(std::move(current));
    };
    auto writing = holder->write(std::move(job), ClaimWriteKind::wholeRecord);
    const typename Holder::Outcome outcome = co_await std::move(writing);
    if (outcome.kind == Holder::Outcome::Kind::notSent)
        *answer = ClaimService::CloseAnswer{Kind::refused, outcome.message};
    co_return *answer;
}
