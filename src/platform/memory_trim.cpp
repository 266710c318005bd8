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
// Long enough for the frees of one load's pieces to fold into one trim,
// short enough that the memory is back while the user still looks at the
// new list.
constexpr std::chrono::milliseconds kSettleTime{1000};

std::atomic<unsigned> lastRequest{0};
std::atomic<unsigned> trimsDone{0};
} // namespace

void MemoryTrim::trimNow()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    ++trimsDone;
}

unsigned MemoryTrim::trimsRun() { return trimsDone.load(); }

void MemoryTrim::trimSoon()
{
#if defined(__GLIBC__)
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    const unsigned request = ++lastRequest;
    // The pause is timed on the application's thread; a release on a worker
    // asks from its own.
    auto wait = [app, request] {
        QTimer::singleShot(Clock::intervalMs(kSettleTime), app, [request] {
            if (request != lastRequest.load())
                return; // asked again meanwhile: that request trims
            (void)QtConcurrent::run(&MemoryTrim::trimNow);
        });
    };
    QMetaObject::invokeMethod(app, std::move(wait));
#endif
}
