/*
 * Holds the six claim lists (open and closed, for TPP, Motor and Health) and publishes them as
 * ClaimsLoaded state. Each read fetches one list, converts it off the GUI thread if needed and
 * hands it to publishRead. One tick counter orders reads against each other and against the writes
 * that pages take in through take. An answer older than the shown list is dropped, and writes
 * taken after a read left are laid over its answer. A taken write stays in m_taken until every
 * list it touches holds it and no read that could miss it is still out. Read objects mark reads in
 * flight, patchLists lays writes onto shown lists, and startFrom picks the copy a claim page opens
 * with.
 */
#include "presentation/cubits/claims/claims_cubit.h"

#include "presentation/cubits/claims/claim_copies.h"

#include "core/constants/app_constants.h"
#include "core/exceptions/text_exception.h"
#include "data/models/release_off_thread.h"
#include "data/services/read_off_thread.h"
#include "data/services/cache_service.h"
#include "data/services/claim_service.h"
#include "data/services/mongo_service.h"
#include "platform/clock.h"
#include "data/models/closed_claim_readers.h"

#include <QPointer>
#include <QTimer>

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

// The pointer is rethrown only to reach the exception inside it; anything not derived from
// std::exception is logged as "unknown error".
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
    // The words of the message are searched only when the caught exception gives no kind other
    // than Other. For example, a message containing "JSON" then becomes UnexpectedAnswer.
    const FailureKind worded = failureKindOrWordsOf(caught);
    if (worded != FailureKind::Other)
        return worded;
    const QString text = errorText(error);
    if (text.contains(QLatin1String("FormatException")) || text.contains(QLatin1String("JSON")))
        return FailureKind::UnexpectedAnswer;
    return FailureKind::Other;
}

// The raw text goes along as the second argument; only an unknown kind also puts it in the message
// the user sees. A TooDeep failure counts as a data error, not a network one.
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

// Runs on a worker through readOffThread. The list is taken by value so each record can be moved
// into its MotorClaim form.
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

// Logs one warning for each skipped record's reason, so 3 malformed records give 3 warnings.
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

// publishRead reports whether a loaded state was already showing. If it was, the log line starts
// with kUpdated; otherwise it starts with kCreated.
const QString kUpdated = QStringLiteral("Updated existing ClaimsLoaded state with ");
const QString kCreated = QStringLiteral("Created new ClaimsLoaded state with ");

// Where each line's records live among the six lists.
template <typename Record>
struct LineLists;
// These slot numbers must match visitSlot, slotName and the slots readList takes: open lists are 0
// to 2 and closed lists 3 to 5, in TPP, Motor, Health order.
template <>
struct LineLists<TPPClaim> {
    static constexpr ClaimTypes line = ClaimTypes::tpp;
    static constexpr int open = 0;
    static constexpr int closed = 3;
};
template <>
struct LineLists<MotorClaim> {
    static constexpr ClaimTypes line = ClaimTypes::motor;
    static constexpr int open = 1;
    static constexpr int closed = 4;
};
template <>
struct LineLists<HealthClaim> {
    static constexpr ClaimTypes line = ClaimTypes::health;
    static constexpr int open = 2;
    static constexpr int closed = 5;
};

// Calls `visit(list, change, closedList)` with the members of one of the six lists.
template <typename Visit>
decltype(auto) visitSlot(int slot, Visit &&visit)
{
    using L = ClaimsLoaded;
    using C = ClaimsLoaded::Changes;
    // The visitor gets pointers to the ClaimsLoaded member and the matching Changes member, plus
    // whether the list is closed. Every case must give the same return type. Any slot outside 0 to
    // 4 is treated as closed Health.
    switch (slot) {
    case 0: return visit(&L::tppClaims, &C::tppClaims, false);
    case 1: return visit(&L::motorClaims, &C::motorClaims, false);
    case 2: return visit(&L::healthClaims, &C::healthClaims, false);
    case 3: return visit(&L::closedTPPClaims, &C::closedTPPClaims, true);
    case 4: return visit(&L::closedMotorClaims, &C::closedMotorClaims, true);
    default: return visit(&L::closedHealthClaims, &C::closedHealthClaims, true);
    }
}

QString slotName(int slot)
{
    static const char *const names[] = {"open TPP", "open Motor", "open Health", "closed TPP", "closed Motor",
                                        "closed Health"};
    // The clamp keeps a bad slot inside the six names; -1 reads "open TPP".
    return QString::fromLatin1(names[std::clamp(slot, 0, 5)]);
}

} // namespace

// A read's place in the order of requests: counted out while it lives.
class ClaimsCubit::Read {
public:
    // Marks one read as out, from beginRead until its coroutine ends. forget() must not drop
    // writes that this read's answer could still miss.
    Read(ClaimsCubit &store, quint64 at)
        : m_store(&store)
        , m_at(at)
    {
    }
    // The moved-from object loses its store, so only the last owner ends the read.
    Read(Read &&other) noexcept
        : m_store(std::exchange(other.m_store, nullptr))
        , m_at(other.m_at)
    {
    }
    Read(const Read &) = delete;
    Read &operator=(const Read &) = delete;
    Read &operator=(Read &&) = delete;
    // Ending the read removes its tick from the reads out and prunes m_taken again. If the store
    // is already gone, the QPointer is null and nothing happens.
    ~Read()
    {
        if (!m_store)
            return;
        if (auto found = m_store->m_readsOut.find(m_at); found != m_store->m_readsOut.end())
            m_store->m_readsOut.erase(found);
        m_store->forget();
    }
    quint64 at() const { return m_at; }

private:
    QPointer<ClaimsCubit> m_store;
    quint64 m_at;
};

