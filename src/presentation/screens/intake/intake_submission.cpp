#include "presentation/screens/intake/intake_submission.h"

#include "core/constants/role_permissions.h"
#include "core/exceptions/text_exception.h"
#include "core/utils/logging.h"
#include "data/services/auth_service.h"
#include "presentation/cubits/submission/running_submissions.h"
#include "presentation/navigation/app_scope.h"
#include "presentation/navigation/navigator.h"
#include "presentation/navigation/route_names.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/widgets/forms/base_claim_form.h"
#include "presentation/widgets/submission/tpp_upload_progress_dialog.h"
#include "presentation/widgets/submission/upload_progress_dialog.h"

using namespace std::chrono_literals;

IntakeLine IntakeLine::health()
{
    IntakeLine line;
    line.feature = QStringLiteral("health_claims");
    line.claimsWord = QStringLiteral("health claims");
    line.homeRoute = RouteNames::healthHome;
    line.requiredMessage = [](const QStringList &missing) {
        return QStringLiteral("Please fill in required fields: ") + missing.join(QStringLiteral(", "));
    };
    line.submission = UploadProgressDialog::line();
    return line;
}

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
            if (label == QLatin1String("Petition Number"))
                text += QStringLiteral("• Petition Number is required when \"Is this a petition?\" is checked\n");
            else
                text += QStringLiteral("• ") + label + QStringLiteral(" is required\n");
        }
        return text;
    };
    line.requiredDuration = std::chrono::milliseconds(5000);
    line.busyWhileSaving = true;
    line.submission = TPPUploadProgressDialog::line();
    return line;
}

IntakeSubmission::IntakeSubmission(IntakeLine line, BaseClaimFormState &form, IntakeEntries &entries)
    : QObject(&form)
    , m_line(std::move(line))
    , m_form(&form)
    , m_entries(entries)
{
}

IntakeSubmission::~IntakeSubmission()
{
    if (!m_job || !m_submissions)
        return;
    // The screen shown when the run ends hears how it ended.
    QPointer<QWidget> window = m_navigator;
    m_submissions->release(m_job, [window](const ClaimSubmission &job, const SubmissionState &state) {
        if (window)
            tellOutcome(window, job.arguments().claimNumber, state);
    });
}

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

ClaimSubmission *IntakeSubmission::submissionFor(const ClaimSubmissionArguments &arguments)
{
    QPointer<QWidget> screen(m_form->screen());
    RunningSubmissions &all = submissions();
    if (m_job && m_job->isRunning()) {
        // Its step is still out: it is shown again, and nothing new is sent;
        // files picked since go with it.
        if (m_job->arguments().claimNumber == arguments.claimNumber)
            m_job->setAttachments(arguments.attachments);
        MessageBar::show(screen, QString::fromLatin1(kStillSaving), MessageKind::info);
        return m_job;
    }
    if (ClaimSubmission *other = all.running(arguments.claimNumber); other && other != m_job) {
        // The save of a form that was left still runs for this number, or
        // ended not knowing whether its post was done: it is shown, and this
        // form goes on with it once it is its own (an unsettled one asks the
        // claim-number check before posting anything).
        if (other->isRunning()) {
            MessageBar::show(screen, QString::fromLatin1(kStillSaving), MessageKind::info);
            qCInfo(lcClaims).noquote() << "Claim " + arguments.claimNumber + " is still being saved; showing that run";
        }
        if (!all.take(other))
            return other;
        if (m_job)
            all.release(m_job, {});
        follow(other);
        return other;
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
    if (locked != m_wasLocked || state.claimPosted != m_wasPosted) {
        m_wasLocked = locked;
        m_wasPosted = state.claimPosted;
        Q_EMIT lockChanged();
    }
    const bool ended = m_wasRunning && !state.running;
    m_wasRunning = state.running;
    if (!ended || m_dialogShown || !m_form || !m_job)
        return;
    // The dialog was cancelled while this ran: its outcome is told here.
    tellOutcome(m_form->screen(), m_job->arguments().claimNumber, state);
}

void IntakeSubmission::tellOutcome(const QWidget *context, const QString &claimNumber, const SubmissionState &state)
{
    if (state.isCompleted)
        MessageBar::show(context, QStringLiteral("Claim %1 was saved.").arg(claimNumber), MessageKind::success);
    else if (state.hasError)
        MessageBar::show(context,
                         QStringLiteral("Saving claim %1 did not finish: %2").arg(claimNumber, state.errorMessage.value_or(QString())),
                         MessageKind::failure, kOutcomeBarDuration);
}

QString IntakeSubmission::accessDeniedText(const QString &role, const QString &feature, const QString &claimsWord)
{
    return QStringLiteral("Access denied. Your role (") + role + QStringLiteral(") does not have permission to create ")
        + claimsWord + QStringLiteral(". Allowed roles: ")
        + RolePermissions::getAllowedRolesForFeature(feature).join(QStringLiteral(", "));
}

QCoro::Task<> IntakeSubmission::submitForm()
{
    if (m_submitting || !m_form)
        co_return;
    QPointer<IntakeSubmission> self(this);
    QPointer<QWidget> screen(m_form->screen());
    const auto fail = [&screen](const QString &text, MessageKind kind, std::chrono::milliseconds duration) {
        MessageBar::show(screen, text, kind, duration);
    };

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

        QPointer<ClaimSubmission> job = submissionFor(m_entries.submission());
        m_dialogShown = true;
        auto showing = ClaimSubmissionDialog::show(screen, job);
        const bool saved = co_await std::move(showing);
        if (!self)
            co_return;
        m_dialogShown = false;
        finish();
        if (!saved || !screen)
            co_return;
        if (Navigator *navigator = Navigator::of(screen))
            navigator->pushReplacementNamed(m_line.homeRoute);
    } catch (const std::exception &e) {
        // Save never stays dead, nor the busy screen up.
        if (!self)
            co_return;
        qCWarning(lcClaims).noquote() << "Saving the claim failed: " + errorText(e);
        m_dialogShown = false;
        finish();
        fail(QStringLiteral("The claim could not be saved: ") + errorText(e), MessageKind::failure,
             MessageBar::defaultDuration);
    }
}
