#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QTcpServer;

// A raw HTTP server on 127.0.0.1, in the test's own event loop, for answers a
// well-behaved server never sends: each connection gets `answer` byte for
// byte once its request has arrived, then the connection is closed.
class FaultServer : public QObject {
public:
    // The body after `sent` bytes of it, one piece at a time; an empty piece
    // ends it (and the connection).
    using BodyPieces = std::function<QByteArray(qint64 sent)>;

    FaultServer();
    ~FaultServer() override;

    QString baseUrl() const;
    // The whole answer: status line, headers, blank line and body as given.
    void answerWith(QByteArray answer);
    // The head (status line, headers, blank line), then the body made piece
    // by piece as the line takes it: a body of any size, never held whole.
    void answerWith(QByteArray head, BodyPieces body);
    int requestCount() const { return m_requests; }
    // The last request's target (path and query), as sent.
    QByteArray lastTarget() const { return m_lastTarget; }

    // A status line and headers with the body after them (its length not
    // stated unless `headers` states it).
    static QByteArray rawAnswer(const QByteArray &statusLine, const QList<QByteArray> &headers, const QByteArray &body);
    // A 200 that states the length of `whole` and sends half of it.
    static QByteArray cutAtHalf(const QByteArray &contentType, const QByteArray &whole);
    static QByteArray gzip(const QByteArray &data);
    // A gzip stream of `inflatedSize` zero bytes, made piece by piece (a
    // gigabyte is about a megabyte compressed; nothing that large is held).
    static QByteArray gzipZeros(qint64 inflatedSize);
    // `piece` again and again, `total` bytes in all.
    static BodyPieces repeated(QByteArray piece, qint64 total);

private:
    QTcpServer *m_server;
    QByteArray m_answer;
    BodyPieces m_body;
    QByteArray m_lastTarget;
    int m_requests = 0;
};
