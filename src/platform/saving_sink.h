#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QIODevice>
#include <QSaveFile>

// Where a download streams to: a QSaveFile (a temporary file in the target
// folder, renamed into place only by commit), with the first bytes kept for a
// signature check and a running SHA-256, so nothing is held in memory.
class SavingSink : public QIODevice {
public:
    explicit SavingSink(const QString &path);

    // Opens the temporary file; false (with errorString) when it cannot.
    bool start();
    // Renames the file into place; false (with errorString) when it cannot.
    bool commit();
    // Drops the temporary file; nothing is left behind.
    void discard();

    qint64 written() const { return m_written; }
    const QByteArray &head() const { return m_head; }
    QString sha256() const;
    QString fileErrorString() const { return m_file.errorString(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    QSaveFile m_file;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    QByteArray m_head;
    qint64 m_written = 0;
};
