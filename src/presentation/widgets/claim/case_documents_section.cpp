/*
 * Lists the files uploaded for one case inside a card, sorted into blocks by the keyword rules of
 * a CaseDocumentRules (health, motor or tpp). The first show starts loadFilesList(), whose result
 * categorize() splits into per-block lists. redraw() then rebuilds only the blocks whose loading,
 * error or file state changed, and redrawHeader() keeps the header and the download bar in step
 * with m_downloading and m_progress. Tiles open previews through viewFile(); the keyword-less
 * block carries the upload button, and the header carries bulk download and reload. Every
 * coroutine guards with a QPointer and copies the members it needs before awaiting.
 */
#include "presentation/widgets/claim/case_documents_section.h"

#include "presentation/widgets/common/tab_chain.h"

#include "core/exceptions/text_exception.h"
#include "core/utils/logging.h"
#include "data/services/backend_answer.h"
#include "data/services/document_service.h"
#include "platform/file_manager.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/preview/movable_preview_manager.h"
#include "presentation/theme/app_theme.h"
#include "presentation/theme/container_style.h"
#include "presentation/widgets/common/cached_height_label.h"
#include "presentation/widgets/common/load_error_panel.h"
#include "presentation/widgets/common/painted_icon.h"
#include "presentation/widgets/common/progress_ring.h"
#include "presentation/widgets/common/selectable_text.h"
#include "presentation/widgets/submission/upload_files_dialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace {
// Tiles per grid row: tile i goes to row i / 6 and column i % 6, so the eighth file (i = 7) sits
// at row 1, column 1.
constexpr int kColumns = 6;
const QColor kTeal = QColor::fromRgb(0x2E, 0xC4, 0xB6);
const QColor kOrange = QColor::fromRgb(0xF2, 0x79, 0x00);

// Keywords are compared against lowercased paths and names, so they are written in lower case.
CaseDocumentCategory category(const char *key, const char *label, QStringList keywords)
{
    return {QString::fromLatin1(key), QString::fromLatin1(label), std::move(keywords)};
}

// ending is compared with the lowercased file name, or with the lowercased path when onPath is
// set; error is the text shown when the fetched file turns out empty.
CasePreviewRule preview(const char *ending, bool onPath, PreviewType kind, const char *error)
{
    return {QString::fromLatin1(ending), onPath, kind, QString::fromLatin1(error)};
}

// The motor and TPP texts ask the user to check the server.
const char *const kAudioMissing = "Audio file could not be loaded. Please check if the file exists on the server.";
const char *const kVideoMissing = "Video file could not be loaded. Please check if the file exists on the server.";

// Preview rules are tried in list order and the first match wins. PDF is matched on the name,
// while DOCX (motor only, as tpp passes false), MP3 and MP4 are matched on the path.
CaseDocumentRules motorOrTpp(QList<CaseDocumentCategory> categories, bool withDocx)
{
    CaseDocumentRules rules;
    rules.categories = std::move(categories);
    rules.previews = {preview(".pdf", false, PreviewType::pdf, "PDF file could not be loaded.")};
    if (withDocx)
        rules.previews.append(preview(".docx", true, PreviewType::docx,
                                      "DOCX file could not be loaded. Please check if the file exists on the server."));
    rules.previews.append(preview(".mp3", true, PreviewType::audio, kAudioMissing));
    rules.previews.append(preview(".mp4", true, PreviewType::video, kVideoMissing));
    rules.lowerCaseUnsupportedName = true;
    rules.savedToFolderKind = true;
    rules.openFolderAction = true;
    rules.downloadFailureDuration = std::chrono::seconds(5);
    return rules;
}

// Plain text keeps file names and server texts from being read as markup. An invalid color, which
// is the default, leaves the theme's text colour alone.
QLabel *label(QWidget *parent, const QString &text, TextRole role, const QColor &color = {}, bool bold = false)
{
    auto *shown = new CachedHeightLabel(text, parent);
    shown->setTextFormat(Qt::PlainText);
    shown->setWordWrap(true);
    TextStyle style = AppTheme::textStyle(role);
    if (bold)
        style = style.withWeight(QFont::Bold);
    style.applyTo(shown);
    if (color.isValid()) {
        QPalette palette = shown->palette();
        palette.setColor(QPalette::WindowText, color);
        shown->setPalette(palette);
    }
    return shown;
}

