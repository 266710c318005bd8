#include "presentation/cubits/submission/running_submissions.h"

#include "core/utils/logging.h"

ClaimSubmission *RunningSubmissions::create(ClaimSubmissionArguments arguments, SubmissionLine line)
{
    return new ClaimSubmission(std::move(arguments), std::move(line), this);
}

ClaimSubmission *RunningSubmissions::running(const QString &claimNumber) const
{
    for (ClaimSubmission *job : findChildren<ClaimSubmission *>(Qt::FindDirectChildrenOnly)) {
        if ((job->isRunning() || m_unsettled.contains(job)) && job->arguments().claimNumber == claimNumber)
            return job;
    }
    return nullptr;
}

bool RunningSubmissions::take(ClaimSubmission *job)
{
    if (m_unsettled.remove(job))
        return true;
    const auto left = m_left.find(job);
    if (left == m_left.end())
        return false;
    disconnect(*left);
    m_left.erase(left);
    return true;
}

void RunningSubmissions::release(ClaimSubmission *job, OutcomeTeller tell)
{
    if (!job || m_left.contains(job))
        return;
    job->setWarningCallback({});
    if (!job->isRunning()) {
        keepOrDelete(job);
        return;
    }
    qCInfo(lcClaims).noquote() << "The form of claim " + job->arguments().claimNumber + " closed; its save runs on";
    m_left.insert(job, job->listen(job, [this, job, tell = std::move(tell)](const SubmissionState &state) {
        if (state.running)
            return;
        disconnect(m_left.take(job));
        if (tell)
            tell(*job, state);
        keepOrDelete(job);
    }));
}

bool RunningSubmissions::unsettled(const ClaimSubmission &job)
{
    return !job.isRunning() && job.state().postOutcomeUnknown && !job.state().claimPosted;
}

void RunningSubmissions::keepOrDelete(ClaimSubmission *job)
{
    if (unsettled(*job)) {
        qCInfo(lcClaims).noquote() << "Claim " + job->arguments().claimNumber
                + " may have been saved; its save is kept for the claim-number check";
        m_unsettled.insert(job);
        return;
    }
    job->deleteLater();
}
