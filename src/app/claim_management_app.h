#pragma once

#include "presentation/navigation/app_scope.h"

#include <QWidget>

#include <functional>
#include <memory>

class HomeView;
class Navigator;
class StateHolders;

// One application root: its long-lived state holders (created on first
// lookup), its navigator with the named routes, and the home view as the
// first route "/". A fresh root is a complete, independent application.
// When the backend ends the session, the root stops the session's pollers
// and asks for a fresh root that says so on its sign-in screen.
class ClaimManagementApp : public QWidget {
    Q_OBJECT
public:
    explicit ClaimManagementApp(std::function<void(FreshRoot)> startFreshRoot, FreshRoot start = FreshRoot::signIn,
                                QWidget *parent = nullptr);
    ~ClaimManagementApp() override;

    Navigator &navigator() const { return *m_navigator; }
    StateHolders &holders() const { return *m_holders; }
    AppScope &scope() const { return *m_scope; }
    HomeView *homeView() const { return m_homeView; }

private:
    StateHolders *m_holders;
    Navigator *m_navigator;
    std::unique_ptr<AppScope> m_scope;
    HomeView *m_homeView = nullptr;
};
