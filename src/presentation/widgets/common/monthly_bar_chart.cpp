/*
 * Paints a twelve-month bar chart by hand. setCounts stores the counts, rewrites the accessible
 * description and schedules a repaint. paintEvent asks barRect for each month's rectangle, which
 * scales the count against maximum(), then draws the rounded bar, its value and the month name.
 * All geometry is worked out again from the current widget size on every paint.
 */
#include "presentation/widgets/common/monthly_bar_chart.h"

#include "presentation/theme/app_theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {
// Room above the highest bar for its label.
constexpr int topRoom = 24;
} // namespace

MonthlyBarChart::MonthlyBarChart(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(300);
    // 12 slots of 22 px gives 264 px, the narrowest width that still leaves 4 px between 18 px
    // bars.
    setMinimumWidth(12 * (barWidth + 4));
    setAccessibleName(QStringLiteral("Closed claims per month"));
    // With no counts yet, the description already reads "Jan 0, Feb 0, …".
    setCounts({});
}

const QStringList &MonthlyBarChart::monthNames()
{
    static const QStringList names{QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                                   QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
                                   QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                                   QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    return names;
}

void MonthlyBarChart::setCounts(const QMap<int, int> &counts)
{
    m_counts = counts;
    QStringList parts;
    for (int month = 1; month <= 12; ++month)
        parts.append(monthNames()[month - 1] + QLatin1Char(' ') + QString::number(count(month)));
    setAccessibleDescription(parts.join(QStringLiteral(", ")));
    update();
}

int MonthlyBarChart::maximum() const
{
    int highest = 0;
    for (int month = 1; month <= 12; ++month)
        highest = std::max(highest, count(month));
    // Never below 1, so an all-zero chart divides by 1 and draws flat bars instead of dividing by
    // zero.
    return std::max(highest, 1);
}

QRectF MonthlyBarChart::barRect(int month) const
{
    const qreal slot = width() / 12.0;
    const qreal baseline = height() - axisHeight;
    // Clamped at 0, so a very short widget gives flat bars instead of negative heights.
    const qreal plot = std::max<qreal>(0, baseline - topRoom - labelGap);
    // Negative counts draw as 0. Example at the fixed 300 px height: the baseline is at 278 and
    // plot is 278 − 24 − 8 = 246, so a count of 5 against a maximum of 10 gives a 123 px bar.
    const qreal barHeight = plot * std::max(0, count(month)) / maximum();
    // Centred in its slot: at a width of 600 px each slot is 50 px, so January's bar starts at (50
    // − 18) / 2 = 16.
    const qreal left = slot * (month - 1) + (slot - barWidth) / 2;
    return {left, baseline - barHeight, qreal(barWidth), barHeight};
}

void MonthlyBarChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal baseline = height() - axisHeight;
    const qreal slot = width() / 12.0;

    painter.setPen(QPen(AppColors::divider(), 1));
    painter.drawLine(QPointF(0, baseline), QPointF(width(), baseline));

    QFont valueFont = font();
    valueFont.setBold(true);
    const QFontMetricsF valueMetrics(valueFont);
    for (int month = 1; month <= 12; ++month) {
        const QRectF bar = barRect(month);
        // A zero bar is not filled, but its value is still drawn, just above the baseline.
        if (bar.height() > 0) {
            // Only the top corners are round: the bar stands on the axis.
            const qreal radius = std::min<qreal>(cornerRadius, bar.height());
            QPainterPath path;
            path.moveTo(bar.bottomLeft());
            path.lineTo(bar.left(), bar.top() + radius);
            path.quadTo(bar.topLeft(), QPointF(bar.left() + radius, bar.top()));
            path.lineTo(bar.right() - radius, bar.top());
            path.quadTo(bar.topRight(), QPointF(bar.right(), bar.top() + radius));
            path.lineTo(bar.bottomRight());
            path.closeSubpath();
            painter.fillPath(path, AppColors::accentTeal());
        }
        painter.setFont(valueFont);
        painter.setPen(Qt::black);
        const QString value = QString::number(count(month));
        const qreal textHeight = valueMetrics.height();
        // The label spans the whole slot and ends labelGap above the bar top. topRoom keeps this
        // label inside the widget over the tallest bar.
        const QRectF label(slot * (month - 1), bar.top() - labelGap - textHeight, slot, textHeight);
        painter.drawText(label, Qt::AlignHCenter | Qt::AlignBottom, value);

        painter.setFont(font());
        painter.setPen(AppColors::mutedText());
        painter.drawText(QRectF(slot * (month - 1), baseline, slot, axisHeight), Qt::AlignCenter,
                         monthNames()[month - 1]);
    }
}
