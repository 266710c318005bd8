/*
 * Finds the folder downloads are written to and holds the replaceable process-wide Folders.
 * downloads() tries Downloads, then Documents if asked, then a private folder under the
 * application data. It creates each one as it goes and returns the first that exists. FixedFolders
 * answers from fixed paths, and each empty one except Downloads defers to the real lookup.
 */
#include "platform/folders.h"

#include "core/utils/logging.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {
std::unique_ptr<Folders> &shared()
{
    static std::unique_ptr<Folders> folders;
    return folders;
}

bool ensureFolder(const QString &path)
{
    // mkpath also succeeds when the folder already exists. An empty path means the platform named
    // no folder.
    return !path.isEmpty() && QDir().mkpath(path);
}

// Made (or narrowed) to owner-only before anything is written into it.
bool ensurePrivateFolder(const QString &path)
{
    // The permissions are set even on a folder that already existed, narrowing it to 0700.
    return ensureFolder(path)
        && QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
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

QString Folders::privateDownloads() const
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return data.isEmpty() ? QString() : data + QStringLiteral("/downloads");
}

QString Folders::downloads(Fallback fallback) const
{
    const QString preferred = platformDownloads();
    if (ensureFolder(preferred))
        return QDir::cleanPath(preferred);
    if (!preferred.isEmpty())
        qCWarning(lcFiles).noquote() << "Downloads folder cannot be created:" << preferred;
    // With Fallback::Private, Documents is never tried.
    if (fallback == Fallback::Documents && ensureFolder(documents()))
        return QDir::cleanPath(documents());
    const QString last = privateDownloads();
    if (ensurePrivateFolder(last))
        return QDir::cleanPath(last);
    qCWarning(lcFiles).noquote() << "No folder can be created for downloads";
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

// An empty downloads path is returned as it is, which downloads() reads as no platform Downloads
// folder, so it moves on to the fallback.
FixedFolders::FixedFolders(QString downloads, QString documents, QString temporary, QString privateFolder)
    : m_downloads(std::move(downloads))
    , m_documents(std::move(documents))
    , m_temporary(std::move(temporary))
    , m_private(std::move(privateFolder))
{
}

QString FixedFolders::temporary() const { return m_temporary.isEmpty() ? Folders::temporary() : m_temporary; }

QString FixedFolders::documents() const { return m_documents.isEmpty() ? Folders::documents() : m_documents; }

QString FixedFolders::privateDownloads() const
{
    return m_private.isEmpty() ? Folders::privateDownloads() : m_private;
}
