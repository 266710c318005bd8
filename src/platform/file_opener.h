#pragma once

#include <QString>

#include <memory>

// Opens a file with the desktop's default application. Tests replace it
// with a recording opener.
class FileOpener {
public:
    virtual ~FileOpener();
    // False when the desktop could not be asked to open it.
    virtual bool open(const QString &path);

    static FileOpener &instance();
    // Null restores the desktop's opener.
    static void setInstance(std::unique_ptr<FileOpener> opener);
};
