/*
 * Converts the backend's 24-hour times to 12-hour texts. dateandTimeAmPm picks one of two date
 * layouts by the characters present and passes the time part to toAmPm.
 */
#include "core/utils/date_time_utils.h"

#include <QStringList>

QString DateTimeUtils::toAmPm(const QString &time)
{
    const QStringList parts = time.split(QLatin1Char(':'));
    if (parts.size() < 2)
        return time;
    bool ok = false;
    int hour = parts.at(0).toInt(&ok);
    // A hour that is not a number counts as 0, so "xx:15" becomes "12:15 AM".
    if (!ok)
        hour = 0;
    // Euclidean remainder, so a stray negative hour still gives 1..12.
    int twelve = ((hour % 12) + 12) % 12;
    if (twelve == 0)
        twelve = 12;
    // The suffix follows the raw hour, so 24 gives "12:.. PM" and -1 gives "11:.. AM".
    const QString suffix = hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
    return QStringLiteral("%1:%2 %3").arg(twelve, 2, 10, QLatin1Char('0')).arg(parts.at(1), suffix);
}

QString DateTimeUtils::dateandTimeAmPm(const QString &dateTime)
{
    const QString text = dateTime.trimmed();
    if (text.isEmpty())
        return QStringLiteral("N/A");
    // For "12/05/2024 14:30", the part before the first space is the date, with its slashes turned
    // into dashes, and the part after it is the time.
    if (text.contains(QLatin1Char(' ')) && (text.contains(QLatin1Char('-')) || text.contains(QLatin1Char('/')))) {
        const QStringList pieces = text.split(QLatin1Char(' '));
        QString date = pieces.at(0);
        date.replace(QLatin1Char('/'), QLatin1Char('-'));
        return date + QLatin1Char(' ') + toAmPm(pieces.at(1));
    }
    if (text.contains(QLatin1Char(',')) && text.contains(QLatin1Char(':'))) {
        const QStringList pieces = text.split(QLatin1Char(','));
        return pieces.at(0).trimmed() + QStringLiteral(", ") + toAmPm(pieces.at(1).trimmed());
    }
    return QStringLiteral("N/A");
}
