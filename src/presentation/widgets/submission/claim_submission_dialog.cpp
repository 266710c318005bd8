#include "presentation/widgets/submission/claim_submission_dialog.h"

#include "core/exceptions/text_exception.h"
#include "presentation/theme/app_theme.h"
#include "core/utils/logging.h"
#include "data/services/api_config.h"
#include "data/services/auth_service.h"
#include "data/services/backend_answer.h"
#include "data/services/claim_submission_service.h"
#include "data/services/investigator_assignment_service.h"
#include "platform/clock.h"
#include "presentation/overlay/in_window_dialog.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/overlay/overlay_host.h"
#include "presentation/widgets/common/painted_icon.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>

using namespace std::chrono_literals;

namespace {

// Tints of the theme's colours over white, for the boxes and tracks.
QColor tint(const QColor &colour, qreal amount)
{
    return QColor::fromRgbF(1 - (1 - colour.redF()) * amount, 1 - (1 - colour.greenF()) * amount,
                            1 - (1 - colour.blueF()) * amount);
}

QColor shade(const QColor &colour, qreal factor)
{
    return QColor::fromRgbF(colour.redF() * factor, colour.greenF() * factor, colour.blueF() * factor);
}

QString boxStyle(const char *name, const QColor &background, const QColor &border)
{
    return QStringLiteral("QFrame#%1 { background-color: %2; border: 1px solid %3; border-radius: 8px; }")
        .arg(QLatin1String(name), background.name(), border.name());
}

void logRefusedPost(const QString &caseType, const QString &url, const HttpResponse &response)
{
    const QString body = response.bodyExcerpt();
    qCWarning(lcClaims).noquote() << "❌ " + caseType + " Validation error response length: "
            + QString::number(response.body.size());
    qCWarning(lcClaims).noquote() << "❌ Validation error - Check request format";
    qCWarning(lcClaims).noquote() << "❌ Request URL: " + url;
    qCWarning(lcClaims).noquote() << "❌ Request method: POST";
    try {
        const Json details = parseJson(response.body);
        qCWarning(lcClaims).noquote() << "❌ Error details: " + dumpJsonText(details);
        if (details.is_object()) {
            if (details.contains("detail"))
                qCWarning(lcClaims).noquote() << "❌ Validation detail: " + dumpJsonText(details["detail"]);
            if (details.contains("errors"))
                qCWarning(lcClaims).noquote() << "❌ Field errors: " + dumpJsonText(details["errors"]);
            if (details.contains("message"))
                qCWarning(lcClaims).noquote() << "❌ Error message: " + dumpJsonText(details["message"]);
        }
    } catch (const std::exception &e) {
        qCWarning(lcClaims).noquote() << "❌ Could not parse error response: " + errorText(e);
        qCWarning(lcClaims).noquote() << "❌ Raw error response: " + body;
    }
}

} // namespace

ClaimSubmissionDialog::ClaimSubmissionDialog(ClaimSubmissionArguments arguments, SubmissionLine line, QWidget *parent)
    : QWidget(parent)
    , m_args(std::move(arguments))
    , m_line(std::move(line))
{
    m_claimPosted = m_args.alreadyDone.claimPosted;
    m_assignmentDone = m_claimPosted && m_args.alreadyDone.investigatorsAssigned;
    if (m_claimPosted)
        m_assignedRows = m_args.alreadyDone.assignedRows;
    if (m_claimPosted)
        m_formProgress = 1.0;
    buildView();
    redraw();
    // The sequence starts by itself once the dialog exists.
    QTimer::singleShot(0, this, [this] { QCoro::connect(startUpload(), this, [] {}); });
}

ClaimSubmissionDialog::~ClaimSubmissionDialog() = default;

QCoro::Task<bool> ClaimSubmissionDialog::show(const QWidget *context, ClaimSubmissionArguments arguments,
                                              SubmissionLine line)
{
    auto *dialog = new ClaimSubmissionDialog(std::move(arguments), std::move(line));
    OverlayHost *host = OverlayHost::of(context);
    if (!host) {
        qCWarning(lcUi) << "No window to show the submission dialog in";
        delete dialog;
        co_return false;
    }
    DialogOptions options;
    options.dismissible = false;
    options.barrierDismissible = false;
    options.width = 400;
    const QVariant result = co_await host->showDialog(dialog, options);
    co_return result.isValid() && result.toBool();
}

