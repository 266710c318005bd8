/*
 * Builds the floating preview window for PDF, DOCX, audio and video on top of MovablePreviewFrame.
 * The constructor records where the content comes from and defers initializeFile to the event
 * loop. That step turns a path or bytes into m_filePath or m_fileBytes, clears m_isLoading, and
 * for audio or video goes on to build a player. Every change of state goes through redraw. It
 * applies the frame, then rebuilds the content column only when wantedContent names a different
 * ContentMode, then updateDynamicParts refreshes the labels, buttons, zoom, video placement and
 * PDF page handle. Once dispose has run, m_disposed stops all of this, and QPointer checks after
 * each co_await catch a window destroyed meanwhile.
 */
#include "presentation/preview/movable_preview_overlay.h"

#include "core/exceptions/text_exception.h"
#include "presentation/theme/app_theme.h"
#include "core/utils/logging.h"
#include "platform/media_pipeline.h"
#include "presentation/preview/docx_viewer.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/overlay/overlay_host.h"
#include "presentation/widgets/common/painted_icon.h"
#include "presentation/preview/pdf_page_scroll_head.h"
#include "presentation/preview/pdf_viewer_controller.h"
#include "presentation/preview/preview_views.h"

#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <chrono>
#include <cmath>

using namespace std::chrono_literals;

namespace {

// The zoom steps by 0.2 between 0.5 and 3.0 for every kind except a ready PDF, whose zoom the
// controller keeps.
constexpr qreal kZoomStep = 0.2;
constexpr qreal kMinZoom = 0.5;
constexpr qreal kMaxZoom = 3.0;
// Repeated additions of 0.2 drift; a level a hair above 0.5 is still 0.5.
constexpr qreal kZoomTolerance = 1e-9;
// How long the warning about a missing media back end stays on screen.
constexpr auto kNoBackEndDuration = 8000ms;

// Worker thread: writes a whole file; an error text, or empty on success.
QString writeWholeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Truncate empties any existing file, so the result holds only these bytes.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return TextException::withMessage(QStringLiteral("Cannot write temporary copy: ") + file.errorString()).text();
    // A short write or a failed flush is an error. The empty string means success, so the caller
    // tests isEmpty.
    if (file.write(bytes) != bytes.size() || !file.flush())
        return TextException::withMessage(QStringLiteral("Cannot write temporary copy: ") + file.errorString()).text();
    return {};
}

} // namespace

// Gives the enum's name in the form "PreviewType.pdf".
QString toString(PreviewType type)
{
    switch (type) {
    case PreviewType::pdf: return QStringLiteral("PreviewType.pdf");
    case PreviewType::docx: return QStringLiteral("PreviewType.docx");
    case PreviewType::audio: return QStringLiteral("PreviewType.audio");
    case PreviewType::video: return QStringLiteral("PreviewType.video");
    }
    return {};
}

MovablePreviewOverlay::MovablePreviewOverlay(PreviewType previewType, std::optional<QString> documentPath,
                                             std::optional<QByteArray> fileData, QString fileName,
                                             std::function<void()> onClose, QString windowKey, QWidget *parent)
    : MovablePreviewFrame(fileName, std::move(onClose), parent)
    , m_previewType(previewType)
    , m_documentPath(std::move(documentPath))
    , m_fileData(std::move(fileData))
    , m_fileName(std::move(fileName))
    , m_windowKey(std::move(windowKey))
    , m_pdfController(new PdfViewerController(this))
{
    // The window follows its viewer: a document that opens or a zoom that
    // changes shows in the label and the page handle at once.
    connect(m_pdfController, &PdfViewerController::changed, this, [this] {
        // Changes are ignored for the other kinds and after dispose.
        if (m_previewType == PreviewType::pdf && !m_disposed)
            updateDynamicParts();
    });

    // Draws the frame and the first content before any file work. The file then loads from a
    // zero-delay timer, after the caller has returned.
    redraw();
    // The content loads after the caller has returned.
    QTimer::singleShot(0, this, [this] { QCoro::connect(initializeFile(), this, [] {}); });
}

