/*
 * Implements the OD and TPP investigator reassignment. InvestigatorReassignment::run sends one
 * assign or reassign request per ticked tab and collects a TabReassignmentReport.
 * InvestigatorsBinding turns a click on the panel's reassign button into the dialog, but only
 * after the claim's queued writes have ended and a stale copy has been read again. The dialog's
 * run calls back into reassign through a weak pointer. reassign runs the requests as a job in the
 * claim's write queue with the panel's button locked, then hands off to afterUnknownOutcome or
 * afterReassignment, which reload the claim and show the bars.
 */
#include "presentation/widgets/claim/investigator_reassignment.h"

#include "core/exceptions/text_exception.h"
#include "core/utils/logging.h"
#include "data/services/investigator_assignment_service.h"
#include "platform/clock.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/widgets/claim/investigator_reassign_dialog.h"
#include "presentation/widgets/common/click_lock.h"
#include "presentation/widgets/common/painted_icon.h"

#include <QToolButton>

#include <qcoro/qcorotimer.h>

namespace {

// Used for every red failure bar and for the unknown-outcome warning.
constexpr std::chrono::seconds kErrorDuration{4};
constexpr std::chrono::seconds kPartialDuration{5};
constexpr std::chrono::seconds kLastBarDuration{4};
// Round n sleeps n steps, reloads, then sleeps one more step. With the intervals taken unchanged,
// the reloads fall at 200, 800 and 1600 ms, and the panel loads at 1800 ms.
constexpr std::chrono::milliseconds kRoundStep{200};

// Returns the name of the first pair whose label equals the tab. A tab that is not listed yields
// an empty name, which isHeld counts as free, so that tab gets the assign request.
QString holderOf(const TextPairs &current, const QString &tab)
{
    for (const auto &[label, name] : current) {
        if (label == tab)
            return name;
    }
    return {};
}

QIcon checkIcon()
{
    // Painted white the check vanishes into its circle; the dark green of the health bars shows.
    return PaintedIcon::icon(Glyph::checkCircle, QColor::fromRgba(0xFF1B5E20));
}

// The dialog's run; it holds the binding only weakly, the page may go first.
QCoro::Task<bool> runFor(QPointer<InvestigatorsBinding> binding, QStringList tabs, QString investigator,
                         TextPairs current)
{
    // The page went first: nothing is sent, and true lets the dialog close.
    if (!binding)
        co_return true;
    auto running = binding->reassign(std::move(tabs), std::move(investigator), std::move(current));
    co_return co_await std::move(running);
}

} // namespace

// Failures {A, "x"} and {B, "y"} give: Not every tab was updated: "A": x; "B": y
QString TabReassignmentReport::failureSummary() const
{
    QStringList parts;
    for (const Failure &failure : failures)
        parts << QLatin1Char('"') + failure.tab + QStringLiteral("\": ") + failure.text;
    return QStringLiteral("Not every tab was updated: ") + parts.join(QStringLiteral("; "));
}

// With trimmedHolder, a holder of "  " counts as free and gets the assign request; without it, the
// same holder counts as held and gets the reassign request.
bool InvestigatorReassignment::isHeld(const QString &holder, const InvestigatorPanelRules &rules)
{
    return rules.trimmedHolder ? !holder.trimmed().isEmpty() : !holder.isEmpty();
}

QCoro::Task<TabReassignmentReport> InvestigatorReassignment::run(QString claimNumber, TextPairs current,
                                                                  QStringList tabs, QString investigator,
                                                                  InvestigatorPanelRules rules)
{
    TabReassignmentReport report;
    // Each request is awaited before the next goes out, so the tabs are sent in the order of the
    // list.
    for (const QString &tab : tabs) {
        const QString holder = holderOf(current, tab);
        const bool reassigning = isHeld(holder, rules);
        InvestigatorAssignmentService::TabAnswer answer;
        if (reassigning) {
            auto sending =
                InvestigatorAssignmentService::reassignTab(claimNumber, holder, investigator, tab, rules.caseOf);
            answer = co_await std::move(sending);
        } else {
            auto sending = InvestigatorAssignmentService::assignTab(claimNumber, investigator, tab, rules.caseOf);
            answer = co_await std::move(sending);
        }
        if (answer.accepted) {
            // Set only while done is still empty, so it reflects the first accepted tab;
            // afterReassignment picks the first success text from it.
            if (report.done.isEmpty())
                report.firstDoneReassigned = reassigning;
            report.done << tab;
            continue;
        }
        // The service's own failure text wins. Only when it is empty is the text built from the
        // reply body.
        QString failure = answer.failure;
        if (failure.isEmpty())
            failure = TextException::withMessage((reassigning ? QStringLiteral("Failed to reassign investigator: ")
                                                              : QStringLiteral("Failed to assign investigator: "))
                                                 + answer.body)
                          .text();
        qCWarning(lcClaims).noquote() << "❌ Error for tab " + tab + QStringLiteral(": ") + failure;
        // Only the first tab of unknown outcome is kept. Every failed tab, unknown or not, still
        // lands in failures.
        if (answer.unknown && !report.unknown)
            report.unknown = UnknownAssignment{tab, reassigning, answer.reason};
        report.failures.append({tab, failure});
    }
    co_return report;
}

