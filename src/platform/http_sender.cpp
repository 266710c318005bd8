#include "platform/http_sender.h"

#include "core/exceptions/text_exception.h"
#include "core/utils/logging.h"
#include "platform/answer_body.h"
#include "platform/clock.h"
#include "platform/gzip_inflater.h"
#include "platform/module_loader.h"
#include "platform/network_transport.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <coroutine>
#include <iterator>
#include <map>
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

ModuleLoader::Module<NetworkTransport::Transport> &transportModule()
{
    static ModuleLoader::Module<NetworkTransport::Transport> module(
        QStringLiteral(VELMO_NETWORK_TRANSPORT_FILE), QStringLiteral(VELMO_NETWORK_TRANSPORT_BUILD_DIR),
        NetworkTransport::kEntryPoint, NetworkTransport::kInterfaceVersion, lcHttp);
    return module;
}

NetworkTransport::Transport &transport() { return transportModule().require(QStringLiteral("network component")); }

// Quotes and line breaks would end the header value early.
QByteArray dispositionValue(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    bytes.replace('"', "%22").replace('\r', ' ').replace('\n', ' ');
    return bytes;
}

// A body that goes to disk may be large; past this, a compression ratio
// that no real download has marks it as a bomb. What is downloaded to disk
// (an archive, a case file) is compressed already and inflates little.
constexpr qint64 kSinkBombFloor = qint64(64) << 20;
constexpr qint64 kSinkBombRatio = 40;
// How far the disk may fall behind the line before reading pauses: past
// this the answer waits in the connection, not in memory.
constexpr qint64 kSinkBacklog = qint64(4) << 20;

// Both carry the answer's status: a 2xx cut at its ceiling may have been
// carried out all the same.
TextException bombRefused(int status)
{
    return TextException::withMessage(
        FailureKind::TooLarge,
        QStringLiteral("The server's answer was refused: it inflates more than %1-fold once past %2 MB, which no "
                       "real file does.")
            .arg(kSinkBombRatio)
            .arg(kSinkBombFloor >> 20),
        status);
}

TextException tooLarge(qint64 ceiling, int status)
{
    const QString size = QString::number(static_cast<double>(ceiling) / (1024.0 * 1024.0), 'g', 4);
    return TextException::withMessage(FailureKind::TooLarge,
                                      QStringLiteral("The server's answer is larger than ") + size
                                          + QStringLiteral(" MB, more than this request accepts."),
                                      status);
}

TextException ended()
{
    return TextException::withMessage(FailureKind::Cancelled,
                                      QStringLiteral("The request was ended before its answer came"));
}

// The exchanges still out, each with how to end it. A coroutine waits on
// each; one left waiting when the application goes would never unwind.
struct RunningExchanges {
    std::map<quint64, std::function<void()>> ends;
    quint64 last = 0;
    // The application object these are ended for when it goes; after that
    // nothing more is sent.
    QCoreApplication *application = nullptr;
    bool closed = false;
};

RunningExchanges &runningExchanges()
{
    static RunningExchanges running;
    return running;
}

void endAtApplicationEnd()
{
    runningExchanges().closed = true;
    HttpSender::endRunningRequests();
    // What the line still had to do is done before it goes: for the
    // exchanges just ended, and for one that finished as the application
    // went, whose tidying may still wait on the network's thread. (Only a
    // request registers this, so the component is loaded.)
    try {
        transport().windUp();
    } catch (const std::exception &) {
        // No network component: nothing of it to wind up.
    }
}

