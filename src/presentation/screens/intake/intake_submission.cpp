/*
 * Drives the saving of an intake form for one claim line. An IntakeLine holds the line's settings
 * (permission feature, wording, home route, required-fields message, progress dialog);
 * IntakeSubmission::submitForm runs the checks in order, then asks submissionFor for a
 * ClaimSubmission job and shows the line's dialog on it. A save of the same number that another
 * form left behind is settled first through settleLeftSave and saveOnceEnded. The followed job is
 * shared with RunningSubmissions; follow and followSubmission turn its state changes into
 * lockChanged and into outcome messages. On destruction a job still held is released with a teller
 * bound to the navigator.
 */
#include "presentation/screens/intake/intake_submission.h"

#include "core/constants/role_permissions.h"
#include "core/exceptions/text_exception.h"
#include "core/utils/logging.h"
#include "data/services/auth_service.h"
#include "data/services/backend_answer.h"
#include "data/services/claim_submission_service.h"
#include "data/services/file_upload_service.h"
#include "presentation/cubits/submission/running_submissions.h"
#include "presentation/navigation/app_scope.h"
#include "presentation/navigation/navigator.h"
#include "presentation/navigation/route_names.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/widgets/common/click_lock.h"
#include "presentation/widgets/forms/base_claim_form.h"
#include "presentation/widgets/submission/tpp_upload_progress_dialog.h"
#include "presentation/widgets/submission/upload_progress_dialog.h"

#include <QTimer>

using namespace std::chrono_literals;

// The feature key is used both for the role check in submitForm and as the submission's claimLine.
IntakeLine IntakeLine::health()
{
    IntakeLine line;
    line.feature = QStringLiteral("health_claims");
    line.claimsWord = QStringLiteral("health claims");
    line.homeRoute = RouteNames::healthHome;
    // For missing {"Claim Number", "Company"} this gives "Please fill in required fields: Claim
    // Number, Company".
    line.requiredMessage = [](const QStringList &missing) {
        return QStringLiteral("Please fill in required fields: ") + missing.join(QStringLiteral(", "));
    };
    line.submission = UploadProgressDialog::line();
    return line;
}

// Same shape as the health line; only the feature key, wording and home route differ.
IntakeLine IntakeLine::motor()
{
    IntakeLine line;
    line.feature = QStringLiteral("motor_claims");
    line.claimsWord = QStringLiteral("motor claims");
    line.homeRoute = RouteNames::motorHome;
    line.requiredMessage = [](const QStringList &missing) {
        return QStringLiteral("Please fill in required fields: ") + missing.join(QStringLiteral(", "));
    };
    line.submission = UploadProgressDialog::line();
    return line;
}

// Differs from health and motor in four ways: bulleted message, a 5-second required-fields bar, a
// busy form while saving, and the TPP progress dialog.
IntakeLine IntakeLine::tpp()
{
    IntakeLine line;
    line.feature = QStringLiteral("tpp_claims");
    line.claimsWord = QStringLiteral("TPP claims");
    line.homeRoute = RouteNames::tppHome;
    // One bullet line per missing value.
    line.requiredMessage = [](const QStringList &missing) {
        QString text = QStringLiteral("Please fill in all required fields:\n");
        for (const QString &label : missing) {
            // "Petition Number" gets its own wording naming the checkbox it depends on; for
            // {"Claim Number", "Petition Number"} the text ends with two bullet lines, the second
            // being the petition sentence.
            if (label == QLatin1String("Petition Number"))
                text += QStringLiteral("• Petition Number is required when \"Is this a petition?\" is checked\n");
            else
                text += QStringLiteral("• ") + label + QStringLiteral(" is required\n");
        }
        return text;
    };
    // Passed by submitForm as the duration of the required-fields bar; health and motor leave it
    // unset here.
    line.requiredDuration = std::chrono::milliseconds(5000);
    // Makes submitForm call setLoading(true) before the save and finish() clear it on every exit
    // after that point.
    line.busyWhileSaving = true;
    line.submission = TPPUploadProgressDialog::line();
    return line;
}

