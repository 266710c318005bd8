/*
 * Drives the update panel through its Phase values. check reads the feed and sets offered or
 * empty; download moves through downloading to verified or failed; skip records the version and
 * goes back to empty. setPhase maps the phase and the current offer onto what is visible, the
 * texts and the status colour, then emits phaseChanged. m_offer and m_file hold the state these
 * steps share, and the show-folder button uses m_file with the replaceable folder opener. Both
 * coroutines hold a QPointer to the panel and stop after an await if the panel is gone.
 */
#include "presentation/shell/update_panel.h"

#include "core/exceptions/text_exception.h"
#include "presentation/theme/app_theme.h"
#include "presentation/theme/container_style.h"
#include "presentation/theme/svg_icon.h"
#include "core/utils/logging.h"
#include "platform/folders.h"
#include "presentation/widgets/common/selectable_text.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

UpdatePanel::UpdatePanel(QString currentVersion, QString feedUrl, QWidget *parent)
    : QWidget(parent)
    , m_currentVersion(std::move(currentVersion))
    , m_feedUrl(std::move(feedUrl))
    , m_openFolder([](const QString &folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); })
{
    setAccessibleName(QStringLiteral("Application update"));
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    auto *icon = new QLabel;
    icon->setPixmap(SvgIcon::pixmap(QStringLiteral(":/svg/system_update.svg"), QSize(24, 24), AppColors::accentTeal(),
                                    devicePixelRatioF()));
    header->addWidget(icon);
    m_title = new QLabel;
    AppTheme::textStyle(TextRole::headlineSmall).applyTo(m_title);
    header->addWidget(m_title, 1);
    column->addLayout(header);

    m_notes = new QLabel;
    m_notes->setTextFormat(Qt::PlainText);
    m_notes->setWordWrap(true);
    AppTheme::textStyle(TextRole::bodyMedium).withColor(AppColors::mutedText()).applyTo(m_notes);
    column->addWidget(m_notes);

    m_progress = new QProgressBar;
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(8);
    m_progress->setAccessibleName(QStringLiteral("Download progress"));
    column->addWidget(m_progress);

    m_status = new QLabel;
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_status);

    // Empty until a verified download fills it.
    m_path = new SelectablePathText(QString(), QString());
    column->addWidget(m_path);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_download = new QPushButton(QStringLiteral("Download"));
    m_download->setProperty("variant", "accent");
    m_skip = new QPushButton(QStringLiteral("Skip this version"));
    m_skip->setProperty("variant", "text");
    m_showFolder = new QPushButton(QStringLiteral("Show in folder"));
    m_showFolder->setProperty("variant", "outlined");
    for (QPushButton *b : {m_download, m_skip, m_showFolder}) {
        b->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);

    ContainerStyle::Options card;
    card.padding = QMargins(24, 20, 24, 20);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ContainerStyle(inner, card));

    connect(m_download, &QPushButton::clicked, this, [this] { download(); });
    connect(m_skip, &QPushButton::clicked, this, &UpdatePanel::skip);
    connect(m_showFolder, &QPushButton::clicked, this, [this] {
        // Does nothing until a verified download has set m_file, or when the opener was set to an
        // empty function.
        if (!m_file.isEmpty() && m_openFolder)
            m_openFolder(QFileInfo(m_file).absolutePath());
    });
    // Starts empty, which also hides the whole panel.
    setPhase(Phase::empty);
}

QString UpdatePanel::statusText() const { return m_status->text(); }

void UpdatePanel::setPhase(Phase phase)
{
    m_phase = phase;
    const bool offered = m_offer.has_value();
    // Shown only with an offer and a phase other than empty; after skip both are cleared and the
    // panel hides.
    setVisible(phase != Phase::empty && offered);
    if (offered) {
        m_title->setText(QStringLiteral("Version %1 is available").arg(m_offer->version));
        m_notes->setText(m_offer->notes);
        m_notes->setVisible(!m_offer->notes.isEmpty());
    }
    m_progress->setVisible(phase == Phase::downloading);
    m_download->setVisible(phase == Phase::offered || phase == Phase::failed);
    // In the failed phase the same button reads "Try again" and runs download again with the kept
    // offer.
    m_download->setText(phase == Phase::failed ? QStringLiteral("Try again") : QStringLiteral("Download"));
    m_skip->setVisible(phase == Phase::offered || phase == Phase::failed);
    m_showFolder->setVisible(phase == Phase::verified);
    m_path->setVisible(phase == Phase::verified);
    QColor statusColor = AppColors::onSurface();
    QString status;
    switch (phase) {
    case Phase::empty:
    case Phase::offered: break;
    case Phase::downloading: status = QStringLiteral("Downloading..."); break;
    case Phase::verified:
        status = QStringLiteral("Downloaded and verified. Close the application and run the installer to update.");
        statusColor = AppColors::success();
        break;
    case Phase::failed: statusColor = AppColors::error(); break;
    }
    // The failed phase keeps the error text download put into the label just before, so that order
    // matters there; only its colour changes.
    if (phase != Phase::failed)
        m_status->setText(status);
    AppTheme::textStyle(TextRole::bodyMedium).withColor(statusColor).applyTo(m_status);
    // Hidden while the text is empty, as in the offered phase.
    m_status->setVisible(!m_status->text().isEmpty());
    Q_EMIT phaseChanged(phase);
}

