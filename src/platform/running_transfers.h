#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>

// What running transfers keep on disk: a download's partial file, a
// preview's private folder. A transfer cut off by quitting never resumes to
// clean up after itself, so the quit path ends them all here; what a run
// that ended otherwise (a crash, a power cut) left behind is swept at the
// next start, never a file that another program or a running instance uses.
class RunningTransfers {
public:
    using Id = quint64;

    // Registers how to end a transfer and remove its files; the id drops it
    // again. Call remove() first thing when the transfer's owner goes.
    static Id add(std::function<void()> end);
    static void remove(Id id);
    // Ends every transfer still registered: for the app's quit.
    static void endAll();

    // Marks the file or folder open on `descriptor` as in use for as long as
    // it stays open: a lock the system drops with the process, however that
    // ends. False when no lock can be had there.
    static bool holdInUse(int descriptor);

    // Removes the entries of `folder` whose whole name matches `name` (plain
    // files, or folders with what they hold when `folders`) that belong to
    // this user, that no process holds in use and that have not changed for
    // a minute (a transfer that has just made its file has not locked it
    // yet). Links are never followed. The paths removed.
    static QStringList sweep(const QString &folder, const QRegularExpression &name, bool folders);
};
