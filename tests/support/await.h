/*
 * Runs a QCoro task to completion from synchronous test code, within a time bound. drive wraps the
 * task in a coroutine that records its value or exception, plus a done flag, in a shared
 * AwaitState. awaitTask starts that coroutine and spins the Qt event loop until the flag is set.
 * It then returns the value, rethrows the error, or throws AwaitTimeout. The macros and
 * taskFailure turn thrown errors into values that tests can compare.
 */
#pragma once

#include "core/exceptions/text_exception.h"
#include "support/wait_bound.h"

#include <QTest>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

// Awaits a task from a test with a bound: fails the test on time-out and
// rethrows the task's exception (QCoro::waitFor hangs when a task throws).
namespace testing_detail {
template <typename T>
struct AwaitState {
    bool done = false;
    std::exception_ptr error;
    // Void tasks store true here, because std::optional<void> is ill-formed; for them only done
    // and error matter.
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
};

// Every exception the task raises is caught here, so it reaches the caller through awaitTask
// instead of escaping the coroutine; done is set on both paths.
template <typename T>
QCoro::Task<> drive(QCoro::Task<T> task, std::shared_ptr<AwaitState<T>> state)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            state->value = true;
        } else {
            state->value = co_await task;
        }
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
}
} // namespace testing_detail

class AwaitTimeout : public std::exception {
public:
    const char *what() const noexcept override { return "task did not finish in time"; }
};

template <typename T>
T awaitTask(QCoro::Task<T> task, int timeoutMs = kWaitBoundMs)
{
    auto state = std::make_shared<testing_detail::AwaitState<T>>();
    // The state is shared so that the driver coroutine and this frame both keep it alive. A task
    // that completes without suspending has already set done by this point, so the wait is
    // skipped.
    auto driver = testing_detail::drive<T>(std::move(task), state);
    if (!state->done)
        (void)QTest::qWaitFor([&] { return state->done; }, timeoutMs);
    // Checked again because qWaitFor may return on time-out. error is checked before value, so a
    // failed task never reads the empty optional.
    if (!state->done)
        throw AwaitTimeout();
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->value);
}

// Runs `expr`, expecting it to throw; yields the error's text (empty if none).
#define VELMO_ERROR_TEXT(expr)                                                                     \
    ([&]() -> QString {                                                                            \
        try {                                                                                      \
            (void)(expr);                                                                          \
        } catch (const std::exception &e) {                                                        \
            return QString::fromUtf8(e.what());                                                    \
        }                                                                                          \
        return QString();                                                                          \
    }())

// True when `expr` throws.
#define VELMO_TEST_THROWS(expr)                                                                    \
    ([&]() -> bool {                                                                               \
        try {                                                                                      \
            (void)(expr);                                                                          \
        } catch (...) {                                                                            \
            return true;                                                                           \
        }                                                                                          \
        return false;                                                                              \
    }())

// The failure a task ended with; none when it succeeded.
template <typename T>
std::optional<TextException> taskFailure(QCoro::Task<T> task)
{
    // Only TextException becomes a result; AwaitTimeout and other exceptions propagate to the
    // test.
    try {
        (void)awaitTask(std::move(task));
    } catch (const TextException &e) {
        return e;
    }
    return std::nullopt;
}
