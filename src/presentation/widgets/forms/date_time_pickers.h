#pragma once

#include <QDate>
#include <QTime>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

// The date and time pickers of the forms and the comment filter: in-window
// dialogs in British English (day before month). Nothing when dismissed.
struct DateTimePickers {
    // A start date outside [first, last] starts on the nearest end of the range.
    // A `calendarWidth` above 0 fixes the calendar's width in pixels.
    static QCoro::Task<std::optional<QDate>> pickDate(QWidget *context, QDate initial, QDate first, QDate last,
                                                      int calendarWidth = 0);
    static QCoro::Task<std::optional<QTime>> pickTime(QWidget *context, QTime initial);
    // "Select Year": a 300 x 300 list of the years first..last with `initial`
    // chosen; a click on a year picks it and closes the dialog.
    static QCoro::Task<std::optional<int>> pickYear(QWidget *context, int first, int last, int initial);

    static QDate clampDate(QDate date, QDate first, QDate last);
};
