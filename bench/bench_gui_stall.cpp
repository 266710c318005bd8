// The longest gap of the GUI thread's event loop while 10,000 claims of each
// line load the way the services load them: the body read into records on a
// worker thread, the records handed back and the previous list replaced on
// the GUI thread. A 1 ms timer stamps the loop; a gap above 16 ms is a
// dropped frame. The second load of each line hands the replaced list to a
// worker thread to free. Run: bench_gui_stall [count]
#include "claim_answers.h"
#include "data/models/claim_list_reader.h"
#include "data/models/release_off_thread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

namespace {

struct Loop {
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longestGap = 0;

    void tick()
    {
        const qint64 now = clock.nsecsElapsed();
        longestGap = std::max(longestGap, now - last);
        last = now;
    }
    void restart()
    {
        last = clock.nsecsElapsed();
        longestGap = 0;
    }
};

template <typename Record>
ClaimListAnswer<Record> readOnWorker(QByteArray body)
{
    return ClaimListReader::read<Record>(std::move(body));
}

// Loads the list twice (a refresh replaces the first list) and reports the
// longest gap of the loop meanwhile.
template <typename Record>
void measure(const char *line, int count, Loop &loop)
{
    const std::string text = claimAnswerText<Record>(count);
    QList<Record> shown;
    qint64 longest = 0;
    for (int round = 0; round < 2; ++round) {
        QByteArray body(text.data(), static_cast<qsizetype>(text.size()));
        loop.restart();
        QFutureWatcher<ClaimListAnswer<Record>> watcher;
        QElapsedTimer took;
        took.start();
        watcher.setFuture(QtConcurrent::run(&readOnWorker<Record>, std::move(body)));
        while (!watcher.isFinished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
        // What the GUI thread does with the answer: take the records, drop the
        // old ones (in place the first time, on a worker the second).
        if (round == 1)
            releaseOffThread(std::exchange(shown, {}));
        shown = std::move(watcher.future().takeResult().records);
        loop.tick();
        longest = std::max(longest, loop.longestGap);
        std::printf("%s round %d: %lld claims from %.1f MB in %lld ms; longest event-loop gap %.1f ms\n", line,
                    round + 1, static_cast<long long>(shown.size()), text.size() / 1e6,
                    static_cast<long long>(took.elapsed()), loop.longestGap / 1e6);
    }
    loop.restart();
    shown = {};
    loop.tick();
    std::printf("%s: dropping %d records in place takes %.1f ms of the GUI thread\n", line, count,
                loop.longestGap / 1e6);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("velmo.*.debug=false"));
    const int count = argc > 1 ? std::stoi(argv[1]) : 10000;
    Loop loop;
    loop.clock.start();
    QTimer stamp;
    stamp.setTimerType(Qt::PreciseTimer);
    QObject::connect(&stamp, &QTimer::timeout, [&loop] { loop.tick(); });
    stamp.start(1);
    measure<HealthClaim>("health", count, loop);
    measure<ODClaim>("od", count, loop);
    measure<MACTClaim>("mact", count, loop);
    return 0;
}
