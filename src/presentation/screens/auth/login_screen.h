#pragma once

#include <QWidget>

class AppScope;

// The sign-in screen: the first screen of every launch.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoginScreen(AppScope &scope, QWidget *parent = nullptr);

private:
    AppScope &m_scope;
};
