#include "platform/saving_sink.h"

#include "platform/running_transfers.h"
#include "platform/safe_file_name.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr qsizetype kHeadSize = 16;
// Hidden, and named so that only this app's own are ever taken for its
// leftovers; QTemporaryFile fills the six X with letters and digits.
const QString kPartialTemplate = QStringLiteral(".download-velmo-XXXXXX.part");
// Past this many taken names the folder is not a place to write in.
constexpr int kMostNumbers = 10000;

QString numbered(const QString &path, int n)
{
    if (n == 0)
        return path;
    const QFileInfo info(path);
    return info.path() + QLatin1Char('/') + SafeFileName::numbered(info.fileName(), n);
}

// One atomic step that fails with EEXIST when the name is taken: a rename
// that does not replace, or, where the file system has none, a hard link
// (which never replaces either) and the removal of the old name.
int moveWithoutReplacing(const QByteArray &from, const QByteArray &to)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
#endif
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    ::unlink(from.constData());
    return 0;
}
} // namespace

std::optional<QString> SavingSink::placeAtFreeName(const QString &temporary, const QString &wanted, QString *error)
{
    const QByteArray from = QFile::encodeName(temporary);
    for (int n = 0; n < kMostNumbers; ++n) {
        const QString candidate = numbered(wanted, n);
        const int failure = moveWithoutReplacing(from, QFile::encodeName(candidate));
        if (failure == 0)
            return candidate;
        if (failure != EEXIST) {
            if (error)
                *error = QString::fromLocal8Bit(std::strerror(failure));
            return std::nullopt;
        }
    }
    if (error)
        *error = QStringLiteral("no free file name");
    return std::nullopt;
}

SavingSink::SavingSink(const QString &path, Checksum checksum)
    : m_wanted(path)
    , m_file(QFileInfo(path).path() + QLatin1Char('/') + kPartialTemplate)
    , m_hashing(checksum == Checksum::sha256)
{
    m_file.setAutoRemove(false);
    // One thread: the chunks land in the order they came.
    m_writer.setMaxThreadCount(1);
}

SavingSink::~SavingSink()
{
    RunningTransfers::remove(m_registration);
    m_failed = true;
    m_writer.waitForDone();
    // Not committed: the temporary file goes.
    if (finalPath().isEmpty() && !m_file.fileName().isEmpty()) {
        m_file.close();
        QFile::remove(m_file.fileName());
    }
}

bool SavingSink::start()
{
    // Created exclusively (nothing planted there is followed), as private
    // as QTemporaryFile makes it; a file for the user then reads like any
    // other download.
    if (!m_file.open()) {
        setErrorString(m_file.errorString());
        return false;
    }
    m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                          | QFileDevice::ReadOther);
    // Held until the file is closed: another instance's start-up sweep
    // leaves it alone while it is written.
    RunningTransfers::holdInUse(m_file.handle());
    // Quitting mid-way leaves no partial file: the transfer never resumes
    // to drop it itself.
    m_registration = RunningTransfers::add([this] { discard(); });
    return open(QIODevice::WriteOnly);
}

QStringList SavingSink::sweepLeftovers(const QString &folder)
{
    // Only the names this app makes, today's and earlier builds', each
    // with exactly the six letters or digits its template is filled with:
    // Downloads is often the home folder, and another program's
    // ".download-*.part" is its own. Of ours, the sweep still leaves any that
    // is in use, recent, linked or someone else's.
    static const QRegularExpression partial(
        QRegularExpression::anchoredPattern(QStringLiteral("\\.download-(velmo-)?[A-Za-z0-9]{6}\\.part")));
    return RunningTransfers::sweep(folder, partial, false);
}

QString SavingSink::finalPath() const
{
    QMutexLocker lock(&m_placeLock);
    return m_final;
}

