#pragma once

#include "data/services/claim_service.h"
#include "presentation/overlay/action_dialog_panel.h"
#include "presentation/widgets/forms/form_controls.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class FormDropdownField;
class QVBoxLayout;
class FormTextField;
class QLabel;
class QPushButton;

// What a line of business makes of closing a claim.
struct CloseClaimRules {
    QStringList caseResults;
    // The closing comments text built from the chosen result and the comment.
    std::function<QString(const QString &result, const QString &comment)> closingComments;
    QString successText;
    // Followed by the claim number (when `failureNamesClaim`), then " - "
    // and the server's message.
    QString failureText;
    bool failureNamesClaim = true;
    // "Cancel" stays usable while the close is on its way: the dialog goes,
    // the close still reaches its outcome.
    bool cancelWhileSending = false;
    // How long the red bar of a refusal (or the orange one of an unknown
    // outcome) shows.
    std::chrono::milliseconds failureDuration{5000};
    // After a refusal the dialog stays open (with what was entered); never
    // after an unknown outcome, which may well have closed the claim.
    bool staysOpenAfterFailure = false;
    // The dialog's "Close Claim" button.
    ActionDialogPanel::Look closeLook = ActionDialogPanel::Look::danger;

    static CloseClaimRules health();
    // OD and TPP: the comment as typed ("N/A" when empty), the dialog kept
    // open after a refusal, the red bar for 4 s; OD's "Close Claim" is
    // orange with black text.
    static CloseClaimRules motor();
    // The motor rules with TPP's results and refusal text; "Cancel" stays
    // usable while the close is on its way.
    static CloseClaimRules tpp();
};

// The 340-wide form of a dialog about one claim, opened by its number
// ("Claim No : ..."); the close and reopen dialogs share it.
struct ClaimDialogForm {
    QWidget *widget = nullptr;
    QVBoxLayout *layout = nullptr;

    static ClaimDialogForm build(QWidget *parent, const QString &claimNumber, const QString &numberObjectName);
};

// The "Close Claim" dialog of a claim page: the number typed again, the
// case result and an optional comment. The close itself is the page's (it
// waits its turn among the claim's writes); the dialog shows the outcome,
// green, red, or orange when nobody knows whether the claim was closed (the
// page has read it again), never a failure as success.
class CloseClaimDialog : public ActionDialogPanel {
    Q_OBJECT
public:
    using Answer = ClaimService::CloseAnswer;
    // Sends the close with the closing comments text and the case result.
    using CloseAction = std::function<QCoro::Task<Answer>(QString closingComments, QString caseResult)>;

    CloseClaimDialog(QString claimNumber, CloseClaimRules rules, CloseAction action, QWidget *parent = nullptr);

    // Opens the dialog over `context`; the answer of a close that was sent.
    static QCoro::Task<std::optional<Answer>> open(QWidget *context, QString claimNumber, CloseClaimRules rules,
                                                   CloseAction action);
    // The same from a page's "Close Claim" button, which stays disabled
    // while the dialog is open or its close is on its way; afterwards it
    // follows `claimOpen`.
    static QCoro::Task<> openFrom(QWidget *page, QPushButton *closeButton, QString claimNumber, CloseClaimRules rules,
                                  CloseAction action, std::function<bool()> claimOpen);
    // A page's "Close Claim" for a claim open or not; never while one runs.
    static void enableCloseButton(QPushButton *closeButton, bool claimOpen);

    FormTextField *verifyField() const { return m_verifyField; }
    FormDropdownField *resultField() const { return m_resultField; }
    FormTextField *commentField() const { return m_commentField; }
    QPushButton *closeButton() const { return m_close; }
    QPushButton *cancelButton() const { return m_cancel; }
    // Shown in place of the "Close Claim" label while the close is on its way.
    QWidget *busyRing() const { return m_ring; }
    TextController &verifyText() { return m_verify; }
    TextController &commentText() { return m_comment; }

    // The message bar text for an answer.
    static QString outcomeText(const CloseClaimRules &rules, const QString &claimNumber, const Answer &answer);

private:
    QCoro::Task<> submit();
    void setSending(bool sending);

    QString m_claimNumber;
    CloseClaimRules m_rules;
    CloseAction m_action;
    FormKey m_formKey;
    TextController m_verify;
    TextController m_comment;
    std::optional<QString> m_result;
    FormTextField *m_verifyField;
    FormDropdownField *m_resultField;
    FormTextField *m_commentField;
    QPushButton *m_close;
    QPushButton *m_cancel;
    QWidget *m_ring = nullptr;
    QWidget *m_context = nullptr;
};
