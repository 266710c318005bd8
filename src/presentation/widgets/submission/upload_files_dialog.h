#pragma once

#include "data/services/file_upload_service.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTableWidget;

// The in-window dialog in which the documents sections add case files to a
// claim: pick local files, preview or remove them, choose the one name all of
// them are uploaded under, and upload them in one request. A PDF preview
// opens in a movable preview window that stays usable above this dialog.
// After an upload of unknown outcome the next Upload counts a file as
// received only where the claim's file list proves it against the list as it
// stood just before that upload; where the lists cannot tell, the files go
// again and the dialog says a second copy may result.
class UploadFilesDialog : public QWidget {
    Q_OBJECT
public:
    // One picked file.
    struct SelectedFile {
        QString localFile;
        // The file's own name (folders removed).
        QString displayName;
        bool operator==(const SelectedFile &) const = default;
    };

    UploadFilesDialog(QString claimNumber, QString companyName, QString caseType, QWidget *parent = nullptr);

    // Added to the failure of an upload of unknown outcome.
    static constexpr const char *kUnknownUploadNote =
        "The files may have been received. Upload asks the server which ones before sending them again.";

    // Shows the dialog over the window of `context` and waits: true after a
    // successful upload, false when it was closed without one.

    static QCoro::Task<bool> show(const QWidget *context, QString claimNumber, QString companyName, QString caseType);

    const QList<SelectedFile> &selectedFiles() const { return m_selectedFiles; }
    bool isUploading() const { return m_isUploading; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    const std::optional<QString> &statusMessage() const { return m_statusMessage; }
    const QString &baseFileName() const { return m_baseFileName; }

    // Picked files or a name other than the default: what Cancel and Esc
    // ask about before they are thrown away.
    bool hasEntries() const;
    // Cancel and Esc: closes the dialog, asking first when it holds entries.
    QCoro::Task<> requestClose();

    QCoro::Task<> pickFiles();
    void removeFile(int index);
    QCoro::Task<> previewFile(SelectedFile file);
    QCoro::Task<> uploadFiles();

    // The extension of a file name: from its last dot to the end, dot
    // included; none when there is no dot or the only dot comes first.
    static QString extensionOf(const QString &fileName);

Q_SIGNALS:
    void stateChanged();

private:
    void buildView();
    void redraw();
    void rebuildTable();
    void fitScrollArea();
    QCoro::Task<> showImagePreview(SelectedFile file);
    QCoro::Task<> showFileInfo(SelectedFile file);

    const QString m_claimNumber;
    const QString m_companyName;
    const QString m_caseType;

    QList<SelectedFile> m_selectedFiles;
    QList<SelectedFile> m_shownFiles;
    bool m_isUploading = false;
    // An upload of unknown outcome: the claim may hold its files, so the
    // next upload asks the file list before sending them again.
    struct UnsureUpload {
        QList<SelectedFile> files;
        // The names they went under, at the same positions.
        QStringList names;
        // The claim's file list just before it was sent.
        FileUploadService::ListBefore before;
    };
    std::optional<UnsureUpload> m_unsure;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_statusMessage;
    QString m_baseFileName;

    QScrollArea *m_scroll = nullptr;
    QWidget *m_body = nullptr;
    QPushButton *m_chooseButton = nullptr;
    QLabel *m_noFiles = nullptr;
    QTableWidget *m_table = nullptr;
    QFrame *m_nameBox = nullptr;
    QLineEdit *m_nameField = nullptr;
    QLabel *m_errorLabel = nullptr;
    QLabel *m_statusLabel = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_uploadButton = nullptr;
    QWidget *m_spinner = nullptr;
};
