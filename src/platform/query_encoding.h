#pragma once

#include <QList>
#include <QString>

#include <utility>

using QueryItems = QList<std::pair<QString, QString>>;

// Query values for the backend. QUrlQuery leaves "+" raw and must not be used.
struct QueryEncoding {
    // Form style: A-Za-z0-9-._~ kept, a blank as "+", every other UTF-8 byte %XX.
    static QString formComponent(const QString &value);
    // URI component: the same, but a blank as "%20".
    static QString uriComponent(const QString &value);
    static QString formQuery(const QueryItems &items);
    static QString uriQuery(const QueryItems &items);
};
