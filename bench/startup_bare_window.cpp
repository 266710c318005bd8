// The yardstick of bench/startup_ratio.sh: a bare Qt window the size of the
// application's main window, timed to its first paint by the same probe.
#include "app/startup_probe.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    StartupProbe::install();
    QWidget window;
    QSize size(1400, 900);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.95);
    window.resize(size);
    window.show();
    return app.exec();
}
