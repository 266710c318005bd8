#pragma once

#include "presentation/cubits/submission/claim_submission.h"

#include <QHash>
#include <QObject>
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
    // The run of `claimNumber` that is out, if any.
    ClaimSubmission *running(const QString &claimNumber) const;
    // A form goes on with `job` whose own form was left; false while another
    // form still uses it.
    bool take(ClaimSubmission *job);
    // Its form no longer needs `job`: it goes now, or once its run has ended
    // and `tell` has told how.
    void release(ClaimSubmission *job, OutcomeTeller tell);

private:
    // The runs whose form was left, each with what follows its end.
    QHash<ClaimSubmission *, QMetaObject::Connection> m_left;
};
