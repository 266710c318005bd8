#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// Small single-colour icons of the upload and preview windows, drawn in code
// so they need no image files and take any tint.
enum class Glyph {
    upload,
    checkCircle,
    error,
    errorOutline,
    infoOutline,
    dragHandle,
    minimize,
    expand,
    fullscreen,
    exitFullscreen,
    close,
    zoomIn,
    zoomOut,
    play,
    pause,
    audio,
    file,
    preview,
    attach,
};

struct PaintedIcon {
    static QPixmap pixmap(Glyph glyph, const QColor &color, int size, qreal devicePixelRatio = 1.0);
    static QIcon icon(Glyph glyph, const QColor &color, int size = 24);
};