bool SavingSink::finishOnWorker()
{
    if (m_failed)
        return false;
    const bool flushed = m_file.flush() && ::fsync(m_file.handle()) == 0;
    const QString temporary = m_file.fileName();
    m_file.close();
    QString error = m_file.errorString();
    std::optional<QString> placed;
    if (flushed)
        placed = placeAtFreeName(temporary, m_wanted, &error);
    if (!placed) {
        QFile::remove(temporary);
        QMutexLocker lock(&m_errorLock);
        m_writeError = error;
        m_failed = true;
        return false;
    }
    QMutexLocker lock(&m_placeLock);
    m_final = *placed;
    return true;
}

void SavingSink::takeWriteError()
{
    QMutexLocker lock(&m_errorLock);
    setErrorString(m_writeError);
}

bool SavingSink::commit()
{
    close();
    m_writer.waitForDone();
    if (!finishOnWorker()) {
        takeWriteError();
        return false;
    }
    return true;
}

QCoro::Task<bool> SavingSink::commitOffThread()
{
    close();
    auto finishing = QtConcurrent::run(&m_writer, [this] { return finishOnWorker(); });
    const bool done = co_await std::move(finishing);
    if (!done)
        takeWriteError();
    co_return done;
}

void SavingSink::discard()
{
    close();
    // Writes still queued are skipped.
    m_failed = true;
    m_writer.waitForDone();
    if (finalPath().isEmpty() && !m_file.fileName().isEmpty()) {
        m_file.close();
        QFile::remove(m_file.fileName());
    }
}

QString SavingSink::sha256() const
{
    // The hash is taken on the worker, with the writes.
    m_writer.waitForDone();
    return m_hashing ? QString::fromLatin1(m_hash.result().toHex()) : QString();
}

qint64 SavingSink::readData(char *, qint64) { return -1; }

qint64 SavingSink::writeData(const char *data, qint64 size)
{
    // A write that failed on the worker stops the transfer at the next chunk.
    if (m_failed) {
        takeWriteError();
        return -1;
    }
    QByteArray chunk(data, size);
    m_queued += size;
    auto job = [this, chunk] {
        if (!m_failed) {
            if (m_hashing)
                m_hash.addData(chunk);
            if (m_file.write(chunk) != chunk.size()) {
                QMutexLocker lock(&m_errorLock);
                m_writeError = m_file.errorString();
                m_failed = true;
            }
        }
        m_queued -= chunk.size();
        // Told on the sink's own thread, where a reader waiting for room is;
        // one notice at a time, for all that was written meanwhile.
        m_unreported += chunk.size();
        if (!m_reportPending.exchange(true)) {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_reportPending = false;
                    Q_EMIT bytesWritten(m_unreported.exchange(0));
                },
                Qt::QueuedConnection);
        }
    };
    (void)QtConcurrent::run(&m_writer, std::move(job));
    if (m_head.size() < kHeadSize)
        m_head.append(data, std::min<qint64>(size, kHeadSize - m_head.size()));
    keepTail(data, size);
    m_written += size;
    return size;
}

void SavingSink::keepTail(const char *data, qint64 size)
{
    // A ring allocated once: a buffer that grew and shrank with every piece
    // would be mapped and unmapped by some allocators each time, which a
    // busy machine pays for dearly.
    if (m_ring.isEmpty())
        m_ring = QByteArray(kTailSize, '\0');
    if (size > kTailSize) {
        data += size - kTailSize;
        size = kTailSize;
    }
    while (size > 0) {
        const qint64 room = std::min<qint64>(size, kTailSize - m_ringEnd);
        std::memcpy(m_ring.data() + m_ringEnd, data, room);
        m_ringEnd = (m_ringEnd + room) % kTailSize;
        data += room;
        size -= room;
    }
}

QByteArray SavingSink::tail() const
{
    if (m_written < kTailSize)
        return m_ring.left(m_written);
    return m_ring.mid(m_ringEnd) + m_ring.left(m_ringEnd);
}
