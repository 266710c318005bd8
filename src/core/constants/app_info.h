#pragma once

#include <QString>

// The product's name and version as built.
struct AppInfo {
    static QString title() { return QStringLiteral("Velmo Claims"); }
    static QString version() { return QStringLiteral(VELMO_VERSION); }
};
