#include "platform/http_sender.h"

#include "core/exceptions/text_exception.h"
#include "core/utils/logging.h"
#include "platform/clock.h"

#include <QCoreApplication>
#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcoronetworkreply.h>

#include <algorithm>
#include <iterator>
#include <memory>

std::optional<QString> headerValue(const HttpHeaders &headers, const QString &name)
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

QString redactedHeaders(const HttpHeaders &headers)
{
    static const QLatin1String secret[] = {QLatin1String("Authorization"), QLatin1String("Proxy-Authorization"),
                                           QLatin1String("Cookie"), QLatin1String("Set-Cookie")};
    QStringList parts;
    for (const auto &[key, value] : headers) {
        const QString name = key.trimmed();
        const bool hidden = std::any_of(std::begin(secret), std::end(secret), [&name](QLatin1String secretName) {
            return name.compare(secretName, Qt::CaseInsensitive) == 0;
        });
        if (!hidden)
            parts << key + QStringLiteral(": ") + value;
    }
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QString utf8Excerpt(const QByteArray &bytes, qsizetype limit)
{
    if (bytes.size() <= limit)
        return QString::fromUtf8(bytes);
    qsizetype cut = std::max<qsizetype>(limit, 0);
    // Back off continuation bytes (10xxxxxx) so no character is split.
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
        --cut;
    return QString::fromUtf8(bytes.constData(), cut) + QStringLiteral("… (%1 bytes)").arg(bytes.size());
}

MultipartPart MultipartPart::field(QString name, QString value)
{
    MultipartPart part;
    part.name = std::move(name);
    part.value = std::move(value);
    return part;
}

MultipartPart MultipartPart::file(QString name, QString filePath, QString fileName, QString contentType)
{
    MultipartPart part;
    part.name = std::move(name);
    part.filePath = std::move(filePath);
    part.fileName = std::move(fileName);
    part.contentType = std::move(contentType);
    return part;
}

HttpRequest HttpRequest::get(QString url, HttpHeaders headers)
{
    HttpRequest request;
    request.url = std::move(url);
    request.headers = std::move(headers);
    return request;
}

HttpRequest HttpRequest::withJson(QByteArray method, QString url, HttpHeaders headers, const Json &body)
{
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.headers = std::move(headers);
    request.body = dumpJson(body);
    return request;
}

namespace {
HttpSender::ResponseObserver &responseObserver()
{
    static HttpSender::ResponseObserver observer;
    return observer;
}

QNetworkAccessManager *manager()
{
    static QPointer<QNetworkAccessManager> nam;
    if (!nam) {
        nam = new QNetworkAccessManager(QCoreApplication::instance());
        nam->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
    return nam;
}

// Quotes and line breaks would end the header value early.
QByteArray dispositionValue(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    bytes.replace('"', "%22").replace('\r', ' ').replace('\n', ' ');
    return bytes;
}

// Qt reports 4xx/5xx answers as errors too; only a broken connection is one for us.
bool isConnectionFailure(QNetworkReply::NetworkError error)
{
    const int code = static_cast<int>(error);
    return code >= 1 && code <= 199;
}

bool methodCarriesBody(const QByteArray &method)
{
    return method == "POST" || method == "PUT" || method == "PATCH";
}

QString durationText(std::chrono::milliseconds ms)
{
    const qint64 total = ms.count();
    return QStringLiteral("%1:%2:%3.%4")
        .arg(total / 3600000)
        .arg((total / 60000) % 60, 2, 10, QLatin1Char('0'))
        .arg((total / 1000) % 60, 2, 10, QLatin1Char('0'))
        .arg((total % 1000) * 1000, 6, 10, QLatin1Char('0'));
}

QHttpMultiPart *buildMultipart(const QList<MultipartPart> &parts)
{
    auto multipart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    for (const auto &source : parts) {
        QHttpPart part;
        QByteArray disposition = "form-data; name=\"" + dispositionValue(source.name) + '"';
        if (source.isFile()) {
            auto *file = new QFile(source.filePath, multipart.get());
            if (!file->open(QIODevice::ReadOnly))
                throw TextException::withMessage(
                    QStringLiteral("Cannot open file %1: %2").arg(source.filePath, file->errorString()));
            disposition += "; filename=\"" + dispositionValue(source.fileName) + '"';
            part.setRawHeader("Content-Type", source.contentType.isEmpty()
                                                  ? QByteArray("application/octet-stream")
                                                  : source.contentType.toUtf8());
            part.setBodyDevice(file);
        } else {
            part.setBody(source.value.toUtf8());
        }
        part.setRawHeader("Content-Disposition", disposition);
        multipart->append(part);
    }
    return multipart.release();
}
} // namespace

QCoro::Task<HttpResponse> HttpSender::send(HttpRequest request)
{
    const QUrl url = QUrl::fromEncoded(request.url.toUtf8());
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw TextException::withMessage(QStringLiteral("Invalid request address: ") + url.toString(QUrl::RemoveQuery));

    QNetworkRequest networkRequest(url);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Claim lists of similar records compress 50-60 times; Qt's default guard
    // (40 times past 10 MB) would refuse a 10,000-claim list as a bomb. The
    // guard stays for anything that inflates past 1 GB.
    networkRequest.setDecompressedSafetyCheckThreshold(qint64(1) << 30);
    for (const auto &[name, value] : request.headers) {
        // A multipart body states its own content type with the boundary.
        if (request.multipart && name.compare(QLatin1String("Content-Type"), Qt::CaseInsensitive) == 0)
            continue;
        networkRequest.setRawHeader(name.toUtf8(), value.toUtf8());
    }

    QNetworkReply *rawReply = nullptr;
    if (request.multipart) {
        QHttpMultiPart *multipart = buildMultipart(*request.multipart);
        rawReply = manager()->sendCustomRequest(networkRequest, request.method, multipart);
        multipart->setParent(rawReply);
    } else if (request.body) {
        rawReply = manager()->sendCustomRequest(networkRequest, request.method, *request.body);
    } else if (methodCarriesBody(request.method)) {
        // An empty body still says "Content-Length: 0"; some servers refuse a PUT without it.
        rawReply = manager()->sendCustomRequest(networkRequest, request.method, QByteArray());
    } else {
        rawReply = manager()->sendCustomRequest(networkRequest, request.method);
    }
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        rawReply, [](QNetworkReply *r) { r->deleteLater(); });

    if (request.onDownloadProgress)
        QObject::connect(rawReply, &QNetworkReply::downloadProgress, rawReply, request.onDownloadProgress);
    if (request.onUploadProgress)
        QObject::connect(rawReply, &QNetworkReply::uploadProgress, rawReply, request.onUploadProgress);

    // One deadline per request: on the whole exchange for an answer, on
    // silence for a transfer, which may take long but never stalls long.
    const bool transfer = request.multipart || request.bodySink || request.onDownloadProgress
        || request.onUploadProgress;
    const bool onSilence = request.silenceTimeout || (!request.timeout && transfer);
    const std::chrono::milliseconds deadline = request.silenceTimeout ? *request.silenceTimeout
        : request.timeout                                             ? *request.timeout
        : std::max(kShortestDeadline, Clock::interval(transfer ? std::chrono::milliseconds(kTransferSilence)
                                                              : std::chrono::milliseconds(kAnswerDeadline)));

    struct Exchange {
        bool timedOut = false;
        bool sinkFailed = false;
        bool streamed = false;
    };
    auto exchange = std::make_shared<Exchange>();
    auto *timer = new QTimer(rawReply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, rawReply, [rawReply, exchange] {
        exchange->timedOut = true;
        rawReply->abort();
    });
    timer->start(deadline);
    if (onSilence) {
        auto restart = [timer, deadline] { timer->start(deadline); };
        QObject::connect(rawReply, &QNetworkReply::uploadProgress, timer, restart);
        QObject::connect(rawReply, &QNetworkReply::downloadProgress, timer, restart);
    }

    // A 2xx body goes to the sink as it arrives; other answers stay in memory
    // for their message.
    QIODevice *sink = request.bodySink;
    auto drain = [rawReply, sink, exchange] {
        if (!sink || exchange->sinkFailed)
            return;
        const int status = rawReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status < 200 || status > 299)
            return;
        exchange->streamed = true;
        const QByteArray chunk = rawReply->readAll();
        if (!chunk.isEmpty() && sink->write(chunk) != chunk.size()) {
            exchange->sinkFailed = true;
            rawReply->abort();
        }
    };
    if (sink) {
        // Bounded reads of a body that goes to the sink: each turn of the
        // event loop hands it a small piece, however fast the bytes arrive.
        // Other answers are read whole at the end, so their buffer stays open.
        QObject::connect(rawReply, &QNetworkReply::metaDataChanged, rawReply, [rawReply] {
            const int status = rawReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status >= 200 && status <= 299)
                rawReply->setReadBufferSize(kSinkReadBuffer);
        });
        QObject::connect(rawReply, &QNetworkReply::readyRead, rawReply, drain);
    }

    if (!rawReply->isFinished())
        co_await rawReply;

    if (exchange->sinkFailed) {
        qCWarning(lcHttp).noquote() << request.method << url.path() << "could not be written:" << sink->errorString();
        throw TextException::withMessage(QStringLiteral("The download could not be written: ") + sink->errorString());
    }
    if (exchange->timedOut) {
        qCWarning(lcHttp).noquote() << request.method << url.path() << "timed out";
        if (onSilence)
            throw TextException(QStringLiteral("TimeoutException: no data for %1").arg(durationText(deadline)));
        throw TextException(QStringLiteral("TimeoutException after %1: Future not completed").arg(durationText(deadline)));
    }
    const QVariant status = rawReply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || isConnectionFailure(rawReply->error())) {
        qCWarning(lcHttp).noquote() << request.method << url.path() << "failed:" << rawReply->errorString();
        throw TextException::socket(rawReply->errorString() + QStringLiteral(", address = ") + url.host()
                                    + QStringLiteral(", port = ") + QString::number(url.port(scheme == QLatin1String("https") ? 443 : 80)));
    }
    drain();
    if (exchange->sinkFailed)
        throw TextException::withMessage(QStringLiteral("The download could not be written: ") + sink->errorString());

    HttpResponse response;
    response.statusCode = status.toInt();
    response.streamed = exchange->streamed;
    if (!response.streamed)
        response.body = rawReply->readAll();
    for (const auto &[name, value] : rawReply->rawHeaderPairs())
        response.headers.append({QString::fromUtf8(name), QString::fromUtf8(value)});
    qCDebug(lcHttp).noquote() << request.method << url.path() << "->" << response.statusCode;
    if (const ResponseObserver &observer = responseObserver())
        observer(request, response);
    co_return response;
}

void HttpSender::setResponseObserver(ResponseObserver observer) { responseObserver() = std::move(observer); }
