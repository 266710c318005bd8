#pragma once

#include "presentation/widgets/forms/base_claim_form.h"
#include "presentation/widgets/forms/form_controls.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class ProgressRing;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class SearchableDropdown;

// What a field is for; desktop input methods get the matching hints.
enum class KeyboardType { text, number, decimal, phone, email, datetime };

// Rewrites an edit: given the text before it and the text the user made,
// gives the text the field keeps (digits only, cut to a length...).
using InputFormatter = std::function<QString(const QString &previous, const QString &typed)>;

struct InputFormatters {
    static InputFormatter digitsOnly();
    static InputFormatter maxLength(int length);
    // Refuses an edit after which the whole text no longer matches `pattern`:
    // the previous text stays.
    static InputFormatter pattern(const QString &pattern);
};

// The named options of SharedFormWidgets::buildFormField.
struct FormFieldOptions {
    int bottomMargin = 16;
    // A message of the caller's own, shown while the checks give none.
    std::optional<QString> errorText{};
    QList<InputFormatter> inputFormatters{};
    // A calendar button at the end that runs onTap.
    bool isDateField = false;
    // " *" after the label; blank text is refused before the validator runs.
    bool isRequired = false;
    // A clock button at the end that runs onTap (when not a date field).
    bool isTimeField = false;
    KeyboardType keyboardType = KeyboardType::text;
    int maxLines = 1;
    // The filled look: the label in semi-bold above a light-grey box that
    // holds the leading icon and the editor, without an outline.
    bool filled = false;
    // No line limit: long text wraps and the field grows in height
    // (maxLines is then ignored).
    bool growsWithText = false;
    // Every change the user makes.
    std::function<void(const QString &)> onChanged{};
    // A click on the field, and its calendar or clock button.
    std::function<void()> onTap{};
    QIcon perfixIcon{};
    bool readOnly = false;
    QIcon suffixIcon{};
    // A text after the editor ("%").
    QString suffixText{};
    // A control of the caller's after the editor (the field takes it over).
    QWidget *suffix = nullptr;
    Validator validator{};
    // Where a small progress ring stands while setBusy(true): in place of the
    // leading icon, or at the end of the field. None: setBusy does nothing.
    enum class BusyRing { none, leading, trailing };
    BusyRing busyRing = BusyRing::none;
};

// A labelled, outlined text field bound to a text controller.
class FormTextField : public ValidatingField {
    Q_OBJECT
public:
    FormTextField(TextController &controller, const QString &label, FormFieldOptions options,
                  QWidget *parent = nullptr);

    std::optional<QString> validate() override;
    std::optional<QString> shownError() const override;
    void setErrorText(const std::optional<QString> &errorText);
    // Work about this field's text is under way (a check runs): shows the
    // progress ring the options placed.
    void setBusy(bool busy);
    // The ring of setBusy; null when the options place none.
    ProgressRing *busyRing() const { return m_busyRing; }

    QLabel *label() const { return m_label; }
    // The editor: a QLineEdit for one line, a QPlainTextEdit for more.
    QWidget *editor() const { return m_editor; }
    QLineEdit *lineEdit() const { return m_lineEdit; }
    QPlainTextEdit *textEdit() const { return m_textEdit; }
    // The calendar or clock button, when the field has one.
    QToolButton *pickerButton() const { return m_pickerButton; }
    // The grey box of the filled look; null otherwise.
    QWidget *fillBox() const { return m_fillBox; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void userEdited(const QString &text);
    void showMessage();
    QString editorText() const;
    void setEditorText(const QString &text, int cursor);
    void fitHeight();

    QPointer<TextController> m_controller;
    FormFieldOptions m_options;
    QLabel *m_label;
    QWidget *m_editor = nullptr;
    QLineEdit *m_lineEdit = nullptr;
    QPlainTextEdit *m_textEdit = nullptr;
    QToolButton *m_pickerButton = nullptr;
    QWidget *m_fillBox = nullptr;
    ProgressRing *m_busyRing = nullptr;
    // The leading icon, hidden while the leading ring shows.
    QAction *m_prefixAction = nullptr;
    QLabel *m_prefixLabel = nullptr;
    QLabel *m_error;
    std::optional<QString> m_validationMessage;
    // The text as it stood after the last accepted edit, for the formatters.
    QString m_shownText;
    bool m_validated = false;
    bool m_syncing = false;
};

// A labelled drop-down over option texts: no preset value, the hint
// "Select a value" until the user chooses.
class FormDropdownField : public ValidatingField {
    Q_OBJECT
public:
    struct Options {
        bool isRequired = false;
        QIcon perfixIcon{};
        Validator validator{};
    };

