#include "platform/memory_trim.h"

#include "platform/clock.h"

#include <QCoreApplication>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <chrono>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
// Long enough for the releases of a 50,000-claim list to end, short enough
// that the memory is back while the user still looks at the new list.
constexpr std::chrono::milliseconds kSettleTime{1000};

std::atomic<unsigned> lastRequest{0};
} // namespace

void MemoryTrim::trimNow()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void MemoryTrim::trimSoon()
{
#if defined(__GLIBC__)
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    const unsigned request = ++lastRequest;
    QTimer::singleShot(Clock::intervalMs(kSettleTime), app, [request] {
        if (request != lastRequest.load())
            return; // a later load asked again: its timer trims
        (void)QtConcurrent::run(&MemoryTrim::trimNow);
    });
#endif
}
