#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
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

// The same for a widget that takes a result rather than awaiting it:
// `done(result, failure)` runs on `context`'s thread once `read(input)` has
// returned (no result and the failure's text if it threw), and never once
// `context` has gone. No coroutine frame waits on the worker, so a window
// closed meanwhile leaves nothing behind. The input is freed on the worker
// before `done` runs: a list it shares with the GUI thread is then no
// longer shared, and changing it there copies nothing.
template <typename Read, typename Input, typename Done>
void readOffThread(QObject *context, Read read, Input input, Done done)
{
    using Result = std::invoke_result_t<Read, Input>;
    struct Shared {
        std::optional<Input> input;
        std::optional<Result> result;
        QString failure;
    };
    auto shared = std::make_shared<Shared>();
    shared->input.emplace(std::move(input));
    auto *watcher = new QFutureWatcher<void>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, shared, done = std::move(done)]() mutable {
                         watcher->deleteLater();
                         std::optional<Result> result = std::move(shared->result);
                         shared->result.reset();
                         done(std::move(result), shared->failure);
                     });
    auto job = [shared, read = std::move(read)] {
        try {
            Input held = std::move(*shared->input);
            shared->input.reset();
            shared->result.emplace(std::invoke(read, std::move(held)));
        } catch (const std::exception &error) {
            shared->failure = QString::fromUtf8(error.what());
        } catch (...) {
            shared->failure = QStringLiteral("unknown error");
        }
    };
    watcher->setFuture(QtConcurrent::run(std::move(job)));
}
