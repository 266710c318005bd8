#pragma once

#include <QString>

// The product's name and version as built.
struct AppInfo {
    // The main window's title, the name desktop shells show and the title of
    // the start-up error box.
    static QString title() { return QStringLiteral("VELMO"); }
    static QString version() { return QStringLiteral(VELMO_VERSION); }
};
