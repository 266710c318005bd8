#pragma once

#include "core/utils/json.h"

#include <QString>

#include <optional>

// A user of the system: the signed-in user (kept with an empty password) and
// the account the registration screen submits.
struct Auth {
    QString username;
    QString password;
    QString email;
    QString phone;
    std::optional<QString> role;
    QString full_name;
    std::optional<QString> department;
    QString status = QStringLiteral("active");
    QString created_at;
    QString updated_at;
    std::optional<QString> last_login;

    // From the "user" object of the sign-in reply. Missing times become the
    // time of the conversion. A present value that is not text throws
    // DataException naming the key.
    static Auth fromJson(const Json &map);
    static Auth fromMap(const Json &map) { return fromJson(map); }

    // The credentials: "username", "password" and "role" when there is one.
    Json toJson() const;
    // The account form sent at registration. It holds the password: never log it.
    Json toMap() const;

    bool operator==(const Auth &) const = default;
};
