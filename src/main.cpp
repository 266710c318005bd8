#include "app/app_info.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velmo"));
    QApplication::setApplicationDisplayName(AppInfo::title());
    QApplication::setApplicationVersion(AppInfo::version());
    QLabel label(AppInfo::title());
    label.show();
    return app.exec();
}
