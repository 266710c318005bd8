/*
 * A modal in-window dialog for attaching files to an existing claim: the user picks local files,
 * may preview or remove each one, sets one shared base name and uploads them all through
 * FileUploadService. Actions change member state (selected files, name, upload flag, error and
 * status texts) and then call redraw(), which brings the widgets built once by buildView() in line
 * with that state. uploadFiles() takes a listing of the claim's files before sending. When a
 * send's outcome is unknown, it keeps that listing and the sent names in m_unsure, and the next
 * upload settles that attempt before sending again.
 */
#include "presentation/widgets/submission/upload_files_dialog.h"

#include "core/exceptions/text_exception.h"
#include "presentation/theme/app_theme.h"
#include "core/utils/logging.h"
#include "data/services/file_upload_service.h"
#include "platform/file_picker.h"
#include "presentation/cubits/submission/claim_submission.h"
#include "presentation/overlay/discard_question.h"
#include "presentation/overlay/in_window_dialog.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/preview/movable_preview_manager.h"
#include "presentation/overlay/overlay_host.h"
#include "presentation/widgets/common/painted_icon.h"

#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <variant>

namespace {

// Fixed height of each table row; rebuildTable() also uses it to size the table so that all rows
// show without a vertical scroll bar of its own.
constexpr int kRowHeight = 44;
// How long the second-copy warning stays on the message bar when an accepted upload followed an
// attempt whose arrival stayed unsure.
constexpr std::chrono::milliseconds kSecondCopyBarDuration{8000};
// The name the field starts with; hasEntries() treats any other name as something the user would
// lose on closing.
const QString kDefaultBaseName = QStringLiteral("Attached_Files");

// The small turning arc the upload button shows while an upload runs.
class Spinner : public QWidget {
public:
    explicit Spinner(QWidget *parent = nullptr)
        : QWidget(parent)
        , m_timer(new QTimer(this))
    {
        setFixedSize(18, 18);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(QStringLiteral("Uploading"));
        // Each 40 ms tick turns the arc by 24 degrees: 360 / 24 = 15 ticks, so one full turn takes
        // 600 ms.
        m_timer->setInterval(40);
        QObject::connect(m_timer, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 24) % 360;
            update();
        });
    }

protected:
    // The timer runs only while the spinner is shown, so a hidden spinner causes no repaints.
    void showEvent(QShowEvent *) override { m_timer->start(); }
    void hideEvent(QHideEvent *) override { m_timer->stop(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
        // Qt angles are in sixteenths of a degree. The arc spans 270 degrees and starts at
        // -m_angle, so it turns clockwise as m_angle grows. The 2 px inset keeps the 2.2 px pen
        // inside the widget.
        p.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), -m_angle * 16, 270 * 16);
    }

private:
    QTimer *m_timer;
    int m_angle = 0;
};

using ReadResult = std::variant<QByteArray, QString>;

// Worker thread: the whole file, or why it cannot be read.
ReadResult readWholeFile(const QString &path)
{
    // Runs on a QtConcurrent worker, so it touches no widgets; the variant carries the bytes on
    // success and QFile's error text otherwise.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    QByteArray bytes = file.readAll();
    // readAll() reports no failure of its own, so the device error is checked afterwards; a broken
    // read yields the error text instead of partial bytes.
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    return bytes;
}

QLabel *smallGrey(const QString &text)
{
    // The label has no parent here; it is owned by whatever layout the caller adds it to.
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    AppTheme::textStyle(TextRole::bodySmall).withColor(AppColors::mutedText()).applyTo(label);
    return label;
}

// A preview panel: heading, content, and a "Close" that ends only this panel.
QWidget *previewPanel(const QString &title, QWidget *content)
{
    auto *panel = new QWidget;
    panel->setAccessibleName(title);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto *heading = new QLabel(title);
    heading->setWordWrap(true);
    AppTheme::textStyle(TextRole::titleLarge).withWeight(QFont::Bold).applyTo(heading);
    column->addWidget(heading);
    column->addWidget(content, 1);
    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *close = new QPushButton(QStringLiteral("Close"));
    close->setProperty("variant", "text");
    // The lambda uses panel as its context object, so the connection goes away with the panel.
    QObject::connect(close, &QPushButton::clicked, panel, [panel] { InWindowDialog::close(panel, {}); });
    row->addWidget(close);
    column->addLayout(row);
    return panel;
}

} // namespace