QLabel *iconLabel(QWidget *parent, Glyph glyph, const QColor &color, int size)
{
    auto *icon = new QLabel(parent);
    icon->setPixmap(PaintedIcon::pixmap(glyph, color, size));
    icon->setAlignment(Qt::AlignCenter);
    return icon;
}

// One file: a click outside its name (or Enter) opens its preview; a click
// on the name copies the path.
class CaseFileTile : public QFrame {
public:
    // The icon is a PDF glyph for names ending in ".pdf" in any case, and a generic document glyph
    // for everything else.
    CaseFileTile(const FileInfo &file, std::function<void()> open, QWidget *parent)
        : QFrame(parent)
        , m_open(std::move(open))
    {
        setObjectName(QStringLiteral("caseFileTile"));
        setFrameShape(QFrame::StyledPanel);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(QStringLiteral("Open ") + file.fileName);
        setStyleSheet(QStringLiteral("QFrame#caseFileTile { background: white; border: 1px solid #D0D7DE;"
                                     " border-radius: 6px; } QFrame#caseFileTile:focus { border-color: #2EC4B6; }"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 6, 8, 6);
        row->setSpacing(6);
        const Glyph glyph = file.fileName.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ? Glyph::pdfFile
                                                                                                 : Glyph::documentFile;
        row->addWidget(iconLabel(this, glyph, QColor::fromRgb(0x54, 0x6E, 0x7A), 20));
        m_name = new SelectablePathText(file.fileName, file.filePath, this);
        m_name->setObjectName(QStringLiteral("caseFileName"));
        row->addWidget(m_name, 1);
        setMinimumHeight(40);
    }
    SelectablePathText *name() const { return m_name; }

protected:
    // The tile only opens when the release happens inside it, so pressing and then dragging off
    // cancels the open.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_open();
        QFrame::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Return, Enter and Space open the tile and are consumed, so they do not reach the parent.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
            m_open();
            return;
        }
        QFrame::keyPressEvent(event);
    }

private:
    std::function<void()> m_open;
    SelectablePathText *m_name = nullptr;
};
} // namespace

// OTHERS has no keywords, which makes it the block that collects every file no other category
// matched. All three preview rules match on the file name.
CaseDocumentRules CaseDocumentRules::health()
{
    CaseDocumentRules rules;
    rules.categories = {category("INSURED", "Insured", {QStringLiteral("insured")}),
                        category("HOSPITAL", "Hospital", {QStringLiteral("hospital")}),
                        category("PHARMACY", "Pharmacy", {QStringLiteral("pharmacy")}),
                        category("PATHOLOGY", "Pathology", {QStringLiteral("pathology"), QStringLiteral("lab")}),
                        category("RADIOLOGY", "Radiology",
                                 {QStringLiteral("radiology"), QStringLiteral("xray"), QStringLiteral("ct"),
                                  QStringLiteral("mri")}),
                        category("OTHER_CONSULT", "Other Consult", {QStringLiteral("consult")}),
                        category("OCCUPATION", "Occupation", {QStringLiteral("occupation")}),
                        category("OTHERS", "Others", {})};
    rules.previews = {preview(".pdf", false, PreviewType::pdf, "PDF file could not be loaded."),
                      preview(".mp3", false, PreviewType::audio, "Audio file could not be loaded."),
                      preview(".mp4", false, PreviewType::video, "Video file could not be loaded.")};
    return rules;
}

CaseDocumentRules CaseDocumentRules::motor()
{
    return motorOrTpp({category("INSURED", "Insured", {QStringLiteral("insured")}),
                       category("DRIVER", "Driver", {QStringLiteral("driver")}),
                       category("GARAGE", "Garage", {QStringLiteral("garage")}),
                       category("SPOT", "Spot", {QStringLiteral("spot")}),
                       category("POLICE", "Police", {QStringLiteral("police")}),
                       category("HOSPITAL", "Hospital", {QStringLiteral("hospital")}),
                       category("OTHERS", "Others", {})},
                      true);
}

CaseDocumentRules CaseDocumentRules::tpp()
{
    return motorOrTpp({category("INSURED", "Insured", {QStringLiteral("insured")}),
                       category("DRIVER", "Driver", {QStringLiteral("driver")}),
                       category("GARAGE", "Garage", {QStringLiteral("garage")}),
                       category("APPLICANT", "Applicant", {QStringLiteral("applicant")}),
                       category("SPOT", "Spot", {QStringLiteral("spot")}),
                       category("POLICE", "Police", {QStringLiteral("police")}),
                       category("COURT_VISIT", "Court Visit",
                                {QStringLiteral("court_visit"), QStringLiteral("court visit"), QStringLiteral("court")}),
                       category("HOSPITAL", "Hospital", {QStringLiteral("hospital")}),
                       category("OTHERS", "Others", {})},
                      false);
}

