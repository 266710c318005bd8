#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class QWidget;

// The one question a dialog asks before typed or picked entries are thrown
// away: "Keep Editing" or "Discard".
struct DiscardQuestion {
    // Asks in the window of `owner`; true when the entries may go. The
    // question closes unanswered (false) if `owner` goes first.
    static QCoro::Task<bool> ask(QWidget *owner, QString title, QString text);
    // A dialog's Cancel (and Esc): `close` runs at once when the dialog
    // holds no entries, else once "Discard" was chosen, and never after
    // `owner` has gone.
    static QCoro::Task<> closeAsking(QWidget *owner, bool holdsEntries, QString title, QString text,
                                     std::function<void()> close);
};
