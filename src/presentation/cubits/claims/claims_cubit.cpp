#include "presentation/cubits/claims/claims_cubit.h"

#include "presentation/cubits/claims/claim_copies.h"

#include "core/constants/app_constants.h"
#include "core/exceptions/text_exception.h"
#include "data/models/release_off_thread.h"
#include "data/services/cache_service.h"
#include "data/services/claim_service.h"
#include "data/services/mongo_service.h"
#include "platform/clock.h"
#include "data/models/closed_claim_readers.h"

#include <QPointer>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <utility>

namespace {

QString count(qsizetype n) { return QString::number(n); }

// A log text that says what went wrong: an AppException's text form is only
// its kind, so its message follows.
QString describe(const std::exception &error)
{
    if (const auto *app = dynamic_cast<const AppException *>(&error))
        return app->toString() + QStringLiteral(": ") + app->message();
    return errorText(error);
}

QString describe(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return describe(e);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// What went wrong: the kind our own failures carry; an error raised outside
// our code carries none and is known by the words its library puts in its
// text, a data error by "FormatException" or "JSON".
FailureKind kindOf(const std::exception &error, const std::exception_ptr &caught)
{
    if (const auto *failure = dynamic_cast<const Failure *>(&error))
        return failure->failureKind();
    const FailureKind worded = failureKindOrWordsOf(caught);
    if (worded != FailureKind::Other)
        return worded;
    const QString text = errorText(error);
    if (text.contains(QLatin1String("FormatException")) || text.contains(QLatin1String("JSON")))
        return FailureKind::UnexpectedAnswer;
    return FailureKind::Other;
}

AppException classify(FailureKind kind, const QString &text)
{
    // What the user needs to know, not how the socket failed.
    switch (kind) {
    case FailureKind::TimeOut: return NetworkException(QStringLiteral("The server did not answer in time"), text);
    case FailureKind::NoConnection:
    case FailureKind::LineBroken: return NetworkException(QStringLiteral("No internet connection"), text);
    case FailureKind::Incomplete:
        return NetworkException(QStringLiteral("The server's answer broke off before it was complete"), text);
    case FailureKind::UnexpectedAnswer:
    case FailureKind::TooDeep: return DataException(QStringLiteral("Invalid data format received from server."), text);
    default: return UnknownException(QStringLiteral("An unexpected error occurred: ") + text, text);
    }
}

QList<MotorClaim> toMotorClaims(QList<ODClaim> claims)
{
    QList<MotorClaim> motor;
    motor.reserve(claims.size());
    for (ODClaim &claim : claims)
        motor.append(MotorClaim(std::move(claim)));
    return motor;
}

QList<TPPClaim> toTPPClaims(QList<MACTClaim> claims)
{
    QList<TPPClaim> tpp;
    tpp.reserve(claims.size());
    for (MACTClaim &claim : claims)
        tpp.append(TPPClaim(std::move(claim)));
    return tpp;
}

template <typename Record>
void logSkipped(const Logger &logger, const ClosedClaimReaders::Result<Record> &result, const QString &what)
{
    for (const QString &reason : result.skipped)
        logger.warning(QStringLiteral("Skipped a malformed closed %1 claim, %2").arg(what, reason));
}

void logCacheFailure(const Logger &logger, const std::exception &error)
{
    logger.warning(QStringLiteral("Failed to cache claims, but continuing with UI update: ") + describe(error));
}

const QString kUpdated = QStringLiteral("Updated existing ClaimsLoaded state with ");
const QString kCreated = QStringLiteral("Created new ClaimsLoaded state with ");

} // namespace

ClaimsCubit::ClaimsCubit(std::shared_ptr<CacheService> cacheService, const Logger &logger,
                         std::shared_ptr<MongoService> mongoService, QObject *parent)
    : Cubit(ClaimsInitial{}, parent)
    , m_cache(std::move(cacheService))
    , m_logger(logger)
    , m_mongo(std::move(mongoService))
    , m_copies(std::make_unique<ClaimCopies>(*this))
{
}

ClaimsCubit::~ClaimsCubit() = default;

std::unique_ptr<ClaimsCubit> ClaimsCubit::createForRoot()
{
    return std::make_unique<ClaimsCubit>(std::make_shared<CacheService>(), AppConstants::logger(),
                                         std::make_shared<MongoService>());
}

void ClaimsCubit::beginLoad()
{
    if (!holds<ClaimsLoaded>(state()))
        emitState(ClaimsLoading{});
}

bool ClaimsCubit::publishLoaded(ClaimsLoaded::Changes changes)
{
    const QDateTime now = Clock::now();
    const auto *current = std::get_if<ClaimsLoaded>(&state());
    // After an error the lists the user had come back with the next load.
    const bool wasLoaded = current != nullptr;
    ClaimsLoaded next = (current ? *current : m_lists).copyWith(std::move(changes), now);
    ClaimsLoaded replaced = std::exchange(m_lists, next);
    emitState(std::move(next));
    // The views have taken the new lists: the replaced ones may be the last
    // copies of thousands of claims. Their memory is given back once freed.
    releaseOffThread(std::move(replaced));
    return wasLoaded;
}

void ClaimsCubit::fail(const std::exception_ptr &error, const QString &what)
{
    m_logger.error(what, describe(error));
    emitState(ClaimsError{mapToAppException(error)});
}

ClaimsCacheData ClaimsCubit::snapshotOf(const ClaimsLoaded &state) const
{
    ClaimsCacheData data;
    data.written = {m_held.tpp, m_held.motor, m_held.closedTPP, m_held.closedMotor};
    data.tppClaims = state.tppClaims;
    data.motorClaims = state.motorClaims;
    data.closedTPPClaims = state.closedTPPClaims;
    data.closedMotorClaims = state.closedMotorClaims;
    data.lastUpdated = Clock::now();
    return data;
}

AppException ClaimsCubit::mapToAppException(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        return e;
    } catch (const std::exception &e) {
        return classify(kindOf(e, std::current_exception()), errorText(e));
    } catch (...) {
        return classify(FailureKind::Other, QStringLiteral("unknown error"));
    }
}

