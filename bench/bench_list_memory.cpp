// Resident memory of a line's open claims held as records, against the size
// of the answer they were read from: 50,000 claims (or the count given) read
// by the fast list reader. Run: bench_list_memory [health|od|mact] [count]
#include "claim_answers.h"
#include "data/models/claim_list_reader.h"

#include <QByteArray>
#include <QFile>
#include <QLoggingCategory>

#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Resident set size in bytes, from /proc/self/statm.
long long residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4096 : -1;
}

template <typename Record>
int measure(const char *line, int count)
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

} // namespace

int main(int argc, char **argv)
{
    QLoggingCategory::setFilterRules(QStringLiteral("velmo.*.debug=false"));
    const char *line = argc > 1 ? argv[1] : "health";
    const int count = argc > 2 ? std::stoi(argv[2]) : 50000;
    if (std::strcmp(line, "od") == 0)
        return measure<ODClaim>(line, count);
    if (std::strcmp(line, "mact") == 0)
        return measure<MACTClaim>(line, count);
    return measure<HealthClaim>("health", count);
}
