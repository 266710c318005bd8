/*
 * Runs the debounced duplicate checks of an intake form. fieldChanged records the field edited
 * last and restarts the one single-shot timer. fire then trims the text, applies any precheck and
 * starts run, a coroutine that asks DuplicateCheckService and passes the answer to applyAnswer,
 * but only if the field still holds that text. applyAnswer sets or clears the entry's warning,
 * shows a found bar and calls onFound. m_running counts the checks that raise the checking flag
 * while they are out.
 */
#include "presentation/screens/intake/duplicate_checker.h"

#include "core/exceptions/text_exception.h"
#include "core/utils/logging.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/overlay/overlay_host.h"
#include "presentation/theme/app_theme.h"
#include "presentation/widgets/common/painted_icon.h"

#include <QTimer>

#include <qcoro/qcorotask.h>

using Answer = DuplicateCheckService::Answer;

DuplicateChecker::DuplicateChecker(QWidget *screen, QObject *parent)
    : QObject(parent ? parent : screen)
    , m_screen(screen)
    , m_timer(new QTimer(this))
{
    // Single shot: start() on a running timer restarts it, so only the pause after the last edit
    // leads to a timeout.
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &DuplicateChecker::fire);
}

DuplicateChecker::~DuplicateChecker() = default;

void DuplicateChecker::add(const QString &id, DuplicateCheck check, FieldText fieldText)
{
    // QHash::insert replaces any entry already under this id, and that entry's warning is lost
    // with it.
    m_entries.insert(id, Entry{std::move(check), std::move(fieldText), std::nullopt, QString()});
}

void DuplicateChecker::fieldChanged(const QString &id, const QString &text)
{
    const auto found = m_entries.constFind(id);
    if (found == m_entries.constEnd())
        return;
    // Overwrites any pending field. If another field was still waiting, its check is never sent.
    m_pendingId = id;
    m_pendingText = text;
    m_timer->start(Clock::intervalMs(found->check.delay));
    // The warning shows only while the field holds its text.
    Q_EMIT warningChanged(id);
}

void DuplicateChecker::cancel()
{
    m_timer->stop();
    m_pendingId.clear();
    m_pendingText.clear();
}

bool DuplicateChecker::isScheduled() const { return m_timer->isActive(); }

std::optional<QString> DuplicateChecker::warning(const QString &id) const
{
    const auto found = m_entries.constFind(id);
    if (found == m_entries.constEnd() || !found->warning || !found->fieldText)
        return std::nullopt;
    // The warning is compared with the trimmed current text. After a warning for "123", typing
    // "123 " keeps it and typing "1234" hides it. The warning is not cleared, so going back to
    // "123" shows it again.
    if (found->fieldText().trimmed() != found->warningFor)
        return std::nullopt;
    return found->warning;
}

void DuplicateChecker::clearWarning(const QString &id) { setWarning(id, std::nullopt, QString()); }

void DuplicateChecker::markFound(const QString &id)
{
    const auto found = m_entries.constFind(id);
    if (found == m_entries.constEnd() || !found->fieldText)
        return;
    const QString value = found->fieldText().trimmed();
    // An empty field has no value that can be taken, so nothing is marked.
    if (value.isEmpty())
        return;
    Answer answer;
    answer.kind = Answer::Kind::found;
    applyAnswer(id, value, answer);
}

void DuplicateChecker::setWarning(const QString &id, const std::optional<QString> &warning, const QString &about)
{
    auto found = m_entries.find(id);
    if (found == m_entries.end())
        return;
    found->warning = warning;
    found->warningFor = warning ? about : QString();
    Q_EMIT warningChanged(id);
}

bool DuplicateChecker::stillHolds(const QString &id, const QString &value) const
{
    const auto found = m_entries.constFind(id);
    return found != m_entries.constEnd() && found->fieldText && found->fieldText().trimmed() == value;
}

