/*
 * Copies a text through the platform clipboard and reports the result in the asking widget's
 * message bar. An exception from the clipboard becomes a red message instead of leaving this
 * function.
 */
#include "presentation/widgets/common/clipboard_helper.h"

#include "core/exceptions/text_exception.h"
#include "platform/clipboard.h"
#include "presentation/overlay/message_bar.h"

#include <QPointer>
#include <QWidget>

namespace {
constexpr std::chrono::milliseconds confirmationDuration{2000};
}

QString ClipboardHelper::confirmationText(const QString &text)
{
    // Example: a 60-character text shows its first 50 characters plus "..."; a text of exactly 50
    // characters is shown whole.
    const QString shown = text.size() > 50 ? text.left(50) + QStringLiteral("...") : text;
    return QStringLiteral("Copied to clipboard: ") + shown;
}

void ClipboardHelper::copyToClipboard(const QString &text, const QWidget *context)
{
    // Tracked through a QPointer, so no message is attempted when no context was given or it has
    // been destroyed.
    const QPointer<const QWidget> asking(context);
    try {
        Clipboard::instance().setText(text);
    } catch (const std::exception &error) {
        if (asking)
            MessageBar::show(asking, QStringLiteral("Failed to copy to clipboard: ") + errorText(error),
                             MessageKind::failure, confirmationDuration);
        return;
    }
    if (asking)
        MessageBar::show(asking, confirmationText(text), MessageKind::success, confirmationDuration);
}
