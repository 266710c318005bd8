#include "presentation/screens/auth/register_screen.h"

#include "core/theme/app_theme.h"

#include <QLabel>
#include <QVBoxLayout>

RegisterScreen::RegisterScreen(AppScope &scope, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
{
    auto *column = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Register"));
    AppTheme::textStyle(TextRole::displaySmall).applyTo(title);
    column->addWidget(title, 0, Qt::AlignCenter);
    setAccessibleName(QStringLiteral("Register"));
}
