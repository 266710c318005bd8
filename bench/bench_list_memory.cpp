// Resident memory of a line's open claims, 50,000 (or the count given):
// 1. the records' own size, read by the fast list reader, against the answer
//    they were read from;
// 2. the whole process after a load the way the app loads a list: the answer
//    served gzipped over HTTP on 127.0.0.1, fetched and read by the services,
//    published by the claim store, which then gives the freed answer back to
//    the system. Twice: the second load replaces the first list. The process
//    after the load must be within 10 % of what it is after malloc_trim(0).
// Measure a release build (AddressSanitizer has an allocator of its own).
// Run: bench_list_memory [health|od|mact] [count]
#include "answer_server.h"
#include "claim_answers.h"
#include "core/constants/app_constants.h"
#include "data/models/claim_list_reader.h"
#include "data/services/cache_service.h"
#include "data/services/mongo_service.h"
#include "platform/env_file.h"
#include "platform/memory_trim.h"
#include "presentation/cubits/claims/claims_cubit.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QThreadPool>

#include <httplib.h>
#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace {

constexpr double kAllowedAboveTrimmed = 0.10;

// Resident set size in bytes, from /proc/self/statm.
long long residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4096 : -1;
}

double megabytes(long long bytes) { return static_cast<double>(bytes) / 1e6; }

template <typename Record>
int measureRecords(const char *line, int count)
{
    QByteArray body;
    {
        const std::string text = claimAnswerText<Record>(count);
        body = QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    }
    const qsizetype answerSize = body.size();
    malloc_trim(0);
    // The body is counted before and freed by the reader: what stays is the records.
    const long long before = residentBytes() - answerSize;
    ClaimListAnswer<Record> answer = ClaimListReader::read<Record>(std::move(body));
    malloc_trim(0);
    const long long after = residentBytes();
    const double held = static_cast<double>(after - before);
    std::printf("%s: %lld claims from %.1f MB of answer; records hold %.1f MB resident: %.2fx the answer\n", line,
                static_cast<long long>(answer.records.size()), answerSize / 1e6, held / 1e6, held / answerSize);
    return answer.records.size() == count ? 0 : 1;
}

struct Line {
    const char *name;
    const char *path;
    QCoro::Task<> (ClaimsCubit::*load)();
};

// Waits, with the event loop running, until the load has published and the
// work it left behind has ended: the releases on workers, and the trim that
// follows them (MemoryTrim::trimSoon), within a bound.
void loadAndSettle(ClaimsCubit &store, const Line &line, long long &whenShown)
{
    const unsigned trims = MemoryTrim::trimsRun();
    bool done = false;
    QCoro::connect((store.*line.load)(), &store, [&done] { done = true; });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    whenShown = residentBytes();
    QElapsedTimer settle;
    settle.start();
    while (MemoryTrim::trimsRun() == trims && settle.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThreadPool::globalInstance()->waitForDone();
}

template <typename Record>
int measureLoad(const Line &line, int count)
{
    AnswerServer server({{line.path, claimAnswerText<Record>(count)}});
    Env::set(EnvFile::parse(QStringLiteral("BASE_URL=http://127.0.0.1:%1").arg(server.port())));
    ClaimsCubit store(std::make_shared<CacheService>(), AppConstants::logger(), std::make_shared<MongoService>());
    malloc_trim(0);
    const long long before = residentBytes();
    std::printf("%s: %d claims served as %.1f MB of gzip; process before the first load: %.1f MB resident\n",
                line.name, count, server.gzippedMegabytes(), megabytes(before));
    int failures = 0;
    for (const char *round : {"first load", "second load (replaces the first list)"}) {
        long long whenShown = 0;
        loadAndSettle(store, line, whenShown);
        const auto *loaded = std::get_if<ClaimsLoaded>(&store.state());
        const long long afterLoad = residentBytes();
        malloc_trim(0);
        const long long trimmed = residentBytes();
        const double above = static_cast<double>(afterLoad - trimmed) / static_cast<double>(trimmed);
        const bool ok = loaded != nullptr && above <= kAllowedAboveTrimmed;
        std::printf("  %s: %s; resident when published %.1f MB, after the load settles %.1f MB, "
                    "after malloc_trim(0) %.1f MB: %+.1f %% (%s, at most %+.0f %%)\n",
                    round, loaded ? "published" : "NOT published", megabytes(whenShown), megabytes(afterLoad),
                    megabytes(trimmed), 100.0 * above, ok ? "ok" : "FAIL", 100.0 * kAllowedAboveTrimmed);
        failures += ok ? 0 : 1;
    }
    return failures;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("velmo.*.debug=false\nvelmo.*.info=false"));
    const char *name = argc > 1 ? argv[1] : "health";
    const int count = argc > 2 ? std::stoi(argv[2]) : 50000;
    if (std::strcmp(name, "od") == 0) {
        const Line line{"od", "/api/fetch-open-od", &ClaimsCubit::loadMotorClaims};
        return measureRecords<ODClaim>(name, count) + measureLoad<ODClaim>(line, count) > 0 ? 1 : 0;
    }
    if (std::strcmp(name, "mact") == 0) {
        const Line line{"mact", "/api/fetch-open-mact", &ClaimsCubit::loadTPPClaims};
        return measureRecords<MACTClaim>(name, count) + measureLoad<MACTClaim>(line, count) > 0 ? 1 : 0;
    }
    const Line line{"health", "/api/fetch-open-health", &ClaimsCubit::loadHealthClaims};
    return measureRecords<HealthClaim>("health", count) + measureLoad<HealthClaim>(line, count) > 0 ? 1 : 0;
}
