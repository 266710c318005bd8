#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QExposeEvent>
#include <QObject>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>

// Measures how long a program takes to put its first window on the screen
// (bench/startup_ratio.sh). With VELMO_STARTUP_PROBE set to the launch time
// in nanoseconds since the epoch, the first window exposed and painted
// prints the milliseconds since launch and ends the process at once.
// Header-only, so the bare Qt window it is compared with uses the same code.
class StartupProbe : public QObject {
public:
    // Watches the whole application; nothing without the variable.
    static void install()
    {
        bool ok = false;
        const qint64 launched = qEnvironmentVariable("VELMO_STARTUP_PROBE").toLongLong(&ok);
        if (ok && launched > 0)
            QCoreApplication::instance()->installEventFilter(new StartupProbe(launched));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_seen && event->type() == QEvent::Expose && qobject_cast<QWindow *>(watched)
            && static_cast<QWindow *>(watched)->isExposed()) {
            m_seen = true;
            // The window paints while it handles this expose; the timer runs after that.
            QTimer::singleShot(0, this, [this] { report(); });
        }
        return false;
    }

private:
    explicit StartupProbe(qint64 launched)
        : QObject(QCoreApplication::instance())
        , m_launched(launched)
    {
    }

    void report() const
    {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        const qint64 nanoseconds = qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
        std::printf("%.1f\n", double(nanoseconds - m_launched) / 1e6);
        std::fflush(stdout);
        std::_Exit(0);
    }

    qint64 m_launched;
    bool m_seen = false;
};
