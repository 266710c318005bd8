#pragma once

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

// The PDF viewer and the media players need Qt Pdf and Qt Multimedia, which
// pull in some thirty libraries (PulseAudio, codecs, ...). They live in a
// module of their own, loaded on the first preview, so the application
// starts without them. This header is all the rest of the application sees
// of them: plain interfaces, no Qt Pdf or Qt Multimedia types.
namespace PreviewViews {

// Raised whenever the interfaces below change shape; the module refuses an
// application built against another version.
inline constexpr int kInterfaceVersion = 2;
// extern "C" Factory *velmo_preview_views_factory(int interfaceVersion);
inline constexpr char kEntryPoint[] = "velmo_preview_views_factory";

// Where a document is read from: a file on disk, read as the viewer needs
// it (a case file of any size), or bytes already in memory.
struct DocumentSource {
    QString filePath;
    QByteArray bytes;

    bool isFile() const { return !filePath.isEmpty(); }
};

// One PDF viewer widget with its document.
class PdfView : public QObject {
public:
    using QObject::QObject;
    // The viewer. The caller places it in a layout; it may be deleted
    // before this object, and goes with it otherwise.
    virtual QAbstractScrollArea *widget() const = 0;
    // The document is open with at least one page.
    virtual bool isReady() const = 0;
    virtual int pageCount() const = 0;
    // The viewer's page counted from 0; -1 while it does not know.
    virtual int currentPageIndex() const = 0;
    virtual void jumpToPageIndex(int index) = 0;
    virtual qreal zoomFactor() const = 0;
    virtual void setZoomFactor(qreal factor) = 0;
    // Called after the document's status, the zoom or the current page
    // changed, and when the viewer went.
    virtual void setChangedCallback(std::function<void()> changed) = 0;
    // Starts reading the document (once); its status may change at once.
    virtual void load() = 0;
};

// One audio or video player.
class Player : public QObject {
public:
    using QObject::QObject;
    struct Callbacks {
        std::function<void(bool playing)> playingChanged;
        // Started: the media is loaded (or buffering, or at its end).
        std::function<void(bool started)> statusChanged;
        std::function<void(const QString &text)> failed;
        std::function<void()> aspectRatioChanged;
    };
    // A media back end is installed.
    virtual bool isAvailable() const = 0;
    virtual void setSource(const QUrl &url) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
    // Video: the picture, an ordinary widget (no native window) the caller
    // places and owns; delete the player first. Null for audio.
    virtual QWidget *pictureView() const = 0;
    // Width over height of the picture; 1 while unknown.
    virtual qreal aspectRatio() const = 0;
    virtual void setCallbacks(Callbacks callbacks) = 0;
};

class Factory {
public:
    virtual ~Factory() = default;
    virtual PdfView *createPdfView(const DocumentSource &source, const QString &accessibleName, QObject *parent) = 0;
    virtual Player *createAudioPlayer(QObject *parent) = 0;
    virtual Player *createVideoPlayer(QObject *parent) = 0;
};

// The module's factory, loaded on the first call (from the program's folder,
// then from the folder the build put the module in). Null when it cannot be
// loaded; `error` then says why, in words for the user.
Factory *factory(QString *error = nullptr);

// Tests: the module's file name to look for from now on; empty restores the
// real one. A module once loaded stays loaded.
void setModuleFileForTesting(const QString &fileName);

} // namespace PreviewViews
