// Qt Network behind NetworkTransport: built as a module of its own and loaded
// on the first request.
#include "platform/network_transport.h"
#include "platform/module_loader.h"

#include <QCoreApplication>
#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

namespace {

using namespace NetworkTransport;

QPointer<QNetworkAccessManager> &managerSlot()
{
    static QPointer<QNetworkAccessManager> nam;
    return nam;
}

QNetworkAccessManager *manager()
{
    QPointer<QNetworkAccessManager> &nam = managerSlot();
    if (!nam) {
        nam = new QNetworkAccessManager(QCoreApplication::instance());
        nam->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
    return nam;
}

// Qt reports 4xx/5xx answers as errors too; they are answers for us.
bool isStatusError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
        return true;
    default:
        return false;
    }
}

// The line itself failed (refused, closed, reset, proxy), as opposed to an
// answer whose content could not be read.
bool isConnectionError(QNetworkReply::NetworkError error)
{
    const int code = static_cast<int>(error);
    return (code >= 1 && code <= 199) && error != QNetworkReply::ProxyAuthenticationRequiredError;
}

// A line that was up and then went: whatever was written on it may have
// reached the server. Refused, unreachable and handshake failures never
// carried the request.
bool isBrokenLine(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::TimeoutError:
        return true;
    default:
        return false;
    }
}

QHttpMultiPart *buildMultipart(const QList<UploadPart> &parts, QString *error)
{
    auto multipart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    for (const UploadPart &source : parts) {
        QHttpPart part;
        if (!source.filePath.isEmpty()) {
            auto *file = new QFile(source.filePath, multipart.get());
            if (!file->open(QIODevice::ReadOnly)) {
                *error = QStringLiteral("Cannot open file %1: %2").arg(source.filePath, file->errorString());
                return nullptr;
            }
            part.setBodyDevice(file);
        } else {
            part.setBody(source.body);
        }
        if (!source.contentType.isEmpty())
            part.setRawHeader("Content-Type", source.contentType);
        part.setRawHeader("Content-Disposition", source.disposition);
        multipart->append(part);
    }
    return multipart.release();
}

class ReplyExchange : public Exchange {
public:
    ReplyExchange(QNetworkReply *reply, Events events)
        : m_reply(reply)
    {
        if (events.readyRead)
            m_connections << QObject::connect(reply, &QNetworkReply::readyRead, reply, std::move(events.readyRead));
        if (events.uploadProgress)
            m_connections << QObject::connect(reply, &QNetworkReply::uploadProgress, reply,
                                              std::move(events.uploadProgress));
        if (events.downloadProgress)
            m_connections << QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                                              std::move(events.downloadProgress));
        if (events.finished)
            m_connections << QObject::connect(reply, &QNetworkReply::finished, reply, std::move(events.finished));
    }

    ~ReplyExchange() override
    {
        // Nothing more reaches the caller, who is gone. Only our own
        // connections go: Qt's own, to the manager and the HTTP thread, must
        // stay for the reply to be wound up.
        for (const QMetaObject::Connection &connection : std::as_const(m_connections))
            QObject::disconnect(connection);
        if (!m_reply)
            return;
        if (!m_reply->isFinished())
            m_reply->abort();
        m_reply->deleteLater();
    }

    bool isFinished() const override { return !m_reply || m_reply->isFinished(); }

    std::optional<int> status() const override
    {
        const QVariant value = m_reply ? m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute) : QVariant();
        if (!value.isValid())
            return std::nullopt;
        return value.toInt();
    }

    QByteArray rawHeader(const QByteArray &name) const override
    {
        return m_reply ? m_reply->rawHeader(name) : QByteArray();
    }

    RawHeaders rawHeaders() const override
    {
        RawHeaders headers;
        if (m_reply) {
            for (const auto &[name, value] : m_reply->rawHeaderPairs())
                headers.append({name, value});
        }
        return headers;
    }

    qint64 bytesAvailable() const override { return m_reply ? m_reply->bytesAvailable() : 0; }
    QByteArray read(qint64 most) override { return m_reply ? m_reply->read(most) : QByteArray(); }

    void abort() override
    {
        if (m_reply)
            m_reply->abort();
    }

    Failure failure() const override
    {
        if (!m_reply)
            return Failure::connection;
        const QNetworkReply::NetworkError error = m_reply->error();
        if (error == QNetworkReply::NoError)
            return Failure::none;
        if (isBrokenLine(error))
            return Failure::broken;
        if (isConnectionError(error))
            return Failure::connection;
        const std::optional<int> code = status();
        if (code && *code >= 400 && isStatusError(error))
            return Failure::statusAnswer;
        return Failure::content;
    }

    QString errorString() const override
    {
        return m_reply ? m_reply->errorString() : QStringLiteral("The request was cancelled");
    }

private:
    QPointer<QNetworkReply> m_reply;
    QList<QMetaObject::Connection> m_connections;
};

class QtTransport : public Transport {
public:
    std::unique_ptr<Exchange> start(const Call &call, Events events, QString *error) override
    {
        QNetworkRequest request(call.url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        for (const auto &[name, value] : call.headers)
            request.setRawHeader(name, value);

        QNetworkReply *reply = nullptr;
        if (call.multipart) {
            QString problem;
            QHttpMultiPart *multipart = buildMultipart(*call.multipart, &problem);
            if (!multipart) {
                if (error)
                    *error = problem;
                return nullptr;
            }
            reply = manager()->sendCustomRequest(request, call.method, multipart);
            multipart->setParent(reply);
        } else if (call.body) {
            reply = manager()->sendCustomRequest(request, call.method, *call.body);
        } else {
            reply = manager()->sendCustomRequest(request, call.method);
        }
        if (call.readBufferSize > 0)
            reply->setReadBufferSize(call.readBufferSize);
        return std::make_unique<ReplyExchange>(reply, std::move(events));
    }

    void windUp() override
    {
        // Qt's network thread tidies up after itself with events: an abort
        // and a finished request each delete their objects on that thread
        // through queued calls, and when the thread stops it deletes what is
        // left the same way. Once the application object starts going, Qt
        // delivers no events on any thread, and the manager, a child of the
        // application, would only go after that: whatever its thread had
        // not tidied by then would stay for good. Deleting it here, while
        // the application is whole, stops that thread and waits for it, and
        // the thread deletes everything of its own on the way out.
        delete managerSlot().data();
    }
};

} // namespace

extern "C" Q_DECL_EXPORT Transport *velmo_network_transport(int interfaceVersion)
{
    return ModuleLoader::entryAnswer<QtTransport>(interfaceVersion, kInterfaceVersion);
}
