/*
 * Serves scripted HTTP replies from a loopback cpp-httplib server on its own thread and records
 * every request it receives. Tests script replies per method and path with on (standing) or queue
 * (one-shot, first in, first out), then inspect the log. Handlers run on server threads, so the
 * log, scripts, gates and flags share one mutex, and one condition variable serves every held,
 * silent, delayed or chunked wait. The destructor raises the stopping flag and wakes those waits.
 */
#include "support/fake_backend.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QUrlQuery>

std::optional<QString> FakeBackend::Request::header(const QString &name) const
{
    // Names compare case-insensitively; when a name repeats, the first match wins.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

std::optional<QString> FakeBackend::Request::queryValue(const QString &name) const
{
    QString query = rawQuery;
    // QUrlQuery does not read '+' as a space, so it is replaced first: q=a+b yields "a b", while
    // an encoded %2B still decodes to '+'.
    query.replace(QLatin1Char('+'), QLatin1Char(' '));
    const QUrlQuery parsed(query);
    if (!parsed.hasQueryItem(name))
        return std::nullopt;
    return parsed.queryItemValue(name, QUrl::FullyDecoded);
}

FakeBackend::Response FakeBackend::Response::json(int status, QByteArray body)
{
    Response response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

FakeBackend::Response FakeBackend::Response::silence()
{
    Response response;
    response.silent = true;
    return response;
}

FakeBackend::Response FakeBackend::Response::heldJson(int status, QByteArray body)
{
    Response response = json(status, std::move(body));
    response.held = true;
    return response;
}

// A gated reply waits only for release(gate) with the same name, not for release().
FakeBackend::Response FakeBackend::Response::heldUntil(QString gate, int status, QByteArray body)
{
    Response response = heldJson(status, std::move(body));
    response.gate = std::move(gate);
    return response;
}

FakeBackend::FakeBackend()
    : m_server(std::make_unique<httplib::Server>())
{
    auto handler = [this](const httplib::Request &req, httplib::Response &res) {
        Request recorded;
        recorded.method = QString::fromStdString(req.method);
        recorded.path = QString::fromStdString(req.path);
        const std::string &target = req.target;
        const auto q = target.find('?');
        // The raw query is taken undecoded from after the first '?', and is empty when there is
        // none.
        recorded.rawQuery = q == std::string::npos ? QString() : QString::fromStdString(target.substr(q + 1));
        for (const auto &[key, value] : req.headers)
            recorded.headers.append({QString::fromStdString(key), QString::fromStdString(value)});
        recorded.body = QByteArray::fromStdString(req.body);
        for (const auto &[key, file] : req.files) {
            recorded.parts.append({QString::fromStdString(file.name), QString::fromStdString(file.filename),
                                   QString::fromStdString(file.content_type),
                                   QByteArray::fromStdString(file.content)});
        }
        {
            // Requests are logged before a reply is chosen or held, so requestCount sees requests
            // that are still waiting.
            std::lock_guard lock(m_mutex);
            m_requests.append(recorded);
        }
        const Response response = responseFor(recorded.method, recorded.path);
        if (response.held) {
            std::unique_lock lock(m_mutex);
            m_stopped.wait(lock, [this, &response] {
                // An empty gate waits on the shared released flag and a named one on its own
                // entry, so a gate opened earlier lets the request straight through. Stopping ends
                // the wait with no reply.
                return m_stopping || (response.gate.isEmpty() ? m_released : m_openGates.contains(response.gate));
            });
            if (m_stopping)
                return;
        }
        if (response.silent) {
            std::unique_lock lock(m_mutex);
            m_stopped.wait(lock, [this] { return m_stopping; });
            return;
        }
        if (response.delay.count() > 0) {
            std::unique_lock lock(m_mutex);
            // The delay ends early if the backend stops; the reply is still written afterwards.
            m_stopped.wait_for(lock, response.delay, [this] { return m_stopping; });
        }
        res.status = response.status;
        for (const auto &[name, value] : response.headers)
            res.set_header(name.toStdString(), value.toStdString());
        if (response.chunkDelay.count() > 0) {
            const std::string body = response.body.toStdString();
            // The body is copied into the provider because response dies when the handler returns.
            // For a 10-byte body in 3 chunks, piece is 10/3+1 = 4, giving writes of 4, 4 and 2;
            // the max calls guard against zero chunks.
            const std::size_t piece = std::max<std::size_t>(1, body.size() / std::max(1, response.chunks) + 1);
            const auto delay = response.chunkDelay;
            res.set_chunked_content_provider(
                response.contentType.toStdString(), [this, body, piece, delay](std::size_t offset, httplib::DataSink &sink) {
                    {
                        std::unique_lock lock(m_mutex);
                        // Every call, including the last one that signals done, first waits
                        // chunkDelay; returning false on stop aborts the transfer.
                        if (m_stopped.wait_for(lock, delay, [this] { return m_stopping; }))
                            return false;
                    }
                    if (offset >= body.size()) {
                        sink.done();
                        return true;
                    }
                    const std::size_t length = std::min(piece, body.size() - offset);
                    return sink.write(body.data() + offset, length);
                });
            return;
        }
        res.set_content(response.body.toStdString(), response.contentType.toStdString());
    };
    // The regex .* sends every path of all five methods to one handler, so unscripted paths reach
    // the 404 fallback.
    for (const char *pattern : {".*"}) {
        m_server->Get(pattern, handler);
        m_server->Post(pattern, handler);
        m_server->Put(pattern, handler);
        m_server->Delete(pattern, handler);
        m_server->Patch(pattern, handler);
    }
    // One request per connection: idle keep-alive connections would hold up stop().
    m_server->set_keep_alive_max_count(1);
    // Binds a free loopback port and listens on a worker thread; the loop below waits until it is
    // serving, so baseUrl works once construction returns.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeBackend::~FakeBackend()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock and notified before stop(), so waiting handlers return instead of
        // blocking shutdown and the join.
        m_stopping = true;
    }
    m_stopped.notify_all();
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

QString FakeBackend::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

void FakeBackend::on(const QString &method, const QString &path, Response response)
{
    std::lock_guard lock(m_mutex);
    m_standing[method + QLatin1Char(' ') + path] = std::move(response);
}

void FakeBackend::onJson(const QString &method, const QString &path, int status, const QByteArray &body)
{
    on(method, path, Response::json(status, body));
}

void FakeBackend::queue(const QString &method, const QString &path, Response response)
{
    std::lock_guard lock(m_mutex);
    m_queued[method + QLatin1Char(' ') + path].push_back(std::move(response));
}

// Queued replies are used before the standing one. Queue A, queue B, then on C: requests get A,
// then B, then C every time after that.
FakeBackend::Response FakeBackend::responseFor(const QString &method, const QString &path)
{
    std::lock_guard lock(m_mutex);
    const QString key = method + QLatin1Char(' ') + path;
    auto queued = m_queued.find(key);
    if (queued != m_queued.end() && !queued->second.empty()) {
        Response response = queued->second.front();
        queued->second.pop_front();
        return response;
    }
    const auto standing = m_standing.find(key);
    if (standing != m_standing.end())
        return standing->second;
    return Response::json(404, R"({"error":"not scripted"})");
}

QList<FakeBackend::Request> FakeBackend::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

QList<FakeBackend::Request> FakeBackend::requestsTo(const QString &method, const QString &path) const
{
    QList<Request> matching;
    // Filters a copy taken under the lock; the path must match exactly, and the query is not part
    // of it.
    for (const auto &request : requests()) {
        if (request.method == method && request.path == path)
            matching.append(request);
    }
    return matching;
}

FakeBackend::Request FakeBackend::lastRequest() const
{
    std::lock_guard lock(m_mutex);
    return m_requests.isEmpty() ? Request{} : m_requests.last();
}

int FakeBackend::requestCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_requests.size());
}

void FakeBackend::clearRequests()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

void FakeBackend::release(const QString &gate)
{
    {
        std::lock_guard lock(m_mutex);
        m_openGates.insert(gate);
    }
    m_stopped.notify_all();
}

void FakeBackend::release()
{
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
    }
    m_stopped.notify_all();
}

bool FakeBackend::waitForRequests(int count, int timeoutMs) const
{
    // Pumps the Qt event loop while polling the count; returns false if fewer than count requests
    // arrive within timeoutMs.
    return QTest::qWaitFor([&] { return requestCount() >= count; }, timeoutMs);
}
