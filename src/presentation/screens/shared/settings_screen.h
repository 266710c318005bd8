/*
 * Declares the settings screen: the signed-in user's details, the password form, sign-out, and the
 * version with its update check, inside the shared frame. The accessors hand out the widgets the
 * constructor builds, so callers can read and drive them. The three coroutines are what the
 * buttons run, and they can also be called directly. The busy flag keeps a second password change
 * from starting while one is out.
 */
#pragma once

#include <QLabel>
#include <QWidget>

#include <qcoro/qcorotask.h>

class AppScope;
class BusyButton;
class QPushButton;
class SharedLayout;
class TextField;
class UpdatePanel;

// Who is signed in, the password change, sign-out, and the version with the
// update check. The flags only pick the frame's line of business.
class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    SettingsScreen(AppScope &scope, bool isMotor, bool isHealth, QWidget *parent = nullptr);

    bool isMotor() const { return m_isMotor; }
    bool isHealth() const { return m_isHealth; }
    SharedLayout *frame() const { return m_frame; }

    // The shown value of an information row ("Username   ", ...).
    QString infoValue(const QString &label) const;
    TextField *currentPasswordField() const { return m_current; }
    TextField *newPasswordField() const { return m_new; }
    TextField *confirmPasswordField() const { return m_confirm; }
    QLabel *errorLabel() const { return m_error; }
    QLabel *successLabel() const { return m_success; }
    BusyButton *changePasswordButton() const { return m_change; }
    QPushButton *logoutButton() const { return m_logout; }
    QPushButton *checkUpdatesButton() const { return m_checkUpdates; }
    QString versionText() const { return m_version->text(); }
    UpdatePanel *updatePanel() const { return m_updates; }

    QCoro::Task<> changePassword();
    QCoro::Task<> signOut();
    QCoro::Task<> checkForUpdates();

private:
    bool validate();

    AppScope &m_scope;
    bool m_isMotor;
    bool m_isHealth;
    bool m_busy = false;
    SharedLayout *m_frame = nullptr;
    // Each information row's padded label paired with the label that shows its value, in shown
    // order.
    QList<std::pair<QString, QLabel *>> m_info;
    TextField *m_current;
    TextField *m_new;
    TextField *m_confirm;
    QLabel *m_error;
    QLabel *m_success;
    BusyButton *m_change;
    QPushButton *m_logout;
    UpdatePanel *m_updates;
    QLabel *m_version;
    QPushButton *m_checkUpdates;
};