// The result holds one list per category, in the rules' order. Categories are tried in that order
// and the first keyword hit wins. With health rules, "xray_label.pdf" lands in PATHOLOGY, because
// "lab" matches before RADIOLOGY's "xray" is ever tried.
QList<QList<FileInfo>> CaseDocumentsSection::categorize(const QList<FileInfo> &files, const CaseDocumentRules &rules)
{
    const qsizetype count = rules.categories.size();
    QList<QList<FileInfo>> sorted(count);
    if (count == 0)
        return sorted;
    // The block without keywords (the last) takes whatever nothing else took.
    qsizetype rest = count - 1;
    // rest becomes the first keyword-less category; when every category has keywords, the last one
    // takes the unmatched files.
    for (qsizetype i = 0; i < count; ++i) {
        if (rules.categories.at(i).keywords.isEmpty()) {
            rest = i;
            break;
        }
    }
    for (const FileInfo &file : files) {
        const QString path = file.filePath.toLower();
        const QString name = file.fileName.toLower();
        qsizetype chosen = rest;
        // The loop stops as soon as chosen leaves rest, meaning a category has matched.
        for (qsizetype i = 0; i < count && chosen == rest; ++i) {
            for (const QString &keyword : rules.categories.at(i).keywords) {
                // A plain substring: "ct" is found in "doctor", "lab" in "label".
                if (path.contains(keyword) || name.contains(keyword)) {
                    chosen = i;
                    break;
                }
            }
        }
        sorted[chosen].append(file);
    }
    return sorted;
}

// Both name and path are lowercased, so "Report.PDF" still matches ".pdf". When no rule matches,
// the result is empty, and viewFile refuses the file.
std::optional<CasePreviewRule> CaseDocumentsSection::previewFor(const FileInfo &file, const CaseDocumentRules &rules)
{
    const QString name = file.fileName.toLower();
    const QString path = file.filePath.toLower();
    for (const CasePreviewRule &rule : rules.previews) {
        if ((rule.onPath ? path : name).endsWith(rule.ending))
            return rule;
    }
    return std::nullopt;
}

// The value is truncated, not rounded: 0.999 shows as 99.
int CaseDocumentsSection::percentOf(double progress) { return static_cast<int>(progress * 100.0); }

