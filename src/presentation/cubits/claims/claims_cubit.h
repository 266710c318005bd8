#pragma once

#include "core/exceptions/app_exception.h"
#include "presentation/cubits/claims/claim_copies.h"
#include "presentation/cubits/claims/claims_state.h"
#include "presentation/cubits/cubit.h"

#include "core/enums/claim_types.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <array>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <variant>

class CacheService;
class ClaimCopies;
class Logger;
class MongoService;
struct ClaimsCacheData;

// The claim store: publishes the open and closed claim lists of the three
// lines to every screen. It keeps no list of its own; every list lives in
// its current state. Open claims come from MongoService, closed ones from
// ClaimService (read here), and snapshots go to CacheService.
//
// Loaders never fail towards their caller; the outcome is the published
// state. A load merges its list into the state as it is when the load
// finishes, so overlapping loads never put back lists replaced meanwhile.
// Lists are published in the order their requests left: an answer to a
// request that left before the one behind a shown list is dropped, and a
// write taken after a load's requests left is kept over that load's list.
// A failed load publishes ClaimsError ("No internet connection" for a lost
// connection, the server's message for a refusal, what was wrong with an
// answer that is not a list), writes no cache and keeps the
// lists: the next ClaimsLoaded still holds them. A read the store starts by
// itself (a line read again after a close or reopen of unknown outcome) that
// fails is only logged: nobody asked for it, so the lists stay as they were
// and nothing is said on them. A later cache write leaves
// out every list this store has not loaded successfully, so the cache keeps
// its last good copy of a list whose load failed.
class ClaimsCubit : public Cubit<ClaimsState> {
    Q_OBJECT
public:
    ClaimsCubit(std::shared_ptr<CacheService> cacheService, const Logger &logger,
                std::shared_ptr<MongoService> mongoService, QObject *parent = nullptr);
    ~ClaimsCubit() override;

    // What the application root builds: new services and the shared logger.
    static std::unique_ptr<ClaimsCubit> createForRoot();

    QCoro::Task<> loadHealthClaims();
    QCoro::Task<> loadMotorClaims();
    QCoro::Task<> loadTPPClaims();
    QCoro::Task<> loadClosedHealthClaims();
    QCoro::Task<> loadClosedODClaims();
    QCoro::Task<> loadClosedMACTClaims();
    // The three open lists at once and the closed lists emptied; completes
    // after its last publication (detail screens wait for it).
    QCoro::Task<> loadAllClaims();

    // The first open record with exactly this claim number; nothing unless
    // claims are loaded. Closed lists are never searched.
    std::optional<HealthClaim> getHealthClaimById(const QString &claimNo) const;
    std::optional<MotorClaim> getMotorClaimById(const QString &claimNo) const;
    std::optional<TPPClaim> getTPPClaimById(const QString &claimNo) const;
    // The same in the closed lists, for the closed claim pages.
    std::optional<HealthClaim> getClosedHealthClaimById(const QString &claimNo) const;
    std::optional<MotorClaim> getClosedMotorClaimById(const QString &claimNo) const;
    std::optional<TPPClaim> getClosedTPPClaimById(const QString &claimNo) const;

    // A claim a page wrote, in place of the record with its number in the
    // line's open list, else in its closed list; nothing when neither holds
    // it. Small lists are patched at once; a big one is copied on a worker
    // and published when ready.
    void replaceClaim(const HealthClaim &claim);
    void replaceClaim(const MotorClaim &claim);
    void replaceClaim(const TPPClaim &claim);
    // A write of `claim` taken into the store: its effect reaches every list
    // published now and every list read before it that is still to come.
    void takeWrite(const HealthClaim &claim, ClaimWriteEffect effect);
    void takeWrite(const MotorClaim &claim, ClaimWriteEffect effect);
    void takeWrite(const TPPClaim &claim, ClaimWriteEffect effect);

