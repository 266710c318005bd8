#pragma once

#include "data/models/claim_rows.h"
#include "presentation/cubits/claims/current_claim.h"
#include "presentation/widgets/claim/claim_investigators_panel.h"
#include "presentation/widgets/claim/investigator_reassign_dialog.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

// What one reassignment did, tab by tab.
struct TabReassignmentReport {
    struct Failure {
        QString tab;
        QString text; // the error, with the refused reply's body
        bool operator==(const Failure &) const = default;
    };
    QStringList done;
    QList<Failure> failures;
    // The first failed tab whose request may have been done all the same.
    std::optional<UnknownAssignment> unknown;
    // Whether the first tab done went to the reassign request (else the assign one).
    bool firstDoneReassigned = false;

    // The red bar of a run that did only part: each failed tab in double quotes with its error.
    QString failureSummary() const;
};

// The OD and TPP reassignment: one request per ticked tab, in the order
// they were ticked, each awaited before the next; a tab someone holds goes
// to the reassign request (also when the chosen investigator is that same
// person), any other to the assign request. A refused or failed tab does
// not stop the others.
struct InvestigatorReassignment {
    static bool isHeld(const QString &holder, const InvestigatorPanelRules &rules);
    static QCoro::Task<TabReassignmentReport> run(QString claimNumber, TextPairs current, QStringList tabs,
                                                  QString investigator, InvestigatorPanelRules rules);
    // Before the reassign dialog opens: waits for the claim's writes queued
    // so far (a run from a page of the claim that was left), then reads a
    // copy they left stale (a run that was done, or whose outcome is
    // unknown) again; true when the rows may be offered. A copy that cannot
    // be read is said so on `context`.
    static QCoro::Task<bool> readRowsAfterQueuedWrites(QPointer<QWidget> context,
                                                       std::function<QCoro::Task<>()> queuedWritesEnded,
                                                       std::function<bool()> isStale,
                                                       std::function<QCoro::Task<bool>()> reloadAndWait);
};

// Waits for the writes queued so far on the claim while its copy still lives.
template <typename Record>
QCoro::Task<> queuedWritesEndedIfAlive(std::weak_ptr<CurrentClaim<Record>> weak)
{
    if (auto holder = weak.lock()) {
        auto waiting = holder->queuedWritesEnded();
        holder.reset();
        co_await std::move(waiting);
    }
}

// What a run in the claim's write queue did on the backend.
enum class QueuedRunEffect {
    nothing, // every tab refused or failed: nothing was done
    done,    // at least one tab was taken
    unknown, // nothing known done, but a tab may have been
};

// What the investigators card needs of a page's current copy of the claim.
struct InvestigatorClaimAccess {
    std::function<QString()> claimNumber;
    std::function<ClaimRows()> rows;
    // Runs a job in the claim's write queue beside its other writes; the
    // job answers what the backend did.
    std::function<QCoro::Task<>(std::function<QCoro::Task<QueuedRunEffect>()> job)> inQueue;
    // Completes once the writes queued so far on the claim have run.
    std::function<QCoro::Task<>()> queuedWritesEnded;
    // The backend rewrote the rows its own way: the copy must be reloaded
    // before a whole-record write goes out from it.
    std::function<void()> markStale;
    std::function<bool()> isStale;
    std::function<void()> reload;
    // True when the copy is now the backend's.
    std::function<QCoro::Task<bool>()> reloadAndWait;
};

// Ties an OD or TPP investigators panel to its page's claim: the panel
// follows each new copy (and loads when the rows changed), its reassign
// button opens the dialog (after the claim's queued writes, and on a stale
// copy once the claim has been read again), and a run goes through the
// claim's write queue, then reloads and tells the user as the line does. A
// run with a tab of unknown outcome closes the dialog and keeps the button
// locked until the claim has been read again: no second request is decided
// from the rows it started from.
class InvestigatorsBinding : public QObject {
    Q_OBJECT
public:
    InvestigatorsBinding(ClaimInvestigatorsPanel *panel, InvestigatorClaimAccess access);

