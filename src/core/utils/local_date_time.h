#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Dates and times as the backend writes them in log rows, appointments and
// last logins: "dd/MM/yyyy" and 24-hour "HH:mm" (extra parts are ignored).
struct LocalDateTime {
    // A date or time that does not exist (31/02, 25:00) gives nothing, never a rolled-over date.
    static std::optional<QDateTime> fromParts(const QString &date, const QString &time);
    // A user's last login: date and time joined by a blank, or the ISO form a
    // user record without one carries (its creation time).
    static std::optional<QDateTime> fromLastLogin(const QString &text);
};
