#pragma once

#include "presentation/widgets/forms/shared_form_widgets.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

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
};
