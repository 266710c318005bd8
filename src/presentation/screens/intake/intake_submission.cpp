#include "presentation/screens/intake/intake_submission.h"

#include "core/constants/role_permissions.h"
#include "core/utils/logging.h"
#include "data/services/auth_service.h"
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
    line.openDialog = &UploadProgressDialog::show;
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
    line.openDialog = &UploadProgressDialog::show;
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
    line.openDialog = &TPPUploadProgressDialog::show;
    return line;
}

IntakeSubmission::IntakeSubmission(IntakeLine line, BaseClaimFormState &form, IntakeEntries &entries)
    : QObject(&form)
    , m_line(std::move(line))
    , m_form(&form)
    , m_entries(entries)
{
}

std::optional<QString> IntakeSubmission::postedClaimNumber() const
{
    if (m_posted && m_posted->progress.claimPosted)
        return m_posted->arguments.claimNumber;
    return std::nullopt;
}

void IntakeSubmission::recordProgress(const ClaimSubmissionArguments &posted, const SubmissionProgress &progress)
{
    const bool newlyPosted = progress.claimPosted && postedClaimNumber() != posted.claimNumber;
    ClaimSubmissionArguments kept;
    kept.claimNumber = posted.claimNumber;
    kept.companyName = posted.companyName;
    kept.caseType = posted.caseType;
    kept.formData = posted.formData;
    m_posted = Posted{std::move(kept), progress};
    if (newlyPosted)
        Q_EMIT claimPosted();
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

    ClaimSubmissionArguments arguments = m_entries.submission();
    if (postedClaimNumber() == arguments.claimNumber) {
        // The claim stands on the backend as posted: the remaining steps use
        // those values, only the picked files are the form's current ones.
        QStringList attachments = std::move(arguments.attachments);
        arguments = m_posted->arguments;
        arguments.attachments = std::move(attachments);
        arguments.alreadyDone = m_posted->progress;
        MessageBar::show(screen, QString::fromLatin1(kResumeMessage), MessageKind::info);
        qCInfo(lcClaims).noquote() << "Claim " + arguments.claimNumber + " is already saved; resuming its remaining steps";
    }
    const ClaimSubmissionArguments posted = arguments;
    arguments.onProgress = [self, posted](const SubmissionProgress &progress) {
        if (self)
            self->recordProgress(posted, progress);
    };

    const bool saved = co_await m_line.openDialog(screen, std::move(arguments));
    if (!self)
        co_return;
    finish();
    if (!saved || !screen)
        co_return;
    if (Navigator *navigator = Navigator::of(screen))
        navigator->pushReplacementNamed(m_line.homeRoute);
}
