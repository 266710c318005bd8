#include "platform/temporary_copy.h"

#include "platform/folders.h"
#include "platform/running_transfers.h"
#include "platform/safe_file_name.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

namespace {
// QTemporaryDir fills the six X with letters and digits.
const QString kFolderTemplate = QStringLiteral("velmo-preview-XXXXXX");
} // namespace

struct TemporaryCopy::Holder {
    // Removed, with the file in it, when the last handle goes.
    QTemporaryDir folder;
    QString path;
    // Open on the folder while it lives: the lock that says it is in use.
    int inUse = -1;
    RunningTransfers::Id registration = 0;

    explicit Holder(const QString &folderTemplate)
        : folder(folderTemplate)
    {
    }
    ~Holder()
    {
        RunningTransfers::remove(registration);
        if (inUse >= 0)
            ::close(inUse);
    }
    Holder(const Holder &) = delete;
    Holder &operator=(const Holder &) = delete;
};

TemporaryCopy TemporaryCopy::create(const QString &name, QString *error)
{
    // QTemporaryDir makes the folder for its owner only.
    auto holder = std::make_shared<Holder>(Folders::instance().temporary() + QLatin1Char('/') + kFolderTemplate);
    if (!holder->folder.isValid()) {
        if (error)
            *error = QStringLiteral("no temporary folder can be made: ") + holder->folder.errorString();
        return {};
    }
    holder->inUse = ::open(QFile::encodeName(holder->folder.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    RunningTransfers::holdInUse(holder->inUse);
    // Quitting while the file is fetched or shown takes the folder along:
    // a fetch cut off there never resumes to drop it.
    Holder *owned = holder.get();
    holder->registration = RunningTransfers::add([owned] { owned->folder.remove(); });
    const std::optional<QString> path = SafeFileName::pathInside(holder->folder.path(), name);
    if (!path) {
        if (error)
            *error = QStringLiteral("the file name cannot be used for a local copy");
        return {};
    }
    holder->path = *path;
    TemporaryCopy copy;
    copy.m_holder = std::move(holder);
    return copy;
}

QString TemporaryCopy::path() const { return m_holder ? m_holder->path : QString(); }

qint64 TemporaryCopy::size() const { return m_holder ? QFileInfo(m_holder->path).size() : 0; }

QStringList TemporaryCopy::sweepLeftovers(const QString &temporary)
{
    static const QRegularExpression folder(QRegularExpression::anchoredPattern(
        QString(kFolderTemplate).replace(QStringLiteral("XXXXXX"), QStringLiteral("[A-Za-z0-9]{6}"))));
    return RunningTransfers::sweep(temporary, folder, true);
}
