#pragma once

#include "presentation/preview/movable_preview_overlay.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

// Opens and closes the floating preview windows of the main window. Each
// window is known by its key, the kind's prefix ("pdf_", "docx_", "audio_",
// "video_") and the file name; opening a key that is open replaces that
// window. `context` is any widget of the main window; the windows lie in its
// OverlayHost's preview layer, above every screen and dialog, and stay when
// the screen changes. The caller obtains the file; the window loads it after
// the call returns.
class MovablePreviewManager {
public:
    static void showPdfPreview(const QWidget *context, QString fileName, QByteArray bytes);
    static void showDocxPreview(const QWidget *context, QString documentPath, QString fileName);
    // A DOCX fetched from the server, shown from memory: a server's path is
    // never opened as a local file.
    static void showDocxPreview(const QWidget *context, QString fileName, QByteArray bytes);
    static void showAudioPreview(const QWidget *context, QByteArray bytes, QString fileName);
    static void showVideoPreview(const QWidget *context, QString fileName, QByteArray bytes);
    // A case file fetched into its temporary copy, shown from disk in a
    // window of `type` (key: the type's prefix and the file name). The
    // window keeps the copy; it is deleted when the window closes.
    static void showFetchedFile(const QWidget *context, PreviewType type, QString fileName, TemporaryCopy file);
    // Closes the window of `key` if one is open.
    static void closeWindow(const QString &key);
    // Closes every open preview window, those opened elsewhere in the same
    // frame included (a session ends).
    static void closeAll();

    // The open window of `key`, or null.
    static MovablePreviewOverlay *window(const QString &key);
    // Keys of the open windows, oldest first.
    static QStringList openKeys();

private:
    static void showPreviewWindow(const QWidget *context, QString fileName, QString key, PreviewType type,
                                  std::optional<QString> documentPath, std::optional<QByteArray> fileData,
                                  TemporaryCopy file = {});
};
