#include "app/home_view.h"

#include "presentation/navigation/app_scope.h"
#include "app/routes.h"
#include "presentation/cubits/auth/auth_cubit.h"
#include "core/utils/logging.h"
#include "presentation/screens/auth/login_screen.h"

#include <QStackedLayout>

HomeView::HomeView(AppScope &scope, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_stack(new QStackedLayout(this))
{
    m_stack->setContentsMargins(0, 0, 0, 0);
    AuthCubit &auth = m_scope.holder<AuthCubit>();
    auth.listen(this, [this](const AuthState &state) { follow(state); });
}

void HomeView::start() { follow(m_scope.holder<AuthCubit>().state()); }

void HomeView::follow(const AuthState &state)
{
    if (!std::holds_alternative<AuthAuthenticated>(state)) {
        qCInfo(lcApp).noquote() << "App: User not authenticated, showing login";
        showLogin();
        return;
    }
    const QString route = m_scope.holder<AuthCubit>().getHomeRoute();
    qCInfo(lcApp).noquote() << "App: User authenticated, home route: " + route;
    showHome(route);
}

QWidget *HomeView::currentScreen() const { return m_stack->currentWidget(); }

void HomeView::setScreen(QWidget *screen)
{
    QWidget *old = m_stack->currentWidget();
    m_stack->addWidget(screen);
    m_stack->setCurrentWidget(screen);
    if (old && old != screen) {
        m_stack->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
}

void HomeView::showLogin()
{
    if (m_login && m_stack->currentWidget() == m_login)
        return;
    m_home = nullptr;
    m_homeRoute.clear();
    m_login = new LoginScreen(m_scope, this);
    // This view shows a role's home screen on sign-in itself.
    m_login->setRoutesShownByParent([](const QString &route) { return Routes::isHomeRoute(route); });
    setScreen(m_login);
}

void HomeView::showHome(const QString &route)
{
    if (!Routes::isHomeRoute(route)) {
        qCInfo(lcApp).noquote() << "App: Unknown home route: " + route + ", showing login";
        showLogin();
        return;
    }
    if (m_home && m_homeRoute == route)
        return;
    m_homeRoute = route;
    m_home = Routes::buildHome(route, m_scope);
    m_login = nullptr;
    setScreen(m_home);
}