namespace {
// Applies one taken write to one list of its line; true when the list changed.
template <typename Record, typename Taken>
bool applyWrite(QList<Record> &list, bool closedList, const Taken &taken)
{
    // A write of another line, or one marked stale, never changes a list. Only the first record
    // with the claim's number is touched.
    if (taken.line != LineLists<Record>::line || taken.effect == ClaimWriteEffect::stale)
        return false;
    // Found through const access: a list shared with the views is copied
    // only when it changes.
    const QList<Record> &seen = list;
    const auto found = std::find_if(seen.cbegin(), seen.cend(),
                                    [&taken](const Record &record) { return record.claim_no == taken.claimNo; });
    if (found == seen.cend())
        return false;
    const qsizetype index = found - seen.cbegin();
    switch (taken.effect) {
    // A written record replaces the listed one only when they differ, so an equal write leaves a
    // shared list undetached.
    case ClaimWriteEffect::record: {
        const auto *written = std::get_if<Record>(&taken.record);
        if (!written || seen.at(index) == *written)
            return false;
        list[index] = *written;
        return true;
    }
    case ClaimWriteEffect::closed:
    case ClaimWriteEffect::reopened:
        // A close takes the claim out of the open list, a reopen out of the closed one.
        if (closedList != (taken.effect == ClaimWriteEffect::reopened))
            return false;
        // For example, a close taken against the open list gives closedList false and reopened
        // false; they are equal, so the claim is removed. Against the closed list they differ, so
        // nothing changes.
        list.removeAt(index);
        return true;
    case ClaimWriteEffect::stale:
    // An unknown move changes no list here; take() reads both of the line's lists again instead.
    case ClaimWriteEffect::unknownMove: break;
    }
    return false;
}
} // namespace

// ClaimCopies is built last and is given a reference to this store.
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

// During a refresh the lists already shown stay on screen; only a screen read that starts while
// nothing is loaded shows Loading.
void ClaimsCubit::beginLoad(ReadBy by)
{
    // A read nobody asked for shows no progress either.
    if (by == ReadBy::screen && !holds<ClaimsLoaded>(state()))
        emitState(ClaimsLoading{});
}

// Changes are laid over the shown state, or over m_lists when an error or loading state is
// showing, because m_lists keeps the last published lists. It gives back whether a loaded state
// was showing.
bool ClaimsCubit::publishLoaded(ClaimsLoaded::Changes changes)
{
    const QDateTime now = Clock::now();
    const auto *current = std::get_if<ClaimsLoaded>(&state());
    // After an error the lists the user had come back with the next load.
    const bool wasLoaded = current != nullptr;
    ClaimsLoaded next = (current ? *current : m_lists).copyWith(std::move(changes), now);
    // m_lists takes a copy of the new lists before they are emitted, so it always mirrors what was
    // last published.
    ClaimsLoaded replaced = std::exchange(m_lists, next);
    emitState(std::move(next));
    // The views have taken the new lists: the replaced ones may be the last
    // copies of thousands of claims. Their memory is given back once freed.
    releaseOffThread(std::move(replaced));
    return wasLoaded;
}

ClaimsCubit::Read ClaimsCubit::beginRead()
{
    // Reads share the tick counter with taken writes and the first tick is 1, so a list read at 0
    // counts as never read.
    const quint64 at = ++m_ticks;
    m_readsOut.insert(at);
    return Read(*this, at);
}

// For each list in `changes`: an older answer is dropped. An emptied list is cleared unless a read
// was shown after this load left. Otherwise the list takes the writes made since leftAt. For
// example, a read leaving at 5 gets the write taken at 7 laid over its answer; a write taken at 3
// is assumed to be in the answer already. Either way the slot leaves every write's unpatched set.
// The result is empty when nothing was kept; otherwise it is publishLoaded's answer.
std::optional<bool> ClaimsCubit::publishRead(quint64 leftAt, ClaimsLoaded::Changes changes, std::set<int> emptied)
{
    bool any = false;
    for (int slot = 0; slot < kSlots; ++slot) {
        visitSlot(slot, [&](auto, auto change, bool) {
            auto &list = changes.*change;
            if (!list)
                return;
            // For example, read A leaves at 4 and read B at 6; B is shown first, so the list's
            // read tick is 6, and A's list is dropped when it arrives.
            if (m_listReadAt[slot] > leftAt) {
                // A read that left later has been shown: this answer is older.
                m_logger.info(QStringLiteral("Kept the %1 list of a later read over an older answer").arg(slotName(slot)));
                list.reset();
                return;
            }
            if (emptied.count(slot)) {
                // Shown since this load left: a read of it that was out then.
                if (m_listShownAt[slot] >= leftAt) {
                    list.reset();
                    return;
                }
                for (Taken &taken : m_taken)
                    taken.unpatched.erase(slot);
                // An emptied list gets no read tick of its own; claimReadSince and startFrom treat
                // it as never read.
                m_listEmptied[slot] = true;
                ++m_listVersion[slot];
                any = true;
                return;
            }
            // Writes taken after this read left are newer than its answer.
            for (Taken &taken : m_taken) {
                if (taken.at > leftAt)
                    applyWrite(*list, slot >= tppClosed, taken);
                taken.unpatched.erase(slot);
            }
            m_listReadAt[slot] = leftAt;
            // The shown tick is the current tick, not leftAt, so an emptying load that left before
            // this moment keeps this list.
            m_listShownAt[slot] = m_ticks;
            m_listEmptied[slot] = false;
            // The version bump tells a patch running on a worker that its copy of this list is out
            // of date.
            ++m_listVersion[slot];
            any = true;
        });
    }
    if (!any)
        return std::nullopt;
    const bool wasLoaded = publishLoaded(std::move(changes));
    // Kept lists may have taken in the last copies of some writes, so those writes can now go.
    forget();
    return wasLoaded;
}

