/*
 * Gives the rest of the program its only access to the preview-views module. One function-local
 * module object is built on first use with the entry point, interface version and logging
 * category, and it serves both the factory lookup and the test override of the module's file name.
 */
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
    // The user-facing text is built only when loading failed and the caller passed `error`; with a
    // null `error` the caller just gets the null factory.
    if (!loaded && error)
        *error = ModuleLoader::unavailableText(QStringLiteral("viewer for this file"), reason);
    return loaded;
}

void setModuleFileForTesting(const QString &fileName) { module().setFileNameForTesting(fileName); }

} // namespace PreviewViews
