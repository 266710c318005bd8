#include "platform/saving_sink.h"

namespace {
constexpr qsizetype kHeadSize = 16;
}

SavingSink::SavingSink(const QString &path)
    : m_file(path)
{
}

bool SavingSink::start()
{
    if (!m_file.open(QIODevice::WriteOnly)) {
        setErrorString(m_file.errorString());
        return false;
    }
    return open(QIODevice::WriteOnly);
}

bool SavingSink::commit()
{
    close();
    if (!m_file.commit()) {
        setErrorString(m_file.errorString());
        return false;
    }
    return true;
}

void SavingSink::discard()
{
    close();
    if (m_file.isOpen())
        m_file.cancelWriting();
    // Closing a cancelled QSaveFile removes its temporary file.
    m_file.commit();
}

QString SavingSink::sha256() const { return QString::fromLatin1(m_hash.result().toHex()); }

qint64 SavingSink::readData(char *, qint64) { return -1; }

qint64 SavingSink::writeData(const char *data, qint64 size)
{
    const qint64 done = m_file.write(data, size);
    if (done != size) {
        setErrorString(m_file.errorString());
        return -1;
    }
    if (m_head.size() < kHeadSize)
        m_head.append(data, std::min<qint64>(size, kHeadSize - m_head.size()));
    m_hash.addData(QByteArrayView(data, size));
    m_written += size;
    return size;
}
