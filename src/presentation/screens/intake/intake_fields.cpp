/*
 * Builds the widgets shared by intake forms and wires them to the form state, the duplicate
 * checker and the submission. companyFields, claimNumberField, dateField, timeField and
 * checkedNameField each make a single field. basicSection lays out the company, the choices, the
 * claim number, the dates and the CSM fields in rows. intakeForm puts the detail sections,
 * triggers, documents and the two action buttons in a framed scroll column. It also installs a
 * follower that shows a notice and disables the inputs of the locked sections while the submission
 * has locked the current claim number.
 */
#include "presentation/screens/intake/intake_fields.h"

#include "core/constants/app_constants.h"
#include "presentation/navigation/navigator.h"
#include "presentation/screens/intake/duplicate_checker.h"
#include "presentation/screens/intake/intake_submission.h"
#include "presentation/screens/intake/investigator_tabs.h"
#include "presentation/theme/app_theme.h"
#include "presentation/widgets/common/painted_icon.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

#include <memory>

QStringList IntakeFields::companyOptions()
{
    // The insurance companies with the miscellaneous choice added last; picking it reveals the
    // custom name field.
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
    // The custom name field starts visible only when the form already holds the miscellaneous
    // pick.
    fields.customName->setVisible(form.selectedCompany == QLatin1String(BaseClaimFormState::kMiscellaneous));

    // Guarded pointers, since the dropdown may outlive the form state or the custom field; a pick
    // made after the state is gone is ignored.
    QPointer<BaseClaimFormState> state(&form);
    QPointer<FormTextField> customField(fields.customName);
    auto picked = [state, customField, onPicked = std::move(onPicked)](const QString &company) {
        if (!state)
            return;
        // The pick is stored before onPicked runs, so the callback sees the new company.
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
    // The miscellaneous pick yields the custom name, trimmed when asked: "  North  " with
    // trimCustom gives "North". Any other pick is returned unchanged, and no pick gives an empty
    // string.
    if (picked == QLatin1String(BaseClaimFormState::kMiscellaneous))
        return trimCustom ? customName.trimmed() : customName;
    return picked.value_or(QString());
}

QString IntakeFields::withoutSlashes(const QString &text)
{
    // Both slash kinds become hyphens, so A/12\3 gives A-12-3.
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
    // Slashes typed or pasted are rewritten to hyphens as they are entered.
    options.inputFormatters = {[](const QString &, const QString &typed) { return withoutSlashes(typed); }};
    options.onChanged = std::move(onChanged);
    // A slash in the value takes priority over the duplicate warning. Without a warning function,
    // only the slash rule applies.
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

IntakeFields::BasicSection IntakeFields::basicSection(BaseClaimFormState &form, BasicInformation info)
{
    BasicSection built;
    // The custom company controller is dereferenced here, so info.customCompany must be set.
    const CompanyFields company = companyFields(form, *info.customCompany);

    QList<QWidget *> items;
    // Each choice becomes a required dropdown. Its picked handler is moved out, which leaves
    // info.choices spent.
    for (Choice &choice : info.choices) {
        items << SharedFormWidgets::buildDropdownField(choice.options, choice.label, std::move(choice.picked),
                                                       {.isRequired = true});
    }
    const auto warning = info.claimNumberWarning;
    // The duplicate warning joins the validator only when claimNumberRefused is set;
    // showClaimNumberWarning below uses it either way.
    built.claimNumber = claimNumberField(form.claimNumberController, std::move(info.claimNumberChanged),
                                         info.claimNumberRefused ? warning : std::function<std::optional<QString>()>(), fieldIcon(Glyph::description));
    items << built.claimNumber;
    QPointer<FormTextField> claimNumber(built.claimNumber);
    // Lets the form write the current warning straight into the field's error text; it does
    // nothing once the field or the warning function is missing.
    built.showClaimNumberWarning = [claimNumber, warning] {
        if (claimNumber && warning)
            claimNumber->setErrorText(warning());
    };

    // The first row holds the company, the custom name and the first item, which is the first
    // choice or, with no choices, the claim number. takeFirst needs a non-empty list, and the
    // claim number appended above ensures one.
    QList<QWidget *> children{row({company.company, company.customName, items.takeFirst()})};
    // The remaining items go two per row, and an odd count leaves a last row of one: four items
    // give rows of 2 and 2, three give 2 and 1.
    for (qsizetype i = 0; i < items.size(); i += 2)
        children << row(items.mid(i, 2));
    QList<QWidget *> moments;
    for (const Moment &moment : info.moments) {
        // Time fields take no required flag; date fields keep the moment's flag.
        moments << (moment.isTime ? timeField(form, *moment.controller, moment.label)
                                  : dateField(form, *moment.controller, moment.label, moment.isRequired));
    }
    // The moments are paired two per row in the same way.
    for (qsizetype i = 0; i < moments.size(); i += 2)
        children << row(moments.mid(i, 2));
    children << SharedFormWidgets::buildCSMSection(form.csmContactController, form.csmEmailController,
                                                   form.csmNameController, BaseClaimFormState::validateOptional);
    built.section = SharedFormWidgets::buildSection(QStringLiteral("Basic Information"), Qt::white, children,
                                                    headerIcon(Glyph::description));
    return built;
}

FormTextField *IntakeFields::dateField(BaseClaimFormState &form, TextController &controller, const QString &label,
                                       bool isRequired)
{
    // Guarded pointers, so a tap after the form or the controller is gone does nothing.
    QPointer<BaseClaimFormState> state(&form);
    QPointer<TextController> input(&controller);
    FormFieldOptions options;
    options.isDateField = true;
    options.isRequired = isRequired;
    // Read-only: the value comes only from the picker that a tap opens.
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
    // Digits only, at most 15 of them.
    return {InputFormatters::digitsOnly(), InputFormatters::maxLength(15)};
}

QWidget *IntakeFields::row(const QList<QWidget *> &fields)
{
    auto *row = new QWidget();
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    for (QWidget *field : fields) {
        // Null entries are skipped; every field gets equal stretch and sits at the top of the row.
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
    // Only a scroll area's inner widget gets the page colour; any other column is framed as it is.
    if (auto *scroll = qobject_cast<QScrollArea *>(column)) {
        scroll->widget()->setAutoFillBackground(true);
        QPalette palette = scroll->widget()->palette();
        palette.setColor(QPalette::Window, AppColors::page());
        scroll->widget()->setPalette(palette);
    }
    frame.child = column;
    // The sidebar is always off for intake forms, whatever the frame passed in asked for.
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

namespace {

// The widget kinds the lock turns off; labels and plain containers stay enabled.
bool isInput(QWidget *widget)
{
    return qobject_cast<QLineEdit *>(widget) || qobject_cast<QAbstractButton *>(widget)
        || qobject_cast<QComboBox *>(widget) || qobject_cast<QAbstractSpinBox *>(widget)
        || qobject_cast<QPlainTextEdit *>(widget) || qobject_cast<QTextEdit *>(widget);
}

} // namespace

QWidget *IntakeFields::intakeForm(BaseClaimFormState &form, IntakeSubmission &saving, DuplicateChecker &checker,
                                  QList<QWidget *> details, FormTextField *claimNumber, SharedLayout::Config frame)
{
    // Starts hidden; the follower shows it while the current number is locked.
    auto *notice = new QLabel(QString::fromLatin1(kPostedNotice));
    notice->setObjectName(QStringLiteral("postedNotice"));
    notice->setWordWrap(true);
    notice->setTextFormat(Qt::PlainText);
    notice->setAccessibleName(notice->text());
    notice->setStyleSheet(QStringLiteral("QLabel#postedNotice { background-color: %1; color: %2; border-radius: 8px;"
                                         " padding: 12px; }")
                              .arg(AppColors::info().lighter(185).name(), AppColors::info().darker(160).name()));
    notice->setVisible(false);

    // Only the details and triggers can lock. The notice, the documents and the buttons stay
    // usable.
    QList<QWidget *> lockable = details;
    lockable << triggersSection(form);
    QList<QWidget *> sections{notice};
    sections << lockable << documentsSection(form);

    QPointer<QWidget> screen(form.screen());
    QPointer<DuplicateChecker> checks(&checker);
    QPointer<IntakeSubmission> save(&saving);
    QWidget *actions = SharedFormWidgets::buildActionButtons(
        [screen, checks] {
            if (checks)
                checks->cancel();
            if (Navigator *navigator = screen ? Navigator::of(screen) : nullptr)
                navigator->pop();
        },
        [save] {
            if (save)
                QCoro::connect(save->submitForm(), save.data(), [] {});
        },
        QStringLiteral("Save Claim"));
    // The submission gets the save button by its object name; findChild returns null if none
    // matches.
    saving.setSaveButton(actions->findChild<QPushButton *>(QString::fromLatin1(SharedFormWidgets::kSaveActionName)));
    sections << actions;

    // The inputs this lock turned off, turned on again when it lifts.
    auto locked = std::make_shared<QList<QPointer<QWidget>>>();
    // Whether it turned the number off too.
    auto numberLocked = std::make_shared<bool>(false);
    QPointer<BaseClaimFormState> state(&form);
    QPointer<QLabel> shownNotice(notice);
    QPointer<FormTextField> numberField(claimNumber);
    QList<QPointer<QWidget>> areas;
    for (QWidget *section : lockable)
        areas << section;
    // Runs on every lock change and claim-number edit, comparing the trimmed number with the
    // submission's locked and posted numbers.
    const auto follow = [state, save, shownNotice, numberField, areas, locked, numberLocked] {
        if (!state || !save)
            return;
        const QString number = state->claimNumberController.text().trimmed();
        // The lock covers only the number being saved. Once "A1" is posted, its number field stays
        // open, and changing it to "A2" lifts the lock on everything.
        const bool lock = save->lockedClaimNumber() == number;
        const bool posted = save->postedClaimNumber() == number;
        if (shownNotice) {
            // The notice reads as posted or as sent, depending on whether the post is known to
            // have succeeded for this number.
            shownNotice->setText(QString::fromLatin1(posted ? kPostedNotice : kSentNotice));
            shownNotice->setAccessibleName(shownNotice->text());
            shownNotice->setVisible(lock);
        }
        // Locks only when the list is empty, since a filled list means the widgets are already
        // off.
        if (lock && locked->isEmpty()) {
            for (const QPointer<QWidget> &area : areas) {
                if (!area)
                    continue;
                for (QWidget *widget : area->findChildren<QWidget *>()) {
                    // The number is locked on its own (below).
                    if (!isInput(widget) || !widget->isEnabled() || (numberField && numberField->isAncestorOf(widget)))
                        continue;
                    // Only inputs that were enabled are recorded, so lifting the lock leaves
                    // inputs that were already off still off.
                    widget->setEnabled(false);
                    locked->append(widget);
                }
            }
        } else if (!lock && !locked->isEmpty()) {
            // Widgets deleted in the meantime are skipped by the null check.
            for (const QPointer<QWidget> &widget : std::as_const(*locked)) {
                if (widget)
                    widget->setEnabled(true);
            }
            locked->clear();
        }
        // A posted claim's number stays open: changing it starts a new claim.
        // While the post's outcome is unknown it is locked with the rest, so
        // that no other number's save starts before it is settled.
        QLineEdit *numberEdit = numberField ? numberField->lineEdit() : nullptr;
        const bool lockNumber = lock && !posted;
        // The number field changes only on a transition, so it is not re-enabled or re-disabled on
        // every edit.
        if (numberEdit && lockNumber != *numberLocked) {
            numberEdit->setEnabled(!lockNumber);
            *numberLocked = lockNumber;
        }
    };
    // The notice is the context of both connections, so the follower stops running once the notice
    // is destroyed.
    QObject::connect(&saving, &IntakeSubmission::lockChanged, notice, follow);
    QObject::connect(&form.claimNumberController, &TextController::textChanged, notice, follow);
    return framedForm(sections, std::move(frame));
}
