#pragma once

#include "presentation/widgets/forms/form_controls.h"
#include "presentation/widgets/common/painted_icon.h"

#include <QDate>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QStackedLayout;

// A local file chosen for upload with a claim.
struct PickedFile {
    QString name; // without folder
    QString path; // full local path
    qint64 size = 0; // bytes

    // The text after the last dot of the name; empty without a dot.
    QString extension() const;
    bool operator==(const PickedFile &) const = default;
};

// What every intake form and open-claim detail screen holds and does: the
// form key, the claim-number, CSM and trigger inputs, the chosen insurer, the
// investigator names from the backend, the case triggers entered so far and
// the files picked for upload. A screen derives its own state from it and
// adds its fields behind these.
//
// The state belongs to its screen (its QObject parent): messages and dialogs
// show in that screen's window, and work that finishes after the screen is
// gone changes nothing.
class BaseClaimFormState : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kMiscellaneous = "Miscellaneous";

    explicit BaseClaimFormState(QWidget *screen);
    ~BaseClaimFormState() override;

    QWidget *screen() const { return m_screen; }

    // Set-up when the screen is created: starts loading the investigator
    // names without waiting. A derived state runs this first, then its own.
    virtual void setUp();

    FormKey formKey;
    TextController claimNumberController;
    TextController csmNameController;
    TextController csmEmailController;
    TextController csmContactController;
    TextController triggerController;
    // The insurer chosen in the company drop-down; "Miscellaneous" means a
    // typed company name is used instead.
    std::optional<QString> selectedCompany;

    // Set by a screen while it submits; intake forms then show a progress
    // indicator in place of the form.
    bool isLoading() const { return m_isLoading; }
    void setLoading(bool loading);

    // ["Miscellaneous"] until the backend answers; the sorted names then.
    const QStringList &investigators() const { return m_investigators; }
    bool isLoadingInvestigators() const { return m_isLoadingInvestigators; }
    QCoro::Task<> fetchInvestigators();

    const OrderedTextMap &triggers() const { return m_triggers; }
    const std::optional<QString> &triggerError() const { return m_triggerError; }
    void setTriggers(OrderedTextMap triggers);
    // Adds the trimmed text of the trigger input; an empty or repeated name
    // sets the trigger error instead.
    void addTrigger();
    // The "Edit Trigger" dialog for one trigger; a new name moves it to the end.
    QCoro::Task<> editTrigger(QString name);
    void removeTrigger(const QString &name);

    const QList<PickedFile> &pickedFiles() const { return m_pickedFiles; }
    // The file-open dialog (pdf, jpg, jpeg, png, doc, docx; several at once);
    // the chosen files are appended.
    QCoro::Task<> pickFiles();
    void removeFile(int index);
    static QIcon getFileIcon(const QString &extension);
    static Glyph fileGlyph(const QString &extension);
    // What the file-open dialog offers, matching the upload block's help line.
    static const QStringList &uploadExtensions();

    // Opens the date picker (1 Jan 1900 to 1 Jan 2100) on `current`, else the
    // date written in the field, else today, and hands a picked date to
    // `onPicked`; the caller writes the field (updateDateText).
    QCoro::Task<> showDatePickerDialog(std::optional<QDate> current, std::function<void(QDate)> onPicked,
                                       TextController *controller);
    // The day the date picker opens on.
    static QDate datePickerStart(std::optional<QDate> current, const QString &fieldText);
    // Opens the time picker on `current`; a picked time goes to `onPicked`
    // and is then written into the field as "HH:mm".
    QCoro::Task<> showTimePickerDialog(QTime current, std::function<void(QTime)> onPicked,
                                       TextController *controller);

    // For a field's onTap: opens the date (time) picker on the field's own
    // value and writes the picked one back into the field.
    void pickDateInto(TextController &controller);
    void pickTimeInto(TextController &controller);

    // A calendar date from "d/M/yyyy" text; none for any other text or a day
    // that does not exist. Never throws.
    static std::optional<QDate> parseDateFromText(const QString &text);
    static void updateDateText(std::optional<QDate> date, TextController &controller);
    static QString formatDate(QDate date);
    static QString formatTimeOfDay(QTime time);

    static std::optional<QString> validateDate(const std::optional<QString> &value);
    static std::optional<QString> validateRequired(const std::optional<QString> &value);
    static std::optional<QString> validateOptional(const std::optional<QString> &value);

    // Field contents as request values.
    static QString getString(const TextController &controller);
    static qint64 getInt(const TextController &controller);
    static QString getDateString(std::optional<QDate> date, const TextController &controller);
    static QString getTimeString(std::optional<QTime> time, const TextController &controller);

Q_SIGNALS:
    void loadingChanged(bool loading);
    void investigatorsChanged();
    void triggersChanged();
    void pickedFilesChanged();
    // Any field of the state changed (a redraw of the screen).
    void changed();

protected:
    // For derived states: tell the screen that their own fields changed.
    void notifyChanged() { Q_EMIT changed(); }

private:
    void renameTrigger(const QString &from, const QString &to);

    QPointer<QWidget> m_screen;
    bool m_isLoading = false;
    QStringList m_investigators;
    bool m_isLoadingInvestigators = false;
    OrderedTextMap m_triggers;
    std::optional<QString> m_triggerError;
    QList<PickedFile> m_pickedFiles;
};

// The screen base of the intake forms and the open-claim detail screens. A
// derived screen creates its state and builds its view from the shared
// builders; its constructor ends with start():
//
//     MotorClaimFormScreen::MotorClaimFormScreen(QWidget *parent) : BaseClaimForm(parent) { start(); }
//     BaseClaimFormState *createState() override { return m_state = new MotorClaimFormState(this); }
//     QWidget *build() override { return formColumn({ ...sections... }); }
class BaseClaimForm : public QWidget {
    Q_OBJECT
public:
    // The sections of a form in one scrolling column.
    static QWidget *formColumn(const QList<QWidget *> &sections);

    BaseClaimFormState &baseState() const { return *m_state; }

protected:
    explicit BaseClaimForm(QWidget *parent = nullptr);

    // Creates the state, builds the view once, points the form key at it and
    // runs the state's set-up.
    void start();
    virtual BaseClaimFormState *createState() = 0;
    virtual QWidget *build() = 0;
    // Whether the view gives way to a progress indicator while the state is
    // loading (the intake forms do).
    virtual bool showsProgressWhileLoading() const { return true; }

private:
    void showLoading(bool loading);

    BaseClaimFormState *m_state = nullptr;
    QStackedLayout *m_pages = nullptr;
    QWidget *m_view = nullptr;
    QWidget *m_progress = nullptr;
};
