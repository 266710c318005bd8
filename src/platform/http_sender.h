#pragma once

#include "core/utils/json.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

// How much of an answer read into memory is accepted, counted after it is
// inflated. A call whose answers can be larger passes its own.
struct AnswerCeiling {
    // Single records, file lists, write answers, the update feed.
    static constexpr qint64 standard = qint64(8) << 20;
};

// Header maps keep their order: the header sets are defined in order.
using HttpHeaders = QList<std::pair<QString, QString>>;

std::optional<QString> headerValue(const HttpHeaders &headers, const QString &name);
// The headers as one log-safe text: credentials (Authorization,
// Proxy-Authorization, Cookie, Set-Cookie) are left out.
QString redactedHeaders(const HttpHeaders &headers);
// The first `limit` bytes of a body as text, cut at a character boundary, with
// the total size when it was longer. Only the excerpt is ever decoded.
QString utf8Excerpt(const QByteArray &bytes, qsizetype limit = 2000);

// One part of a multipart/form-data body: a text field or a file streamed from disk.
struct MultipartPart {
    QString name;
    QString value;
    QString filePath;
    QString fileName;
    QString contentType;

    static MultipartPart field(QString name, QString value);
    static MultipartPart file(QString name, QString filePath, QString fileName, QString contentType = {});
    bool isFile() const { return !filePath.isEmpty(); }
};

struct HttpRequest {
    QByteArray method = "GET";
    // The full address, query already encoded (see QueryEncoding).
    QString url;
    HttpHeaders headers;
    std::optional<QByteArray> body;
    std::optional<QList<MultipartPart>> multipart;
    // A deadline for the whole exchange, as really waited (scale through
    // Clock::interval). Unset: HttpSender::kAnswerDeadline.
    std::optional<std::chrono::milliseconds> timeout;
    // A deadline on silence instead: no byte sent or received for this long.
    // Unset on a transfer (a multipart body, a body sink or a progress
    // callback): HttpSender::kTransferSilence, so a large file on a slow
    // line still finishes.
    std::optional<std::chrono::milliseconds> silenceTimeout;
    // No deadline at all: the exchange waits as long as the server takes. Only
    // for a write whose repeat would do harm, where the user has a way out.
    bool noDeadline = false;
    // When set, the body of a 2xx answer is written here as it arrives
    // instead of being held in memory; other answers are kept in `body`.
    // While the sink has more than a few MB it has not written yet
    // (bytesToWrite()), reading waits for its bytesWritten().
    QIODevice *bodySink = nullptr;
    // The most bytes of (inflated) body kept in memory: past it the transfer
    // is stopped and the request fails as too large. Not applied to a body
    // that goes to the sink: that one is refused as a bomb (too large) once
    // it passes 64 MB inflated more than 40-fold.
    qint64 answerCeiling = AnswerCeiling::standard;
    std::function<void(qint64 received, qint64 total)> onDownloadProgress;
    std::function<void(qint64 sent, qint64 total)> onUploadProgress;

    static HttpRequest get(QString url, HttpHeaders headers);
    static HttpRequest withJson(QByteArray method, QString url, HttpHeaders headers, const Json &body);
};

struct HttpResponse {
    int statusCode = 0;
    QByteArray body;
    HttpHeaders headers;

    // True when the body went to the request's sink.
    bool streamed = false;

    QString bodyText() const { return QString::fromUtf8(body); }
    QString bodyExcerpt(qsizetype limit = 2000) const { return utf8Excerpt(body, limit); }
    bool isSuccess() const { return statusCode >= 200 && statusCode < 300; }
};

// The one place that talks HTTP. Any status is an answer (redirects are not
// followed). A connection failure throws "SocketException: ..." (kind
// NoConnection when it was refused or unreachable, LineBroken when it broke
// after connecting), a missed deadline "TimeoutException ...", an unusable
// request "Exception: ...", each with its failure kind. Every transfer error
// after the status line fails the request: a body cut short (short of its
// length, an unfinished chunked or compressed body) as Incomplete, a broken
// encoding as UnexpectedAnswer, both with the status; so does an answer past
// its ceiling (TooLarge). Every request has a deadline unless it asks for
// none. A request still out when the application object goes is ended with
// a failure (Cancelled), so no coroutine is left waiting on it.
class HttpSender {
public:
    static constexpr std::chrono::seconds kAnswerDeadline{30};
    static constexpr std::chrono::seconds kTransferSilence{60};
    // A clock scaled down for a test never cuts a default deadline below this.
    static constexpr std::chrono::milliseconds kShortestDeadline{500};
    // How much of an answer is read per turn of the event loop. Small
    // pieces keep each turn short: larger blocks are mapped and unmapped one
    // by one by some allocators, which costs a busy machine much more.
    static constexpr qint64 kSinkReadBuffer = 64 * 1024;

    static QCoro::Task<HttpResponse> send(HttpRequest request);
    // Ends every request still out: each fails with FailureKind::Cancelled
    // ("Exception: The request was ended before its answer came") and its
    // coroutine unwinds now. Done by itself when the application object
    // goes, after which every request fails so at once. How many were ended.
    static int endRunningRequests();
    // How many requests are out now.
    static int runningRequests();
    // Loads the network component now instead of on the first request; a
    // component that cannot be loaded is told to that request.
    static void preloadTransport();
    // Looks for the network component under another file name from now on
    // (empty: the real one), so a test can see it missing.
    static void setTransportFileForTesting(const QString &fileName);

    // Sees every answer (any status) with the request it answers, before
    // the caller does: one place that reacts to answers whatever service
    // asked. It must not throw; an empty observer removes it. Answers the
    // observer it replaces, so a caller can pass answers on and put it back.
    using ResponseObserver = std::function<void(const HttpRequest &, const HttpResponse &)>;
    static ResponseObserver setResponseObserver(ResponseObserver observer);
};