QCoro::Task<> ClaimsCubit::loadHealthClaims()
{
    QPointer<ClaimsCubit> self(this);
    const Logger &logger = m_logger;
    const auto mongo = m_mongo;
    logger.info(QStringLiteral("Loading open Health claims"));
    beginLoad();
    try {
        logger.info(QStringLiteral("Force refresh: true"));
        logger.info(QStringLiteral("Fetching Health claims from the backend"));
        QList<HealthClaim> claims = co_await mongo->getHealthForms();
        if (!self)
            co_return;
        const QString n = count(claims.size());
        logger.info(QStringLiteral("Received ") + n + QStringLiteral(" Health claims from API"));
        if (claims.isEmpty()) {
            logger.warning(QStringLiteral("No Health claims received from API"));
        } else {
            // Read without detaching: a copy of 50,000 claims is not for the GUI thread.
            const HealthClaim &first = std::as_const(claims).first();
            logger.info(QStringLiteral("  - claim_no: ") + first.claim_no);
            logger.info(QStringLiteral("  - company: ") + first.company);
            logger.info(QStringLiteral("  - case_type: ") + first.case_type);
            logger.info(QStringLiteral("  - insured_name: ") + first.insured_name);
        }
        logger.info(QStringLiteral("Loaded ") + n + QStringLiteral(" Health claims"));
        const bool merged = publishLoaded({.healthClaims = std::move(claims)});
        logger.info((merged ? kUpdated : kCreated) + n + QStringLiteral(" Health claims"));
    } catch (...) {
        if (self)
            fail(std::current_exception(), QStringLiteral("Failed to load Health claims"));
    }
}

QCoro::Task<> ClaimsCubit::loadMotorClaims()
{
    QPointer<ClaimsCubit> self(this);
    const Logger &logger = m_logger;
    const auto mongo = m_mongo;
    logger.info(QStringLiteral("Loading open Motor claims"));
    beginLoad();
    try {
        logger.info(QStringLiteral("Force refresh: true"));
        logger.info(QStringLiteral("Fetching OD claims from the backend"));
        QList<ODClaim> claims = co_await mongo->getOdForms();
        if (!self)
            co_return;
        logger.info(QStringLiteral("Received ") + count(claims.size()) + QStringLiteral(" OD claims from API"));
        if (claims.isEmpty())
            logger.warning(QStringLiteral("No OD claims received from API"));
        QList<MotorClaim> motor = toMotorClaims(std::move(claims));
        const QString n = count(motor.size());
        logger.info(QStringLiteral("Converted to ") + n + QStringLiteral(" Motor claims"));
        m_held.motor = true;
        const bool merged = publishLoaded({.motorClaims = std::move(motor)});
        logger.info((merged ? kUpdated : kCreated) + n + QStringLiteral(" Motor claims"));
    } catch (...) {
        if (self)
            fail(std::current_exception(), QStringLiteral("Failed to load Motor claims"));
    }
}

