#pragma once

#include "support/wait_bound.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

// A real HTTP server on 127.0.0.1 in a thread of the test process. It answers
// scripted responses per method and path and records every request.
class FakeBackend {
public:
    struct Part {
        QString name;
        QString fileName;
        QString contentType;
        QByteArray content;
    };

    struct Request {
        QString method;
        QString path;
        QString rawQuery;
        QList<std::pair<QString, QString>> headers;
        QByteArray body;
        QList<Part> parts;

        std::optional<QString> header(const QString &name) const;
        bool hasHeader(const QString &name) const { return header(name).has_value(); }
        // The query value of `name`, decoded.
        std::optional<QString> queryValue(const QString &name) const;
    };

    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        std::chrono::milliseconds delay{0};
        bool silent = false; // never answers (until the backend stops)
        // Answers only once release() has been called (or the backend
        // stops): a request that stays out exactly as long as the test
        // needs, however slow the machine, where a delay would guess.
        bool held = false;
        // With `held`: answers once release(gate) opened this gate, so a
        // test lets held answers go in the order it needs.
        QString gate;
        // Sends the body in `chunks` pieces with this pause before each: a
        // slow but steady line.
        std::chrono::milliseconds chunkDelay{0};
        int chunks = 1;
        QList<std::pair<QByteArray, QByteArray>> headers;

        static Response json(int status, QByteArray body);
        static Response silence();
        // `json`, answered only once released.
        static Response heldJson(int status, QByteArray body);
        // `json`, answered only once release(gate) has been called.
        static Response heldUntil(QString gate, int status, QByteArray body);
    };

    FakeBackend();
    ~FakeBackend();
    FakeBackend(const FakeBackend &) = delete;
    FakeBackend &operator=(const FakeBackend &) = delete;

    QString baseUrl() const;
    int port() const { return m_port; }

    // The response for every request to method+path (replaces earlier ones).
    void on(const QString &method, const QString &path, Response response);
    void onJson(const QString &method, const QString &path, int status, const QByteArray &body);
    // Responses handed out once each, in order, before the standing one.
    void queue(const QString &method, const QString &path, Response response);

    QList<Request> requests() const;
    QList<Request> requestsTo(const QString &method, const QString &path) const;
    Request lastRequest() const;
    int requestCount() const;
    void clearRequests();
    // Lets the held answers go, those waiting and any later one.
    void release();
    // Lets the answers held behind `gate` go, those waiting and any later one.
    void release(const QString &gate);

    // Waits (processing Qt events) until `count` requests have arrived.
    bool waitForRequests(int count, int timeoutMs = kWaitBoundMs) const;

private:
    Response responseFor(const QString &method, const QString &path);

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stopping = false;
    bool m_released = false;
    QSet<QString> m_openGates;
    std::map<QString, Response> m_standing;
    std::map<QString, std::deque<Response>> m_queued;
    QList<Request> m_requests;
};
