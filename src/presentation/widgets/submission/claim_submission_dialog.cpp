/*
 * Shows how one ClaimSubmission is going, inside the window's overlay: the form and file bars, a
 * status box, and, on failure, the error with Close and Retry. The dialog keeps a copy of the last
 * state it drew. Each change the submission reports goes through follow, which redraws only when a
 * shown field differs. Once the submission completes, the dialog closes itself with true after a
 * second. Cancel, Close and the submission going away close it with false. The static show
 * coroutines open the dialog and wait for its answer. The overload that takes arguments also owns
 * the submission and frees it once nothing is running.
 */
#include "presentation/widgets/submission/claim_submission_dialog.h"

#include "core/utils/logging.h"
#include "platform/clock.h"
#include "presentation/overlay/in_window_dialog.h"
#include "presentation/overlay/overlay_host.h"
#include "presentation/theme/app_theme.h"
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
    // Mixes a colour with white: amount 1 keeps the colour and 0 gives white. A channel of 0.2 at
    // amount 0.1 gives 1 - 0.8 * 0.1 = 0.92.
    return QColor::fromRgbF(1 - (1 - colour.redF()) * amount, 1 - (1 - colour.greenF()) * amount,
                            1 - (1 - colour.blueF()) * amount);
}

QColor shade(const QColor &colour, qreal factor)
{
    // Darkens toward black. A channel of 0.8 at factor 0.62 gives 0.496.
    return QColor::fromRgbF(colour.redF() * factor, colour.greenF() * factor, colour.blueF() * factor);
}

QString boxStyle(const char *name, const QColor &background, const QColor &border)
{
    // The "#name" selector limits the rule to the one frame. QLabel is itself a QFrame, so without
    // it the labels inside would take the box's border too.
    return QStringLiteral("QFrame#%1 { background-color: %2; border: 1px solid %3; border-radius: 8px; }")
        .arg(QLatin1String(name), background.name(), border.name());
}

} // namespace

// m_shown starts as the submission's state at this moment, so the first redraw shows it before any
// change arrives.
ClaimSubmissionDialog::ClaimSubmissionDialog(ClaimSubmission *submission, QWidget *parent)
    : QWidget(parent)
    , m_submission(submission)
    , m_line(submission->line())
    , m_shown(submission->state())
{
    // The widgets must exist before redraw fills them and before any reported change can reach
    // follow.
    buildView();
    redraw();
    // Every state the submission reports goes through follow.
    submission->listen(this, [this](const SubmissionState &) { follow(); });
    // A submission that goes (its form closed) takes nothing with it but this view.
    connect(submission, &QObject::destroyed, this, [this] { closeWith(false); });
    // What remains starts by itself once the dialog exists; a submission
    // that has gone through already closes as it would have.
    QTimer::singleShot(0, this, [this] {
        if (m_submission)
            m_submission->start();
    });
    // An already completed submission never reaches follow's transition, so its close is timed
    // here.
    if (m_shown.isCompleted)
        QTimer::singleShot(Clock::intervalMs(1000ms), this, [this] { closeWith(true); });
}

ClaimSubmissionDialog::~ClaimSubmissionDialog() = default;

QCoro::Task<bool> ClaimSubmissionDialog::show(const QWidget *context, QPointer<ClaimSubmission> submission)
{
    OverlayHost *host = OverlayHost::of(context);
    // With no overlay host, or a submission already gone, nothing is shown and the answer is
    // false.
    if (!host || !submission) {
        qCWarning(lcUi) << "No window to show the submission dialog in";
        co_return false;
    }
    auto *dialog = new ClaimSubmissionDialog(submission);
    DialogOptions options;
    // Neither dismissal is allowed; the buttons and timers in this file close the dialog through
    // closeWith.
    options.dismissible = false;
    options.barrierDismissible = false;
    options.width = 400;
    const QVariant result = co_await host->showDialog(dialog, options);
    // Only a valid result that converts to true counts as saved; any other result gives false.
    co_return result.isValid() && result.toBool();
}

QCoro::Task<bool> ClaimSubmissionDialog::show(const QWidget *context, ClaimSubmissionArguments arguments,
                                              SubmissionLine line)
{
    // Kept until the dialog has closed and its last answer is in.
    auto *submission = new ClaimSubmission(std::move(arguments), std::move(line));
    QPointer<ClaimSubmission> guarded(submission);
    const bool saved = co_await show(context, guarded);
    // The pointer is null if the submission has already been destroyed, and then there is nothing
    // left to free.
    if (guarded) {
        // A step still running is freed once it reports a state that is not running. deleteLater
        // keeps the object alive until its own signal has returned.
        if (guarded->isRunning())
            guarded->listen(guarded, [guarded](const SubmissionState &state) {
                if (!state.running && guarded)
                    guarded->deleteLater();
            });
        else
            guarded->deleteLater();
    }
    co_return saved;
}

QString ClaimSubmissionDialog::percentText(double progress)
{
    // A hair of slack so that 0.29 * 100 does not show 28%.
    return QString::number(static_cast<int>(std::floor(progress * 100 + 1e-9))) + QLatin1Char('%');
}

