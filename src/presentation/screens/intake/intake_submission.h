#pragma once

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
    // Opens the line's submission dialog and waits for it: true when saved.
    std::function<QCoro::Task<bool>(const QWidget *context, ClaimSubmissionArguments arguments)> openDialog;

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
};

// "Save Claim" of an intake form: the form's checks, the role, the required
// values, the claim map and the files into the line's submission dialog,
// then the line's home. It remembers which steps of a claim went through:
// once the claim is posted, saving the same number again runs only the steps
// that remain, under the values that were posted, so a claim the backend
// holds is never posted twice and its files never land under another company
// or case type; a changed number is a new claim.
class IntakeSubmission : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kFillInAll = "Please fill in all required fields";
    static constexpr const char *kResumeMessage = "The claim is already saved; only the remaining steps run.";

    IntakeSubmission(IntakeLine line, BaseClaimFormState &form, IntakeEntries &entries);

    QCoro::Task<> submitForm();
    bool isSubmitting() const { return m_submitting; }
    // The claim number whose claim this form has posted, if any.
    std::optional<QString> postedClaimNumber() const;
    // The backend holds the claim as it was posted: its details are fixed,
    // and a later save sends only what remains, under the posted values.
    bool isClaimPosted() const { return postedClaimNumber().has_value(); }

Q_SIGNALS:
    // The claim went to the backend; the form's posted fields lock.
    void claimPosted();

public:
    static QString accessDeniedText(const QString &role, const QString &feature, const QString &claimsWord);

private:
    struct Posted {
        // The claim as posted (number, company, case type, map); the files
        // are the form's current picks.
        ClaimSubmissionArguments arguments;
        SubmissionProgress progress;
    };
    void recordProgress(const ClaimSubmissionArguments &posted, const SubmissionProgress &progress);

    IntakeLine m_line;
    QPointer<BaseClaimFormState> m_form;
    IntakeEntries &m_entries;
    bool m_submitting = false;
    std::optional<Posted> m_posted;
};
