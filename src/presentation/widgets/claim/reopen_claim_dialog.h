#pragma once

#include "core/enums/claim_types.h"
#include "data/services/claim_service.h"
#include "presentation/overlay/action_dialog_panel.h"
#include "presentation/widgets/forms/form_controls.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

class FormTextField;
class QPushButton;

// "Reopen Claim": the claim number typed again and a reopen comment. The
// comment is the page's (it survives Cancel); the number starts empty on
// each opening. A reopen the backend took closes the dialog and opens the
// line's closed cases above the page, so Back returns to it; a refusal is
// shown in red and the dialog stays. "Reopen" waits while its request runs.
class ReopenClaimDialog : public ActionDialogPanel {
    Q_OBJECT
public:
    ReopenClaimDialog(ClaimTypes line, QString claimNumber, TextController &comment, QWidget *page,
                      QWidget *parent = nullptr);

    // Opens the dialog over `page` and completes when it closes: true after a reopen.
    static QCoro::Task<bool> open(QWidget *page, ClaimTypes line, QString claimNumber, TextController &comment);

    FormTextField *numberField() const { return m_numberField; }
    FormTextField *commentField() const { return m_commentField; }
    QPushButton *reopenButton() const { return m_reopen; }
    QPushButton *cancelButton() const { return m_cancel; }
    TextController &numberText() { return m_number; }

private:
    QCoro::Task<> submit();

    ClaimTypes m_line;
    QString m_claimNumber;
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
