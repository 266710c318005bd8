/*
 * Keeps track of the floating preview windows by key in one static list, in the order they were
 * opened. Each show function builds its key from the kind's prefix and the file name, then calls
 * showPreviewWindow. That function finds the OverlayHost for the context widget, closes any window
 * under the same key, and builds an overlay whose close callback closes by key again. It then
 * records the window and places it in the host's preview layer. closeWindow disposes, hides and
 * later deletes a window. Each look-up first drops entries whose window was destroyed by something
 * else.
 */
#include "presentation/preview/movable_preview_manager.h"

#include "core/utils/logging.h"
#include "presentation/overlay/overlay_host.h"

#include <QList>
#include <QPointer>

#include <utility>

namespace {
// Key -> open window, in the order the windows were opened. A window that
// went with its host leaves a null entry, dropped on the next look-up.
QList<std::pair<QString, QPointer<MovablePreviewOverlay>>> &activeWindows()
{
    static QList<std::pair<QString, QPointer<MovablePreviewOverlay>>> windows;
    return windows;
}

void dropVanished()
{
    // A QPointer goes null when its window is deleted outside this manager, for example together
    // with its host.
    activeWindows().removeIf([](const auto &entry) { return entry.second.isNull(); });
}

QString keyPrefix(PreviewType type)
{
    switch (type) {
    case PreviewType::pdf: return QStringLiteral("pdf_");
    case PreviewType::docx: return QStringLiteral("docx_");
    case PreviewType::audio: return QStringLiteral("audio_");
    case PreviewType::video: return QStringLiteral("video_");
    }
    // Only reached by a value outside the listed kinds, which gets an empty prefix.
    return {};
}
} // namespace

void MovablePreviewManager::showPdfPreview(const QWidget *context, QString fileName, QByteArray bytes)
{
    // Example: "report.pdf" gives the key "pdf_report.pdf". The same name shown as a DOCX gives
    // "docx_report.pdf", which is a separate window.
    QString key = keyPrefix(PreviewType::pdf) + fileName;
    showPreviewWindow(context, std::move(fileName), std::move(key), PreviewType::pdf, std::nullopt, std::move(bytes));
}

void MovablePreviewManager::showDocxPreview(const QWidget *context, QString documentPath, QString fileName)
{
    QString key = keyPrefix(PreviewType::docx) + fileName;
    // The key uses only the file name, so two paths that share a name share a key, and the second
    // replaces the first.
    showPreviewWindow(context, std::move(fileName), std::move(key), PreviewType::docx, std::move(documentPath),
                      std::nullopt);
}

void MovablePreviewManager::showDocxPreview(const QWidget *context, QString fileName, QByteArray bytes)
{
    QString key = keyPrefix(PreviewType::docx) + fileName;
    showPreviewWindow(context, std::move(fileName), std::move(key), PreviewType::docx, std::nullopt, std::move(bytes));
}

void MovablePreviewManager::showAudioPreview(const QWidget *context, QByteArray bytes, QString fileName)
{
    QString key = keyPrefix(PreviewType::audio) + fileName;
    // Here the bytes come before the name, unlike the other show functions, but they go on in the
    // same places.
    showPreviewWindow(context, std::move(fileName), std::move(key), PreviewType::audio, std::nullopt,
                      std::move(bytes));
}

void MovablePreviewManager::showVideoPreview(const QWidget *context, QString fileName, QByteArray bytes)
{
    QString key = keyPrefix(PreviewType::video) + fileName;
    showPreviewWindow(context, std::move(fileName), std::move(key), PreviewType::video, std::nullopt,
                      std::move(bytes));
}

void MovablePreviewManager::showFetchedFile(const QWidget *context, PreviewType type, QString fileName,
                                            TemporaryCopy file)
{
    QString key = keyPrefix(type) + fileName;
    // Passing a copy that is not null chooses the overlay constructor that keeps the copy.
    showPreviewWindow(context, std::move(fileName), std::move(key), type, std::nullopt, std::nullopt, std::move(file));
}

void MovablePreviewManager::showPreviewWindow(const QWidget *context, QString fileName, QString key,
                                              PreviewType type, std::optional<QString> documentPath,
                                              std::optional<QByteArray> fileData, TemporaryCopy file)
{
    OverlayHost *host = OverlayHost::of(context);
    // Without a host nothing is created, and the warning is the only trace of the request.
    if (!host) {
        qCWarning(lcUi).noquote() << "No window to show the preview of" << fileName << "in";
        return;
    }
    // A reopened file always gets a fresh window at the start.
    closeWindow(key);
    // The key is captured by value, because the callback lives on after this call has returned.
    auto onClose = [key] { MovablePreviewManager::closeWindow(key); };
    auto *window = file.isNull()
        ? new MovablePreviewOverlay(type, std::move(documentPath), std::move(fileData), std::move(fileName),
                                    std::move(onClose), key, host)
        : new MovablePreviewOverlay(type, std::move(file), std::move(fileName), std::move(onClose), key, host);
    activeWindows().append({key, window});
    // The overlay was built with the host as its parent; addToLayer puts it in the preview layer.
    host->addToLayer(window, OverlayHost::Layer::Previews);
}

void MovablePreviewManager::closeWindow(const QString &key)
{
    dropVanished();
    auto &windows = activeWindows();
    for (qsizetype i = 0; i < windows.size(); ++i) {
        if (windows.at(i).first != key)
            continue;
        // The pointer is copied before the entry is removed, so the list no longer names the
        // window while it is being torn down.
        QPointer<MovablePreviewOverlay> window = windows.at(i).second;
        windows.removeAt(i);
        if (window) {
            // Dispose runs first to stop the players at once, and hide makes the window vanish
            // now. Deletion waits for the event loop, so a close started by the window's own
            // button does not delete the window inside its own handler.
            window->dispose();
            window->hide();
            window->deleteLater();
        }
        // Keys are unique in the list, so the first match is the only one.
        return;
    }
}

void MovablePreviewManager::closeAll()
{
    // openKeys returns a snapshot, because closeWindow removes entries from the live list during
    // this loop.
    for (const QString &key : openKeys())
        closeWindow(key);
    // The windows other parts opened in the same frame (the page pickers of
    // the report forms) close through their own owners.
    for (MovablePreviewFrame *frame : MovablePreviewFrame::openFrames()) {
        // Overlays closed just above are still alive until deleteLater runs, so openFrames still
        // lists them; the cast skips them here.
        if (!qobject_cast<MovablePreviewOverlay *>(frame))
            frame->closeWindow();
    }
}

MovablePreviewOverlay *MovablePreviewManager::window(const QString &key)
{
    dropVanished();
    // Entries that went null were dropped above, so a match is a live window.
    for (const auto &[k, window] : activeWindows()) {
        if (k == key)
            return window;
    }
    return nullptr;
}

QStringList MovablePreviewManager::openKeys()
{
    dropVanished();
    QStringList keys;
    for (const auto &entry : activeWindows())
        keys << entry.first;
    return keys;
}
