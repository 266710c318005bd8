#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <utility>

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

// What the user is told when `component` ("network component") cannot be
// loaded for `reason`.
QString unavailableText(const QString &component, const QString &reason);
// Throws that text as an Unavailable failure.
[[noreturn]] void throwUnavailable(const QString &component, const QString &reason);

// The same for an entry point `T *entry(int interfaceVersion)`.
template <typename T>
Loaded load(const QString &fileName, const QString &buildFolder, const char *entryPoint, int interfaceVersion)
{
    return loadWith(fileName, buildFolder, entryPoint, [interfaceVersion](QFunctionPointer entry) -> void * {
        return reinterpret_cast<T *(*)(int)>(entry)(interfaceVersion);
    });
}

// In a module: what its entry point answers, the one component of type
// `Implementation` for the interface version it was built with, null for
// any other.
template <typename Implementation>
Implementation *entryAnswer(int askedVersion, int builtVersion)
{
    if (askedVersion != builtVersion)
        return nullptr;
    static Implementation component;
    return &component;
}

// One module, loaded on the first get() and kept; a failure is kept too
// (and logged once), so every later use tells the same reason.
template <typename T>
class Module {
public:
    Module(QString fileName, QString buildFolder, const char *entryPoint, int interfaceVersion,
           const QLoggingCategory &(*log)())
        : m_log(log)
        , m_fileName(std::move(fileName))
        , m_buildFolder(std::move(buildFolder))
        , m_entryPoint(entryPoint)
        , m_interfaceVersion(interfaceVersion)
    {
    }

    // Null when the module cannot be loaded; `error` then says why.
    T *get(QString *error = nullptr)
    {
        if (!m_loaded) {
            const QString fileName = m_fileNameForTesting.isEmpty() ? m_fileName : m_fileNameForTesting;
            m_loaded = load<T>(fileName, m_buildFolder, m_entryPoint, m_interfaceVersion);
            if (m_loaded->entryAnswer)
                qCInfo(m_log).noquote() << "Loaded" << fileName;
            else
                qCWarning(m_log).noquote() << fileName << "not available:" << m_loaded->error;
        }
        if (!m_loaded->entryAnswer && error)
            *error = m_loaded->error;
        return static_cast<T *>(m_loaded->entryAnswer);
    }

    // The component, or an Unavailable failure naming `component` and why.
    T &require(const QString &component)
    {
        QString error;
        T *loaded = get(&error);
        if (!loaded)
            throwUnavailable(component, error);
        return *loaded;
    }

    // Looks for another file name from now on (empty: the real one), so a
    // test can see the module missing.
    void setFileNameForTesting(const QString &fileName)
    {
        m_fileNameForTesting = fileName;
        m_loaded.reset();
    }

private:
    const QLoggingCategory &(*m_log)();
    QString m_fileName;
    QString m_buildFolder;
    const char *m_entryPoint;
    int m_interfaceVersion;
    QString m_fileNameForTesting;
    std::optional<Loaded> m_loaded;
};

} // namespace ModuleLoader
