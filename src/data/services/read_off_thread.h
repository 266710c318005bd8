#pragma once

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// Runs `read(args...)` on a worker thread and hands its result back to the
// awaiting thread, or rethrows there what it threw. For answers that grow
// with the book (lists, logs): the window never waits for their reading,
// and the body moved in is freed on the worker too. The result is moved
// out, never shared with the future: a list still shared would be copied
// whole by the first change made to it on the GUI thread, and the future's
// copy freed there. The caller guards itself after the await as usual.
template <typename Result, typename... Params, typename... Args>
QCoro::Task<Result> readOffThread(Result (*read)(Params...), Args... args)
{
    struct Outcome {
        std::optional<Result> value;
        std::exception_ptr failure;
    };
    auto outcome = std::make_shared<Outcome>();
    auto job = [read, outcome](Args... held) {
        try {
            outcome->value.emplace(read(std::move(held)...));
        } catch (...) {
            outcome->failure = std::current_exception();
        }
    };
    QFuture<void> done = QtConcurrent::run(std::move(job), std::move(args)...);
    co_await done;
    if (outcome->failure)
        std::rethrow_exception(outcome->failure);
    co_return std::move(*outcome->value);
}