// m_files starts with one empty list per category, so every block index is valid before the first
// load.
CaseDocumentsSection::CaseDocumentsSection(CaseDocumentRules rules, CaseFileOwner owner, QWidget *parent)
    : QWidget(parent)
    , m_rules(std::move(rules))
    , m_owner(std::move(owner))
    , m_files(m_rules.categories.size())
{
    setObjectName(QStringLiteral("caseDocumentsSection"));
    // Built from the card down, each widget inside its final parent.
    const auto [card, column] = ContainerStyle::columnIn(this);
    QWidget *inner = column->parentWidget();

    auto *head = new QWidget(inner);
    head->setObjectName(QStringLiteral("documentsHead"));
    head->setStyleSheet(QStringLiteral("QWidget#documentsHead { background: %1; border-top-left-radius: 8px;"
                                       " border-top-right-radius: 8px; }")
                            .arg(kTeal.name()));
    auto *title = label(head, QStringLiteral("Document Details"), TextRole::titleLarge, Qt::white, true);
    title->setAccessibleName(QStringLiteral("Document Details"));
    m_download = new QPushButton(QStringLiteral("ALL DOCS DOWNLOAD"), head);
    m_download->setObjectName(QStringLiteral("allDocsDownload"));
    m_download->setCursor(Qt::PointingHandCursor);
    m_download->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px;"
                                             " padding: 6px 14px; font-weight: bold; }"
                                             " QPushButton:disabled { background: #BDBDBD; }")
                                  .arg(kOrange.name()));
    connect(m_download, &QPushButton::clicked, this, [this] {
        auto task = downloadAllDocuments();
        QCoro::connect(std::move(task), this, [] {});
    });
    m_reload = new QToolButton(head);
    m_reload->setIcon(PaintedIcon::icon(Glyph::refresh, Qt::white));
    m_reload->setToolTip(QStringLiteral("Reload Files"));
    m_reload->setAccessibleName(QStringLiteral("Reload Files"));
    m_reload->setAutoRaise(true);
    m_reload->setCursor(Qt::PointingHandCursor);
    connect(m_reload, &QToolButton::clicked, this, [this] {
        auto task = loadFilesList();
        QCoro::connect(std::move(task), this, [] {});
    });
    // The ring and the reload button take turns: redrawHeader shows the ring while loading and the
    // button otherwise.
    m_loadingRing = new ProgressRing(Qt::white, 20, head);
    auto *headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(16, 10, 16, 10);
    headRow->addWidget(title, 1);
    headRow->addWidget(m_download);
    headRow->addWidget(m_loadingRing);
    headRow->addWidget(m_reload);

    m_progressBlock = new QWidget(inner);
    auto *progressColumn = new QVBoxLayout(m_progressBlock);
    progressColumn->setContentsMargins(16, 8, 16, 8);
    auto *progressRow = new QHBoxLayout();
    progressRow->addWidget(label(m_progressBlock, QStringLiteral("Download Progress:"), TextRole::bodyMedium), 1);
    m_percent = label(m_progressBlock, QStringLiteral("0%"), TextRole::bodyMedium, {}, true);
    m_percent->setObjectName(QStringLiteral("downloadPercent"));
    progressRow->addWidget(m_percent);
    progressColumn->addLayout(progressRow);
    m_bar = new QProgressBar(m_progressBlock);
    // A range of 0 to 1000 gives the bar tenths of a percent; setProgress scales a 0 to 1 fraction
    // by 1000.
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_bar->setAccessibleName(QStringLiteral("Download Progress"));
    progressColumn->addWidget(m_bar);

    auto *body = m_blocksBody = new QWidget(inner);
    auto *blocks = new QVBoxLayout(body);
    blocks->setContentsMargins(16, 12, 16, 16);
    blocks->setSpacing(12);
    for (qsizetype i = 0; i < m_rules.categories.size(); ++i) {
        const CaseDocumentCategory &category = m_rules.categories.at(i);
        auto *block = new QFrame(body);
        block->setObjectName(QStringLiteral("documentsBlock"));
        block->setStyleSheet(QStringLiteral("QFrame#documentsBlock { background: #EAF4FB; border-radius: 8px; }"));
        auto *blockColumn = new QVBoxLayout(block);
        blockColumn->setContentsMargins(12, 10, 12, 12);
        blockColumn->setSpacing(8);
        // The keyword-less block names itself beside its upload button.
        if (!category.keywords.isEmpty())
            blockColumn->addWidget(
                label(block, category.label + QStringLiteral(" Documents"), TextRole::titleMedium, {}, true));
        // Each block starts with no content (a null slot), so the first redraw() builds content
        // for every block.
        m_blockLayouts.append(blockColumn);
        m_blocks.append(nullptr);
        m_blockShows.append(BlockShows{});
        blocks->addWidget(block);
    }

    column->addWidget(head);
    column->addWidget(m_progressBlock);
    column->addWidget(body);
    // The content joins the card only after it is filled, as columnIn expects.
    card->setChild(inner);
    redraw();
}

// Files load only on the first show; later shows keep what was loaded, and the reload button
// fetches again.
void CaseDocumentsSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    auto task = loadFilesList();
    QCoro::connect(std::move(task), this, [] {});
}

void CaseDocumentsSection::notify(const QString &text, bool success, std::chrono::milliseconds duration,
                                  const QString &actionLabel, std::function<void()> action)
{
    MessageBar::show(this, text, success ? MessageKind::success : MessageKind::failure, duration, actionLabel,
                     std::move(action));
}