QString ClaimSubmissionDialog::percentText(double progress)
{
    // A hair of slack so that 0.29 * 100 does not show 28%.
    return QString::number(static_cast<int>(std::floor(progress * 100 + 1e-9))) + QLatin1Char('%');
}

QString ClaimSubmissionDialog::formKeysText() const
{
    QStringList keys;
    if (m_args.formData.is_object()) {
        for (const auto &item : m_args.formData.items())
            keys << toQString(item.key());
    }
    return QLatin1Char('[') + keys.join(QStringLiteral(", ")) + QLatin1Char(']');
}

TextException ClaimSubmissionDialog::refusal(const QString &prefix, const HttpResponse &response)
{
    // A 2xx that is no success (a proxy's page, "success": false) says why.
    const QString why = response.isSuccess() ? BackendAnswer::ofWrite(response).message : response.bodyExcerpt();
    return TextException::withMessage(prefix + QString::number(response.statusCode) + QStringLiteral(" - ") + why);
}

// ---- the two steps that send -----------------------------------------------------

QCoro::Task<> ClaimSubmissionDialog::uploadFormData()
{
    QPointer<ClaimSubmissionDialog> self(this);
    // A failure may arrive after the dialog is gone: its texts are kept here.
    const QString errorLine = m_line.formErrorLine;
    const QString wrapper = m_line.formWrapper;
    m_statusMessage = m_line.submitting;
    m_formProgress = 0.1;
    redraw();
    qCInfo(lcClaims).noquote() << m_line.formHeading;
    qCDebug(lcClaims).noquote() << "Claim Number: " + m_args.claimNumber;
    qCDebug(lcClaims).noquote() << "Company: " + m_args.companyName;
    qCDebug(lcClaims).noquote() << "Case Type: " + m_args.caseType;
    qCDebug(lcClaims).noquote() << "Form Data Keys: " + formKeysText();
    try {
        const bool signedIn = co_await AuthService::isAuthenticated();
        if (!self)
            co_return;
        if (!signedIn)
            throw TextException::withMessage(QStringLiteral("Authentication required. Please login again."));

        const QString path = m_line.endpoint(m_args.formData, m_args.caseType);
        qCInfo(lcClaims).noquote() << "Endpoint: " + path;
        qCDebug(lcClaims).noquote() << "Form data length: " + QString::number(m_args.formData.size());
        qCDebug(lcClaims).noquote() << "Form data: " + dumpJsonText(m_args.formData);

        const HttpResponse response = co_await ClaimSubmissionService::postClaim(path, m_args.formData);
        if (!self)
            co_return;
        qCInfo(lcClaims).noquote() << "Form upload response status: " + QString::number(response.statusCode);
        qCDebug(lcClaims).noquote() << "Form upload response body: " + response.bodyExcerpt();

        if (BackendAnswer::ofWrite(response).success) {
            m_formProgress = 1.0;
            m_statusMessage = m_line.submitted;
            redraw();
            qCInfo(lcClaims).noquote() << m_line.formUploadedLine;
            co_return;
        }
        if (m_line.formRefusals.contains(response.statusCode))
            throw TextException::withMessage(m_line.formRefusalText);
        if (m_line.logsRefusedPost)
            logRefusedPost(m_args.caseType, ApiConfig::baseUrl() + path, response);
        throw refusal(m_line.formFailedPrefix, response);
    } catch (const std::exception &e) {
        qCWarning(lcClaims).noquote() << errorLine + errorText(e);
        throw TextException::withMessage(wrapper + errorText(e));
    }
}

