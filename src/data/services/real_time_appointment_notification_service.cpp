/*
 * Polls the backend for new appointments on the motor, tpp and health claims that screens
 * register, shows a desktop toast for each one, then calls that line's reload callback. Each line
 * keeps a watermark time, loaded from preferences (else the last login, else the epoch) and saved
 * after each cycle and on stop. A cycle compares every claim with the watermark it began with and
 * moves the watermarks only afterwards. m_announced remembers shown appointments so that a kept
 * watermark does not repeat them. m_generation, bumped by dispose, lets in-flight checks notice
 * they are stale and stop.
 */
#include "data/services/real_time_appointment_notification_service.h"

#include "core/exceptions/text_exception.h"
#include "core/utils/local_date_time.h"
#include "core/utils/logging.h"
#include "core/utils/stored_time.h"
#include "data/services/api_config.h"
#include "data/services/auth_service.h"
#include "data/services/token_service.h"
#include "platform/clock.h"
#include "platform/desktop_notifier.h"
#include "platform/http_sender.h"
#include "platform/preferences.h"
#include "platform/query_encoding.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <chrono>

using Service = RealTimeAppointmentNotificationService;

namespace {
// Half an hour between timed cycles; startPolling runs the first cycle at once, without waiting
// for the timer.
constexpr std::chrono::seconds kPollPeriod{1800};
// Each appointments request is given five seconds; if it fails with a network error, its claim
// counts as unreached and holds back its line's watermark.
constexpr std::chrono::seconds kRequestTimeout{5};

// The lines whose watermarks are loaded and saved; keyOf maps any line other than motor or tpp to
// the health key.
const QStringList kLines{QStringLiteral("motor"), QStringLiteral("tpp"), QStringLiteral("health")};

// A guarded pointer, so once resetInstanceForTesting deletes the service it reads null and
// instance() creates a new one.
QPointer<Service> &shared()
{
    static QPointer<Service> service;
    return service;
}

// The oldest possible watermark: against it, every appointment with a readable timestamp is newer
// and gets announced.
QDateTime epoch() { return QDateTime::fromSecsSinceEpoch(0, Qt::UTC); }

QString keyOf(const QString &line)
{
    if (line == QLatin1String("motor"))
        return QString::fromLatin1(Service::kMotorKey);
    if (line == QLatin1String("tpp"))
        return QString::fromLatin1(Service::kTppKey);
    return QString::fromLatin1(Service::kHealthKey);
}

// A missing member reads as N/A both in toasts and in the deduplication key, so two appointments
// missing the same fields can share a key.
QString valueText(const Json &appointment, const char *key)
{
    const Json *value = JsonRead::find(appointment, key);
    if (!value)
        return QStringLiteral("N/A");
    return jsonValueText(*value);
}

Toast toastFor(const QString &claimNumber, const QString &line, const Json &appointment)
{
    // Any line other than motor or tpp gets the hospital symbol; the title upper-cases the line,
    // as in "New TPP Appointment".
    const QString symbol = line == QLatin1String("motor") ? QStringLiteral("🚗")
        : line == QLatin1String("tpp")                   ? QStringLiteral("👥")
                                                         : QStringLiteral("🏥");
    Toast toast;
    toast.title = symbol + QStringLiteral(" New ") + line.toUpper() + QStringLiteral(" Appointment");
    toast.body = QStringLiteral("Claim: ") + claimNumber + QStringLiteral("\nDate: ")
        + valueText(appointment, "appointment_date") + QLatin1Char(' ') + valueText(appointment, "appointment_time")
        + QStringLiteral("\nLocation: ") + valueText(appointment, "location") + QStringLiteral("\nContact: ")
        + valueText(appointment, "contact_name") + QStringLiteral("\nCreated by: ")
        + valueText(appointment, "created_by") + QStringLiteral("\nOpen");
    toast.tag = claimNumber;
    return toast;
}
} // namespace

// The steps of one check. They hold the service only through a guard: the
// service may be disposed (or destroyed) while a request is out.
struct AppointmentCheck {
    struct ClaimResult {
        std::optional<QDateTime> newest;
        // The backend could not be reached in time: this claim's appointments are unseen.
        bool unreached = false;
        // True only when at least one toast was shown for this claim.
        bool announced = false;
    };

    struct LineResult {
        std::optional<QDateTime> newest;
        bool anyUnreached = false;
        bool anyAnnounced = false;
    };

    // False once the service is destroyed, or once dispose() has bumped m_generation since this
    // check began.
    static bool stillCurrent(const QPointer<Service> &service, quint64 generation)
    {
        return service && service->m_generation == generation;
    }