// Each call takes a new generation number. An answer that arrives after a newer call has started
// is dropped, so the newest request decides what is shown.
QCoro::Task<> CaseDocumentsSection::loadFilesList()
{
    QPointer<CaseDocumentsSection> self(this);
    // The last list asked for is the one shown.
    const quint64 generation = ++m_loadGeneration;
    m_loading = true;
    m_error.reset();
    redraw();
    // The owner is copied before awaiting, so the request does not read members of a widget that
    // may be gone.
    const CaseFileOwner owner = m_owner;
    try {
        auto fetching = DocumentService::instance().fetchUploadedFilesList(owner.caseType, owner.claimNumber,
                                                                           owner.company);
        const QList<FileInfo> files = co_await std::move(fetching);
        // Nothing is touched for a destroyed section or an outdated answer; the newer load still
        // in flight clears m_loading when it finishes.
        if (!self || generation != m_loadGeneration)
            co_return;
        m_files = categorize(files, m_rules);
        for (qsizetype i = 0; i < m_files.size(); ++i)
            qCDebug(lcFiles).noquote() << "Files in" << m_rules.categories.at(i).key << ":" << m_files.at(i).size();
        m_loading = false;
        redraw();
    } catch (const std::exception &e) {
        // The same outdated-answer check applies to failures, so an old error cannot overwrite
        // newer files.
        if (!self || generation != m_loadGeneration)
            co_return;
        // "No internet connection", the server's reason, ...: never the raw
        // socket text.
        const QString text = BackendAnswer::failureText(e);
        m_loading = false;
        m_error = text;
        redraw();
        notify(QStringLiteral("Error loading files: ") + text, false, m_rules.messageDuration);
    }
}

// The file, owner and rules are held by value because the section may be destroyed during the
// fetch; rules.messageDuration is still read after that happens.
QCoro::Task<> CaseDocumentsSection::viewFile(FileInfo file)
{
    QPointer<CaseDocumentsSection> self(this);
    const CaseFileOwner owner = m_owner;
    const CaseDocumentRules rules = m_rules;
    try {
        const std::optional<CasePreviewRule> rule = previewFor(file, rules);
        // An unsupported type is refused before anything is fetched.
        if (!rule)
            throw TextException::withMessage(QStringLiteral("Unsupported file type: ")
                                             + (rules.lowerCaseUnsupportedName ? file.fileName.toLower()
                                                                               : file.fileName));
        // The name goes to the server as an encoded query value only. The
        // file comes as a private copy on disk, which the window shows from
        // there and deletes when it closes.
        auto fetching = DocumentService::instance().getCaseFiles(owner.caseType, owner.claimNumber, owner.company,
                                                                 file.fileName);
        const std::optional<TemporaryCopy> copy = co_await std::move(fetching);
        // A destroyed section, a missing copy or an empty copy all end in the matching rule's
        // error text; a destroyed section shows nothing in the catch, though.
        if (!self || !copy || copy->size() == 0)
            throw TextException::withMessage(rule->errorText);
        MovablePreviewManager::showFetchedFile(this, rule->kind, file.fileName, *copy);
    } catch (const std::exception &e) {
        if (self)
            notify(QStringLiteral("Error: ") + errorText(e), false, rules.messageDuration);
    }
}

// The list is reloaded only when the dialog reports an upload and the section still exists.
QCoro::Task<> CaseDocumentsSection::uploadFiles()
{
    QPointer<CaseDocumentsSection> self(this);
    auto uploading = UploadFilesDialog::show(this, m_owner.claimNumber, m_owner.company, m_owner.caseType);
    const bool uploaded = co_await std::move(uploading);
    if (self && uploaded)
        co_await loadFilesList();
}

// With savedToFolderKind, the answer is "Downloads folder" only when the path contains "Download"
// (case-sensitive), and "Documents folder" otherwise. Without it, "/home/u/Downloads/case.zip"
// gives "/home/u/Downloads" and then "Downloads".
QString CaseDocumentsSection::savedToText(const QString &filePath) const
{
    if (m_rules.savedToFolderKind)
        return filePath.contains(QLatin1String("Download")) ? QStringLiteral("Downloads folder")
                                                            : QStringLiteral("Documents folder");
    const QString folder = filePath.section(QLatin1Char('/'), 0, -2);
    return folder.section(QLatin1Char('/'), -1);
}