MovablePreviewOverlay::MovablePreviewOverlay(PreviewType previewType, TemporaryCopy file, QString fileName,
                                             std::function<void()> onClose, QString windowKey, QWidget *parent)
    : MovablePreviewOverlay(previewType, file.path(), std::nullopt, std::move(fileName), std::move(onClose),
                            std::move(windowKey), parent)
{
    // The delegating constructor already took the copy's path as the document path; moving the
    // copy into m_keptFile keeps it with the window until dispose resets it.
    m_keptFile = std::move(file);
}

MovablePreviewOverlay::~MovablePreviewOverlay()
{
    // dispose returns at once if the manager already called it.
    dispose();
    // The frame's content (the viewer and page handle with it) goes after
    // this part of the window; the controller that links them goes first.
    delete m_pdfController;
    // The controller is a child of this window; deleting it here also takes it off the child list,
    // so the base destructor does not delete it again.
    m_pdfController = nullptr;
}

// Each UTF-16 unit that is not an ASCII letter, digit, '_', '-' or '.' becomes '_', so the length
// stays the same. Example: "Call 1 (final).mp3" becomes "Call_1__final_.mp3".
QString MovablePreviewOverlay::temporaryName(const QString &fileName)
{
    QString name;
    name.reserve(fileName.size());
    for (const QChar c : fileName) {
        const char16_t u = c.unicode();
        const bool keep = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_'
            || u == '-' || u == '.';
        name += keep ? c : QLatin1Char('_');
    }
    return name;
}

// ---- loading ---------------------------------------------------------------

QCoro::Task<> MovablePreviewOverlay::initializeFile()
{
    QPointer<MovablePreviewOverlay> self(this);
    // Covers a window disposed before the timer fired.
    if (m_disposed)
        co_return;
    try {
        if (m_fileData) {
            m_fileBytes = *m_fileData;
        } else if (m_documentPath) {
            // Read by the view from the disk as it needs it: a case file may
            // be larger than memory allows.
            if (!QFileInfo(*m_documentPath).isFile())
                throw TextException::withMessage(QStringLiteral("File not found"));
            // Only checked to be a regular file here; nothing is read yet.
            m_filePath = *m_documentPath;
        } else {
            // Neither bytes nor a path were given.
            throw TextException::withMessage(QStringLiteral("No file to show"));
        }
        m_isLoading = false;
        redraw();
    } catch (const std::exception &e) {
        if (!self || m_disposed)
            co_return;
        // No data was set, so PDF and DOCX show their "not loaded" text, audio shows its box, and
        // video keeps the progress indicator.
        m_isLoading = false;
        redraw();
        MessageBar::show(this, QStringLiteral("Error loading file: ") + errorText(e), MessageKind::failure);
        // contentReady is sent on failure as well, so anything waiting for it is not left waiting.
        Q_EMIT contentReady();
        co_return;
    }
    Q_EMIT contentReady();
    // Players are built only after contentReady, and only for audio and video.
    if (m_previewType == PreviewType::audio)
        co_await initializeAudioPlayer();
    else if (m_previewType == PreviewType::video)
        co_await initializeVideoPlayer();
}

PreviewViews::DocumentSource MovablePreviewOverlay::documentSource() const
{
    // A path takes precedence over bytes; with neither, the source holds an empty byte array.
    if (m_filePath)
        return {*m_filePath, {}};
    return {{}, m_fileBytes.value_or(QByteArray())};
}