    // The appointments of one claim newer than the watermark the cycle began
    // with; returns the newest announced time.
    static QCoro::Task<ClaimResult> checkClaim(QPointer<Service> service, quint64 generation, QString claimNumber,
                                               QString line, QDateTime watermark)
    {
        ClaimResult result;
        std::optional<QDateTime> &newest = result.newest;
        try {
            const QueryItems query{{QStringLiteral("form_id"), claimNumber}, {QStringLiteral("case_of"), line}};
            HttpRequest request = HttpRequest::get(ApiConfig::baseUrl() + QStringLiteral("/api/get-appointments?")
                                                       + QueryEncoding::formQuery(query),
                                                   TokenService::getAuthHeaders());
            request.timeout = Clock::interval(std::chrono::duration_cast<std::chrono::milliseconds>(kRequestTimeout));
            const HttpResponse response = co_await HttpSender::send(std::move(request));
            qCInfo(lcNotify).noquote() << QStringLiteral("appointments api called %1").arg(response.statusCode);
            // A status other than 200 is neither a failure nor unreached: the claim counts as
            // checked with nothing new, so its line's watermark may still advance.
            if (response.statusCode != 200)
                co_return result;

            const Json body = parseJson(response.body);
            if (!body.is_object())
                throw TextException::format(QStringLiteral("the appointments answer is not a JSON object"));
            // A missing "appointments" member reads as an empty list; a member that is present but
            // not a list throws, and the catch logs it.
            const Json appointments = body.value("appointments", Json::array());
            if (!appointments.is_array())
                throw TextException::format(QStringLiteral("\"appointments\" is not a list"));

            bool notified = false;
            for (const Json &appointment : appointments) {
                // An appointment without created_at, or with one parseTimestamp cannot read, is
                // never announced.
                const Json *created = JsonRead::find(appointment, "created_at");
                if (!created)
                    continue;
                const auto time = Service::parseTimestamp(
                    jsonValueText(*created));
                // Only times strictly after the watermark count, so an appointment created exactly
                // at the watermark is not shown again once the watermark reaches it.
                if (!time || *time <= watermark)
                    continue;
                // Nothing more is announced once the poller was disposed.
                if (!stillCurrent(service, generation) || !service->m_notifier)
                    co_return result;
                // newest is raised even for an appointment already announced, so that the line's
                // watermark can pass it.
                if (!newest || *time > *newest)
                    newest = *time;
                // The key starts with the line and a newline; checkAll uses that prefix to prune
                // entries of one line.
                const QString key = QStringList{line, claimNumber, valueText(appointment, "created_at"),
                                                valueText(appointment, "appointment_date"),
                                                valueText(appointment, "appointment_time"),
                                                valueText(appointment, "contact_name")}
                                        .join(QLatin1Char('\n'));
                // Already shown in an earlier cycle whose watermark was kept, so it is skipped;
                // its time still counted toward newest above.
                if (service->m_announced.contains(key))
                    continue;
                service->m_notifier->show(toastFor(claimNumber, line, appointment));
                // Stored with its creation time, so checkAll can drop the entry once the watermark
                // reaches that time.
                service->m_announced.insert(key, *time);
                notified = true;
            }
            result.announced = notified;
        } catch (const std::exception &e) {
            const QString text = errorText(e);
            qCWarning(lcNotify).noquote() << QStringLiteral("Appointment check error: ") + text;
            // Only network errors mark the claim unreached; a malformed answer is logged and
            // treated as seen, so it does not hold the watermark back.
            result.unreached = isNetworkError(e);
        }
        co_return result;
    }

    // The claims of one line, one after the other, all compared with the
    // watermark as it stood when the cycle began.
    static QCoro::Task<LineResult> checkLine(QPointer<Service> service, quint64 generation, QString line,
                                             QStringList claimNumbers, QDateTime watermark)
    {
        LineResult result;
        // Claims are awaited one at a time, so one line has at most one request out at once.
        for (const QString &claimNumber : claimNumbers) {
            if (!stillCurrent(service, generation)) {
                qCInfo(lcNotify).noquote() << QStringLiteral("Appointment check of %1 stopped: the poller was disposed").arg(line);
                break;
            }
            const ClaimResult claim = co_await checkClaim(service, generation, claimNumber, line, watermark);
            // One unreached claim is enough to keep the whole line's watermark in checkAll.
            result.anyUnreached = result.anyUnreached || claim.unreached;
            result.anyAnnounced = result.anyAnnounced || claim.announced;
            if (claim.newest && (!result.newest || *claim.newest > *result.newest))
                result.newest = claim.newest;
        }
        // One reload of the line however many of its claims announced something.
        if (result.anyAnnounced && stillCurrent(service, generation)) {
            // Any line other than motor or tpp picks the health callback; a callback that is unset
            // or was cleared by dispose is skipped.
            const auto &callback = line == QLatin1String("motor") ? service->onNewMotorAppointment
                : line == QLatin1String("tpp")                     ? service->onNewTppAppointment
                                                                   : service->onNewHealthAppointment;
            if (callback) {
                const auto copy = callback; // the callback may replace itself
                copy();
            }
        }
        co_return result;
    }
};

