// The longest gap of the GUI thread's event loop while big lists load.
// 1. 10,000 claims of each line, handed over the way the services hand them
//    over: the body read into records on a worker thread, the records handed
//    back and the previous list replaced on the GUI thread. The second load
//    of each line hands the replaced list to a worker thread to free.
// 2. The real road of a sign-in: 50,000 health claims (or the count given)
//    and the line's activity log (about four rows a claim, as the local
//    backend keeps) served gzipped over HTTP on 127.0.0.1, fetched through
//    HttpSender and read by the services, published by the claim store and
//    the log's state holder, both at once; then again, as a Refresh and the
//    log's poll do.
// A 1 ms timer stamps the loop; a gap above 16 ms is a dropped frame. Each
// gap is also counted in the CPU time the GUI thread spent in it, which a
// loaded machine does not lengthen: the served road passes when no gap
// holds more than 16 ms of it. Measure a release build.
// Run: bench_gui_stall [count] [served count]
#include "answer_server.h"
#include "claim_answers.h"
#include "core/constants/app_constants.h"
#include "data/models/claim_list_reader.h"
#include "data/models/release_off_thread.h"
#include "data/services/cache_service.h"
#include "data/services/mongo_service.h"
#include "platform/desktop_notifier.h"
#include "platform/env_file.h"
#include "platform/memory_trim.h"
#include "presentation/cubits/claim_logs/logs_bloc.h"
#include "presentation/cubits/claims/claims_cubit.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>

namespace {

constexpr double kFrameMs = 16.0;

qint64 threadCpuNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

struct Loop {
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longestGap = 0;
    // The CPU time of the GUI thread within a gap: the gap less the time
    // other processes had the processor.
    qint64 lastCpu = 0;
    qint64 longestBusy = 0;

    void tick()
    {
        const qint64 now = clock.nsecsElapsed();
        const qint64 cpu = threadCpuNanoseconds();
        longestGap = std::max(longestGap, now - last);
        longestBusy = std::max(longestBusy, cpu - lastCpu);
        last = now;
        lastCpu = cpu;
    }
    void restart()
    {
        last = clock.nsecsElapsed();
        lastCpu = threadCpuNanoseconds();
        longestGap = 0;
        longestBusy = 0;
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

// A line's activity log as the local backend keeps it for `claims` claims:
// created, assigned, a tab now and then, one or two documents received.
std::string activityLogText(int claims)
{
    Json rows = Json::array();
    const QDate base(2025, 6, 30);
    for (int i = 0; i < claims; ++i) {
        const std::string claim = "CL/2026/" + std::to_string(100000 + i);
        const std::string day = base.addDays(-(i % 365)).toString(QStringLiteral("dd/MM/yyyy")).toStdString();
        auto row = [&](const char *time, const char *event, const std::string &message, const std::string &detail) {
            rows.push_back(Json::array({claim, day, time, event, message, "Admin", detail}));
        };
        row("10:00", "claim_created", "New claim " + claim + " created", "Company: Insurer " + std::to_string(i % 7));
        row("10:30", "investigator_assigned", "Ravi Kulkarni assigned to Hospital Tab", "Assigned by Admin");
        if (i % 2 == 0)
            row("17:00", "tab_completed", "Hospital Tab completed", "Hospital Tab completed by Ravi Kulkarni");
        row("16:00", "document_completed", "Discharge Summary status updated to Recieved",
            "Discharge Summary received for Hospital Tab");
        if (i % 3 == 0)
            row("16:30", "document_completed", "Final Bill status updated to Recieved",
                "Final Bill received for Insured Tab");
    }
    return Json{{"success", true}, {"logs", std::move(rows)}}.dump();
}

// Signs in as far as the health home: the list and the log at once, twice.
int measureServed(int count, Loop &loop)
{
    const std::string logText = activityLogText(count);
    AnswerServer server({{"/api/fetch-open-health", claimAnswerText<HealthClaim>(count)},
                         {"/api/logs/health", logText}});
    Env::set(EnvFile::parse(QStringLiteral("BASE_URL=http://127.0.0.1:%1").arg(server.port())));
    std::printf("served: %d health claims and their activity log (%.1f MB of JSON), %.1f MB of gzip in all\n", count,
                logText.size() / 1e6, server.gzippedMegabytes());
    // Nothing is announced (the documents are older than the watermark); the
    // log is still searched for them, as at every poll.
    DesktopNotifier::setInstance(std::make_shared<RecordingNotifier>());
    LogsBloc::saveLastNotificationTime(QDateTime::currentDateTime(), ClaimTypes::health);
    ClaimsCubit store(std::make_shared<CacheService>(), AppConstants::logger(), std::make_shared<MongoService>());
    LogsBloc logs;
    int failures = 0;
    for (const char *round : {"sign-in", "refresh and poll"}) {
        const unsigned trims = MemoryTrim::trimsRun();
        loop.restart();
        QElapsedTimer took;
        took.start();
        bool listed = false;
        bool logged = false;
        QCoro::connect(store.loadHealthClaims(), &store, [&listed] { listed = true; });
        QCoro::connect(logs.fetchLogs(ClaimTypes::health), &logs, [&logged] { logged = true; });
        while (!listed || !logged)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        const qint64 shown = took.elapsed();
        // What the loads leave behind: releases on workers, then the trim.
        QElapsedTimer settle;
        settle.start();
        while (MemoryTrim::trimsRun() == trims && settle.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        loop.tick();
        const auto *loaded = std::get_if<ClaimsLoaded>(&store.state());
        const bool ok = loaded && !logs.state().hasError && loop.longestBusy / 1e6 <= kFrameMs;
        std::printf("served, %s: list and log shown in %lld ms (%s, %lld log rows); longest event-loop gap %.1f ms, "
                    "of it GUI-thread CPU %.1f ms: %s\n",
                    round, static_cast<long long>(shown), loaded ? "published" : "NOT published",
                    static_cast<long long>(logs.state().logs.size()), loop.longestGap / 1e6, loop.longestBusy / 1e6,
                    ok ? "ok" : "FAIL");
        failures += ok ? 0 : 1;
    }
    return failures;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QLoggingCategory::setFilterRules(QStringLiteral("velmo.*.debug=false\nvelmo.*.info=false"));
    const int count = argc > 1 ? std::stoi(argv[1]) : 10000;
    const int served = argc > 2 ? std::stoi(argv[2]) : 50000;
    Loop loop;
    loop.clock.start();
    QTimer stamp;
    stamp.setTimerType(Qt::PreciseTimer);
    QObject::connect(&stamp, &QTimer::timeout, [&loop] { loop.tick(); });
    stamp.start(1);
    measure<HealthClaim>("health", count, loop);
    measure<ODClaim>("od", count, loop);
    measure<MACTClaim>("mact", count, loop);
    const int failures = measureServed(served, loop);
    std::printf("%s (served road: no gap over %.0f ms of GUI-thread CPU)\n", failures ? "FAIL" : "PASS", kFrameMs);
    return failures ? 1 : 0;
}
