#pragma once

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

// Runs `read(args...)` on a worker thread and hands its result back to the
// awaiting thread, or rethrows there what it threw. For answers that grow
// with the book (lists, logs): the window never waits for their reading,
// and the body moved in is freed on the worker too. The caller guards
// itself after the await as usual.
template <typename Result, typename... Params, typename... Args>
QCoro::Task<Result> readOffThread(Result (*read)(Params...), Args... args)
{
    struct Outcome {
        std::optional<Result> value;
        std::exception_ptr failure;
    };
    auto job = [read](Args... held) {
        Outcome outcome;
        try {
            outcome.value.emplace(read(std::move(held)...));
        } catch (...) {
            outcome.failure = std::current_exception();
        }
        return outcome;
    };
    auto future = QtConcurrent::run(std::move(job), std::move(args)...);
    Outcome outcome = co_await future;
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    co_return std::move(*outcome.value);
}
