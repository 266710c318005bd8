// The Qt Pdf and Qt Multimedia side of the preview windows, built as a
// module the application loads on its first preview.
#include "platform/module_loader.h"
#include "presentation/preview/preview_views.h"
#include "video_frame_view.h"

#include <QAudioOutput>
#include <QBuffer>
#include <QMediaPlayer>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPointer>
#include <QScrollBar>

namespace {

// Backs PdfView with a QPdfDocument and a QPdfView. The document is a child of this object, while
// the viewer is created without a parent and deleted in the destructor. The QPointer lets every
// getter notice when the viewer has been destroyed by whoever holds it.
class PdfViewImpl final : public PreviewViews::PdfView {
public:
    PdfViewImpl(const PreviewViews::DocumentSource &source, const QString &accessibleName, QObject *parent)
        : PdfView(parent)
        , m_filePath(source.filePath)
        , m_document(new QPdfDocument(this))
        , m_view(new QPdfView)
    {
        // A byte source is read through a QBuffer owned by this object. A file source keeps only
        // its path, which load() reads later.
        if (!source.isFile()) {
            m_buffer = new QBuffer(this);
            m_buffer->setData(source.bytes);
            m_buffer->open(QIODevice::ReadOnly);
        }
        m_view->setAccessibleName(accessibleName);
        m_view->setPageMode(QPdfView::PageMode::MultiPage);
        m_view->setZoomMode(QPdfView::ZoomMode::Custom);
        m_view->setDocument(m_document);
        // One callback serves every change: document status, zoom, current page and the viewer's
        // destruction. It is skipped while no callback is set.
        const auto notify = [this] {
            if (m_changed)
                m_changed();
        };
        connect(m_document, &QPdfDocument::statusChanged, this, notify);
        connect(m_view, &QPdfView::zoomFactorChanged, this, notify);
        connect(m_view->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this, notify);
        // The viewer's destruction also notifies, so the holder can see isReady() turn false.
        connect(m_view, &QObject::destroyed, this, notify);
    }

    // The callback is cleared and the document disconnected first, so that deleting the viewer,
    // whose destroyed signal is still connected, calls out to no one.
    ~PdfViewImpl() override
    {
        // The document reports its end to nobody; the viewer goes before it.
        m_changed = nullptr;
        m_document->disconnect(this);
        delete m_view;
        delete m_document;
    }

    QAbstractScrollArea *widget() const override { return m_view; }
    // Ready needs a living viewer, a loaded document and at least one page; pageCount() reports 0
    // until then.
    bool isReady() const override
    {
        return m_view && m_document->status() == QPdfDocument::Status::Ready && m_document->pageCount() > 0;
    }
    int pageCount() const override { return isReady() ? m_document->pageCount() : 0; }
    // Returns -1 once the viewer is gone.
    int currentPageIndex() const override { return m_view ? m_view->pageNavigator()->currentPage() : -1; }
    void jumpToPageIndex(int index) override
    {
        if (m_view)
            m_view->pageNavigator()->jump(index, QPointF(), 0);
    }
    qreal zoomFactor() const override { return m_view ? m_view->zoomFactor() : 1.0; }
    void setZoomFactor(qreal factor) override
    {
        if (m_view)
            m_view->setZoomFactor(factor);
    }
    void setChangedCallback(std::function<void()> changed) override { m_changed = std::move(changed); }
    // The work is done only on the first call. m_loaded is set even when loading fails, so later
    // calls never load again.
    void load() override
    {
        // A file is read page by page as the viewer needs it, never whole.
        if (!m_loaded && m_buffer)
            m_document->load(m_buffer);
        else if (!m_loaded)
            m_document->load(m_filePath);
        m_loaded = true;
    }

private:
    QString m_filePath;
    QBuffer *m_buffer = nullptr;
    QPdfDocument *m_document;
    QPointer<QPdfView> m_view;
    std::function<void()> m_changed;
    bool m_loaded = false;
};

// These statuses mean the media was opened. Others, such as LoadingMedia or InvalidMedia, report
// false.
bool isStartedStatus(QMediaPlayer::MediaStatus status)
{
    return status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferingMedia
        || status == QMediaPlayer::BufferedMedia || status == QMediaPlayer::EndOfMedia;
}

// Wraps a QMediaPlayer with its own QAudioOutput. When withPicture is set, video goes to a
// VideoFrameView. Player signals become optional callbacks, and each callback is skipped while it
// is unset.
class PlayerImpl final : public PreviewViews::Player {
public:
    PlayerImpl(bool withPicture, QObject *parent)
        : Player(parent)
        , m_player(new QMediaPlayer(this))
        , m_output(new QAudioOutput(this))
    {
        m_player->setAudioOutput(m_output);
        if (withPicture) {
            // The view has no parent. pictureView() hands it out to be placed in a window, and the
            // QPointer turns null once it is destroyed.
            m_picture = new VideoFrameView;
            m_player->setVideoSink(m_picture->videoSink());
            connect(m_picture, &VideoFrameView::aspectRatioChanged, this, [this] {
                if (m_callbacks.aspectRatioChanged)
                    m_callbacks.aspectRatioChanged();
            });
        }
        connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
            if (m_callbacks.playingChanged)
                m_callbacks.playingChanged(state == QMediaPlayer::PlayingState);
        });
        connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            if (m_callbacks.statusChanged)
                m_callbacks.statusChanged(isStartedStatus(status));
        });
        connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString &text) {
            if (m_callbacks.failed)
                m_callbacks.failed(text);
        });
    }

    // Callbacks are cleared and signals disconnected before stopping and clearing the source, so
    // the state changes these cause reach no caller. The player is deleted before the output it
    // plays to.
    ~PlayerImpl() override
    {
        m_callbacks = {};
        m_player->disconnect(this);
        m_player->stop();
        m_player->setSource(QUrl());
        delete m_player;
        delete m_output;
    }

    bool isAvailable() const override { return m_player->isAvailable(); }
    void setSource(const QUrl &url) override { m_player->setSource(url); }
    void play() override { m_player->play(); }
    void pause() override { m_player->pause(); }
    void stop() override { m_player->stop(); }
    bool isPlaying() const override { return m_player->playbackState() == QMediaPlayer::PlayingState; }
    QWidget *pictureView() const override { return m_picture; }
    // Audio-only players report 1.0.
    qreal aspectRatio() const override { return m_picture ? m_picture->aspectRatio() : 1.0; }
    void setCallbacks(Callbacks callbacks) override { m_callbacks = std::move(callbacks); }

private:
    QMediaPlayer *m_player;
    QAudioOutput *m_output;
    QPointer<VideoFrameView> m_picture;
    Callbacks m_callbacks;
};

class FactoryImpl final : public PreviewViews::Factory {
public:
    PreviewViews::PdfView *createPdfView(const PreviewViews::DocumentSource &source, const QString &accessibleName,
                                         QObject *parent) override
    {
        return new PdfViewImpl(source, accessibleName, parent);
    }
    PreviewViews::Player *createAudioPlayer(QObject *parent) override { return new PlayerImpl(false, parent); }
    PreviewViews::Player *createVideoPlayer(QObject *parent) override { return new PlayerImpl(true, parent); }
};

} // namespace

// The loader calls this exported C function with its interface version. The answer comes from
// ModuleLoader::entryAnswer, checked against this module's kInterfaceVersion.
extern "C" Q_DECL_EXPORT PreviewViews::Factory *velmo_preview_views_factory(int interfaceVersion)
{
    return ModuleLoader::entryAnswer<FactoryImpl>(interfaceVersion, PreviewViews::kInterfaceVersion);
}
