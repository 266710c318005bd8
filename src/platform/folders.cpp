#include "platform/folders.h"

#include "core/utils/logging.h"

#include <QDir>
#include <QStandardPaths>

namespace {
std::unique_ptr<Folders> &shared()
{
    static std::unique_ptr<Folders> folders;
    return folders;
}

bool ensureFolder(const QString &path)
{
    return !path.isEmpty() && QDir().mkpath(path);
}
} // namespace

Folders::~Folders() = default;

QString Folders::platformDownloads() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

QString Folders::documents() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString Folders::temporary() const { return QDir::tempPath(); }

QString Folders::downloads(Fallback fallback) const
{
    const QString preferred = platformDownloads();
    if (ensureFolder(preferred))
        return QDir::cleanPath(preferred);
    if (!preferred.isEmpty())
        qCWarning(lcFiles).noquote() << "Downloads folder cannot be created:" << preferred;
    const QString second = fallback == Fallback::Documents ? documents() : temporary();
    if (ensureFolder(second))
        return QDir::cleanPath(second);
    const QString last = temporary();
    if (ensureFolder(last))
        return QDir::cleanPath(last);
    return {};
}

Folders &Folders::instance()
{
    auto &folders = shared();
    if (!folders)
        folders = std::make_unique<Folders>();
    return *folders;
}

void Folders::setInstance(std::unique_ptr<Folders> folders) { shared() = std::move(folders); }

FixedFolders::FixedFolders(QString downloads, QString documents, QString temporary)
    : m_downloads(std::move(downloads))
    , m_documents(std::move(documents))
    , m_temporary(std::move(temporary))
{
}

QString FixedFolders::documents() const { return m_documents.isEmpty() ? Folders::documents() : m_documents; }

QString FixedFolders::temporary() const { return m_temporary.isEmpty() ? Folders::temporary() : m_temporary; }
