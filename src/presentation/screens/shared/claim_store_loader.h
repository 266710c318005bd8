#pragma once

#include "core/utils/logging.h"
#include "platform/clock.h"
#include "presentation/cubits/claims/claims_cubit.h"
#include "presentation/cubits/claims/current_claim.h"
#include "presentation/navigation/app_scope.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <optional>

// Where the claim store holds one line's claims: the open list (an open
// page reloads it with the others through loadAllClaims, a closed page only
// the line's own) and the closed list.
template <typename Record>
struct ClaimStoreLookup {
    QCoro::Task<> (ClaimsCubit::*loadOpen)();
    std::optional<Record> (ClaimsCubit::*findOpen)(const QString &) const;
    QCoro::Task<> (ClaimsCubit::*loadClosed)();
    std::optional<Record> (ClaimsCubit::*findClosed)(const QString &) const;
};

// The reload of a claim page, open or closed: the open claims reloaded
// through the claim store of the page's scope, a short wait, then the claim
// picked again by its number in the open list; a claim that is not open
// (closed, or a close or reopen whose outcome was not known) is looked up in
// the line's closed list, loaded again. A page that has gone reloads nothing.
template <typename Record>
typename CurrentClaim<Record>::Loader claimStoreLoader(QWidget *screen, QString claimNumber,
                                                       ClaimStoreLookup<Record> lookup, QString line)
{
    QPointer<QWidget> page(screen);
    return [page, claimNumber, lookup, line]() -> QCoro::Task<std::optional<Record>> {
        qCInfo(lcClaims).noquote() << "🔄 Starting claim data refresh for" << line << "claim:" << claimNumber;
        AppScope *scope = page ? AppScope::of(page) : nullptr;
        if (!scope)
            co_return std::nullopt;
        QPointer<ClaimsCubit> store(&scope->holder<ClaimsCubit>());
        auto loading = ((*store).*lookup.loadOpen)();
        co_await std::move(loading);
        co_await QCoro::sleepFor(Clock::interval(std::chrono::milliseconds(300)));
        if (!store || !page)
            co_return std::nullopt;
        std::optional<Record> found = ((*store).*lookup.findOpen)(claimNumber);
        if (!found) {
            auto loadingClosed = ((*store).*lookup.loadClosed)();
            co_await std::move(loadingClosed);
            if (!store || !page)
                co_return std::nullopt;
            found = ((*store).*lookup.findClosed)(claimNumber);
        }
        qCInfo(lcClaims).noquote() << "🔄 Updated claim found:" << (found ? "true" : "false");
        if (!found)
            qCInfo(lcClaims).noquote() << "⚠️ No updated claim found, keeping current data";
        co_return found;
    };
}
