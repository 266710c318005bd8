/*
 * Modal pickers for a date, a time of day and a year, each built on an ActionDialogPanel and
 * awaited as a coroutine. Each one fills the panel, wires its buttons or item signals to
 * panel->finish, and converts the returned QVariant to an optional. An invalid or unconvertible
 * result gives nullopt, so a cancelled dialog yields no value. Dates are clamped into the allowed
 * range before the calendar opens, and the time editor moves between hour and minute sections with
 * the arrow keys.
 */
#include "presentation/widgets/forms/date_time_pickers.h"

#include "presentation/overlay/action_dialog_panel.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The calendar and the time editor use UK English for day names and number formatting, whatever
// the system locale is.
QLocale britishEnglish() { return QLocale(QLocale::English, QLocale::UnitedKingdom); }

// Left and Right go from hours to minutes and back with the whole section
// selected, as Tab does: a plain time edit only moves the cursor inside the
// section, and the digits typed there are then refused.
class SectionTimeEdit : public QTimeEdit {
public:
    using QTimeEdit::QTimeEdit;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Right gives +1, Left gives -1, and any other key gives 0.
        const int step = event->key() == Qt::Key_Right ? 1 : event->key() == Qt::Key_Left ? -1 : 0;
        // Other keys, and arrows with a modifier such as Shift+Right, keep the default time-edit
        // behaviour.
        if (step == 0 || event->modifiers() != Qt::NoModifier) {
            QTimeEdit::keyPressEvent(event);
            return;
        }
        // Clamping stops at the ends: with "HH:mm" there are two sections, so Right on minutes
        // stays on minutes and Left on hours stays on hours.
        const int index = std::clamp(currentSectionIndex() + step, 0, sectionCount() - 1);
        setCurrentSectionIndex(index);
        setSelectedSection(sectionAt(index));
        event->accept();
    }
};
} // namespace

// An invalid date falls to first, and dates outside the range snap to the nearer bound. For
// example, 3 June 2150 with last at 1 Jan 2100 gives 1 Jan 2100.
QDate DateTimePickers::clampDate(QDate date, QDate first, QDate last)
{
    if (!date.isValid())
        return first;
    if (date < first)
        return first;
    if (date > last)
        return last;
    return date;
}

QCoro::Task<std::optional<QDate>> DateTimePickers::pickDate(QWidget *context, QDate initial, QDate first, QDate last,
                                                            int calendarWidth)
{
    auto *panel = new ActionDialogPanel(QStringLiteral("Select date"));
    auto *calendar = new QCalendarWidget(panel);
    calendar->setLocale(britishEnglish());
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setGridVisible(false);
    calendar->setDateRange(first, last);
    // The start date is clamped, so the selection always lies within the range set on the line
    // above.
    calendar->setSelectedDate(clampDate(initial, first, last));
    calendar->setAccessibleName(QStringLiteral("Calendar"));
    if (calendarWidth > 0)
        calendar->setFixedWidth(calendarWidth);
    panel->contentLayout()->addWidget(calendar);
    QPushButton *cancel = panel->addAction(QStringLiteral("Cancel"));
    QPushButton *ok = panel->addAction(QStringLiteral("OK"), ActionDialogPanel::Look::accent);
    // finish() without a value leaves the result invalid, which the caller turns into nullopt.
    QObject::connect(cancel, &QPushButton::clicked, panel, [panel] { panel->finish(); });
    QObject::connect(ok, &QPushButton::clicked, panel, [panel, calendar] { panel->finish(calendar->selectedDate()); });
    // Enter or a double click on a day confirms it.
    QObject::connect(calendar, &QCalendarWidget::activated, panel, [panel](QDate day) { panel->finish(day); });
    panel->setInitialFocus(calendar);

    const DialogOptions options;
    const QVariant result = co_await ActionDialogPanel::present(context, panel, options);
    // The result is checked twice: a result that does not convert to a date, and a date that
    // converts but is invalid, both give no pick.
    if (!result.isValid() || !result.canConvert<QDate>())
        co_return std::nullopt;
    const QDate picked = result.toDate();
    if (!picked.isValid())
        co_return std::nullopt;
    co_return picked;
}

QCoro::Task<std::optional<QTime>> DateTimePickers::pickTime(QWidget *context, QTime initial)
{
    auto *panel = new ActionDialogPanel(QStringLiteral("Select time"));
    auto *edit = new SectionTimeEdit(panel);
    edit->setLocale(britishEnglish());
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    // An invalid start time opens the editor on 00:00.
    edit->setTime(initial.isValid() ? initial : QTime(0, 0));
    edit->setAccessibleName(QStringLiteral("Time"));
    panel->contentLayout()->addWidget(edit);
    QPushButton *cancel = panel->addAction(QStringLiteral("Cancel"));
    QPushButton *ok = panel->addAction(QStringLiteral("OK"), ActionDialogPanel::Look::accent);
    QObject::connect(cancel, &QPushButton::clicked, panel, [panel] { panel->finish(); });
    QObject::connect(ok, &QPushButton::clicked, panel, [panel, edit] { panel->finish(edit->time()); });
    panel->setInitialFocus(edit);

    const DialogOptions options;
    const QVariant result = co_await ActionDialogPanel::present(context, panel, options);
    if (!result.isValid())
        co_return std::nullopt;
    const QTime picked = result.toTime();
    if (!picked.isValid())
        co_return std::nullopt;
    co_return picked;
}

QCoro::Task<std::optional<int>> DateTimePickers::pickYear(QWidget *context, int first, int last, int initial)
{
    auto *panel = new ActionDialogPanel(QStringLiteral("Select Year"));
    panel->setFixedSize(300, 300);
    auto *list = new QListWidget(panel);
    list->setObjectName(QStringLiteral("yearList"));
    list->setAccessibleName(QStringLiteral("Years"));
    // Each row stores its year as item data, and that value is returned. If first is greater than
    // last the list is empty, and if initial is outside the range no row is selected and no scroll
    // happens.
    for (int year = first; year <= last; ++year) {
        auto *item = new QListWidgetItem(QString::number(year), list);
        item->setData(Qt::UserRole, year);
        item->setTextAlignment(Qt::AlignCenter);
        if (year == initial)
            list->setCurrentItem(item);
    }
    if (QListWidgetItem *current = list->currentItem())
        list->scrollToItem(current, QAbstractItemView::PositionAtCenter);
    panel->contentLayout()->addWidget(list);
    // There are no buttons: a click selects at once. Any other way of closing the panel gives an
    // invalid result and so nullopt.
    QObject::connect(list, &QListWidget::itemClicked, panel,
                     [panel](QListWidgetItem *item) { panel->finish(item->data(Qt::UserRole)); });
    // Enter on the chosen year picks it too.
    QObject::connect(list, &QListWidget::itemActivated, panel,
                     [panel](QListWidgetItem *item) { panel->finish(item->data(Qt::UserRole)); });
    panel->setInitialFocus(list);

    DialogOptions options;
    // Only this picker sets padding to 0; the date and time pickers keep the default options.
    options.padding = 0;
    const QVariant result = co_await ActionDialogPanel::present(context, panel, options);
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toInt();
}