// Parented to the form, so it is deleted with it; `entries` is held by reference and must outlive
// this object.
IntakeSubmission::IntakeSubmission(IntakeLine line, BaseClaimFormState &form, IntakeEntries &entries)
    : QObject(&form)
    , m_line(std::move(line))
    , m_form(&form)
    , m_entries(entries)
{
}

// Nothing to hand back when no job was ever followed or the holder was never fetched.
IntakeSubmission::~IntakeSubmission()
{
    if (!m_job || !m_submissions)
        return;
    m_submissions->release(m_job, toldOnTheShownScreen());
}

RunningSubmissions::OutcomeTeller IntakeSubmission::toldOnTheShownScreen() const
{
    // The screen shown when the run ends hears how it ended.
    QPointer<QWidget> window = m_navigator;
    // The navigator is held as a QPointer, so a teller whose window is gone, or was never set,
    // says nothing.
    return [window](const ClaimSubmission &job, const SubmissionState &state) {
        if (window)
            tellOutcome(window, job.arguments().claimNumber, state);
    };
}

// Fetched lazily from the AppScope of the form's screen; without a scope a holder owned by this
// object is made, and m_navigator then stays null, so tellers from toldOnTheShownScreen stay
// silent.
RunningSubmissions &IntakeSubmission::submissions()
{
    if (!m_submissions) {
        AppScope *scope = m_form ? AppScope::of(m_form->screen()) : nullptr;
        m_submissions = scope ? &scope->holder<RunningSubmissions>() : new RunningSubmissions(this);
        if (scope)
            m_navigator = &scope->navigator();
    }
    return *m_submissions;
}

// Answers only once the followed job's claim is posted; lockedClaimNumber below answers whenever
// mayHoldClaim holds.
std::optional<QString> IntakeSubmission::postedClaimNumber() const
{
    if (m_job && m_job->state().claimPosted)
        return m_job->arguments().claimNumber;
    return std::nullopt;
}

std::optional<QString> IntakeSubmission::lockedClaimNumber() const
{
    if (m_job && m_job->mayHoldClaim())
        return m_job->arguments().claimNumber;
    return std::nullopt;
}

// True when this form's own job has the same number and is still running or may hold the claim;
// submitForm then skips looking for a left save.
bool IntakeSubmission::continuesOwn(const QString &claimNumber) const
{
    return m_job && m_job->arguments().claimNumber == claimNumber && (m_job->isRunning() || m_job->mayHoldClaim());
}

// Four cases: same number still running (reuse), new number while running (release old, create
// new), same number that may stand (resume), anything else (release and create). E.g. job "A"
// running and the form now showing "B": A runs on with an outcome teller, B starts fresh.
ClaimSubmission *IntakeSubmission::submissionFor(const ClaimSubmissionArguments &arguments)
{
    QPointer<QWidget> screen(m_form->screen());
    RunningSubmissions &all = submissions();
    if (m_job && m_job->isRunning() && m_job->arguments().claimNumber == arguments.claimNumber) {
        // Its step is still out: it is shown again, and nothing new is sent;
        // files picked since go with it.
        m_job->setAttachments(arguments.attachments);
        MessageBar::show(screen, QString::fromLatin1(kStillSaving), MessageKind::info);
        return m_job;
    }
    if (m_job && m_job->isRunning()) {
        // The number was changed while the save of the old one still runs:
        // that save finishes on its own and tells its outcome when it ends;
        // this one is a new claim, with what the form shows now.
        qCInfo(lcClaims).noquote() << "The claim number changed from " + m_job->arguments().claimNumber
                + " while its save runs; that save runs on, and " + arguments.claimNumber + " is saved as a new claim";
        all.release(m_job, toldOnTheShownScreen());
        follow(all.create(arguments, m_line.submission));
        return m_job;
    }
    if (m_job) {
        if (m_job->arguments().claimNumber == arguments.claimNumber && m_job->mayHoldClaim()) {
            // The claim stands (or may stand) on the backend as posted: the
            // remaining steps use those values; only the picked files are
            // the form's current ones.
            m_job->setAttachments(arguments.attachments);
            if (m_job->state().claimPosted)
                MessageBar::show(screen, QString::fromLatin1(kResumeMessage), MessageKind::info);
            qCInfo(lcClaims).noquote() << "Claim " + arguments.claimNumber + " was sent before; resuming its remaining steps";
            return m_job;
        }
        // Nothing of it on the backend under this number: a new claim.
        all.release(m_job, {});
    }
    follow(all.create(arguments, m_line.submission));
    return m_job;
}

