/*
 * Builds and runs the "Close Claim" dialog for the health, motor and TPP rule sets, and links it
 * to a page's close button. A click on the dialog's button runs submit. Submit checks the form,
 * builds the closing comments from the rules, waits for the page's close action and shows the
 * outcome on the opening page. It then finishes with the answer's kind, or stays open after a
 * refusal when staysOpenAfterFailure is set. openFrom wraps the action so that two button
 * properties keep the page's button disabled until both have ended: one for the open dialog, one
 * for the request in flight.
 */
#include "presentation/widgets/claim/close_claim_dialog.h"

#include "core/constants/app_constants.h"
#include "core/exceptions/text_exception.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/overlay/overlay_host.h"
#include "presentation/theme/app_theme.h"
#include "presentation/widgets/common/progress_ring.h"
#include "presentation/widgets/common/selectable_text.h"
#include "presentation/widgets/forms/shared_form_widgets.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Set by openFrom while the dialog is open; enableCloseButton needs both this and kCloseRequest to
// be false.
constexpr const char *kClosing = "closeClaimRunning";
// Set while a close request is out, even after its dialog was cancelled.
constexpr const char *kCloseRequest = "closeClaimRequestRunning";

// Keeps the page's button off until the close request itself has ended.
QCoro::Task<CloseClaimDialog::Answer> holdButtonWhile(QPointer<QPushButton> button,
                                                      QCoro::Task<CloseClaimDialog::Answer> running,
                                                      std::function<bool()> claimOpen)
{
    // Set before the await, so a dialog cancelled mid-send (cancelWhileSending) cannot let
    // openFrom re-enable the button while the request is still running.
    if (button)
        button->setProperty(kCloseRequest, true);
    const CloseClaimDialog::Answer answer = co_await std::move(running);
    if (button) {
        button->setProperty(kCloseRequest, false);
        // Checked again after the answer, because an accepted close may have changed claimOpen;
        // kClosing still holds the button off while the dialog is open.
        CloseClaimDialog::enableCloseButton(button, claimOpen());
    }
    co_return answer;
}
// How long the message bar shows a closed answer; refusals and unknown outcomes use the rules'
// failureDuration instead.
constexpr std::chrono::seconds kSuccessDuration{4};
constexpr std::chrono::seconds kNoticeDuration{4};
} // namespace

// Zero margins and 8 px spacing; callers add their own fields under the number line and put the
// widget into their dialog.
ClaimDialogForm ClaimDialogForm::build(QWidget *parent, const QString &claimNumber, const QString &numberObjectName)
{
    ClaimDialogForm form;
    form.widget = new QWidget(parent);
    form.widget->setFixedWidth(340);
    form.layout = new QVBoxLayout(form.widget);
    form.layout->setContentsMargins(0, 0, 0, 0);
    form.layout->setSpacing(8);
    auto *number = new SelectableFormText(QStringLiteral("Claim No : ") + claimNumber);
    number->setObjectName(numberObjectName);
    form.layout->addWidget(number);
    return form;
}

CloseClaimRules CloseClaimRules::health()
{
    CloseClaimRules rules;
    rules.caseResults = {QStringLiteral("Payable"), QStringLiteral("Repudiation"), QStringLiteral("Non Cooperation"),
                         QStringLiteral("Withdrawn"), QStringLiteral("Sub-Standard")};
    // With result "Payable" and comment "late", the text is "Payable // late"; an empty comment
    // gives just "Payable".
    rules.closingComments = [](const QString &result, const QString &comment) {
        return comment.isEmpty() ? result : result + QStringLiteral(" // ") + comment;
    };
    rules.successText = QStringLiteral("Claim closed successfully");
    rules.failureText = QStringLiteral("Failed to close claim. Please check the console for details. Claim: ");
    rules.failureDuration = std::chrono::seconds(5);
    return rules;
}

CloseClaimRules CloseClaimRules::motor()
{
    // Starts from the health rules, so the case results and the success text carry over unchanged.
    CloseClaimRules rules = health();
    rules.closingComments = [](const QString &, const QString &comment) {
        return comment.isEmpty() ? QStringLiteral("N/A") : comment;
    };
    rules.failureText = QStringLiteral("Failed to close claim. Please try again.");
    rules.failureNamesClaim = false;
    rules.failureDuration = std::chrono::seconds(4);
    rules.staysOpenAfterFailure = true;
    rules.closeLook = ActionDialogPanel::Look::warning;
    return rules;
}

CloseClaimRules CloseClaimRules::tpp()
{
    // Keeps motor's comment text, its 4 s failure bar, the claim number left out of failures and
    // the dialog kept open after a refusal.
    CloseClaimRules rules = motor();
    rules.caseResults = AppConstants::tppCaseResults();
    rules.failureText = QStringLiteral("Failed to close claim. Please check your permissions and try again.");
    rules.cancelWhileSending = true;
    rules.closeLook = ActionDialogPanel::Look::danger;
    return rules;
}