QCoro::Task<QString> MovablePreviewOverlay::playablePath()
{
    QPointer<MovablePreviewOverlay> self(this);
    // A file on disk is played in place, with no copy.
    if (m_filePath) {
        QString path = *m_filePath;
        co_return path;
    }
    if (!m_fileBytes)
        throw TextException::withMessage(QStringLiteral("No file content to play"));
    // A private folder (owner only) of the window's own, removed when the window goes.
    QString problem;
    // The cleaned name keeps the copy's file name to safe characters.
    TemporaryCopy copy = TemporaryCopy::create(temporaryName(m_fileName), &problem);
    if (copy.isNull())
        throw TextException::withMessage(QStringLiteral("Cannot create a temporary copy: ") + problem);
    // The write runs off the GUI thread; the bytes go to the worker as an argument.
    auto future = QtConcurrent::run(&writeWholeFile, copy.path(), *m_fileBytes);
    const QString error = co_await future;
    // Throwing here sends the closed window to the caller's catch, which checks self again before
    // touching any member.
    if (!self || m_disposed)
        throw TextException::withMessage(QStringLiteral("The preview window was closed"));
    if (!error.isEmpty())
        throw TextException(error);
    // m_keptFile keeps this copy for the window's lifetime and replaces any copy it held before.
    m_keptFile = copy;
    m_temporaryCopy = copy.path();
    // A copy of its own: the value handed back is moved from.
    QString path = copy.path();
    co_return path;
}

void MovablePreviewOverlay::reportNoMediaBackEnd(const QString &kind)
{
    // The audio path keeps this text, while the video path clears it again right away.
    m_playerProblem = kind + QStringLiteral(" playback is not available: no media back end is installed.");
    MessageBar::show(this,
                     kind + QStringLiteral(" playback needs a media back end (the FFmpeg or GStreamer plug-in of "
                                           "Qt Multimedia) installed with the application."),
                     MessageKind::warning, kNoBackEndDuration);
}

PreviewViews::Player *MovablePreviewOverlay::createPlayer(bool video, const QString &problemPrefix)
{
    QString problem;
    // A null factory comes with an explanation, which becomes the text shown in place of playback.
    PreviewViews::Factory *factory = PreviewViews::factory(&problem);
    if (!factory) {
        m_playerProblem = problemPrefix + problem;
        redraw();
        return nullptr;
    }
    return video ? factory->createVideoPlayer(this) : factory->createAudioPlayer(this);
}

bool MovablePreviewOverlay::refuseWithoutPipeline(const QString &problemPrefix)
{
    // A player built without these elements crashes as soon as it links its
    // video sink; it is not built at all.
    const QStringList missing = MediaPipeline::missingElements();
    // With no element missing the caller goes on to build a player.
    if (missing.isEmpty())
        return false;
    m_playerProblem = problemPrefix + MediaPipeline::describeMissing(missing);
    qCWarning(lcUi).noquote() << m_playerProblem;
    redraw();
    return true;
}

QCoro::Task<> MovablePreviewOverlay::initializeAudioPlayer()
{
    QPointer<MovablePreviewOverlay> self(this);
    try {
        // Audio builds its player before the copy is written, so the play button appears straight
        // away; video does these steps in the other order.
        if (refuseWithoutPipeline(QStringLiteral("This recording cannot be played: ")))
            co_return;
        PreviewViews::Player *player = createPlayer(false, QStringLiteral("This recording cannot be played: "));
        if (!player)
            co_return;
        m_audioPlayer = player;
        PreviewViews::Player::Callbacks callbacks;
        // The callbacks capture a raw this, and dispose clears them before it deletes the player.
        callbacks.playingChanged = [this](bool playing) {
            m_isPlaying = playing;
            redraw();
        };
        callbacks.failed = [this](const QString &text) {
            qCWarning(lcUi).noquote() << "Error initializing audio player: " + text;
            m_playerProblem = QStringLiteral("This recording cannot be played: ") + text;
            redraw();
        };
        player->setCallbacks(std::move(callbacks));
        redraw();
        // m_audioPlayer stays set, so the play button remains enabled while the problem text and
        // the warning explain that playback is unavailable.
        if (!player->isAvailable()) {
            qCWarning(lcUi).noquote() << "Error initializing audio player: no media back end";
            reportNoMediaBackEnd(QStringLiteral("Audio"));
            redraw();
            co_return;
        }
        const QString path = co_await playablePath();
        // The await gave room for the player to go away, so it is checked again together with the
        // window.
        if (!self || m_disposed || !m_audioPlayer)
            co_return;
        m_audioPlayer->setSource(QUrl::fromLocalFile(path));
    } catch (const std::exception &e) {
        if (!self || m_disposed)
            co_return;
        qCWarning(lcUi).noquote() << "Error initializing audio player: " + errorText(e);
        m_playerProblem = QStringLiteral("This recording cannot be played: ") + errorText(e);
        redraw();
    }
}

