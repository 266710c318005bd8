#pragma once

#include <QtConcurrent/QtConcurrentRun>

#include <utility>

// Frees a value on a worker thread. Freeing 10,000 claim records takes tens
// of milliseconds: a holder that replaces a large list on the GUI thread hands
// the old one here instead of letting it die in place.
template <typename T>
void releaseOffThread(T value)
{
    auto release = [](T old) { old = T(); };
    (void)QtConcurrent::run(release, std::move(value));
}
