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

// The reload of a claim page: all claims reloaded through the claim store of
// the page's scope, a short wait, then the claim picked again by its number
// with `find`. A page that has gone reloads nothing.
template <typename Record>
typename CurrentClaim<Record>::Loader
claimStoreLoader(QWidget *screen, QString claimNumber, std::optional<Record> (ClaimsCubit::*find)(const QString &) const,
                 QString line)
{
    QPointer<QWidget> page(screen);
    return [page, claimNumber, find, line]() -> QCoro::Task<std::optional<Record>> {
        qCInfo(lcClaims).noquote() << "🔄 Starting claim data refresh for" << line << "claim:" << claimNumber;
        AppScope *scope = page ? AppScope::of(page) : nullptr;
        if (!scope)
            co_return std::nullopt;
        QPointer<ClaimsCubit> store(&scope->holder<ClaimsCubit>());
        auto loading = store->loadAllClaims();
        co_await std::move(loading);
        co_await QCoro::sleepFor(Clock::interval(std::chrono::milliseconds(300)));
        if (!store || !page)
            co_return std::nullopt;
        std::optional<Record> found = ((*store).*find)(claimNumber);
        qCInfo(lcClaims).noquote() << "🔄 Updated claim found:" << (found ? "true" : "false");
        if (!found)
            qCInfo(lcClaims).noquote() << "⚠️ No updated claim found, keeping current data";
        co_return found;
    };
}
