#pragma once

#include "platform/temporary_copy.h"
#include "presentation/preview/docx_viewer.h"
#include "presentation/preview/movable_preview_frame.h"
#include "presentation/preview/pdf_page_scroll_head.h"
#include "presentation/preview/preview_views.h"

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class PdfViewerController;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// The kind of file a preview window shows.
enum class PreviewType { pdf, docx, audio, video };
QString toString(PreviewType type);

// One floating preview window above the screens and dialogs of the main
// window: the shared frame and the view of its kind (PDF with page handle,
// DOCX text, audio or video player). It lives in the preview layer of the
// window's OverlayHost; the manager opens and closes it.
class MovablePreviewOverlay : public MovablePreviewFrame {
    Q_OBJECT
public:
    static constexpr qreal kDocxBaseFontSize = 18;

    // The file from `fileData` in memory, or read from `documentPath` on disk
    // as the view needs it (never whole into memory).
    MovablePreviewOverlay(PreviewType previewType, std::optional<QString> documentPath,
                          std::optional<QByteArray> fileData, QString fileName, std::function<void()> onClose,
                          QString windowKey, QWidget *parent = nullptr);
    // A fetched file shown from its temporary copy, which the window keeps
    // until it closes.
    MovablePreviewOverlay(PreviewType previewType, TemporaryCopy file, QString fileName, std::function<void()> onClose,
                          QString windowKey, QWidget *parent = nullptr);
    ~MovablePreviewOverlay() override;

    PreviewType previewType() const { return m_previewType; }
    const QString &fileName() const { return m_fileName; }
    const QString &windowKey() const { return m_windowKey; }

    // State as shown.
    bool isLoading() const { return m_isLoading; }
    const std::optional<QByteArray> &fileBytes() const { return m_fileBytes; }
    // The file shown from disk, once found; none for a file given in memory.
    const std::optional<QString> &filePath() const { return m_filePath; }
    qreal zoomLevel() const { return m_zoomLevel; }
    // The PDF viewer's zoom once it is ready, the window's own factor otherwise.
    qreal currentZoom() const;
    QString zoomText() const;
    bool isPlaying() const { return m_isPlaying; }

    void zoomIn();
    void zoomOut();
    void resetZoom();
    void togglePlayPause();

    // Releases the players and deletes the temporary copy. Idempotent.
    void dispose();

    // Parts of the view, for the documents sections and tests.
    PdfViewerController *pdfController() const { return m_pdfController; }
    QAbstractScrollArea *pdfView() const { return m_pdfView; }
    PdfPageScrollHead *pageScrollHead() const { return m_pageScrollHead; }
    DocxViewer *docxViewer() const { return m_docxViewer; }
    PreviewViews::Player *audioPlayer() const { return m_audioPlayer; }
    PreviewViews::Player *videoPlayer() const { return m_videoPlayer; }
    bool isVideoStarted() const { return m_videoStarted; }
    QString temporaryCopyPath() const { return m_temporaryCopy; }
    // The message shown in place of a player that cannot play; empty otherwise.
    QString playerProblem() const { return m_playerProblem; }

    // The temporary copy's name: every character but ASCII letters, digits,
    // "_", "-" and "." becomes "_".
    static QString temporaryName(const QString &fileName);

Q_SIGNALS:
    // The view was rebuilt after a change of state.
    void redrawn();
    // The content finished loading (or failed to).
    void contentReady();

protected:
    void redraw() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> initializeFile();
    QCoro::Task<> initializeAudioPlayer();
    QCoro::Task<> initializeVideoPlayer();
    // The file as a local path a player can open: the file shown from disk,
    // or the bytes written to a private temporary copy.
    QCoro::Task<QString> playablePath();
    PreviewViews::DocumentSource documentSource() const;
    void reportNoMediaBackEnd(const QString &kind);
    // True (and the problem shown) when the media framework cannot build a player.
    bool refuseWithoutPipeline(const QString &problemPrefix);
    // A player from the preview views; null (and the problem shown) when they cannot be loaded.
    PreviewViews::Player *createPlayer(bool video, const QString &problemPrefix);

    void rebuildContent();
    QWidget *buildZoomBar(bool zoomOutEnabled, bool zoomInEnabled);
    // A bare column headed by the zoom bar, for the viewers that zoom their content.
    QWidget *zoomableColumn(QVBoxLayout *&layout);
    QWidget *buildPdfViewer();
    QWidget *buildDocxViewer();
    QWidget *buildAudioPlayer();
    QWidget *buildVideoPlayer();
    QWidget *centredText(const QString &text);
    QWidget *progressIndicator();
    void placePageScrollHead();
    void updateVideoGeometry();
    void updateDynamicParts();
    void releaseContent();

    enum class ContentMode { none, loading, pdfMissing, pdf, docxMissing, docx, audio, videoWaiting, videoProblem, video };
    ContentMode wantedContent() const;

    const PreviewType m_previewType;
    const std::optional<QString> m_documentPath;
    const std::optional<QByteArray> m_fileData;
    const QString m_fileName;
    const QString m_windowKey;

    // The fetched file shown, or the copy written for a player; released
    // when the window is disposed, and deleted with it.
    TemporaryCopy m_keptFile;

    bool m_isLoading = true;
    std::optional<QByteArray> m_fileBytes;
    std::optional<QString> m_filePath;
    qreal m_zoomLevel = 1.0;
    PdfViewerController *m_pdfController = nullptr;
    QPointer<PreviewViews::Player> m_audioPlayer;
    QPointer<PreviewViews::Player> m_videoPlayer;
    bool m_videoStarted = false;
    bool m_isPlaying = false;
    bool m_disposed = false;
    QString m_playerProblem;
    QString m_temporaryCopy;

    // The view.
    QWidget *m_content = nullptr;
    ContentMode m_contentMode = ContentMode::none;
    bool m_building = false;
    QToolButton *m_zoomOutButton = nullptr;
    QToolButton *m_zoomInButton = nullptr;
    QPushButton *m_resetButton = nullptr;
    QLabel *m_zoomLabel = nullptr;
    QPointer<QAbstractScrollArea> m_pdfView;
    QPointer<PdfPageScrollHead> m_pageScrollHead;
    QPointer<DocxViewer> m_docxViewer;
    QToolButton *m_playButton = nullptr;
    QLabel *m_problemLabel = nullptr;
    QWidget *m_videoArea = nullptr;
    QPointer<QWidget> m_videoView;
};