QCoro::Task<bool> InvestigatorReassignment::readRowsAfterQueuedWrites(
    QPointer<QWidget> context, std::function<QCoro::Task<>()> queuedWritesEnded, std::function<bool()> isStale,
    std::function<QCoro::Task<bool>()> reloadAndWait)
{
    // A reassignment still out from a page that was left rewrites the rows:
    // the dialog decides from what it leaves, never from the rows before it.
    if (queuedWritesEnded) {
        auto waiting = queuedWritesEnded();
        co_await std::move(waiting);
    }
    // With no isStale callback, or with a copy that is not stale, the rows are offered without any
    // reload.
    if (!isStale || !isStale())
        co_return true;
    bool readAgain = false;
    // With no reloadAndWait callback, readAgain stays false, so the failure bar shows and the
    // dialog is not offered.
    if (reloadAndWait) {
        auto reading = reloadAndWait();
        readAgain = co_await std::move(reading);
    }
    if (!readAgain && context)
        MessageBar::show(context, QStringLiteral("The claim could not be reloaded; please try again."),
                         MessageKind::failure, kErrorDuration);
    co_return readAgain;
}

// Parented to the panel, so the binding is destroyed with it.
InvestigatorsBinding::InvestigatorsBinding(ClaimInvestigatorsPanel *panel, InvestigatorClaimAccess access)
    : QObject(panel)
    , m_panel(panel)
    , m_access(std::move(access))
{
    // Each click starts a detached task; the empty callback only keeps that task running to its
    // end.
    connect(panel, &ClaimInvestigatorsPanel::reassignRequested, this, [this] {
        auto task = showReassignDialog();
        QCoro::connect(std::move(task), this, [] {});
    });
}

void InvestigatorsBinding::showRows(const ClaimRows &rows)
{
    // The same rows as last shown change nothing and trigger no load.
    if (m_shownRows && *m_shownRows == rows)
        return;
    m_shownRows = rows;
    m_panel->setClaim(rows, std::nullopt);
    // The TPP panel keeps what it showed for a copy without rows.
    if (rows.isEmpty() && m_panel->rules().keepEntriesWithoutRows)
        return;
    auto loading = m_panel->load();
    QCoro::connect(std::move(loading), this, [] {});
}

QCoro::Task<> InvestigatorsBinding::showReassignDialog()
{
    QPointer<InvestigatorsBinding> self(this);
    // Locked from the click until the dialog closes, or until what it waits
    // for has failed: one click, one dialog.
    const ClickLock opening(m_panel->reassignButton());
    auto reading = InvestigatorReassignment::readRowsAfterQueuedWrites(m_panel.data(), m_access.queuedWritesEnded,
                                                                       m_access.isStale, m_access.reloadAndWait);
    const bool offered = co_await std::move(reading);
    // Every await can outlive the binding or the panel, so both are checked again after each one.
    if (!self || !m_panel || !offered)
        co_return;
    // Fresh records for the dialog, whatever the panel keeps; a failure is
    // shown by the panel and opens no dialog.
    auto fetching = m_panel->recordsForReassignment();
    const std::optional<QList<Json>> fetched = co_await std::move(fetching);
    if (!self || !m_panel || !fetched)
        co_return;
    const QList<Json> &records = *fetched;
    // Read once, when the dialog opens, and captured by value: every run from this dialog decides
    // assign or reassign from these rows.
    const TextPairs current = ClaimInvestigatorsPanel::currentAssignments(m_access.rows(), std::nullopt);
    // The closure holds the binding only through a QPointer, so a dialog that is still open does
    // not keep the binding alive.
    InvestigatorReassignDialog::Run run = [self, current](QStringList tabs, QString investigator) {
        return runFor(self, std::move(tabs), std::move(investigator), current);
    };
    const InvestigatorPanelRules &rules = m_panel->rules();
    InvestigatorReassignDialog::Options options;
    options.width = rules.dialogWidth;
    options.cancelWhileRunning = rules.cancelWhileRunning;
    auto *dialog = new InvestigatorReassignDialog(rules.partsOfCase, InvestigatorReassignDialog::namesOf(records),
                                                  std::move(run), options);
    DialogOptions shown;
    shown.barrierDismissible = true;
    (void)co_await ActionDialogPanel::present(m_panel, dialog, shown);
}