    FormDropdownField(const QStringList &options, const QString &label, std::function<void(const QString &)> onChanged,
                      Options fieldOptions, QWidget *parent = nullptr);

    std::optional<QString> validate() override;
    std::optional<QString> shownError() const override;
    std::optional<QString> value() const;
    QComboBox *comboBox() const { return m_combo; }
    QLabel *label() const { return m_label; }

private:
    Options m_options;
    std::function<void(const QString &)> m_onChanged;
    QLabel *m_label;
    QComboBox *m_combo;
    QLabel *m_error;
    std::optional<QString> m_message;
};

// The investigator picker of one investigation tab.
class InvestigatorDropdown : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *kLoadingEntry = "Loading investigators...";

    InvestigatorDropdown(const QString &label, std::function<void(const QString &)> onChanged,
                         std::function<void(const std::optional<QString> &)> onCustomChanged,
                         QWidget *parent = nullptr);

    void setInvestigators(const QStringList &names, bool isLoading);
    void setSelected(const std::optional<QString> &name);
    const std::optional<QString> &selected() const { return m_selected; }
    // Shows a custom name given elsewhere (copied from another tab) in the
    // "Custom Investigator Name" input; reports no change.
    void setCustomName(const QString &name);
    bool isLoading() const { return m_loading; }

    SearchableDropdown *dropdown() const { return m_dropdown; }
    QProgressBar *loadingIndicator() const { return m_spinner; }
    QLineEdit *customNameField() const { return m_custom; }

private:
    void chosen(const QString &name);
    void showCustomField();

    std::function<void(const QString &)> m_onChanged;
    std::function<void(const std::optional<QString> &)> m_onCustomChanged;
    std::optional<QString> m_selected;
    bool m_loading = false;
    QStringList m_names;
    QProgressBar *m_spinner;
    SearchableDropdown *m_dropdown;
    QWidget *m_customBox;
    QLineEdit *m_custom;
};

// The case-triggers block: entry field with "Add", then one chip per trigger.
class CaseTriggersBlock : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *kEmptyHint = "No triggers added yet. Add triggers to categorize this claim.";

    CaseTriggersBlock(std::function<void()> onAdd, std::function<void(const QString &)> onEdit,
                      std::function<void(const QString &)> onRemove, TextController &controller,
                      QWidget *parent = nullptr);

    void setTriggers(const OrderedTextMap &triggers);
    void setError(const std::optional<QString> &error);

    QLineEdit *inputField() const { return m_input; }
    QPushButton *addButton() const { return m_add; }
    QLabel *errorLabel() const { return m_error; }
    QLabel *emptyHint() const { return m_empty; }
    // The trigger names of the chips, in order.
    QStringList chipNames() const;
    QWidget *chip(const QString &name) const;

private:
    std::function<void()> m_onAdd;
    std::function<void(const QString &)> m_onEdit;
    std::function<void(const QString &)> m_onRemove;
    QPointer<TextController> m_controller;
    QLabel *m_error;
    QLineEdit *m_input;
    QPushButton *m_add;
    QWidget *m_chips;
    QLabel *m_empty;
    QStringList m_names;
};