    // Where a page opened from `opened` (a row of any list) starts: from the
    // newest read of the claim, or read again first. A row of a read the
    // store does not hold carries when that read left (`read`): it is the
    // newest when it left after the store's list of the page's kind and after
    // this session's last write of the claim; a newer store list that does
    // not hold the claim has it read again first.
    StartingCopy<HealthClaim> startingCopy(const HealthClaim &opened, bool closedPage, RowRead read = {}) const;
    StartingCopy<MotorClaim> startingCopy(const MotorClaim &opened, bool closedPage, RowRead read = {}) const;
    StartingCopy<TPPClaim> startingCopy(const TPPClaim &opened, bool closedPage, RowRead read = {}) const;

    // A read of claims the store does not hold (the Team screen's grids)
    // leaves now: its place in the store's one order of reads and writes,
    // which the rows it brings carry.
    RowRead readLeaves() { return RowRead{++m_ticks}; }
    // The record with this number in the open (or closed) list of its line
    // as last published, kept while another load is out and after one
    // failed; nothing unless that list came from a read that left after
    // `since` (readLeaves() taken just before a read starts). A page's
    // reread judges from what its own read brought, not from what another
    // read that started or failed meanwhile shows.
    template <typename Record>
    std::optional<Record> claimReadSince(const QString &claimNo, bool closedList, RowRead since) const;
    // Reads the open (or closed) list of `Record`'s line for the store
    // itself, which nobody asked for (a copy no page shows any more is read
    // again): no list shows it loading, and a failure is only logged, the
    // lists kept as they were.
    template <typename Record>
    QCoro::Task<> readListItself(bool closedList);

    // Lists at or above this size are patched on a worker.
    static constexpr qsizetype kPatchOffThreadFrom = 2000;
    // Runs on the worker before each patch of a big list, so a test can
    // make one fail.
    static void setPatchGateForTesting(std::function<void()> gate);
    // How many claims' last writes are known one by one; past it the
    // oldest are let go (see lastWriteOf).
    static constexpr std::size_t kWrittenKept = 4096;
    std::size_t writtenKnown() const { return m_written.size(); }

    // The current copies of the claims that pages edit, kept beside the
    // lists, so that a write's result reaches them after its page has gone.
    ClaimCopies &copies() const { return *m_copies; }

    // Any caught error as an AppException: an AppException unchanged; by
    // the failure's kind, a missed deadline a NetworkException "The server
    // did not answer in time", a lost connection one "No internet
    // connection", an answer that cannot be read a DataException; anything
    // else an UnknownException. Only an error raised outside our code (it
    // carries no kind) is known by its words ("TimeoutException",
    // "SocketException", "FormatException", "JSON"). The error's text is wrapped.
    static AppException mapToAppException(const std::exception_ptr &error);

Q_SIGNALS:
    // A page's write of this claim was taken: lists held outside the store
    // (the Team screen's) read it again.
    void claimWritten(ClaimTypes line, const QString &claimNo);

private:
    using AnyClaim = std::variant<std::monostate, HealthClaim, MotorClaim, TPPClaim>;
    // Who started a read: a screen (its loading and its failure are
    // published) or the store itself (neither is).
    enum class ReadBy { screen, store };
    // The six lists, in the order of ClaimsLoaded's fields.
    enum Slot { tppOpen, motorOpen, healthOpen, tppClosed, motorClosed, healthClosed, kSlots };
    // A write taken while a list it touches may not show it yet.
    struct Taken {
        quint64 at = 0;
        ClaimTypes line = ClaimTypes::health;
        QString claimNo;
        ClaimWriteEffect effect = ClaimWriteEffect::record;
        AnyClaim record;
        // The published lists not yet patched with it.
        std::set<int> unpatched;
    };
    // A request set that left at `at`; ends its count when it goes.
    class Read;