QCoro::Task<> ClaimSubmissionDialog::uploadFiles()
{
    QPointer<ClaimSubmissionDialog> self(this);
    const QString errorLine = m_line.filesErrorLine;
    const QString wrapper = m_line.filesWrapper;
    m_statusMessage = QStringLiteral("Uploading files...");
    m_fileProgress = 0.0;
    redraw();
    qCInfo(lcFiles).noquote() << m_line.filesHeading;
    qCDebug(lcFiles).noquote() << "Number of files: " + QString::number(m_args.attachments.size());
    try {
        if (m_line.filesNeedSignIn) {
            const bool signedIn = co_await AuthService::isAuthenticated();
            if (!self)
                co_return;
            if (!signedIn)
                throw TextException::withMessage(QStringLiteral("Authentication required. Please login again."));
        }
        // The file bar counts the files into the request, before it is sent.
        const qsizetype count = m_args.attachments.size();
        for (qsizetype i = 0; i < count; ++i) {
            m_fileProgress = static_cast<double>(i + 1) / static_cast<double>(count);
            m_statusMessage = QStringLiteral("Uploading file %1 of %2...").arg(i + 1).arg(count);
            redraw();
            qCDebug(lcFiles).noquote() << m_line.fileAddedLine + ClaimSubmissionService::ownName(m_args.attachments.at(i));
        }
        ClaimSubmissionService::AttachmentUpload upload;
        upload.companyName = m_args.companyName;
        upload.caseType = m_args.caseType;
        upload.claimNumber = m_args.claimNumber;
        upload.files = m_args.attachments;
        upload.nameInQuery = m_line.uploadNameInQuery;
        upload.declaresJson = m_line.uploadDeclaresJson;
        const HttpResponse response =
            co_await ClaimSubmissionService::uploadAttachments(std::move(upload), m_line.filesTimedOut);
        if (!self)
            co_return;
        qCInfo(lcFiles).noquote() << "File upload response status: " + QString::number(response.statusCode);
        qCDebug(lcFiles).noquote() << "File upload response body: " + response.bodyExcerpt();
        if (BackendAnswer::ofWrite(response).success) {
            m_fileProgress = 1.0;
            m_statusMessage = m_line.filesUploaded;
            redraw();
            qCInfo(lcFiles).noquote() << m_line.filesUploadedLine;
            co_return;
        }
        if (m_line.filesRefusals.contains(response.statusCode))
            throw TextException::withMessage(m_line.filesRefusalText);
        throw refusal(m_line.filesFailedPrefix, response);
    } catch (const std::exception &e) {
        qCWarning(lcFiles).noquote() << errorLine + errorText(e);
        throw TextException::withMessage(wrapper + errorText(e));
    }
}

// ---- the sequence --------------------------------------------------------------

QCoro::Task<> ClaimSubmissionDialog::startUpload()
{
    QPointer<ClaimSubmissionDialog> self(this);
    if (m_running)
        co_return;
    m_running = true;
    try {
        if (!m_claimPosted) {
            co_await uploadFormData();
            if (!self)
                co_return;
            m_claimPosted = true;
            reportProgress();
        }
        if (!m_assignmentDone) {
            co_await assignInvestigators();
            if (!self)
                co_return;
            m_assignmentDone = true;
            reportProgress();
        }
        if (!m_args.attachments.isEmpty() && !m_filesUploaded) {
            co_await uploadFiles();
            if (!self)
                co_return;
            m_filesUploaded = true;
        }
        m_running = false;
        m_isCompleted = true;
        m_statusMessage = QStringLiteral("Upload completed successfully!");
        redraw();
        QTimer::singleShot(Clock::intervalMs(1000ms), this, [this] { closeWith(true); });
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        m_running = false;
        m_hasError = true;
        m_errorMessage = errorText(e);
        m_statusMessage = QStringLiteral("Upload failed");
        redraw();
    }
}

QCoro::Task<> ClaimSubmissionDialog::assignInvestigators()
{
    QPointer<ClaimSubmissionDialog> self(this);
    m_statusMessage = QStringLiteral("Assigning investigators...");
    redraw();
    // A failed assignment fails the step, and a retry sends only the rows
    // the backend did not accept.
    InvestigatorAssignmentService::Report report = co_await InvestigatorAssignmentService::assignFromForm(
        m_args.formData, m_args.caseType, nullptr, m_assignedRows);
    if (!self)
        co_return;
    m_assignedRows = std::move(report.assigned);
    if (!report.failures.isEmpty()) {
        // A later save keeps what went through.
        reportProgress();
        throw TextException::withMessage(report.failures.join(QLatin1Char('\n')));
    }
}

