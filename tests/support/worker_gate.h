#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>

#include <memory>

// Holds worker threads at a point of their job while a test looks at what
// the GUI thread does meanwhile. Copies share one gate, so a copy can go
// into a job's function.
class WorkerGate {
public:
    // Called on a worker: waits while the gate is shut.
    void pass() const
    {
        QMutexLocker lock(&m_state->mutex);
        ++m_state->arrived;
        ++m_state->waiting;
        while (m_state->shut)
            m_state->opened.wait(&m_state->mutex);
        --m_state->waiting;
    }
    void shut() const
    {
        QMutexLocker lock(&m_state->mutex);
        m_state->shut = true;
    }
    void open() const
    {
        QMutexLocker lock(&m_state->mutex);
        m_state->shut = false;
        m_state->opened.wakeAll();
    }
    // Workers held at the gate now, and all that came to it.
    int waiting() const
    {
        QMutexLocker lock(&m_state->mutex);
        return m_state->waiting;
    }
    int arrived() const
    {
        QMutexLocker lock(&m_state->mutex);
        return m_state->arrived;
    }

private:
    struct State {
        QMutex mutex;
        QWaitCondition opened;
        bool shut = false;
        int waiting = 0;
        int arrived = 0;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
