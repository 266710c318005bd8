#pragma once

#include "data/models/claim_rows.h"
#include "presentation/overlay/action_dialog_panel.h"
#include "presentation/widgets/forms/form_controls.h"

#include <QColor>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class FormTextField;
class QPushButton;

// The three entries of a hospital, trimmed.
struct NewHospitalEntry {
    QString name;
    QString address;
    QString location;
    bool operator==(const NewHospitalEntry &) const = default;
};

// How a line draws the dialog's two buttons; the rest of the dialog is the same everywhere.
struct HospitalDialogLook {
    // No fill: the theme's accent button.
    std::optional<QColor> confirmFill;
    QColor confirmText = Qt::white;
    // No colour: the theme's text button.
    std::optional<QColor> cancelText;

    static HospitalDialogLook health() { return {}; }
    // Orange confirm, black "Cancel".
    static HospitalDialogLook motor() { return {std::nullopt, Qt::white, QColor(Qt::black)}; }
    // Purple confirm with white text.
    static HospitalDialogLook tpp() { return {QColor::fromRgba(0xFF8E24AA), Qt::white, std::nullopt}; }
};

// "Add New Hospital": name and address required, location optional. The
// fields are checked only when the confirm button is pressed. A dialog with
// typed entries is not closed by a click beside it. The edit dialog below
// is the same form seeded with a row.
class HealthAddHospitalDialogAbove : public ActionDialogPanel {
    Q_OBJECT
public:
    explicit HealthAddHospitalDialogAbove(HospitalDialogLook look = HospitalDialogLook::health(),
                                          QWidget *parent = nullptr);

    // Opens the dialog in the window of `context`; nothing when cancelled.
    static QCoro::Task<std::optional<NewHospitalEntry>> ask(QWidget *context,
                                                            HospitalDialogLook look = HospitalDialogLook::health());

    FormTextField *nameField() const { return m_nameField; }
    FormTextField *addressField() const { return m_addressField; }
    FormTextField *locationField() const { return m_locationField; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *cancelButton() const { return m_cancel; }

    // Checks the fields; on success closes with the entry.
    void submit();

protected:
    struct Texts {
        QString title;
        QString locationLabel;
        QString confirm;
    };
    HealthAddHospitalDialogAbove(const Texts &texts, const NewHospitalEntry &seed, const HospitalDialogLook &look,
                                 QWidget *parent);
    static QCoro::Task<std::optional<NewHospitalEntry>> present(QWidget *context, HealthAddHospitalDialogAbove *dialog);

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

// "Edit Hospital " + position from 1: the add dialog's form seeded with the
// row's first three cells, its third field "Location", "Save Changes".
class EditHospitalDialog : public HealthAddHospitalDialogAbove {
    Q_OBJECT
public:
    EditHospitalDialog(int index, const Json &hospital, const HospitalDialogLook &look, QWidget *parent = nullptr);

    static QCoro::Task<std::optional<NewHospitalEntry>> ask(QWidget *context, int index, Json hospital,
                                                            HospitalDialogLook look);
};

// The lines' entry points: the shared dialogs with each line's buttons.
struct MotorAddHospitalDialogAbove {
    static QCoro::Task<std::optional<NewHospitalEntry>> ask(QWidget *context)
    {
        return HealthAddHospitalDialogAbove::ask(context, HospitalDialogLook::motor());
    }
};
struct MotorEditHospitalDialog {
    static QCoro::Task<std::optional<NewHospitalEntry>> ask(QWidget *context, int index, Json hospital)
    {
        return EditHospitalDialog::ask(context, index, std::move(hospital), HospitalDialogLook::motor());
    }
};
struct TPPAddHospitalDialog {
    static QCoro::Task<std::optional<NewHospitalEntry>> ask(QWidget *context)
    {
        return HealthAddHospitalDialogAbove::ask(context, HospitalDialogLook::tpp());
    }
};
struct TPPEditHospitalDialog {
    static QCoro::Task<std::optional<NewHospitalEntry>> ask(QWidget *context, int index, Json hospital)
    {
        return EditHospitalDialog::ask(context, index, std::move(hospital), HospitalDialogLook::tpp());
    }
};
