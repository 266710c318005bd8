// The second yardstick of bench/startup_ratio.sh: the sign-in screen's
// controls (title, two fields, a button, a link) in stock Qt widgets with no
// theme, style sheet or icons, in a window the size of the application's.
// What it costs over the bare window is the price of drawing any text; what
// the application costs over it is its own.
#include "app/startup_probe.h"
#include "startup_yardstick.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    StartupProbe::install();
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    column->addStretch();
    auto *title = new QLabel(QStringLiteral("Login"));
    QFont large = title->font();
    large.setPointSize(large.pointSize() * 2);
    large.setBold(true);
    title->setFont(large);
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto *user = new QLineEdit;
    user->setPlaceholderText(QStringLiteral("Username"));
    auto *password = new QLineEdit;
    password->setPlaceholderText(QStringLiteral("Password"));
    password->setEchoMode(QLineEdit::Password);
    column->addWidget(user);
    column->addWidget(password);
    column->addWidget(new QPushButton(QStringLiteral("Login")));
    column->addWidget(new QLabel(QStringLiteral("Don't have an account? Register")), 0, Qt::AlignHCenter);
    column->addStretch();
    user->setFocus();
    showAtAppWindowSize(window);
    return app.exec();
}
