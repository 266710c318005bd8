/*
 * Opens a report screen from a text of the form line:document, such as motor:rti-police, once
 * claims are loaded. install parses the text. watch then checks every 500 ms until a user is
 * signed in, asks the claims holder to load all claims, and on a loaded state pushes the screen
 * that screenFor builds for the line's first claim. A shared flag allows only one opened screen
 * across roots, and each replaced root gets the same watch.
 */
#include "app/debug_document_opener.h"

#include "app/main_window.h"
#include "core/utils/logging.h"
#include "data/services/auth_service.h"
#include "presentation/cubits/claims/claims_cubit.h"
#include "presentation/cubits/state_holders.h"
#include "presentation/navigation/navigator.h"
#include "presentation/screens/reports/generate_oral_reminder134_screen.h"
#include "presentation/screens/reports/motor_rti_screen.h"
#include "presentation/screens/reports/tpp_rti_screen.h"

#include <QMap>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

// parse sets exactly one of letter and rti.
struct Request {
    QString line;
    std::optional<GenerateType> letter;
    std::optional<RtiType> rti;
};

// Returns nothing unless the text has one colon, a known document and a known line; health takes
// letters only, so health:rti-hospital is refused.
std::optional<Request> parse(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return std::nullopt;
    static const QMap<QString, GenerateType> letters{{QStringLiteral("oral-report"), GenerateType::oralReport},
                                                     {QStringLiteral("reminder-letter"), GenerateType::reminderLetter},
                                                     {QStringLiteral("form-134"), GenerateType::form134}};
    static const QMap<QString, RtiType> rtis{{QStringLiteral("rti-rto"), RtiType::rto},
                                             {QStringLiteral("rti-police"), RtiType::police},
                                             {QStringLiteral("rti-hospital"), RtiType::hospital}};
    Request request{parts[0], std::nullopt, std::nullopt};
    if (letters.contains(parts[1]))
        request.letter = letters.value(parts[1]);
    else if (rtis.contains(parts[1]))
        request.rti = rtis.value(parts[1]);
    else
        return std::nullopt;
    const bool knownLine = request.line == QLatin1String("motor") || request.line == QLatin1String("tpp")
        || request.line == QLatin1String("health");
    if (!knownLine || (request.rti && request.line == QLatin1String("health")))
        return std::nullopt;
    return request;
}

// Returns null while the requested line has no loaded claims, so the listener tries again on a
// later loaded state.
QWidget *screenFor(const Request &request, const ClaimsLoaded &loaded)
{
    if (request.line == QLatin1String("motor") && !loaded.motorClaims.isEmpty()) {
        const MotorClaim &claim = loaded.motorClaims.front();
        if (request.rti)
            return new MotorRTIScreen(claim, *request.rti);
        return new GenerateOralReminder134Screen(claim, *request.letter);
    }
    if (request.line == QLatin1String("tpp") && !loaded.tppClaims.isEmpty()) {
        const TPPClaim &claim = loaded.tppClaims.front();
        if (request.rti)
            return new TPPRTIScreen(claim, *request.rti);
        return new GenerateOralReminder134Screen(claim, *request.letter);
    }
    if (request.line == QLatin1String("health") && !loaded.healthClaims.isEmpty() && request.letter)
        return new GenerateOralReminder134Screen(loaded.healthClaims.front(), *request.letter);
    return nullptr;
}

void watch(ClaimManagementApp *root, const Request &request, std::shared_ptr<bool> opened)
{
    if (!root)
        return;
    ClaimsCubit &claims = root->holders().get<ClaimsCubit>();
    // The claims are loaded once somebody has signed in, whatever the home does.
    auto *signIn = new QTimer(root);
    signIn->setInterval(500);
    // The timer is parented to root and goes with it; claims refers to a holder of that same root.
    QObject::connect(signIn, &QTimer::timeout, root, [signIn, &claims] {
        if (!AuthService::instance().user())
            return;
        signIn->stop();
        claims.loadAllClaims();
    });
    signIn->start();
    // Every loaded state is checked until a screen opens; after that the shared flag silences this
    // listener and the listeners of later roots.
    claims.listen(root, [root, request, opened](const ClaimsState &state) {
        const auto *loaded = std::get_if<ClaimsLoaded>(&state);
        if (*opened || !loaded)
            return;
        if (QWidget *screen = screenFor(request, *loaded)) {
            *opened = true;
            root->navigator().push(screen);
        }
    });
}

} // namespace

void DebugDocumentOpener::install(MainWindow &window, const QString &text)
{
    const std::optional<Request> request = parse(text);
    if (!request) {
        qCWarning(lcApp).noquote() << "Ignoring the debug document request" << text;
        return;
    }
    // Shared by the watch of every root, so the screen opens once even after a fresh root replaces
    // this one.
    auto opened = std::make_shared<bool>(false);
    watch(window.root(), *request, opened);
    // A sign-out builds a fresh root with fresh state holders.
    QObject::connect(&window, &MainWindow::rootReplaced, &window,
                     [request = *request, opened](ClaimManagementApp *root) { watch(root, request, opened); });
}