QCoro::Task<> ClaimsCubit::loadTPPClaims()
{
    QPointer<ClaimsCubit> self(this);
    const Logger &logger = m_logger;
    const auto mongo = m_mongo;
    logger.info(QStringLiteral("Loading open TPP claims"));
    beginLoad();
    try {
        logger.info(QStringLiteral("Force refresh: true"));
        logger.info(QStringLiteral("Fetching MACT claims from the backend"));
        QList<MACTClaim> claims = co_await mongo->getMactForms();
        if (!self)
            co_return;
        logger.info(QStringLiteral("Received ") + count(claims.size()) + QStringLiteral(" MACT claims from API"));
        QList<TPPClaim> tpp = toTPPClaims(std::move(claims));
        const QString n = count(tpp.size());
        logger.info(QStringLiteral("Converted to ") + n + QStringLiteral(" TPP claims"));
        m_held.tpp = true;
        const bool merged = publishLoaded({.tppClaims = std::move(tpp)});
        logger.info((merged ? kUpdated : kCreated) + n + QStringLiteral(" TPP claims"));
    } catch (...) {
        if (self)
            fail(std::current_exception(), QStringLiteral("Failed to load TPP claims"));
    }
}

QCoro::Task<> ClaimsCubit::loadClosedHealthClaims()
{
    QPointer<ClaimsCubit> self(this);
    const Logger &logger = m_logger;
    const auto cache = m_cache;
    logger.info(QStringLiteral("Loading closed Health claims"));
    beginLoad();
    ClaimsCacheData snapshot;
    try {
        logger.info(QStringLiteral("Force refresh: true"));
        logger.info(QStringLiteral("Fetching closed Health claims from the backend"));
        // Read into records off the GUI thread, straight from the answer.
        ClosedClaimReaders::Result<HealthClaim> result = co_await ClaimService::instance().fetchClosedHealthClaims();
        if (!self)
            co_return;
        logger.info(QStringLiteral("Received ") + count(result.records.size() + result.skipped.size())
                    + QStringLiteral(" closed Health claims from API"));
        logSkipped(logger, result, QStringLiteral("Health"));
        logger.info(QStringLiteral("Converted ") + count(result.records.size()) + QStringLiteral(" closed Health claims"));
        publishLoaded({.closedHealthClaims = std::move(result.records)});
        snapshot = snapshotOf(std::get<ClaimsLoaded>(state()));
    } catch (...) {
        if (self)
            fail(std::current_exception(), QStringLiteral("Failed to load closed Health claims"));
        co_return;
    }
    try {
        co_await cache->cacheClaims(std::move(snapshot));
    } catch (const std::exception &e) {
        logCacheFailure(logger, e);
    }
}

QCoro::Task<> ClaimsCubit::loadClosedODClaims()
{
    QPointer<ClaimsCubit> self(this);
    const Logger &logger = m_logger;
    const auto cache = m_cache;
    logger.info(QStringLiteral("Loading closed OD claims"));
    beginLoad();
    ClaimsCacheData snapshot;
    try {
        logger.info(QStringLiteral("Fetching closed OD claims from the backend"));
        // Read into records off the GUI thread, straight from the answer.
        ClosedClaimReaders::Result<MotorClaim> result = co_await ClaimService::instance().fetchClosedODClaims();
        if (!self)
            co_return;
        logger.info(QStringLiteral("Received ") + count(result.records.size() + result.skipped.size())
                    + QStringLiteral(" closed OD claims from API"));
        logSkipped(logger, result, QStringLiteral("OD"));
        logger.info(QStringLiteral("Converted ") + count(result.records.size()) + QStringLiteral(" closed Motor claims"));
        m_held.closedMotor = true;
        publishLoaded({.closedMotorClaims = std::move(result.records)});
        snapshot = snapshotOf(std::get<ClaimsLoaded>(state()));
    } catch (...) {
        if (self)
            fail(std::current_exception(), QStringLiteral("Failed to load closed OD claims"));
        co_return;
    }
    try {
        co_await cache->cacheClaims(std::move(snapshot));
    } catch (const std::exception &e) {
        logCacheFailure(logger, e);
    }
}

