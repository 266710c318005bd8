#pragma once

#include "presentation/cubits/state_holders.h"

#include <functional>

class Navigator;
class QWidget;

// Why a fresh root starts: a plain sign-in screen, or one that says the
// backend ended the session.
enum class FreshRoot { signIn, sessionExpired };

// What every screen of one application root reaches: its navigator, its
// long-lived state holders, and the way to start a fresh root (sign-out,
// the registration screen's sign-in link).
class AppScope {
public:
    AppScope(Navigator &navigator, StateHolders &holders, std::function<void(FreshRoot)> startFreshRoot);

    Navigator &navigator() const { return m_navigator; }
    StateHolders &holders() const { return m_holders; }
    template <typename T>
    T &holder() const
    {
        return m_holders.get<T>();
    }

    // Replaces everything shown with a new root at the sign-in screen. The
    // caller's screen is deleted from the event loop afterwards.
    void startFreshRoot(FreshRoot why = FreshRoot::signIn) const;
    // Stops what polls the backend for the signed-in user (the activity log
    // of this root, the appointment poller), as a session ends.
    void stopSessionPollers() const;

    // The scope of the root that shows `widget`; null outside any root.
    static AppScope *of(const QWidget *widget);
    // Marks `root` as the widget whose descendants use `scope`.
    static void attach(QWidget *root, AppScope *scope);

private:
    Navigator &m_navigator;
    StateHolders &m_holders;
    std::function<void(FreshRoot)> m_startFreshRoot;
};
