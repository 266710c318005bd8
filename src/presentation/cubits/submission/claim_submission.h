#pragma once

#include "core/utils/json.h"
#include "data/services/file_upload_service.h"
#include "presentation/cubits/cubit.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// What an intake form submits.
struct ClaimSubmissionArguments {
    // The line of business whose form submits ("health_claims"): a save left
    // by its form is matched by line and claim number.
    QString claimLine;
    // The new claim's number, trimmed.
    QString claimNumber;
    QString companyName;
    QString caseType;
    // Local files picked on the form, in pick order (full paths).
    QStringList attachments;
    // The new claim in its map form: the body of the claim post; its
    // "claim_of", "claim_no" and "investigators" drive the later steps.
    Json formData;
};

// What differs between the submission of a health or OD claim and that of a
// TPP claim: texts, the claim endpoint, which statuses refuse, and the shape
// of the file upload. Everything else (the sequence, its state and its view)
// is one.
struct SubmissionLine {
    QString titleRunning;      // "Uploading Claim"
    QString formRowLabel;      // "Form Submission"
    QString formHeading;       // the log heading of the claim post
    QString filesHeading;      // the log heading of the upload
    QString submitting;        // "Submitting claim form..."
    QString submitted;         // "Form submitted successfully"
    QString formUploadedLine;  // logged after the post
    QString formFailedPrefix;  // "Form upload failed: " + status + " - " + body
    QString formWrapper;       // "Failed to submit form: "
    QString formErrorLine;     // logged before the wrapper
    QString filesUploaded;     // "Files uploaded successfully"
    QString filesUploadedLine; // logged after the upload
    QString filesFailedPrefix; // "File upload failed: "
    QString filesTimedOut;     // "File upload timed out"
    QString filesWrapper;      // "Failed to upload files: "
    QString filesErrorLine;    // logged before the wrapper
    QString fileAddedLine;     // logged per file
    // The claim endpoint for the claim's map and case type.
    std::function<QString(const Json &formData, const QString &caseType)> endpoint;
    // Statuses that refuse the post (or the upload) with a text of their own.
    QList<int> formRefusals;
    QString formRefusalText;
    QList<int> filesRefusals;
    QString filesRefusalText;
    // A refused post's answer is logged in detail.
    bool logsRefusedPost = false;
    // The upload is sent only while someone is signed in.
    bool filesNeedSignIn = false;
    // How the upload names the files and what it declares (ClaimSubmissionService).
    bool uploadNameInQuery = false;
    bool uploadDeclaresJson = true;
};

// Where a submission stands: what its view shows, and what the backend holds.
struct SubmissionState {
    double formProgress = 0.0;
    double fileProgress = 0.0;
    QString statusMessage = QStringLiteral("Preparing...");
    std::optional<QString> errorMessage;
    bool isCompleted = false;
    bool hasError = false;
    // A run is out: its answers are still to come.
    bool running = false;

    // The backend holds the claim.
    bool claimPosted = false;
    // The post is out, or went out and its outcome is unknown (see
    // BackendAnswer::unknownOutcome): the backend may hold the claim. It is
    // asked before the claim is posted again.
    bool postOutcomeUnknown = false;
    // Every chosen investigator row was accepted.
    bool assignmentDone = false;
    // The rows the backend accepted, by InvestigatorAssignmentService::rowKey.
    QSet<QString> assignedRows;
    // Rows whose assignment has an unknown outcome: settled before a retry.
    QSet<QString> unknownAssignments;
    // What went wrong with the rows it did not accept, in the last run.
    QStringList failedAssignments;
    // The picked files the backend accepted (their paths).
    QStringList sentFiles;
    // The files of an upload that is out, or whose outcome is unknown: the
    // claim's file list is asked before any of them is sent again.
    QStringList unsureFiles;
    // Files were sent again where the file list could not tell whether they
    // had arrived: the claim may hold a second copy of them.
    bool mayHoldSecondCopy = false;

    bool operator==(const SubmissionState &) const = default;
};

// The submission of one new claim in three steps: post the claim, assign
// the chosen investigators, upload the attachments. It belongs to the intake
// form, not to the dialog that shows it: a dialog closed while a step runs
// leaves the step running, and its answer is still recorded. A run never
// repeats what the backend accepted: a later run (Retry, or another Save)
// goes on from what remains, asks the backend about a post whose outcome is
// unknown before posting again, sends only the assignments that failed, and
// sends only the files the backend lacks (asking its file list after an
// upload whose outcome is unknown, against the list asked just before it).
// Files picked after the others went up are sent by the next run. The post
// and the assignments wait as long as the server takes.
class ClaimSubmission : public Cubit<SubmissionState> {
public:
    using WarningCallback = std::function<void(const QString &)>;

    ClaimSubmission(ClaimSubmissionArguments arguments, SubmissionLine line, QObject *parent = nullptr);

    const ClaimSubmissionArguments &arguments() const { return m_args; }
    const SubmissionLine &line() const { return m_line; }

    // Runs what remains. Nothing happens while a run is out or once every
    // step went through.
    void start();
    bool isRunning() const { return state().running; }
    bool isCompleted() const { return state().isCompleted; }
    // The backend holds the claim, or may hold it (its post is out or its
    // outcome is unknown): the posted values are the claim's.
    bool mayHoldClaim() const { return state().claimPosted || state().postOutcomeUnknown; }
    // The picked files the backend has not accepted, in pick order.
    QStringList remainingFiles() const;

    // The outcome of a post that was unknown, learnt elsewhere (the claim-
    // number check a new form of the same number asked): held, the claim
    // stands and the next run goes on after the post; not held, nothing of it
    // reached the backend. No step runs now.
    void settlePostAs(bool held);

    // The files to upload, picked anew on the form. Those the backend holds
    // are not sent again; new ones go with this run (if it has not reached
    // its upload) or the next.
    void setAttachments(QStringList files);
    // Told each assignment the backend did not accept, as it happens.
    void setWarningCallback(WarningCallback onWarning) { m_onWarning = std::move(onWarning); }

    static constexpr const char *kCheckingPost = "Checking whether the claim was saved...";
    static constexpr const char *kUnknownPostNote =
        "The claim may have been saved. Retry asks the server before sending it again.";
    static constexpr const char *kAssignmentsFailed = "Some investigators were not assigned";
    static constexpr const char *kCheckingFiles = "Checking which files were received...";
    static constexpr const char *kUnknownUploadNote =
        "The files may have been received. Retry asks the server which ones before sending them again.";

private:
    QCoro::Task<> run();
    // Each step sets its own texts and progress and throws
    // "Exception: <wrapper><cause>" on failure.
    QCoro::Task<> settlePost();
    QCoro::Task<> uploadFormData();
    QCoro::Task<> assignInvestigators();
    QCoro::Task<> settleUpload();
    QCoro::Task<> uploadFiles();

    // One published state per change: a new run's reset goes out together
    // with its first step's texts, so a view never shows the stale ones.
    template <typename Edit>
    void change(Edit edit)
    {
        SubmissionState next = state();
        if (m_resetPending) {
            m_resetPending = false;
            resetForRun(next);
        }
        edit(next);
        emitState(std::move(next));
    }
    static void resetForRun(SubmissionState &s);
    QString formKeysText() const;

    ClaimSubmissionArguments m_args;
    SubmissionLine m_line;
    WarningCallback m_onWarning;
    bool m_resetPending = false;
    // The claim's file list just before the upload whose outcome is unknown.
    FileUploadService::ListBefore m_unsureBefore;
    // The list asked to settle that upload: the list before the next one.
    std::optional<FileUploadService::ListBefore> m_nextBefore;
};
