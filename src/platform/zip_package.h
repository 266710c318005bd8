#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

class QIODevice;

// ZIP packages (the XLSX export, DOCX previews) through a module of their
// own: QuaZip and the libraries it brings are loaded on first use, never at
// start-up. A plain Qt Core interface, so nothing here needs QuaZip.
namespace ZipPackage {

inline constexpr int kInterfaceVersion = 1;
// extern "C" Component *velmo_zip_package(int interfaceVersion);
inline constexpr char kEntryPoint[] = "velmo_zip_package";

// A package being written to a file, one entry at a time.
class Writer {
public:
    virtual ~Writer() = default;
    // The device to write entry `name` into, valid until closeEntry(); null
    // when the entry cannot be started.
    virtual QIODevice *openEntry(const QString &name) = 0;
    // Ends the open entry; false when it was not written whole.
    virtual bool closeEntry() = 0;
    // Ends the package; false when it was not written whole.
    virtual bool close() = 0;
    // The archive library's last error code (0: none).
    virtual int error() const = 0;
};

// One entry of a package, open for reading.
class EntryReader {
public:
    virtual ~EntryReader() = default;
    // The size the package's directory gives for the entry (it may lie).
    virtual qint64 declaredSize() const = 0;
    // Where the entry's bytes come from, valid while this reader lives.
    virtual QIODevice *device() = 0;
    // Closes the entry; false when the archive turned out damaged.
    virtual bool close() = 0;
};

enum class OpenFailure { None, NotZip, NoSuchEntry, Unreadable };

class Component {
public:
    virtual ~Component() = default;
    // A new package at `path` (the file is created or truncated); null and
    // `error` set when it cannot be created.
    virtual std::unique_ptr<Writer> create(const QString &path, int *error) = 0;
    // Entry `name` (compared exactly) of the package read from `archive`,
    // which must outlive the reader; null and `why` set when it cannot be
    // opened.
    virtual std::unique_ptr<EntryReader> openEntry(QIODevice *archive, const QString &name, OpenFailure *why) = 0;
};

// The loaded component. Throws TextException (FailureKind::Unavailable)
// telling the user the installation is damaged when the module is missing.
Component &component();

// Looks for another module file name from now on (empty: the real one), so
// a test can see the module missing.
void setModuleFileForTesting(const QString &fileName);

} // namespace ZipPackage
