/*
 * Opens a file with the desktop's default handler through a file URL. It sits behind a replaceable
 * process-wide opener that instance() builds as the base class on first use.
 */
#include "platform/file_opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
std::unique_ptr<FileOpener> &shared()
{
    static std::unique_ptr<FileOpener> opener;
    return opener;
}
} // namespace

FileOpener::~FileOpener() = default;

bool FileOpener::open(const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

FileOpener &FileOpener::instance()
{
    auto &opener = shared();
    if (!opener)
        opener = std::make_unique<FileOpener>();
    return *opener;
}

void FileOpener::setInstance(std::unique_ptr<FileOpener> opener) { shared() = std::move(opener); }
