#pragma once

#include <QMainWindow>
#include <QPointer>

#include "app/claim_management_app.h"
class OverlayHost;

// The one main window: the overlay host with the current application root
// beneath its layers. Installs the top-notice presenter while it lives.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    OverlayHost *overlayHost() const { return m_host; }
    ClaimManagementApp *root() const { return m_root; }

    // Replaces the current root with a fresh one at the sign-in screen; the
    // old root (and its holders) is deleted from the event loop. The preview
    // windows, dialogs and message bar of the old session close first.
    void startFreshRoot(FreshRoot why = FreshRoot::signIn);

Q_SIGNALS:
    void rootReplaced(ClaimManagementApp *root);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    OverlayHost *m_host;
    QPointer<ClaimManagementApp> m_root;
    bool m_iconSet = false;
};