QCoro::Task<std::optional<QString>> UpdatePanel::check()
{
    // Taken before the first await; after it, only this pointer tells whether the panel still
    // exists.
    QPointer<UpdatePanel> self(this);
    if (m_feedUrl.isEmpty())
        co_return QStringLiteral("Update checks are not configured (UPDATE_FEED_URL).");
    // A check during a download is ignored and reported as a successful read, so the offer being
    // downloaded stays.
    if (m_phase == Phase::downloading)
        co_return std::nullopt;
    try {
        const QList<UpdateEntry> entries = co_await UpdateFeed::fetch(m_feedUrl);
        if (!self)
            co_return std::nullopt;
        std::optional<UpdateEntry> newest = UpdateFeed::newestAfter(entries, m_currentVersion);
        // Only the newest entry is compared with the skipped version; when it was skipped nothing
        // is offered, even if an older entry is also newer than the current version.
        if (newest && newest->version == UpdateFeed::skippedVersion())
            newest.reset();
        m_offer = newest;
        // A successful read also leaves the verified phase: the downloaded file is forgotten and
        // the panel shows the new offer or hides.
        m_file.clear();
        setPhase(newest ? Phase::offered : Phase::empty);
        co_return std::nullopt;
    } catch (const std::exception &e) {
        qCWarning(lcApp).noquote() << "Update feed could not be read: " + errorText(e);
        // A verified download survives a failed read; otherwise the offer is dropped and the panel
        // hides, unless the panel was destroyed during the await.
        if (self && m_phase != Phase::verified) {
            m_offer.reset();
            setPhase(Phase::empty);
        }
        co_return UpdateFeed::failureText(e);
    }
}

QCoro::Task<> UpdatePanel::download()
{
    // Without an offer, or while downloading, it returns at once, so a second click starts no
    // second download.
    if (!m_offer || m_phase == Phase::downloading)
        co_return;
    QPointer<UpdatePanel> self(this);
    setPhase(Phase::downloading);
    // A 0..0 range shows a busy bar until a total size is known.
    m_progress->setRange(0, 0);
    QPointer<QProgressBar> bar(m_progress);
    // Captures the bar rather than the panel, so a late report does nothing once the bar is gone;
    // received 512 of 2048 bytes gives 512 * 1000 / 2048 = 250 of 1000, and an unknown total (zero
    // or less) keeps the busy bar.
    auto onProgress = [bar](qint64 received, qint64 total) {
        if (!bar)
            return;
        if (total > 0) {
            bar->setRange(0, 1000);
            bar->setValue(static_cast<int>(received * 1000 / total));
        }
    };
    const QString folder = Folders::instance().downloads();
    const UpdateFeed::Download result = co_await UpdateFeed::download(*m_offer, folder, std::move(onProgress));
    if (!self)
        co_return;
    if (result.verified) {
        m_file = result.filePath;
        // Shows the file's name; a click copies its whole path.
        m_path->setPath(QFileInfo(result.filePath).fileName(), result.filePath);
        setPhase(Phase::verified);
    } else {
        // Set before setPhase, because the failed phase keeps the label's current text.
        m_status->setText(result.error);
        setPhase(Phase::failed);
    }
}

void UpdatePanel::skip()
{
    // Without an offer nothing is recorded; otherwise the skipped version makes later checks drop
    // it.
    if (!m_offer)
        return;
    UpdateFeed::skipVersion(m_offer->version);
    m_offer.reset();
    setPhase(Phase::empty);
}
