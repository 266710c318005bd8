#pragma once

#include "presentation/overlay/action_dialog_panel.h"
#include "presentation/widgets/forms/form_controls.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class FormTextField;
class QPushButton;

// The three entries of a new hospital, trimmed.
struct NewHospitalEntry {
    QString name;
    QString address;
    QString location;
    bool operator==(const NewHospitalEntry &) const = default;
};

// "Add New Hospital": name and address required, location optional. The
// fields are checked only when "Add Hospital" is pressed. A dialog with
// typed entries is not closed by a click beside it.
class HealthAddHospitalDialogAbove : public ActionDialogPanel {
    Q_OBJECT
public:
    explicit HealthAddHospitalDialogAbove(QWidget *parent = nullptr);

    // Opens the dialog in the window of `context`; nothing when cancelled.
    static QCoro::Task<std::optional<NewHospitalEntry>> ask(QWidget *context);

    FormTextField *nameField() const { return m_nameField; }
    FormTextField *addressField() const { return m_addressField; }
    FormTextField *locationField() const { return m_locationField; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *cancelButton() const { return m_cancel; }

    // Checks the fields; on success closes with the entry.
    void submit();

private:
    FormKey m_formKey;
    TextController m_name;
    TextController m_address;
    TextController m_location;
    FormTextField *m_nameField;
    FormTextField *m_addressField;
    FormTextField *m_locationField;
    QPushButton *m_add;
    QPushButton *m_cancel;
};
