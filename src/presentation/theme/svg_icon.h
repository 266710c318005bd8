#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

// Draws the SVG icons delivered with the application at a size, tinted with
// one colour (the drawings are single-colour shapes; their own fill is
// replaced). Results are cached per path, size, colour and pixel ratio.
struct SvgIcon {
    static QPixmap pixmap(const QString &path, const QSize &size, const QColor &tint, qreal devicePixelRatio = 1.0);
    static QIcon icon(const QString &path, const QColor &tint, const QSize &size = QSize(24, 24));
    // True when the file exists and parses as SVG.
    static bool isValid(const QString &path);
};
