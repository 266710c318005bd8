#pragma once

#include "core/exceptions/failure_kind.h"
#include "core/exceptions/text_exception.h"
#include "platform/clock.h"
#include "platform/latch.h"
#include "presentation/cubits/cubit.h"

#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// What a claim screen shows: its one current copy of the claim and how many
// writes of it are waiting or running (buttons that send stay disabled
// meanwhile).
template <typename Record>
struct CurrentClaimState {
    Record claim;
    int pendingWrites = 0;
    bool reloading = false;
    // A change the copy could not take in itself (an assignment recorded by
    // the backend its own way, a close, a reopen, a write whose outcome is
    // not known): the next whole-record write waits for a reload.
    bool stale = false;
    bool operator==(const CurrentClaimState &) const = default;
};

// The outcome of one write of the claim.
template <typename Record>
struct ClaimWriteOutcome {
    enum class Kind {
        accepted, // the backend took it; `record` is the new copy
        refused,  // sent, and refused or failed; the copy stays
        notSent,  // nothing was sent (the row moved, no token, a stale copy that could not be reloaded)
        unknown,  // sent, and nobody knows whether the backend did it: the copy stays, stale
    };
    Kind kind = Kind::refused;
    std::optional<Record> record;
    // For the user: the failure's text (empty on success).
    QString message;
    // Whatever else the write wants its caller to know (the server's answer).
    QString detail;
    // The backend changed (or may have changed) the claim in a way the copy
    // cannot take in: the next whole-record write waits for a reload.
    bool leavesStale = false;
    // Unknown because the application ended the request as it quits
    // (FailureKind::Cancelled): no copy of the claim reads it again.
    bool endedAtQuit = false;
    // An accepted close or reopen moves the claim to the other list; one of
    // unknown outcome may have moved it.
    enum class Move { none, closed, reopened };
    Move move = Move::none;

    bool isAccepted() const { return kind == Kind::accepted; }
    static ClaimWriteOutcome accepted(Record record, QString detail = {})
    {
        return {Kind::accepted, std::move(record), {}, std::move(detail), false, false};
    }
    static ClaimWriteOutcome refused(QString message)
    {
        return {Kind::refused, std::nullopt, std::move(message), {}, false, false};
    }
    static ClaimWriteOutcome notSent(QString message)
    {
        return {Kind::notSent, std::nullopt, std::move(message), {}, false, false};
    }
    // The copy may no longer be what the backend holds: nothing goes out
    // from it before the claim has been read again.
    static ClaimWriteOutcome unknown(QString message, bool endedAtQuit = false)
    {
        return {Kind::unknown, std::nullopt, std::move(message), {}, true, endedAtQuit};
    }
};

// What a write sends, and so whether it may go out from a stale copy.
enum class ClaimWriteKind {
    // The whole record: never from a stale copy.
    wholeRecord,
    // A close or reopen through an endpoint of its own: a stale copy is read
    // first too, so the claim is never moved from a state it may have left.
    closeOrReopen,
    // Anything else through an endpoint of its own (an assignment run,
    // decided from rows read before its dialog opened).
    otherEndpoint,
};

namespace current_claim_detail {
// The writes of one claim in the order they were queued, shared by every
// copy of that claim (an open and a closed claim's page), so that they go
// out one at a time across pages.
struct WriteLane {
    std::shared_ptr<Latch> tail;
    // The application ended a request of this claim as it quits: no copy
    // reads the claim again, since nothing would take the answer.
    bool endedAtQuit = false;
};

inline QCoro::Task<> waitFor(std::shared_ptr<Latch> gate)
{
    if (gate)
        co_await *gate;
}

// Waits at least `interval`: a coarse timer may fire up to 5 % early, and a
// reload that asks before the backend has settled may read the old claim.
inline QCoro::Task<> sleepAtLeast(std::chrono::milliseconds interval)
{
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(interval);
    co_await qCoro(timer).waitForTimeout();
}
} // namespace current_claim_detail

