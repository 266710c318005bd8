#include "presentation/widgets/claim/health_add_hospital_dialog_above.h"

#include "presentation/theme/app_theme.h"
#include "presentation/widgets/common/painted_icon.h"
#include "presentation/widgets/forms/shared_form_widgets.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace {
Validator requiredWith(const QString &message)
{
    return [message](const std::optional<QString> &value) -> std::optional<QString> {
        if (!value || value->trimmed().isEmpty())
            return message;
        return std::nullopt;
    };
}
} // namespace

HealthAddHospitalDialogAbove::HealthAddHospitalDialogAbove(QWidget *parent)
    : ActionDialogPanel(QStringLiteral("Add New Hospital"), parent)
{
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
    m_locationField = SharedFormWidgets::buildFormField(m_location, QStringLiteral("Hospital Location"), location);
    for (FormTextField *field : {m_nameField, m_addressField, m_locationField}) {
        layout->addSpacing(16);
        layout->addWidget(field);
    }
    contentLayout()->addWidget(form);
    m_formKey.attach(form);
    setInitialFocus(m_nameField->editor());

    m_cancel = addAction(QStringLiteral("Cancel"));
    m_add = addAction(QStringLiteral("Add Hospital"), Look::accent);
    connect(m_cancel, &QPushButton::clicked, this, [this] { finish(); });
    connect(m_add, &QPushButton::clicked, this, &HealthAddHospitalDialogAbove::submit);
}

void HealthAddHospitalDialogAbove::submit()
{
    if (!m_formKey.validate())
        return;
    NewHospitalEntry entry{m_name.text().trimmed(), m_address.text().trimmed(), m_location.text().trimmed()};
    finish(QVariant::fromValue(QStringList{entry.name, entry.address, entry.location}));
}

QCoro::Task<std::optional<NewHospitalEntry>> HealthAddHospitalDialogAbove::ask(QWidget *context)
{
    auto *dialog = new HealthAddHospitalDialogAbove();
    DialogOptions options;
    options.barrierDismissible = false;
    const QVariant result = co_await ActionDialogPanel::present(context, dialog, options);
    if (result.typeId() != QMetaType::QStringList)
        co_return std::nullopt;
    const QStringList parts = result.toStringList();
    co_return NewHospitalEntry{parts.value(0), parts.value(1), parts.value(2)};
}
