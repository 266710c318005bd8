#pragma once

#include "platform/memory_trim.h"

#include <QtConcurrent/QtConcurrentRun>

#include <utility>

// Frees a value on a worker thread. Freeing 10,000 claim records takes tens
// of milliseconds: a holder that replaces a large list on the GUI thread hands
// the old one here instead of letting it die in place. Once it is freed, and
// not before, the memory it held is given back (MemoryTrim::trimSoon).
template <typename T>
void releaseOffThread(T value)
{
    // Held by the job itself: QtConcurrent hands a job's arguments on as
    // copies and frees the originals only after the job has returned.
    auto release = [held = std::move(value)]() mutable {
        held = T();
        MemoryTrim::trimSoon();
    };
    (void)QtConcurrent::run(std::move(release));
}
