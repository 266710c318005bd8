#pragma once

#include "presentation/shell/shared_layout.h"
#include "presentation/widgets/common/painted_icon.h"
#include "presentation/widgets/forms/shared_form_widgets.h"

#include <QPointer>

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class InvestigatorTabs;
class IntakeSubmission;

// Fields that the three intake forms share, made from the shared builders.
struct IntakeFields {
    static constexpr const char *kSlashMessage = "Slash ( / ) and Backslash ( \\ ) are not allowed";

    // The insurers in their stored order, then "Miscellaneous".
    static QStringList companyOptions();

    // The required "Company" drop-down, writing the pick into the form's
    // selected company, and the required "Enter Custom Company Name" input
    // shown only while "Miscellaneous" is picked.
    struct CompanyFields {
        FormDropdownField *company = nullptr;
        FormTextField *customName = nullptr;
    };
    static CompanyFields companyFields(BaseClaimFormState &form, TextController &customCompany,
                                       std::function<void()> onPicked = {});

    // The company a claim names: the custom name when "Miscellaneous" is
    // picked (trimmed or as typed, as the line sends it), else the pick.
    static QString companyValue(const std::optional<QString> &picked, const QString &customName, bool trimCustom);

    // "/" and "\" become "-".
    static QString withoutSlashes(const QString &text);
    // The required claim-number field: slashes typed or pasted become "-" with
    // the caret at the end; a text that still holds one is refused; then the
    // line's warning (none when it has none) answers and shows as its error.
    static FormTextField *claimNumberField(TextController &controller, std::function<void(const QString &)> onChanged,
                                           std::function<std::optional<QString>()> warning, QIcon icon = {});

    // Read-only date and time fields that open their pickers on a click.
    static FormTextField *dateField(BaseClaimFormState &form, TextController &controller, const QString &label,
                                    bool isRequired = false);
    static FormTextField *timeField(BaseClaimFormState &form, TextController &controller, const QString &label);

    // Digits only (typed or pasted), at most 15 of them: a phone number
    // always reads as a whole number.
    static QList<InputFormatter> contactNumberFormatters();

    // Widgets side by side in equal widths.
    static QWidget *row(const QList<QWidget *> &fields);

    // A required name input (person icon) whose every change goes to `onChanged`
    // (its duplicate check).
    static FormTextField *checkedNameField(TextController &controller, const QString &label,
                                           std::function<void(const QString &)> onChanged,
                                           FormFieldOptions::BusyRing ring = FormFieldOptions::BusyRing::none);

    // Section headers carry white icons, fields muted ones.
    static QIcon headerIcon(Glyph glyph);
    static QIcon fieldIcon(Glyph glyph);

    // A required drop-down that writes the pick into the form's `member`.
    template <typename Form>
    static FormDropdownField *requiredChoice(Form &form, std::optional<QString> Form::*member,
                                             const QStringList &options, const QString &label)
    {
        QPointer<Form> guarded(&form);
        return SharedFormWidgets::buildDropdownField(
            options, label,
            [guarded, member](const QString &value) {
                if (guarded)
                    (*guarded).*member = value;
            },
            {.isRequired = true});
    }

    // The sections every intake form ends with, in the forms' words.
    static QWidget *investigatorSection(BaseClaimFormState &form, InvestigatorTabs &tabs);
    static QWidget *triggersSection(BaseClaimFormState &form);
    static QWidget *documentsSection(BaseClaimFormState &form);
    // "Cancel" runs `leave`; "Save Claim" starts the form's save.
    template <typename Form>
    static QWidget *actionButtons(std::function<void()> leave, Form &form)
    {
        QPointer<Form> guarded(&form);
        return SharedFormWidgets::buildActionButtons(
            std::move(leave),
            [guarded] {
                if (guarded)
                    QCoro::connect(guarded->saving().submitForm(), guarded.data(), [] {});
            },
            QStringLiteral("Save Claim"));
    }
    // The sections in one scrolling column on the page colour, in the line's
    // frame without a side bar.
    static QWidget *framedForm(const QList<QWidget *> &sections, SharedLayout::Config frame);
};
