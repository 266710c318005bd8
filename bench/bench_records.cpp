// Throughput of reading claim lists: a backend answer of 10,000 claims of
// one line, from bytes to records by the fast list reader and by the
// map-form road (nlohmann), against each parser's parse alone of the same
// text; and the records' map forms written back to JSON text. The closed
// lists the same way, by the claim store's strict rules.
#include "claim_answers.h"
#include "core/utils/json.h"
#include "data/models/claim_list_reader.h"
#include "data/models/closed_claim_readers.h"
#include "data/models/health_claim.h"
#include "data/models/mact_claim.h"
#include "data/models/od_claim.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <QLoggingCategory>

#include <string>

namespace {

constexpr int kRecords = 10000;

template <typename Record>
const std::string &answerText()
{
    static const std::string text = claimAnswerText<Record>(kRecords);
    return text;
}

template <typename Record>
void BM_RecordsRoundTrip(benchmark::State &state)
{
    const std::string &text = answerText<Record>();
    for (auto _ : state) {
        // The answer is read as the services do: parsed, then handed over whole.
        const QList<Record> records = Record::listFromJson(Json::parse(text));
        Json written = Json::array();
        for (const Record &record : records)
            written.push_back(record.toMap());
        std::string out = written.dump();
        benchmark::DoNotOptimize(out);
        if (records.size() != kRecords)
            state.SkipWithError("records were skipped");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(kRecords), benchmark::Counter::kIsIterationInvariantRate);
}

template <typename Record>
void BM_ParseOnly(benchmark::State &state)
{
    const std::string &text = answerText<Record>();
    for (auto _ : state) {
        Json answer = Json::parse(text);
        benchmark::DoNotOptimize(answer);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

QByteArray answerBytes(const std::string &text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// simdjson's parse alone: a whole DOM of the answer, the parser reused as a
// long-lived reader would.
template <typename Record>
void BM_SimdjsonParseOnly(benchmark::State &state)
{
    const simdjson::padded_string text(answerText<Record>());
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(text).get(root) != simdjson::SUCCESS)
            state.SkipWithError("not JSON");
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// Bytes to records as the services read an answer today: one parse into
// ordered JSON, then the records.
template <typename Record>
void BM_MapFormRoad(benchmark::State &state)
{
    const QByteArray bytes = answerBytes(answerText<Record>());
    for (auto _ : state) {
        QList<Record> records = Record::listFromJson(parseJson(bytes));
        benchmark::DoNotOptimize(records);
        if (records.size() != kRecords)
            state.SkipWithError("records were skipped");
        state.PauseTiming();
        records = {};
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

// Bytes to records by the fast list reader. The body is handed over as a
// reply's body is (its copy is made outside the timing).
template <typename Record>
void BM_FastListRead(benchmark::State &state)
{
    const QByteArray bytes = answerBytes(answerText<Record>());
    for (auto _ : state) {
        state.PauseTiming();
        QByteArray body(bytes.constData(), bytes.size());
        state.ResumeTiming();
        ClaimListAnswer<Record> answer = ClaimListReader::read<Record>(std::move(body));
        benchmark::DoNotOptimize(answer);
        if (answer.records.size() != kRecords)
            state.SkipWithError("records were skipped");
        // Freeing the records is not reading them.
        state.PauseTiming();
        answer = {};
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(kRecords), benchmark::Counter::kIsIterationInvariantRate);
}

// The same on one thread: the reading alone, without the pieces a large
// answer is split into on a machine with cores to spare.
template <typename Record>
void BM_FastListReadOneThread(benchmark::State &state)
{
    ClaimListReader::setReadingThreads(1);
    BM_FastListRead<Record>(state);
    ClaimListReader::setReadingThreads(0);
}

// A closed list of one line by the claim store's rules, from bytes to
// records: by the fast list reader, by the same rules over a parsed answer,
// and as it was read before (parsed, its objects copied out, then read).
enum class ClosedRoad { Fast, FastOneThread, MapForms, Before };

template <typename Record, ClosedRoad road>
void BM_ClosedList(benchmark::State &state)
{
    using Reading = record_fields::ClosedReading<Record>;
    const QByteArray bytes = answerBytes(answerText<Record>());
    for (auto _ : state) {
        state.PauseTiming();
        QByteArray body(bytes.constData(), bytes.size());
        state.ResumeTiming();
        QList<Record> records;
        if constexpr (road == ClosedRoad::Fast || road == ClosedRoad::FastOneThread) {
            ClaimListReader::setReadingThreads(road == ClosedRoad::Fast ? 0 : 1);
            records = ClaimListReader::read<Record, Reading>(std::move(body)).records;
            ClaimListReader::setReadingThreads(0);
        } else if constexpr (road == ClosedRoad::MapForms) {
            records = ClaimListReader::readWithMapForms<Record, Reading>(body).records;
        } else {
            const Json answer = parseJson(body);
            Json objects = Json::array();
            for (const Json &element : answer) {
                if (element.is_object())
                    objects.push_back(element);
            }
            if constexpr (std::is_same_v<Record, MotorClaim>)
                records = ClosedClaimReaders::readMotorList(objects).records;
            else
                records = ClosedClaimReaders::readTPPList(objects).records;
        }
        benchmark::DoNotOptimize(records);
        if (records.size() != kRecords)
            state.SkipWithError("records were skipped");
        state.PauseTiming();
        records = {};
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(kRecords), benchmark::Counter::kIsIterationInvariantRate);
}

// The records' own share: list reading from a parsed answer that stays
// alive (rows copied), and map forms.
template <typename Record>
void BM_ListFromJson(benchmark::State &state)
{
    const Json answer = Json::parse(answerText<Record>());
    for (auto _ : state) {
        QList<Record> records = Record::listFromJson(answer);
        benchmark::DoNotOptimize(records);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(answerText<Record>().size()));
}

template <typename Record>
void BM_ToMap(benchmark::State &state)
{
    const QList<Record> records = Record::listFromJson(Json::parse(answerText<Record>()));
    for (auto _ : state) {
        Json written = Json::array();
        for (const Record &record : records)
            written.push_back(record.toMap());
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(answerText<Record>().size()));
}

} // namespace

BENCHMARK_TEMPLATE(BM_SimdjsonParseOnly, HealthClaim)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FastListRead, HealthClaim)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FastListReadOneThread, HealthClaim)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_MapFormRoad, HealthClaim)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_SimdjsonParseOnly, ODClaim)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FastListRead, ODClaim)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FastListReadOneThread, ODClaim)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_MapFormRoad, ODClaim)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_SimdjsonParseOnly, MACTClaim)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FastListRead, MACTClaim)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FastListReadOneThread, MACTClaim)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_MapFormRoad, MACTClaim)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_SimdjsonParseOnly, MotorClaim)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ClosedList, MotorClaim, ClosedRoad::Fast)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ClosedList, MotorClaim, ClosedRoad::FastOneThread)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ClosedList, MotorClaim, ClosedRoad::MapForms)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ClosedList, MotorClaim, ClosedRoad::Before)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_SimdjsonParseOnly, TPPClaim)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ClosedList, TPPClaim, ClosedRoad::Fast)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ClosedList, TPPClaim, ClosedRoad::FastOneThread)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ClosedList, TPPClaim, ClosedRoad::MapForms)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ClosedList, TPPClaim, ClosedRoad::Before)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ListFromJson, HealthClaim)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ToMap, HealthClaim)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ListFromJson, ODClaim)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ToMap, ODClaim)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ListFromJson, MACTClaim)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ToMap, MACTClaim)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ParseOnly, HealthClaim)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_RecordsRoundTrip, HealthClaim)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ParseOnly, ODClaim)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_RecordsRoundTrip, ODClaim)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ParseOnly, MACTClaim)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_RecordsRoundTrip, MACTClaim)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The records' debug lines would measure the console, not the parsing.
    QLoggingCategory::setFilterRules(QStringLiteral("velmo.*.debug=false"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
