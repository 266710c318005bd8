#include "platform/answer_body.h"

#include "platform/gzip_inflater.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <deque>
#include <utility>

namespace {
std::atomic<int> g_offThread{0};
} // namespace

// What the worker and the owner share. Once a body has gone to a worker only
// the worker touches the inflater and the buffer; the queue's lock hands
// them over, and the promise hands them back.
struct AnswerBody::State {
    explicit State(bool compressed, qint64 ceiling)
        : ceiling(ceiling)
    {
        if (compressed)
            inflater = std::make_unique<GzipInflater>([this](const QByteArray &piece) { return keep(piece); });
        done.start();
    }

    // An inflated (or plain) piece into the buffer, up to the ceiling.
    bool keep(const QByteArray &piece)
    {
        if (body.size() + piece.size() > ceiling) {
            pastCeiling = true;
            body.clear();
            body.squeeze();
            return false;
        }
        body.append(piece);
        return true;
    }

    bool take(const QByteArray &piece)
    {
        if (inflater ? inflater->feed(piece) : keep(piece))
            return true;
        refusal.store(static_cast<int>(pastCeiling ? Refusal::tooLarge : Refusal::damaged));
        return false;
    }

    // Runs on a worker until the queue is empty.
    void drain()
    {
        bool finish = false;
        for (;;) {
            QByteArray piece;
            {
                QMutexLocker lock(&mutex);
                if (queue.empty()) {
                    running = false;
                    finish = ended;
                    break;
                }
                piece = std::move(queue.front());
                queue.pop_front();
            }
            if (!dropped.load() && refusal.load() == static_cast<int>(Refusal::none))
                take(piece);
        }
        if (finish)
            done.finish();
    }

    const qint64 ceiling;
    std::unique_ptr<GzipInflater> inflater;
    QByteArray body;
    bool pastCeiling = false;
    std::atomic<int> refusal{static_cast<int>(Refusal::none)};
    // The owner has gone: what is queued is dropped.
    std::atomic<bool> dropped{false};

    QMutex mutex;
    std::deque<QByteArray> queue;
    bool running = false;
    bool ended = false;
    QPromise<void> done;
};

AnswerBody::AnswerBody(bool compressed, qint64 ceiling, qint64 announced)
    : m_state(std::make_shared<State>(compressed, ceiling))
    , m_compressed(compressed)
    , m_inlineLimit(compressed ? kInlineCompressed : kInlinePlain)
    , m_announced(announced)
{
}

AnswerBody::~AnswerBody()
{
    m_state->dropped.store(true);
    std::deque<QByteArray> dropped;
    QMutexLocker lock(&m_state->mutex);
    dropped.swap(m_state->queue);
}

bool AnswerBody::feed(QByteArray piece)
{
    if (refusal() != Refusal::none)
        return false;
    m_received += piece.size();
    if (!m_offThread && m_received <= m_inlineLimit && m_announced <= m_inlineLimit)
        return m_state->take(piece);
    if (!m_offThread) {
        m_offThread = true;
        ++g_offThread;
    }
    bool start = false;
    {
        QMutexLocker lock(&m_state->mutex);
        m_state->queue.push_back(std::move(piece));
        start = !m_state->running;
        m_state->running = true;
    }
    if (start) {
        // Held by the job: the owner may go while it runs.
        auto job = [state = m_state] { state->drain(); };
        (void)QtConcurrent::run(std::move(job));
    }
    return true;
}

QFuture<void> AnswerBody::end()
{
    QFuture<void> future = m_state->done.future();
    bool finishNow = false;
    {
        QMutexLocker lock(&m_state->mutex);
        m_state->ended = true;
        finishNow = !m_state->running;
    }
    if (finishNow)
        m_state->done.finish();
    return future;
}

AnswerBody::Refusal AnswerBody::refusal() const { return static_cast<Refusal>(m_state->refusal.load()); }

bool AnswerBody::isComplete() const { return m_state->inflater && m_state->inflater->isComplete(); }

QByteArray AnswerBody::takeBody() { return std::exchange(m_state->body, QByteArray()); }

int AnswerBody::offThreadCount() { return g_offThread.load(); }