CloseClaimDialog::CloseClaimDialog(QString claimNumber, CloseClaimRules rules, CloseAction action, QWidget *parent)
    : ActionDialogPanel(QStringLiteral("Close Claim"), parent)
    , m_claimNumber(std::move(claimNumber))
    , m_rules(std::move(rules))
    , m_action(std::move(action))
{
    const ClaimDialogForm built = ClaimDialogForm::build(this, m_claimNumber, QStringLiteral("closeClaimNumber"));
    QWidget *form = built.widget;
    QVBoxLayout *layout = built.layout;

    FormFieldOptions verify;
    const QString expected = m_claimNumber;
    // The claim number must be typed again exactly: the comparison is case-sensitive and nothing
    // is trimmed.
    verify.validator = [expected](const std::optional<QString> &value) -> std::optional<QString> {
        if (!value || value->isEmpty())
            return QStringLiteral("Enter claim number");
        if (*value != expected)
            return QStringLiteral("Claim number does not match");
        return std::nullopt;
    };
    m_verifyField = SharedFormWidgets::buildFormField(m_verify, QStringLiteral("Verify Claim Number"), verify);
    layout->addWidget(m_verifyField);

    FormDropdownField::Options result;
    result.validator = [](const std::optional<QString> &value) -> std::optional<QString> {
        if (!value || value->isEmpty())
            return QStringLiteral("Select case result");
        return std::nullopt;
    };
    // The choice is kept in m_result; submit does nothing until one has been picked.
    m_resultField = SharedFormWidgets::buildDropdownField(
        m_rules.caseResults, QStringLiteral("Case Result"), [this](const QString &chosen) { m_result = chosen; },
        result);
    layout->addWidget(m_resultField);

    FormFieldOptions comment;
    comment.maxLines = 3;
    m_commentField = SharedFormWidgets::buildFormField(m_comment, QStringLiteral("Comment"), comment);
    if (m_commentField->textEdit())
        m_commentField->textEdit()->setPlaceholderText(QStringLiteral("Enter any additional comments..."));
    layout->addWidget(m_commentField);
    contentLayout()->addWidget(form);
    // The form key covers the three fields, so submit's validate runs each validator above.
    m_formKey.attach(form);
    setInitialFocus(m_verifyField->editor());

    m_cancel = addAction(QStringLiteral("Cancel"));
    m_close = addAction(QStringLiteral("Close Claim"), m_rules.closeLook);
    // The ring sits inside the close button; setSending hides the button's label and shows the
    // ring.
    auto *ringRow = new QHBoxLayout(m_close);
    ringRow->setContentsMargins(0, 0, 0, 0);
    m_ring = new ProgressRing(Qt::white, 16);
    m_ring->setObjectName(QStringLiteral("closeClaimBusy"));
    m_ring->setAccessibleName(QStringLiteral("Closing claim"));
    m_ring->setVisible(false);
    ringRow->addWidget(m_ring, 0, Qt::AlignCenter);
    connect(m_cancel, &QPushButton::clicked, this, [this] { finish(); });
    connect(m_close, &QPushButton::clicked, this, [this] {
        // The task is handed to QCoro::connect with an empty callback, so it runs on its own, tied
        // to this dialog's lifetime.
        auto task = submit();
        QCoro::connect(std::move(task), this, [] {});
    });
}

QString CloseClaimDialog::outcomeText(const CloseClaimRules &rules, const QString &claimNumber, const Answer &answer)
{
    switch (answer.kind) {
    case Answer::Kind::closed: return rules.successText;
    // Worded by the page once it has read the claim again.
    case Answer::Kind::unknown: return answer.message;
    case Answer::Kind::refused:
    case Answer::Kind::notAllowed: break;
    }
    // With the health rules, claim "123" and message "denied", the text ends "...Claim: 123 -
    // denied"; the motor rules leave out the number and keep " - denied".
    QString text = rules.failureText + (rules.failureNamesClaim ? claimNumber : QString());
    if (!answer.message.isEmpty())
        text += QStringLiteral(" - ") + answer.message;
    return text;
}

void CloseClaimDialog::setSending(bool sending)
{
    // One close per dialog: "Close Claim" stays off while one is on its way.
    m_close->setEnabled(!sending);
    m_ring->setVisible(sending);
    m_close->setText(sending ? QString() : QStringLiteral("Close Claim"));
    // With cancelWhileSending, Cancel and dismissal stay as they were, so the user can leave the
    // dialog while the close runs.
    if (!m_rules.cancelWhileSending) {
        m_cancel->setEnabled(!sending);
        OverlayHost::setDialogDismissible(this, !sending);
    }
}