QCoro::Task<> MovablePreviewOverlay::initializeVideoPlayer()
{
    QPointer<MovablePreviewOverlay> self(this);
    try {
        if (refuseWithoutPipeline(QStringLiteral("This video cannot be played: ")))
            co_return;
        // Video gets its path before any player exists, so wantedContent stays videoWaiting while
        // the copy is written.
        const QString path = co_await playablePath();
        if (!self || m_disposed)
            co_return;
        PreviewViews::Player *player = createPlayer(true, QStringLiteral("This video cannot be played: "));
        if (!player)
            co_return;
        // The picture view waits hidden in the window until buildVideoPlayer moves it into the
        // video area.
        m_videoView = player->pictureView();
        m_videoView->setParent(this);
        m_videoView->hide();
        m_videoPlayer = player;
        PreviewViews::Player::Callbacks callbacks;
        callbacks.aspectRatioChanged = [this] { updateVideoGeometry(); };
        callbacks.statusChanged = [this](bool started) {
            // m_videoStarted only goes from false to true; a later false status does not reset it.
            if (!m_videoStarted && started)
                m_videoStarted = true;
            redraw();
        };
        callbacks.playingChanged = [this](bool playing) {
            m_isPlaying = playing;
            redraw();
        };
        callbacks.failed = [this](const QString &text) {
            qCWarning(lcUi).noquote() << "Error initializing video player: " + text;
            m_playerProblem = QStringLiteral("This video cannot be played: ") + text;
            redraw();
        };
        player->setCallbacks(std::move(callbacks));
        if (!player->isAvailable()) {
            qCWarning(lcUi).noquote() << "Error initializing video player: no media back end";
            // The window keeps its progress indicator: the player never starts.
            reportNoMediaBackEnd(QStringLiteral("Video"));
            // Clearing the text keeps wantedContent at videoWaiting instead of videoProblem; the
            // message bar carries the explanation.
            m_playerProblem.clear();
            redraw();
            co_return;
        }
        player->setSource(QUrl::fromLocalFile(path));
        redraw();
    } catch (const std::exception &e) {
        if (!self || m_disposed)
            co_return;
        qCWarning(lcUi).noquote() << "Error initializing video player: " + errorText(e);
        m_playerProblem = QStringLiteral("This video cannot be played: ") + errorText(e);
        redraw();
    }
}

void MovablePreviewOverlay::dispose()
{
    // Runs once; the manager and the destructor both call it.
    if (m_disposed)
        return;
    m_disposed = true;
    // A player stops and lets its file go when deleted; the picture view goes later with the window.
    for (PreviewViews::Player *player : {m_audioPlayer.data(), m_videoPlayer.data()}) {
        if (!player)
            continue;
        // Callbacks are cleared first, so deleting the player cannot call back into redraw on a
        // disposed window.
        player->setCallbacks({});
        delete player;
    }

    // The copy goes with the window.
    m_keptFile = {};
}

// ---- operations --------------------------------------------------------------

qreal MovablePreviewOverlay::currentZoom() const
{
    // A ready PDF reports the controller's zoom; everything else reports m_zoomLevel.
    if (m_previewType == PreviewType::pdf && m_pdfController->isReady())
        return m_pdfController->currentZoom();
    return m_zoomLevel;
}

QString MovablePreviewOverlay::zoomText() const
{
    // For example, 1.2 gives "120%", and a drifted 1.0000000001 still gives "100%".
    return QString::number(qRound(currentZoom() * 100)) + QLatin1Char('%');
}

