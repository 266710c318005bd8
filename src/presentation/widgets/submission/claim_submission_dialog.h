#pragma once

#include "presentation/cubits/submission/claim_submission.h"

#include <QPointer>
#include <QString>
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

// The in-window progress dialog of a claim submission: it shows the
// submission's state and closes itself with true once every step went
// through. While a step runs it offers "Cancel" (false): the submission goes
// on without it, and its answers are still recorded. After a failure it
// offers "Close" (false) and "Retry", which runs only what remains. The
// line's differences come as data (UploadProgressDialog,
// TPPUploadProgressDialog).
class ClaimSubmissionDialog : public QWidget {
    Q_OBJECT
public:
    // Shows `submission`, starting what remains of it.
    explicit ClaimSubmissionDialog(ClaimSubmission *submission, QWidget *parent = nullptr);
    ~ClaimSubmissionDialog() override;

    // Shows a dialog for `submission` in the window of `context` (not
    // dismissible by Esc or a click outside) and waits for its result: true
    // when the claim, its assignments and its files went through; false when
    // closed otherwise or when it cannot be shown.
    static QCoro::Task<bool> show(const QWidget *context, QPointer<ClaimSubmission> submission);
    // The same for a submission of its own, which ends with the dialog.
    static QCoro::Task<bool> show(const QWidget *context, ClaimSubmissionArguments arguments, SubmissionLine line);

    ClaimSubmission *submission() const { return m_submission; }

    double formProgress() const { return m_shown.formProgress; }
    double fileProgress() const { return m_shown.fileProgress; }
    const QString &statusMessage() const { return m_shown.statusMessage; }
    const std::optional<QString> &errorMessage() const { return m_shown.errorMessage; }
    bool isCompleted() const { return m_shown.isCompleted; }
    bool hasError() const { return m_shown.hasError; }
    // The backend holds the claim.
    bool isClaimPosted() const { return m_shown.claimPosted; }

    // The percentage a bar shows: the progress times 100, cut to a whole number.
    static QString percentText(double progress);

    // The buttons: "Retry" after a failure, "Close" and "Cancel" (false),
    // "Continue" (true).
    void retry();
    void closeWith(bool result);

Q_SIGNALS:
    // The view was redrawn after a change of state.
    void stateChanged();

private:
    void buildView();
    void follow();
    void redraw();
    void styleBar(QProgressBar *bar, double value);

    QPointer<ClaimSubmission> m_submission;
    SubmissionLine m_line;
    // The state last shown (kept should the submission go first).
    SubmissionState m_shown;
    bool m_closed = false;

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
