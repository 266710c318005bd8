#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The client's own view of what each role may do. The backend checks again.
struct RolePermissions {
    // Roles in table order (the order feature lookups answer in).
    static const QList<std::pair<QString, QStringList>> &roleCapabilities();

    // The role is lower-cased, not trimmed; an absent or unknown role has nothing.
    static bool hasCapability(const std::optional<QString> &role, const QString &capability);
    static bool canAccessFeature(const std::optional<QString> &role, const QString &feature);
    static QStringList getAllowedRolesForFeature(const QString &feature);
};
