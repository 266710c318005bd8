/*
 * Declares the registration screen: a widget that owns its RegistrationCubit and exposes each
 * field, the role box, the role error label and both buttons, so other code can read and drive the
 * form. handleRegister is the submit path, and chosenRole reads the role the box currently holds.
 */
#pragma once

#include "presentation/cubits/auth/auth_state.h"

#include <QStringList>
#include <QWidget>

class AppScope;
class BusyButton;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class RegistrationCubit;
class TextField;

// Registration of a line-of-business manager account, with its own
// RegistrationCubit for as long as the screen lives.
class RegisterScreen : public QWidget {
    Q_OBJECT
public:
    explicit RegisterScreen(AppScope &scope, QWidget *parent = nullptr);
    // Defined out of line, in the source file.
    ~RegisterScreen() override;

    // The text under each offered role.
    static QString descriptionOf(const QString &role);

    TextField *usernameField() const { return m_username; }
    TextField *fullNameField() const { return m_fullName; }
    TextField *passwordField() const { return m_password; }
    TextField *confirmField() const { return m_confirm; }
    TextField *emailField() const { return m_email; }
    TextField *phoneField() const { return m_phone; }
    QComboBox *roleBox() const { return m_role; }
    QLabel *roleError() const { return m_roleError; }
    BusyButton *registerButton() const { return m_submit; }
    QPushButton *loginLink() const { return m_loginLink; }
    // The cubit belongs to the screen; the reference is valid only while the screen lives.
    RegistrationCubit &cubit() const { return *m_cubit; }

    // The chosen role, empty when none is chosen.
    QString chosenRole() const;
    void handleRegister();

private:
    void onState(const RegistrationState &state);
    // Marks every invalid field and the role at once; true only when none has an error.
    bool validate();

    AppScope &m_scope;
    RegistrationCubit *m_cubit;
    TextField *m_username;
    TextField *m_fullName;
    TextField *m_password;
    TextField *m_confirm;
    TextField *m_email;
    TextField *m_phone;
    QComboBox *m_role;
    QLabel *m_roleError;
    BusyButton *m_submit;
    QPushButton *m_loginLink;
    // The scroll area around the form, set in the constructor; handleRegister asks it for a new
    // geometry after check texts change the form's height.
    QScrollArea *m_scroll = nullptr;
};
