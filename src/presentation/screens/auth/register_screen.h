#pragma once

#include <QWidget>

class AppScope;

// Registration of a line-of-business manager account.
class RegisterScreen : public QWidget {
    Q_OBJECT
public:
    explicit RegisterScreen(AppScope &scope, QWidget *parent = nullptr);

private:
    AppScope &m_scope;
};
