#pragma once

#include "presentation/cubits/auth/auth_state.h"

#include <QWidget>

#include <functional>

class AppScope;
class AuthCubit;
class BusyButton;
class QLabel;
class QPushButton;
class TextField;

// The sign-in screen: the first screen of every launch and of every fresh
// application root. Signs in through the root's AuthCubit and, after a
// successful sign-in, moves on to the home route of the user's role.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoginScreen(AppScope &scope, QWidget *parent = nullptr);
    // The width of the logo above the form.
    static constexpr int logoWidth = 430;

    TextField *usernameField() const { return m_username; }
    TextField *passwordField() const { return m_password; }
    BusyButton *loginButton() const { return m_login; }
    QPushButton *registerButton() const { return m_register; }
    QLabel *errorLabel() const { return m_error; }

    // What the "Login" button and Enter in the password field do.
    void handleLogin();

    // For a screen shown by a view that follows the session itself: the
    // routes that view moves to on its own on sign-in (replacing this
    // screen). The screen does not navigate to those, or a slow machine
    // could run both moves.
    void setRoutesShownByParent(std::function<bool(const QString &route)> shownByParent)
    {
        m_shownByParent = std::move(shownByParent);
    }

private:
    // Reacts to a newly published state (messages, navigation).
    void onState(const AuthState &state);
    // Shows a state: the error text and the button's busy look.
    void redraw(const AuthState &state);
    bool validate();

    AppScope &m_scope;
    AuthCubit &m_auth;
    TextField *m_username;
    TextField *m_password;
    QLabel *m_error;
    BusyButton *m_login;
    QPushButton *m_register;
    std::function<bool(const QString &route)> m_shownByParent;
};