QCoro::Task<> ClaimsCubit::loadClosedMACTClaims()
{
    QPointer<ClaimsCubit> self(this);
    const Logger &logger = m_logger;
    const auto cache = m_cache;
    logger.info(QStringLiteral("Loading closed MACT claims"));
    beginLoad();
    ClaimsCacheData snapshot;
    try {
        logger.info(QStringLiteral("Force refresh: true"));
        logger.info(QStringLiteral("Fetching closed MACT claims from the backend"));
        // Read into records off the GUI thread, straight from the answer.
        ClosedClaimReaders::Result<TPPClaim> result = co_await ClaimService::instance().fetchClosedMACTClaims();
        if (!self)
            co_return;
        logger.info(QStringLiteral("Received ") + count(result.records.size() + result.skipped.size())
                    + QStringLiteral(" closed MACT claims from API"));
        logSkipped(logger, result, QStringLiteral("MACT"));
        logger.info(QStringLiteral("Converted ") + count(result.records.size()) + QStringLiteral(" closed TPP claims"));
        m_held.closedTPP = true;
        publishLoaded({.closedTPPClaims = std::move(result.records)});
        snapshot = snapshotOf(std::get<ClaimsLoaded>(state()));
    } catch (...) {
        if (self)
            fail(std::current_exception(), QStringLiteral("Failed to load closed MACT claims"));
        co_return;
    }
    try {
        co_await cache->cacheClaims(std::move(snapshot));
    } catch (const std::exception &e) {
        logCacheFailure(logger, e);
    }
}