bool ClaimsCubit::overtaken(quint64 leftAt, std::initializer_list<Slot> slots) const
{
    // True only when every named list has since been shown from a read that left later; the caller
    // then stays silent about this read's failure.
    return std::all_of(slots.begin(), slots.end(), [&](Slot slot) { return m_listReadAt[slot] > leftAt; });
}

void ClaimsCubit::forget()
{
    // With no read out, every write is old enough to go once all its lists hold it. For example,
    // with reads out at 4 and 9, a fully patched write at 6 stays: read 4 left before it, and
    // publishRead must still lay it over that answer.
    const quint64 oldestOut = m_readsOut.empty() ? m_ticks + 1 : *m_readsOut.begin();
    // A write stays while a list may still miss it: one published without
    // it, or one read before it and still to come.
    std::erase_if(m_taken, [oldestOut](const Taken &taken) {
        return taken.unpatched.empty() && taken.at < oldestOut;
    });
}

// A read the store started only logs, and the shown lists stay as they are. A screen read also
// replaces the state with an error, while m_lists keeps the lists for the next load.
void ClaimsCubit::fail(ReadBy by, const std::exception_ptr &error, const QString &what)
{
    if (by == ReadBy::store) {
        m_logger.warning(what + QStringLiteral(" (read again by the store; the lists stay as they were): ")
                         + describe(error));
        return;
    }
    m_logger.error(what, describe(error));
    emitState(ClaimsError{mapToAppException(error)});
}

// Only the TPP and Motor lists, open and closed, go to the cache; Health lists are never written
// there. The written flags say which of those four this session has read.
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

// An AppException passes through as it is; any other std::exception is turned into a user-facing
// kind, and anything else becomes an unknown error.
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

// Each load entry point is a read the screen asked for, so its failure is shown to the user.
QCoro::Task<> ClaimsCubit::loadHealthClaims() { return readHealthClaims(ReadBy::screen); }

QCoro::Task<> ClaimsCubit::readHealthClaims(ReadBy by)
{
    // Every await below may outlive the cubit, so `self` is checked before any member is touched
    // again.
    QPointer<ClaimsCubit> self(this);
    const Logger &logger = m_logger;
    // A copy of the shared pointer keeps the service alive through the await, even if the cubit
    // goes.
    const auto mongo = m_mongo;
    logger.info(QStringLiteral("Loading open Health claims"));
    beginLoad(by);
    // The read stays out until the coroutine ends, on every path, including a throw.
    const Read read = beginRead();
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
        // No Updated/Created line is logged when the answer was older than the list already shown.
        if (const auto merged = publishRead(read.at(), {.healthClaims = std::move(claims)}))
            logger.info((*merged ? kUpdated : kCreated) + n + QStringLiteral(" Health claims"));
    } catch (...) {
        // A failure is reported only while no later read has already shown this list.
        if (self && !overtaken(read.at(), {healthOpen}))
            fail(by, std::current_exception(), QStringLiteral("Failed to load Health claims"));
    }
}

QCoro::Task<> ClaimsCubit::loadMotorClaims() { return readMotorClaims(ReadBy::screen); }

QCoro::Task<> ClaimsCubit::readMotorClaims(ReadBy by)
{
    QPointer<ClaimsCubit> self(this);
    const Logger &logger = m_logger;
    const auto mongo = m_mongo;
    logger.info(QStringLiteral("Loading open Motor claims"));
    beginLoad(by);
    const Read read = beginRead();
    try {
        logger.info(QStringLiteral("Force refresh: true"));
        logger.info(QStringLiteral("Fetching OD claims from the backend"));
        QList<ODClaim> claims = co_await mongo->getOdForms();
        if (!self)
            co_return;
        logger.info(QStringLiteral("Received ") + count(claims.size()) + QStringLiteral(" OD claims from API"));
        if (claims.isEmpty())
            logger.warning(QStringLiteral("No OD claims received from API"));
        // Thousands of records are converted on a worker.
        QList<MotorClaim> motor = co_await readOffThread(&toMotorClaims, std::move(claims));
        if (!self)
            co_return;
        const QString n = count(motor.size());
        logger.info(QStringLiteral("Converted to ") + n + QStringLiteral(" Motor claims"));
        // Marks the open Motor list as read this session for the cache's written flags; it is set
        // whether or not publishRead keeps this answer.
        m_held.motor = true;
        if (const auto merged = publishRead(read.at(), {.motorClaims = std::move(motor)}))
            logger.info((*merged ? kUpdated : kCreated) + n + QStringLiteral(" Motor claims"));
    } catch (...) {
        if (self && !overtaken(read.at(), {motorOpen}))
            fail(by, std::current_exception(), QStringLiteral("Failed to load Motor claims"));
    }
}

