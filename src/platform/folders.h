#pragma once

#include <QString>

#include <memory>

// Where the product writes files for the user. Tests replace the lookup with
// FixedFolders (Downloads is not moved by QStandardPaths' test mode).
class Folders {
public:
    // Where a download goes when Downloads cannot be made: Documents, or
    // straight to the private folder. Never the shared temporary folder,
    // where other users could read or plant files.
    enum class Fallback { Documents, Private };

    virtual ~Folders();

    // The platform's Downloads folder, or empty when it reports none.
    virtual QString platformDownloads() const;
    virtual QString documents() const;
    virtual QString temporary() const;
    // A folder only this user can open (0700) under the application data.
    virtual QString privateDownloads() const;

    // The folder a download goes to: Downloads, else the fallback, else the
    // private folder. The folder exists when this returns (empty only when
    // nothing at all can be created).
    QString downloads(Fallback fallback = Fallback::Documents) const;

    static Folders &instance();
    static void setInstance(std::unique_ptr<Folders> folders);
};

// Fixed answers, for tests and for runs that must not touch the real folders.
class FixedFolders : public Folders {
public:
    explicit FixedFolders(QString downloads, QString documents = {}, QString temporary = {}, QString privateFolder = {});

    QString platformDownloads() const override { return m_downloads; }
    QString documents() const override;
    QString temporary() const override;
    QString privateDownloads() const override;

private:
    QString m_downloads;
    QString m_documents;
    QString m_temporary;
    QString m_private;
};