QCoro::Task<bool> InvestigatorsBinding::reassign(QStringList tabs, QString investigator, TextPairs current)
{
    QPointer<InvestigatorsBinding> self(this);
    // Copied before any await, so the job and the code after it never read members of a binding
    // that may be gone.
    const InvestigatorClaimAccess access = m_access;
    const InvestigatorPanelRules rules = m_panel->rules();
    m_panel->setReassignLocked(true);
    // Shared so that the queued job fills the report and this method reads it after inQueue
    // completes.
    auto report = std::make_shared<TabReassignmentReport>();
    const QString claimNumber = access.claimNumber();
    std::function<QCoro::Task<QueuedRunEffect>()> job =
        [claimNumber, current, tabs, investigator, rules, report,
         markStale = access.markStale]() -> QCoro::Task<QueuedRunEffect> {
        auto running = InvestigatorReassignment::run(claimNumber, current, tabs, investigator, rules);
        *report = co_await std::move(running);
        // No whole-record write may go out from the copy before a reload,
        // also when a tab may have been done without our knowing.
        if (!report->done.isEmpty() || report->unknown)
            markStale();
        // A run with at least one tab done counts as done even if another tab's outcome is
        // unknown; unknown is reported only when no tab was done.
        if (!report->done.isEmpty())
            co_return QueuedRunEffect::done;
        co_return report->unknown ? QueuedRunEffect::unknown : QueuedRunEffect::nothing;
    };
    co_await access.inQueue(std::move(job));
    // The binding is gone while the run was queued: true closes the dialog, and nothing is
    // reported.
    if (!self || !m_panel)
        co_return true;
    // Unknown takes precedence over done: the button stays locked and no success bar is shown.
    if (report->unknown) {
        // The dialog goes: its rows may no longer be the backend's.
        auto following = afterUnknownOutcome(*report, claimNumber);
        QCoro::connect(std::move(following), this, [] {});
        co_return true;
    }
    m_panel->setReassignLocked(false);
    // No tab was done and none is unknown: every failure text is joined, as in "Error: x; y", and
    // false keeps the dialog open for another try.
    if (report->done.isEmpty()) {
        QStringList texts;
        for (const TabReassignmentReport::Failure &failure : std::as_const(report->failures))
            texts << failure.text;
        MessageBar::show(m_panel, QStringLiteral("Error: ") + texts.join(QStringLiteral("; ")), MessageKind::failure,
                         kErrorDuration);
        co_return false;
    }
    auto following = afterReassignment(*report);
    QCoro::connect(std::move(following), this, [] {});
    co_return true;
}

QCoro::Task<> InvestigatorsBinding::afterUnknownOutcome(TabReassignmentReport report, QString claimNumber)
{
    QPointer<InvestigatorsBinding> self(this);
    // Copied before the await, so the binding's members are not read after it may have gone.
    const std::function<QCoro::Task<bool>()> reloadAndWait = m_access.reloadAndWait;
    // The button stays locked meanwhile: Reassign is offered again only
    // from the rows read again.
    auto reading = reloadAndWait();
    const bool readAgain = co_await std::move(reading);
    if (!self || !m_panel)
        co_return;
    // Unlocked whether or not the claim could be read again; text() words the warning for either
    // case. report.unknown is set here because reassign calls this only then.
    m_panel->setReassignLocked(false);
    MessageBar::show(m_panel, report.unknown->text(readAgain, claimNumber), MessageKind::warning, kErrorDuration);
}

QCoro::Task<> InvestigatorsBinding::afterReassignment(TabReassignmentReport report)
{
    QPointer<InvestigatorsBinding> self(this);
    // Only the weak parts of the access: a finished run keeps no claim alive.
    const std::function<void()> reload = m_access.reload;
    const std::function<QCoro::Task<bool>()> reloadAndWait = m_access.reloadAndWait;
    const InvestigatorPanelRules::FirstSuccessBar first = m_panel->rules().firstSuccess;
    const bool allDone = report.failures.isEmpty();
    // Only a fully done run with afterReload waits for the reload before its first bar. Every
    // other run starts a reload without waiting.
    if (allDone && first.afterReload) {
        (void)co_await reloadAndWait();
    } else {
        reload();
    }
    if (!self || !m_panel)
        co_return;
    // A partial run shows no first bar, only the red summary at the end.
    if (allDone) {
        const QString text = report.firstDoneReassigned ? first.reassigned : first.assigned;
        if (first.floating)
            MessageBar::showWithIcon(m_panel, text, MessageKind::success, checkIcon(), first.duration);
        else
            MessageBar::show(m_panel, text, MessageKind::success, first.duration);
    }
    // The rounds ask for the claim again while the backend settles; the
    // copy's reload joins the asks that overlap.
    for (int round = 1; round <= 3; ++round) {
        co_await QCoro::sleepFor(Clock::interval(kRoundStep * round));
        reload();
        co_await QCoro::sleepFor(Clock::interval(kRoundStep));
    }
    if (!self || !m_panel)
        co_return;
    // The panel loads only after the last round, so the final bar follows data from the settled
    // backend.
    auto loading = m_panel->load();
    co_await std::move(loading);
    if (!self || !m_panel)
        co_return;
    if (allDone)
        MessageBar::showWithIcon(m_panel, QStringLiteral("Investigator reassigned successfully!"), MessageKind::success,
                                 checkIcon(), kLastBarDuration);
    else
        MessageBar::show(m_panel, report.failureSummary(), MessageKind::failure, kPartialDuration);
}
