#pragma once

#include "core/exceptions/text_exception.h"
#include "core/utils/json.h"
#include "platform/http_sender.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QFrame;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

// The steps of a submission that went through on the backend.
struct SubmissionProgress {
    bool claimPosted = false;
    bool investigatorsAssigned = false;
    // The investigator rows the backend accepted, when some failed: a later
    // save sends only the others.
    QSet<QString> assignedRows{};
    bool operator==(const SubmissionProgress &) const = default;
};

// What an intake form hands to the submission dialog.
struct ClaimSubmissionArguments {
    // The new claim's number, trimmed.
    QString claimNumber;
    QString companyName;
    QString caseType;
    // Local files picked on the form, in pick order (full paths).
    QStringList attachments;
    // The new claim in its map form: the body of the claim post; its
    // "claim_of", "claim_no" and "investigators" drive the later steps.
    Json formData;
    // Steps an earlier dialog already got through for this claim; they are
    // skipped (a saved claim is never posted again).
    SubmissionProgress alreadyDone{};
    // Told each time a step goes through, so a later save can resume.
    std::function<void(const SubmissionProgress &)> onProgress{};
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

// The in-window progress dialog that submits a new claim in three steps:
// post the claim, assign the chosen investigators, upload the attachments.
// It closes itself with true once all succeeded; while it runs it offers
// "Cancel" (false, the running request's result dropped); after a failure
// "Close" (false) and "Retry". Retry resumes at the step that failed: a claim
// the backend already accepted is never posted twice. The line's
// differences come as data (UploadProgressDialog, TPPUploadProgressDialog).
class ClaimSubmissionDialog : public QWidget {
    Q_OBJECT
public:
    ClaimSubmissionDialog(ClaimSubmissionArguments arguments, SubmissionLine line, QWidget *parent = nullptr);
    ~ClaimSubmissionDialog() override;

    // Shows a dialog for `arguments` in the window of `context` (not
    // dismissible by Esc or a click outside) and waits for its result: true
    // when the claim, its assignments and its files went through; false when
    // closed otherwise or when it cannot be shown.
    static QCoro::Task<bool> show(const QWidget *context, ClaimSubmissionArguments arguments, SubmissionLine line);

    const ClaimSubmissionArguments &arguments() const { return m_args; }

    double formProgress() const { return m_formProgress; }
    double fileProgress() const { return m_fileProgress; }
    const QString &statusMessage() const { return m_statusMessage; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    bool isCompleted() const { return m_isCompleted; }
    bool hasError() const { return m_hasError; }
    // The backend holds the claim (step 1 succeeded in this dialog).
    bool isClaimPosted() const { return m_claimPosted; }

    // The percentage a bar shows: the progress times 100, cut to a whole number.
    static QString percentText(double progress);

    // The buttons: "Retry" after a failure, "Close" (false), "Continue" (true).
    void retry();
    void closeWith(bool result);

Q_SIGNALS:
    // The view was redrawn after a change of state.
    void stateChanged();

private:
    // Each step sets its own texts and progress and throws
    // "Exception: <wrapper><cause>" on failure. After each await they return
    // at once when the dialog is gone (the caller checks too).
    QCoro::Task<> uploadFormData();
    QCoro::Task<> uploadFiles();

    // The failure of a refused step: "<prefix><status> - <body>".
    static TextException refusal(const QString &prefix, const HttpResponse &response);
    // Logs the keys of the form.
    QString formKeysText() const;

    ClaimSubmissionArguments m_args;
    SubmissionLine m_line;

    QCoro::Task<> startUpload();
    QCoro::Task<> assignInvestigators();
    void reportProgress();
    void buildView();
    void redraw();
    void styleBar(QProgressBar *bar, double value);

    double m_formProgress = 0.0;
    double m_fileProgress = 0.0;
    QString m_statusMessage = QStringLiteral("Preparing...");
    std::optional<QString> m_errorMessage;
    bool m_isCompleted = false;
    bool m_hasError = false;
    bool m_running = false;
    bool m_closed = false;
    // Steps already done on the backend, which a retry skips.
    bool m_claimPosted = false;
    bool m_assignmentDone = false;
    bool m_filesUploaded = false;
    // Investigator rows the backend accepted, which a retry skips.
    QSet<QString> m_assignedRows;

    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QWidget *m_formRow = nullptr;
    QLabel *m_formPercent = nullptr;
    QProgressBar *m_formBar = nullptr;
    QWidget *m_fileRow = nullptr;
    QLabel *m_filePercent = nullptr;
    QProgressBar *m_fileBar = nullptr;
    QFrame *m_statusBox = nullptr;
    QLabel *m_statusIcon = nullptr;
    QLabel *m_statusLabel = nullptr;
    QFrame *m_errorBox = nullptr;
    QLabel *m_errorLabel = nullptr;
    QWidget *m_failedButtons = nullptr;
    QPushButton *m_closeButton = nullptr;
    QPushButton *m_retryButton = nullptr;
    QPushButton *m_continueButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};
