#include "platform/zip_package.h"

#include "core/exceptions/text_exception.h"
#include "core/utils/logging.h"
#include "platform/module_loader.h"

namespace ZipPackage {

namespace {
ModuleLoader::Module<Component> &module()
{
    static ModuleLoader::Module<Component> loaded(QStringLiteral(VELMO_ZIP_PACKAGE_FILE),
                                                  QStringLiteral(VELMO_ZIP_PACKAGE_BUILD_DIR), kEntryPoint,
                                                  kInterfaceVersion, lcFiles);
    return loaded;
}
} // namespace

Component &component()
{
    QString error;
    Component *loaded = module().get(&error);
    if (!loaded)
        throw TextException::withMessage(FailureKind::Unavailable,
                                         QStringLiteral("The ZIP component could not be loaded (") + error
                                             + QStringLiteral("). Reinstalling the application should restore it."));
    return *loaded;
}

void setModuleFileForTesting(const QString &fileName) { module().setFileNameForTesting(fileName); }

} // namespace ZipPackage
