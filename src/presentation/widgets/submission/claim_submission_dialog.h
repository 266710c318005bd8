#pragma once

#include <QSet>

#include "core/exceptions/text_exception.h"
#include "core/utils/json.h"
#include "platform/http_sender.h"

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

// The in-window progress dialog that submits a new claim in three steps:
// post the claim, assign the chosen investigators, upload the attachments.
// It closes itself with true once all succeeded; while it runs it offers
// "Cancel" (false, the running request's result dropped); after a failure
// "Close" (false) and "Retry". Retry resumes at the step that failed: a claim
// the backend already accepted is never posted twice. The health/OD and the
// TPP dialogs derive from it and differ in texts and request details.
class ClaimSubmissionDialog : public QWidget {
    Q_OBJECT
public:
    ~ClaimSubmissionDialog() override;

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

protected:
    struct Texts {
        QString titleRunning;
        QString formRowLabel;
    };

    ClaimSubmissionDialog(ClaimSubmissionArguments arguments, Texts texts, QWidget *parent = nullptr);

    // Shows `dialog` in the window of `context` (not dismissible by Esc or a
    // click outside) and waits for its result; false if it cannot be shown.
    static QCoro::Task<bool> present(const QWidget *context, ClaimSubmissionDialog *dialog);

    // The steps that differ. Each sets its own texts and progress and throws
    // "Exception: <wrapper><cause>" on failure. After each await they return
    // at once when the dialog is gone (the caller checks too).
    virtual QCoro::Task<> uploadFormData() = 0;
    virtual QCoro::Task<> uploadFiles() = 0;

    void setStatus(const QString &text);
    void setFormProgress(double value);
    void setFileProgress(double value);
    void redraw();

    // The two steps the dialogs implement, each with its own bar.
    enum class Step { Form, Files };
    // A step's opening: `status` shown, its bar at its start (the form bar at
    // 10%, the file bar empty) and a summary logged under `heading`.
    void beginStep(Step step, const QString &status, const QString &heading);
    // On success by the one rule of writes (BackendAnswer): the step's bar full, `status` shown, `doneLine` logged,
    // and true. Any other status: false and nothing changed.
    bool completeStep(Step step, const HttpResponse &response, const QString &status, const QString &doneLine);
    // The failure of a refused step: "<prefix><status> - <body>".
    static TextException refusal(const QString &prefix, const HttpResponse &response);
    // Appends the bearer of `signIn`, when it holds one.
    static void appendBearer(HttpHeaders &headers, const HttpHeaders &signIn);

    // Logs the keys of the form, as both dialogs do.
    QString formKeysText() const;

    // A file's own name: the text after the last "\\" or "/" of its path.
    static QString ownName(const QString &path);
    // Appends one "files" part per attachment (streamed from disk), moving the
    // file bar to i/n with "Uploading file i of n..." after each.
    void addAttachmentParts(QList<MultipartPart> &parts, const QString &logLabel);
    // Sends the upload with a deadline of 120 seconds of silence; a missed deadline fails
    // with "Exception: " + `timeoutMessage`.
    static QCoro::Task<HttpResponse> sendUpload(HttpRequest request, QString timeoutMessage);

    ClaimSubmissionArguments m_args;

private:
    QCoro::Task<> startUpload();
    QCoro::Task<> assignInvestigators();
    void reportProgress();
    void buildView();
    void styleBar(QProgressBar *bar, double value);

    Texts m_texts;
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