void ClaimSubmissionDialog::reportProgress()
{
    if (m_args.onProgress)
        m_args.onProgress(SubmissionProgress{m_claimPosted, m_assignmentDone,
                                             m_assignmentDone ? QSet<QString>() : m_assignedRows});
}

void ClaimSubmissionDialog::retry()
{
    if (!m_hasError || m_running)
        return;
    m_hasError = false;
    m_isCompleted = false;
    m_errorMessage.reset();
    // A posted claim stays posted: its bar stays full; only what failed runs again.
    m_formProgress = m_claimPosted ? 1.0 : 0.0;
    m_fileProgress = 0.0;
    redraw();
    QCoro::connect(startUpload(), this, [] {});
}

void ClaimSubmissionDialog::closeWith(bool result)
{
    if (m_closed)
        return;
    m_closed = true;
    InWindowDialog::close(this, result);
}

// ---- the view ------------------------------------------------------------------

void ClaimSubmissionDialog::buildView()
{
    setObjectName(QStringLiteral("claimSubmissionDialog"));
    setAccessibleName(m_line.titleRunning);
    setMaximumWidth(400);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    m_icon = new QLabel;
    m_icon->setFixedSize(32, 32);
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("titleLabel"));
    AppTheme::textStyle(TextRole::titleLarge).withSize(20).withWeight(QFont::Bold).applyTo(m_title);
    header->addWidget(m_icon);
    header->addWidget(m_title, 1);
    column->addLayout(header);

    const auto progressRow = [](const QString &label, QLabel *&percent, QProgressBar *&bar, const QString &name) {
        auto *row = new QWidget;
        auto *layout = new QVBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        auto *line = new QHBoxLayout;
        auto *text = new QLabel(label);
        AppTheme::textStyle(TextRole::bodyMedium).withWeight(QFont::Medium).applyTo(text);
        percent = new QLabel;
        percent->setObjectName(name + QStringLiteral("Percent"));
        AppTheme::textStyle(TextRole::bodyMedium).withColor(AppColors::mutedText()).applyTo(percent);
        line->addWidget(text, 1);
        line->addWidget(percent);
        layout->addLayout(line);
        bar = new QProgressBar;
        bar->setObjectName(name + QStringLiteral("Bar"));
        bar->setRange(0, 1000);
        bar->setTextVisible(false);
        bar->setFixedHeight(8);
        bar->setAccessibleName(label);
        layout->addWidget(bar);
        return row;
    };
    m_formRow = progressRow(m_line.formRowLabel, m_formPercent, m_formBar, QStringLiteral("form"));
    m_fileRow = progressRow(QStringLiteral("File Upload"), m_filePercent, m_fileBar, QStringLiteral("file"));
    column->addWidget(m_formRow);
    column->addWidget(m_fileRow);

    m_statusBox = new QFrame;
    m_statusBox->setObjectName(QStringLiteral("statusBox"));
    auto *statusLine = new QHBoxLayout(m_statusBox);
    statusLine->setContentsMargins(12, 12, 12, 12);
    statusLine->setSpacing(8);
    m_statusIcon = new QLabel;
    m_statusIcon->setFixedSize(20, 20);
    m_statusLabel = new QLabel;
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    m_statusLabel->setWordWrap(true);
    statusLine->addWidget(m_statusIcon, 0, Qt::AlignTop);
    statusLine->addWidget(m_statusLabel, 1);
    column->addWidget(m_statusBox);

    m_errorBox = new QFrame;
    m_errorBox->setObjectName(QStringLiteral("errorBox"));
    auto *errorLine = new QVBoxLayout(m_errorBox);
    errorLine->setContentsMargins(12, 12, 12, 12);
    m_errorLabel = new QLabel;
    m_errorLabel->setObjectName(QStringLiteral("errorLabel"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    AppTheme::textStyle(TextRole::bodySmall).withSize(12).withColor(shade(AppColors::error(), 0.62)).applyTo(m_errorLabel);
    errorLine->addWidget(m_errorLabel);
    m_errorBox->setStyleSheet(boxStyle("errorBox", tint(AppColors::error(), 0.08), tint(AppColors::error(), 0.3)));
    column->addWidget(m_errorBox);

    m_failedButtons = new QWidget;
    auto *buttons = new QHBoxLayout(m_failedButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch();
    m_closeButton = new QPushButton(QStringLiteral("Close"));
    m_closeButton->setProperty("variant", "text");
    m_retryButton = new QPushButton(QStringLiteral("Retry"));
    buttons->addWidget(m_closeButton);
    buttons->addWidget(m_retryButton);
    column->addWidget(m_failedButtons);
    connect(m_closeButton, &QPushButton::clicked, this, [this] { closeWith(false); });
    connect(m_retryButton, &QPushButton::clicked, this, &ClaimSubmissionDialog::retry);

    // A request that never ends cannot hold the window: Cancel closes the
    // dialog while it runs, and the running step's result is dropped.
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"));
    m_cancelButton->setProperty("variant", "text");
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    column->addWidget(m_cancelButton, 0, Qt::AlignRight);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { closeWith(false); });

    m_continueButton = new QPushButton(QStringLiteral("Continue"));
    m_continueButton->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; border: none;"
                                                   " border-radius: 8px; padding: 10px; font-weight: 600; }")
                                        .arg(AppColors::success().name()));
    column->addWidget(m_continueButton);
    connect(m_continueButton, &QPushButton::clicked, this, [this] { closeWith(true); });
}

