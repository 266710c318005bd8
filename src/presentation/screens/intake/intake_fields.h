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

class DuplicateChecker;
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

    // The "Basic Information" card of the three forms, described as data: the
    // company pick (and its custom name), the line's drop-downs, the claim
    // number and the line's dates and times. The company row takes the first
    // of the drop-downs and the claim number; the rest go two to a row, then
    // the dates and times two to a row, then the CSM block.
    struct Choice {
        QString label;
        QStringList options;
        std::function<void(const QString &)> picked;
    };
    struct Moment {
        TextController *controller = nullptr;
        QString label;
        bool isTime = false;
        bool isRequired = false;
    };
    struct BasicInformation {
        TextController *customCompany = nullptr;
        QList<Choice> choices;
        std::function<void(const QString &)> claimNumberChanged;
        // The claim-number duplicate warning. When `claimNumberRefused` is
        // set, a taken number also refuses the field (and so the save);
        // otherwise the warning only shows under the field.
        std::function<std::optional<QString>()> claimNumberWarning;
        bool claimNumberRefused = false;
        QList<Moment> moments;
    };
    struct BasicSection {
        QWidget *section = nullptr;
        FormTextField *claimNumber = nullptr;
        // Shows the current duplicate warning under the claim number.
        std::function<void()> showClaimNumberWarning;
    };
    static BasicSection basicSection(BaseClaimFormState &form, BasicInformation info);
    // A required drop-down of the card that writes the pick into the form's `member`.
    template <typename Form>
    static Choice choice(Form &form, std::optional<QString> Form::*member, QString label, QStringList options)
    {
        QPointer<Form> guarded(&form);
        return {std::move(label), std::move(options), [guarded, member](const QString &value) {
                    if (guarded)
                        (*guarded).*member = value;
                }};
    }

    // The claim number is checked against the backend as it is typed, and the
    // form's duplicate warning shows under it (the health and motor forms).
    template <typename Form>
    static void checkClaimNumber(Form &form, BasicInformation &info)
    {
        QPointer<Form> guarded(&form);
        info.claimNumberChanged = [guarded](const QString &value) {
            if (guarded)
                guarded->validateClaimNumber(value);
        };
        info.claimNumberWarning = [guarded]() -> std::optional<QString> {
            return guarded ? guarded->claimNumberWarning() : std::nullopt;
        };
    }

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

    // The sections every intake form ends with, in the forms' words.
    static QWidget *investigatorSection(BaseClaimFormState &form, InvestigatorTabs &tabs);
    static QWidget *triggersSection(BaseClaimFormState &form);
    static QWidget *documentsSection(BaseClaimFormState &form);
    // The sections in one scrolling column on the page colour, in the line's
    // frame without a side bar.
    static QWidget *framedForm(const QList<QWidget *> &sections, SharedLayout::Config frame);

    static constexpr const char *kPostedNotice =
        "This claim is saved on the server as posted, so its details are locked. \"Save Claim\" finishes the "
        "remaining steps (investigators and documents) under the posted values; a new claim number starts a new claim.";
    static constexpr const char *kSentNotice =
        "This claim was sent to the server and whether it was saved is not known yet, so its details and its claim "
        "number are locked. \"Save Claim\" asks the server before sending it again.";
    // A whole intake form: the line's detail sections, then triggers,
    // documents and "Cancel"/"Save Claim", framed. From the moment the claim
    // is sent until the server refuses it for certain (posted, or its outcome
    // unknown), and while the form holds that number, every input of the
    // details and triggers is locked and a notice above them says why: a
    // change there could no longer reach the claim. The claim number locks
    // with them while the post's outcome is unknown; once the claim is posted
    // it opens again (a new number starts a new claim). The documents stay
    // open (files go up after the post). "Cancel" drops pending checks and
    // leaves.
    static QWidget *intakeForm(BaseClaimFormState &form, IntakeSubmission &saving, DuplicateChecker &checker,
                               QList<QWidget *> details, FormTextField *claimNumber, SharedLayout::Config frame);
};