void MovablePreviewOverlay::zoomIn()
{
    if (m_previewType == PreviewType::pdf && m_pdfController->isReady()) {
        m_pdfController->zoomIn();
        return;
    }
    // Without the tolerance, a drifted 2.9999999999999996 would pass a test against 3.0 and step
    // to 3.2. With it, the last step ends at about 3.0.
    if (m_zoomLevel < kMaxZoom - kZoomTolerance) {
        m_zoomLevel += kZoomStep;
        redraw();
    }
}

void MovablePreviewOverlay::zoomOut()
{
    if (m_previewType == PreviewType::pdf && m_pdfController->isReady()) {
        m_pdfController->zoomOut();
        return;
    }
    // Likewise, a drifted 0.5000000000000001 would otherwise allow a step down to 0.3.
    if (m_zoomLevel > kMinZoom + kZoomTolerance) {
        m_zoomLevel -= kZoomStep;
        redraw();
    }
}

void MovablePreviewOverlay::resetZoom()
{
    if (m_previewType == PreviewType::pdf && m_pdfController->isReady()) {
        // Resetting a PDF keeps the point at the centre of the view in place.
        m_pdfController->setZoom(1.0, m_pdfController->centreOfView());
        return;
    }
    m_zoomLevel = 1.0;
    redraw();
}

void MovablePreviewOverlay::togglePlayPause()
{
    if (m_previewType == PreviewType::audio && m_audioPlayer) {
        // Audio trusts m_isPlaying from its callback; video asks the player directly and waits
        // until it has started.
        if (m_isPlaying)
            m_audioPlayer->pause();
        else
            m_audioPlayer->play();
    } else if (m_previewType == PreviewType::video && m_videoPlayer && m_videoStarted) {
        if (m_videoPlayer->isPlaying())
            m_videoPlayer->pause();
        else
            m_videoPlayer->play();
    }
}

// ---- view ----------------------------------------------------------------------

void MovablePreviewOverlay::redraw()
{
    // A disposed window never redraws.
    if (m_disposed)
        return;
    // The frame goes first, then the content, then the parts that depend on the content.
    applyFrame();
    rebuildContent();
    updateDynamicParts();
    Q_EMIT redrawn();
}

MovablePreviewOverlay::ContentMode MovablePreviewOverlay::wantedContent() const
{
    // Loading takes precedence over every kind of preview.
    if (m_isLoading)
        return ContentMode::loading;
    switch (m_previewType) {
    case PreviewType::pdf: return m_fileBytes || m_filePath ? ContentMode::pdf : ContentMode::pdfMissing;
    case PreviewType::docx: return m_fileBytes || m_filePath ? ContentMode::docx : ContentMode::docxMissing;
    // Audio always shows its box, and problems appear in the box's label.
    case PreviewType::audio: return ContentMode::audio;
    case PreviewType::video:
        if (!m_playerProblem.isEmpty())
            return ContentMode::videoProblem;
        // For video, a problem takes precedence, then a started player, and otherwise the progress
        // indicator.
        return m_videoPlayer && m_videoStarted ? ContentMode::video : ContentMode::videoWaiting;
    }
    // Only reached by a kind outside the listed ones.
    return ContentMode::none;
}

void MovablePreviewOverlay::releaseContent()
{
    // The picture view and the PDF viewer outlive a rebuild of their column.
    if (m_videoView) {
        // The picture view is moved back to the window before the column is deleted; otherwise it
        // would be deleted with the column.
        m_videoView->hide();
        m_videoView->setParent(this);
    }
    delete m_pageScrollHead;
    // Raw pointers into the old column are cleared, so updateDynamicParts skips them until the new
    // column sets them again.
    m_zoomOutButton = nullptr;
    m_zoomInButton = nullptr;
    m_resetButton = nullptr;
    m_zoomLabel = nullptr;
    m_playButton = nullptr;
    m_problemLabel = nullptr;
    m_videoArea = nullptr;
    delete m_content;
    m_content = nullptr;
}

