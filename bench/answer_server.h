#pragma once

#include "body_encoding.h"

#include <httplib.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <thread>

// Serves answers gzipped on 127.0.0.1 from a thread of its own, as the
// local backend does. The gzipped bytes are made once and sent from place,
// so the server's memory stays the same from one measurement to the next.
class AnswerServer {
public:
    // Path -> the answer's JSON text.
    explicit AnswerServer(const std::map<std::string, std::string> &answers)
    {
        for (const auto &[path, answer] : answers) {
            auto payload = std::make_shared<const std::string>(body_encoding::gzipFast(answer));
            m_gzipped += payload->size();
            m_server.Get(path, [payload](const httplib::Request &, httplib::Response &res) {
                res.set_header("Content-Encoding", "gzip");
                res.set_content_provider(payload->size(), "application/json",
                                         [payload](std::size_t offset, std::size_t size, httplib::DataSink &sink) {
                                             return sink.write(payload->data() + offset, size);
                                         });
            });
        }
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~AnswerServer()
    {
        m_server.stop();
        m_thread.join();
    }
    AnswerServer(const AnswerServer &) = delete;
    AnswerServer &operator=(const AnswerServer &) = delete;

    int port() const { return m_port; }
    double gzippedMegabytes() const { return static_cast<double>(m_gzipped) / 1e6; }

private:
    httplib::Server m_server;
    std::size_t m_gzipped = 0;
    int m_port = 0;
    std::thread m_thread;
};
