#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QIODevice>
#include <QMutex>
#include <QTemporaryFile>
#include <QStringList>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <optional>

// Where a download streams to: a temporary file in the target folder, moved
// into place only by commit, with the first bytes kept for a signature check,
// the last ones for a format's end mark and, when asked, a running SHA-256,
// so nothing is held in memory. The bytes reach the disk on a worker thread
// of the sink's own, in order, so a slow disk never stalls the window; what
// waits for it is bytesToWrite(), and bytesWritten() tells (on the sink's
// thread) when the disk has caught up. The move never replaces a file: when
// the name is taken by then (another download, a file made meanwhile), the
// next free " (n)" is claimed. While it runs, the temporary file is held in
// use and registered with RunningTransfers, so quitting removes it and a
// later start leaves it alone.
class SavingSink : public QIODevice {
public:
    // Whether a SHA-256 of the bytes is kept (an update checks it; an
    // archive does not need the cost).
    enum class Checksum { none, sha256 };

    explicit SavingSink(const QString &path, Checksum checksum = Checksum::none);
    ~SavingSink() override;

    // Opens the temporary file; false (with errorString) when it cannot.
    bool start();
    // Waits for the pending writes, then moves the file to a free name;
    // false (with errorString) when it cannot.
    bool commit();
    // The same with the waiting and the rename done on the worker thread.
    QCoro::Task<bool> commitOffThread();
    // Drops the temporary file; nothing is left behind.
    void discard();

    // Removes from `folder` the temporary files that earlier runs left
    // (".download-velmo-XXXXXX.part", or ".download-XXXXXX.part" from
    // earlier builds; no other name) and no running instance uses. The
    // paths removed.
    static QStringList sweepLeftovers(const QString &folder);

    // The last bytes kept: enough for any end mark we check (a ZIP's end
    // record with the longest comment is 65,557 bytes).
    static constexpr qsizetype kTailSize = 64 * 1024 + 1024;

    qint64 written() const { return m_written; }
    const QByteArray &head() const { return m_head; }
    // The last kTailSize bytes written (all of them when fewer).
    QByteArray tail() const;
    // Bytes handed over that have not reached the disk yet.
    qint64 bytesToWrite() const override { return m_queued; }
    // Waits for the pending writes. Empty unless asked for.
    QString sha256() const;
    QString fileErrorString() const { return m_file.errorString(); }
    // Where commit put the file: the path asked for, or the next free
    // " (n)" beside it. Empty before a commit.
    QString finalPath() const;

    // Moves `temporary` to `wanted`, or to the first of "name (1).ext",
    // "name (2).ext", ... that is free at the moment of the move, without
    // ever replacing a file. The path it took, or none (with `error`).
    static std::optional<QString> placeAtFreeName(const QString &temporary, const QString &wanted,
                                                  QString *error = nullptr);

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    // On the worker: the file's rename, or false after a failed write.
    bool finishOnWorker();
    void takeWriteError();
    void keepTail(const char *data, qint64 size);

    QString m_wanted;
    QTemporaryFile m_file;
    quint64 m_registration = 0;
    mutable QMutex m_placeLock;
    QString m_final;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    bool m_hashing = false;
    QByteArray m_head;
    // The last bytes, written round a ring; m_ringEnd is where the next go.
    QByteArray m_ring;
    qsizetype m_ringEnd = 0;
    qint64 m_written = 0;
    std::atomic<qint64> m_queued{0};
    std::atomic<qint64> m_unreported{0};
    std::atomic<bool> m_reportPending{false};
    std::atomic<bool> m_failed{false};
    QMutex m_errorLock;
    QString m_writeError;
    // Last: destroyed first, so queued writes end before the file goes.
    mutable QThreadPool m_writer;
};
