// The open-claims grid under big lists:
// - a search keystroke over 50,000 claims through narrowing, model and view,
//   against a plain loop with the same match (with and without a sort);
// - an answer of 10,000 claims from JSON bytes to a ready model, against
//   nlohmann's parse alone of the same bytes;
// - a published 10,000-claim list, from the store until the panel shows it.
#include "core/utils/json.h"
#include "data/models/mact_claim.h"
#include "core/constants/app_constants.h"
#include "data/services/cache_service.h"
#include "data/services/mongo_service.h"
#include "platform/clock.h"
#include "presentation/cubits/claims/claims_cubit.h"
#include "presentation/widgets/grid/claims_grid_data_source.h"
#include "presentation/widgets/grid/claims_grid_view.h"
#include "presentation/widgets/grid/claims_list.h"
#include "presentation/widgets/grid/claims_narrowing.h"
#include "presentation/widgets/grid/open_claims_table.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QLoggingCategory>

#include <memory>

namespace {

const QDate kToday(2026, 12, 14);
const QStringList kCompanies{"Acko GIC", "Bajaj GIC", "Care Insurance", "HDFC Ergo", "ICICI Lombard", "SBI GIC"};

QList<TPPClaim> makeClaims(int count)
{
    QList<TPPClaim> claims;
    claims.reserve(count);
    for (int i = 0; i < count; ++i) {
        TPPClaim claim;
        claim.claim_no = QStringLiteral("TP/2026/%1").arg(100000 + i);
        claim.company = kCompanies[i % kCompanies.size()];
        claim.case_type = i % 3 == 0 ? QStringLiteral("Injury") : QStringLiteral("Death");
        claim.allocation_date = kToday.addDays(-(i % 45)).toString(QStringLiteral("dd/MM/yyyy"));
        claim.mact_no = QStringLiteral("MACP/%1/2026").arg(i);
        claim.court_loc = QStringLiteral("MACT Pune");
        claim.iv_reg_no = QStringLiteral("MH12 AB %1").arg(1000 + i % 9000);
        claim.insured_name = QStringLiteral("Insured %1").arg(i % 997);
        claim.driver_name = QStringLiteral("Driver %1").arg(i % 991);
        claim.applicant_name = QStringLiteral("Applicant %1").arg(i % 983);
        claim.total_claim_amount = 1000.5 * (i % 50);
        claim.case_progress = i % 101;
        claim.investigators = {InvestigatorRow::make(QStringLiteral("Ravi Kulkarni"), QStringLiteral("Driver Tab"),
                                                     QStringLiteral("01/12/2026"), QStringLiteral("10:00")),
                               InvestigatorRow::make(QStringLiteral("Meena Iyer"), QStringLiteral("Garage Tab"),
                                                     QStringLiteral("01/12/2026"), QStringLiteral("11:00"))};
        claim.driver_tab = i % 2 == 0;
        claims.append(claim);
    }
    return claims;
}

// The same match as the panel's, written as the obvious loop over records.
qsizetype plainLoop(const QList<TPPClaim> &claims, const QString &query)
{
    const QString lower = query.toLower();
    qsizetype found = 0;
    for (const TPPClaim &c : claims) {
        for (const QString *field : {&c.claim_no, &c.company, &c.case_type, &c.iv_reg_no, &c.insured_name,
                                     &c.driver_name, &c.applicant_name}) {
            if (field->toLower().contains(lower)) {
                ++found;
                break;
            }
        }
    }
    return found;
}

class Store : public ClaimsCubit {
public:
    Store()
        : ClaimsCubit(std::make_shared<CacheService>(), AppConstants::logger(), std::make_shared<MongoService>())
    {
    }
    void publish(ClaimsLoaded state)
    {
        static qint64 tick = 0;
        state.lastUpdated = QDateTime(kToday, QTime(9, 0)).addSecs(++tick);
        emitState(std::move(state));
    }
};

// A typed query that matches about one claim in ten, as a user's partial
// claim number does.
const QStringList kQueries{"/1001", "/1002", "/1003", "/1004"};

void BM_SearchPlainLoop(benchmark::State &state)
{
    const QList<TPPClaim> claims = makeClaims(50000);
    int n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(plainLoop(claims, kQueries[n++ % kQueries.size()]));
}

// A list of thousands is made ready, sorted and searched on a worker: waits
// until it shows as chosen.
void waitTaken(const ClaimsList &list)
{
    while (list.isLoading() || list.isNarrowing() || list.dataSource()->isSorting())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void BM_SearchKeystroke(benchmark::State &state)
{
    const bool sorted = state.range(0) != 0;
    Store store;
    ClaimsLoaded loaded;
    loaded.tppClaims = makeClaims(50000);
    store.publish(loaded);
    ClaimsList list(store, OpenClaimsTable::tpp());
    list.resize(1400, 900);
    list.show();
    waitTaken(list);
    if (sorted) {
        list.grid()->sortByColumn(8); // TAT
        waitTaken(list);
    }
    int n = 0;
    for (auto _ : state) {
        // One keystroke: the field's text changes, a worker narrows the
        // rows, the panel takes them, the model resets and the view lays
        // out and paints.
        list.searchField()->setText(kQueries[n++ % kQueries.size()]);
        waitTaken(list);
        QCoreApplication::processEvents();
    }
    state.counters["shown"] = static_cast<double>(list.dataSource()->rowCount());
}

std::string answerOf(const QList<TPPClaim> &claims)
{
    Json list = Json::array();
    for (const TPPClaim &claim : claims)
        list.push_back(claim.toMap());
    return list.dump();
}

void BM_ParseOnly(benchmark::State &state)
{
    const std::string text = answerOf(makeClaims(10000));
    for (auto _ : state) {
        Json answer = Json::parse(text);
        benchmark::DoNotOptimize(answer);
    }
}

// The service's share alone: the records as the service reads them.
void BM_BytesToRecords(benchmark::State &state)
{
    const std::string text = answerOf(makeClaims(10000));
    for (auto _ : state) {
        QList<MACTClaim> records = MACTClaim::listFromJson(Json::parse(text));
        benchmark::DoNotOptimize(records);
    }
}

// The panel's share alone: rows from records already read.
void BM_RecordsToRows(benchmark::State &state)
{
    ClaimsLoaded loaded;
    loaded.tppClaims = makeClaims(10000);
    const OpenClaimsTable table = OpenClaimsTable::tpp();
    for (auto _ : state) {
        QList<ClaimGridRow> rows = table.buildRows(loaded, kToday);
        benchmark::DoNotOptimize(rows);
    }
}

void BM_BytesToModel(benchmark::State &state)
{
    const std::string text = answerOf(makeClaims(10000));
    const OpenClaimsTable table = OpenClaimsTable::tpp();
    ClaimsGridDataSource source(table.columns);
    for (auto _ : state) {
        // As the service reads a list (each element moved into its record),
        // then the panel's row build and the model.
        QList<MACTClaim> records = MACTClaim::listFromJson(Json::parse(text));
        ClaimsLoaded loaded;
        loaded.tppClaims.reserve(records.size());
        for (MACTClaim &record : records)
            loaded.tppClaims.append(TPPClaim(std::move(record)));
        QList<ClaimGridRow> rows = table.buildRows(loaded, kToday);
        const auto shown = ClaimsNarrowing::narrow(rows, {}, table.bands);
        source.setRows(std::move(rows), shown);
    }
}

void BM_PanelTakesPublishedList(benchmark::State &state)
{
    Store store;
    ClaimsList list(store, OpenClaimsTable::tpp());
    list.resize(1400, 900);
    list.show();
    QCoreApplication::processEvents();
    ClaimsLoaded loaded;
    loaded.tppClaims = makeClaims(10000);
    for (auto _ : state) {
        // Made ready on a worker, then taken by the GUI thread.
        store.publish(loaded);
        waitTaken(list);
    }
}

} // namespace

BENCHMARK(BM_SearchPlainLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BytesToRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordsToRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BytesToModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanelTakesPublishedList)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("velmo.*.debug=false\nvelmo.claims.info=false"));
    Clock::setNowForTesting([] { return QDateTime(kToday, QTime(9, 0)); });
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
