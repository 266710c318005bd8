#pragma once

#include <QGuiApplication>
#include <QScreen>
#include <QSize>
#include <QWidget>

// Shows a yardstick window at the size the application's main window takes.
inline void showAtAppWindowSize(QWidget &window)
{
    QSize size(1400, 900);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.95);
    window.resize(size);
    window.show();
}