RealTimeAppointmentNotificationService::RealTimeAppointmentNotificationService(QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    // Every line starts at the epoch until initialize loads stored times; each timer tick starts a
    // cycle whose task is bound to this object and whose result is ignored.
    for (const QString &line : kLines)
        m_lastSeen.insert(line, epoch());
    connect(m_timer, &QTimer::timeout, this, [this] {
        auto cycle = checkAll();
        QCoro::connect(std::move(cycle), this, [] {});
    });
}

Service &RealTimeAppointmentNotificationService::instance()
{
    auto &service = shared();
    // Created on first use as a child of the application object, so it is destroyed along with the
    // application.
    if (!service)
        service = new Service(QCoreApplication::instance());
    return *service;
}

void RealTimeAppointmentNotificationService::resetInstanceForTesting()
{
    // The QPointer clears itself when the service is deleted, so the next instance() call builds a
    // fresh service.
    delete shared().data();
}

QCoro::Task<> RealTimeAppointmentNotificationService::initialize()
{
    // A failure leaves m_initialized false and the notifier null, so a later call tries again, and
    // meanwhile checkClaim returns before showing anything.
    if (m_initialized)
        co_return;
    try {
        m_notifier = DesktopNotifier::instance();
        loadLastSeenTimes();
        m_initialized = true;
    } catch (const std::exception &e) {
        m_notifier.reset();
        qCWarning(lcNotify).noquote() << QStringLiteral("Notification init error: ") + errorText(e);
    }
}

void RealTimeAppointmentNotificationService::loadLastSeenTimes()
{
    // A line with no stored time, or one StoredTime cannot read, starts at the last login, so
    // appointments created before that login are not announced; with no user or an unreadable
    // login it starts at the epoch.
    const QDateTime fallback = getLastLoginTime().value_or(epoch());
    Preferences &store = Preferences::instance();
    for (const QString &line : kLines) {
        std::optional<QDateTime> stored;
        if (const auto text = store.getString(keyOf(line)))
            stored = StoredTime::read(*text);
        m_lastSeen.insert(line, stored.value_or(fallback));
    }
}

bool RealTimeAppointmentNotificationService::saveLastSeenTimes()
{
    Preferences &store = Preferences::instance();
    bool saved = true;
    for (const QString &line : kLines)
        saved = store.setString(keyOf(line), StoredTime::write(m_lastSeen.value(line))) && saved;
    return saved;
}

std::optional<QDateTime> RealTimeAppointmentNotificationService::getLastLoginTime() const
{
    const auto user = AuthService::instance().user();
    if (!user)
        return std::nullopt;
    return parseLastLogin(user->last_login);
}

std::optional<QDateTime> RealTimeAppointmentNotificationService::parseLastLogin(const std::optional<QString> &text)
{
    // Absent or empty text gives nothing silently; only non-empty text that cannot be parsed is
    // logged.
    if (!text || text->isEmpty())
        return std::nullopt;
    const auto time = LocalDateTime::fromLastLogin(*text);
    if (!time)
        qCWarning(lcNotify).noquote() << QStringLiteral("Last login parse error: \"%1\" is not day/month/year hour:minute").arg(*text);
    return time;
}

std::optional<QDateTime> RealTimeAppointmentNotificationService::parseTimestamp(const QString &text)
{
    // Splits on underscores: for "a_b_c" the pieces "a" and "b" go to LocalDateTime::fromParts and
    // "c" is ignored; text without an underscore gives nothing.
    const QStringList pieces = text.split(QLatin1Char('_'));
    if (pieces.size() < 2)
        return std::nullopt;
    return LocalDateTime::fromParts(pieces[0], pieces[1]);
}

QCoro::Task<> RealTimeAppointmentNotificationService::startPolling()
{
    if (m_polling)
        co_return;
    // Set before the wait, so a second call made meanwhile starts nothing.
    m_polling = true;
    // The await may outlive this object or run across a dispose; the guard and the generation
    // check catch both, and m_polling catches a stopPolling made meanwhile.
    QPointer self(this);
    const quint64 generation = m_generation;
    co_await initialize();
    if (!self || self->m_generation != generation || !self->m_polling)
        co_return;
    // The first cycle runs at once; after that the timer starts one every kPollPeriod.
    auto cycle = checkAll();
    QCoro::connect(std::move(cycle), this, [] {});
    m_timer->start(Clock::interval(std::chrono::duration_cast<std::chrono::milliseconds>(kPollPeriod)));
}