QCoro::Task<> ClaimsCubit::loadTPPClaims() { return readTPPClaims(ReadBy::screen); }

QCoro::Task<> ClaimsCubit::readTPPClaims(ReadBy by)
{
    QPointer<ClaimsCubit> self(this);
    const Logger &logger = m_logger;
    const auto mongo = m_mongo;
    logger.info(QStringLiteral("Loading open TPP claims"));
    beginLoad(by);
    const Read read = beginRead();
    try {
        logger.info(QStringLiteral("Force refresh: true"));
        logger.info(QStringLiteral("Fetching MACT claims from the backend"));
        QList<MACTClaim> claims = co_await mongo->getMactForms();
        if (!self)
            co_return;
        logger.info(QStringLiteral("Received ") + count(claims.size()) + QStringLiteral(" MACT claims from API"));
        // Thousands of records are converted on a worker.
        QList<TPPClaim> tpp = co_await readOffThread(&toTPPClaims, std::move(claims));
        if (!self)
            co_return;
        const QString n = count(tpp.size());
        logger.info(QStringLiteral("Converted to ") + n + QStringLiteral(" TPP claims"));
        m_held.tpp = true;
        if (const auto merged = publishRead(read.at(), {.tppClaims = std::move(tpp)}))
            logger.info((*merged ? kUpdated : kCreated) + n + QStringLiteral(" TPP claims"));
    } catch (...) {
        if (self && !overtaken(read.at(), {tppOpen}))
            fail(by, std::current_exception(), QStringLiteral("Failed to load TPP claims"));
    }
}

QCoro::Task<> ClaimsCubit::loadClosedHealthClaims() { return readClosedHealthClaims(ReadBy::screen); }

QCoro::Task<> ClaimsCubit::readClosedHealthClaims(ReadBy by)
{
    QPointer<ClaimsCubit> self(this);
    const Logger &logger = m_logger;
    const auto cache = m_cache;
    logger.info(QStringLiteral("Loading closed Health claims"));
    beginLoad(by);
    const Read read = beginRead();
    ClaimsCacheData snapshot;
    try {
        logger.info(QStringLiteral("Force refresh: true"));
        logger.info(QStringLiteral("Fetching closed Health claims from the backend"));
        // Read into records off the GUI thread, straight from the answer.
        ClosedClaimReaders::Result<HealthClaim> result = co_await ClaimService::instance().fetchClosedHealthClaims();
        if (!self)
            co_return;
        // The received count is kept plus skipped: 98 read and 2 skipped are logged as 100.
        logger.info(QStringLiteral("Received ") + count(result.records.size() + result.skipped.size())
                    + QStringLiteral(" closed Health claims from API"));
        logSkipped(logger, result, QStringLiteral("Health"));
        logger.info(QStringLiteral("Converted ") + count(result.records.size()) + QStringLiteral(" closed Health claims"));
        // Whether this answer was kept or not, the cache snapshot below is taken from whatever
        // state is shown now.
        publishRead(read.at(), {.closedHealthClaims = std::move(result.records)});
        const auto *loaded = std::get_if<ClaimsLoaded>(&state());
        // With no loaded state showing, for example after an error, nothing is cached.
        if (!loaded)
            co_return;
        // The snapshot is taken inside the first try, and the cache is written in a second one, so
        // a cache failure only logs and never reaches fail().
        snapshot = snapshotOf(*loaded);
    } catch (...) {
        if (self && !overtaken(read.at(), {healthClosed}))
            fail(by, std::current_exception(), QStringLiteral("Failed to load closed Health claims"));
        co_return;
    }
    try {
        co_await cache->cacheClaims(std::move(snapshot));
    } catch (const std::exception &e) {
        logCacheFailure(logger, e);
    }
}

QCoro::Task<> ClaimsCubit::loadClosedODClaims() { return readClosedODClaims(ReadBy::screen); }

QCoro::Task<> ClaimsCubit::readClosedODClaims(ReadBy by)
{
    QPointer<ClaimsCubit> self(this);
    const Logger &logger = m_logger;
    const auto cache = m_cache;
    logger.info(QStringLiteral("Loading closed OD claims"));
    beginLoad(by);
    const Read read = beginRead();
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
        // Set before publishing, so a dropped answer still counts as read for the cache's written
        // flags.
        m_held.closedMotor = true;
        publishRead(read.at(), {.closedMotorClaims = std::move(result.records)});
        const auto *loaded = std::get_if<ClaimsLoaded>(&state());
        if (!loaded)
            co_return;
        snapshot = snapshotOf(*loaded);
    } catch (...) {
        if (self && !overtaken(read.at(), {motorClosed}))
            fail(by, std::current_exception(), QStringLiteral("Failed to load closed OD claims"));
        co_return;
    }
    try {
        co_await cache->cacheClaims(std::move(snapshot));
    } catch (const std::exception &e) {
        logCacheFailure(logger, e);
    }
}