    Read beginRead();
    // Publishes what a read that left at `leftAt` brought: each list only
    // when no later read's list is shown, with the writes taken after it
    // applied. The `emptied` lists are no read: each is emptied only when
    // it was shown before the read left, and a read of it out meanwhile
    // still shows when it comes. Nothing when nothing was left to publish,
    // else whether claims were loaded before.
    std::optional<bool> publishRead(quint64 leftAt, ClaimsLoaded::Changes changes, std::set<int> emptied = {});
    // Whether an error of a read that left at `leftAt` for these lists is
    // older than every list shown of them (and so not worth telling).
    bool overtaken(quint64 leftAt, std::initializer_list<Slot> slots) const;
    template <typename Record>
    void take(const Record &claim, ClaimWriteEffect effect);
    template <typename Record>
    StartingCopy<Record> startFrom(const Record &opened, bool closedPage, RowRead read) const;
    // Reads the open and the closed list of the record's line again, after
    // the settle wait of a page's reread.
    template <typename Record>
    void readLineAgain();
    // The loaders, for a screen or for the store.
    QCoro::Task<> readHealthClaims(ReadBy by);
    QCoro::Task<> readMotorClaims(ReadBy by);
    QCoro::Task<> readTPPClaims(ReadBy by);
    QCoro::Task<> readClosedHealthClaims(ReadBy by);
    QCoro::Task<> readClosedODClaims(ReadBy by);
    QCoro::Task<> readClosedMACTClaims(ReadBy by);
    // The loader of one of the six lists.
    QCoro::Task<> readList(int slot, ReadBy by);
    // Patches the published lists with the writes not yet in them.
    void patchLists();
    // The last write of a claim this session. Once a claim's entry has been
    // let go for room, it counts as written at the newest write let go,
    // with an outcome not known: a page then reads it first unless the
    // list it comes from was read since.
    std::optional<std::pair<quint64, ClaimWriteEffect>> lastWriteOf(ClaimTypes line, const QString &claimNo) const;
    void keepWrittenBounded();
    void forget();

    // Publishes ClaimsLoading for a screen's read unless claims are loaded.
    void beginLoad(ReadBy by);
    // Publishes the current state with `changes` applied when it is a
    // ClaimsLoaded, else a fresh one holding only them. True for a merge.
    bool publishLoaded(ClaimsLoaded::Changes changes);
    // Publishes a screen's failed read; a failed read of the store's own is
    // only logged.
    void fail(ReadBy by, const std::exception_ptr &error, const QString &what);
    // The cached lists of `state`; a list not held from a good load is left
    // out, so the cache keeps its last good copy of it.
    ClaimsCacheData snapshotOf(const ClaimsLoaded &state) const;

    std::shared_ptr<CacheService> m_cache;
    const Logger &m_logger;
    std::shared_ptr<MongoService> m_mongo;
    // The lists last published, kept through an error state.
    ClaimsLoaded m_lists;
    // Which cached lists m_lists holds from a load that succeeded.
    struct HeldLists {
        bool tpp = false;
        bool motor = false;
        bool closedTPP = false;
        bool closedMotor = false;
    } m_held;
    std::unique_ptr<ClaimCopies> m_copies;

    // Ticks once for each read that leaves and each write taken.
    quint64 m_ticks = 0;
    // When the requests of the reads still out left.
    std::multiset<quint64> m_readsOut;
    // When the requests behind each shown list left, and how often it changed.
    std::array<quint64, kSlots> m_listReadAt{};
    std::array<quint64, kSlots> m_listVersion{};
    // The tick at which each list was last shown from a read, and whether a
    // whole load has emptied it since (it then holds no read of its own).
    std::array<quint64, kSlots> m_listShownAt{};
    std::array<bool, kSlots> m_listEmptied{};
    std::deque<Taken> m_taken;
    // The last write of each claim this session, by line and number.
    std::map<std::pair<ClaimTypes, QString>, std::pair<quint64, ClaimWriteEffect>> m_written;
    // The newest write whose entry was let go (0: none).
    quint64 m_writtenLetGo = 0;
    bool m_patching = false;
};
