/*
 * Builds one application root: the constructor makes the state holders and navigator, wraps them
 * in an AppScope attached to this widget, then pushes the home view as the root route and starts
 * it. When the auth holder reaches the session-expired state, the root stops the session pollers
 * and asks for a fresh root. The destructor deletes the navigator before the holders.
 */
#include "app/claim_management_app.h"

#include "presentation/navigation/app_scope.h"
#include "app/home_view.h"
#include "presentation/navigation/navigator.h"
#include "app/routes.h"
#include "presentation/cubits/auth/auth_cubit.h"
#include "presentation/cubits/state_holders.h"

#include <QVBoxLayout>

ClaimManagementApp::ClaimManagementApp(std::function<void(FreshRoot)> startFreshRoot, FreshRoot start, QWidget *parent)
    : QWidget(parent)
    , m_holders(new StateHolders(this))
    , m_navigator(new Navigator(this))
    , m_scope(std::make_unique<AppScope>(*m_navigator, *m_holders, std::move(startFreshRoot)))
{
    AppScope::attach(this, m_scope.get());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_navigator);

    AppScope &scope = *m_scope;
    AuthCubit &auth = m_holders->get<AuthCubit>();
    // A root started after an expiry shows it on the auth holder before any listener is set.
    if (start == FreshRoot::sessionExpired)
        auth.showSessionExpired();
    // The scope is captured by reference: m_scope is destroyed only after the destructor body has
    // deleted the navigator and holders.
    auth.listen(this, [&scope](const AuthState &state) {
        if (!std::holds_alternative<AuthSessionExpired>(state))
            return;
        scope.stopSessionPollers();
        scope.startFreshRoot(FreshRoot::sessionExpired);
    });
    // Every named route is built with this root's scope.
    m_navigator->setRouteBuilder([&scope](const RouteSettings &settings) { return Routes::build(settings, scope); });
    m_homeView = new HomeView(scope);
    m_navigator->push(m_homeView, RouteSettings{Routes::root, {}});
    m_homeView->start();
}

ClaimManagementApp::~ClaimManagementApp()
{
    // Screens may still reach the holders while they go: screens first.
    delete m_navigator;
    delete m_holders;
}