QCoro::Task<> ClaimsCubit::loadClosedMACTClaims() { return readClosedMACTClaims(ReadBy::screen); }

QCoro::Task<> ClaimsCubit::readClosedMACTClaims(ReadBy by)
{
    QPointer<ClaimsCubit> self(this);
    const Logger &logger = m_logger;
    const auto cache = m_cache;
    logger.info(QStringLiteral("Loading closed MACT claims"));
    beginLoad(by);
    const Read read = beginRead();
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
        // Marks the closed TPP list for the cache snapshot's written flags, even when publishRead
        // drops this answer.
        m_held.closedTPP = true;
        publishRead(read.at(), {.closedTPPClaims = std::move(result.records)});
        const auto *loaded = std::get_if<ClaimsLoaded>(&state());
        if (!loaded)
            co_return;
        snapshot = snapshotOf(*loaded);
    } catch (...) {
        if (self && !overtaken(read.at(), {tppClosed}))
            fail(by, std::current_exception(), QStringLiteral("Failed to load closed MACT claims"));
        co_return;
    }
    try {
        co_await cache->cacheClaims(std::move(snapshot));
    } catch (const std::exception &e) {
        logCacheFailure(logger, e);
    }
}

// Shows Loading at once, even over shown lists, unlike the per-list reads. One read tick covers
// all three requests.
QCoro::Task<> ClaimsCubit::loadAllClaims()
{
    QPointer<ClaimsCubit> self(this);
    const Logger &logger = m_logger;
    const auto mongo = m_mongo;
    const auto cache = m_cache;
    logger.info(QStringLiteral("Loading all claims"));
    emitState(ClaimsLoading{});
    const Read read = beginRead();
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
    // Only the open lists are read; the closed ones are emptied, not read.
    const auto all = {tppOpen, motorOpen, healthOpen};
    if (failure) {
        if (!overtaken(read.at(), all))
            fail(ReadBy::screen, failure, QStringLiteral("Failed to load all claims"));
        co_return;
    }
    ClaimsLoaded::Changes changes;
    try {
        // Thousands of records are converted on a worker.
        changes.tppClaims = co_await readOffThread(&toTPPClaims, std::move(mact));
        changes.motorClaims = co_await readOffThread(&toMotorClaims, std::move(od));
        changes.healthClaims = std::move(health);
    } catch (...) {
        if (self)
            fail(ReadBy::screen, std::current_exception(), QStringLiteral("Failed to load all claims"));
        co_return;
    }
    if (!self)
        co_return;
    const QString counts = QStringLiteral("Loaded all claims: %1 TPP, %2 Motor, %3 Health")
                               .arg(changes.tppClaims->size())
                               .arg(changes.motorClaims->size())
                               .arg(changes.healthClaims->size());
    // The whole state is known: fresh open lists, the closed ones emptied.
    changes.closedTPPClaims.emplace();
    changes.closedMotorClaims.emplace();
    changes.closedHealthClaims.emplace();
    // The optional is tested for a value, not for the bool inside it: a kept answer goes on
    // whether or not a loaded state was showing. The three closed lists are emptied, not read.
    if (!publishRead(read.at(), std::move(changes), {tppClosed, motorClosed, healthClosed}))
        co_return;
    // The two TPP and two Motor lists are now known, the closed ones as empty, so all four are
    // marked for the cache.
    m_held = {.tpp = true, .motor = true, .closedTPP = true, .closedMotor = true};
    logger.info(counts);
    // A failed cache write never hides the claims: the cache is only a copy.
    ClaimsCacheData snapshot = snapshotOf(std::get<ClaimsLoaded>(state()));
    // The snapshot's time is the publish time from the state, not the slightly later time
    // snapshotOf took.
    snapshot.lastUpdated = std::get<ClaimsLoaded>(state()).lastUpdated;
    try {
        co_await cache->cacheClaims(std::move(snapshot));
    } catch (const std::exception &e) {
        logCacheFailure(logger, e);
    }
}

