#include "platform/saving_sink.h"

#include <QMutexLocker>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace {
constexpr qsizetype kHeadSize = 16;
}

SavingSink::SavingSink(const QString &path, Checksum checksum)
    : m_file(path)
    , m_hashing(checksum == Checksum::sha256)
{
    // One thread: the chunks land in the order they came.
    m_writer.setMaxThreadCount(1);
}

SavingSink::~SavingSink()
{
    m_failed = true;
    m_writer.waitForDone();
}

bool SavingSink::start()
{
    if (!m_file.open(QIODevice::WriteOnly)) {
        setErrorString(m_file.errorString());
        return false;
    }
    return open(QIODevice::WriteOnly);
}

bool SavingSink::finishOnWorker()
{
    if (m_failed)
        return false;
    if (!m_file.commit()) {
        QMutexLocker lock(&m_errorLock);
        m_writeError = m_file.errorString();
        return false;
    }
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
    if (m_file.isOpen())
        m_file.cancelWriting();
    // Closing a cancelled QSaveFile removes its temporary file.
    m_file.commit();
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
    auto job = [this, chunk] {
        if (m_failed)
            return;
        if (m_hashing)
            m_hash.addData(chunk);
        if (m_file.write(chunk) != chunk.size()) {
            QMutexLocker lock(&m_errorLock);
            m_writeError = m_file.errorString();
            m_failed = true;
        }
    };
    (void)QtConcurrent::run(&m_writer, std::move(job));
    if (m_head.size() < kHeadSize)
        m_head.append(data, std::min<qint64>(size, kHeadSize - m_head.size()));
    m_written += size;
    return size;
}
