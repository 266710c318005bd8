#pragma once

#include <QString>

class QWidget;

// Puts a text on the clipboard and confirms it in the asking screen's
// message bar (green, 2 s); a failure shows red. Never throws.
struct ClipboardHelper {
    static void copyToClipboard(const QString &text, const QWidget *context);
    // "Copied to clipboard: " and the text, cut to 50 characters plus "...".
    static QString confirmationText(const QString &text);
};