QCoro::Task<> CloseClaimDialog::submit()
{
    // An invalid form, no chosen result or no action ends the submit before anything is sent or
    // disabled.
    if (!m_formKey.validate() || !m_result || !m_action)
        co_return;
    // The dialog may be destroyed while the action is awaited, for example after Cancel under
    // cancelWhileSending.
    QPointer<CloseClaimDialog> self(this);
    setSending(true);
    const QString comments = m_rules.closingComments ? m_rules.closingComments(*m_result, m_comment.text())
                                                      : m_comment.text();
    const QString caseResult = *m_result;
    const QString claimNumber = m_claimNumber;
    // Copied before the await so the outcome can still be shown after the dialog is gone.
    const CloseClaimRules rules = m_rules;
    QPointer<QWidget> context(m_context);
    auto sending = m_action(comments, caseResult);
    const Answer answer = co_await std::move(sending);
    // The page that opened the dialog shows the outcome while it is shown.
    const bool closed = answer.kind == Answer::Kind::closed;
    // Green for closed, orange for unknown, red for refused or not allowed.
    const MessageKind look = closed                                ? MessageKind::success
                             : answer.kind == Answer::Kind::unknown ? MessageKind::warning
                                                                    : MessageKind::failure;
    try {
        if (context)
            MessageBar::show(context, outcomeText(rules, claimNumber, answer), look,
                             closed ? std::chrono::milliseconds(kSuccessDuration) : rules.failureDuration);
    } catch (const std::exception &error) {
        // If the message bar throws, a top notice on the context's overlay host takes its place.
        if (OverlayHost *host = context ? OverlayHost::of(context) : nullptr)
            host->showTopNotice(QStringLiteral("Error closing claim: ") + errorText(error), AppColors::error(),
                                kNoticeDuration);
    }
    // Nothing past this point touches a dialog that has been destroyed.
    if (!self)
        co_return;
    const bool refused = answer.kind == Answer::Kind::refused || answer.kind == Answer::Kind::notAllowed;
    // Only a refusal keeps the dialog open; an unknown outcome always finishes, since the claim
    // may have been closed.
    if (refused && rules.staysOpenAfterFailure) {
        setSending(false);
        co_return;
    }
    // The kind is passed as an int so that open can tell it apart from a plain finish() from
    // Cancel.
    finish(QVariant::fromValue(static_cast<int>(answer.kind)));
}

QCoro::Task<std::optional<CloseClaimDialog::Answer>> CloseClaimDialog::open(QWidget *context, QString claimNumber,
                                                                           CloseClaimRules rules, CloseAction action)
{
    auto *dialog = new CloseClaimDialog(std::move(claimNumber), std::move(rules), std::move(action));
    dialog->m_context = context;
    DialogOptions options;
    // Clicking outside does not close the dialog; only Cancel or a finished submit ends it.
    options.barrierDismissible = false;
    const QVariant result = co_await ActionDialogPanel::present(context, dialog, options);
    // Cancel finishes with no value, so this gives nullopt even when a close had already been
    // sent.
    if (result.typeId() != QMetaType::Int)
        co_return std::nullopt;
    // Only the kind comes back; the message was already shown on the page.
    co_return Answer{static_cast<Answer::Kind>(result.toInt()), {}, {}};
}

QCoro::Task<> CloseClaimDialog::openFrom(QWidget *page, QPushButton *closeButton, QString claimNumber,
                                         CloseClaimRules rules, CloseAction action, std::function<bool()> claimOpen)
{
    QPointer<QPushButton> button(closeButton);
    // Disabled before the dialog opens, so a second click cannot open another one.
    button->setProperty(kClosing, true);
    button->setEnabled(false);
    // Every close sent from this dialog goes through holdButtonWhile, which keeps the button off
    // until the request ends.
    CloseAction held = [button, action = std::move(action), claimOpen](QString comments, QString caseResult) {
        return holdButtonWhile(button, action(std::move(comments), std::move(caseResult)), claimOpen);
    };
    auto dialog = open(page, std::move(claimNumber), std::move(rules), std::move(held));
    (void)co_await std::move(dialog);
    // The page's button may have been destroyed while the dialog was open.
    if (!button)
        co_return;
    button->setProperty(kClosing, false);
    enableCloseButton(button, claimOpen());
}

void CloseClaimDialog::enableCloseButton(QPushButton *closeButton, bool claimOpen)
{
    // Enabled only for an open claim when neither the dialog nor its request is running.
    closeButton->setEnabled(claimOpen && !closeButton->property(kClosing).toBool()
                            && !closeButton->property(kCloseRequest).toBool());
}