// The document-upload block: "Select Documents", then the picked files.
class FileUploadBlock : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *kHelpLine = "Supported formats: PDF, JPG, JPEG, PNG, DOC, DOCX";

    FileUploadBlock(std::function<QIcon(const QString &)> iconFor, std::function<void()> onPick,
                    std::function<void(int)> onRemove, QWidget *parent = nullptr);

    void setFiles(const QList<PickedFile> &files);

    QPushButton *selectButton() const { return m_select; }
    QLabel *helpLine() const { return m_help; }
    // "Selected Files:", the badge, the tiles and the note; hidden without files.
    QWidget *filesArea() const { return m_filesArea; }
    QLabel *countBadge() const { return m_badge; }
    QList<QWidget *> tiles() const;

    // "2.0 KB" for 2048 bytes.
    static QString sizeText(qint64 bytes);

private:
    std::function<QIcon(const QString &)> m_iconFor;
    std::function<void()> m_onPick;
    std::function<void(int)> m_onRemove;
    QPushButton *m_select;
    QLabel *m_help;
    QWidget *m_filesArea;
    QLabel *m_badge;
    QWidget *m_tiles;
};

// The builders that give the intake forms one look. Each returns a new
// widget built once; the blocks that show changing values (investigators,
// triggers, files) take setters, and the overloads taking the form state
// keep them in step with it.
struct SharedFormWidgets {
    static constexpr const char *kDropdownHint = "Select a value";

    static FormTextField *buildFormField(TextController &controller, const QString &label,
                                         FormFieldOptions options = {});
    static FormDropdownField *buildDropdownField(const QStringList &options, const QString &label,
                                                 std::function<void(const QString &)> onChanged,
                                                 FormDropdownField::Options fieldOptions = {});
    // A titled card: a teal header bar with icon and title over the children.
    static QWidget *buildSection(const QString &title, const QColor &color, const QList<QWidget *> &children,
                                 const QIcon &icon);
    static QWidget *buildCSMSection(TextController &csmContact, TextController &csmEmail, TextController &csmName,
                                    Validator validator);

    static InvestigatorDropdown *buildInvestigatorDropdown(const QStringList &investigators, bool isLoading,
                                                           const QString &label,
                                                           std::function<void(const QString &)> onChanged,
                                                           std::function<void(const std::optional<QString> &)> onCustomChanged,
                                                           const std::optional<QString> &selected);
    // Follows the state's investigator names and their loading.
    static InvestigatorDropdown *buildInvestigatorDropdown(BaseClaimFormState &state, const QString &label,
                                                           std::function<void(const QString &)> onChanged,
                                                           std::function<void(const std::optional<QString> &)> onCustomChanged,
                                                           const std::optional<QString> &selected = std::nullopt);

    static CaseTriggersBlock *buildTriggersSection(std::function<void()> onAdd,
                                                   std::function<void(const QString &)> onEdit,
                                                   std::function<void(const QString &)> onRemove,
                                                   TextController &triggerController,
                                                   const std::optional<QString> &errorText,
                                                   const OrderedTextMap &triggers);
    // Runs the state's trigger operations and follows its triggers.
    static CaseTriggersBlock *buildTriggersSection(BaseClaimFormState &state);

    static FileUploadBlock *buildFileUploadSection(std::function<QIcon(const QString &)> iconFor,
                                                   std::function<void()> onPick, std::function<void(int)> onRemove,
                                                   const QList<PickedFile> &pickedFiles);
    // Runs the state's file operations and follows its picked files.
    static FileUploadBlock *buildFileUploadSection(BaseClaimFormState &state);

    // "Cancel" and the save button (named `kSaveActionName`), right-aligned in a frame.
    static QWidget *buildActionButtons(std::function<void()> onCancel, std::function<void()> onSave,
                                       const QString &label);
    static constexpr const char *kSaveActionName = "saveAction";
};
