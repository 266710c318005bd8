#pragma once

#include "data/models/file_info.h"
#include "presentation/preview/movable_preview_overlay.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// One block of case files: its key, its label and the words that pick it.
struct CaseDocumentCategory {
    QString key;
    QString label;
    // Lower case; empty for the block that takes every file nothing else took.
    QStringList keywords;
};

// How a file is previewed: by the end of its name or of its path.
struct CasePreviewRule {
    QString ending; // lower case, ".pdf"
    bool onPath = false;
    PreviewType kind = PreviewType::pdf;
    // The error when the server sends no bytes.
    QString errorText;
};

// What a line of business makes of its case files. The section itself is
// the same for the three lines.
struct CaseDocumentRules {
    // In display and test order; the first whose keyword is in the path or
    // the name takes a file. The last, without keywords, takes the rest.
    QList<CaseDocumentCategory> categories;
    // Tried in order; the first that holds decides.
    QList<CasePreviewRule> previews;
    // "Unsupported file type: " names the file in lower case.
    bool lowerCaseUnsupportedName = false;
    // "📁 Saved to: " names the folder ("Downloads"), or says "Downloads
    // folder"/"Documents folder"; motor and TPP add "Open Folder".
    bool savedToFolderKind = false;
    bool openFolderAction = false;
    std::chrono::milliseconds successDuration{8000};
    std::chrono::milliseconds messageDuration{4000};
    std::chrono::milliseconds downloadFailureDuration{4000};

    static CaseDocumentRules health();
    static CaseDocumentRules motor();
    static CaseDocumentRules tpp();
};

// The claim whose files are shown.
struct CaseFileOwner {
    QString claimNumber;
    QString company;
    QString caseType;

    // Any claim record of the three lines.
    template <typename Claim>
    static CaseFileOwner of(const Claim &claim)
    {
        return {claim.claim_no, claim.company, claim.case_type};
    }
};

// "Document Details": the claim's case files sorted into the line's blocks
// as tiles, a preview of a file on a click, the upload dialog, and all files
// as one ZIP archive streamed into Downloads with its progress. The list is
// loaded when the section is first shown; a new copy of the claim does not
// reload it.
class CaseDocumentsSection : public QWidget {
    Q_OBJECT
public:
    CaseDocumentsSection(CaseDocumentRules rules, CaseFileOwner owner, QWidget *parent = nullptr);

    // One list per category, in the rules' order; every file lands in one.
    static QList<QList<FileInfo>> categorize(const QList<FileInfo> &files, const CaseDocumentRules &rules);
    // The preview of a file, or nothing when its type is not shown.
    static std::optional<CasePreviewRule> previewFor(const FileInfo &file, const CaseDocumentRules &rules);
    // The shown percentage of a progress, truncated.
    static int percentOf(double progress);
    // The section's progress for the service's report `reported`.
    static double shownProgress(double reported) { return 0.1 + 0.7 * reported; }

    QCoro::Task<> loadFilesList();
    QCoro::Task<> viewFile(FileInfo file);
    QCoro::Task<> downloadAllDocuments();
    QCoro::Task<> uploadFiles();
    // "Open Folder": the file shown in the file manager, or its path in blue.
    QCoro::Task<> showInFolder(QString path);

    const CaseDocumentRules &rules() const { return m_rules; }
    const CaseFileOwner &owner() const { return m_owner; }
    bool isLoading() const { return m_loading; }
    bool isDownloading() const { return m_downloading; }
    double downloadProgress() const { return m_progress; }
    const std::optional<QString> &errorMessage() const { return m_error; }
    const QList<QList<FileInfo>> &categorizedFiles() const { return m_files; }

    QPushButton *downloadButton() const { return m_download; }
    QToolButton *reloadButton() const { return m_reload; }
    QLabel *progressText() const { return m_percent; }
    QWidget *progressBlock() const { return m_progressBlock; }
    // The content of one block, rebuilt on every change.
    QWidget *blockContent(int category) const { return m_blocks.value(category); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void redraw();
    void redrawHeader();
    QWidget *buildBlockContent(int category);
    QWidget *buildTiles(const QList<FileInfo> &files, QWidget *parent);
    // The list is to be loaded when the section is first shown: until then
    // it shows what it will show once the load has started.
    bool showsLoading() const { return m_loading || !m_started; }
    void setProgress(double progress);
    void notify(const QString &text, bool success, std::chrono::milliseconds duration,
                const QString &actionLabel = {}, std::function<void()> action = {});
    QString savedToText(const QString &filePath) const;

    CaseDocumentRules m_rules;
    CaseFileOwner m_owner;
    bool m_loading = false;
    bool m_started = false;
    std::optional<QString> m_error;
    bool m_downloading = false;
    double m_progress = 0.0;
    quint64 m_loadGeneration = 0;
    QList<QList<FileInfo>> m_files;

    QPushButton *m_download = nullptr;
    QToolButton *m_reload = nullptr;
    QWidget *m_loadingRing = nullptr;
    QWidget *m_progressBlock = nullptr;
    QLabel *m_percent = nullptr;
    QProgressBar *m_bar = nullptr;
    // What a block's content was built from.
    struct BlockShows {
        bool loading = false;
        std::optional<QString> error;
        QList<FileInfo> files;
        bool operator==(const BlockShows &) const = default;
    };
    QWidget *m_blocksBody = nullptr;
    QList<QVBoxLayout *> m_blockLayouts;
    QList<QWidget *> m_blocks;
    QList<BlockShows> m_blockShows;
};
