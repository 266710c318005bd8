/*
 * Reads and writes the "dd/MM/yyyy" claim dates and counts the days between them. readCloseDate
 * falls back to StoredTime for ISO texts. tatDays gives the day count that the TAT bands use.
 * realText formats amounts as decimal text.
 */
#include "core/utils/claim_dates.h"

#include "core/utils/stored_time.h"

#include <QStringView>

#include <charconv>
#include <cmath>

std::optional<QDate> ClaimDates::read(const QString &text, bool *noSuchDay)
{
    // Read in place: grids read one date per claim of lists of thousands.
    const QStringView view(text);
    const qsizetype first = view.indexOf(QLatin1Char('/'));
    const qsizetype second = first < 0 ? -1 : view.indexOf(QLatin1Char('/'), first + 1);
    // Exactly two slashes are required: "1/2" or "1/2/3/4" is rejected here without setting
    // noSuchDay, which lets readCloseDate still try the text as an ISO time.
    if (second < 0 || view.indexOf(QLatin1Char('/'), second + 1) >= 0)
        return std::nullopt;
    bool okDay = false, okMonth = false, okYear = false;
    const int day = view.first(first).trimmed().toInt(&okDay);
    const int month = view.sliced(first + 1, second - first - 1).trimmed().toInt(&okMonth);
    const int year = view.sliced(second + 1).trimmed().toInt(&okYear);
    // A part that is not a number sets noSuchDay. So do numbers that name no real day, such as
    // 31/02/2024, since QDate then reports the date invalid.
    if (okDay && okMonth && okYear) {
        const QDate date(year, month, day);
        if (date.isValid())
            return date;
    }
    if (noSuchDay)
        *noSuchDay = true;
    return std::nullopt;
}

std::optional<QDate> ClaimDates::readCloseDate(const QString &text)
{
    bool noSuchDay = false;
    if (auto date = read(text, &noSuchDay))
        return date;
    // A three-part text that failed is not retried as an ISO time.
    if (noSuchDay)
        return std::nullopt;
    if (const auto stamp = StoredTime::read(text))
        return stamp->date();
    return std::nullopt;
}

QString ClaimDates::shortDate(const QDate &date)
{
    return QStringLiteral("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year());
}

qint64 ClaimDates::daysBetween(const QDate &from, const QDate &to)
{
    return from.daysTo(to);
}

qint64 ClaimDates::tatDays(const QString &allocationDate, const QDate &today)
{
    const auto allocated = read(allocationDate);
    // "01/05/2024" with today on 3 May 2024 gives 2. An unreadable date gives 0, the same as a
    // claim allocated today.
    return allocated ? daysBetween(*allocated, today) : 0;
}

QString realText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buffer[400];
    const double magnitude = std::fabs(value);
    // Plain decimals for every ordinary amount; exponents only far out.
    const bool plain = magnitude == 0.0 || (magnitude >= 1e-6 && magnitude < 1e21);
    // With no precision given, to_chars writes the shortest text that reads back to the same
    // double. It uses fixed notation inside the plain range and its own choice of form outside it.
    const auto result = plain ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                              : std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, static_cast<qsizetype>(result.ptr - buffer));
    // 250 is written as "250" and becomes "250.0" here; 90.5 already has its point.
    if (plain && !text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}