void MovablePreviewOverlay::rebuildContent()
{
    const ContentMode wanted = wantedContent();
    // With the same mode, the widgets stay in place. A change in play state, for example, only
    // refreshes the dynamic parts.
    if (wanted == m_contentMode && m_content)
        return;
    releaseContent();
    m_contentMode = wanted;
    // Opening the PDF reports at once; the view answers once it is whole.
    m_building = true;
    switch (wanted) {
    case ContentMode::none:
    case ContentMode::loading:
    // The none mode also shows the progress indicator.
    case ContentMode::videoWaiting: m_content = progressIndicator(); break;
    case ContentMode::pdfMissing: m_content = centredText(QStringLiteral("PDF not loaded")); break;
    case ContentMode::docxMissing: m_content = centredText(QStringLiteral("DocX not loaded")); break;
    case ContentMode::pdf: m_content = buildPdfViewer(); break;
    case ContentMode::docx: m_content = buildDocxViewer(); break;
    case ContentMode::audio: m_content = buildAudioPlayer(); break;
    case ContentMode::videoProblem: m_content = centredText(m_playerProblem); break;
    case ContentMode::video: m_content = buildVideoPlayer(); break;
    }
    contentLayout()->addWidget(m_content);
    m_building = false;
    // Shown now, not on the next turn of the event loop, so the view is whole
    // as soon as the state changed.
    m_content->show();
}

QWidget *MovablePreviewOverlay::centredText(const QString &text)
{
    auto *label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    AppTheme::textStyle(TextRole::bodyLarge).withColor(AppColors::mutedText()).applyTo(label);
    return label;
}

QWidget *MovablePreviewOverlay::progressIndicator()
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    auto *bar = new QProgressBar;
    // A range of 0 to 0 gives a busy bar with no value.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(160, 6);
    bar->setAccessibleName(QStringLiteral("Loading"));
    layout->addWidget(bar, 0, Qt::AlignCenter);
    return box;
}

QWidget *MovablePreviewOverlay::buildZoomBar(bool zoomOutEnabled, bool zoomInEnabled)
{
    auto *bar = new QWidget;
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 8);
    row->setSpacing(4);
    row->addStretch();
    // The new controls replace the pointers that releaseContent cleared.
    const ZoomControls zoom = addZoomControls(row);
    m_zoomOutButton = zoom.zoomOut;
    m_zoomLabel = zoom.label;
    m_zoomInButton = zoom.zoomIn;
    m_resetButton = zoom.reset;
    m_zoomOutButton->setEnabled(zoomOutEnabled);
    m_zoomInButton->setEnabled(zoomInEnabled);
    row->addStretch();
    connect(m_zoomOutButton, &QToolButton::clicked, this, &MovablePreviewOverlay::zoomOut);
    connect(m_zoomInButton, &QToolButton::clicked, this, &MovablePreviewOverlay::zoomIn);
    connect(m_resetButton, &QPushButton::clicked, this, &MovablePreviewOverlay::resetZoom);
    return bar;
}

QWidget *MovablePreviewOverlay::buildPdfViewer()
{
    if (!m_pdfView) {
        QString problem;
        // When opening fails, the problem text is shown in place of the viewer, and m_pdfView
        // stays null.
        if (!m_pdfController->open(documentSource(), m_fileName, &problem))
            return centredText(problem);
        m_pdfView = m_pdfController->view();
        // Clicks on the document belong to the viewer, not to dragging the window.
        m_pdfView->viewport()->setAttribute(Qt::WA_NoMousePropagation);
    }
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildZoomBar(true, true));
    // The filter repositions the page handle whenever the viewer is resized or moved.
    m_pdfView->installEventFilter(this);
    layout->addWidget(m_pdfView, 1);
    return column;
}

