#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QScopeGuard>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <coroutine>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// A wake-up that opens once and resumes every coroutine waiting on it from
// the event loop (never inside the call that opened it).
//
// Why not `co_await qCoro(object, &Class::signal)`: QCoro's signal awaiter is
// woken through a queued call that points at the awaiter itself, so a signal
// emitted twice in one turn queues a second call that runs on the freed
// awaiter once the coroutine has moved on. Here the queued resume holds only
// the shared state: opening again is a no-op, and a waiter whose frame ends
// first takes itself off the list.
class Latch {
public:
    Latch()
        : m_state(std::make_shared<State>())
    {
    }

    bool isOpen() const { return m_state->open; }

    void open() const
    {
        if (m_state->open)
            return;
        m_state->open = true;
        if (m_state->waiters.empty())
            return;
        auto *app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [state = m_state] {
                // Each waiter goes off the list before it runs: it may end,
                // or wait on something else, inside resume().
                while (!state->waiters.empty()) {
                    const std::coroutine_handle<> handle = state->waiters.front();
                    state->waiters.erase(state->waiters.begin());
                    handle.resume();
                }
            },
            Qt::QueuedConnection);
    }

    auto operator co_await() const noexcept { return Awaiter{m_state}; }

private:
    struct State {
        bool open = false;
        std::vector<std::coroutine_handle<>> waiters;
    };

    struct Awaiter {
        std::shared_ptr<State> state;
        std::coroutine_handle<> handle;

        Awaiter(std::shared_ptr<State> s)
            : state(std::move(s))
        {
        }
        Awaiter(const Awaiter &) = delete;
        Awaiter &operator=(const Awaiter &) = delete;
        // A frame destroyed while suspended here is never resumed.
        ~Awaiter()
        {
            if (handle)
                std::erase(state->waiters, handle);
        }

        bool await_ready() const noexcept { return state->open; }
        void await_suspend(std::coroutine_handle<> h) noexcept
        {
            handle = h;
            state->waiters.push_back(h);
        }
        void await_resume() const noexcept {}
    };

    std::shared_ptr<State> m_state;
};

// Completes once `holds()` is true, checking it at once and again whenever
// `sender` emits `signal` (any number of times, in any one turn). Resumes
// from the event loop and checks again there, since the condition may have
// turned back meanwhile. Ends as well when `sender` is destroyed, so the
// waiter is never left hanging; `holds()` is not asked then.
template <typename Sender, typename Signal>
QCoro::Task<> waitUntil(Sender *sender, Signal signal, std::function<bool()> holds)
{
    if (!sender)
        co_return;
    while (!holds()) {
        Latch wake;
        auto check = [wake, holds] {
            if (holds())
                wake.open();
        };
        auto gone = [wake] { wake.open(); };
        const QMetaObject::Connection emitted = QObject::connect(sender, signal, sender, check);
        const QMetaObject::Connection destroyed = QObject::connect(sender, &QObject::destroyed, gone);
        auto disconnect = qScopeGuard([emitted, destroyed] {
            QObject::disconnect(emitted);
            QObject::disconnect(destroyed);
        });
        co_await wake;
        // The sender went: nothing will tell a change any more.
        if (!QObject::disconnect(destroyed))
            co_return;
    }
}
