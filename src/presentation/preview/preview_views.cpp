#include "presentation/preview/preview_views.h"

#include "core/utils/logging.h"

#include "platform/module_loader.h"

#include <optional>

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
    const QString fileName = fileNameForTesting().isEmpty() ? QStringLiteral(VELMO_PREVIEW_VIEWS_FILE)
                                                            : fileNameForTesting();
    const ModuleLoader::Loaded loaded = ModuleLoader::load<Factory>(
        fileName, QStringLiteral(VELMO_PREVIEW_VIEWS_BUILD_DIR), kEntryPoint, kInterfaceVersion);
    if (!loaded.entryAnswer) {
        qCWarning(lcUi).noquote() << "Preview views not available:" << loaded.error;
        return {nullptr, loaded.error};
    }
    qCInfo(lcUi).noquote() << "Preview views loaded from" << fileName;
    return {static_cast<Factory *>(loaded.entryAnswer), {}};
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