    // A new copy of the claim with these rows.
    void showRows(const ClaimRows &rows);
    QCoro::Task<> showReassignDialog();
    // One run for the dialog; true when it may close (something was done).
    QCoro::Task<bool> reassign(QStringList tabs, QString investigator, TextPairs current);

private:
    QCoro::Task<> afterReassignment(TabReassignmentReport report);
    QCoro::Task<> afterUnknownOutcome(TabReassignmentReport report, QString claimNumber);

    QPointer<ClaimInvestigatorsPanel> m_panel;
    InvestigatorClaimAccess m_access;
    std::optional<ClaimRows> m_shownRows;
};

namespace investigator_binding_detail {
template <typename Record>
QCoro::Task<> runInQueue(std::shared_ptr<CurrentClaim<Record>> holder,
                         std::function<QCoro::Task<QueuedRunEffect>()> job)
{
    using Outcome = ClaimWriteOutcome<Record>;
    typename CurrentClaim<Record>::Write write = [job](Record) -> QCoro::Task<Outcome> {
        const QueuedRunEffect effect = co_await job();
        // The backend rewrote the rows its own way, or may have: the store
        // and the lists that show the claim hear of it as of any write.
        // (The binding tells the user, once the claim has been read again.)
        if (effect == QueuedRunEffect::unknown)
            co_return Outcome::unknown(QString());
        Outcome outcome;
        outcome.kind = effect == QueuedRunEffect::done ? Outcome::Kind::accepted : Outcome::Kind::refused;
        outcome.leavesStale = effect == QueuedRunEffect::done;
        co_return outcome;
    };
    (void)co_await holder->write(std::move(write), ClaimWriteKind::otherEndpoint);
}
} // namespace investigator_binding_detail

// Binds `panel` to the page's current claim; the binding lives as long as the panel.
// `rowsSeen`: the newest rows an earlier copy carried, for a panel built after
// the page was; a panel that keeps its entries for a copy without rows shows
// those, as it would had it been there when they came.
template <typename Record>
InvestigatorsBinding *bindInvestigators(ClaimInvestigatorsPanel *panel, std::shared_ptr<CurrentClaim<Record>> holder,
                                        const ClaimRows &rowsSeen = {})
{
    using Holder = CurrentClaim<Record>;
    std::weak_ptr<Holder> weak = holder;
    InvestigatorClaimAccess access;
    access.claimNumber = [weak] {
        auto copy = weak.lock();
        return copy ? copy->claim().claim_no : QString();
    };
    access.rows = [weak] {
        auto copy = weak.lock();
        return copy ? copy->claim().investigators : ClaimRows();
    };
    // Strong: a run the user started is still sent when the page has gone.
    access.inQueue = [holder](std::function<QCoro::Task<QueuedRunEffect>()> job) {
        return investigator_binding_detail::runInQueue<Record>(holder, std::move(job));
    };
    access.markStale = [weak] {
        if (auto copy = weak.lock())
            copy->markStale();
    };
    access.isStale = [weak] {
        auto copy = weak.lock();
        return copy && copy->state().stale;
    };
    access.reload = [weak] {
        if (auto copy = weak.lock())
            copy->reload();
    };
    access.reloadAndWait = [weak] { return reloadAndWaitIfAlive<Record>(weak); };
    access.queuedWritesEnded = [weak] { return queuedWritesEndedIfAlive<Record>(weak); };
    auto *binding = new InvestigatorsBinding(panel, std::move(access));
    holder->listen(binding, [binding](const typename Holder::State &state) { binding->showRows(state.claim.investigators); });
    if (panel->rules().keepEntriesWithoutRows && holder->claim().investigators.isEmpty() && !rowsSeen.isEmpty())
        binding->showRows(rowsSeen);
    binding->showRows(holder->claim().investigators);
    return binding;
}
