/*
 * Converts times to and from the stored ISO text. `write` renders local time to milliseconds.
 * `read` parses with one regular expression, checks that the date and time exist, and turns any
 * zone into local time.
 */
#include "core/utils/stored_time.h"

#include <QRegularExpression>

QString StoredTime::write(const QDateTime &time)
{
    // QDateTime keeps milliseconds only, so the microsecond digits are always zero here.
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

std::optional<QDateTime> StoredTime::read(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:[T ](\d{1,2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?)?\s*(Z|[+-]\d{2}:?\d{2})?\s*$)"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    // A date alone stands for midnight of that day.
    QTime time(0, 0);
    if (match.hasCaptured(4)) {
        int msec = 0;
        if (match.hasCaptured(7))
            msec = match.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
        time = QTime(match.captured(4).toInt(), match.captured(5).toInt(),
                     match.hasCaptured(6) ? match.captured(6).toInt() : 0, msec);
        if (!time.isValid())
            return std::nullopt;
    }
    if (!match.hasCaptured(8))
        return QDateTime(date, time);
    const QString zone = match.captured(8);
    int offsetSeconds = 0;
    if (zone != QLatin1String("Z")) {
        QString digits = zone.mid(1);
        digits.remove(QLatin1Char(':'));
        // The offset may have a colon or not: "+05:30" gives 5×3600 + 30×60 = 19800 seconds, and
        // "-0800" gives -28800.
        offsetSeconds = digits.left(2).toInt() * 3600 + digits.mid(2, 2).toInt() * 60;
        if (zone.startsWith(QLatin1Char('-')))
            offsetSeconds = -offsetSeconds;
    }
    return QDateTime(date, time, Qt::OffsetFromUTC, offsetSeconds).toLocalTime();
}
