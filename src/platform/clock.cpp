/*
 * Serves the current time from a replaceable source and scales waits by a factor. Both are held in
 * function-local statics, which reset() returns to the system time and a scale of 1.
 */
#include "platform/clock.h"

#include <algorithm>
#include <cmath>

namespace {
std::function<QDateTime()> &nowSource()
{
    static std::function<QDateTime()> source;
    return source;
}
double &intervalScale()
{
    static double scale = 1.0;
    return scale;
}
} // namespace

QDateTime Clock::now()
{
    const auto &source = nowSource();
    return source ? source() : QDateTime::currentDateTime();
}

QDate Clock::today() { return now().date(); }

std::chrono::milliseconds Clock::interval(std::chrono::milliseconds nominal)
{
    const double scaled = std::round(static_cast<double>(nominal.count()) * intervalScale());
    // The result is rounded, and kept at least 1 ms for any positive nominal: 100 ms at scale
    // 0.001 rounds to 0 and becomes 1, so a scaled timer never turns into zero. A zero or negative
    // nominal gives 0.
    return std::chrono::milliseconds(std::max<qint64>(nominal.count() > 0 ? 1 : 0, static_cast<qint64>(scaled)));
}

int Clock::intervalMs(std::chrono::milliseconds nominal)
{
    return static_cast<int>(std::min<qint64>(interval(nominal).count(), INT32_MAX));
}

void Clock::setNowForTesting(std::function<QDateTime()> now) { nowSource() = std::move(now); }

void Clock::setIntervalScaleForTesting(double scale) { intervalScale() = scale; }

void Clock::reset()
{
    nowSource() = {};
    intervalScale() = 1.0;
}
