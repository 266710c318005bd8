#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

// The parts of the application kept out of start-up (the previews, the
// network) are modules loaded on first use through one extern "C" entry
// point that takes the interface version and answers null for another one.
namespace ModuleLoader {

struct Loaded {
    void *entryAnswer = nullptr; // what the entry point answered; null on failure
    QString error;               // why nothing was loaded
};

// Looks for `fileName` next to the program, then in `buildFolder`, and
// hands each copy's `entryPoint` to `enter` until one answers. A loaded
// module stays for the life of the process.
Loaded loadWith(const QString &fileName, const QString &buildFolder, const char *entryPoint,
                const std::function<void *(QFunctionPointer)> &enter);

// The same for an entry point `T *entry(int interfaceVersion)`.
template <typename T>
Loaded load(const QString &fileName, const QString &buildFolder, const char *entryPoint, int interfaceVersion)
{
    return loadWith(fileName, buildFolder, entryPoint, [interfaceVersion](QFunctionPointer entry) -> void * {
        return reinterpret_cast<T *(*)(int)>(entry)(interfaceVersion);
    });
}

} // namespace ModuleLoader
