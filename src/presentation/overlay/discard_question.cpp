/*
 * Asks in an in-window dialog whether entered data should be discarded. closeAsking() closes the
 * owner only after Discard, or at once when the owner holds no entries.
 */
#include "presentation/overlay/discard_question.h"

#include "presentation/overlay/action_dialog_panel.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

QCoro::Task<bool> DiscardQuestion::ask(QWidget *owner, QString title, QString text)
{
    // The panel starts without a parent; present() deletes it once it closes, or at once when
    // there is no window.
    auto *panel = new ActionDialogPanel(title);
    auto *words = new QLabel(text);
    words->setTextFormat(Qt::PlainText);
    words->setWordWrap(true);
    panel->contentLayout()->addWidget(words);
    QPushButton *keep = panel->addAction(QStringLiteral("Keep Editing"));
    QPushButton *discard = panel->addAction(QStringLiteral("Discard"), ActionDialogPanel::Look::danger);
    QObject::connect(keep, &QPushButton::clicked, panel, [panel] { panel->finish(false); });
    QObject::connect(discard, &QPushButton::clicked, panel, [panel] { panel->finish(true); });
    // A question about entries that are gone has nothing left to ask.
    if (owner)
        QObject::connect(owner, &QObject::destroyed, panel, [panel] { panel->finish(false); });
    const QVariant answer = co_await ActionDialogPanel::present(owner, panel);
    // Esc, Keep Editing and the owner's destruction all give false, so the entries are kept.
    co_return answer.toBool();
}

QCoro::Task<> DiscardQuestion::closeAsking(QWidget *owner, bool holdsEntries, QString title, QString text,
                                           std::function<void()> close)
{
    // Tracks whether the owner still exists after the question is awaited.
    const QPointer<QWidget> guard(owner);
    if (holdsEntries) {
        auto asking = ask(owner, std::move(title), std::move(text));
        const bool discard = co_await std::move(asking);
        if (!discard)
            co_return;
    }
    // With entries, close runs only after Discard and only while the owner is still alive.
    if (guard && close)
        close();
}
