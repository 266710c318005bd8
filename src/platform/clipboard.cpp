/*
 * Puts the system clipboard behind a replaceable process-wide instance. instance() builds a
 * SystemClipboard on first use, and setInstance swaps in another one; passing null lets the next
 * instance() build the system one again.
 */
#include "platform/clipboard.h"

#include "core/exceptions/text_exception.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {
class SystemClipboard : public Clipboard {
public:
    void setText(const QString &text) override
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        // QGuiApplication::clipboard() may be null where no clipboard exists. A copy then throws,
        // while text() below reads as empty.
        if (!clipboard)
            throw TextException::withMessage(QStringLiteral("No clipboard is available"));
        clipboard->setText(text, QClipboard::Clipboard);
    }
    QString text() const override
    {
        const QClipboard *clipboard = QGuiApplication::clipboard();
        return clipboard ? clipboard->text(QClipboard::Clipboard) : QString();
    }
};

std::unique_ptr<Clipboard> &shared()
{
    static std::unique_ptr<Clipboard> clipboard;
    return clipboard;
}
} // namespace

Clipboard &Clipboard::instance()
{
    if (!shared())
        shared() = std::make_unique<SystemClipboard>();
    return *shared();
}

void Clipboard::setInstance(std::unique_ptr<Clipboard> clipboard) { shared() = std::move(clipboard); }
