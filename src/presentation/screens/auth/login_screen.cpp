#include "presentation/screens/auth/login_screen.h"

#include "core/theme/app_theme.h"
#include "presentation/widgets/common/app_logo.h"

#include <QLabel>
#include <QVBoxLayout>

LoginScreen::LoginScreen(AppScope &scope, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, AppColors::page());
    setPalette(p);
    auto *column = new QVBoxLayout(this);
    column->addStretch(1);
    column->addWidget(AppLogo::withWidth(AppLogo::Kind::old, 430), 0, Qt::AlignHCenter);
    auto *title = new QLabel(QStringLiteral("Login into your account"));
    AppTheme::textStyle(TextRole::displaySmall).withWeight(QFont::DemiBold).applyTo(title);
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addStretch(1);
    setAccessibleName(QStringLiteral("Login"));
}
