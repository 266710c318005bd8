#include "platform/temporary_copy.h"

#include "platform/folders.h"
#include "platform/safe_file_name.h"

#include <QFileInfo>
#include <QTemporaryDir>

struct TemporaryCopy::Holder {
    // Removed, with the file in it, when the last handle goes.
    QTemporaryDir folder;
    QString path;

    explicit Holder(const QString &folderTemplate)
        : folder(folderTemplate)
    {
    }
};

TemporaryCopy TemporaryCopy::create(const QString &name, QString *error)
{
    // QTemporaryDir makes the folder for its owner only.
    auto holder = std::make_shared<Holder>(Folders::instance().temporary() + QStringLiteral("/velmo-preview-XXXXXX"));
    if (!holder->folder.isValid()) {
        if (error)
            *error = QStringLiteral("no temporary folder can be made: ") + holder->folder.errorString();
        return {};
    }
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
