#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class AppScope;
#include "presentation/cubits/auth/auth_state.h"
#include "presentation/screens/auth/login_screen.h"
class QStackedLayout;

// The application's first route ("/"): the sign-in screen until someone is
// signed in, then the home screen of the user's role. The sign-in screen
// stays the same instance while nobody is signed in, so typed text and
// focus survive a failed attempt.
class HomeView : public QWidget {
    Q_OBJECT
public:
    explicit HomeView(AppScope &scope, QWidget *parent = nullptr);

    // Shows the screen for the current sign-in state. Called once the view
    // sits in its route: a screen built inside its final parent is styled
    // once, where one built first and moved in is restyled at every move.
    void start();

    QWidget *currentScreen() const;
    LoginScreen *loginScreen() const { return m_login; }

    void showLogin();
    // Shows the home screen of `route`; a route that is not a home route
    // shows the sign-in screen.
    void showHome(const QString &route);

private:
    // Any state but signed in shows the sign-in screen (the same instance
    // throughout); signed in shows the home of the user's role.
    void follow(const AuthState &state);
    void setScreen(QWidget *screen);

    AppScope &m_scope;
    QStackedLayout *m_stack;
    QPointer<LoginScreen> m_login;
    QPointer<QWidget> m_home;
    QString m_homeRoute;
};