// Finds a save of this line and number that a left form left behind; returns none when there is
// none or the backend does not hold it, running when it is still out, stands when its claim is, or
// is now known to be, on the backend.
QCoro::Task<IntakeSubmission::LeftSave> IntakeSubmission::settleLeftSave(QString claimNumber)
{
    QPointer<IntakeSubmission> self(this);
    QPointer<ClaimSubmission> left = submissions().left(m_line.feature, claimNumber);
    if (!left)
        co_return LeftSave::none;
    if (left->isRunning()) {
        saveOnceEnded(left);
        co_return LeftSave::running;
    }
    // It ended with its post's outcome unknown, or posted with its upload's
    // outcome unknown.
    bool stands = left->state().claimPosted;
    if (!stands) {
        const QString asked = left->arguments().claimNumber;
        qCInfo(lcClaims).noquote() << "Asking whether claim " + asked + ", whose form was left, was saved";
        auto asking = ClaimSubmissionService::claimExists(asked);
        // After the await this object may be deleted and the left job gone or changed, so each is
        // rechecked before use.
        stands = co_await std::move(asking);
        if (!self)
            co_return LeftSave::none;
        // Gone meanwhile (settled by another form): the backend's answer still holds.
        if (!left)
            co_return stands ? LeftSave::stands : LeftSave::none;
        // Another form settled it meanwhile: this Save asks again.
        if (left->isRunning() || !left->state().postOutcomeUnknown) {
            // The lookup is done again from the start, so the new state of that save decides.
            auto again = settleLeftSave(std::move(claimNumber));
            co_return co_await std::move(again);
        }
        // The backend's answer is recorded on the left job before it is dropped or resumed.
        left->settlePostAs(stands);
        if (!stands) {
            qCInfo(lcClaims).noquote() << "Claim " + asked + " was not saved; this form saves its own";
            submissions().drop(left);
            co_return LeftSave::none;
        }
    }
    // Its save finishes under its own values; this form's cannot be that claim.
    submissions().resume(left);
    co_return LeftSave::stands;
}

// Only one wait is kept: a previous waiting connection is cut first. When the left run stops, the
// check is deferred to the event loop, then Save runs again unless the taken number stops it.
void IntakeSubmission::saveOnceEnded(ClaimSubmission *left)
{
    disconnect(m_waiting);
    QPointer<ClaimSubmission> job(left);
    m_waiting = left->listen(this, [this, job](const SubmissionState &state) {
        if (state.running)
            return;
        disconnect(m_waiting);
        const bool posted = state.claimPosted;
        const QString number = job ? job->arguments().claimNumber : QString();
        // After the left save has told its own outcome, not inside its change.
        QTimer::singleShot(0, this, [this, job, posted, number] {
            if (!m_form)
                return;
            // Only a posted claim under the number the form still shows takes the number;
            // otherwise the form's own save simply proceeds.
            if (posted && ClaimSubmissionService::sameClaimNumber(m_form->claimNumberController.text(), number)) {
                // Its claim stands. Whatever of it is unsettled runs on.
                if (job)
                    submissions().resume(job);
                if (stoppedByTakenNumber(number))
                    return;
            }
            // Starts the task with an empty continuation; submitForm's own m_submitting check
            // stops it if a save is already under way.
            QCoro::connect(submitForm(), this, [] {});
        });
    });
}

// Marks the number taken in the entries, then refuses only when that yields a blocking warning;
// otherwise the warning just shows and the save goes on.
bool IntakeSubmission::stoppedByTakenNumber(const QString &claimNumber)
{
    m_entries.claimNumberTaken();
    if (!m_entries.blockingWarning())
        return false;
    MessageBar::show(m_form ? m_form->screen() : nullptr, QString::fromLatin1(kTakenByLeftSave).arg(claimNumber),
                     MessageKind::failure, kOutcomeBarDuration);
    return true;
}

