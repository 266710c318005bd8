/*
 * Converts a user between the server's JSON and the Auth record. fromJson reads a sign-in reply's
 * user object, taking snake_case or camelCase spellings of the name and time keys and filling
 * defaults. toJson gives only the credentials, and toMap gives the fuller registration form.
 */
#include "data/models/auth.h"

#include "core/exceptions/app_exception.h"
#include "core/utils/stored_time.h"
#include "platform/clock.h"

#include <initializer_list>

namespace {

// The first of `keys` that is present and not null, as text.
std::optional<QString> firstText(const Json &map, std::initializer_list<const char *> keys)
{
    // Snake-case keys are listed first, so they win when both spellings are present; once a key is
    // found, JsonRead::text reads it and decides what a non-text value does.
    for (const char *key : keys) {
        if (JsonRead::find(map, key))
            return JsonRead::text(map, key);
    }
    return std::nullopt;
}

} // namespace

Auth Auth::fromJson(const Json &map)
{
    if (!map.is_object())
        throw DataException(QStringLiteral("Invalid user: expected an object, got %1")
                                .arg(QString::fromUtf8(map.type_name())));
    // Taken once, so every missing time of one user gets the same stamp.
    const QString now = StoredTime::write(Clock::now());
    Auth auth;
    auth.username = JsonRead::text(map, "username");
    auth.password = JsonRead::text(map, "password");
    auth.email = JsonRead::text(map, "email");
    auth.phone = JsonRead::text(map, "phone");
    auth.role = JsonRead::optionalText(map, "role");
    auth.full_name = firstText(map, {"full_name", "fullName"}).value_or(QString());
    auth.department = JsonRead::optionalText(map, "department");
    auth.status = JsonRead::text(map, "status", QStringLiteral("active"));
    auth.created_at = firstText(map, {"created_at", "createdAt"}).value_or(now);
    auth.updated_at = firstText(map, {"updated_at", "updatedAt"}).value_or(now);
    // last_login is optional in the record but is always set here, to now when absent.
    auth.last_login = firstText(map, {"last_login", "lastLogin"}).value_or(now);
    return auth;
}

Json Auth::toJson() const
{
    Json map = Json::object();
    // Only the credentials go out; the "role" key is left out entirely when no role is set.
    map["username"] = toUtf8(username);
    map["password"] = toUtf8(password);
    if (role)
        map["role"] = toUtf8(*role);
    return map;
}

Json Auth::toMap() const
{
    Json map = Json::object();
    map["username"] = toUtf8(username);
    map["password"] = toUtf8(password);
    map["email"] = toUtf8(email);
    map["phone"] = toUtf8(phone);
    map["full_name"] = toUtf8(full_name);
    // A user without a role registers as "user"; last_login is never sent, and department only
    // when set.
    map["role"] = toUtf8(role.value_or(QStringLiteral("user")));
    map["created_at"] = toUtf8(created_at);
    map["updated_at"] = toUtf8(updated_at);
    map["status"] = toUtf8(status);
    if (department)
        map["department"] = toUtf8(*department);
    return map;
}