void ClaimSubmissionDialog::follow()
{
    if (!m_submission)
        return;
    const SubmissionState &next = m_submission->state();
    // Worked out before m_shown is overwritten below; otherwise the old and new states would
    // always look alike.
    const bool justCompleted = next.isCompleted && !m_shown.isCompleted;
    // Only what the view shows redraws it (not, say, a row the backend accepted).
    const bool looksTheSame = next.formProgress == m_shown.formProgress && next.fileProgress == m_shown.fileProgress
        && next.statusMessage == m_shown.statusMessage && next.errorMessage == m_shown.errorMessage
        && next.isCompleted == m_shown.isCompleted && next.hasError == m_shown.hasError;
    // Kept even when nothing shown changed, so fields such as running, which retry reads, stay
    // current.
    m_shown = next;
    if (!looksTheSame)
        redraw();
    // The close is timed only on the change to completed, so repeated completed states do not
    // start more timers.
    if (justCompleted)
        QTimer::singleShot(Clock::intervalMs(1000ms), this, [this] { closeWith(true); });
}

void ClaimSubmissionDialog::retry()
{
    // Only a failed submission that is no longer running starts again.
    if (!m_submission || !m_shown.hasError || m_shown.running)
        return;
    m_submission->start();
}

void ClaimSubmissionDialog::closeWith(bool result)
{
    // Buttons, timers and the submission's destruction can all ask to close the dialog; only the
    // first one takes effect.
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

    // Makes one labelled bar. It hands the percent label and the bar back through the reference
    // arguments and names them from `name`, such as "formPercent" and "formBar".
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
        // The range runs to 1000, so the bar moves in steps of a tenth of a percent; styleBar
        // scales values from 0 to 1 into it.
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
    // The error text can be selected, so it can be copied.
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    AppTheme::textStyle(TextRole::bodySmall).withSize(12).withColor(shade(AppColors::error(), 0.62)).applyTo(m_errorLabel);
    errorLine->addWidget(m_errorLabel);
    m_errorBox->setStyleSheet(boxStyle("errorBox", tint(AppColors::error(), 0.08), tint(AppColors::error(), 0.3)));
    column->addWidget(m_errorBox);

    // Close and Retry share one container, so redraw shows or hides them together.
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

    // The post waits as long as the server takes, so the window is never
    // held by it: Cancel closes the dialog while a step runs. The step goes
    // on, and its answer is still recorded by the submission.
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"));
    m_cancelButton->setProperty("variant", "text");
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    column->addWidget(m_cancelButton, 0, Qt::AlignRight);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { closeWith(false); });

    // The Continue button is shown only on completion, and it answers true at once, without
    // waiting for the timed close.
    m_continueButton = new QPushButton(QStringLiteral("Continue"));
    m_continueButton->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; border: none;"
                                                   " border-radius: 8px; padding: 10px; font-weight: 600; }")
                                        .arg(AppColors::success().name()));
    column->addWidget(m_continueButton);
    connect(m_continueButton, &QPushButton::clicked, this, [this] { closeWith(true); });
}

void ClaimSubmissionDialog::styleBar(QProgressBar *bar, double value)
{
    // A value of 0.4567 is clamped to the range, scaled to 456.7 and rounded to 457.
    bar->setValue(static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 1000)));
    // The bar turns to the success colour only at exactly 1.0.
    const QColor fill = value == 1.0 ? AppColors::success() : AppColors::info();
    bar->setStyleSheet(QStringLiteral("QProgressBar { background-color: %1; border: none; border-radius: 4px; }"
                                      "QProgressBar::chunk { background-color: %2; border-radius: 4px; }")
                           .arg(AppColors::divider().name(), fill.name()));
}

void ClaimSubmissionDialog::redraw()
{
    // A failure outranks completion: a completed state that has an error still draws as failed.
    const bool failed = m_shown.hasError;
    const bool completed = m_shown.isCompleted && !failed;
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
    m_formPercent->setText(percentText(m_shown.formProgress));
    styleBar(m_formBar, m_shown.formProgress);
    // The file row needs the submission still to exist and to have at least one attachment.
    m_fileRow->setVisible(!failed && m_submission && !m_submission->arguments().attachments.isEmpty());
    m_filePercent->setText(percentText(m_shown.fileProgress));
    styleBar(m_fileBar, m_shown.fileProgress);

    const QColor statusColour = failed ? AppColors::error() : AppColors::info();
    m_statusBox->setStyleSheet(boxStyle("statusBox", tint(statusColour, 0.1), tint(statusColour, 0.3)));
    m_statusIcon->setPixmap(PaintedIcon::pixmap(failed ? Glyph::errorOutline : Glyph::infoOutline, statusColour, 20,
                                                devicePixelRatioF()));
    m_statusLabel->setText(m_shown.statusMessage);
    AppTheme::textStyle(TextRole::bodyMedium)
        .withWeight(QFont::Medium)
        .withColor(shade(statusColour, failed ? 0.62 : 0.45))
        .applyTo(m_statusLabel);
    m_statusLabel->setAccessibleName(m_shown.statusMessage);

    // The error box appears only when the state is failed and an error message is present;
    // otherwise the box stays hidden.
    m_errorBox->setVisible(failed && m_shown.errorMessage.has_value());
    m_errorLabel->setText(m_shown.errorMessage.value_or(QString()));

    m_failedButtons->setVisible(failed);
    // Cancel shows only while the submission is still going. Failure brings Close and Retry, and
    // completion brings Continue.
    m_cancelButton->setVisible(!failed && !completed);
    m_continueButton->setVisible(completed);
    // Emitted after every redraw, including the first one in the constructor.
    Q_EMIT stateChanged();
}
