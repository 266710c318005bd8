/*
 * Builds the add and edit hospital form: a fixed-width column of three text fields (name and
 * address required, location optional) above Cancel and a confirm button coloured by a
 * HospitalDialogLook. The constructor fills the three TextControllers from a NewHospitalEntry, so
 * the edit dialog reuses the same form with a row's first three cells and its own texts. Confirm
 * runs submit, which validates through the FormKey and closes the panel with a QStringList of the
 * three trimmed entries. present awaits the panel's result and turns that list back into a
 * NewHospitalEntry; any other result gives nothing.
 */
#include "presentation/widgets/claim/health_add_hospital_dialog_above.h"

#include "presentation/theme/app_theme.h"
#include "presentation/widgets/common/painted_icon.h"
#include "presentation/widgets/forms/shared_form_widgets.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The validator fails with `message` when the value is absent or only whitespace: "   " fails, "
// St. Luke " passes.
Validator requiredWith(const QString &message)
{
    return [message](const std::optional<QString> &value) -> std::optional<QString> {
        if (!value || value->trimmed().isEmpty())
            return message;
        return std::nullopt;
    };
}

void applyLook(QPushButton *confirm, QPushButton *cancel, const HospitalDialogLook &look)
{
    // Without confirmFill the button keeps the accent styling from addAction. With one, hover uses
    // the fill darker by factor 110 and the disabled state uses it lighter by factor 150.
    if (look.confirmFill) {
        confirm->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; }"
                                              "QPushButton:hover { background-color: %3; }"
                                              "QPushButton:disabled { background-color: %4; }")
                                   .arg(look.confirmFill->name(), look.confirmText.name(),
                                        look.confirmFill->darker(110).name(), look.confirmFill->lighter(150).name()));
    }
    // Only the motor look sets this (black), so the health and TPP cancel buttons keep the theme's
    // text button.
    if (look.cancelText)
        cancel->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(look.cancelText->name()));
}
} // namespace

// The add dialog: fixed add texts and an empty seed, so all three fields start blank.
HealthAddHospitalDialogAbove::HealthAddHospitalDialogAbove(HospitalDialogLook look, QWidget *parent)
    : HealthAddHospitalDialogAbove(Texts{QStringLiteral("Add New Hospital"), QStringLiteral("Hospital Location"),
                                         QStringLiteral("Add Hospital")},
                                   NewHospitalEntry{}, look, parent)
{
}

HealthAddHospitalDialogAbove::HealthAddHospitalDialogAbove(const Texts &texts, const NewHospitalEntry &seed,
                                                           const HospitalDialogLook &look, QWidget *parent)
    : ActionDialogPanel(texts.title, parent)
{
    // The edit dialog's row values arrive here. The add dialog's seed is empty.
    m_name.setText(seed.name);
    m_address.setText(seed.address);
    m_location.setText(seed.location);

    auto *form = new QWidget(this);
    form->setFixedWidth(340);
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    const QColor iconColor = AppColors::mutedText();
    FormFieldOptions name;
    name.validator = requiredWith(QStringLiteral("Hospital name is required"));
    name.perfixIcon = PaintedIcon::icon(Glyph::hospital, iconColor);
    m_nameField = SharedFormWidgets::buildFormField(m_name, QStringLiteral("Hospital Name *"), name);
    FormFieldOptions address;
    address.validator = requiredWith(QStringLiteral("Hospital address is required"));
    address.perfixIcon = PaintedIcon::icon(Glyph::pin, iconColor);
    address.maxLines = 2;
    m_addressField = SharedFormWidgets::buildFormField(m_address, QStringLiteral("Hospital Address *"), address);
    FormFieldOptions location;
    location.perfixIcon = PaintedIcon::icon(Glyph::place, iconColor);
    m_locationField = SharedFormWidgets::buildFormField(m_location, texts.locationLabel, location);
    // Each field gets 16 px above it, the first one included.
    for (FormTextField *field : {m_nameField, m_addressField, m_locationField}) {
        layout->addSpacing(16);
        layout->addWidget(field);
    }
    contentLayout()->addWidget(form);
    // submit's validate call works through this key attached to the form holding the three fields.
    m_formKey.attach(form);
    setInitialFocus(m_nameField->editor());

    m_cancel = addAction(QStringLiteral("Cancel"));
    m_add = addAction(texts.confirm, Look::accent);
    // Runs after both buttons exist, so a look's colours replace the styling addAction gave them.
    applyLook(m_add, m_cancel, look);
    // Cancel finishes with no value, which present turns into nothing.
    connect(m_cancel, &QPushButton::clicked, this, [this] { finish(); });
    connect(m_add, &QPushButton::clicked, this, &HealthAddHospitalDialogAbove::submit);
}

void HealthAddHospitalDialogAbove::submit()
{
    // Validation happens only here, so errors first show when confirm is pressed.
    if (!m_formKey.validate())
        return;
    NewHospitalEntry entry{m_name.text().trimmed(), m_address.text().trimmed(), m_location.text().trimmed()};
    // The entry travels as a QStringList inside the QVariant, and present checks for exactly that
    // type.
    finish(QVariant::fromValue(QStringList{entry.name, entry.address, entry.location}));
}

QCoro::Task<std::optional<NewHospitalEntry>> HealthAddHospitalDialogAbove::present(QWidget *context,
                                                                                   HealthAddHospitalDialogAbove *dialog)
{
    DialogOptions options;
    options.barrierDismissible = false;
    // barrierDismissible is off for every add and edit dialog.
    const QVariant result = co_await ActionDialogPanel::present(context, dialog, options);
    // Anything but the QStringList that submit sends, such as the close from Cancel, ends as
    // nothing.
    if (result.typeId() != QMetaType::QStringList)
        co_return std::nullopt;
    const QStringList parts = result.toStringList();
    // value(i) yields an empty string for a missing index.
    co_return NewHospitalEntry{parts.value(0), parts.value(1), parts.value(2)};
}

QCoro::Task<std::optional<NewHospitalEntry>> HealthAddHospitalDialogAbove::ask(QWidget *context,
                                                                               HospitalDialogLook look)
{
    return present(context, new HealthAddHospitalDialogAbove(look));
}

// `index` counts from 0, so index 2 gives the title "Edit Hospital 3".
EditHospitalDialog::EditHospitalDialog(int index, const Json &hospital, const HospitalDialogLook &look,
                                       QWidget *parent)
    : HealthAddHospitalDialogAbove(Texts{QStringLiteral("Edit Hospital %1").arg(index + 1), QStringLiteral("Location"),
                                         QStringLiteral("Save Changes")},
                                   NewHospitalEntry{RowCells::text(hospital, 0), RowCells::text(hospital, 1),
                                                    RowCells::text(hospital, 2)},
                                   look, parent)
{
}

QCoro::Task<std::optional<NewHospitalEntry>> EditHospitalDialog::ask(QWidget *context, int index, Json hospital,
                                                                     HospitalDialogLook look)
{
    return present(context, new EditHospitalDialog(index, hospital, look));
}
