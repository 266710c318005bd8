#pragma once

#include <QString>

// 12-hour texts for the 24-hour times the backend sends ("HH:mm").
struct DateTimeUtils {
    // "13:30" -> "01:30 PM": the hour padded to two digits, the minutes as
    // given; a text without ":" comes back unchanged.
    static QString toAmPm(const QString &time);
    // "12/05/2024 14:30" -> "12-05-2024 02:30 PM" and
    // "12 May 2024, 09:15" -> "12 May 2024, 09:15 AM"; anything else "N/A".
    static QString dateandTimeAmPm(const QString &dateTime);
};
