#pragma once

#include "data/models/file_info.h"
#include "presentation/screens/reports/final_report_data.h"
#include "presentation/screens/reports/final_report_fields.h"
#include "presentation/widgets/forms/form_controls.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>

class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// The final investigation report of an OD or TPP claim: the fields of a
// ReportFormSpec in numbered sections, prefilled from the claim, with
// case-file pages attached through the page-picking window. "Submit Report"
// checks the shown fields and writes the report to the debug log of its own
// category; nothing is sent. The thin forms of each line give their field tables.
class FinalReportForm : public QWidget {
    Q_OBJECT
public:
    explicit FinalReportForm(ReportFormSpec spec, QWidget *parent = nullptr);
    ~FinalReportForm() override;

    // Shows `form` as the only content of an in-window dialog 80% as wide as
    // the window. A click outside does not close it.
    static void showDialog(const QWidget *context, FinalReportForm *form);

    const ReportFormSpec &spec() const { return m_spec; }
    ReportTexts texts() const;
    const ReportValues &values() const { return m_values; }
    ReportValues reportData() const { return FinalReportData::build(texts(), m_values); }
    TextController *controller(const QString &key) const;
    std::optional<ReportValue> value(const QString &key) const;
    // The widgets that show `key` (two for a key shown twice).
    QList<QWidget *> fieldWidgets(const QString &key) const;
    const QList<FileInfo> &caseFiles() const { return m_caseFiles; }
    // Why the case-file list could not be loaded; the "Select File" dialog
    // shows it with "Retry" instead of "No files found".
    const std::optional<QString> &caseFilesError() const { return m_filesError; }
    // The investigator or case-file load is still running.
    bool isLoading() const { return m_loadsRunning > 0; }
    // Anything changed since the form was filled from the claim.
    bool hasEntries() const;

    QPushButton *submitButton() const { return m_submit; }
    QToolButton *closeButton() const { return m_close; }
    // The "Select File" dialog's panel while it is open.
    QWidget *selectFilePanel() const { return m_selectFilePanel; }

    void setChoice(const QString &key, const QString &choice);
    void setSwitch(const QString &key, bool on);
    // The pages-chosen action of a page-picking window for `key`.
    void attachPages(const QString &key, const FileInfo &file, const QList<int> &pages);
    void clearAttachment(const QString &key);

    // Checks the shown fields; when all pass, logs the report. True when logged.
    bool submit();
    // The close icon (and Esc): asks before throwing typed entries away.
    QCoro::Task<> requestClose();

    QCoro::Task<> findMostActiveInvestigator();
    QCoro::Task<> getAllFiles();
    // "Select File" for `key`.
    QCoro::Task<> backendFilesPcker(QString key);
    QCoro::Task<> viewFile(FileInfo file, QString key);

Q_SIGNALS:
    // The investigator and case-file loads have both ended.
    void loadsFinished();

private:
    struct Shown {
        const ReportField *field;
        QWidget *widget;
    };

    QWidget *buildAppBar();
    QWidget *buildBody();
    QWidget *buildField(const ReportField &field);
    QWidget *buildTextField(const ReportField &field, QWidget *suffix);
    QWidget *buildSwitch(const ReportField &field);
    QWidget *buildAttachment(const ReportField &field, bool isField);
    void initializeFields();
    TextController *textEntry(const QString &key, const QString &text);
    void setValue(const QString &key, ReportValue value);
    void refresh(const QString &key);
    void updateVisibility();
    QCoro::Task<> pickDate(QString key);
    QCoro::Task<> pickTime(QString key);
    QCoro::Task<> pickYear(QString key);
    void loadEnded();
    // The "Select File" rows from the case-file list, its load or its failure.
    void fillSelectFileList();

    ReportFormSpec m_spec;
    FormKey m_formKey;
    QList<std::pair<QString, TextController *>> m_texts;
    ReportValues m_values;
    QList<FileInfo> m_caseFiles;
    ReportTexts m_baseTexts;
    ReportValues m_baseValues;
    QList<Shown> m_shown;
    // Redraws the switch and attachment controls of a key in place.
    QList<std::pair<QString, std::function<void()>>> m_refreshers;
    QPointer<QWidget> m_selectFilePanel;
    QPointer<QWidget> m_selectFileList;
    QString m_selectFileKey;
    bool m_filesAsked = false;
    bool m_filesLoading = false;
    std::optional<QString> m_filesError;
    int m_loadsRunning = 0;

    QToolButton *m_close = nullptr;
    QPushButton *m_submit = nullptr;
    QScrollArea *m_scroll = nullptr;
};
