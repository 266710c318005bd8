#include "app/main_window.h"

#include "core/constants/app_info.h"
#include "app/app_resources.h"
#include "app/claim_management_app.h"
#include "platform/http_sender.h"
#include "platform/top_notice.h"
#include "presentation/shell/app_logo.h"
#include "presentation/overlay/overlay_host.h"
#include "presentation/preview/movable_preview_manager.h"
#include "presentation/cubits/claim_logs/logs_bloc.h"
#include "presentation/shell/logs_widget.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_host(new OverlayHost(this))
{
    loadAppResources();
    setWindowTitle(AppInfo::title());
    setCentralWidget(m_host);
    setMinimumSize(960, 640);
    QSize size(1400, 900);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.95);
    resize(size);

    QPointer<OverlayHost> host(m_host);
    TopNotice::setPresenter([host](const QString &text, const QColor &background, std::chrono::milliseconds duration) {
        if (host)
            host->showTopNotice(text, background, duration);
    });
    LogsWidget::installInSideBar();
    startFreshRoot();
}

MainWindow::~MainWindow() { TopNotice::setPresenter({}); }

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The icon waits for the first frame: turning the logo into the window
    // manager's icon sizes is not something the sign-in screen should wait for.
    if (!m_iconSet && windowHandle())
        windowHandle()->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_iconSet && watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed()) {
        m_iconSet = true;
        windowHandle()->removeEventFilter(this);
        // Queued, so it runs once this expose has been painted.
        QTimer::singleShot(0, this, [this] {
            setWindowIcon(QIcon(QPixmap::fromImage(AppLogo::source(AppLogo::Kind::old))));
            // The network component loads now rather than with the first
            // request, so signing in does not wait for it.
            HttpSender::preloadTransport();
        });
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::startFreshRoot(FreshRoot why)
{
    // A case document or a dialog of the signed-out user never stays open
    // over the next sign-in screen.
    MovablePreviewManager::closeAll();
    m_host->closeAllDialogs();
    if (MessageBarWidget *bar = m_host->currentMessageBar())
        bar->dismiss();
    // Built in its place under the host, so its screens are styled once.
    auto *root = new ClaimManagementApp([this](FreshRoot next) { startFreshRoot(next); }, why, m_host);
    QWidget *old = m_host->setContent(root);
    m_root = root;
    if (old) {
        old->hide();
        old->deleteLater();
    }
    Q_EMIT rootReplaced(root);
}
