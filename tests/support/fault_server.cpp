/*
 * Serves one scripted raw HTTP answer per connection on the loopback address, inside the event
 * loop of the thread that built it. The constructor's newConnection handler gives each socket a
 * shared Received record and gathers bytes until the head and the body its Content-Length
 * announces are in. It then counts the request, keeps its target and writes m_answer. With no
 * BodyPieces it closes at once; otherwise it feeds pieces as bytesWritten frees room. answerWith
 * sets what later requests get, and the static helpers build such answers and gzip bodies.
 */
#include "support/fault_server.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <zlib.h>

#include <algorithm>
#include <memory>

FaultServer::FaultServer()
    : m_server(new QTcpServer(this))
{
    // The port is chosen by the system; baseUrl reads it back through serverPort.
    m_server->listen(QHostAddress::LocalHost);
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            // Parenting to this object ends each socket with the server, unless the disconnected
            // handler has already deleted it.
            socket->setParent(this);
            struct Received {
                QByteArray bytes;
                bool answered = false;
            };
            // Shared by every readyRead call of this one socket, since a request can arrive over
            // several reads.
            auto received = std::make_shared<Received>();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
                const QByteArray bytes = socket->readAll();
                // Bytes that arrive after the answer are read and dropped, so a second request on
                // the same connection is never counted or answered.
                if (received->answered)
                    return;
                received->bytes.append(bytes);
                // Answered once the head and the body it announces are in.
                const qsizetype headEnd = received->bytes.indexOf("\r\n\r\n");
                if (headEnd < 0)
                    return;
                qsizetype length = 0;
                // Header names match in any case. With no Content-Length, length stays 0 and the
                // head alone completes the request. For example, "Content-Length: 12" leaves " 12"
                // after the 15-character name, which gives 12.
                for (const QByteArray &line : received->bytes.left(headEnd).split('\n')) {
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                }
                // For example, a head whose blank line starts at offset 100, with length 12, needs
                // 100 + 4 + 12 = 116 bytes.
                if (received->bytes.size() < headEnd + 4 + length)
                    return;
                received->answered = true;
                ++m_requests;
                // A first line "GET /x?a=1 HTTP/1.1" gives "/x?a=1"; a line with no space gives an
                // empty target.
                m_lastTarget = received->bytes.left(received->bytes.indexOf("\r\n")).split(' ').value(1);
                socket->write(m_answer);
                if (!m_body) {
                    socket->disconnectFromHost();
                    return;
                }
                // The body follows as the line takes it: a megabyte or so
                // waits in the socket at a time.
                auto sent = std::make_shared<qint64>(0);
                // The lambda holds its own copy of the generator, so an answerWith call made later
                // does not change a body already being sent.
                auto feed = [socket, sent, body = m_body] {
                    // Writing stops once a mebibyte is queued; each bytesWritten calls feed again,
                    // so memory stays bounded whatever the total size.
                    while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < (1 << 20)) {
                        // `sent` counts bytes handed to the socket, not bytes the client has
                        // received.
                        const QByteArray piece = body(*sent);
                        if (piece.isEmpty()) {
                            socket->disconnectFromHost();
                            return;
                        }
                        *sent += piece.size();
                        socket->write(piece);
                    }
                };
                connect(socket, &QTcpSocket::bytesWritten, socket, feed);
                feed();
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

FaultServer::~FaultServer() = default;

QString FaultServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort());
}

void FaultServer::answerWith(QByteArray answer)
{
    m_answer = std::move(answer);
    m_body = nullptr;
}

void FaultServer::answerWith(QByteArray head, BodyPieces body)
{
    m_answer = std::move(head);
    m_body = std::move(body);
}

FaultServer::BodyPieces FaultServer::repeated(QByteArray piece, qint64 total)
{
    return [piece = std::move(piece), total](qint64 sent) {
        // For example, with a 4-byte piece and a total of 10, sent values 0, 4, 8 and 10 give 4,
        // 4, 2 and then 0 bytes; the empty piece ends the body.
        return piece.left(std::clamp<qint64>(total - sent, 0, piece.size()));
    };
}

QByteArray FaultServer::rawAnswer(const QByteArray &statusLine, const QList<QByteArray> &headers, const QByteArray &body)
{
    QByteArray answer = statusLine + "\r\n";
    for (const QByteArray &header : headers)
        answer += header + "\r\n";
    // Connection: close is always added, telling the client the connection ends after this answer.
    answer += "Connection: close\r\n\r\n";
    return answer + body;
}

QByteArray FaultServer::cutAtHalf(const QByteArray &contentType, const QByteArray &whole)
{
    // For example, a 10-byte whole states Content-Length 10 and sends 5 bytes before the close.
    return rawAnswer("HTTP/1.1 200 OK",
                     {"Content-Type: " + contentType, "Content-Length: " + QByteArray::number(whole.size())},
                     whole.left(whole.size() / 2));
}

namespace {
QByteArray deflatePieces(qint64 total, const QByteArray *data)
{
    z_stream stream{};
    // A windowBits of 15 + 16 makes zlib write a gzip header and trailer instead of a zlib
    // wrapper.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    const QByteArray zeros(1 << 20, '\0');
    QByteArray out;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    qint64 fed = 0;
    int flush = Z_NO_FLUSH;
    do {
        const QByteArray &piece = data ? *data : zeros;
        // Data is fed whole in one pass. Zeros go in pieces of at most a mebibyte: 2.5 MiB goes as
        // 1, 1 and 0.5 MiB, and only the last piece carries Z_FINISH.
        const qint64 size = data ? piece.size() : std::min<qint64>(piece.size(), total - fed);
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(piece.constData()));
        stream.avail_in = static_cast<uInt>(size);
        fed += size;
        flush = fed >= total ? Z_FINISH : Z_NO_FLUSH;
        // Output is drained 64 KiB at a time; a buffer filled to the end means deflate may hold
        // more, so the loop runs again.
        do {
            stream.next_out = reinterpret_cast<Bytef *>(buffer.data());
            stream.avail_out = static_cast<uInt>(buffer.size());
            deflate(&stream, flush);
            out.append(buffer.constData(), buffer.size() - static_cast<qsizetype>(stream.avail_out));
        } while (stream.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&stream);
    return out;
}
} // namespace

QByteArray FaultServer::gzip(const QByteArray &data) { return deflatePieces(data.size(), &data); }

QByteArray FaultServer::gzipZeros(qint64 inflatedSize) { return deflatePieces(inflatedSize, nullptr); }
