#pragma once

#include "presentation/cubits/submission/running_submissions.h"
#include "presentation/widgets/submission/claim_submission_dialog.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class BaseClaimFormState;

// What differs between the saves of the three intake forms.
struct IntakeLine {
    // The role feature that may create the line's claims ("health_claims").
    QString feature;
    // How the refusal names them ("health claims").
    QString claimsWord;
    // Where a saved claim leads ("/health_home").
    QString homeRoute;
    // The message naming the required values still missing at the last check.
    std::function<QString(const QStringList &missing)> requiredMessage;
    std::chrono::milliseconds requiredDuration{4000};
    // The form gives way to a progress indicator from the role check on.
    bool busyWhileSaving = false;
    // The line's submission: its texts, endpoint and upload shape.
    SubmissionLine submission;

    static IntakeLine health();
    static IntakeLine motor();
    static IntakeLine tpp();
};

// What a form gives its save.
class IntakeEntries {
public:
    virtual ~IntakeEntries() = default;
    // A warning that stops the save before anything else; none by default.
    virtual std::optional<QString> blockingWarning() const { return std::nullopt; }
    // Runs every field's checks (each shows its message); true when all accept.
    virtual bool validateFields() = 0;
    // The labels of required values still missing, in the line's order.
    virtual QStringList missingRequired() const = 0;
    // The dialog's arguments; the claim map is built now.
    virtual ClaimSubmissionArguments submission() const = 0;
    // The backend holds a claim under the number the form holds now: the
    // line's duplicate-number rule applies as after the number's own check.
    virtual void claimNumberTaken() = 0;
};

// "Save Claim" of an intake form: the form's checks, the role, the required
// values, the claim map and the files into the line's submission, shown in
// its dialog, then the line's home. The submission is the form's, kept by
// the root (RunningSubmissions), not by the dialog: a Cancel leaves it
// running and its answers are recorded here. Once the backend holds the
// claim (or may hold it), saving the same number again goes on from what
// remains, under the values that were posted, with the files picked since,
// so a claim is never posted twice and its files never land under another
// company or case type; a save while a step still runs shows that step
// again; a changed number is a new claim (a save of the old number that
// still runs finishes on its own and tells its outcome). A form never goes
// on with the save of another form that was left: a left save of its line
// and number settles first (this Save waits for it to end, or asks the
// claim-number check);
// where its claim then stands, the number is taken and the line's
// duplicate-number rule applies (the left save finishes its own steps);
// otherwise this form posts its own values and sends its own files.
class IntakeSubmission : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kFillInAll = "Please fill in all required fields";
    static constexpr const char *kResumeMessage = "The claim is already saved; only the remaining steps run.";
    static constexpr const char *kStillSaving = "The claim is still being saved.";
    static constexpr const char *kWaitingForLeftSave =
        "An earlier save of this claim number is still running. This form is saved once it has ended.";
    static constexpr const char *kTakenByLeftSave =
        "Claim %1 was saved by an earlier form, so this form's values and files were not sent.";
    static constexpr const char *kLeftSaveUnknown =
        "Could not check whether claim %1 was saved by an earlier form, so this form's values and files were not "
        "sent: ";
    // A refused assignment's bar; the outcome of a run whose dialog was cancelled.
    static constexpr std::chrono::milliseconds kAssignmentBarDuration{5000};
    static constexpr std::chrono::milliseconds kOutcomeBarDuration{8000};

    IntakeSubmission(IntakeLine line, BaseClaimFormState &form, IntakeEntries &entries);
    // A run still out when the form closes finishes on its own: the user
    // confirmed it, and a claim half saved helps nobody. Its outcome is told
    // on the screen shown then.
    ~IntakeSubmission() override;

    QCoro::Task<> submitForm();
    // The button that starts submitForm(): it stays locked from the click
    // until the save's dialog closes, or until what the save checks first
    // has failed.
    void setSaveButton(QWidget *button) { m_saveButton = button; }
    bool isSubmitting() const { return m_submitting; }
    // The claim number whose claim this form has posted, if any.
    std::optional<QString> postedClaimNumber() const;
    // The backend holds the claim as it was posted: its details are fixed,
    // and a later save sends only what remains, under the posted values.
    bool isClaimPosted() const { return postedClaimNumber().has_value(); }
    // The claim number whose claim the backend holds or may hold (its post
    // is out, or its outcome is unknown): the posted values are the claim's,
    // so the form's posted fields stay locked while it holds this number.
    std::optional<QString> lockedClaimNumber() const;
    // The form's current submission, if any.
    ClaimSubmission *currentSubmission() const { return m_job; }

    // How a run ended that no dialog showed: "Claim <no> was saved." in
    // green, or the failure in red, in the window of `context`.
    static void tellOutcome(const QWidget *context, const QString &claimNumber, const SubmissionState &state);

Q_SIGNALS:
    // The post went out, the claim was posted, or its post was refused: the
    // lock of the posted fields follows lockedClaimNumber().
    void lockChanged();

public:
    static QString accessDeniedText(const QString &role, const QString &feature, const QString &claimsWord);

private:
    // What became of a left save of the form's line and number.
    enum class LeftSave {
        none,    // there is none, or its claim is known not to stand
        running, // it still runs: this form saves once it has ended
        stands,  // its claim stands on the backend: the number is taken
    };
    // Whether a save of `claimNumber` goes on with the form's own submission.
    bool continuesOwn(const QString &claimNumber) const;
    // Lets a left save of `claimNumber` settle; throws when the
    // claim-number check cannot say.
    QCoro::Task<LeftSave> settleLeftSave(QString claimNumber);
    // Saves again once `left` has ended.
    void saveOnceEnded(ClaimSubmission *left);
    // The number is taken; true (and told) when the line's rule stops the save.
    bool stoppedByTakenNumber(const QString &claimNumber);
    // The submission a save of `arguments` goes on with, or a new one.
    ClaimSubmission *submissionFor(const ClaimSubmissionArguments &arguments);
    // The form's submission becomes `job`, followed here.
    void follow(ClaimSubmission *job);
    void followSubmission(const SubmissionState &state);
    // The root's submissions (this form's own when it is outside any root).
    RunningSubmissions &submissions();
    // Tells how a save this form lets go ended, on the screen shown then.
    RunningSubmissions::OutcomeTeller toldOnTheShownScreen() const;

    IntakeLine m_line;
    QPointer<BaseClaimFormState> m_form;
    IntakeEntries &m_entries;
    bool m_submitting = false;
    QPointer<QWidget> m_saveButton;
    // Whether the submission's dialog is on screen, to tell its outcome
    // otherwise.
    bool m_dialogShown = false;
    QPointer<ClaimSubmission> m_job;
    QPointer<RunningSubmissions> m_submissions;
    // Where a run that outlives this form tells its outcome.
    QPointer<QWidget> m_navigator;
    QMetaObject::Connection m_following;
    // A left save of the form's number that a Save waits for.
    QMetaObject::Connection m_waiting;
    bool m_wasRunning = false;
    bool m_wasLocked = false;
    bool m_wasPosted = false;
};
