#include "app/main_window.h"

#include "core/constants/app_info.h"
#include "app/app_resources.h"
#include "app/claim_management_app.h"
#include "platform/top_notice.h"
#include "presentation/shell/app_logo.h"
#include "presentation/overlay/overlay_host.h"
#include "presentation/preview/movable_preview_manager.h"
#include "presentation/cubits/claim_logs/logs_bloc.h"
#include "presentation/shell/logs_widget.h"

#include <QGuiApplication>
#include <QIcon>
#include <QScreen>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_host(new OverlayHost(this))
{
    loadAppResources();
    setWindowTitle(AppInfo::title());
    setWindowIcon(QIcon(AppLogo::resourcePath(AppLogo::Kind::old)));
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

void MainWindow::startFreshRoot(FreshRoot why)
{
    // A case document or a dialog of the signed-out user never stays open
    // over the next sign-in screen.
    MovablePreviewManager::closeAll();
    m_host->closeAllDialogs();
    if (MessageBarWidget *bar = m_host->currentMessageBar())
        bar->dismiss();
    auto *root = new ClaimManagementApp([this](FreshRoot next) { startFreshRoot(next); }, why);
    QWidget *old = m_host->setContent(root);
    m_root = root;
    if (old) {
        old->hide();
        old->deleteLater();
    }
    Q_EMIT rootReplaced(root);
}
