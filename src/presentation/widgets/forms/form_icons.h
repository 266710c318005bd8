#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// The icons of the form blocks, triggers, appointments and comments, drawn in
// code on a 24-unit grid so they need no image files and take any tint.
enum class FormGlyph {
    calendar,
    clock,
    person,
    email,
    phone,
    listAdd,
    plus,
    addCircle,
    pencil,
    close,
    bin,
    refresh,
    eye,
    eyeOff,
    paperclip,
    pdfFile,
    documentFile,
    imageFile,
    plainFile,
    info,
    check,
    comment,
    arrowDown,
    description,
};

struct FormIcons {
    static QPixmap pixmap(FormGlyph glyph, const QColor &color, int size = 24, qreal devicePixelRatio = 1.0);
    static QIcon icon(FormGlyph glyph, const QColor &color, int size = 24);
};