namespace {
// The first record of one of the loaded lists with exactly this number.
template <typename Record>
std::optional<Record> findByNumber(const ClaimsState &state, QList<Record> ClaimsLoaded::*list, const QString &claimNo)
{
    // Only a loaded state is searched; while loading or after an error nothing is found, even
    // though m_lists still holds claims.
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

namespace {
// The published lists to patch and the writes to patch them with; what came
// of it. Made on a worker for big lists: the lists are read through const
// access only, and a list is copied only where it changes.
template <typename Taken>
struct PatchJob {
    // A full copy of the published lists; QList's implicit sharing makes the copy cheap, and no
    // list is detached until a write changes it.
    ClaimsLoaded lists;
    // Copies of every write still missing from some list, in the order they were taken.
    std::vector<Taken> writes;
    std::set<int> slots;
};

struct Patched {
    // Holds only the lists that some write actually changed.
    ClaimsLoaded::Changes changes;
    // Every slot the job covered, changed or not, so finish can mark the writes as held there.
    std::set<int> slots;
};

// For each slot, the writes still unpatched there are applied in the order they were taken, so a
// later write of the same claim wins.
template <typename Taken>
Patched patchOf(const PatchJob<Taken> &job)
{
    Patched patched;
    patched.slots = job.slots;
    for (const int slot : job.slots) {
        visitSlot(slot, [&](auto list, auto change, bool closedList) {
            auto next = job.lists.*list;
            bool changed = false;
            for (const Taken &taken : job.writes) {
                if (taken.unpatched.count(slot))
                    changed = applyWrite(next, closedList, taken) || changed;
            }
            if (changed)
                patched.changes.*change = std::move(next);
        });
    }
    return patched;
}
} // namespace

// Records a page's write of a claim under a new tick. A written record may sit in either of its
// line's lists, so both are marked unpatched; a close touches only the open list and a reopen only
// the closed one. A stale write or an unknown move patches nothing. The write is patched into the
// shown lists before claimWritten is emitted.
template <typename Record>
void ClaimsCubit::take(const Record &claim, ClaimWriteEffect effect)
{
    using Lists = LineLists<Record>;
    Taken taken;
    taken.at = ++m_ticks;
    taken.line = Lists::line;
    taken.claimNo = claim.claim_no;
    taken.effect = effect;
    switch (effect) {
    case ClaimWriteEffect::record:
        taken.record = claim;
        taken.unpatched = {Lists::open, Lists::closed};
        break;
    case ClaimWriteEffect::closed: taken.unpatched = {Lists::open}; break;
    case ClaimWriteEffect::reopened: taken.unpatched = {Lists::closed}; break;
    case ClaimWriteEffect::stale:
    case ClaimWriteEffect::unknownMove: break;
    }
    // Remembers the tick and effect of the latest write per claim, which startFrom asks for
    // through lastWriteOf.
    m_written[{Lists::line, claim.claim_no}] = {taken.at, effect};
    keepWrittenBounded();
    m_taken.push_back(std::move(taken));
    patchLists();
    forget();
    // Emitted after the lists are patched, or after a large patch has been handed to a worker.
    Q_EMIT claimWritten(Lists::line, claim.claim_no);
    if (effect == ClaimWriteEffect::unknownMove)
        readLineAgain<Record>();
}

template <typename Record>
void ClaimsCubit::readLineAgain()
{
    using Lists = LineLists<Record>;
    // Read as soon after the write as a page reads its claim again: a read
    // at once may find the backend not yet settled. The timer is the
    // store's, so nothing is left waiting once the store has gone.
    QTimer::singleShot(Clock::interval(CurrentClaim<Record>::kSettleBefore), Qt::PreciseTimer, this, [this] {
        // The store owns these reads: they go on whoever asked for them, and
        // a failure tells no list.
        QCoro::connect(readList(Lists::open, ReadBy::store), this, [] {});
        // Both of the line's lists are read again, since the write may have moved the claim either
        // way.
        QCoro::connect(readList(Lists::closed, ReadBy::store), this, [] {});
    });
}

// Maps a slot to its read; any slot outside 0 to 4 reads the closed Health list.
QCoro::Task<> ClaimsCubit::readList(int slot, ReadBy by)
{
    switch (slot) {
    case tppOpen: return readTPPClaims(by);
    case motorOpen: return readMotorClaims(by);
    case healthOpen: return readHealthClaims(by);
    case tppClosed: return readClosedMACTClaims(by);
    case motorClosed: return readClosedODClaims(by);
    default: return readClosedHealthClaims(by);
    }
}

namespace {
// A hook shared by every store, run on the worker just before a large patch; it is empty unless a
// test sets it.
std::function<void()> &patchGate()
{
    static std::function<void()> gate;
    return gate;
}
} // namespace

void ClaimsCubit::setPatchGateForTesting(std::function<void()> gate) { patchGate() = std::move(gate); }

// Drops the oldest writes by tick until at most kWrittenKept remain. m_writtenLetGo keeps the
// newest tick that has been dropped. Each drop scans the whole map.
void ClaimsCubit::keepWrittenBounded()
{
    while (m_written.size() > kWrittenKept) {
        const auto oldest = std::min_element(m_written.begin(), m_written.end(), [](const auto &a, const auto &b) {
            return a.second.first < b.second.first;
        });
        m_writtenLetGo = std::max(m_writtenLetGo, oldest->second.first);
        m_written.erase(oldest);
    }
}

// A claim missing from the map after any drop might have been among those dropped. Its answer is
// then the let-go tick marked stale: a claim dropped at tick 40 gives (40, stale). With nothing
// dropped, it gives none.
std::optional<std::pair<quint64, ClaimWriteEffect>> ClaimsCubit::lastWriteOf(ClaimTypes line,
                                                                               const QString &claimNo) const
{
    const auto written = m_written.find({line, claimNo});
    if (written != m_written.end())
        return written->second;
    if (m_writtenLetGo > 0)
        return std::pair(m_writtenLetGo, ClaimWriteEffect::stale);
    return std::nullopt;
}

// Only one patch runs on a worker at a time. A call made while one runs returns at once, and the
// worker's callback calls patchLists again for any writes taken in the meantime.
void ClaimsCubit::patchLists()
{
    if (m_patching)
        return;
    PatchJob<Taken> job;
    for (const Taken &taken : m_taken) {
        if (taken.unpatched.empty())
            continue;
        job.writes.push_back(taken);
        job.slots.insert(taken.unpatched.begin(), taken.unpatched.end());
    }
    if (job.writes.empty())
        return;
    const auto *loaded = std::get_if<ClaimsLoaded>(&state());
    // Patches the shown lists, or m_lists when no loaded state is showing.
    job.lists = loaded ? *loaded : m_lists;
    bool big = false;
    for (const int slot : job.slots)
        big = big || visitSlot(slot, [&](auto list, auto, bool) { return (job.lists.*list).size() >= kPatchOffThreadFrom; });
    // The list versions and write ticks captured here let finish spot lists replaced during the
    // patch and know which writes this job covered.
    const std::array<quint64, kSlots> versions = m_listVersion;
    const std::vector<quint64> writes = [&job] {
        std::vector<quint64> at;
        for (const Taken &taken : job.writes)
            at.push_back(taken.at);
        return at;
    }();
    auto finish = [this, versions, writes](Patched patched) {
        ClaimsLoaded::Changes changes;
        bool changed = false;
        for (const int slot : patched.slots) {
            // A newer list came meanwhile and took the writes in itself.
            if (m_listVersion[slot] != versions[slot])
                continue;
            // A write leaves this slot's unpatched set even when the patch did not change the
            // list, for example when the claim is not in it.
            for (Taken &taken : m_taken) {
                if (std::find(writes.begin(), writes.end(), taken.at) != writes.end())
                    taken.unpatched.erase(slot);
            }
            visitSlot(slot, [&](auto, auto change, bool) {
                if (!(patched.changes.*change))
                    return;
                changes.*change = std::move(patched.changes.*change);
                ++m_listVersion[slot];
                changed = true;
            });
        }
        if (changed) {
            m_logger.info(QStringLiteral("Took a written claim into the store"));
            // With no loaded state showing, only m_lists takes the patch, and it is shown with the
            // next load.
            if (std::holds_alternative<ClaimsLoaded>(state())) {
                publishLoaded(std::move(changes));
            } else {
                // Shown with the lists once claims load again.
                ClaimsLoaded next = m_lists.copyWith(std::move(changes), m_lists.lastUpdated);
                releaseOffThread(std::exchange(m_lists, std::move(next)));
            }
        }
        // Writes now held by every list, and older than any read still out, can go.
        forget();
    };
    // Small lists are patched at once on the GUI thread, so claimWritten follows a list that
    // already holds the write.
    if (!big) {
        finish(patchOf(job));
        return;
    }
    m_patching = true;
    QPointer<ClaimsCubit> self(this);
    // The gate is copied when the job is made, so changing it later does not affect a patch
    // already running.
    auto patch = [gate = patchGate()](PatchJob<Taken> held) {
        if (gate)
            gate();
        return patchOf(held);
    };
    readOffThread(
        this, std::move(patch), std::move(job),
        [self, finish = std::move(finish), writes](std::optional<Patched> patched, const QString &failure) mutable {
            // The store may have gone while the worker ran; then the result is dropped.
            if (!self)
                return;
            self->m_patching = false;
            if (patched) {
                finish(std::move(*patched));
                // Writes taken meanwhile.
                self->patchLists();
                return;
            }
            self->m_logger.warning(QStringLiteral("Could not take a written claim into the store: ") + failure);
            // Not again at once: the same writes would fail the same way, in
            // a loop. They stay unpatched (pages still start from them) and
            // are tried again with the next write taken; a list read
            // meanwhile takes them in itself.
            const bool takenMeanwhile = std::any_of(self->m_taken.begin(), self->m_taken.end(), [&](const Taken &taken) {
                return !taken.unpatched.empty() && std::find(writes.begin(), writes.end(), taken.at) == writes.end();
            });
            if (takenMeanwhile)
                self->patchLists();
        });
}

// Gives the record from the store's list only when that list was read after the row's own read;
// otherwise it gives none. m_lists is searched because it mirrors both published lists and patches
// made while nothing was shown.
template <typename Record>
std::optional<Record> ClaimsCubit::claimReadSince(const QString &claimNo, bool closedList, RowRead since) const
{
    using Lists = LineLists<Record>;
    const int slot = closedList ? Lists::closed : Lists::open;
    // A list emptied by a whole load holds no read of its own.
    const quint64 readAt = m_listEmptied[slot] ? 0 : m_listReadAt[slot];
    if (readAt <= since.at)
        return std::nullopt;
    return visitSlot(slot, [&](auto list, auto, bool) -> std::optional<Record> {
        // The visitor is compiled for every slot, so lists of another record type must compile to
        // an empty answer.
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(m_lists.*list)>, QList<Record>>) {
            for (const Record &record : m_lists.*list) {
                if (record.claim_no == claimNo)
                    return record;
            }
        }
        return std::nullopt;
    });
}

template std::optional<HealthClaim> ClaimsCubit::claimReadSince(const QString &, bool, RowRead) const;
template std::optional<MotorClaim> ClaimsCubit::claimReadSince(const QString &, bool, RowRead) const;
template std::optional<TPPClaim> ClaimsCubit::claimReadSince(const QString &, bool, RowRead) const;

// A read of one of the line's lists that the store owns, so a failure only logs.
template <typename Record>
QCoro::Task<> ClaimsCubit::readListItself(bool closedList)
{
    using Lists = LineLists<Record>;
    return readList(closedList ? Lists::closed : Lists::open, ReadBy::store);
}

template QCoro::Task<> ClaimsCubit::readListItself<HealthClaim>(bool);
template QCoro::Task<> ClaimsCubit::readListItself<MotorClaim>(bool);
template QCoro::Task<> ClaimsCubit::readListItself<TPPClaim>(bool);

// Picks the copy a claim page opens with and whether it must read the claim again first. The base
// is the store's listed record, or the newest taken write not yet in that list. Then the row's
// read tick is set against the list's read tick and the claim's last write.
template <typename Record>
StartingCopy<Record> ClaimsCubit::startFrom(const Record &opened, bool closedPage, RowRead read) const
{
    using Lists = LineLists<Record>;
    const int slot = closedPage ? Lists::closed : Lists::open;
    // Starts from the row the page was opened with, with no read first.
    StartingCopy<Record> start{opened, false};
    std::optional<Record> listed = visitSlot(slot, [&](auto list, auto, bool) -> std::optional<Record> {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(std::declval<ClaimsLoaded>().*list)>, QList<Record>>) {
            const auto *loaded = std::get_if<ClaimsLoaded>(&state());
            const QList<Record> &records = (loaded ? *loaded : m_lists).*list;
            for (const Record &record : records) {
                if (record.claim_no == opened.claim_no)
                    return record;
            }
        }
        return std::nullopt;
    });
    // A written record not yet in the list is newer than the list.
    for (auto taken = m_taken.rbegin(); taken != m_taken.rend(); ++taken) {
        // Searching from the newest write means the last unpatched record of this claim wins over
        // the listed one.
        if (taken->line == Lists::line && taken->claimNo == opened.claim_no && taken->unpatched.count(slot)
            && taken->effect == ClaimWriteEffect::record) {
            listed = std::get<Record>(taken->record);
            break;
        }
    }
    const auto written = lastWriteOf(Lists::line, opened.claim_no);
    // A row read at tick 0 carries no known read, so only the store's list and writes decide.
    if (read.at > 0) {
        // A list emptied by a whole load holds no read of its own.
        const quint64 listReadAt = m_listEmptied[slot] ? 0 : m_listReadAt[slot];
        const bool writtenSince = written && written->first > read.at;
        // The row's read is the newest: nothing the store holds is newer.
        if (read.at > listReadAt && !writtenSince)
            return start;
        // A newer list of the store no longer holds the claim here.
        if (read.at < listReadAt && !listed && !writtenSince) {
            start.readFirst = true;
            return start;
        }
    }
    if (listed)
        start.claim = *listed;
    if (!written)
        return start;
    const auto [at, effect] = *written;
    // A list that is not loaded or does not hold the claim leaves the page with the row, which may
    // predate the write; it is read again first.
    if (!listed) {
        // The row comes from a list the store does not hold, and may have
        // been read before this session's last write of the claim.
        start.readFirst = true;
        return start;
    }
    // The store's list was read before the write and cannot tell what it did.
    const bool readSince = m_listReadAt[slot] > at;
    const bool movedAway = (effect == ClaimWriteEffect::closed && !closedPage)
        || (effect == ClaimWriteEffect::reopened && closedPage);
    // For example, a claim closed at tick 12 and opened from the open page, whose list was read at
    // 10, moved away with no read since, so the page reads first. A plain record write with the
    // list holding it starts from the list without a read.
    start.readFirst = !readSince
        && (effect == ClaimWriteEffect::stale || effect == ClaimWriteEffect::unknownMove || movedAway);
    return start;
}

