#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

// Shows a saved file, selected, in the desktop's file manager: the
// freedesktop FileManager1 service over D-Bus, or Explorer on Windows, with
// the path as one argument (never through a shell). Tests replace it with a
// recording fake.
class FileManager {
public:
    virtual ~FileManager();
    // False when no file manager could be asked to show it.
    virtual QCoro::Task<bool> showItem(QString path);

    static FileManager &instance();
    // Null restores the desktop's file manager.
    static void setInstance(std::unique_ptr<FileManager> manager);
};