UploadFilesDialog::UploadFilesDialog(QString claimNumber, QString companyName, QString caseType, QWidget *parent)
    : QWidget(parent)
    , m_claimNumber(std::move(claimNumber))
    , m_companyName(std::move(companyName))
    , m_caseType(std::move(caseType))
    , m_baseFileName(kDefaultBaseName)
{
    // The view is built once. redraw() then hides the table and the name box, because no file has
    // been picked yet.
    buildView();
    redraw();
}

QCoro::Task<bool> UploadFilesDialog::show(const QWidget *context, QString claimNumber, QString companyName,
                                          QString caseType)
{
    // Without an overlay host for the context's window, nothing can be shown and the caller gets
    // false.
    OverlayHost *host = OverlayHost::of(context);
    if (!host) {
        qCWarning(lcUi) << "No window to show the upload dialog in";
        co_return false;
    }
    auto *dialog = new UploadFilesDialog(std::move(claimNumber), std::move(companyName), std::move(caseType));
    DialogOptions options;
    // Picked files are not dropped by a stray click; Esc asks as Cancel does.
    options.barrierDismissible = false;
    // The leave hook starts requestClose() and ties its task to the dialog, so the discard
    // question cannot outlive it.
    OverlayHost::setDialogLeave(dialog, [dialog] { QCoro::connect(dialog->requestClose(), dialog, [] {}); });
    options.width = 620;
    const QVariant result = co_await host->showDialog(dialog, options);
    // Only an explicit true counts. Closing with an empty result, as Cancel and discarding do,
    // gives an invalid QVariant and therefore false.
    co_return result.isValid() && result.toBool();
}

QString UploadFilesDialog::extensionOf(const QString &fileName)
{
    // The extension starts at the last dot and includes it: "scan.v2.pdf" gives ".pdf". No dot, or
    // a dot only at index 0 as in ".env", gives an empty string.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? fileName.mid(dot) : QString();
}

// ---- operations ------------------------------------------------------------------

bool UploadFilesDialog::hasEntries() const
{
    // Closing would lose something if files are listed or the name differs from the default. For
    // example, an empty list with the name changed to "Photos" still makes closing ask first.
    return !m_selectedFiles.isEmpty() || m_baseFileName != kDefaultBaseName;
}

QCoro::Task<> UploadFilesDialog::requestClose()
{
    // A running upload's result is then dropped.
    return DiscardQuestion::closeAsking(this, hasEntries(), QStringLiteral("Discard files?"),
                                        QStringLiteral("The picked files and the file name will be lost."),
                                        [this] { InWindowDialog::close(this, {}); });
}

QCoro::Task<> UploadFilesDialog::pickFiles()
{
    // self guards each use of the dialog after an await, since the dialog can be closed and
    // destroyed while the picker is open.
    QPointer<UploadFilesDialog> self(this);
    // No picking during an upload, so the list that is sent stays the list that is shown.
    if (m_isUploading)
        co_return;
    QStringList paths;
    try {
        const std::shared_ptr<FilePicker> picker = FilePicker::instance();
        // Any type of file: no extension filter.
        const QStringList anyType;
        paths = co_await picker->pickFiles(this, QStringLiteral("Choose Files"), anyType, true);
    } catch (const std::exception &e) {
        // The failure is reported only if the dialog still exists; in both cases nothing is added.
        if (self)
            MessageBar::show(self, QStringLiteral("Failed to pick files: ") + errorText(e), MessageKind::warning);
        co_return;
    }
    // An empty result, such as from a cancelled picker, leaves the list unchanged.
    if (!self || paths.isEmpty())
        co_return;
    // Picking a file again lists it again: the list is what the user chose.
    for (const QString &path : paths)
        m_selectedFiles.append({path, QFileInfo(path).fileName()});
    redraw();
}

