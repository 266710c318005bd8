#pragma once

#include "data/services/claim_service.h"
#include "presentation/overlay/action_dialog_panel.h"
#include "presentation/widgets/forms/form_controls.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class FormTextField;
class QPushButton;

// "Reopen Claim": the claim number typed again and a reopen comment. The
// comment is the page's (it survives Cancel); the number starts empty on
// each opening. The reopen itself is the page's (it waits its turn among
// the claim's writes). A reopen the backend took closes the dialog and
// opens the line's closed cases above the page, whose back arrow goes to
// the line's home; a refusal is shown in red and the dialog stays; a reopen
// of unknown outcome closes the dialog and its message shows on the page,
// which has read the claim again. "Reopen" waits while its request runs.
class ReopenClaimDialog : public ActionDialogPanel {
    Q_OBJECT
public:
    // Sends the reopen with the comment; the service navigates through the
    // replacer while the dialog is still shown.
    using ReopenAction = std::function<QCoro::Task<ClaimService::Outcome>(
        QString comment, ClaimService::StillShown stillShown, ClaimService::RouteReplacer replaceRoute)>;

    ReopenClaimDialog(QString claimNumber, TextController &comment, ReopenAction action, QWidget *page,
                      QWidget *parent = nullptr);

    // Opens the dialog over `page` and completes when it closes: true after a reopen.
    static QCoro::Task<bool> open(QWidget *page, QString claimNumber, TextController &comment, ReopenAction action);

    FormTextField *numberField() const { return m_numberField; }
    FormTextField *commentField() const { return m_commentField; }
    QPushButton *reopenButton() const { return m_reopen; }
    QPushButton *cancelButton() const { return m_cancel; }
    TextController &numberText() { return m_number; }

private:
    QCoro::Task<> submit();

    QString m_claimNumber;
    ReopenAction m_action;
    // The page's; gone with the page.
    QPointer<TextController> m_comment;
    QPointer<QWidget> m_page;
    FormKey m_formKey;
    TextController m_number;
    FormTextField *m_numberField = nullptr;
    FormTextField *m_commentField = nullptr;
    QPushButton *m_reopen = nullptr;
    QPushButton *m_cancel = nullptr;
};