// The old listener is cut before switching; m_wasRunning is seeded from the new job so its current
// state does not count as an end, and followSubmission runs once at once to sync the lock.
void IntakeSubmission::follow(ClaimSubmission *job)
{
    QPointer<QWidget> screen(m_form->screen());
    if (m_job)
        disconnect(m_following);
    m_job = job;
    m_wasRunning = job->isRunning();
    job->setWarningCallback([screen](const QString &text) {
        MessageBar::show(screen, text, MessageKind::failure, kAssignmentBarDuration);
    });
    m_following = job->listen(this, [this](const SubmissionState &state) { followSubmission(state); });
    followSubmission(job->state());
}

void IntakeSubmission::followSubmission(const SubmissionState &state)
{
    const bool locked = lockedClaimNumber().has_value();
    // lockChanged fires only when the lock or the posted flag flips, not on every state change.
    if (locked != m_wasLocked || state.claimPosted != m_wasPosted) {
        m_wasLocked = locked;
        m_wasPosted = state.claimPosted;
        Q_EMIT lockChanged();
    }
    // An end is a change from running to not running between two successive states.
    const bool ended = m_wasRunning && !state.running;
    m_wasRunning = state.running;
    // While the dialog is up it reports the outcome itself; this only speaks when the dialog
    // closed before the run ended.
    if (!ended || m_dialogShown || !m_form || !m_job)
        return;
    // The dialog was cancelled while this ran: its outcome is told here.
    tellOutcome(m_form->screen(), m_job->arguments().claimNumber, state);
}

// Checked in order: completed with a possible second copy gives a warning, completed a success, an
// error a failure with its message (empty when none); any other state tells nothing.
void IntakeSubmission::tellOutcome(const QWidget *context, const QString &claimNumber, const SubmissionState &state)
{
    if (state.isCompleted && state.mayHoldSecondCopy)
        MessageBar::show(context,
                         QStringLiteral("Claim %1 was saved. ").arg(claimNumber)
                             + QString::fromLatin1(FileUploadService::kSecondCopyNote),
                         MessageKind::warning, kOutcomeBarDuration);
    else if (state.isCompleted)
        MessageBar::show(context, QStringLiteral("Claim %1 was saved.").arg(claimNumber), MessageKind::success);
    else if (state.hasError)
        MessageBar::show(context,
                         QStringLiteral("Saving claim %1 did not finish: %2").arg(claimNumber, state.errorMessage.value_or(QString())),
                         MessageKind::failure, kOutcomeBarDuration);
}

// For role "viewer" on health claims this reads "Access denied. Your role (viewer) does not have
// permission to create health claims. Allowed roles: " and the allowed roles joined with commas.
QString IntakeSubmission::accessDeniedText(const QString &role, const QString &feature, const QString &claimsWord)
{
    return QStringLiteral("Access denied. Your role (") + role + QStringLiteral(") does not have permission to create ")
        + claimsWord + QStringLiteral(". Allowed roles: ")
        + RolePermissions::getAllowedRolesForFeature(feature).join(QStringLiteral(", "));
}

