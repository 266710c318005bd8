#include "app/startup.h"

#ifdef VELMO_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#include "core/exceptions/text_exception.h"
#include "core/utils/logging.h"
#include "platform/folders.h"
#include "platform/running_transfers.h"
#include "platform/saving_sink.h"
#include "platform/temporary_copy.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>
#include <QThreadPool>

QStringList Startup::envCandidates(const QString &workingDir, const QString &applicationDir)
{
    QStringList list;
    const QString first = QDir(workingDir).absoluteFilePath(QStringLiteral(".env"));
    const QString second = QDir(applicationDir).absoluteFilePath(QStringLiteral(".env"));
    list << QDir::cleanPath(first);
    if (QDir::cleanPath(second) != QDir::cleanPath(first))
        list << QDir::cleanPath(second);
    return list;
}

Startup::EnvResult Startup::loadEnv(const QStringList &candidates)
{
    EnvResult result;
    QString path;
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate).isFile()) {
            path = candidate;
            break;
        }
    }
    if (path.isEmpty()) {
        result.error = QStringLiteral("The configuration file .env was not found (looked for %1). "
                                      "It must hold the key BASE_URL with the backend's address.")
                           .arg(candidates.join(QStringLiteral(" and ")));
        return result;
    }
    try {
        EnvFile env = EnvFile::load(path);
        if (env.isEmpty()) {
            result.error = QStringLiteral("The configuration file %1 is empty. "
                                          "It must hold the key BASE_URL with the backend's address.")
                               .arg(path);
            return result;
        }
        // A file without BASE_URL still starts: the sign-in screen says the
        // address is not configured when the user tries to sign in.
        result.env = std::move(env);
    } catch (const std::exception &error) {
        result.error = errorText(error);
    }
    return result;
}

void Startup::installLogRules(const EnvFile &env)
{
    const LogRules::Choice choice = LogRules::choose(LogRules::currentBuild(), env.value(LogRules::settingKey));
    QLoggingCategory::setFilterRules(choice.rules);
    if (!choice.problem.isEmpty())
        qCWarning(lcApp).noquote() << choice.problem;
}

void Startup::connectSessionBusAhead()
{
    QThreadPool::globalInstance()->start([] { QDBusConnection::sessionBus(); });
}

namespace {
// Where downloads may have been written (Downloads, or its fallbacks), as
// far as they exist; none is made here.
QStringList downloadPlaces()
{
    const Folders &folders = Folders::instance();
    QStringList places;
    for (const QString &place : {folders.platformDownloads(), folders.documents(), folders.privateDownloads()}) {
        if (!place.isEmpty() && QFileInfo(place).isDir())
            places << QDir::cleanPath(place);
    }
    places.removeDuplicates();
    return places;
}

QStringList sweep(const QStringList &places, const QString &temporary)
{
    QStringList removed;
    for (const QString &place : places)
        removed << SavingSink::sweepLeftovers(place);
    removed << TemporaryCopy::sweepLeftovers(temporary);
    return removed;
}
} // namespace

QStringList Startup::sweepLeftovers() { return sweep(downloadPlaces(), Folders::instance().temporary()); }

void Startup::sweepLeftoversAhead()
{
    // The folders are looked up here: the lookup is not shared with a worker.
    const QStringList places = downloadPlaces();
    const QString temporary = Folders::instance().temporary();
    QThreadPool::globalInstance()->start([places, temporary] { (void)sweep(places, temporary); });
}

void Startup::endTransfersOnQuit()
{
    QCoreApplication *app = QCoreApplication::instance();
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, &RunningTransfers::endAll);
}

FontConfigWarmup::FontConfigWarmup()
{
#ifdef VELMO_HAVE_FONTCONFIG
    m_thread = std::thread([] { FcInit(); });
#endif
}

FontConfigWarmup::~FontConfigWarmup() { finish(); }

void FontConfigWarmup::finish()
{
    if (m_thread.joinable())
        m_thread.join();
}
