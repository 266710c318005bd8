#pragma once

#include "presentation/cubits/submission/claim_submission.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

// The claim submissions of one application root. A submission lives here, not
// in its form: a form that is left does not end the save the user confirmed,
// and a new form's Save of the same claim number finds the run instead of
// posting the claim again.
class RunningSubmissions : public QObject {
    Q_OBJECT
public:
    // Tells how a run ended whose form was left.
    using OutcomeTeller = std::function<void(const ClaimSubmission &, const SubmissionState &)>;

    using QObject::QObject;

    // A new submission, kept here for the form that asks.
    ClaimSubmission *create(ClaimSubmissionArguments arguments, SubmissionLine line);
    // The run of `claimNumber` that is out, if any, else a left one whose
    // post may have reached the backend: a new form goes on with either
    // instead of posting the claim again.
    ClaimSubmission *running(const QString &claimNumber) const;
    // A form goes on with `job` whose own form was left; false while another
    // form still uses it.
    bool take(ClaimSubmission *job);
    // Its form no longer needs `job`: it goes now, or once its run has ended
    // and `tell` has told how. One whose post may have been done is kept
    // until a form takes it, so that only the claim-number check settles it.
    void release(ClaimSubmission *job, OutcomeTeller tell);

private:
    // Left, ended, and not known to hold nothing on the backend.
    static bool unsettled(const ClaimSubmission &job);
    void keepOrDelete(ClaimSubmission *job);

    // The runs whose form was left, each with what follows its end.
    QHash<ClaimSubmission *, QMetaObject::Connection> m_left;
    // Left runs that ended with their post's outcome unknown.
    QSet<ClaimSubmission *> m_unsettled;
};