QCoro::Task<> CaseDocumentsSection::downloadAllDocuments()
{
    // A second click on this section does nothing. The service check below also catches the same
    // case already downloading from another section.
    if (m_downloading)
        co_return;
    if (DocumentService::isDownloadingArchive(m_owner.caseType, m_owner.claimNumber, m_owner.company)) {
        MessageBar::show(this, QStringLiteral("These documents are already downloading"), MessageKind::info,
                         std::chrono::seconds(4));
        co_return;
    }
    QPointer<CaseDocumentsSection> self(this);
    m_downloading = true;
    m_progress = 0.0;
    redrawHeader();
    const CaseFileOwner owner = m_owner;
    const CaseDocumentRules rules = m_rules;
    // The callback captures a QPointer, so progress reported after the section is destroyed is
    // ignored.
    DocumentService::Progress onProgress = [self](double reported) {
        if (self)
            self->setProgress(shownProgress(reported));
    };
    try {
        // Streamed into Downloads on the sink's worker; nothing of the
        // archive is held here, and a failure leaves no file.
        auto downloading = DocumentService::instance().downloadBulkCaseFilesToDownloads(
            owner.caseType, owner.claimNumber, owner.company, std::move(onProgress));
        const DocumentService::SavedArchive saved = co_await std::move(downloading);
        if (self) {
            setProgress(0.9);
            // However far the reported progress got, the bar ends at 100% before the success
            // message appears.
            setProgress(1.0);
            const QString text = QStringLiteral("✅ All documents downloaded successfully!\n📁 Saved to: ")
                + savedToText(saved.filePath) + QStringLiteral("\n📄 File: ") + saved.fileName;
            if (rules.openFolderAction) {
                QPointer<CaseDocumentsSection> section(this);
                const QString path = saved.filePath;
                // The Open Folder action may run after the section is destroyed, so it captures a
                // QPointer and its own copy of the path.
                auto openFolder = [section, path] {
                    if (section) {
                        auto showing = section->showInFolder(path);
                        QCoro::connect(std::move(showing), section.data(), [] {});
                    }
                };
                notify(text, true, rules.successDuration, QStringLiteral("Open Folder"), std::move(openFolder));
            } else {
                notify(text, true, rules.successDuration);
            }
        }
    } catch (const std::exception &e) {
        if (self)
            notify(QStringLiteral("Error downloading documents: ") + errorText(e), false,
                   rules.downloadFailureDuration);
    }
    // Success and failure alike end here: the button comes back and the progress bar hides.
    if (!self)
        co_return;
    m_downloading = false;
    m_progress = 0.0;
    redrawHeader();
}

QCoro::Task<> CaseDocumentsSection::showInFolder(QString path)
{
    QPointer<CaseDocumentsSection> self(this);
    auto showing = FileManager::instance().showItem(path);
    const bool shown = co_await std::move(showing);
    // No file manager: the path, to find it by hand.
    if (!shown && self)
        MessageBar::show(this, QStringLiteral("File saved to: ") + path, MessageKind::info, std::chrono::seconds(5));
}

// For example, 0.456 shows "45%" and sets the bar to 456.
void CaseDocumentsSection::setProgress(double progress)
{
    m_progress = progress;
    m_percent->setText(QString::number(percentOf(progress)) + QLatin1Char('%'));
    m_bar->setValue(static_cast<int>(progress * 1000));
}

// The progress block shows only while downloading, and setProgress rewrites the percent text and
// the bar from m_progress.
void CaseDocumentsSection::redrawHeader()
{
    m_download->setEnabled(!m_downloading);
    m_download->setText(m_downloading ? QStringLiteral("Downloading...") : QStringLiteral("ALL DOCS DOWNLOAD"));
    m_download->setAccessibleName(m_download->text());
    m_progressBlock->setVisible(m_downloading);
    setProgress(m_progress);
    m_loadingRing->setVisible(showsLoading());
    m_reload->setVisible(!showsLoading());
}

void CaseDocumentsSection::redraw()
{
    redrawHeader();
    // New contents shown one by one would each lay the whole page out again
    // (a widget shown in a shown parent lays out every ancestor at once): the
    // blocks are hidden meanwhile and shown together, unless the focus is in
    // them, which hiding would move.
    const bool together = m_blocksBody->isVisible() && !m_blocksBody->isAncestorOf(QApplication::focusWidget());
    bool changed = false;
    // Each block is compared with what it last showed: the loading flag, then the error, then its
    // file list.
    for (int i = 0; i < m_blockLayouts.size(); ++i) {
        BlockShows shows;
        shows.loading = showsLoading();
        if (!shows.loading) {
            shows.error = m_error;
            if (!m_error)
                shows.files = m_files.value(i);
        }
        // A block that would show the same keeps what it shows: the list's
        // first load starts from what the section showed before it.
        if (m_blocks.at(i) && shows == m_blockShows.at(i))
            continue;
        // The body is hidden only once, just before the first block that changes, and shown again
        // after the loop if anything changed.
        if (together && !changed)
            m_blocksBody->hide();
        changed = true;
        if (QWidget *old = m_blocks.at(i)) {
            m_blockLayouts.at(i)->removeWidget(old);
            // Not shown again with the blocks while it waits to be deleted.
            if (together)
                old->hide();
            old->deleteLater();
        }
        QWidget *content = buildBlockContent(i);
        m_blocks[i] = content;
        m_blockShows[i] = std::move(shows);
        m_blockLayouts.at(i)->addWidget(content);
        // Reached by Tab where it stands, not after the window's other parts.
        TabChain::place(content);
    }
    if (together && changed)
        m_blocksBody->show();
}