void UploadFilesDialog::removeFile(int index)
{
    // An index out of range is ignored. Nothing is removed during an upload, since that upload
    // works from its own copy of the list.
    if (m_isUploading || index < 0 || index >= m_selectedFiles.size())
        return;
    m_selectedFiles.removeAt(index);
    redraw();
}

QCoro::Task<> UploadFilesDialog::previewFile(SelectedFile file)
{
    QPointer<UploadFilesDialog> self(this);
    // The match is made on the lowercased path, so "SCAN.PDF" counts as a PDF; only the ending of
    // the path decides.
    const QString path = file.localFile.toLower();
    if (path.endsWith(QLatin1String(".pdf"))) {
        // The PDF is read on a worker thread, so a large file does not block the window while it
        // loads.
        auto future = QtConcurrent::run(&readWholeFile, file.localFile);
        ReadResult read = co_await future;
        // The dialog may have closed during the read; the bytes are then dropped.
        if (!self)
            co_return;
        if (const auto *error = std::get_if<QString>(&read)) {
            MessageBar::show(this, QStringLiteral("Cannot preview ") + file.displayName + QStringLiteral(": ") + *error,
                             MessageKind::failure);
            co_return;
        }
        MovablePreviewManager::showPdfPreview(this, file.displayName, std::get<QByteArray>(std::move(read)));
        co_return;
    }
    // Only these four extensions get a picture preview; any other file, including other image
    // types, gets only its type and size.
    for (const char *image : {".jpg", ".jpeg", ".png", ".gif"}) {
        if (path.endsWith(QLatin1String(image))) {
            co_await showImagePreview(std::move(file));
            co_return;
        }
    }
    co_await showFileInfo(std::move(file));
}

QCoro::Task<> UploadFilesDialog::showImagePreview(SelectedFile file)
{
    OverlayHost *host = OverlayHost::of(this);
    if (!host)
        co_return;
    auto *picture = new QLabel;
    picture->setAlignment(Qt::AlignCenter);
    picture->setObjectName(QStringLiteral("previewImage"));
    // setAutoTransform applies the image's stored orientation, so photos are shown upright.
    QImageReader reader(file.localFile);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    // An unreadable image still opens a panel, with the reader's error text in place of the
    // picture.
    if (image.isNull()) {
        picture->setText(QStringLiteral("This image cannot be shown: ") + reader.errorString());
        picture->setWordWrap(true);
        AppTheme::textStyle(TextRole::bodyMedium).withColor(AppColors::error()).applyTo(picture);
    } else {
        // The picture may use the host size less room for margins, the heading and the button, but
        // never less than 200×150. For example, a 1000×700 host gives 840×460, and a 1600×900
        // photo is scaled to about 817×460.
        const QSize room(std::max(200, host->width() - 160), std::max(150, host->height() - 240));
        QPixmap pixmap = QPixmap::fromImage(image);
        // Only larger images are scaled down; smaller ones keep their own size.
        if (pixmap.width() > room.width() || pixmap.height() > room.height())
            pixmap = pixmap.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        picture->setPixmap(pixmap);
        picture->setAccessibleName(file.displayName);
    }
    // The preview panel opens as a dialog over this one; its result is ignored.
    co_await host->showDialog(previewPanel(file.displayName, picture));
}