// An answer whose status line came and whose body did not come whole.
TextException incomplete(int status, const QString &detail)
{
    return TextException::withMessage(FailureKind::Incomplete,
                                      QStringLiteral("The server's answer broke off before it was complete (") + detail
                                          + QLatin1Char(')'),
                                      status);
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

QList<NetworkTransport::UploadPart> uploadParts(const QList<MultipartPart> &parts)
{
    QList<NetworkTransport::UploadPart> upload;
    for (const MultipartPart &source : parts) {
        NetworkTransport::UploadPart part;
        part.disposition = "form-data; name=\"" + dispositionValue(source.name) + '"';
        if (source.isFile()) {
            part.disposition += "; filename=\"" + dispositionValue(source.fileName) + '"';
            part.contentType = source.contentType.isEmpty() ? QByteArray("application/octet-stream")
                                                            : source.contentType.toUtf8();
            part.filePath = source.filePath;
        } else {
            part.body = source.value.toUtf8();
        }
        upload.append(std::move(part));
    }
    return upload;
}

// Resumes the sending coroutine once its exchange has finished.
struct Finish {
    bool done = false;
    std::coroutine_handle<> waiting;

    void signal()
    {
        done = true;
        if (auto handle = std::exchange(waiting, {}))
            handle.resume();
    }
};

struct FinishAwaiter {
    Finish *finish;
    bool await_ready() const noexcept { return finish->done; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { finish->waiting = handle; }
    void await_resume() const noexcept {}
};

} // namespace

void HttpSender::preloadTransport()
{
    try {
        transport();
    } catch (const std::exception &) {
        // Told to the first request that needs it.
    }
}

QCoro::Task<HttpResponse> HttpSender::send(HttpRequest request)
{
    RunningExchanges &running = runningExchanges();
    if (running.closed && QCoreApplication::instance() == running.application)
        throw ended();
    const QUrl url = QUrl::fromEncoded(request.url.toUtf8());
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw TextException::withMessage(FailureKind::BadAddress,
                                         QStringLiteral("Invalid request address: ") + url.toString(QUrl::RemoveQuery));

    NetworkTransport::Call call;
    call.method = request.method;
    call.url = url;
    const qint64 ceiling = std::max<qint64>(request.answerCeiling, 0);
    bool acceptsEncoding = false;
    for (const auto &[name, value] : request.headers) {
        // A multipart body states its own content type with the boundary.
        if (request.multipart && name.compare(QLatin1String("Content-Type"), Qt::CaseInsensitive) == 0)
            continue;
        acceptsEncoding = acceptsEncoding || name.compare(QLatin1String("Accept-Encoding"), Qt::CaseInsensitive) == 0;
        call.headers.append({name.toUtf8(), value.toUtf8()});
    }
    // Asking for compression ourselves turns Qt's own decoding off: it takes
    // a compressed body cut short as the whole answer, and inflates all of
    // a bomb before anyone can refuse it. The body is inflated as it is read.
    if (!acceptsEncoding)
        call.headers.append({QByteArray("Accept-Encoding"), QByteArray("gzip, deflate")});
    if (request.multipart)
        call.multipart = uploadParts(*request.multipart);
    else if (request.body)
        call.body = *request.body;
    else if (methodCarriesBody(request.method))
        // An empty body still says "Content-Length: 0"; some servers refuse a PUT without it.
        call.body = QByteArray();
    call.readBufferSize = kSinkReadBuffer;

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
        bool cancelled = false;
        bool sinkFailed = false;
        bool streamed = false;
        bool tooLarge = false;
        bool damaged = false;
        bool started = false;
        // Reading paused until the sink has written what it holds.
        bool waitingForDisk = false;
        qint64 received = 0;
        // A body kept in memory; large ones are inflated and gathered on a worker.
        std::unique_ptr<AnswerBody> memory;
        // A body streamed to the sink, inflated here as it is written.
        std::unique_ptr<GzipInflater> inflater;
        std::unique_ptr<NetworkTransport::Exchange> line;
        Finish finish;
    };
    auto exchange = std::make_shared<Exchange>();
    Exchange *ex = exchange.get();
    // Deleted later: the deadline's own abort can finish the exchange, and so
    // end this coroutine, while the timer is still signalling. Not once the
    // application is going: no event loop would delete it then.
    const std::unique_ptr<QTimer, void (*)(QTimer *)> timer(new QTimer, [](QTimer *t) {
        t->stop();
        if (runningExchanges().closed)
            delete t;
        else
            t->deleteLater();
    });
    timer->setSingleShot(true);
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [ex] {
        ex->timedOut = true;
        if (ex->line)
            ex->line->abort();
    });
    QTimer *clock = timer.get();
    const bool timed = !request.noDeadline;
    auto restart = [clock, deadline, onSilence, timed] {
        if (onSilence && timed)
            clock->start(deadline);
    };

    // The body is read as it arrives, a bounded piece per turn of the event
    // loop, and inflated when it came compressed: a 2xx body into the sink
    // when there is one (here), anything else into memory up to the ceiling
    // (on a worker once it is large, see AnswerBody). A bomb is stopped as it
    // inflates, not after.
    QIODevice *sink = request.bodySink;
    auto take = [ex, sink](const QByteArray &piece) {
        // On disk a large body is fine; one that inflates more than
        // forty-fold past the floor is not a download.
        if (ex->inflater && ex->inflater->inflatedSize() > kSinkBombFloor
            && ex->inflater->inflatedSize() > ex->received * kSinkBombRatio) {
            ex->tooLarge = true;
            return false;
        }
        if (sink->write(piece) != piece.size()) {
            ex->sinkFailed = true;
            return false;
        }
        return true;
    };
    // What a worker found wrong with the body kept in memory, as this
    // exchange's own flags.
    auto noteRefusal = [ex] {
        if (!ex->memory)
            return;
        const AnswerBody::Refusal refusal = ex->memory->refusal();
        ex->tooLarge = ex->tooLarge || refusal == AnswerBody::Refusal::tooLarge;
        ex->damaged = ex->damaged || refusal == AnswerBody::Refusal::damaged;
    };
    // `whole`: the exchange has ended and what is left is taken, however far
    // the disk is behind.
    auto drain = [sink, ex, take, ceiling, noteRefusal](bool whole) {
        NetworkTransport::Exchange *line = ex->line.get();
        if (!line || ex->sinkFailed || ex->tooLarge || ex->damaged)
            return;
        if (!ex->started) {
            ex->started = true;
            const int status = line->status().value_or(0);
            ex->streamed = sink && status >= 200 && status <= 299;
            const QByteArray encoding = line->rawHeader("Content-Encoding").trimmed().toLower();
            const bool compressed = encoding == "gzip" || encoding == "x-gzip" || encoding == "deflate";
            if (!compressed && !encoding.isEmpty() && encoding != "identity") {
                ex->damaged = true;
                line->abort();
                return;
            }
            if (!ex->streamed) {
                bool announced = false;
                const qint64 length = line->rawHeader("Content-Length").trimmed().toLongLong(&announced);
                ex->memory = std::make_unique<AnswerBody>(compressed, ceiling, announced ? length : -1);
            } else if (compressed) {
                ex->inflater = std::make_unique<GzipInflater>(take);
            }
        }
        // The disk catches up first; its bytesWritten() resumes reading.
        ex->waitingForDisk = ex->streamed && !whole && sink->bytesToWrite() > kSinkBacklog;
        if (ex->waitingForDisk)
            return;
        const QByteArray chunk = line->read(std::max<qint64>(line->bytesAvailable(), 0));
        if (chunk.isEmpty())
            return;
        ex->received += chunk.size();
        const bool taken = ex->memory ? ex->memory->feed(chunk)
                           : ex->inflater ? ex->inflater->feed(chunk)
                                          : take(chunk);
        if (!taken) {
            noteRefusal();
            if (!ex->sinkFailed && !ex->tooLarge)
                ex->damaged = true;
            line->abort();
        }
    };

    NetworkTransport::Events events;
    events.readyRead = [drain] { drain(false); };
    events.finished = [ex] { ex->finish.signal(); };
    events.uploadProgress = [restart, progress = request.onUploadProgress](qint64 sent, qint64 total) {
        if (progress)
            progress(sent, total);
        restart();
    };
    events.downloadProgress = [restart, progress = request.onDownloadProgress](qint64 received, qint64 total) {
        if (progress)
            progress(received, total);
        restart();
    };
    // Ended with the application object, before its network manager goes.
    if (QCoreApplication *application = QCoreApplication::instance(); application != running.application) {
        running.application = application;
        running.closed = false;
        if (application)
            qAddPostRoutine(endAtApplicationEnd);
    }
    QString refused;
    ex->line = transport().start(call, std::move(events), &refused);
    if (!ex->line)
        throw TextException::withMessage(refused);
    NetworkTransport::Exchange *line = ex->line.get();
    // Held by the registry while it ends the exchange: the abort may finish
    // this coroutine, and the exchange with it, before the end returns.
    const quint64 registration = ++running.last;
    running.ends.emplace(registration, [exchange] {
        exchange->cancelled = true;
        if (exchange->line)
            exchange->line->abort();
        exchange->finish.signal();
    });
    const auto unregister = qScopeGuard([registration] { runningExchanges().ends.erase(registration); });
    if (timed)
        timer->start(deadline);
    QMetaObject::Connection caughtUp;
    if (sink) {
        // The disk's progress counts as activity, and lets a paused read go on.
        caughtUp = QObject::connect(sink, &QIODevice::bytesWritten, clock, [ex, drain, restart] {
            restart();
            if (ex->waitingForDisk)
                drain(false);
        });
    }
    // Also when this request is dropped unfinished: nothing reaches its state after.
    const auto unhook = qScopeGuard([&caughtUp] { QObject::disconnect(caughtUp); });

    if (!line->isFinished()) {
        FinishAwaiter finished{&ex->finish};
        co_await finished;
    }
    timer->stop();
    noteRefusal();

    const QString where = QString::fromLatin1(request.method) + QLatin1Char(' ') + url.path();
    if (exchange->cancelled) {
        qCInfo(lcHttp).noquote() << where << "ended before its answer came";
        throw ended();
    }
    if (exchange->sinkFailed) {
        qCWarning(lcHttp).noquote() << where << "could not be written:" << sink->errorString();
        throw TextException::withMessage(QStringLiteral("The download could not be written: ") + sink->errorString());
    }
    if (exchange->timedOut) {
        qCWarning(lcHttp).noquote() << where << "timed out";
        if (onSilence)
            throw TextException::timeout(QStringLiteral("no data for %1").arg(durationText(deadline)));
        throw TextException(FailureKind::TimeOut,
                            QStringLiteral("TimeoutException after %1: Future not completed").arg(durationText(deadline)));
    }
    if (exchange->tooLarge) {
        if (exchange->streamed) {
            qCWarning(lcHttp).noquote() << where << "answer refused: inflates like a bomb";
            throw bombRefused(line->status().value_or(0));
        }
        qCWarning(lcHttp).noquote() << where << "answer refused: larger than" << ceiling << "bytes";
        throw tooLarge(ceiling, line->status().value_or(0));
    }
    if (exchange->damaged) {
        qCWarning(lcHttp).noquote() << where << "answer broken off: damaged compressed body";
        throw TextException::withMessage(FailureKind::UnexpectedAnswer,
                                         QStringLiteral("The server's answer arrived incomplete or damaged (the compressed data is corrupt)"),
                                         line->status().value_or(0));
    }
    const std::optional<int> status = line->status();
    const NetworkTransport::Failure failure = line->failure();
    const bool lineFailed =
        failure == NetworkTransport::Failure::connection || failure == NetworkTransport::Failure::broken;
    // The answer began and the line went before it was whole: a body cut
    // short of its length, an unfinished chunked body.
    if (status && lineFailed) {
        qCWarning(lcHttp).noquote() << where << "answer broken off after HTTP" << *status << ":" << line->errorString();
        throw incomplete(*status, line->errorString());
    }
    if (!status || lineFailed) {
        qCWarning(lcHttp).noquote() << where << "failed:" << line->errorString();
        TextException lost = TextException::socket(
            line->errorString() + QStringLiteral(", address = ") + url.host() + QStringLiteral(", port = ")
            + QString::number(url.port(scheme == QLatin1String("https") ? 443 : 80)));
        // Refused or unreachable never carried the request; a line that
        // broke after connecting may have.
        if (failure != NetworkTransport::Failure::connection)
            lost.setFailure(FailureKind::LineBroken);
        throw lost;
    }
    // After the status line: a broken encoding, a length that does not match,
    // any content error that is not the status itself. Nothing of it is kept.
    if (failure == NetworkTransport::Failure::content) {
        qCWarning(lcHttp).noquote() << where << "answer broken off:" << line->errorString();
        throw TextException::withMessage(FailureKind::UnexpectedAnswer,
                                         QStringLiteral("The server's answer arrived incomplete or damaged (")
                                             + line->errorString() + QLatin1Char(')'),
                                         *status);
    }
    drain(true);
    if (exchange->memory) {
        // A large body may still be inflating on a worker: its verdict
        // comes once it has taken every piece.
        QFuture<void> gathered = exchange->memory->end();
        if (!gathered.isFinished()) {
            // Waited through the exchange's own finish, so that ending the
            // running requests unwinds this one here too.
            ex->finish.done = false;
            gathered.then(clock, [exchange] { exchange->finish.signal(); });
            FinishAwaiter inflated{&ex->finish};
            co_await inflated;
            if (exchange->cancelled) {
                qCInfo(lcHttp).noquote() << where << "ended while its answer was read";
                throw ended();
            }
        }
        noteRefusal();
    }
    if (exchange->sinkFailed)
        throw TextException::withMessage(QStringLiteral("The download could not be written: ") + sink->errorString());
    if (exchange->tooLarge)
        throw exchange->streamed ? bombRefused(*status) : tooLarge(ceiling, *status);
    if (exchange->damaged) {
        qCWarning(lcHttp).noquote() << where << "answer broken off: damaged compressed body";
        throw TextException::withMessage(FailureKind::UnexpectedAnswer,
                                         QStringLiteral("The server's answer arrived incomplete or damaged (the compressed data is corrupt)"),
                                         *status);
    }
    // A compressed body that stops before its end was cut short, whatever
    // its length header said.
    const bool compressed = exchange->inflater || (exchange->memory && exchange->memory->isCompressed());
    const bool ended = exchange->inflater ? exchange->inflater->isComplete()
                                          : exchange->memory && exchange->memory->isComplete();
    if (compressed && exchange->received > 0 && !ended) {
        qCWarning(lcHttp).noquote() << where << "answer broken off: the compressed body ends early";
        throw incomplete(*status, QStringLiteral("the compressed data ends early"));
    }

    HttpResponse response;
    response.statusCode = *status;
    response.streamed = exchange->streamed;
    if (!response.streamed && exchange->memory)
        response.body = exchange->memory->takeBody();
    for (const auto &[name, value] : line->rawHeaders())
        response.headers.append({QString::fromUtf8(name), QString::fromUtf8(value)});
    qCDebug(lcHttp).noquote() << request.method << url.path() << "->" << response.statusCode;
    if (const ResponseObserver &observer = responseObserver())
        observer(request, response);
    co_return response;
}

int HttpSender::endRunningRequests()
{
    // Each end resumes its coroutine at once, which may end or start other
    // requests: they are taken one at a time, as far as they were out when
    // this began.
    RunningExchanges &running = runningExchanges();
    const quint64 newest = running.last;
    int count = 0;
    while (!running.ends.empty() && running.ends.begin()->first <= newest) {
        const std::function<void()> end = std::move(running.ends.begin()->second);
        running.ends.erase(running.ends.begin());
        end();
        ++count;
    }
    if (count > 0)
        qCInfo(lcHttp).noquote() << QStringLiteral("%1 request(s) still out ended").arg(count);
    return count;
}

int HttpSender::runningRequests() { return static_cast<int>(runningExchanges().ends.size()); }

void HttpSender::setTransportFileForTesting(const QString &fileName)
{
    transportModule().setFileNameForTesting(fileName);
}

HttpSender::ResponseObserver HttpSender::setResponseObserver(ResponseObserver observer)
{
    return std::exchange(responseObserver(), std::move(observer));
}
