#pragma once

#include <QDate>
#include <QString>

#include <optional>

// The dates claims carry: "dd/MM/yyyy" as the backend stores them, and the
// ISO close dates this client writes when it closes OD and TPP claims.
struct ClaimDates {
    // Three "/" parts, each a whole number (blanks around it allowed), that
    // name a real calendar day; 31/02/2024 is no date. `noSuchDay` is set
    // when the text has three parts but they make no day.
    static std::optional<QDate> read(const QString &text, bool *noSuchDay = nullptr);
    // A close date: "dd/MM/yyyy" or a stored ISO time (its local day).
    static std::optional<QDate> readCloseDate(const QString &text);
    // Day/month/year without leading zeros: "5/3/2024".
    static QString shortDate(const QDate &date);
    // Whole calendar days from `from` to `to`, negative when `to` is earlier;
    // never elapsed hours, so a change of clock time does not shift it.
    static qint64 daysBetween(const QDate &from, const QDate &to);
    // The turn-around days of an open claim allocated on `allocationDate`:
    // the allocation day counts 0, tomorrow -1; a text that is not a date
    // counts 0.
    static qint64 tatDays(const QString &allocationDate, const QDate &today);
};

// An amount as decimal text in the shortest form that reads back to the
// same number, with ".0" for whole amounts: 250.0, 90.5.
QString realText(double value);
