#pragma once

#include "presentation/cubits/submission/claim_submission.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

// The claim submissions of one application root. A submission lives here, not
// in its form: a form that is left does not end the save the user confirmed.
// A left save stays findable by its line and claim number while it runs and,
// once ended, while its post or its upload left an outcome unknown, so that a
// new form's Save of that number lets it settle first instead of posting the
// claim again or taking over its values.
class RunningSubmissions : public QObject {
    Q_OBJECT
public:
    // Tells how a run ended whose form was left.
    using OutcomeTeller = std::function<void(const ClaimSubmission &, const SubmissionState &)>;

    using QObject::QObject;

    // A new submission, kept here for the form that asks.
    ClaimSubmission *create(ClaimSubmissionArguments arguments, SubmissionLine line);
    // A save of `claimLine` whose form was left, for a number the backend
    // takes for `claimNumber` (ClaimSubmissionService::sameClaimNumber): one
    // still running, else one that ended with its post's or its upload's
    // outcome unknown.
    ClaimSubmission *left(const QString &claimLine, const QString &claimNumber) const;
    // Its form no longer needs `job`: it goes now, or once its run has ended
    // and `tell` has told how. One whose post or upload may have been done
    // is kept (see left()) until it is settled.
    void release(ClaimSubmission *job, OutcomeTeller tell);
    // A kept left save whose claim stands on the backend runs its remaining
    // steps (its upload of unknown outcome settled by the file list first);
    // its outcome is told as at its release. Nothing happens while it runs.
    void resume(ClaimSubmission *job);
    // A kept left save whose post is known not to have reached the backend goes.
    void drop(ClaimSubmission *job);

private:
    struct Left {
        OutcomeTeller tell;
        // Follows its run to the end; none once it ended.
        QMetaObject::Connection ending;
    };
    // Ended, and not known to hold nothing unsettled on the backend.
    static bool unsettled(const ClaimSubmission &job);
    void followToTheEnd(ClaimSubmission *job);
    void keepOrDelete(ClaimSubmission *job);

    // The saves whose form was left.
    QHash<ClaimSubmission *, Left> m_left;
};
