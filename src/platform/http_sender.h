#pragma once

#include "core/utils/json.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

// Header maps keep their order: the header sets are defined in order.
using HttpHeaders = QList<std::pair<QString, QString>>;

std::optional<QString> headerValue(const HttpHeaders &headers, const QString &name);
// The headers as one log-safe text: the Authorization header is left out.
QString redactedHeaders(const HttpHeaders &headers);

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
    // A deadline for the whole exchange; none waits as long as the server takes.
    std::optional<std::chrono::milliseconds> timeout;
    std::function<void(qint64 received, qint64 total)> onDownloadProgress;
    std::function<void(qint64 sent, qint64 total)> onUploadProgress;

    static HttpRequest get(QString url, HttpHeaders headers);
    static HttpRequest withJson(QByteArray method, QString url, HttpHeaders headers, const Json &body);
};

struct HttpResponse {
    int statusCode = 0;
    QByteArray body;
    HttpHeaders headers;

    QString bodyText() const { return QString::fromUtf8(body); }
    bool isSuccess() const { return statusCode >= 200 && statusCode < 300; }
};

// The one place that talks HTTP. Any status is an answer (redirects are not
// followed). A connection failure throws "SocketException: ...", a missed
// deadline "TimeoutException ...", an unusable request "Exception: ...".
class HttpSender {
public:
    static QCoro::Task<HttpResponse> send(HttpRequest request);

    // Sees every answer (any status) with the request it answers, before
    // the caller does: one place that reacts to answers whatever service
    // asked. It must not throw; an empty observer removes it.
    using ResponseObserver = std::function<void(const HttpRequest &, const HttpResponse &)>;
    static void setResponseObserver(ResponseObserver observer);
};
