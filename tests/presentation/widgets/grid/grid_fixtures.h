#pragma once

#include "core/constants/app_constants.h"
#include "data/models/claim_rows.h"
#include "data/services/cache_service.h"
#include "data/services/mongo_service.h"
#include "presentation/cubits/claims/claims_cubit.h"

#include <QDate>
#include <QDateTime>

#include <memory>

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
