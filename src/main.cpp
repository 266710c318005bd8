#include "core/constants/app_info.h"
#include "app/main_window.h"
#include "presentation/navigation/navigator.h"
#include "presentation/cubits/claims/claims_cubit.h"
#include "presentation/cubits/state_holders.h"
#include "presentation/screens/health/health_claim_detail_screen.h"
#include "app/claim_management_app.h"
#include "app/debug_document_opener.h"
#include "app/app_resources.h"
#include "app/startup.h"
#include "app/startup_probe.h"
#include "presentation/theme/app_theme.h"
#include "data/services/auth_service.h"
#include "data/services/cache_service.h"
#include "platform/desktop_notifier.h"
#include "presentation/screens/auth/login_screen.h"
#include "presentation/shell/app_logo.h"
#include "presentation/shell/tray_toast.h"
#include "presentation/widgets/common/native_file_picker.h"
#include "presentation/widgets/common/staged_parts.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    // The font configuration is read and the sign-in logo decoded while the
    // application connects to the display.
    FontConfigWarmup fonts;
    loadAppResources();
    AppLogo::preload(AppLogo::Kind::old, AppLogo::widthBound(LoginScreen::logoWidth));
    QApplication app(argc, argv);
    fonts.finish();
    Startup::connectSessionBusAhead();
    // bench/startup_ratio.sh: the time to the first painted window.
    StartupProbe::install();
    QApplication::setApplicationName(QStringLiteral("velmo"));
    QApplication::setOrganizationName(QStringLiteral("velmo"));
    QApplication::setApplicationDisplayName(AppInfo::title());
    QApplication::setApplicationVersion(AppInfo::version());
    QGuiApplication::setDesktopFileName(QStringLiteral("com.velmo"));
    AppTheme::lightTheme().apply(app);
    // Long pages show their top at once and the rest in the turns after.
    StagedParts::setEnabled(true);
    // The desktop pieces that need widgets are plugged into the layers below.
    FilePicker::setInstance(std::make_shared<NativeFilePicker>());
    FreedesktopNotifier::setFallback(&TrayToast::show);
    // English (United Kingdom) unless the system asks for the United States form.
    const QLocale system = QLocale::system();
    QLocale::setDefault(system.language() == QLocale::English && system.territory() == QLocale::UnitedStates
                            ? QLocale(QLocale::English, QLocale::UnitedStates)
                            : QLocale(QLocale::English, QLocale::UnitedKingdom));

    // The configuration is read before anything else; without the file there
    // is nothing the application can do. A missing BASE_URL is reported by
    // the sign-in screen instead.
    const auto loaded =
        Startup::loadEnv(Startup::envCandidates(QDir::currentPath(), QCoreApplication::applicationDirPath()));
    if (!loaded.env) {
        std::fprintf(stderr, "%s\n", qPrintable(loaded.error));
        QMessageBox::critical(nullptr, AppInfo::title(), loaded.error);
        return 2;
    }
    Env::set(*loaded.env);
    Startup::installLogRules(*loaded.env);
    // The token lives in memory only; one left on disk by an earlier build goes.
    AuthService::removeLegacyToken();
    // The claims cache has its own file; the copy earlier builds kept in the
    // preferences store goes.
    CacheService::removeLegacyPreferences();
    // A transfer running at the quit ends and leaves no partial file; what
    // a run that ended otherwise (a crash) left goes now.
    Startup::endTransfersOnQuit();
    Startup::sweepLeftoversAhead();

    MainWindow window;
#ifndef NDEBUG
    // Development aid: open a route over the sign-in screen.
    const QString startRoute = qEnvironmentVariable("VELMO_DEBUG_START_ROUTE");
    if (!startRoute.isEmpty() && window.root())
        window.root()->navigator().pushNamed(startRoute);
    // Development aid: a letter or RTI screen for the first claim a home loads.
    const QString document = qEnvironmentVariable("VELMO_DEBUG_OPEN_DOCUMENT");
    if (!document.isEmpty())
        DebugDocumentOpener::install(window, document);
    // Development aid: open the page of an open health claim (by its number)
    // as soon as the claim store of the signed-in root holds it.
    const QString debugClaim = qEnvironmentVariable("VELMO_DEBUG_OPEN_HEALTH_CLAIM");
    if (!debugClaim.isEmpty()) {
        auto *poll = new QTimer(&window);
        auto asked = std::make_shared<bool>(false);
        QObject::connect(poll, &QTimer::timeout, &window, [&window, poll, debugClaim, asked] {
            ClaimManagementApp *root = window.root();
            if (!root || !AuthService::instance().user())
                return;
            ClaimsCubit &store = root->holders().get<ClaimsCubit>();
            if (const std::optional<HealthClaim> claim = store.getHealthClaimById(debugClaim)) {
                poll->stop();
                root->navigator().push(new HealthClaimDetailScreen(root->scope(), *claim));
            } else if (!*asked) {
                *asked = true;
                QCoro::connect(store.loadHealthClaims(), &window, [] {});
            }
        });
        poll->start(500);
    }
#endif
    window.show();
    return app.exec();
}
