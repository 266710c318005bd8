#pragma once

#include <QPointer>
#include <QWidget>

// Keeps a button disabled from the click that starts something until that
// has ended: a dialog it opens after a fetch stays one dialog, however often
// the button is clicked while the fetch is out. Hold one for as long as the
// reason lasts (the coroutine that fetches and shows the dialog, a run).
//
// Locks on one button count: the button comes back only when the last one
// goes, and then to the state its owner gave it, never simply to enabled. An
// owner that enables or disables a lockable button for its own reasons (a
// role, a busy copy) does so through `setEnabled`, so that its choice waits
// behind a lock instead of lifting it.
class ClickLock {
public:
    ClickLock() = default;
    explicit ClickLock(QWidget *button);
    ~ClickLock();
    ClickLock(ClickLock &&other) noexcept;
    ClickLock &operator=(ClickLock &&other) noexcept;
    ClickLock(const ClickLock &) = delete;
    ClickLock &operator=(const ClickLock &) = delete;

    // Lets go early; nothing when already let go (or never taken).
    void release();
    bool holds() const { return !m_button.isNull(); }

    static bool isLocked(const QWidget *button);
    // The owner's own state for `button`: shown at once when no lock holds,
    // otherwise once the last lock goes.
    static void setEnabled(QWidget *button, bool enabled);

private:
    QPointer<QWidget> m_button;
};