void ClaimSubmissionDialog::styleBar(QProgressBar *bar, double value)
{
    bar->setValue(static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 1000)));
    const QColor fill = value == 1.0 ? AppColors::success() : AppColors::info();
    bar->setStyleSheet(QStringLiteral("QProgressBar { background-color: %1; border: none; border-radius: 4px; }"
                                      "QProgressBar::chunk { background-color: %2; border-radius: 4px; }")
                           .arg(AppColors::divider().name(), fill.name()));
}

void ClaimSubmissionDialog::redraw()
{
    const bool failed = m_hasError;
    const bool completed = m_isCompleted && !failed;
    if (failed) {
        m_icon->setPixmap(PaintedIcon::pixmap(Glyph::error, AppColors::error(), 32, devicePixelRatioF()));
        m_title->setText(QStringLiteral("Upload Failed"));
    } else if (completed) {
        m_icon->setPixmap(PaintedIcon::pixmap(Glyph::checkCircle, AppColors::success(), 32, devicePixelRatioF()));
        m_title->setText(QStringLiteral("Upload Complete"));
    } else {
        m_icon->setPixmap(PaintedIcon::pixmap(Glyph::upload, AppColors::info(), 32, devicePixelRatioF()));
        m_title->setText(m_line.titleRunning);
    }

    m_formRow->setVisible(!failed);
    m_formPercent->setText(percentText(m_formProgress));
    styleBar(m_formBar, m_formProgress);
    m_fileRow->setVisible(!failed && !m_args.attachments.isEmpty());
    m_filePercent->setText(percentText(m_fileProgress));
    styleBar(m_fileBar, m_fileProgress);

    const QColor statusColour = failed ? AppColors::error() : AppColors::info();
    m_statusBox->setStyleSheet(boxStyle("statusBox", tint(statusColour, 0.1), tint(statusColour, 0.3)));
    m_statusIcon->setPixmap(PaintedIcon::pixmap(failed ? Glyph::errorOutline : Glyph::infoOutline, statusColour, 20,
                                                devicePixelRatioF()));
    m_statusLabel->setText(m_statusMessage);
    AppTheme::textStyle(TextRole::bodyMedium)
        .withWeight(QFont::Medium)
        .withColor(shade(statusColour, failed ? 0.62 : 0.45))
        .applyTo(m_statusLabel);
    m_statusLabel->setAccessibleName(m_statusMessage);

    m_errorBox->setVisible(failed && m_errorMessage.has_value());
    m_errorLabel->setText(m_errorMessage.value_or(QString()));

    m_failedButtons->setVisible(failed);
    m_cancelButton->setVisible(!failed && !completed);
    m_continueButton->setVisible(completed);
    Q_EMIT stateChanged();
}