// The public overloads pick the line's template, so callers name no record type.
StartingCopy<HealthClaim> ClaimsCubit::startingCopy(const HealthClaim &opened, bool closedPage, RowRead read) const
{
    return startFrom(opened, closedPage, read);
}

StartingCopy<MotorClaim> ClaimsCubit::startingCopy(const MotorClaim &opened, bool closedPage, RowRead read) const
{
    return startFrom(opened, closedPage, read);
}

StartingCopy<TPPClaim> ClaimsCubit::startingCopy(const TPPClaim &opened, bool closedPage, RowRead read) const
{
    return startFrom(opened, closedPage, read);
}

void ClaimsCubit::takeWrite(const HealthClaim &claim, ClaimWriteEffect effect) { take(claim, effect); }

void ClaimsCubit::takeWrite(const MotorClaim &claim, ClaimWriteEffect effect) { take(claim, effect); }

void ClaimsCubit::takeWrite(const TPPClaim &claim, ClaimWriteEffect effect) { take(claim, effect); }

// A replaced claim is taken as a plain record write, with no move between lists.
void ClaimsCubit::replaceClaim(const HealthClaim &claim) { take(claim, ClaimWriteEffect::record); }

void ClaimsCubit::replaceClaim(const MotorClaim &claim) { take(claim, ClaimWriteEffect::record); }

void ClaimsCubit::replaceClaim(const TPPClaim &claim) { take(claim, ClaimWriteEffect::record); }