// The states have a fixed priority: loading first, then the error (the same panel in every block,
// each retry reloading the whole list), and only then the block's files.
QWidget *CaseDocumentsSection::buildBlockContent(int index)
{
    auto *content = new QWidget(m_blockLayouts.at(index)->parentWidget());
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    if (showsLoading()) {
        auto *row = new QHBoxLayout();
        row->addStretch(1);
        row->addWidget(new ProgressRing(kTeal, 20, content));
        row->addWidget(label(content, QStringLiteral("Loading files..."), TextRole::bodyMedium));
        row->addStretch(1);
        column->addLayout(row);
        return content;
    }
    if (m_error) {
        auto *failed = new LoadErrorPanel(QStringLiteral("Error loading files"), *m_error, content);
        connect(failed, &LoadErrorPanel::retryRequested, this, [this] {
            auto task = loadFilesList();
            QCoro::connect(std::move(task), this, [] {});
        });
        column->addWidget(failed);
        return content;
    }
    const CaseDocumentCategory &category = m_rules.categories.at(index);
    // Only the keyword-less block gets the upload button, on a row with its own heading. A
    // successful upload reloads the whole list.
    if (category.keywords.isEmpty()) {
        auto *row = new QHBoxLayout();
        // "OTHERS" reads "Others Documents".
        const QString heading = category.key.left(1) + category.key.mid(1).toLower() + QStringLiteral(" Documents");
        row->addWidget(label(content, heading, TextRole::titleMedium, {}, true), 1);
        auto *upload = new QPushButton(PaintedIcon::icon(Glyph::upload, Qt::white, 18), QStringLiteral("Upload Files"),
                                       content);
        upload->setObjectName(QStringLiteral("uploadFiles"));
        upload->setCursor(Qt::PointingHandCursor);
        upload->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px;"
                                             " padding: 6px 12px; }")
                                  .arg(kOrange.name()));
        connect(upload, &QPushButton::clicked, this, [this] {
            auto task = uploadFiles();
            QCoro::connect(std::move(task), this, [] {});
        });
        row->addWidget(upload);
        column->addLayout(row);
    }
    // An empty block shows a placeholder. In the keyword-less block, it sits under the upload row.
    const QList<FileInfo> &files = m_files.value(index);
    if (files.isEmpty()) {
        column->addWidget(iconLabel(content, Glyph::description, QColor::fromRgba(0xFF9E9E9E), 32));
        QLabel *none =
            label(content, QStringLiteral("No files found"), TextRole::titleSmall, QColor::fromRgba(0xFF757575));
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none);
        QLabel *hint = label(content, QStringLiteral("Case files will appear here when uploaded"), TextRole::bodySmall,
                             QColor::fromRgba(0xFF9E9E9E));
        hint->setAlignment(Qt::AlignCenter);
        column->addWidget(hint);
        return content;
    }
    column->addWidget(buildTiles(files, content));
    return content;
}

QWidget *CaseDocumentsSection::buildTiles(const QList<FileInfo> &files, QWidget *parent)
{
    auto *grid = new QWidget(parent);
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(16);
    for (qsizetype i = 0; i < files.size(); ++i) {
        const FileInfo file = files.at(i);
        QPointer<CaseDocumentsSection> self(this);
        // Each tile holds a copy of its file and a QPointer to the section, so a click after the
        // section is gone does nothing.
        auto *tile = new CaseFileTile(file, [self, file] {
            if (!self)
                return;
            auto task = self->viewFile(file);
            QCoro::connect(std::move(task), self.data(), [] {});
        }, grid);
        layout->addWidget(tile, static_cast<int>(i / kColumns), static_cast<int>(i % kColumns));
    }
    // Every column gets equal stretch, so a block with fewer than six files still lays its tiles
    // out on the same six-column grid.
    for (int column = 0; column < kColumns; ++column)
        layout->setColumnStretch(column, 1);
    return grid;
}