QCoro::Task<> UploadFilesDialog::showFileInfo(SelectedFile file)
{
    OverlayHost *host = OverlayHost::of(this);
    if (!host)
        co_return;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setSpacing(12);
    auto *icon = new QLabel;
    icon->setPixmap(PaintedIcon::pixmap(Glyph::plainFile, AppColors::outline(), 72, devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    const QFileInfo info(file.localFile);
    // The type comes from the display name, so a name without a usable extension shows an empty
    // type.
    auto *type = new QLabel(QStringLiteral("File Type: ") + extensionOf(file.displayName));
    type->setObjectName(QStringLiteral("fileType"));
    // The size is bytes / 1024 with two decimals: 1536 bytes shows "1.50 KB". A missing file shows
    // 0.00, because QFileInfo reports 0 for it.
    auto *size = new QLabel(QStringLiteral("File Size: ")
                            + QString::number(static_cast<double>(info.size()) / 1024.0, 'f', 2)
                            + QStringLiteral(" KB"));
    size->setObjectName(QStringLiteral("fileSize"));
    for (QLabel *label : {type, size}) {
        label->setAlignment(Qt::AlignCenter);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(label);
    }
    co_await host->showDialog(previewPanel(file.displayName, content));
}

QCoro::Task<> UploadFilesDialog::uploadFiles()
{
    QPointer<UploadFilesDialog> self(this);
    // A second click during an upload, or a click with an empty list, does nothing.
    if (m_isUploading || m_selectedFiles.isEmpty())
        co_return;
    // The name is trimmed before use, so "  Photos " uploads as Photos. A name made only of spaces
    // is refused with an error before anything is sent.
    const QString sharedName = m_baseFileName.trimmed();
    if (sharedName.isEmpty()) {
        m_errorMessage = QStringLiteral("File name cannot be empty.");
        redraw();
        co_return;
    }
    // Until each exit below resets it, the flag disables picking, previewing, removing and the
    // upload button.
    m_isUploading = true;
    m_errorMessage.reset();
    m_statusMessage.reset();
    redraw();

    // The list as it stands just before this upload settles it, should its
    // outcome be unknown.
    std::optional<FileUploadService::ListBefore> before;
    // Set when settling found the earlier attempt's arrival unsure, so the user is warned that a
    // second copy may exist.
    bool secondCopy = false;
    // m_unsure holds the files, names and prior listing of an earlier upload whose outcome came
    // back unknown.
    if (m_unsure) {
        // The last upload may have been stored: what the list proves arrived
        // is not sent again.
        m_statusMessage = QString::fromLatin1(ClaimSubmission::kCheckingFiles);
        redraw();
        std::optional<FileUploadService::Settled> settled;
        try {
            auto asking = FileUploadService::settleUnknownUpload(m_caseType, m_claimNumber, m_companyName,
                                                                 m_unsure->before, m_unsure->names);
            settled = co_await std::move(asking);
        } catch (const TextException &e) {
            if (!self)
                co_return;
            m_errorMessage = e.message();
        }
        if (!self)
            co_return;
        m_statusMessage.reset();
        if (settled) {
            // m_unsure is cleared once settling succeeds, whatever the arrival.
            const UnsureUpload unsure = *std::exchange(m_unsure, std::nullopt);
            // That attempt's files leave the list only when all of them arrived; files not in that
            // attempt stay.
            if (settled->arrival == FileUploadService::Arrival::all) {
                for (const SelectedFile &file : unsure.files)
                    m_selectedFiles.removeOne(file);
            }
            secondCopy = settled->arrival == FileUploadService::Arrival::unsure;
            // The listing from settling becomes the baseline for this send, so no second listing
            // is taken.
            before = settled->now;
        }
        // The run ends here if settling failed, or if it left nothing to send; in the second case
        // the dialog closes with true without sending anything.
        if (m_errorMessage || m_selectedFiles.isEmpty()) {
            m_isUploading = false;
            OverlayHost::setDialogDismissible(this, true);
            redraw();
            if (!m_errorMessage)
                InWindowDialog::close(this, true);
            co_return;
        }
    }
    // Without an earlier unsure attempt, a fresh listing is taken before each send, so an unknown
    // outcome can later be settled against it.
    if (!before) {
        auto asking = FileUploadService::listBeforeUpload(m_caseType, m_claimNumber, m_companyName);
        before = co_await std::move(asking);
        if (!self)
            co_return;
    }

    // The copy is what gets recorded in m_unsure if this send's outcome turns out unknown.
    const QList<SelectedFile> sent = m_selectedFiles;
    QStringList names;
    QStringList paths;
    for (const SelectedFile &file : sent) {
        // Every file is renamed to the shared name plus its own extension. With the name Photos,
        // a.jpg and b.pdf upload as Photos.jpg and Photos.pdf.
        names << sharedName + extensionOf(file.displayName);
        paths << file.localFile;
    }
    // The callbacks capture only the guard, since the service may call them after the dialog is
    // gone; each text is shown at once through redraw().
    auto onError = [self](const QString &text) {
        if (!self)
            return;
        self->m_errorMessage = text;
        self->redraw();
    };
    auto onStatus = [self](const QString &text) {
        if (!self)
            return;
        self->m_statusMessage = text;
        self->redraw();
    };
    // The result starts as refused, so an exception leaves a failed result, with the caught text
    // as the error.
    FileUploadService::Result result = FileUploadService::Result::refused;
    try {
        auto uploading = FileUploadService::uploadFiles(m_caseType, m_claimNumber, m_companyName, names, sharedName,
                                                        paths, std::move(onError), std::move(onStatus));
        result = co_await std::move(uploading);
    } catch (const std::exception &e) {
        if (self)
            m_errorMessage = errorText(e);
    }
    if (!self)
        co_return;
    const QString copyNote = QString::fromLatin1(FileUploadService::kSecondCopyNote);
    // On acceptance the dialog closes with true, and no error or status is kept.
    if (result == FileUploadService::Result::accepted) {
        m_isUploading = false;
        redraw();
        // Said where it stays: the dialog closes now.
        if (secondCopy)
            MessageBar::show(this, copyNote, MessageKind::warning, kSecondCopyBarDuration);
        InWindowDialog::close(this, true);
        co_return;
    }
    // Failure texts are joined one per line: any error first, then the unknown-outcome note, then
    // the second-copy note.
    QStringList lines;
    if (m_errorMessage)
        lines << *m_errorMessage;
    if (result == FileUploadService::Result::unknown) {
        // An unknown outcome records what was sent, the names it used and the listing from before
        // it, so the next Upload settles it first.
        m_unsure = UnsureUpload{sent, names, *before};
        lines << QString::fromLatin1(kUnknownUploadNote);
    }
    if (secondCopy)
        lines << copyNote;
    if (!lines.isEmpty())
        m_errorMessage = lines.join(QLatin1Char('\n'));
    // The list is left as it was, so the user can retry or change it.
    m_isUploading = false;
    redraw();
}

// ---- view ----------------------------------------------------------------------

void UploadFilesDialog::buildView()
{
    setObjectName(QStringLiteral("uploadFilesDialog"));
    setAccessibleName(QStringLiteral("Upload Files"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(16);

    auto *title = new QLabel(QStringLiteral("Upload Files"));
    AppTheme::textStyle(TextRole::titleLarge).withWeight(QFont::Bold).applyTo(title);
    outer->addWidget(title);

    // Everything between the title and the buttons sits in a scroll area whose height
    // fitScrollArea() sets, so the buttons stay in view with many files.
    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_body = new QWidget;
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_chooseButton = new QPushButton(PaintedIcon::icon(Glyph::attach, Qt::white, 18, PaintedIcon::Disabled::faded),
                                     QStringLiteral("Choose Files"));
    // Clicks start coroutines tied to the dialog through QCoro::connect, and their results are
    // ignored.
    connect(m_chooseButton, &QPushButton::clicked, this, [this] { QCoro::connect(pickFiles(), this, [] {}); });
    column->addWidget(m_chooseButton, 0, Qt::AlignHCenter);
    auto *hint = smallGrey(QStringLiteral("You can select multiple files. Click \"Choose Files\" again to add more files."));
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint);

    m_noFiles = new QLabel(QStringLiteral("No files selected."));
    m_noFiles->setAlignment(Qt::AlignCenter);
    AppTheme::textStyle(TextRole::bodyMedium).withColor(AppColors::mutedText()).applyTo(m_noFiles);
    column->addWidget(m_noFiles);

    m_table = new QTableWidget(0, 3);
    m_table->setObjectName(QStringLiteral("selectedFiles"));
    m_table->setAccessibleName(QStringLiteral("Selected files"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Original Name"), QStringLiteral("Preview"), QStringLiteral("Remove")});
    m_table->verticalHeader()->hide();
    // Rows have a fixed height and the table has no vertical scroll bar. rebuildTable() sizes the
    // table to fit its rows, and the outer scroll area does the scrolling.
    m_table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Cells cannot be edited or selected; the buttons in columns 1 and 2 are the only way to
    // interact with the table.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setWordWrap(false);
    column->addWidget(m_table);

    m_nameBox = new QFrame;
    m_nameBox->setObjectName(QStringLiteral("nameBox"));
    m_nameBox->setStyleSheet(QStringLiteral("QFrame#nameBox { background-color: %1; border-radius: 8px; }")
                                 .arg(AppColors::page().name()));
    auto *nameColumn = new QVBoxLayout(m_nameBox);
    nameColumn->setContentsMargins(12, 12, 12, 12);
    nameColumn->setSpacing(8);
    auto *nameLabel = new QLabel(QStringLiteral("File Name for All Files:"));
    AppTheme::textStyle(TextRole::bodyMedium).withWeight(QFont::Bold).applyTo(nameLabel);
    m_nameField = new QLineEdit(m_baseFileName);
    m_nameField->setPlaceholderText(QStringLiteral("Enter file name (e.g., Documents, Photos, etc.)"));
    nameLabel->setBuddy(m_nameField);
    // The field writes straight into m_baseFileName. redraw() writes back only when the two
    // differ, so typing does not reset the cursor.
    connect(m_nameField, &QLineEdit::textChanged, this, [this](const QString &text) { m_baseFileName = text; });
    nameColumn->addWidget(nameLabel);
    nameColumn->addWidget(m_nameField);
    nameColumn->addWidget(smallGrey(QStringLiteral("This name will be used for all uploaded files. Default: Attached_Files")));
    column->addWidget(m_nameBox);

    m_errorLabel = new QLabel;
    m_errorLabel->setObjectName(QStringLiteral("errorMessage"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    AppTheme::textStyle(TextRole::bodyMedium).withColor(AppColors::error()).applyTo(m_errorLabel);
    m_statusLabel = new QLabel;
    m_statusLabel->setObjectName(QStringLiteral("statusMessage"));
    m_statusLabel->setWordWrap(true);
    m_statusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    AppTheme::textStyle(TextRole::bodyMedium).withColor(AppColors::info()).applyTo(m_statusLabel);
    column->addWidget(m_errorLabel);
    column->addWidget(m_statusLabel);
    column->addStretch();

    m_scroll->setWidget(m_body);
    outer->addWidget(m_scroll, 1);

    auto *actions = new QHBoxLayout;
    actions->addStretch();
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"));
    m_cancelButton->setProperty("variant", "text");
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { QCoro::connect(requestClose(), this, [] {}); });
    m_uploadButton = new QPushButton(QStringLiteral("Upload All Files"));
    m_uploadButton->setMinimumWidth(150);
    // The spinner sits in a layout inside the upload button; while an upload runs, the button text
    // is emptied so that only the spinner shows.
    auto *inButton = new QHBoxLayout(m_uploadButton);
    inButton->setContentsMargins(0, 0, 0, 0);
    m_spinner = new Spinner;
    inButton->addWidget(m_spinner, 0, Qt::AlignCenter);
    connect(m_uploadButton, &QPushButton::clicked, this, [this] { QCoro::connect(uploadFiles(), this, [] {}); });
    actions->addWidget(m_cancelButton);
    actions->addWidget(m_uploadButton);
    outer->addLayout(actions);
}

void UploadFilesDialog::rebuildTable()
{
    // Setting the row count and filling every cell replaces the old cell widgets; the table owns
    // the new items and widgets.
    m_table->setRowCount(static_cast<int>(m_selectedFiles.size()));
    for (int row = 0; row < m_selectedFiles.size(); ++row) {
        const SelectedFile file = m_selectedFiles.at(row);
        auto *name = new QTableWidgetItem(file.displayName);
        name->setToolTip(file.localFile);
        m_table->setItem(row, 0, name);

        auto *preview = new QToolButton;
        preview->setIcon(PaintedIcon::icon(Glyph::preview, AppColors::primary(), 22, PaintedIcon::Disabled::faded));
        preview->setIconSize(QSize(22, 22));
        preview->setAutoRaise(true);
        preview->setToolTip(QStringLiteral("Preview File"));
        preview->setAccessibleName(QStringLiteral("Preview File"));
        // The preview captures its own copy of the file entry, so it still has the right file if
        // the list changes before it finishes.
        connect(preview, &QToolButton::clicked, this, [this, file] { QCoro::connect(previewFile(file), this, [] {}); });
        m_table->setCellWidget(row, 1, preview);

        auto *remove = new QToolButton;
        remove->setIcon(PaintedIcon::icon(Glyph::close, AppColors::error(), 20, PaintedIcon::Disabled::faded));
        remove->setIconSize(QSize(20, 20));
        remove->setAutoRaise(true);
        remove->setToolTip(QStringLiteral("Remove File"));
        remove->setAccessibleName(QStringLiteral("Remove ") + file.displayName);
        // The captured row index stays correct because redraw() rebuilds the rows whenever the
        // list changes.
        connect(remove, &QToolButton::clicked, this, [this, row] { removeFile(row); });
        m_table->setCellWidget(row, 2, remove);
    }
    // The height is the header, plus 44 px per row, plus both frame edges, plus the horizontal
    // scroll bar if it is shown. For example, 3 rows with a 30 px header and a 1 px frame give 30
    // + 132 + 2 = 164.
    const int height = m_table->horizontalHeader()->sizeHint().height() + kRowHeight * m_table->rowCount()
        + 2 * m_table->frameWidth() + (m_table->horizontalScrollBar()->isVisible() ? m_table->horizontalScrollBar()->height() : 0);
    m_table->setFixedHeight(height);
}

void UploadFilesDialog::redraw()
{
    const bool any = !m_selectedFiles.isEmpty();
    // Rows are rebuilt only when the list changed: a redraw from a status
    // text must not replace the buttons under the pointer.
    if (m_shownFiles != m_selectedFiles) {
        m_shownFiles = m_selectedFiles;
        rebuildTable();
    }
    m_noFiles->setVisible(!any);
    m_table->setVisible(any);
    m_nameBox->setVisible(any);
    if (m_nameField->text() != m_baseFileName)
        m_nameField->setText(m_baseFileName);

    m_chooseButton->setEnabled(!m_isUploading);
    // The preview and remove buttons of each row follow the upload flag; column 0 holds no widget.
    for (int row = 0; row < m_table->rowCount(); ++row) {
        for (int columnIndex : {1, 2}) {
            if (QWidget *button = m_table->cellWidget(row, columnIndex))
                button->setEnabled(!m_isUploading);
        }
    }
    m_errorLabel->setText(m_errorMessage.value_or(QString()));
    m_errorLabel->setVisible(m_errorMessage.has_value());
    m_statusLabel->setText(m_statusMessage.value_or(QString()));
    m_statusLabel->setVisible(m_statusMessage.has_value());

    // Cancel always works (asking first): a running upload's result is then dropped.
    m_cancelButton->setEnabled(true);
    // Nothing to send until a file is picked.
    m_uploadButton->setEnabled(!m_isUploading && any);
    m_uploadButton->setText(m_isUploading ? QString() : QStringLiteral("Upload All Files"));
    m_uploadButton->setAccessibleName(QStringLiteral("Upload All Files"));
    m_spinner->setVisible(m_isUploading);
    // The scroll area is refitted after each redraw, because rows, messages and the name box
    // change the content height.
    fitScrollArea();
    Q_EMIT stateChanged();
}

void UploadFilesDialog::fitScrollArea()
{
    // As tall as the content, up to most of the window; beyond that it scrolls.
    m_body->adjustSize();
    const OverlayHost *host = OverlayHost::of(this);
    // Without a host the cap is 520 px; otherwise it is the window height less 260, but not below
    // 240. For example, a 900 px window caps at 640, and a 400 px window at 240.
    const int cap = host ? std::max(240, host->height() - 260) : 520;
    // Setting the minimum height to the content height, up to the cap, lets the dialog grow with
    // its content and scroll past the cap.
    m_scroll->setMinimumHeight(std::min(m_body->sizeHint().height(), cap));
}