// Order of checks: left save of this number, blocking warning, field validation, role permission,
// required values; only then is a job picked and its dialog shown, and on success the line's home
// replaces the form.
QCoro::Task<> IntakeSubmission::submitForm()
{
    if (m_submitting || !m_form)
        co_return;
    // A left save may be asked about first: one click, one dialog.
    const ClickLock clicked(m_saveButton);
    QPointer<IntakeSubmission> self(this);
    QPointer<QWidget> screen(m_form->screen());
    const auto fail = [&screen](const QString &text, MessageKind kind, std::chrono::milliseconds duration) {
        MessageBar::show(screen, text, kind, duration);
    };

    // A save of this number whose form was left settles first: this form
    // never goes on with its values, and posts its own only once the backend
    // is known not to hold that claim.
    const QString number = m_form->claimNumberController.text().trimmed();
    if (!number.isEmpty() && !continuesOwn(number)) {
        // Held while the left save is settled so a second Save returns at the top instead of
        // asking twice.
        m_submitting = true;
        LeftSave left = LeftSave::none;
        try {
            auto settling = settleLeftSave(number);
            left = co_await std::move(settling);
        } catch (const std::exception &e) {
            if (!self)
                co_return;
            m_submitting = false;
            qCWarning(lcClaims).noquote() << "Could not settle the left save of claim " + number + ": " + errorText(e);
            // The left save's state is unknown, so nothing is posted; the backend's failure text
            // is appended to the message.
            fail(QString::fromLatin1(kLeftSaveUnknown).arg(number) + BackendAnswer::failureText(e), MessageKind::failure,
                 kOutcomeBarDuration);
            co_return;
        }
        if (!self)
            co_return;
        m_submitting = false;
        if (left == LeftSave::running) {
            fail(QString::fromLatin1(kWaitingForLeftSave), MessageKind::info, MessageBar::defaultDuration);
            co_return;
        }
        // A standing left claim took this number; whether that refuses the save depends on the
        // entries' blocking warning.
        if (left == LeftSave::stands && stoppedByTakenNumber(number))
            co_return;
    }

    // Checked after settling because stoppedByTakenNumber may have just raised this warning.
    if (const std::optional<QString> warning = m_entries.blockingWarning()) {
        fail(*warning, MessageKind::failure, MessageBar::defaultDuration);
        co_return;
    }
    if (!m_entries.validateFields()) {
        fail(QString::fromLatin1(kFillInAll), MessageKind::warning, 4s);
        co_return;
    }

    m_submitting = true;
    if (m_line.busyWhileSaving)
        m_form->setLoading(true);
    const auto finish = [this] {
        m_submitting = false;
        if (m_line.busyWhileSaving && m_form)
            m_form->setLoading(false);
    };

    try {
        const std::optional<Auth> user = AuthService::instance().user();
        // No signed-in user, or a user without a role, gives an empty role, which canAccessFeature
        // then judges.
        const QString role = user ? user->role.value_or(QString()).toLower() : QString();
        if (!RolePermissions::canAccessFeature(role, m_line.feature)) {
            fail(accessDeniedText(role, m_line.feature, m_line.claimsWord), MessageKind::failure,
                 MessageBar::defaultDuration);
            finish();
            co_return;
        }
        const QStringList missing = m_entries.missingRequired();
        if (!missing.isEmpty()) {
            fail(m_line.requiredMessage(missing), MessageKind::failure, m_line.requiredDuration);
            finish();
            co_return;
        }

        ClaimSubmissionArguments arguments = m_entries.submission();
        arguments.claimLine = m_line.feature;
        QPointer<ClaimSubmission> job = submissionFor(arguments);
        // Tells followSubmission that the dialog reports this run's outcome.
        m_dialogShown = true;
        auto showing = ClaimSubmissionDialog::show(screen, job);
        const bool saved = co_await std::move(showing);
        if (!self)
            co_return;
        m_dialogShown = false;
        finish();
        // A refused or cancelled dialog, or a screen gone meanwhile, leaves the form as it is.
        if (!saved || !screen)
            co_return;
        // The dialog that said so closes with the form: the home says it again.
        const bool secondCopy = job && job->state().mayHoldSecondCopy;
        if (Navigator *navigator = Navigator::of(screen)) {
            navigator->pushReplacementNamed(m_line.homeRoute);
            if (secondCopy)
                MessageBar::show(navigator, QString::fromLatin1(FileUploadService::kSecondCopyNote),
                                 MessageKind::warning, kOutcomeBarDuration);
        }
    } catch (const std::exception &e) {
        // Save never stays dead, nor the busy screen up.
        if (!self)
            co_return;
        qCWarning(lcClaims).noquote() << "Saving the claim failed: " + errorText(e);
        // Clears the dialog flag and the busy state so a later click can save again.
        m_dialogShown = false;
        finish();
        fail(QStringLiteral("The claim could not be saved: ") + errorText(e), MessageKind::failure,
             MessageBar::defaultDuration);
    }
}
