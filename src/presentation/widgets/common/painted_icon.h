#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// The application's small single-colour icons (upload and preview windows,
// form blocks, triggers, appointments, comments), drawn in code on a 24-unit
// grid so they need no image files and take any tint.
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
    preview,
    attach,
    calendar,
    clock,
    person,
    email,
    phone,
    listAdd,
    plus,
    addCircle,
    pencil,
    bin,
    refresh,
    eye,
    eyeOff,
    paperclip,
    pdfFile,
    documentFile,
    imageFile,
    plainFile,
    check,
    comment,
    arrowDown,
    description,
    lock,
    hospital,
    pin,
    place,
    copy,
    openInNew,
};

struct PaintedIcon {
    // How the icon looks while its button is disabled.
    enum class Disabled {
        style, // whatever the widget style makes of the normal pixmap
        faded, // the same glyph at 38% opacity
    };

    static QPixmap pixmap(Glyph glyph, const QColor &color, int size = 24, qreal devicePixelRatio = 1.0);
    static QIcon icon(Glyph glyph, const QColor &color, int size = 24, Disabled disabled = Disabled::style);
};
