#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QIODevice>
#include <QMutex>
#include <QSaveFile>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <atomic>

// Where a download streams to: a QSaveFile (a temporary file in the target
// folder, renamed into place only by commit), with the first bytes kept for a
// signature check and, when asked, a running SHA-256, so nothing is held in
// memory. The
// bytes reach the disk on a worker thread of the sink's own, in order, so a
// slow disk never stalls the window.
class SavingSink : public QIODevice {
public:
    // Whether a SHA-256 of the bytes is kept (an update checks it; an
    // archive does not need the cost).
    enum class Checksum { none, sha256 };

    explicit SavingSink(const QString &path, Checksum checksum = Checksum::none);
    ~SavingSink() override;

    // Opens the temporary file; false (with errorString) when it cannot.
    bool start();
    // Waits for the pending writes, then renames the file into place; false
    // (with errorString) when it cannot.
    bool commit();
    // The same with the waiting and the rename done on the worker thread.
    QCoro::Task<bool> commitOffThread();
    // Drops the temporary file; nothing is left behind.
    void discard();

    qint64 written() const { return m_written; }
    const QByteArray &head() const { return m_head; }
    // Waits for the pending writes. Empty unless asked for.
    QString sha256() const;
    QString fileErrorString() const { return m_file.errorString(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    // On the worker: the file's rename, or false after a failed write.
    bool finishOnWorker();
    void takeWriteError();

    QSaveFile m_file;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    bool m_hashing = false;
    QByteArray m_head;
    qint64 m_written = 0;
    std::atomic<bool> m_failed{false};
    QMutex m_errorLock;
    QString m_writeError;
    // Last: destroyed first, so queued writes end before the file goes.
    mutable QThreadPool m_writer;
};
