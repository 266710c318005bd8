#pragma once

#include <exception>

// What went wrong with a request, set where the failure is found. Code
// branches on this, never on the words of the text a user reads.
enum class FailureKind {
    Other,
    NoConnection,     // refused or unreachable: the request never went out
    LineBroken,       // the connection broke after the request went out, before any answer
    Incomplete,       // the answer began (a status line) and broke off before it was whole
    TimeOut,          // a deadline passed
    SessionExpired,   // the server no longer accepts the token (401)
    ServerError,      // an answer with a failing status
    UnexpectedAnswer, // an answer that cannot be read as what was asked
    Refused,          // the server said no, in its own words
    TooDeep,          // JSON nested deeper than the reader accepts
    TooLarge,         // an answer past the ceiling of its call
    BadAddress,       // the request's own address cannot be used
    Unavailable,      // a part of the application itself is missing (a broken installation)
    Cancelled,        // the application ended the request itself (it is closing); it may have gone out
};

// The kind and, for a server error, the status a failure carries.
class Failure {
public:
    FailureKind failureKind() const { return m_kind; }
    // The HTTP status behind the failure, 0 when there was none.
    int failureStatus() const { return m_status; }
    // For a failure whose kind is known better than its type says.
    void setFailure(FailureKind kind, int status = 0)
    {
        m_kind = kind;
        m_status = status;
    }

protected:
    Failure(FailureKind kind, int status)
        : m_kind(kind)
        , m_status(status)
    {
    }

private:
    FailureKind m_kind;
    int m_status;
};

// The kind of any error: Other for one that carries none.
FailureKind failureKindOf(const std::exception &error);
FailureKind failureKindOf(const std::exception_ptr &error);
// For the state holders that map any error a user may meet: one that carries
// no kind (raised outside our own code) is known by the words its library
// puts in its text ("TimeoutException", "SocketException",
// "ConnectionException").
FailureKind failureKindOrWordsOf(const std::exception_ptr &error);

// No connection, a line that broke before any answer, or a missed deadline:
// what users are told as a lost line.
inline bool isConnectionKind(FailureKind kind)
{
    return kind == FailureKind::NoConnection || kind == FailureKind::LineBroken || kind == FailureKind::TimeOut;
}

// The connection itself failed, with no answer at all: the "No internet
// connection" notice is for these.
inline bool isLostLine(FailureKind kind)
{
    return kind == FailureKind::NoConnection || kind == FailureKind::LineBroken;
}
