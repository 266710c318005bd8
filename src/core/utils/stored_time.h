#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Times kept in the preferences store and sent as close dates: ISO local
// date-time without a zone, milliseconds always, microseconds when not zero.
struct StoredTime {
    static QString write(const QDateTime &time);
    // Lenient: "T" or a blank between date and time, 0 to 9 fraction digits,
    // optional seconds, optional "Z" or offset (converted to local time), or a
    // date alone. A date or time that does not exist gives nothing.
    static std::optional<QDateTime> read(const QString &text);
};