QCoro::Task<> RealTimeAppointmentNotificationService::checkAll()
{
    // m_runningCycle holds the generation of the cycle in flight, so a tick during a long cycle is
    // skipped; after a dispose the generation differs, and a new cycle may start while the stale
    // one winds down.
    if (m_runningCycle == m_generation) {
        qCInfo(lcNotify).noquote() << "Appointment check skipped: the previous check is still running";
        co_return;
    }
    const quint64 generation = m_generation;
    m_runningCycle = generation;
    QPointer self(this);
    try {
        // The three lines at once; each starts from its watermark as it is now.
        auto motor = AppointmentCheck::checkLine(self, generation, QStringLiteral("motor"), motorClaimIds,
                                                 m_lastSeen.value(QStringLiteral("motor")));
        auto tpp = AppointmentCheck::checkLine(self, generation, QStringLiteral("tpp"), tppClaimIds,
                                               m_lastSeen.value(QStringLiteral("tpp")));
        auto health = AppointmentCheck::checkLine(self, generation, QStringLiteral("health"), healthClaimIds,
                                                  m_lastSeen.value(QStringLiteral("health")));
        const auto motorResult = co_await motor;
        const auto tppResult = co_await tpp;
        const auto healthResult = co_await health;
        // A cycle overtaken by dispose changes no watermark and saves nothing; it clears the
        // running mark only if that mark is still its own.
        if (!AppointmentCheck::stillCurrent(self, generation)) {
            if (self && self->m_runningCycle == generation)
                self->m_runningCycle.reset();
            co_return;
        }
        // The watermarks move only now, so every claim of the cycle was
        // compared with the same starting point.
        const std::pair<QString, AppointmentCheck::LineResult> results[] = {
            {QStringLiteral("motor"), motorResult},
            {QStringLiteral("tpp"), tppResult},
            {QStringLiteral("health"), healthResult}};
        for (const auto &[line, result] : results) {
            // A claim that could not be reached keeps its line's watermark, so
            // its appointments are offered again; those already announced are
            // remembered and not shown twice.
            if (result.anyUnreached) {
                qCInfo(lcNotify).noquote() << QStringLiteral("Appointment watermark of %1 kept: a claim could not be checked").arg(line);
                continue;
            }
            // A watermark only moves forward: with a watermark of 10:00 and a newest appointment
            // at 09:30, it stays at 10:00.
            if (result.newest && *result.newest > m_lastSeen.value(line))
                m_lastSeen.insert(line, *result.newest);
            const QString prefix = line + QLatin1Char('\n');
            const QDateTime watermark = m_lastSeen.value(line);
            // Entries at or before the new watermark are dropped, because the time check in
            // checkClaim already skips those appointments.
            for (auto it = m_announced.begin(); it != m_announced.end();) {
                if (it.key().startsWith(prefix) && it.value() <= watermark)
                    it = m_announced.erase(it);
                else
                    ++it;
            }
        }
        if (!saveLastSeenTimes())
            qCWarning(lcNotify).noquote() << "Error in polling: the watermarks could not be saved";
    } catch (const std::exception &e) {
        qCWarning(lcNotify).noquote() << QStringLiteral("Error in polling: ") + errorText(e);
    }
    // Cleared only while it still holds this cycle's generation, so a newer generation's running
    // cycle is not released.
    if (self && self->m_runningCycle == generation)
        self->m_runningCycle.reset();
}

void RealTimeAppointmentNotificationService::stopPolling()
{
    // A cycle already in flight is not cancelled; since the generation is unchanged, it still
    // moves and saves the watermarks when it finishes.
    m_timer->stop();
    m_polling = false;
    if (!saveLastSeenTimes())
        qCWarning(lcNotify).noquote() << "Error in polling: the watermarks could not be saved";
}

void RealTimeAppointmentNotificationService::dispose()
{
    stopPolling();
    m_notifier.reset();
    m_initialized = false;
    // With the claim lists cleared, a later startPolling checks nothing until screens register
    // claims again.
    motorClaimIds.clear();
    tppClaimIds.clear();
    healthClaimIds.clear();
    // The screens that set these may be gone: a signed-out screen is never called.
    onNewMotorAppointment = nullptr;
    onNewTppAppointment = nullptr;
    onNewHealthAppointment = nullptr;
    // After the bump, every in-flight check stops before its next claim or toast, and its cycle
    // leaves the watermarks as stopPolling saved them.
    ++m_generation;
}
