/*
 * Finds a module file next to the program or in the build folder, resolves its entry point and
 * lets the caller's `enter` call it, stopping at the first non-null answer. Each rejected copy
 * adds one reason, and all reasons joined make the error. The text and throw helpers turn such a
 * reason into the user's message.
 */
#include "platform/module_loader.h"

#include "core/exceptions/text_exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

#include <memory>
#include <vector>

namespace ModuleLoader {

QString unavailableText(const QString &component, const QString &reason)
{
    return QStringLiteral("The ") + component + QStringLiteral(" could not be loaded (") + reason
        + QStringLiteral("). Reinstalling the application should restore it.");
}

void throwUnavailable(const QString &component, const QString &reason)
{
    throw TextException::withMessage(FailureKind::Unavailable, unavailableText(component, reason));
}

Loaded loadWith(const QString &fileName, const QString &buildFolder, const char *entryPoint,
                const std::function<void *(QFunctionPointer)> &enter)
{
    // When the build folder is the program's folder, the duplicate is dropped so the same file is
    // not tried twice.
    QStringList folders{QCoreApplication::applicationDirPath(), buildFolder};
    folders.removeDuplicates();
    QStringList problems;
    for (const QString &folder : folders) {
        const QString path = QDir(folder).filePath(fileName);
        if (!QFileInfo::exists(path))
            continue;
        // Never unloaded: its objects may live until the end.
        static std::vector<std::unique_ptr<QLibrary>> libraries;
        auto library = std::make_unique<QLibrary>(path);
        library->setLoadHints(QLibrary::PreventUnloadHint);
        const QFunctionPointer entry = library->resolve(entryPoint);
        if (!entry) {
            problems << library->errorString();
            continue;
        }
        // Kept even if `enter` then answers null, and the next folder is tried.
        libraries.push_back(std::move(library));
        if (void *answer = enter(entry))
            return {answer, {}};
        problems << path + QStringLiteral(" belongs to another version of the application");
    }
    // Empty only when no folder held the file, e.g. "x.so was not found next to the application".
    if (problems.isEmpty())
        problems << fileName + QStringLiteral(" was not found next to the application");
    return {nullptr, problems.join(QStringLiteral("; "))};
}

} // namespace ModuleLoader
