#pragma once

#include <QMap>
#include <QWidget>

// Twelve bars, January to December, each 18 px wide with 6 px round
// corners and its count 8 px above it; month names underneath. Painted by
// hand: Qt Charts cannot round bars or give them a width in pixels. No
// interaction. The counts are also the accessible description.
class MonthlyBarChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int barWidth = 18;
    static constexpr int cornerRadius = 6;
    static constexpr int labelGap = 8;
    static constexpr int axisHeight = 22;

    explicit MonthlyBarChart(QWidget *parent = nullptr);

    // Month (1 to 12) -> count; a month not in the map counts 0.
    void setCounts(const QMap<int, int> &counts);
    int count(int month) const { return m_counts.value(month, 0); }
    // Where the bar of `month` is drawn (empty height for a count of 0).
    QRectF barRect(int month) const;

    static const QStringList &monthNames();

    QSize sizeHint() const override { return {600, 300}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int maximum() const;

    QMap<int, int> m_counts;
};
