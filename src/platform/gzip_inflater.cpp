#include "platform/gzip_inflater.h"

#include <zlib.h>

namespace {
// Output is handed on in pieces of this size, so a receiver with a ceiling
// refuses a bomb after at most one piece more than it accepts.
constexpr int kPiece = 64 * 1024;
// 15-bit window, and +32 lets zlib recognise a gzip or a zlib header.
constexpr int kAutoHeader = 15 + 32;
} // namespace

struct GzipInflater::Stream {
    z_stream z{};
    bool open = false;
};

GzipInflater::GzipInflater(Output output)
    : m_stream(std::make_unique<Stream>())
    , m_output(std::move(output))
{
    m_stream->open = inflateInit2(&m_stream->z, kAutoHeader) == Z_OK;
    m_failed = !m_stream->open;
}

GzipInflater::~GzipInflater()
{
    if (m_stream->open)
        inflateEnd(&m_stream->z);
}

bool GzipInflater::feed(const QByteArray &compressed)
{
    if (m_failed)
        return false;
    z_stream &z = m_stream->z;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.constData()));
    z.avail_in = static_cast<uInt>(compressed.size());
    QByteArray piece(kPiece, Qt::Uninitialized);
    for (;;) {
        if (m_ended) {
            if (z.avail_in == 0)
                break;
            // Another gzip member may follow the first one.
            if (inflateReset(&z) != Z_OK)
                return !(m_failed = true);
            m_ended = false;
        }
        z.next_out = reinterpret_cast<Bytef *>(piece.data());
        z.avail_out = kPiece;
        const int result = inflate(&z, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
            return !(m_failed = true);
        const int produced = kPiece - static_cast<int>(z.avail_out);
        if (produced > 0) {
            m_inflated += produced;
            if (!m_output(QByteArray(piece.constData(), produced)))
                return !(m_failed = true);
        }
        if (result == Z_STREAM_END) {
            m_ended = true;
            continue;
        }
        // All input taken and nothing held back, or no progress possible.
        if ((z.avail_in == 0 && produced < kPiece) || result == Z_BUF_ERROR)
            break;
    }
    return true;
}

bool GzipInflater::isComplete() const { return !m_failed && m_ended; }
