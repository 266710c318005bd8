/*
 * Keeps one process-wide key-value store over an INI file through QSettings. The constructor
 * creates the folder, then open() checks the file with its own byte test and with QSettings'
 * parser, deletes it and starts empty if either fails, and records that in m_recovered. Every
 * write calls sync() at once, so callers learn right away whether the file could be written.
 * instance() builds the default store on first use, and setInstance() replaces it.
 */
#include "platform/preferences.h"

#include "core/utils/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>

namespace {
// Holder for the shared store; setInstance replaces it, destroying the previous store.
std::unique_ptr<Preferences> &shared()
{
    static std::unique_ptr<Preferences> store;
    return store;
}

// QSettings' INI reader accepts almost anything, so also reject what no
// writer of ours produces: NUL bytes and text that is not UTF-8.
bool looksDamaged(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file counts as undamaged, and QSettings then starts empty.
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (bytes.contains('\0'))
        return true;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    // Any invalid UTF-8 sequence anywhere in the content sets the error flag.
    return decoder.hasError();
}
} // namespace

Preferences::Preferences(const QString &filePath)
    : m_filePath(filePath)
{
    // Created first so that QSettings can write the file on the first sync.
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    open();
}

Preferences::~Preferences() = default;

void Preferences::open()
{
    const bool damaged = looksDamaged(m_filePath);
    if (!damaged) {
        m_settings = std::make_unique<QSettings>(m_filePath, QSettings::IniFormat);
        // Passing the byte test is not enough: QSettings' own FormatError also sends the file down
        // the recovery path.
        if (m_settings->status() != QSettings::FormatError)
            return;
    }
    qCWarning(lcStorage) << "Preferences file is damaged; recreating it:" << m_filePath;
    // The old QSettings is released before the file is deleted, so nothing still refers to the
    // damaged file.
    m_settings.reset();
    QFile::remove(m_filePath);
    m_settings = std::make_unique<QSettings>(m_filePath, QSettings::IniFormat);
    m_recovered = true;
}

QString Preferences::defaultFilePath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // Fallback when Qt reports no config location.
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/.config/velmo");
    return folder + QStringLiteral("/preferences.ini");
}

Preferences &Preferences::instance()
{
    auto &store = shared();
    if (!store)
        store = std::make_unique<Preferences>(defaultFilePath());
    return *store;
}

void Preferences::setInstance(std::unique_ptr<Preferences> store) { shared() = std::move(store); }

std::optional<QString> Preferences::getString(const QString &key) const
{
    const QVariant value = m_settings->value(key);
    // An invalid variant means the key is absent; any stored value is returned as its string form.
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

bool Preferences::setString(const QString &key, const QString &value)
{
    m_settings->setValue(key, value);
    return sync();
}

bool Preferences::remove(const QString &key)
{
    m_settings->remove(key);
    return sync();
}

bool Preferences::contains(const QString &key) const { return m_settings->contains(key); }

QStringList Preferences::keys() const { return m_settings->allKeys(); }

bool Preferences::clear()
{
    m_settings->clear();
    return sync();
}

bool Preferences::sync()
{
    m_settings->sync();
    // The status is read after the sync, so a failed write returns false and is logged.
    if (m_settings->status() != QSettings::NoError) {
        qCWarning(lcStorage) << "Preferences could not be written:" << m_filePath;
        return false;
    }
    return true;
}
