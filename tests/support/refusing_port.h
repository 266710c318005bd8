#pragma once

#include <QString>

// A port that refuses every connection for as long as the object lives. Its
// socket is bound and never listens: a connection gets an immediate reset
// (a refused connection, not a time-out), and no other socket can bind the
// port meanwhile. A port picked and let go could be taken by another test
// program's server, which would answer. Keep the object alive until the
// last request to the port has ended (a member of the test class is safe).
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort &) = delete;
    RefusingPort &operator=(const RefusingPort &) = delete;

    int port() const { return m_port; }
    // http://127.0.0.1:<port>
    QString baseUrl() const;

private:
    int m_socket = -1;
    int m_port = 0;
};