// One current copy of a claim for a screen that edits it, shared by the
// three lines. Writes run one at a time, each built from the copy when its
// turn comes, so a quick second edit never sends the values the first one
// replaced. An accepted write becomes the copy at once; anything else leaves
// it as it was. A reload replaces the copy only when no write ran or
// succeeded while it was under way (its answer may predate the write).
//
// Made through create(): a write the user confirmed keeps the holder alive
// until it has been sent and answered, even after the screen has gone.
template <typename Record>
class CurrentClaim : public Cubit<CurrentClaimState<Record>>,
                     public std::enable_shared_from_this<CurrentClaim<Record>> {
public:
    using State = CurrentClaimState<Record>;
    using Outcome = ClaimWriteOutcome<Record>;
    // Builds and sends one write from the copy as it is when its turn comes.
    using Write = std::function<QCoro::Task<Outcome>(Record current)>;
    // The claim as the backend holds it now; nothing when it cannot be found
    // (the claim stays as shown). May throw; the error is reported.
    using Loader = std::function<QCoro::Task<std::optional<Record>>()>;
    // A reload that failed, for the screen to tell the user.
    using ReloadFailed = std::function<void(const QString &errorText)>;
    // Told each write's outcome once the copy has taken it, before the next
    // write's turn (the claim store follows the copy through it).
    using WriteSettled = std::function<void(const Outcome &outcome)>;
    using Lane = current_claim_detail::WriteLane;

    // Without a loader the holder never reloads (the closed claim's page).
    // Holders given one lane queue their writes one behind another.
    static std::shared_ptr<CurrentClaim> create(Record claim, Loader loader = {}, std::shared_ptr<Lane> lane = {})
    {
        return std::shared_ptr<CurrentClaim>(new CurrentClaim(std::move(claim), std::move(loader), std::move(lane)));
    }
    // A holder that reloads only a stale copy (after a reassignment): edits
    // show from the copy and never reload the page (a closed claim's page).
    static std::shared_ptr<CurrentClaim> createReloadingWhenStale(Record claim, Loader loader,
                                                                  std::shared_ptr<Lane> lane = {})
    {
        auto holder = create(std::move(claim), std::move(loader), std::move(lane));
        holder->m_onlyWhenStale = true;
        return holder;
    }

    const Record &claim() const { return this->state().claim; }
    bool isBusy() const { return this->state().pendingWrites > 0; }
    // Whether a successful edit reloads the page.
    bool canReload() const { return static_cast<bool>(m_loader) && !m_onlyWhenStale; }

    // Completes once every write queued on the claim so far (from any page
    // of it) has run: a choice read from the copy (the rows a reassignment
    // starts from) waits for them.
    QCoro::Task<> queuedWritesEnded() const { return current_claim_detail::waitFor(m_lane->tail); }

    // The page that shows the copy tells a failed reload; a page opened
    // later for the same copy takes this over.
    void onReloadFailed(ReloadFailed handler) { m_onReloadFailed = std::move(handler); }
    void onWriteSettled(WriteSettled handler) { m_onWriteSettled = std::move(handler); }

    // Queues a write and completes with its outcome after it has run.
    QCoro::Task<Outcome> write(Write job, ClaimWriteKind kind = ClaimWriteKind::wholeRecord)
    {
        auto self = this->shared_from_this();
        auto previous = m_lane->tail;
        auto mine = std::make_shared<Latch>();
        m_lane->tail = mine;
        publish([](State &s) { ++s.pendingWrites; });

        co_await current_claim_detail::waitFor(previous);

        Outcome outcome;
        // A reload already under way (the page reading the claim again after
        // a write of unknown outcome) serves this write too.
        const bool readsStaleFirst = kind != ClaimWriteKind::otherEndpoint;
        if (readsStaleFirst && self->state().stale)
            co_await self->reloadsEnded();
        if (readsStaleFirst && self->state().stale) {
            const bool fresh = co_await self->reloadNow();
            // A reload asked for meanwhile has no loop of its own to run it.
            if (std::exchange(self->m_reloadAgain, false))
                self->reload();
            if (!fresh)
                outcome = Outcome::notSent(QStringLiteral("The claim could not be reloaded; please try again."));
        }
        if (kind == ClaimWriteKind::otherEndpoint || !self->state().stale) {
            ++self->m_writesRunning;
            ++self->m_writeActivity;
            try {
                outcome = co_await job(self->claim());
            } catch (...) {
                outcome = Outcome::refused(errorText(std::current_exception()));
            }
            --self->m_writesRunning;
            // Before the copy goes stale: what follows that starts no reread.
            if (outcome.endedAtQuit)
                self->m_lane->endedAtQuit = true;
            const bool takes = outcome.isAccepted() && outcome.record;
            if (takes || outcome.leavesStale) {
                ++self->m_writeActivity;
                // Before the next write's turn: it must see the copy stale.
                self->publish([&outcome, takes](State &s) {
                    if (takes)
                        s.claim = *outcome.record;
                    s.stale = s.stale || outcome.leavesStale;
                });
            }
        }
        if (self->m_onWriteSettled)
            self->m_onWriteSettled(outcome);
        self->publish([](State &s) { --s.pendingWrites; });
        mine->open();
        co_return outcome;
    }

    // Reloads the claim from the backend without waiting for it. Calls made
    // while one is waiting to start join it, unless a write was taken since
    // it began (its answer would be dropped as overtaken); those and calls
    // while one loads run one more afterwards, with a settle wait of its own.
    void reload()
    {
        if (!m_loader || m_lane->endedAtQuit || (m_onlyWhenStale && !this->state().stale))
            return;
        if (m_reloadPhase == ReloadPhase::loading) {
            m_reloadAgain = true;
            return;
        }
        if (m_reloadPhase == ReloadPhase::waiting) {
            if (m_writeActivity != m_activityAtReloadStart)
                m_reloadAgain = true;
            return;
        }
        // The loop keeps the holder alive; the application is the context
        // because the holder may be released when the loop ends.
        auto pump = reloadLoop(this->shared_from_this());
        QCoro::connect(std::move(pump), QCoreApplication::instance(), [] {});
    }

    // Reloads the claim (joining a reload already waiting or running) and
    // completes when no reload is waiting or running any more, for a screen
    // that reports a save only after its reload. True when the copy is now
    // the backend's; false at once for a holder that never reloads.
    QCoro::Task<bool> reloadAndWait()
    {
        auto self = this->shared_from_this();
        if (!self->m_loader || self->m_lane->endedAtQuit)
            co_return false;
        self->reload();
        co_await self->reloadsEnded();
        co_return self->m_lastReloadApplied;
    }

    // The copy takes a change that was saved elsewhere (refreshed appointments).
    void applyLocally(const std::function<void(Record &)> &change)
    {
        publish([&change](State &s) { change(s.claim); });
    }

    // A change recorded by another endpoint that the copy cannot take in.
    void markStale()
    {
        publish([](State &s) { s.stale = true; });
    }

    // How long a reload waits before it asks, and after the store loaded.
    static constexpr std::chrono::milliseconds kSettleBefore{500};
    static constexpr std::chrono::milliseconds kSettleAfter{300};

private:
    enum class ReloadPhase { idle, waiting, loading };

    CurrentClaim(Record claim, Loader loader, std::shared_ptr<Lane> lane)
        : Cubit<State>(State{std::move(claim)})
        , m_loader(std::move(loader))
        , m_lane(lane ? std::move(lane) : std::make_shared<Lane>())
    {
    }

    template <typename Change>
    void publish(Change change)
    {
        State next = this->state();
        change(next);
        this->emitState(std::move(next));
    }

    // Completes when no reload is waiting or running any more.
    QCoro::Task<> reloadsEnded()
    {
        auto self = this->shared_from_this();
        // The state may change twice in one turn (a write's copy and its
        // count): a wait that tolerates repeats, not QCoro's signal awaiter.
        std::function<bool()> ended = [raw = self.get()] {
            return raw->m_reloadPhase == ReloadPhase::idle && !raw->m_reloadAgain;
        };
        co_await waitUntil(static_cast<CubitBase *>(self.get()), &CubitBase::stateChanged, std::move(ended));
    }

    static QCoro::Task<> reloadLoop(std::shared_ptr<CurrentClaim> self)
    {
        do {
            self->m_reloadAgain = false;
            (void)co_await self->reloadNow();
        } while (self->m_reloadAgain);
    }

    // One reload; true when the copy is now the backend's.
    QCoro::Task<bool> reloadNow()
    {
        auto self = this->shared_from_this();
        if (!m_loader || m_lane->endedAtQuit)
            co_return false;
        m_reloadPhase = ReloadPhase::waiting;
        publish([](State &s) { s.reloading = true; });
        const bool writingAtStart = m_writesRunning > 0;
        const quint64 activityAtStart = m_writeActivity;
        m_activityAtReloadStart = activityAtStart;
        std::optional<Record> found;
        QString failure;
        try {
            co_await current_claim_detail::sleepAtLeast(Clock::interval(kSettleBefore));
            self->m_reloadPhase = ReloadPhase::loading;
            found = co_await self->m_loader();
        } catch (...) {
            failure = errorText(std::current_exception());
            // A reload the quit ended is not asked again.
            if (failureKindOf(std::current_exception()) == FailureKind::Cancelled)
                self->m_lane->endedAtQuit = true;
        }
        self->m_reloadPhase = ReloadPhase::idle;
        const bool overtaken =
            writingAtStart || self->m_writesRunning > 0 || self->m_writeActivity != activityAtStart;
        const bool applied = failure.isEmpty() && found && !overtaken;
        self->m_lastReloadApplied = applied;
        self->publish([&](State &s) {
            s.reloading = false;
            if (applied) {
                s.claim = *found;
                s.stale = false;
            }
        });
        if (!failure.isEmpty() && self->m_onReloadFailed)
            self->m_onReloadFailed(failure);
        co_return applied;
    }

    Loader m_loader;
    bool m_onlyWhenStale = false;
    ReloadFailed m_onReloadFailed;
    WriteSettled m_onWriteSettled;
    std::shared_ptr<Lane> m_lane;
    int m_writesRunning = 0;
    quint64 m_writeActivity = 0;
    quint64 m_activityAtReloadStart = 0;
    ReloadPhase m_reloadPhase = ReloadPhase::idle;
    bool m_reloadAgain = false;
    bool m_lastReloadApplied = false;
};

// Reloads the claim and waits for it while the holder still lives (a page's
// card holds its holder only weakly); true when the copy is now the backend's.
template <typename Record>
QCoro::Task<bool> reloadAndWaitIfAlive(std::weak_ptr<CurrentClaim<Record>> weak)
{
    if (auto holder = weak.lock())
        co_return co_await holder->reloadAndWait();
    co_return false;
}
