/*
 * Owns claim submissions apart from their forms. create() makes each new submission with this
 * object passed in, and release() moves a form's submission into m_left. There followToTheEnd()
 * watches its state until the run stops, and keepOrDelete() then either deletes it or keeps it
 * while unsettled() says the backend may hold part of it. left() lets a new form find such a job
 * by line and claim number; resume() restarts a kept job and drop() discards one, each doing
 * nothing while the job runs.
 */
#include "presentation/cubits/submission/running_submissions.h"

#include "core/utils/logging.h"
#include "data/services/claim_submission_service.h"

ClaimSubmission *RunningSubmissions::create(ClaimSubmissionArguments arguments, SubmissionLine line)
{
    return new ClaimSubmission(std::move(arguments), std::move(line), this);
}

ClaimSubmission *RunningSubmissions::left(const QString &claimLine, const QString &claimNumber) const
{
    ClaimSubmission *found = nullptr;
    // QHash order is unspecified, so among several ended matches the one returned is whichever
    // comes last; any running match replaces an earlier pick.
    for (auto it = m_left.cbegin(); it != m_left.cend(); ++it) {
        ClaimSubmission *job = it.key();
        if (job->arguments().claimLine != claimLine
            || !ClaimSubmissionService::sameClaimNumber(job->arguments().claimNumber, claimNumber))
            continue;
        // A running one first: it settles what the backend holds.
        if (!found || job->isRunning())
            found = job;
    }
    return found;
}

void RunningSubmissions::release(ClaimSubmission *job, OutcomeTeller tell)
{
    // A job already left is ignored, so a second release replaces neither its teller nor its
    // listener.
    if (!job || m_left.contains(job))
        return;
    // Once its form lets it go, the job no longer reports warnings.
    job->setWarningCallback({});
    m_left.insert(job, Left{std::move(tell), {}});
    // An ended job is settled at once and its teller is never called, since no run remains to tell
    // about.
    if (!job->isRunning()) {
        keepOrDelete(job);
        return;
    }
    qCInfo(lcClaims).noquote() << "The form of claim " + job->arguments().claimNumber + " closed; its save runs on";
    followToTheEnd(job);
}

void RunningSubmissions::resume(ClaimSubmission *job)
{
    if (!m_left.contains(job) || job->isRunning())
        return;
    qCInfo(lcClaims).noquote() << "Claim " + job->arguments().claimNumber
            + " stands on the server; the left save runs its remaining steps";
    // start() may end without running on, so isRunning() is checked again before deciding whether
    // to follow or settle the job.
    job->start();
    if (job->isRunning())
        followToTheEnd(job);
    else
        keepOrDelete(job);
}

void RunningSubmissions::drop(ClaimSubmission *job)
{
    const auto found = m_left.find(job);
    if (found == m_left.end() || job->isRunning())
        return;
    // The listener is cut before the job is scheduled for deletion, so no later state can reach
    // the lambda for a dead job.
    disconnect(found->ending);
    m_left.erase(found);
    job->deleteLater();
}

void RunningSubmissions::followToTheEnd(ClaimSubmission *job)
{
    // operator[] would add a missing entry, but both callers have already put the job in m_left.
    // Cutting the old connection keeps a resumed job from having two listeners and being told
    // twice.
    Left &entry = m_left[job];
    disconnect(entry.ending);
    entry.ending = job->listen(job, [this, job](const SubmissionState &state) {
        if (state.running)
            return;
        // A state that arrives after the entry has gone does nothing.
        const auto found = m_left.find(job);
        if (found == m_left.end())
            return;
        // Disconnecting before telling means a further non-running state from the same job cannot
        // tell the outcome again.
        disconnect(found->ending);
        if (const OutcomeTeller tell = found->tell)
            tell(*job, state);
        keepOrDelete(job);
    });
}

bool RunningSubmissions::unsettled(const ClaimSubmission &job)
{
    const SubmissionState &state = job.state();
    // Example: outcome unknown and not posted gives kept; posted with unsureFiles holding one file
    // gives kept; posted with no unsure files gives false, so the job is deleted.
    return !job.isRunning()
        && ((state.postOutcomeUnknown && !state.claimPosted) || (state.claimPosted && !state.unsureFiles.isEmpty()));
}

void RunningSubmissions::keepOrDelete(ClaimSubmission *job)
{
    if (unsettled(*job)) {
        qCInfo(lcClaims).noquote() << "Claim " + job->arguments().claimNumber
                + " may have been saved, or its files received; its save is kept until it is settled";
        return;
    }
    // Once removed, left() can no longer find the job for a new form.
    m_left.remove(job);
    job->deleteLater();
}
