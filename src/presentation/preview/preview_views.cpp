#include "presentation/preview/preview_views.h"

#include "core/utils/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace PreviewViews {

namespace {

struct Loaded {
    Factory *factory = nullptr;
    QString error;
};

QString &fileNameForTesting()
{
    static QString name;
    return name;
}

std::optional<Loaded> &cached()
{
    static std::optional<Loaded> loaded;
    return loaded;
}

Loaded load()
{
    using Entry = Factory *(*)(int);
    const QString fileName = fileNameForTesting().isEmpty() ? QStringLiteral(VELMO_PREVIEW_VIEWS_FILE)
                                                            : fileNameForTesting();
    QStringList folders{QCoreApplication::applicationDirPath(), QStringLiteral(VELMO_PREVIEW_VIEWS_BUILD_DIR)};
    folders.removeDuplicates();
    QStringList problems;
    for (const QString &folder : folders) {
        const QString path = QDir(folder).filePath(fileName);
        if (!QFileInfo::exists(path))
            continue;
        // Never unloaded: its widgets and players may live until the end.
        static std::vector<std::unique_ptr<QLibrary>> libraries;
        auto library = std::make_unique<QLibrary>(path);
        library->setLoadHints(QLibrary::PreventUnloadHint);
        auto entry = reinterpret_cast<Entry>(library->resolve(kEntryPoint));
        if (!entry) {
            problems << library->errorString();
            continue;
        }
        libraries.push_back(std::move(library));
        if (Factory *factory = entry(kInterfaceVersion)) {
            qCInfo(lcUi).noquote() << "Preview views loaded from" << path;
            return {factory, {}};
        }
        problems << path + QStringLiteral(" belongs to another version of the application");
    }
    if (problems.isEmpty())
        problems << fileName + QStringLiteral(" was not found next to the application");
    const QString error = problems.join(QStringLiteral("; "));
    qCWarning(lcUi).noquote() << "Preview views not available:" << error;
    return {nullptr, error};
}

} // namespace

Factory *factory(QString *error)
{
    if (!cached())
        cached() = load();
    const Loaded &loaded = *cached();
    if (!loaded.factory && error)
        *error = QStringLiteral("The viewer for this file could not be loaded (") + loaded.error
            + QStringLiteral("). Reinstalling the application should restore it.");
    return loaded.factory;
}

void setModuleFileForTesting(const QString &fileName)
{
    fileNameForTesting() = fileName;
    cached().reset();
}

} // namespace PreviewViews
