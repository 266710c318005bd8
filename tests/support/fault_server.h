#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpServer;

// A raw HTTP server on 127.0.0.1, in the test's own event loop, for answers a
// well-behaved server never sends: each connection gets `answer` byte for
// byte once its request has arrived, then the connection is closed.
class FaultServer : public QObject {
public:
    FaultServer();
    ~FaultServer() override;

    QString baseUrl() const;
    // The whole answer: status line, headers, blank line and body as given.
    void answerWith(QByteArray answer);
    int requestCount() const { return m_requests; }

    // A status line and headers with the body after them (its length not
    // stated unless `headers` states it).
    static QByteArray rawAnswer(const QByteArray &statusLine, const QList<QByteArray> &headers, const QByteArray &body);
    static QByteArray gzip(const QByteArray &data);
    // A gzip stream of `inflatedSize` zero bytes, made piece by piece (a
    // gigabyte is about a megabyte compressed; nothing that large is held).
    static QByteArray gzipZeros(qint64 inflatedSize);

private:
    QTcpServer *m_server;
    QByteArray m_answer;
    int m_requests = 0;
};
