#pragma once

#include "core/exceptions/app_exception.h"
#include "presentation/cubits/claims/claims_state.h"
#include "presentation/cubits/cubit.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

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
// A failed load publishes ClaimsError ("No internet connection" for a lost
// connection, the server's message for a refusal, what was wrong with an
// answer that is not a list), writes no cache and keeps the
// lists: the next ClaimsLoaded still holds them. A later cache write leaves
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
    // it. Published at once while claims are loaded.
    void replaceClaim(const HealthClaim &claim);
    void replaceClaim(const MotorClaim &claim);
    void replaceClaim(const TPPClaim &claim);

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

private:
    // Publishes ClaimsLoading unless claims are loaded.
    void beginLoad();
    // Publishes the current state with `changes` applied when it is a
    // ClaimsLoaded, else a fresh one holding only them. True for a merge.
    bool publishLoaded(ClaimsLoaded::Changes changes);
    void fail(const std::exception_ptr &error, const QString &what);
    // The cached lists of `state`; a list not held from a good load is left
    // out, so the cache keeps its last good copy of it.
    ClaimsCacheData snapshotOf(const ClaimsLoaded &state) const;
    template <typename Record>
    void replaceIn(const Record &claim, QList<Record> ClaimsLoaded::*open,
                   std::optional<QList<Record>> ClaimsLoaded::Changes::*openChange, QList<Record> ClaimsLoaded::*closed,
                   std::optional<QList<Record>> ClaimsLoaded::Changes::*closedChange);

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
};