void DuplicateChecker::fire()
{
    // Takes and empties the pending pair, so a later fieldChanged starts from a clean state.
    const QString id = std::exchange(m_pendingId, QString());
    const QString value = std::exchange(m_pendingText, QString()).trimmed();
    if (!m_entries.contains(id))
        return;
    // An empty text cannot be taken, so any old warning for the field goes.
    if (value.isEmpty()) {
        clearWarning(id);
        return;
    }
    const DuplicateCheck &check = m_entries[id].check;
    if (check.precheck) {
        const DuplicateCheck::Precheck verdict = check.precheck(value);
        // The precheck's warning replaces the current one even when the request is still sent
        // afterwards.
        setWarning(id, verdict.warning, value);
        if (!verdict.send)
            return;
    }
    // Starts run without waiting for it. The empty continuation is bound to this checker.
    QCoro::connect(run(id, value), this, [] {});
}

QCoro::Task<> DuplicateChecker::run(QString id, QString value)
{
    // The checker may be deleted while the request is out; this guard lets the coroutine stop
    // after the await instead of touching freed members.
    QPointer<DuplicateChecker> self(this);
    // Copied, so the check stays usable even if the entry is replaced while the request is out.
    const DuplicateCheck check = m_entries.value(id).check;
    const bool counted = check.setsChecking;
    // Only the first of several overlapping counted checks raises the flag, and only the last to
    // finish lowers it. With two out, the count goes 0→1 (signal true), then 1→2, and back 2→1
    // with no signal, then 1→0 (signal false).
    if (counted && ++m_running == 1)
        Q_EMIT checkingChanged(true);

    const Answer answer = co_await DuplicateCheckService::check(check.answer, check.path, check.parameter, value);
    if (!self)
        co_return;
    if (counted && --m_running == 0)
        Q_EMIT checkingChanged(false);
    if (!answer.problem.isEmpty())
        qCDebug(lcClaims).noquote() << "Duplicate check " + check.path + ": " + answer.problem;
    // A reply about text the field no longer holds is logged and dropped, so a slow answer cannot
    // set a stale warning.
    if (!stillHolds(id, value)) {
        qCDebug(lcClaims).noquote() << "Duplicate check " + check.path + ": answer for older text dropped";
        co_return;
    }
    applyAnswer(id, value, answer);
}

void DuplicateChecker::applyAnswer(const QString &id, const QString &value, const Answer &answer)
{
    const DuplicateCheck check = m_entries.value(id).check;
    // For a yes/no check the warning is foundText alone. For any other check the holding claim's
    // number is appended, so foundText "Used in " with claim 42 gives "Used in 42".
    const bool yesNo = check.answer == DuplicateCheckService::AnswerShape::boolean;
    switch (answer.kind) {
    case Answer::Kind::found: {
        if (check.keepsWarning)
            setWarning(id, yesNo ? check.foundText : check.foundText + answer.claimNumber, value);
        // The bar shows only over a screen that still exists and is visible.
        if (!check.barText.isEmpty() && m_screen && m_screen->isVisible())
            showFoundBar(m_screen, check.barText + answer.claimNumber, answer.claimNumber);
        if (check.onFound)
            check.onFound(answer.claimNumber);
        break;
    }
    case Answer::Kind::notFound:
        clearWarning(id);
        break;
    case Answer::Kind::unusable:
        // A yes/no check that got no answer keeps what it knew; the others know nothing now.
        if (!yesNo)
            clearWarning(id);
        break;
    }
}

void DuplicateChecker::showFoundBar(const QWidget *screen, const QString &text, const QString &claimNumber)
{
    MessageBarWidget *bar = MessageBar::showColored(screen, text, AppColors::snackBar(), kBarDuration);
    // When showColored returns no bar, no copy action is added.
    if (!bar)
        return;
    QPointer<const QWidget> context(screen);
    auto copy = [context, claimNumber] {
        // An empty number leaves nothing to copy, and a deleted screen leaves nowhere to report
        // the result.
        if (claimNumber.isEmpty() || !context)
            return;
        // A clipboard failure is shown in a failure bar rather than thrown out of the action.
        try {
            Clipboard::instance().setText(claimNumber);
        } catch (const std::exception &e) {
            MessageBar::show(context, QStringLiteral("Failed to copy to clipboard: ") + errorText(e),
                             MessageKind::failure);
            return;
        }
        MessageBar::showColored(context, QStringLiteral("Copied: ") + claimNumber, AppColors::snackBar(),
                                kCopiedDuration);
    };
    bar->addIconAction(PaintedIcon::icon(Glyph::copy, Qt::white, 18), QStringLiteral("Copy"), std::move(copy));
}
