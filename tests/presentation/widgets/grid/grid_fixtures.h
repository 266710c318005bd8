#pragma once

#include "core/constants/app_constants.h"
#include "data/models/claim_rows.h"
#include "data/services/cache_service.h"
#include "data/services/mongo_service.h"
#include "presentation/cubits/claims/claims_cubit.h"

#include "presentation/widgets/grid/claim_grid_row.h"
#include "support/worker_gate.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QThread>

#include <atomic>
#include <memory>
#include <stdexcept>

// Claims and a claim store whose states the tests publish themselves.
namespace grid_fixtures {

// The fixed today of the grid tests.
inline QDate today() { return QDate(2026, 12, 14); }

inline QString daysAgo(int days) { return today().addDays(-days).toString(QStringLiteral("dd/MM/yyyy")); }

template <typename Record>
Record claim(const QString &number, const QString &company = QStringLiteral("Acme"),
             const QString &type = QStringLiteral("Theft"), const QString &allocation = daysAgo(0))
{
    Record record;
    record.claim_no = number;
    record.company = company;
    record.case_type = type;
    record.allocation_date = allocation;
    return record;
}

inline Json investigator(const QString &name, const QString &tab, const QString &status)
{
    return InvestigatorRow::make(name, tab, QStringLiteral("01/12/2026"), QStringLiteral("10:00"), status);
}

// `count` TPP claims C0000, C0001, ... of varied companies, investigators,
// applicants, amounts, progress and ages; `salt` varies them again.
inline ClaimsLoaded variedTppList(int count, int salt = 0)
{
    const QStringList companies{"Acme", "Zeta", "acme", "Beta"};
    const QStringList names{"Ravi", "amy", "Zed", "Meera", "", "Sunil", "Asha"};
    ClaimsLoaded state;
    for (int i = 0; i < count; ++i) {
        TPPClaim record = claim<TPPClaim>(QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0')),
                                          companies[(i * 7 + salt) % 4], i % 3 ? "Theft" : "Death",
                                          daysAgo((i * 13 + salt) % 40));
        record.total_claim_amount = (i * 37 + salt) % 1000 + 0.5 * (i % 2);
        record.case_progress = (i * 11 + salt) % 120;
        record.applicant_name = names[i % 7] + QStringLiteral(" Kumar");
        const QString &name = names[(i + salt) % 7];
        if (!name.isEmpty())
            record.investigators = {investigator(name, QStringLiteral("Insured Tab"), QStringLiteral("active"))};
        state.tppClaims.append(record);
    }
    return state;
}

// Rows whose texts count how often they are made, and how often on the GUI
// thread: a big list is sorted and searched with texts made on a worker.
struct CountedTexts {
    std::shared_ptr<std::atomic<int>> cells = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> cellsOnGui = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> searchOnGui = std::make_shared<std::atomic<int>>(0);
    // The texts of the rows counted last, to tell when nothing holds them.
    std::shared_ptr<std::weak_ptr<const RowTextSource>> last = std::make_shared<std::weak_ptr<const RowTextSource>>();

    QList<ClaimGridRow> counting(QList<ClaimGridRow> rows) const
    {
        if (rows.isEmpty())
            return rows;
        const std::shared_ptr<const RowTextSource> inner = rows.first().texts;
        auto counted = std::make_shared<RowTextSource>(*inner);
        const auto onGui = [] { return QThread::currentThread() == QCoreApplication::instance()->thread(); };
        counted->cells = [inner, onGui, made = cells, gui = cellsOnGui](qsizetype source, qint64 tatDays) {
            ++*made;
            if (onGui())
                ++*gui;
            return inner->cells(source, tatDays);
        };
        counted->searchFields = [inner, onGui, gui = searchOnGui](qsizetype source) {
            if (onGui())
                ++*gui;
            return inner->searchFields(source);
        };
        const std::shared_ptr<const RowTextSource> shared = counted;
        *last = shared;
        for (ClaimGridRow &row : rows)
            row.texts = shared;
        return rows;
    }
};

// Rows whose texts a test holds or fails on a worker: a worker making a
// row's searched fields passes `gate`, and one making its cells throws
// while `failCells` is set. The GUI thread makes them as usual.
struct WorkerTexts {
    WorkerGate gate;
    std::shared_ptr<std::atomic<bool>> failCells = std::make_shared<std::atomic<bool>>(false);

    QList<ClaimGridRow> wrapping(QList<ClaimGridRow> rows) const
    {
        if (rows.isEmpty())
            return rows;
        const std::shared_ptr<const RowTextSource> inner = rows.first().texts;
        auto wrapped = std::make_shared<RowTextSource>(*inner);
        const auto onGui = [] { return QThread::currentThread() == QCoreApplication::instance()->thread(); };
        wrapped->cells = [inner, onGui, fail = failCells](qsizetype source, qint64 tatDays) {
            if (!onGui() && fail->load())
                throw std::runtime_error("no texts on this worker");
            return inner->cells(source, tatDays);
        };
        wrapped->searchFields = [inner, onGui, gate = gate](qsizetype source) {
            if (!onGui() && source == 0)
                gate.pass();
            return inner->searchFields(source);
        };
        const std::shared_ptr<const RowTextSource> shared = wrapped;
        for (ClaimGridRow &row : rows)
            row.texts = shared;
        return rows;
    }
};

class ScriptedStore : public ClaimsCubit {
public:
    ScriptedStore()
        : ClaimsCubit(std::make_shared<CacheService>(), AppConstants::logger(), std::make_shared<MongoService>())
    {
    }
    void publish(ClaimsState state) { emitState(std::move(state)); }
    // A loaded state at a new instant, so it always goes out.
    void publishLoaded(ClaimsLoaded state)
    {
        static qint64 tick = 0;
        state.lastUpdated = QDateTime(today(), QTime(9, 0)).addSecs(++tick);
        emitState(std::move(state));
    }
};

} // namespace grid_fixtures
