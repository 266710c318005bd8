/*
 * Gives the ZIP component through one loader, built on first use as a function-local static and
 * shared by component() and by the test hook that changes the module file it looks for.
 */
#include "platform/zip_package.h"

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

Component &component() { return module().require(QStringLiteral("ZIP component")); }

void setModuleFileForTesting(const QString &fileName) { module().setFileNameForTesting(fileName); }

} // namespace ZipPackage
