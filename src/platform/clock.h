#pragma once

#include <QDateTime>

#include <chrono>
#include <functional>

// The one place code reads the time or scales a wait (TAT, watermarks,
// debounces, polls), so tests can fix today's date and shorten long timers.
class Clock {
public:
    static QDateTime now();
    static QDate today();
    // An interval as it should really be waited: scaled in tests.
    static std::chrono::milliseconds interval(std::chrono::milliseconds nominal);
    static int intervalMs(std::chrono::milliseconds nominal);

    static void setNowForTesting(std::function<QDateTime()> now);
    static void setIntervalScaleForTesting(double scale);
    static void reset();
};
