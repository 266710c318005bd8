#pragma once

#include "platform/env_file.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <thread>

// What start-up needs before any window: the deployment's .env file.
struct Startup {
    // Where .env is looked for, in order: the working folder, then the
    // folder of the executable.
    static QStringList envCandidates(const QString &workingDir, const QString &applicationDir);

    struct EnvResult {
        std::optional<EnvFile> env;
        // A message naming the file and the missing key; empty on success.
        QString error;
    };
    // Loads the first candidate that exists. Missing, unreadable or empty
    // files are errors; a file without BASE_URL is not (the sign-in screen
    // reports it).
    static EnvResult loadEnv(const QStringList &candidates);

    // Turns the product's debug lines on or off as the build and the .env's
    // LogRules::settingKey say; QT_LOGGING_RULES still overrides both.
    static void installLogRules(const EnvFile &env);

    // Connects to the session bus on a worker. The accessibility bridge asks
    // for it while the first screen is built, and the desktop notifications
    // later; connecting (or learning there is no bus) can take several
    // milliseconds that the window should not wait for.
    static void connectSessionBusAhead();

    // Removes what earlier runs of the app left behind and no running
    // instance uses: its partial files (SavingSink's own names) in the
    // folders downloads go to, and its private preview folders under the
    // temporary folder. Nothing of another name is touched. The paths removed.
    static QStringList sweepLeftovers();
    // The same on a worker: a crowded Downloads or temporary folder is no
    // work for the first frame to wait for.
    static void sweepLeftoversAhead();
    // Quitting ends the transfers still running and removes their partial
    // files: cut off by the quit, they would never resume to do it.
    static void endTransfersOnQuit();
};

// Reads the system's font configuration on a thread of its own while the
// application connects to the display, so the sign-in screen's first text
// does not wait for it. finish() (or the destructor) waits for the thread;
// call it before any widget measures text.
class FontConfigWarmup {
public:
    FontConfigWarmup();
    ~FontConfigWarmup();
    FontConfigWarmup(const FontConfigWarmup &) = delete;
    FontConfigWarmup &operator=(const FontConfigWarmup &) = delete;
    void finish();

private:
    std::thread m_thread;
};
