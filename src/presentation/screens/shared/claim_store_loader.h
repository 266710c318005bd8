#pragma once

#include "core/utils/logging.h"
#include "platform/clock.h"
#include "presentation/cubits/claims/claim_copies.h"
#include "presentation/cubits/claims/claims_cubit.h"
#include "presentation/cubits/claims/current_claim.h"
#include "presentation/overlay/message_bar.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <optional>

// How the claim store reads one line's claims: the open list (an open page
// reloads it with the others through loadAllClaims, a closed page only the
// line's own) and the closed list.
template <typename Record>
struct ClaimStoreLookup {
    QCoro::Task<> (ClaimsCubit::*loadOpen)();
    QCoro::Task<> (ClaimsCubit::*loadClosed)();
};

// The reload of a claim page, open or closed: the open claims reloaded
// through the claim store, a short wait, then the claim picked again by its
// number in the open list; a claim that is not open (closed, or a close or
// reopen whose outcome was not known) is looked up in the line's closed
// list, loaded again. Each list is judged by what this reload's read of it
// brought (or a newer read), never by what another read that started or
// failed meanwhile shows. It needs no page: a copy that no page of `kind`
// shows any more is read again by the store for itself (only the line's
// lists; no list shows it loading, and a failure is only logged). Nothing
// once the store has gone.
template <typename Record>
typename CurrentClaim<Record>::Loader claimStoreLoader(ClaimsCubit &claims, QString claimNumber,
                                                       ClaimStoreLookup<Record> lookup, QString line,
                                                       ClaimPageKind kind)
{
    QPointer<ClaimsCubit> store(&claims);
    return [store, claimNumber, lookup, line, kind]() -> QCoro::Task<std::optional<Record>> {
        qCInfo(lcClaims).noquote() << "🔄 Starting claim data refresh for" << line << "claim:" << claimNumber;
        if (!store)
            co_return std::nullopt;
        const bool forPage = store->copies().isShown<Record>(kind, claimNumber);
        // The lists this reload reads are those read after this point.
        const RowRead openSince = store->readLeaves();
        auto loading = forPage ? ((*store).*lookup.loadOpen)() : store->readListItself<Record>(false);
        co_await std::move(loading);
        co_await QCoro::sleepFor(Clock::interval(std::chrono::milliseconds(300)));
        if (!store)
            co_return std::nullopt;
        std::optional<Record> found = store->claimReadSince<Record>(claimNumber, false, openSince);
        if (!found) {
            const RowRead closedSince = store->readLeaves();
            auto loadingClosed =
                forPage ? ((*store).*lookup.loadClosed)() : store->readListItself<Record>(true);
            co_await std::move(loadingClosed);
            if (!store)
                co_return std::nullopt;
            found = store->claimReadSince<Record>(claimNumber, true, closedSince);
        }
        qCInfo(lcClaims).noquote() << "🔄 Updated claim found:" << (found ? "true" : "false");
        if (!found)
            qCInfo(lcClaims).noquote() << "⚠️ No updated claim found, keeping current data";
        co_return found;
    };
}

// The current copy an open claim's page edits: the store's live copy of the
// claim when there is one (a write on it still out, or stale), else a new
// one from `claim` (a row of a read that left at `read`) that reloads with
// `loader`. A reload that fails is told on the page while it is shown.
template <typename Record>
std::shared_ptr<CurrentClaim<Record>> openClaimCopy(ClaimsCubit &store, QWidget *screen, const Record &claim,
                                                    typename CurrentClaim<Record>::Loader loader, RowRead read = {})
{
    auto holder = store.copies().copyFor(ClaimPageKind::open, claim, screen, std::move(loader), read);
    QPointer<QWidget> page(screen);
    holder->onReloadFailed([page](const QString &error) {
        qCWarning(lcClaims).noquote() << "❌ Error refreshing claim data:" << error;
        if (page)
            MessageBar::show(page, QStringLiteral("Failed to refresh claim data: ") + error, MessageKind::failure,
                             std::chrono::seconds(4));
    });
    return holder;
}