QCoro::Task<> ClaimsCubit::loadAllClaims()
{
    QPointer<ClaimsCubit> self(this);
    const Logger &logger = m_logger;
    const auto mongo = m_mongo;
    const auto cache = m_cache;
    logger.info(QStringLiteral("Loading all claims"));
    emitState(ClaimsLoading{});
    ClaimsLoaded next;
    // All three requests are in flight together. Each is awaited even when
    // another failed, so none is left running unowned; the first failure
    // then fails the whole load.
    auto mactFetch = mongo->getMactForms();
    auto odFetch = mongo->getOdForms();
    auto healthFetch = mongo->getHealthForms();
    std::exception_ptr failure;
    QList<MACTClaim> mact;
    QList<ODClaim> od;
    QList<HealthClaim> health;
    try {
        mact = co_await mactFetch;
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        od = co_await odFetch;
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    try {
        health = co_await healthFetch;
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        fail(failure, QStringLiteral("Failed to load all claims"));
        co_return;
    }
    try {
        next.tppClaims = toTPPClaims(std::move(mact));
        next.motorClaims = toMotorClaims(std::move(od));
        next.healthClaims = std::move(health);
        next.lastUpdated = Clock::now();
    } catch (...) {
        fail(std::current_exception(), QStringLiteral("Failed to load all claims"));
        co_return;
    }
    // A failed cache write never hides the claims: the cache is only a copy.
    ClaimsCacheData snapshot = snapshotOf(next);
    // The whole state is known: fresh open lists, the closed ones emptied.
    snapshot.written = {};
    snapshot.lastUpdated = next.lastUpdated;
    try {
        co_await cache->cacheClaims(std::move(snapshot));
    } catch (const std::exception &e) {
        logCacheFailure(logger, e);
    }
    if (!self)
        co_return;
    // Freeing thousands of replaced claims would stall the window.
    releaseOffThread(std::exchange(m_lists, next));
    m_held = {.tpp = true, .motor = true, .closedTPP = true, .closedMotor = true};
    logger.info(QStringLiteral("Loaded all claims: %1 TPP, %2 Motor, %3 Health")
                    .arg(next.tppClaims.size())
                    .arg(next.motorClaims.size())
                    .arg(next.healthClaims.size()));
    emitState(std::move(next));
}

namespace {
// The first record of one of the loaded lists with exactly this number.
template <typename Record>
std::optional<Record> findByNumber(const ClaimsState &state, QList<Record> ClaimsLoaded::*list, const QString &claimNo)
{
    if (const auto *loaded = std::get_if<ClaimsLoaded>(&state)) {
        for (const Record &claim : loaded->*list) {
            if (claim.claim_no == claimNo)
                return claim;
        }
    }
    return std::nullopt;
}
} // namespace

std::optional<HealthClaim> ClaimsCubit::getHealthClaimById(const QString &claimNo) const
{
    return findByNumber(state(), &ClaimsLoaded::healthClaims, claimNo);
}

std::optional<MotorClaim> ClaimsCubit::getMotorClaimById(const QString &claimNo) const
{
    return findByNumber(state(), &ClaimsLoaded::motorClaims, claimNo);
}

std::optional<TPPClaim> ClaimsCubit::getTPPClaimById(const QString &claimNo) const
{
    return findByNumber(state(), &ClaimsLoaded::tppClaims, claimNo);
}

std::optional<HealthClaim> ClaimsCubit::getClosedHealthClaimById(const QString &claimNo) const
{
    return findByNumber(state(), &ClaimsLoaded::closedHealthClaims, claimNo);
}

std::optional<MotorClaim> ClaimsCubit::getClosedMotorClaimById(const QString &claimNo) const
{
    return findByNumber(state(), &ClaimsLoaded::closedMotorClaims, claimNo);
}

std::optional<TPPClaim> ClaimsCubit::getClosedTPPClaimById(const QString &claimNo) const
{
    return findByNumber(state(), &ClaimsLoaded::closedTPPClaims, claimNo);
}

template <typename Record>
void ClaimsCubit::replaceIn(const Record &claim, QList<Record> ClaimsLoaded::*open,
                            std::optional<QList<Record>> ClaimsLoaded::Changes::*openChange,
                            QList<Record> ClaimsLoaded::*closed,
                            std::optional<QList<Record>> ClaimsLoaded::Changes::*closedChange)
{
    const auto *loaded = std::get_if<ClaimsLoaded>(&state());
    const ClaimsLoaded &held = loaded ? *loaded : m_lists;
    const std::pair<QList<Record> ClaimsLoaded::*, std::optional<QList<Record>> ClaimsLoaded::Changes::*> places[] = {
        {open, openChange}, {closed, closedChange}};
    for (const auto &[list, change] : places) {
        const QList<Record> &records = held.*list;
        const auto found = std::find_if(records.cbegin(), records.cend(),
                                        [&claim](const Record &record) { return record.claim_no == claim.claim_no; });
        if (found == records.cend())
            continue;
        if (*found == claim)
            return;
        QList<Record> next = records;
        next[found - records.cbegin()] = claim;
        m_logger.info(QStringLiteral("Took a written claim into the store"));
        if (loaded) {
            ClaimsLoaded::Changes changes;
            changes.*change = std::move(next);
            publishLoaded(std::move(changes));
        } else {
            // Shown with the lists once claims load again.
            m_lists.*list = std::move(next);
        }
        return;
    }
}

void ClaimsCubit::replaceClaim(const HealthClaim &claim)
{
    replaceIn(claim, &ClaimsLoaded::healthClaims, &ClaimsLoaded::Changes::healthClaims,
              &ClaimsLoaded::closedHealthClaims, &ClaimsLoaded::Changes::closedHealthClaims);
}

void ClaimsCubit::replaceClaim(const MotorClaim &claim)
{
    replaceIn(claim, &ClaimsLoaded::motorClaims, &ClaimsLoaded::Changes::motorClaims,
              &ClaimsLoaded::closedMotorClaims, &ClaimsLoaded::Changes::closedMotorClaims);
}

void ClaimsCubit::replaceClaim(const TPPClaim &claim)
{
    replaceIn(claim, &ClaimsLoaded::tppClaims, &ClaimsLoaded::Changes::tppClaims, &ClaimsLoaded::closedTPPClaims,
              &ClaimsLoaded::Changes::closedTPPClaims);
}
