#pragma once

#include <QByteArray>

#include <functional>
#include <memory>

// Inflates a gzip or zlib body as it arrives, so that a body cut short or
// damaged is noticed (Qt's own decoding takes whatever came as the whole
// answer) and a bomb is stopped after a bounded piece, not after it is all
// in memory.
class GzipInflater {
public:
    // Receives each inflated piece; answers false to stop (the body is
    // refused by the receiver, e.g. past its ceiling).
    using Output = std::function<bool(const QByteArray &piece)>;

    explicit GzipInflater(Output output);
    ~GzipInflater();
    GzipInflater(const GzipInflater &) = delete;
    GzipInflater &operator=(const GzipInflater &) = delete;

    // False when the data is not a valid stream or the receiver stopped.
    bool feed(const QByteArray &compressed);
    // True once the stream has ended with its check sum and nothing but
    // further whole members followed.
    bool isComplete() const;
    qint64 inflatedSize() const { return m_inflated; }

private:
    struct Stream;
    std::unique_ptr<Stream> m_stream;
    Output m_output;
    qint64 m_inflated = 0;
    bool m_failed = false;
    bool m_ended = false;
};
