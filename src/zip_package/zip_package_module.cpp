// The ZIP component: QuaZip behind platform/zip_package.h, loaded on first use.
#include "platform/zip_package.h"
#include "platform/module_loader.h"

#include <QIODevice>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>
#include <quazipnewinfo.h>

namespace {

using namespace ZipPackage;

// Writes a ZIP archive with one entry open at a time. Each openEntry replaces the previous entry
// object.
class QuaZipWriter final : public Writer {
public:
    explicit QuaZipWriter(const QString &path)
        : m_zip(path)
    {
    }

    // Opens the archive in create mode. The component calls this before handing the writer out.
    bool open() { return m_zip.open(QuaZip::mdCreate); }

    QIODevice *openEntry(const QString &name) override
    {
        m_entry = std::make_unique<QuaZipFile>(&m_zip);
        // On failure the entry object is dropped, so closeEntry() then returns false.
        if (!m_entry->open(QIODevice::WriteOnly, QuaZipNewInfo(name))) {
            m_entry.reset();
            return nullptr;
        }
        return m_entry.get();
    }

    // Returns false when no entry is open. Success is read from the archive's error after the
    // entry closes.
    bool closeEntry() override
    {
        if (!m_entry)
            return false;
        m_entry->close();
        const bool ok = m_entry->getZipError() == ZIP_OK;
        m_entry.reset();
        return ok;
    }

    // The entry is dropped before the archive closes, and the result comes from the archive's
    // error code.
    bool close() override
    {
        m_entry.reset();
        m_zip.close();
        return m_zip.getZipError() == ZIP_OK;
    }

    int error() const override { return m_zip.getZipError(); }

    // Closes the archive if the caller never called close().
    ~QuaZipWriter() override
    {
        m_entry.reset();
        if (m_zip.isOpen())
            m_zip.close();
    }

private:
    QuaZip m_zip;
    std::unique_ptr<QuaZipFile> m_entry;
};

// m_zip is declared before m_entry, so it is built first and m_entry can be bound to it.
class QuaZipEntryReader final : public EntryReader {
public:
    explicit QuaZipEntryReader(QIODevice *archive)
        : m_zip(archive)
        , m_entry(&m_zip)
    {
    }

    // Each step maps its failure to an OpenFailure: not an archive, no entry with exactly this
    // case-sensitive name, or an entry that cannot be read.
    OpenFailure open(const QString &name)
    {
        if (!m_zip.open(QuaZip::mdUnzip))
            return OpenFailure::NotZip;
        if (!m_zip.setCurrentFile(name, QuaZip::csSensitive))
            return OpenFailure::NoSuchEntry;
        QuaZipFileInfo64 info;
        // The declared size comes from the entry header and stays -1 when that header cannot be
        // read.
        if (m_zip.getCurrentFileInfo(&info))
            m_declared = static_cast<qint64>(info.uncompressedSize);
        if (!m_entry.open(QIODevice::ReadOnly))
            return OpenFailure::Unreadable;
        return OpenFailure::None;
    }

    qint64 declaredSize() const override { return m_declared; }
    QIODevice *device() override { return &m_entry; }

    bool close() override
    {
        m_entry.close();
        // Zero is ZIP_OK.
        return m_entry.getZipError() == 0;
    }

private:
    QuaZip m_zip;
    QuaZipFile m_entry;
    qint64 m_declared = -1;
};

class QuaZipComponent final : public Component {
public:
    std::unique_ptr<Writer> create(const QString &path, int *error) override
    {
        auto writer = std::make_unique<QuaZipWriter>(path);
        if (!writer->open()) {
            if (error)
                *error = writer->error();
            return nullptr;
        }
        return writer;
    }

    // The failure is written through `why` when it is given, and any failure returns null.
    std::unique_ptr<EntryReader> openEntry(QIODevice *archive, const QString &name, OpenFailure *why) override
    {
        auto reader = std::make_unique<QuaZipEntryReader>(archive);
        const OpenFailure failure = reader->open(name);
        if (why)
            *why = failure;
        if (failure != OpenFailure::None)
            return nullptr;
        return reader;
    }
};

} // namespace

extern "C" Q_DECL_EXPORT Component *velmo_zip_package(int interfaceVersion)
{
    return ModuleLoader::entryAnswer<QuaZipComponent>(interfaceVersion, kInterfaceVersion);
}
