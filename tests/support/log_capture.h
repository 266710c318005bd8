#pragma once

#include <QString>
#include <QStringList>

// Captures every log line logged while it is alive (and still prints it),
// so tests can prove that no secret reaches the log.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const;
    bool contains(const QString &text) const;
    void clear();
};
