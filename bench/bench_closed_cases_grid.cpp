// The closed-cases screens under big lists:
// - one filter change over 50,000 closed claims through narrowing, model and
//   statistics, against a plain loop running the same test per claim;
// - 10,000 closed claims to a workbook: building the rows on the caller's
//   thread, and writing the file.
#include "data/documents/xlsx_workbook.h"
#include "platform/clock.h"
#include "presentation/widgets/grid/claims_grid_data_source.h"
#include "presentation/widgets/grid/closed_cases_export.h"
#include "presentation/widgets/grid/closed_cases_table.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

namespace {

// A fixed today; main pins the clock to 09:00 of this same date, so every date made from it, and
// any day count measured against the clock, comes out the same on every run.
const QDate kToday(2026, 12, 14);
// Six results cycled by i % 6, so each one holds a sixth of the claims; the last differs from the
// first only in case.
const QStringList kResults{"Payable", "Repudiation", "Non Cooperation", "Withdrawn", "Sub-Standard", "payable"};

QList<MotorClaim> makeClaims(int count)
{
    QList<MotorClaim> claims;
    claims.reserve(count);
    for (int i = 0; i < count; ++i) {
        MotorClaim claim;
        claim.claim_no = QStringLiteral("OD/2026/%1").arg(100000 + i);
        claim.company = i % 2 ? QStringLiteral("Acko GIC") : QStringLiteral("HDFC Ergo");
        claim.case_type = i % 3 ? QStringLiteral("OD") : QStringLiteral("PA");
        // Allocation falls 10 to 99 days before today and closing 0 to 59 days before. For
        // example, i = 95 gives 15 and 35 days.
        claim.allocation_date = kToday.addDays(-(i % 90) - 10).toString(QStringLiteral("dd/MM/yyyy"));
        claim.case_close_date = kToday.addDays(-(i % 60)).toString(QStringLiteral("dd/MM/yyyy"));
        claim.case_result = kResults[i % kResults.size()];
        claim.insured_name = QStringLiteral("Insured %1").arg(i % 997);
        claim.garage_name = QStringLiteral("Garage %1").arg(i % 89);
        claim.iv_reg_no = QStringLiteral("MH12 AB %1").arg(1000 + i % 9000);
        claim.driver_name = QStringLiteral("Driver %1").arg(i % 991);
        claim.estimated_loss = 1000.5 * (i % 50);
        claim.final_progress_at_close = i % 101;
        claim.investigators = {InvestigatorRow::make(QStringLiteral("Ravi Kulkarni"), QStringLiteral("Driver Tab"),
                                                     QStringLiteral("01/12/2026"), QStringLiteral("10:00"))};
        claim.documents_status = {RowCells::make({"Statement", "Driver Tab", "Recieved", "", "", "", "", "",
                                                  "Verified - OK"})};
        claim.driver_tab = i % 2 == 0;
        claims.append(claim);
    }
    return claims;
}

// One change that sets search text, a result and a TAT together, so that every kind of test in the
// filter runs.
ClosedCasesFilter changedFilter()
{
    ClosedCasesFilter filter;
    filter.search = QStringLiteral("insured 1");
    filter.results = {QStringLiteral("Payable")};
    filter.tat = QStringLiteral("20");
    return filter;
}

// Builds the 50,000 rows once from the motor table. Both filter benchmarks read these rows.
struct Fixture {
    ClosedCasesTable table = ClosedCasesTable::motor();
    QList<ClaimGridRow> rows;
    Fixture()
    {
        ClaimsLoaded state;
        state.closedMotorClaims = makeClaims(50000);
        rows = table.buildRows(state);
    }
};

Fixture &fixture()
{
    // A function-local static is built on the first call only. That call comes before each timed
    // loop, so the row build is never timed.
    static Fixture f;
    return f;
}

void BM_ClosedFilterPlainLoop(benchmark::State &state)
{
    Fixture &f = fixture();
    const ClosedCasesFilter filter = changedFilter();
    for (auto _ : state) {
        qsizetype passed = 0;
        // The baseline: the same per-row test, run over every row with no model, so its time is
        // the test alone.
        for (const ClaimGridRow &row : std::as_const(f.rows))
            passed += ClosedCases::passes(row, filter, f.table) ? 1 : 0;
        benchmark::DoNotOptimize(passed);
    }
}

void BM_ClosedFilterChange(benchmark::State &state)
{
    Fixture &f = fixture();
    // The model gets all the rows once, outside the loop. Each round then times only the
    // narrowing, the swap of shown rows and the card counts.
    ClaimsGridDataSource model(f.table.columns);
    model.setRows(f.rows, {});
    const ClosedCasesFilter filter = changedFilter();
    for (auto _ : state) {
        const QList<qsizetype> shown = ClosedCases::narrow(model.rows(), filter, f.table);
        model.setShown(shown);
        // The counts are kept alive so the statistics step is not optimized away.
        benchmark::DoNotOptimize(ClosedCases::counts(model.rows(), shown, f.table.cards));
    }
}

void BM_WorkbookRows(benchmark::State &state)
{
    const QList<MotorClaim> claims = makeClaims(10000);
    for (auto _ : state)
        benchmark::DoNotOptimize(closed_cases_export::workbook(claims, QStringLiteral("motor")));
}

void BM_WorkbookWrite(benchmark::State &state)
{
    // The workbook is built once, outside the loop, so each round times only the file write.
    const XlsxWorkbook book = closed_cases_export::workbook(makeClaims(10000), QStringLiteral("motor"));
    QTemporaryDir dir;
    for (auto _ : state) {
        const QString path = book.saveInto(dir.path(), QStringLiteral("bench.xlsx"));
        // Every round writes the same name. Removing the file gives the next save a fresh path,
        // and the pause keeps the removal out of the time.
        state.PauseTiming();
        QFile::remove(path);
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_ClosedFilterPlainLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClosedFilterChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkbookRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkbookWrite)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Set before QApplication is made, so the widgets need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("velmo.*.debug=false"));
    // Must run before any benchmark, since the rows' dates and TAT are read against this clock.
    Clock::setNowForTesting([] { return QDateTime(kToday, QTime(9, 0)); });
    benchmark::Initialize(&argc, argv);
    // Unknown flags end the run with exit code 1 instead of being ignored.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
