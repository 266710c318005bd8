/*
 * Builds the "Reopen Claim" confirmation form, runs the page-supplied reopen action when Reopen is
 * clicked, and reacts to its outcome. Clicking Reopen starts the submit() coroutine, which
 * validates the form and disables the button. It then awaits the action, handing it two callbacks
 * built from guarded pointers to the dialog and the page. A success is left to the route replacer,
 * which closes the dialog. An unknown outcome closes the dialog and warns on the page, and a
 * refusal re-enables the button and shows the error inside the dialog.
 */
#include "presentation/widgets/claim/reopen_claim_dialog.h"

#include "presentation/navigation/navigator.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/widgets/claim/close_claim_dialog.h"
#include "presentation/widgets/common/selectable_text.h"
#include "presentation/widgets/forms/shared_form_widgets.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace {
// One display time, 5 seconds, serves both the page warning for an unknown outcome and the
// in-dialog failure bar.
constexpr std::chrono::seconds kFailureDuration{5};
}

ReopenClaimDialog::ReopenClaimDialog(QString claimNumber, TextController &comment, ReopenAction action, QWidget *page,
                                     QWidget *parent)
    : ActionDialogPanel(QStringLiteral("Reopen Claim"), parent)
    , m_claimNumber(std::move(claimNumber))
    , m_action(std::move(action))
    , m_comment(&comment)
    , m_page(page)
{
    // The shared claim-dialog form supplies the widget and its column; the fields go into that
    // column, and the widget then goes into the panel's content.
    const ClaimDialogForm built = ClaimDialogForm::build(this, m_claimNumber, QStringLiteral("reopenClaimNumber"));
    QWidget *form = built.widget;
    QVBoxLayout *layout = built.layout;
    layout->addWidget(new SelectableFormText(QStringLiteral("Are you sure you want to reopen this claim?")));

    FormFieldOptions numberOptions;
    numberOptions.isRequired = true;
    // The number is copied so the validator owns its own value and does not reach back into the
    // dialog.
    const QString expected = m_claimNumber;
    // Letter case and blanks count: the number must be typed exactly.
    numberOptions.validator = [expected](const std::optional<QString> &value) -> std::optional<QString> {
        // An absent value is compared as an empty string, so leaving the field unset fails the
        // match.
        if (value.value_or(QString()) != expected)
            return QStringLiteral("Claim number does not match");
        return std::nullopt;
    };
    // Bound to m_number, the dialog's own controller, while the comment field below is bound to
    // the caller's controller.
    m_numberField = SharedFormWidgets::buildFormField(m_number, QStringLiteral("Claim Number"), numberOptions);
    layout->addWidget(m_numberField);

    FormFieldOptions commentOptions;
    commentOptions.isRequired = true;
    commentOptions.maxLines = 4;
    m_commentField = SharedFormWidgets::buildFormField(comment, QStringLiteral("Enter Reopen Comment"), commentOptions);
    layout->addWidget(m_commentField);
    contentLayout()->addWidget(form);
    // Attaching the key to the form lets submit() validate both required fields and the number
    // rule in one call.
    m_formKey.attach(form);
    setInitialFocus(m_numberField->editor());

    m_cancel = addAction(QStringLiteral("Cancel"), Look::neutral);
    m_reopen = addAction(QStringLiteral("Reopen"), Look::success);
    // Cancel finishes without a value; open() turns whatever result comes back into a bool.
    connect(m_cancel, &QPushButton::clicked, this, [this] { finish(); });
    connect(m_reopen, &QPushButton::clicked, this, [this] {
        auto task = submit();
        // The task is handed to QCoro with the dialog as context and an empty continuation, so the
        // click handler returns at once while submit() runs on.
        QCoro::connect(std::move(task), this, [] {});
    });
}

QCoro::Task<> ReopenClaimDialog::submit()
{
    // Nothing is sent if validation fails, if the caller's comment controller has been destroyed
    // (the QPointer is null), or if no action was given.
    if (!m_formKey.validate() || !m_comment || !m_action)
        co_return;
    // Both guards are checked after the await, because the dialog or the page may be destroyed
    // while the request runs.
    QPointer<ReopenClaimDialog> self(this);
    QPointer<QWidget> page(m_page);
    // One request at a time: the button waits for the answer.
    m_reopen->setEnabled(false);
    // Lets the service ask, before navigating, whether this dialog still exists.
    ClaimService::StillShown stillShown = [self] { return !self.isNull(); };
    ClaimService::RouteReplacer openClosedCases = [self, page](const QString &route, const QVariantMap &arguments) {
        if (self)
            self->finish(true);
        // In the dialog's place above the page: the closed cases' back arrow
        // goes to the line's home, and the page with its closed copy goes too.
        if (Navigator *navigator = page ? Navigator::of(page) : nullptr)
            navigator->pushNamed(route, arguments);
    };
    // The comment text is read now, at send time, not when the dialog was built.
    auto reopening = m_action(m_comment->text(), std::move(stillShown), std::move(openClosedCases));
    const ClaimService::Outcome outcome = co_await std::move(reopening);
    // On success there is nothing left to do here, because the replacer already closed the dialog;
    // a destroyed dialog must not be touched at all.
    if (!self || outcome.success)
        co_return;
    // Reopened or not, nobody knows: the page has read the claim again and
    // shows what the server holds; nothing is tried again from here.
    if (outcome.unknown) {
        // The warning goes to the page because the dialog closes on the next line.
        if (page)
            MessageBar::show(page, outcome.message, MessageKind::warning, kFailureDuration);
        finish(false);
        co_return;
    }
    // A refusal leaves the dialog open, so the button comes back for another try.
    m_reopen->setEnabled(true);
    // Example: message "Server busy" gives "Failed to reopen claim: Server busy"; an empty message
    // leaves the bare text.
    QString text = QStringLiteral("Failed to reopen claim");
    if (!outcome.message.isEmpty())
        text += QStringLiteral(": ") + outcome.message;
    MessageBar::show(this, text, MessageKind::failure, kFailureDuration);
}

QCoro::Task<bool> ReopenClaimDialog::open(QWidget *page, QString claimNumber, TextController &comment,
                                          ReopenAction action)
{
    auto *dialog = new ReopenClaimDialog(std::move(claimNumber), comment, std::move(action), page);
    DialogOptions options;
    options.barrierDismissible = false;
    const QVariant result = co_await ActionDialogPanel::present(page, dialog, options);
    // True only when the dialog finished with a true value, as the route replacer does;
    // finish(false) on an unknown outcome gives false.
    co_return result.toBool();
}