// The column's layout is handed back through the reference parameter, so the caller can add its
// own widgets below the zoom bar.
QWidget *MovablePreviewOverlay::zoomableColumn(QVBoxLayout *&layout)
{
    auto *column = new QWidget;
    layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The buttons start enabled only where another step fits within the zoom range.
    layout->addWidget(buildZoomBar(m_zoomLevel > kMinZoom + kZoomTolerance, m_zoomLevel < kMaxZoom - kZoomTolerance));
    return column;
}

QWidget *MovablePreviewOverlay::buildDocxViewer()
{
    QVBoxLayout *layout = nullptr;
    QWidget *column = zoomableColumn(layout);
    // Each rebuild makes a new viewer that loads from documentSource. Its error callback only
    // logs, because the viewer shows the message itself.
    m_docxViewer = new DocxViewer(documentSource(), kDocxBaseFontSize,
                                  [](const QString &error) { qCWarning(lcUi).noquote() << "DocX Error: " + error; });
    // A zoom set before loading finishes is used by the render after the load.
    m_docxViewer->setZoom(m_zoomLevel);
    m_docxViewer->textView()->viewport()->setAttribute(Qt::WA_NoMousePropagation);
    layout->addWidget(m_docxViewer, 1);
    return column;
}

QWidget *MovablePreviewOverlay::buildAudioPlayer()
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->addStretch();
    auto *icon = new QLabel;
    icon->setPixmap(PaintedIcon::pixmap(Glyph::audio, AppColors::accentTeal(), 64, devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    auto *name = new QLabel(m_fileName);
    name->setAlignment(Qt::AlignCenter);
    name->setWordWrap(true);
    AppTheme::textStyle(TextRole::titleMedium).withSize(18).withWeight(QFont::Bold).applyTo(name);
    column->addWidget(name);
    column->addSpacing(24);
    // Whether the button is enabled, and which glyph it shows, is set in updateDynamicParts.
    m_playButton = iconButton(Glyph::play, AppColors::accentTeal(), 48, QStringLiteral("Play"));
    connect(m_playButton, &QToolButton::clicked, this, &MovablePreviewOverlay::togglePlayPause);
    column->addWidget(m_playButton, 0, Qt::AlignHCenter);
    // The label stays hidden until m_playerProblem has text.
    m_problemLabel = new QLabel;
    m_problemLabel->setAlignment(Qt::AlignCenter);
    m_problemLabel->setWordWrap(true);
    AppTheme::textStyle(TextRole::bodyMedium).withColor(AppColors::error()).applyTo(m_problemLabel);
    column->addWidget(m_problemLabel);
    column->addStretch();
    return box;
}

QWidget *MovablePreviewOverlay::buildVideoPlayer()
{
    QVBoxLayout *layout = nullptr;
    QWidget *column = zoomableColumn(layout);
    m_videoArea = new QWidget;
    // The filter keeps the picture view in place as the area is resized.
    m_videoArea->installEventFilter(this);
    layout->addWidget(m_videoArea, 1);
    if (m_videoView) {
        m_videoView->setParent(m_videoArea);
        m_videoView->show();
    }
    layout->addSpacing(16);
    m_playButton = iconButton(Glyph::play, AppColors::accentTeal(), 32, QStringLiteral("Play"));
    connect(m_playButton, &QToolButton::clicked, this, &MovablePreviewOverlay::togglePlayPause);
    layout->addWidget(m_playButton, 0, Qt::AlignHCenter);
    return column;
}

void MovablePreviewOverlay::updateVideoGeometry()
{
    if (!m_videoArea || !m_videoView)
        return;
    const QSize area = m_videoArea->size();
    const qreal aspect = m_videoPlayer ? m_videoPlayer->aspectRatio() : 1.0;
    qreal w = area.width();
    // Example: in a 400x300 area at 16:9, w=400 and h=225 fit. At zoom 1.2 they become 480x270,
    // placed at (-40,15), so the view overflows the area by 40 px on each side. A ratio of 0 or
    // less fills the area's height.
    qreal h = aspect > 0 ? w / aspect : area.height();
    if (h > area.height()) {
        h = area.height();
        // Example: in a 400x100 area at 16:9, h=225 is too tall, so h=100 and w≈177.8, and the
        // view is placed at (111,0).
        w = h * aspect;
    }
    w *= m_zoomLevel;
    h *= m_zoomLevel;
    m_videoView->setGeometry(qRound((area.width() - w) / 2), qRound((area.height() - h) / 2), qRound(w), qRound(h));
}

void MovablePreviewOverlay::placePageScrollHead()
{
    if (!m_pageScrollHead || !m_pdfView)
        return;
    QWidget *host = m_pageScrollHead->parentWidget();
    // The viewer's rectangle is mapped into the coordinates of the handle's parent.
    const QRect viewer(m_pdfView->mapTo(host, QPoint(0, 0)), m_pdfView->size());
    m_pageScrollHead->placeOver(viewer);
    m_pageScrollHead->raise();
}

void MovablePreviewOverlay::updateDynamicParts()
{
    // Skipped while a column is being built, and when there is no content.
    if (m_building || !m_content)
        return;
    if (m_zoomLabel)
        m_zoomLabel->setText(zoomText());
    // A PDF's zoom buttons stay enabled as they were built; the limits apply only to m_zoomLevel.
    if (m_previewType != PreviewType::pdf) {
        if (m_zoomOutButton)
            m_zoomOutButton->setEnabled(m_zoomLevel > kMinZoom + kZoomTolerance);
        if (m_zoomInButton)
            m_zoomInButton->setEnabled(m_zoomLevel < kMaxZoom - kZoomTolerance);
    }
    // setZoom returns early when the zoom has not changed.
    if (m_docxViewer && m_contentMode == ContentMode::docx)
        m_docxViewer->setZoom(m_zoomLevel);
    if (m_contentMode == ContentMode::video)
        updateVideoGeometry();

    if (m_playButton) {
        // Video asks the player directly; audio uses the flag its callback sets.
        const bool playing = m_previewType == PreviewType::video
            ? (m_videoPlayer && m_videoPlayer->isPlaying())
            : m_isPlaying;
        const QColor colour = AppColors::accentTeal();
        setButtonGlyph(m_playButton, playing ? Glyph::pause : Glyph::play, colour,
                       playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
        // The button is enabled once a player exists, even one without a working back end.
        m_playButton->setEnabled(m_previewType == PreviewType::video ? bool(m_videoPlayer) : bool(m_audioPlayer));
    }
    if (m_problemLabel) {
        m_problemLabel->setText(m_playerProblem);
        m_problemLabel->setVisible(!m_playerProblem.isEmpty());
    }

    // The page handle exists while the viewer is ready with more than one page.
    const bool wantHandle = m_contentMode == ContentMode::pdf && m_pdfView && m_pdfController->isReady()
        && m_pdfController->pageCount() > 1;
    if (wantHandle && !m_pageScrollHead) {
        // The handle is a child of the content column, so a rebuild also removes it.
        m_pageScrollHead = new PdfPageScrollHead(m_pdfController, m_content);
        m_pageScrollHead->show();
    } else if (!wantHandle && m_pageScrollHead) {
        delete m_pageScrollHead;
    }
    // The handle stands where the viewer's own scroll bar would be.
    if (m_pdfView && m_contentMode == ContentMode::pdf)
        m_pdfView->setVerticalScrollBarPolicy(wantHandle ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // Runs after creation, so a new handle is placed at once.
    placePageScrollHead();
}

bool MovablePreviewOverlay::eventFilter(QObject *watched, QEvent *event)
{
    // The same filter serves the video area and the PDF view.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move) {
        if (watched == m_videoArea)
            updateVideoGeometry();
        else if (watched == m_pdfView)
            placePageScrollHead();
    }
    // Passed on so the frame's filter still handles the title label.
    return MovablePreviewFrame::eventFilter(watched, event);
}
