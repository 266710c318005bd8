#include "presentation/screens/intake/intake_fields.h"

#include "core/constants/app_constants.h"
#include "presentation/screens/intake/investigator_tabs.h"
#include "presentation/theme/app_theme.h"
#include "presentation/widgets/common/painted_icon.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>

QStringList IntakeFields::companyOptions()
{
    QStringList options = insuranceCompanies();
    options.append(QString::fromLatin1(BaseClaimFormState::kMiscellaneous));
    return options;
}

IntakeFields::CompanyFields IntakeFields::companyFields(BaseClaimFormState &form, TextController &customCompany,
                                                        std::function<void()> onPicked)
{
    CompanyFields fields;
    FormFieldOptions custom;
    custom.isRequired = true;
    custom.perfixIcon = PaintedIcon::icon(Glyph::description, AppColors::mutedText());
    custom.validator = BaseClaimFormState::validateRequired;
    fields.customName = SharedFormWidgets::buildFormField(customCompany, QStringLiteral("Enter Custom Company Name"),
                                                          custom);
    fields.customName->setVisible(form.selectedCompany == QLatin1String(BaseClaimFormState::kMiscellaneous));

    QPointer<BaseClaimFormState> state(&form);
    QPointer<FormTextField> customField(fields.customName);
    auto picked = [state, customField, onPicked = std::move(onPicked)](const QString &company) {
        if (!state)
            return;
        state->selectedCompany = company;
        if (customField)
            customField->setVisible(company == QLatin1String(BaseClaimFormState::kMiscellaneous));
        if (onPicked)
            onPicked();
    };
    fields.company = SharedFormWidgets::buildDropdownField(companyOptions(), QStringLiteral("Company"),
                                                           std::move(picked), {.isRequired = true});
    return fields;
}

QString IntakeFields::companyValue(const std::optional<QString> &picked, const QString &customName, bool trimCustom)
{
    if (picked == QLatin1String(BaseClaimFormState::kMiscellaneous))
        return trimCustom ? customName.trimmed() : customName;
    return picked.value_or(QString());
}

QString IntakeFields::withoutSlashes(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('/'), QLatin1Char('-'));
    out.replace(QLatin1Char('\\'), QLatin1Char('-'));
    return out;
}

FormTextField *IntakeFields::claimNumberField(TextController &controller,
                                              std::function<void(const QString &)> onChanged,
                                              std::function<std::optional<QString>()> warning, QIcon icon)
{
    FormFieldOptions options;
    options.isRequired = true;
    options.perfixIcon = std::move(icon);
    options.inputFormatters = {[](const QString &, const QString &typed) { return withoutSlashes(typed); }};
    options.onChanged = std::move(onChanged);
    options.validator = [warning](const std::optional<QString> &value) -> std::optional<QString> {
        if (value && (value->contains(QLatin1Char('/')) || value->contains(QLatin1Char('\\'))))
            return QString::fromLatin1(kSlashMessage);
        return warning ? warning() : std::nullopt;
    };
    FormTextField *field = SharedFormWidgets::buildFormField(controller, QStringLiteral("Claim Number"), options);
    if (QLineEdit *edit = field->lineEdit()) {
        // After the field's own rewrite: a replaced slash leaves the caret at the end.
        QObject::connect(edit, &QLineEdit::textEdited, field, [edit](const QString &typed) {
            if (typed.contains(QLatin1Char('/')) || typed.contains(QLatin1Char('\\')))
                edit->setCursorPosition(static_cast<int>(edit->text().size()));
        });
    }
    return field;
}

FormTextField *IntakeFields::dateField(BaseClaimFormState &form, TextController &controller, const QString &label,
                                       bool isRequired)
{
    QPointer<BaseClaimFormState> state(&form);
    QPointer<TextController> input(&controller);
    FormFieldOptions options;
    options.isDateField = true;
    options.isRequired = isRequired;
    options.readOnly = true;
    options.onTap = [state, input] {
        if (state && input)
            state->pickDateInto(*input);
    };
    options.validator = BaseClaimFormState::validateDate;
    return SharedFormWidgets::buildFormField(controller, label, options);
}

FormTextField *IntakeFields::timeField(BaseClaimFormState &form, TextController &controller, const QString &label)
{
    QPointer<BaseClaimFormState> state(&form);
    QPointer<TextController> input(&controller);
    FormFieldOptions options;
    options.isTimeField = true;
    options.readOnly = true;
    options.onTap = [state, input] {
        if (state && input)
            state->pickTimeInto(*input);
    };
    return SharedFormWidgets::buildFormField(controller, label, options);
}

QList<InputFormatter> IntakeFields::contactNumberFormatters()
{
    return {InputFormatters::digitsOnly(), InputFormatters::maxLength(15)};
}

QWidget *IntakeFields::row(const QList<QWidget *> &fields)
{
    auto *row = new QWidget();
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    for (QWidget *field : fields) {
        if (field)
            layout->addWidget(field, 1, Qt::AlignTop);
    }
    return row;
}

QIcon IntakeFields::headerIcon(Glyph glyph) { return PaintedIcon::icon(glyph, Qt::white); }

QIcon IntakeFields::fieldIcon(Glyph glyph) { return PaintedIcon::icon(glyph, AppColors::mutedText()); }

QWidget *IntakeFields::investigatorSection(BaseClaimFormState &form, InvestigatorTabs &tabs)
{
    return SharedFormWidgets::buildSection(QStringLiteral("Investigator Assignment"), Qt::white,
                                           {new InvestigatorAssignmentBlock(form, tabs)}, headerIcon(Glyph::person));
}

QWidget *IntakeFields::triggersSection(BaseClaimFormState &form)
{
    return SharedFormWidgets::buildSection(QStringLiteral("Triggers"), Qt::white,
                                           {SharedFormWidgets::buildTriggersSection(form)},
                                           headerIcon(Glyph::listAdd));
}

QWidget *IntakeFields::documentsSection(BaseClaimFormState &form)
{
    return SharedFormWidgets::buildSection(QStringLiteral("Documents"), Qt::white,
                                           {SharedFormWidgets::buildFileUploadSection(form)},
                                           headerIcon(Glyph::attach));
}

QWidget *IntakeFields::framedForm(const QList<QWidget *> &sections, SharedLayout::Config frame)
{
    QWidget *column = BaseClaimForm::formColumn(sections);
    if (auto *scroll = qobject_cast<QScrollArea *>(column)) {
        scroll->widget()->setAutoFillBackground(true);
        QPalette palette = scroll->widget()->palette();
        palette.setColor(QPalette::Window, AppColors::page());
        scroll->widget()->setPalette(palette);
    }
    frame.child = column;
    frame.showSidebar = false;
    return new SharedLayout(frame);
}

FormTextField *IntakeFields::checkedNameField(TextController &controller, const QString &label,
                                              std::function<void(const QString &)> onChanged,
                                              FormFieldOptions::BusyRing ring)
{
    FormFieldOptions options;
    options.isRequired = true;
    options.perfixIcon = fieldIcon(Glyph::person);
    options.validator = BaseClaimFormState::validateRequired;
    options.busyRing = ring;
    options.onChanged = std::move(onChanged);
    return SharedFormWidgets::buildFormField(controller, label, options);
}
