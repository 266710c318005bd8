/*
 * Builds local date-times from the backend's separate "dd/MM/yyyy" and "HH:mm" texts.
 * fromLastLogin tries that date-and-time split first and falls back to StoredTime for ISO texts.
 */
#include "core/utils/local_date_time.h"

#include "core/utils/stored_time.h"

#include <QStringList>

namespace {
// Whole numbers only: "07" is 7, "7a" is no number.
std::optional<int> wholeNumber(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}
} // namespace

std::optional<QDateTime> LocalDateTime::fromParts(const QString &date, const QString &time)
{
    const QStringList dateParts = date.split(QLatin1Char('/'));
    const QStringList timeParts = time.split(QLatin1Char(':'));
    // Extra parts are ignored: "14:30:15" reads as 14:30, and the seconds are dropped.
    if (dateParts.size() < 3 || timeParts.size() < 2)
        return std::nullopt;
    const auto day = wholeNumber(dateParts.at(0));
    const auto month = wholeNumber(dateParts.at(1));
    const auto year = wholeNumber(dateParts.at(2));
    const auto hour = wholeNumber(timeParts.at(0));
    const auto minute = wholeNumber(timeParts.at(1));
    if (!day || !month || !year || !hour || !minute)
        return std::nullopt;
    const QDate d(*year, *month, *day);
    const QTime t(*hour, *minute);
    if (!d.isValid() || !t.isValid())
        return std::nullopt;
    // Built without a time zone argument, so the result is in local time.
    return QDateTime(d, t);
}

std::optional<QDateTime> LocalDateTime::fromLastLogin(const QString &text)
{
    const QStringList pieces = text.split(QLatin1Char(' '));
    std::optional<QDateTime> result;
    if (pieces.size() >= 2)
        result = fromParts(pieces.at(0), pieces.at(1));
    // The fallback reads the whole text, so a text with a space that failed as a date and time is
    // still tried as a stored time.
    if (!result)
        result = StoredTime::read(text);
    return result;
}
