#include "presentation/preview/preview_views.h"

#include "core/utils/logging.h"
#include "platform/module_loader.h"

namespace PreviewViews {

namespace {

ModuleLoader::Module<Factory> &module()
{
    static ModuleLoader::Module<Factory> views(QStringLiteral(VELMO_PREVIEW_VIEWS_FILE),
                                               QStringLiteral(VELMO_PREVIEW_VIEWS_BUILD_DIR), kEntryPoint,
                                               kInterfaceVersion, lcUi);
    return views;
}

} // namespace

Factory *factory(QString *error)
{
    QString reason;
    Factory *loaded = module().get(&reason);
    if (!loaded && error)
        *error = QStringLiteral("The viewer for this file could not be loaded (") + reason
            + QStringLiteral("). Reinstalling the application should restore it.");
    return loaded;
}

void setModuleFileForTesting(const QString &fileName) { module().setFileNameForTesting(fileName); }

} // namespace PreviewViews
