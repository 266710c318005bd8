#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// The wire under HttpSender. Qt Network and the dozen libraries it pulls in
// (Kerberos, the proxy resolver) live in a module loaded on the first
// request, so the sign-in window never waits for them. Everything here is
// plain Qt Core, and the deadlines, ceilings, decoding and errors stay with
// HttpSender; the module only moves bytes.
namespace NetworkTransport {

inline constexpr int kInterfaceVersion = 3;
// extern "C" Transport *velmo_network_transport(int interfaceVersion);
inline constexpr char kEntryPoint[] = "velmo_network_transport";

using RawHeaders = QList<std::pair<QByteArray, QByteArray>>;

// One part of a multipart/form-data body, its headers already written.
struct UploadPart {
    QByteArray disposition;
    QByteArray contentType; // empty: none
    QByteArray body;
    QString filePath; // set: the body is streamed from this file
};

struct Call {
    QByteArray method;
    QUrl url;
    RawHeaders headers;
    // Sent as is; an empty body still says "Content-Length: 0".
    std::optional<QByteArray> body;
    std::optional<QList<UploadPart>> multipart;
    // How much of the answer is buffered between reads.
    qint64 readBufferSize = 0;
};

// Called on the thread that started the exchange, from the event loop.
struct Events {
    std::function<void()> readyRead;
    std::function<void()> finished;
    std::function<void(qint64 sent, qint64 total)> uploadProgress;
    std::function<void(qint64 received, qint64 total)> downloadProgress;
};

// How an exchange ended, as far as the line is concerned.
enum class Failure {
    none,
    connection,   // refused, unreachable, proxy: the request never went out
    broken,       // closed or reset after connecting: the request may have gone out
    statusAnswer, // an error status, which is an answer all the same
    content,      // the answer broke off or could not be read
};

class Exchange {
public:
    virtual ~Exchange() = default; // an unfinished exchange is aborted
    virtual bool isFinished() const = 0;
    virtual std::optional<int> status() const = 0;
    virtual QByteArray rawHeader(const QByteArray &name) const = 0;
    virtual RawHeaders rawHeaders() const = 0;
    virtual qint64 bytesAvailable() const = 0;
    virtual QByteArray read(qint64 most) = 0;
    virtual void abort() = 0;
    virtual Failure failure() const = 0;
    virtual QString errorString() const = 0;
};

class Transport {
public:
    virtual ~Transport() = default;
    // Null, with `error` set, when the request cannot be made (a file to
    // upload that cannot be opened).
    virtual std::unique_ptr<Exchange> start(const Call &call, Events events, QString *error) = 0;
    // Returns once everything the line still has to do for exchanges ended
    // so far is done, so none of them leaves anything behind; the line is
    // closed with it (a later start opens a new one). For the application's
    // end, after the last exchange has been ended.
    virtual void windUp() = 0;
};

} // namespace NetworkTransport
