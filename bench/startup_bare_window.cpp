// The yardstick of bench/startup_ratio.sh: a bare Qt window the size of the
// application's main window, timed to its first paint by the same probe.
#include "app/startup_probe.h"
#include "startup_yardstick.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    StartupProbe::install();
    QWidget window;
    showAtAppWindowSize(window);
    return app.exec();
}
