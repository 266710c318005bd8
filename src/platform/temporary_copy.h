#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// A file fetched for the user to look at (a case file for a preview): it
// lives alone in a private temporary folder (owner only) and goes, folder
// and all, with the last handle to it. Handles are cheap to copy; a window
// that shows the file keeps one while it is open. While a copy lives, its
// folder is held in use and registered with RunningTransfers, so quitting
// removes it and another instance's start-up leaves it alone.
class TemporaryCopy {
public:
    TemporaryCopy() = default;

    // A fresh private folder under Folders::temporary() for a file named
    // after `name`, reduced to a safe base name. A null copy when the folder
    // cannot be made, with `error` saying why.
    static TemporaryCopy create(const QString &name, QString *error = nullptr);

    bool isNull() const { return !m_holder; }
    // Where the file is (or is to be written); empty for a null copy.
    QString path() const;
    // The file's size now; 0 when it is missing.
    qint64 size() const;

    // Removes the private folders that earlier runs left in `temporary`
    // (where create() makes them: Folders::temporary(); "velmo-preview-XXXXXX",
    // no other name) and no running instance uses. The paths removed.
    static QStringList sweepLeftovers(const QString &temporary);

private:
    struct Holder;
    std::shared_ptr<const Holder> m_holder;
};
