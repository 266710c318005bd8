#pragma once

#include "core/utils/logging.h"
#include "presentation/cubits/claims/claim_editor.h"
#include "presentation/cubits/claims/claim_field_spec.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/overlay/action_dialog_panel.h"
#include "presentation/widgets/claim/claim_field_table.h"
#include "presentation/widgets/forms/shared_form_widgets.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;

// The small dialog in which a detail screen changes one field of a claim:
// the current value, then a text field (or a drop-down of fixed choices).
// "Update" checks the new value by the field's kind and hands it to
// `onSubmit` just before the dialog closes; the caller writes the claim.
class ReassignFieldDialog : public ActionDialogPanel {
    Q_OBJECT
public:
    ReassignFieldDialog(QString fieldName, QString currentValue, QString fieldType,
                        std::function<void(const QString &)> onSubmit,
                        std::optional<QStringList> options = std::nullopt, QWidget *parent = nullptr);

    // Opens the dialog in the window of `context` and waits until it closes.
    static QCoro::Task<> open(QWidget *context, QString fieldName, QString currentValue, QString fieldType,
                              std::function<void(const QString &)> onSubmit,
                              std::optional<QStringList> options = std::nullopt);

    // The input kind of the text field for a field kind ("phone", "number",
    // "amount", "email", "date"; anything else is plain text).
    static KeyboardType keyboardTypeFor(const QString &fieldType);
    // The message for a trimmed value of that kind; none when it passes.
    static std::optional<QString> checkValue(const QString &fieldType, const QString &value);

    // The "Update" action.
    void validateAndSubmit();

    const QString &fieldName() const { return m_fieldName; }
    const QString &fieldType() const { return m_fieldType; }
    // The value "Update" would check now.
    QString pendingValue() const;
    const std::optional<QString> &errorText() const { return m_errorText; }
    QLineEdit *valueField() const { return m_field; }
    QComboBox *optionsBox() const { return m_options; }
    QLabel *errorLabel() const { return m_error; }
    QLabel *currentValueLabel() const { return m_current; }

private:
    void setErrorText(std::optional<QString> text);

    QString m_fieldName;
    QString m_fieldType;
    std::function<void(const QString &)> m_onSubmit;
    // The value to submit: the typed text, or the chosen option.
    QString m_value;
    std::optional<QString> m_errorText;
    QLabel *m_current = nullptr;
    QLineEdit *m_field = nullptr;
    QComboBox *m_options = nullptr;
    QLabel *m_error = nullptr;
};

// The editor of one field cell, by its key in the line's field table: the
// date or time picker, else the dialog (its drop-down where the table gives
// choices). The picked or typed text goes to `write` with the cell's key.
struct ClaimFieldEditing {
    using Write = std::function<QCoro::Task<bool>(QString key, QString text)>;
    static QCoro::Task<> edit(QWidget *context, const ClaimFieldSpecs &fields, ClaimFieldCell cell, Write write);
};

// One field written by key through the page's editor, its outcome shown on
// the page while it is there: green "<label> updated successfully!", red
// "Authentication required" without a token, orange the editor's words
// for an outcome nobody knows, else red "Failed to update <label>: " and
// the error. True when the backend took it.
template <typename Record>
QCoro::Task<bool> writeFieldAndReport(QPointer<QWidget> page, ClaimEditor<Record> editor, QString key, QString text)
{
    constexpr std::chrono::seconds kDuration{4};
    const ClaimFieldSpec *field = editor.fields().byKey(key);
    const QString label = field ? field->label : key;
    auto writing = editor.editField(key, std::move(text));
    const ClaimEditOutcome outcome = co_await std::move(writing);
    if (!outcome.isAccepted())
        qCWarning(lcClaims).noquote() << "❌ Error updating field:" << label << outcome.message;
    if (!page)
        co_return outcome.isAccepted();
    if (outcome.isAccepted())
        MessageBar::show(page, label + QStringLiteral(" updated successfully!"), MessageKind::success, kDuration);
    else if (outcome.kind == ClaimEditOutcome::Kind::noToken)
        MessageBar::show(page, QStringLiteral("Authentication required"), MessageKind::failure, kDuration);
    else if (outcome.kind == ClaimEditOutcome::Kind::unknown)
        MessageBar::show(page, outcome.message, MessageKind::warning, kDuration);
    else
        MessageBar::show(page, QStringLiteral("Failed to update ") + label + QStringLiteral(": ") + outcome.message,
                         MessageKind::failure, kDuration);
    co_return outcome.isAccepted();
}
