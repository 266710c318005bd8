#pragma once

#include <QByteArray>
#include <QFuture>

#include <memory>

// The body of an answer kept in memory, inflated when it came compressed and
// refused once it passes its ceiling (counted after inflation). A small body
// is gathered on the thread that reads the line, where a hop to a worker
// would cost more than the work. A large one (a list of 50,000 claims, a
// busy activity log) goes piece by piece, in order, to a worker thread, so
// the window never waits for it to inflate or for its buffer to grow; a
// bomb is still stopped as it inflates, one piece past the ceiling.
class AnswerBody {
public:
    // Gathered where it is read while the body received stays within these.
    // A plain piece is only copied, so a few hundred KB cost no more than
    // the hop; a compressed piece may inflate a thousandfold (zlib's limit),
    // so only a small one stays: 8 KB make at most 8 MB, a few ms.
    static constexpr qint64 kInlinePlain = 256 * 1024;
    static constexpr qint64 kInlineCompressed = 8 * 1024;

    enum class Refusal { none, tooLarge, damaged };

    // `announced`: the answer's Content-Length, or -1.
    AnswerBody(bool compressed, qint64 ceiling, qint64 announced);
    // Pieces still queued are dropped; a worker that runs ends soon after.
    ~AnswerBody();
    AnswerBody(const AnswerBody &) = delete;
    AnswerBody &operator=(const AnswerBody &) = delete;

    // Takes the next piece as received. False once the body is refused, as
    // far as is known yet: a worker that refuses it stops inflating at once,
    // and the next piece offered is told so.
    bool feed(QByteArray piece);
    // No more pieces come. The future is finished once every piece has been
    // taken: at once for a body gathered here.
    QFuture<void> end();

    // As far as is known yet; final once end()'s future has finished.
    Refusal refusal() const;
    bool isCompressed() const { return m_compressed; }
    // A compressed body whose stream ended with its check sum.
    bool isComplete() const;
    QByteArray takeBody();

    // How many bodies have gone to a worker so far: tests check the rule.
    static int offThreadCount();

private:
    struct State;
    std::shared_ptr<State> m_state;
    const bool m_compressed;
    const qint64 m_inlineLimit;
    const qint64 m_announced;
    qint64 m_received = 0;
    bool m_offThread = false;
};
