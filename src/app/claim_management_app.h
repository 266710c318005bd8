#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class AppScope;
class HomeView;
class Navigator;
class StateHolders;

// One application root: its long-lived state holders (created on first
// lookup), its navigator with the named routes, and the home view as the
// first route "/". A fresh root is a complete, independent application.
class ClaimManagementApp : public QWidget {
    Q_OBJECT
public:
    explicit ClaimManagementApp(std::function<void()> startFreshRoot, QWidget *parent = nullptr);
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
