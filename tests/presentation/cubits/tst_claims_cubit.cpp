/*
 * Drives ClaimsCubit against a FakeBackend that answers the six claim-list endpoints, and records
 * each published state to check how open and closed lists load, merge, fail and reach the cache.
 * Before each test, init installs a fresh backend, a logged-in session, a clock that moves one
 * second per reading, and an empty-array answer on every list endpoint. After each test, cleanup
 * checks that the bearer token never reached the captured log. The ListKey helpers map one key to
 * its state list, its endpoint and its loader, so a single data row can cover any of the six
 * lists. Further tests cover the order of overlapping reads and page writes, the copies of a claim
 * that pages share, the closed-claim JSON readers, exception mapping and ClaimFormCubit's
 * investigator list.
 */
#include "core/constants/app_constants.h"
#include "core/exceptions/text_exception.h"
#include "data/models/auth.h"
#include "data/services/auth_service.h"
#include "data/services/cache_service.h"
#include "data/services/mongo_service.h"
#include "platform/clock.h"
#include "platform/env_file.h"
#include "platform/preferences.h"
#include "presentation/cubits/claims/claim_copies.h"
#include "presentation/cubits/claims/claim_line_rules.h"
#include "presentation/cubits/claims/claim_form_cubit.h"
#include "presentation/cubits/claims/claims_cubit.h"
#include "data/models/closed_claim_readers.h"
#include "support/await.h"
#include "support/claim_numbers.h"
#include "support/fake_backend.h"
#include "support/log_capture.h"
#include "support/refusing_port.h"
#include "support/test_session.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QThreadPool>
#include <QStandardPaths>
#include <qcoro/qcorotimer.h>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <functional>
#include <stdexcept>

// Registers ClaimWriteEffect with QMetaType so writeTakenWhileAReadIsOutIsKept_data can use it as
// a QTest data column.
Q_DECLARE_METATYPE(ClaimWriteEffect)

namespace {
// Bearer token for the test session. Requests must carry it in their Authorization header, and
// cleanup fails a test if its text appears anywhere in the captured log.
const QString kToken = QStringLiteral("tok-SECRET-claims");

// Endpoint paths the fake backend answers. pathOf pairs them with the lists like this: the TPP
// lists use the MACT paths and the Motor lists use the OD paths.
const QString kOpenHealth = QStringLiteral("/api/fetch-open-health");
const QString kOpenOD = QStringLiteral("/api/fetch-open-od");
const QString kOpenMACT = QStringLiteral("/api/fetch-open-mact");
const QString kClosedHealth = QStringLiteral("/api/fetch-close-health");
const QString kClosedOD = QStringLiteral("/api/fetch-close-od");
const QString kClosedMACT = QStringLiteral("/api/fetch-close-mact");

// A body of claim objects holding only their claim numbers (and a company, to
// tell records with the same number apart).
QByteArray claimsBody(const QStringList &numbers, const QString &company = QStringLiteral("Acko GIC"))
{
    Json list = Json::array();
    for (const QString &number : numbers)
        list.push_back({{"_id", toUtf8(number)}, {"claim_no", toUtf8(number)}, {"company", toUtf8(company)}});
    // Serialized as a bare JSON array. loadAllRefreshesOpenListsAndEmptiesClosed sends a {success,
    // data} wrapper instead, to check that both forms are read.
    return dumpJson(list);
}

// Names the six lists a ClaimsLoaded holds: tpp, motor and health are open, and the closed ones
// mirror them. The helpers below switch over it, so a data row needs only the key.
enum class ListKey { tpp, motor, health, closedTPP, closedMotor, closedHealth };

// Returns the claim numbers of the chosen list in list order, so a comparison with a QStringList
// checks the order as well as the contents.
QStringList numbersIn(const ClaimsLoaded &state, ListKey key)
{
    switch (key) {
    case ListKey::tpp: return numbersOf(state.tppClaims);
    case ListKey::motor: return numbersOf(state.motorClaims);
    case ListKey::health: return numbersOf(state.healthClaims);
    case ListKey::closedTPP: return numbersOf(state.closedTPPClaims);
    case ListKey::closedMotor: return numbersOf(state.closedMotorClaims);
    case ListKey::closedHealth: return numbersOf(state.closedHealthClaims);
    }
    // Reached only by a value outside the six enumerators; an empty list then fails any comparison
    // with a filled one.
    return {};
}

// Where each list's elements live: equal for lists that are shared.
const void *dataOf(const ClaimsLoaded &state, ListKey key)
{
    // Comparing these pointers across two states shows whether a merge reused the other lists'
    // implicitly shared QList storage. Equal pointers mean the same buffer, not a copy.
    switch (key) {
    case ListKey::tpp: return state.tppClaims.constData();
    case ListKey::motor: return state.motorClaims.constData();
    case ListKey::health: return state.healthClaims.constData();
    case ListKey::closedTPP: return state.closedTPPClaims.constData();
    case ListKey::closedMotor: return state.closedMotorClaims.constData();
    case ListKey::closedHealth: return state.closedHealthClaims.constData();
    }
    return nullptr;
}

// Every ListKey once. It is used to give every endpoint a default answer in init and to check all
// lists in a state.
const QList<ListKey> kAllKeys = {ListKey::tpp,       ListKey::motor,       ListKey::health,
                                 ListKey::closedTPP, ListKey::closedMotor, ListKey::closedHealth};

// Maps each key to its loader. Closed TPP is loaded by loadClosedMACTClaims and closed Motor by
// loadClosedODClaims, which matches the paths pathOf returns.
QCoro::Task<> runLoader(ClaimsCubit &cubit, ListKey key)
{
    switch (key) {
    case ListKey::tpp: return cubit.loadTPPClaims();
    case ListKey::motor: return cubit.loadMotorClaims();
    case ListKey::health: return cubit.loadHealthClaims();
    case ListKey::closedTPP: return cubit.loadClosedMACTClaims();
    case ListKey::closedMotor: return cubit.loadClosedODClaims();
    case ListKey::closedHealth: return cubit.loadClosedHealthClaims();
    }
    // A Task has to be returned even for a value outside the enumerators, so the health loader is
    // used as the fallback.
    return cubit.loadHealthClaims();
}

// The endpoint each key's loader requests. Tests use it to put a canned or held answer on exactly
// the path a row's loader will hit.
QString pathOf(ListKey key)
{
    switch (key) {
    case ListKey::tpp: return kOpenMACT;
    case ListKey::motor: return kOpenOD;
    case ListKey::health: return kOpenHealth;
    case ListKey::closedTPP: return kClosedMACT;
    case ListKey::closedMotor: return kClosedOD;
    case ListKey::closedHealth: return kClosedHealth;
    }
    return {};
}

// Reduces a state to one word, so a whole published sequence compares as a QStringList. Anything
// that is not initial, loading or loaded reads as error.
QString kindOf(const ClaimsState &state)
{
    if (holds<ClaimsInitial>(state))
        return QStringLiteral("initial");
    if (holds<ClaimsLoading>(state))
        return QStringLiteral("loading");
    if (holds<ClaimsLoaded>(state))
        return QStringLiteral("loaded");
    return QStringLiteral("error");
}

// Keeps every published state.
struct Recorder {
    // Every state in publication order. A Recorder made after some loads sees only later states,
    // which several tests use to leave their setup loads out.
    QList<ClaimsState> states;
    // Context object handed to listen. Being a member, it is destroyed together with the Recorder
    // whose this the callback captures.
    QObject context;
    explicit Recorder(ClaimsCubit &cubit)
    {
        cubit.listen(&context, [this](const ClaimsState &state) { states.append(state); });
    }
    QStringList kinds() const
    {
        QStringList result;
        for (const ClaimsState &state : states)
            result << kindOf(state);
        return result;
    }
    // std::get throws std::bad_variant_access when the state at that index is not ClaimsLoaded, so
    // a wrong sequence cannot be read as lists.
    const ClaimsLoaded &loaded(int index) const { return std::get<ClaimsLoaded>(states.at(index)); }
    const ClaimsLoaded &lastLoaded() const { return std::get<ClaimsLoaded>(states.constLast()); }
};

// Cache that only records each snapshot it receives. With failing set, it still records the call
// and then throws a CacheException, which lets tests check that the cubit publishes its lists
// anyway and logs the failure.
class RecordingCache : public CacheService {
public:
    // Mutable because cacheClaims is a const override.
    mutable QList<ClaimsCacheData> calls;
    bool failing = false;

    QCoro::Task<> cacheClaims(ClaimsCacheData data) const override
    {
        calls.append(data);
        // The call is recorded before the throw, so a failed write still counts in calls.
        if (failing)
            throw CacheException(QStringLiteral("Failed to cache claims data: disk full"), QStringLiteral("disk full"));
        co_return;
    }
};

// Open claims that fail in a way the real service never does, to reach the
// store's error road.
class ThrowingMongo : public MongoService {
public:
    // Called after the sleep in getMactForms. Tests set it to throw the exception whose mapping
    // they check.
    std::function<void()> failure;

    QCoro::Task<QList<MACTClaim>> getMactForms() const override
    {
        // The sleep suspends the load, so a second load started right after it overlaps the first
        // before either one fails.
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        failure();
        co_return QList<MACTClaim>{};
    }
};
} // namespace

// QTest runs the private slots in declaration order. It calls init before and cleanup after each
// test, and uses each _data slot to supply rows to the slot of the same name.
class TestClaimsCubit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void singleLoaderFromScratchAndMerged_data();
    void singleLoaderFromScratchAndMerged();
    void twoLoadsFromInitialPublishOneLoading();
    void emptyAnswersPublishEmptyLists_data();
    void emptyAnswersPublishEmptyLists();
    void failedLoadKeepsListsAndCache_data();
    void failedLoadKeepsListsAndCache();
    void failedOpenThenClosedKeepsCachedOpenLists_data();
    void failedOpenThenClosedKeepsCachedOpenLists();
    void lateLoadMergesIntoNewestState();
    void lateLoadDoesNotRestoreListsReplacedByLoadAll();
    void olderAnswerNeverReplacesANewerList_data();
    void olderAnswerNeverReplacesANewerList();
    void writeTakenWhileAReadIsOutIsKept_data();
    void writeTakenWhileAReadIsOutIsKept();

    void loadAllRefreshesOpenListsAndEmptiesClosed();
    void closedReadOutDuringAWholeLoadStillShows_data();
    void closedReadOutDuringAWholeLoadStillShows();
    void rowOfAnOutsideReadStartsWhereItIsNewest_data();
    void rowOfAnOutsideReadStartsWhereItIsNewest();
    void moveOfUnknownOutcomeReadsBothListsOfItsLine_data();
    void moveOfUnknownOutcomeReadsBothListsOfItsLine();
    void failedRereadOfALineTellsNoList_data();
    void failedRereadOfALineTellsNoList();
    void cacheFailureNeverHidesClaims_data();
    void cacheFailureNeverHidesClaims();

    void closedReaders_data();
    void closedReaders();
    void closedReaderRows();
    void malformedClosedClaimIsSkipped();

    void errorsAreMappedAndEqualErrorsSkipped();
    void mapToAppException_data();
    void mapToAppException();

    void lookupsByClaimNumber();
    void writtenClaimTakesItsRecordsPlace();
    void failedPatchWaitsForTheNextWrite();
    void writtenRecordIsBoundedAndKeepsPagesSafe();
    void claimCopiesOutliveTheirPages();
    void writeEndedAtQuitIsNotReadAgain();
    void claimFormCubitOffersMiscellaneous();

private:
    // Builds a cubit on the test's RecordingCache and a real MongoService unless the test passes
    // its own. A null argument selects the default.
    std::unique_ptr<ClaimsCubit> makeCubit(std::shared_ptr<CacheService> cache = nullptr,
                                           std::shared_ptr<MongoService> mongo = nullptr);

    // Temporary directory kept for the whole run. It holds the test preferences and any real cache
    // files the tests write.
    QTemporaryDir m_dir;
    std::unique_ptr<FakeBackend> m_backend;
    // A port that refuses connections. Pointing the base URL at it produces the "refused" failure
    // row.
    RefusingPort m_refusing;
    std::unique_ptr<LogCapture> m_log;
    std::shared_ptr<RecordingCache> m_cache;
    // Seconds added to the fixed clock time. Each clock reading takes the current value and then
    // increments it.
    int m_tick = 0;
};

void TestClaimsCubit::initTestCase()
{
    // Points the preferences at the temporary directory once for the whole run.
    test_session::useTestPreferences(m_dir);
}

void TestClaimsCubit::init()
{
    // A fresh backend for each test, so canned answers, queued answers and recorded requests never
    // carry over from one test to the next.
    m_backend = std::make_unique<FakeBackend>();
    test_session::pointAt(*m_backend);
    Auth user;
    user.username = QStringLiteral("asha");
    user.role = QStringLiteral("admin");
    // Installs a logged-in admin session, so requests carry kToken as a bearer header. cleanup
    // clears it again.
    AuthService::instance().setSessionForTesting(user, kToken);
    // Every reading of the clock is a second later, so each load has its own time.
    m_tick = 0;
    // The lambda captures this, so cleanup must reset the clock before the next test installs its
    // own.
    Clock::setNowForTesting([this] { return QDateTime(QDate(2025, 3, 7), QTime(9, 0)).addSecs(m_tick++); });
    // Every list endpoint answers an empty array by default. A test overrides only the paths it
    // cares about, and any other loader it calls still succeeds with an empty list.
    for (ListKey key : kAllKeys)
        m_backend->onJson(QStringLiteral("GET"), pathOf(key), 200, "[]");
    // A new recording cache for each test, so calls starts empty and counts only this test's
    // snapshots.
    m_cache = std::make_shared<RecordingCache>();
    // Created last, so log output from setup stays out of the capture. Tests search it for failure
    // messages, and cleanup searches it for the token.
    m_log = std::make_unique<LogCapture>();
}

void TestClaimsCubit::cleanup()
{
    // Checked before the capture is dropped: the token's text anywhere in the test's log output
    // fails the test.
    QVERIFY2(!m_log->contains(kToken), "the bearer token reached the log");
    m_log.reset();
    m_backend.reset();
    Clock::reset();
    AuthService::instance().setSessionForTesting(std::nullopt, std::nullopt);
}

std::unique_ptr<ClaimsCubit> TestClaimsCubit::makeCubit(std::shared_ptr<CacheService> cache,
                                                        std::shared_ptr<MongoService> mongo)
{
    return std::make_unique<ClaimsCubit>(cache ? std::move(cache) : m_cache, AppConstants::logger(),
                                         mongo ? std::move(mongo) : std::make_shared<MongoService>());
}

void TestClaimsCubit::singleLoaderFromScratchAndMerged_data()
{
    // snapshot marks the rows whose single load is expected to write one cache snapshot: the
    // closed lists do, the open lists do not.
    QTest::addColumn<ListKey>("key");
    QTest::addColumn<bool>("snapshot");
    QTest::newRow("open health") << ListKey::health << false;
    QTest::newRow("open motor") << ListKey::motor << false;
    QTest::newRow("open tpp") << ListKey::tpp << false;
    QTest::newRow("closed health") << ListKey::closedHealth << true;
    QTest::newRow("closed OD") << ListKey::closedMotor << true;
    QTest::newRow("closed MACT") << ListKey::closedTPP << true;
}

void TestClaimsCubit::singleLoaderFromScratchAndMerged()
{
    QFETCH(ListKey, key);
    QFETCH(bool, snapshot);
    // The endpoint for the row's list answers C-1 and C-2, and every other endpoint keeps its
    // empty default.
    m_backend->onJson(QStringLiteral("GET"), pathOf(key), 200, claimsBody({"C-1", "C-2"}));
    auto cubit = makeCubit();
    Recorder recorder(*cubit);

    // From scratch: loading, then only this list filled.
    awaitTask(runLoader(*cubit, key));
    // Starting from the initial state, the load publishes loading and then loaded.
    QCOMPARE(recorder.kinds(), QStringList({"loading", "loaded"}));
    for (ListKey other : kAllKeys)
        QCOMPARE(numbersIn(recorder.loaded(1), other), other == key ? QStringList({"C-1", "C-2"}) : QStringList());
    // A single open-list load writes no snapshot, while a closed-list load writes exactly one.
    QCOMPARE(m_cache->calls.size(), snapshot ? 1 : 0);

    // Fill a second list, then load again: no loading, a merge that shares
    // the five other lists of the state before it.
    const ListKey other = key == ListKey::tpp ? ListKey::motor : ListKey::tpp;
    m_backend->onJson(QStringLiteral("GET"), pathOf(other), 200, claimsBody({"O-1"}));
    awaitTask(runLoader(*cubit, other));
    m_backend->onJson(QStringLiteral("GET"), pathOf(key), 200, claimsBody({"C-3"}));
    awaitTask(runLoader(*cubit, key));
    // Three loads but only one loading: once a loaded state exists, the later loads publish loaded
    // directly.
    QCOMPARE(recorder.kinds(), QStringList({"loading", "loaded", "loaded", "loaded"}));
    const ClaimsLoaded &before = recorder.loaded(2);
    const ClaimsLoaded &after = recorder.loaded(3);
    QCOMPARE(numbersIn(after, key), QStringList({"C-3"}));
    QCOMPARE(numbersIn(after, other), QStringList({"O-1"}));
    // For the five lists this load did not read, the element storage must be the same buffer as in
    // the state before.
    for (ListKey k : kAllKeys) {
        if (k != key)
            QCOMPARE(dataOf(after, k), dataOf(before, k));
    }
    // The injected clock moved on between loads, so the merged state carries a later time.
    QVERIFY(after.lastUpdated > before.lastUpdated);

    if (snapshot) {
        // The snapshot holds the lists as published, with its own time.
        const ClaimsCacheData &last = m_cache->calls.constLast();
        QCOMPARE(numbersOf(last.tppClaims), numbersIn(after, ListKey::tpp));
        QCOMPARE(numbersOf(last.motorClaims), numbersIn(after, ListKey::motor));
        QCOMPARE(numbersOf(last.closedTPPClaims), numbersIn(after, ListKey::closedTPP));
        QCOMPARE(numbersOf(last.closedMotorClaims), numbersIn(after, ListKey::closedMotor));
        QVERIFY(last.lastUpdated.isValid());
    }
}

void TestClaimsCubit::twoLoadsFromInitialPublishOneLoading()
{
    // The answers go in the order the requests left: an older answer coming
    // second would rightly be kept out, and publish once.
    m_backend->queue(QStringLiteral("GET"), kOpenHealth,
                     FakeBackend::Response::heldUntil(QStringLiteral("first"), 200, claimsBody({"H-1"})));
    m_backend->queue(QStringLiteral("GET"), kOpenHealth,
                     FakeBackend::Response::heldUntil(QStringLiteral("second"), 200, claimsBody({"H-1"})));
    auto cubit = makeCubit();
    Recorder recorder(*cubit);
    auto first = cubit->loadHealthClaims();
    // The first request is confirmed sent before the second load starts, which fixes the order in
    // which the requests left.
    QVERIFY(m_backend->waitForRequests(1));
    auto second = cubit->loadHealthClaims();
    QVERIFY(m_backend->waitForRequests(2));
    // Releasing in sending order means the newer answer comes second, so it is not dropped as
    // older, and both answers publish.
    m_backend->release(QStringLiteral("first"));
    awaitTask(std::move(first));
    m_backend->release(QStringLiteral("second"));
    awaitTask(std::move(second));
    // Two loaded states but one loading: the second load starts while the store is already loading
    // and publishes no loading of its own.
    QCOMPARE(recorder.kinds(), QStringList({"loading", "loaded", "loaded"}));
    // Each answer took its own clock reading, so the two loaded states differ in time even though
    // their lists are equal.
    QVERIFY(recorder.loaded(1).lastUpdated != recorder.loaded(2).lastUpdated);
    // publishedCount must agree with the three recorded states, so no state was published without
    // reaching the listener.
    QCOMPARE(cubit->publishedCount(), 3);
}

void TestClaimsCubit::emptyAnswersPublishEmptyLists_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("empty list") << QByteArray("[]");
    // A wrapped answer with no data field must read as an empty list, not as a failure.
    QTest::newRow("wrapped without data") << QByteArray(R"({"success":true})");
}

void TestClaimsCubit::emptyAnswersPublishEmptyLists()
{
    QFETCH(QByteArray, body);
    m_backend->onJson(QStringLiteral("GET"), kOpenMACT, 200, body);
    auto cubit = makeCubit();
    Recorder recorder(*cubit);
    awaitTask(cubit->loadTPPClaims());
    QCOMPARE(recorder.kinds(), QStringList({"loading", "loaded"}));
    QVERIFY(recorder.lastLoaded().tppClaims.isEmpty());
}

void TestClaimsCubit::failedLoadKeepsListsAndCache_data()
{
    QTest::addColumn<ListKey>("key");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("message");
    // Each failure row runs once for an open list and once for a closed one, and carries the
    // message the error state must show.
    const QList<std::pair<ListKey, const char *>> calls{{ListKey::tpp, "open list"},
                                                        {ListKey::closedMotor, "closed list"}};
    for (const auto &[key, call] : calls) {
        QTest::addRow("%s, refused", call) << key << "refused" << "No internet connection";
        QTest::addRow("%s, silent", call) << key << "silent" << "The server did not answer in time";
        // An HTML page served with status 200 is still a failure, and its message is told apart
        // from a body that is not JSON.
        QTest::addRow("%s, html 200", call)
            << key << "html" << "The server answered unexpectedly (HTTP 200, a web page instead of data)";
        QTest::addRow("%s, broken json", call) << key << "broken" << "The server answered unexpectedly (HTTP 200, not JSON)";
        // The 500 answer's own error text becomes the message unchanged.
        QTest::addRow("%s, 500", call) << key << "500" << "Database down";
    }
}

// A failed load says what went wrong and loses nothing: the lists shown
// before stay in the next published state and the cache is not written.
void TestClaimsCubit::failedLoadKeepsListsAndCache()
{
    QFETCH(ListKey, key);
    QFETCH(QString, failure);
    QFETCH(QString, message);
    // The second list is the closed Motor list when the row's list is TPP, and TPP otherwise, so
    // it never equals the failing list.
    const ListKey other = key == ListKey::tpp ? ListKey::closedMotor : ListKey::tpp;
    m_backend->onJson(QStringLiteral("GET"), pathOf(key), 200, claimsBody({"KEPT-1", "KEPT-2"}));
    m_backend->onJson(QStringLiteral("GET"), pathOf(other), 200, claimsBody({"OTHER-1"}));
    auto cubit = makeCubit();
    Recorder recorder(*cubit);
    awaitTask(runLoader(*cubit, key));
    awaitTask(runLoader(*cubit, other));
    // Snapshot count before the failure; the failed load must add none.
    const qsizetype cached = m_cache->calls.size();

    if (failure == QLatin1String("refused")) {
        // Redirects the base URL to the refusing port. test_session::pointAt below points it back
        // at the backend.
        Env::set(EnvFile::parse(QStringLiteral("BASE_URL=") + m_refusing.baseUrl()));
        AuthService::resetBaseUrl();
    } else if (failure == QLatin1String("silent")) {
        Clock::setIntervalScaleForTesting(0.02); // the 30 s deadline waits 600 ms
        // The queued silence answers only the next request to this path; the canned KEPT answer
        // applies again afterwards.
        m_backend->queue(QStringLiteral("GET"), pathOf(key), FakeBackend::Response::silence());
    } else {
        // Starts as a truncated JSON array, which is the broken row. The html and 500 rows replace
        // its body or the whole answer.
        FakeBackend::Response answer = FakeBackend::Response::json(200, R"([{"claim_no":"X-1"},)");
        if (failure == QLatin1String("html")) {
            answer.body = "<!DOCTYPE html><html><body>Proxy login</body></html>";
            answer.contentType = "text/html";
        } else if (failure == QLatin1String("500")) {
            answer = FakeBackend::Response::json(500, R"({"error":"Database down"})");
        }
        m_backend->queue(QStringLiteral("GET"), pathOf(key), answer);
    }
    awaitTask(runLoader(*cubit, key));
    QCOMPARE(kindOf(recorder.states.constLast()), QStringLiteral("error"));
    // Compares the user-facing message, so each failure mode must keep its own wording.
    QCOMPARE(std::get<ClaimsError>(recorder.states.constLast()).error.message(), message);
    QCOMPARE(m_cache->calls.size(), cached);

    // Back to normal: the next state still holds the list that failed to refresh.
    Clock::setIntervalScaleForTesting(1.0);
    test_session::pointAt(*m_backend);
    // Loading the other list publishes a state built on the lists before the error, so the failed
    // list shows its earlier numbers again.
    awaitTask(runLoader(*cubit, other));
    QCOMPARE(recorder.kinds().constLast(), QStringLiteral("loaded"));
    QCOMPARE(numbersIn(recorder.lastLoaded(), key), QStringList({"KEPT-1", "KEPT-2"}));
    QCOMPARE(numbersIn(recorder.lastLoaded(), other), QStringList({"OTHER-1"}));
}

void TestClaimsCubit::failedOpenThenClosedKeepsCachedOpenLists_data()
{
    QTest::addColumn<bool>("loadAll");
    QTest::newRow("all claims fail") << true;
    QTest::newRow("one open list fails") << false;
}

// A store whose open lists never loaded writes none over the cache: the
// file keeps the last good open lists, while a closed list that did load is
// written.
void TestClaimsCubit::failedOpenThenClosedKeepsCachedOpenLists()
{
    QFETCH(bool, loadAll);
    // A real cache file, removed first so the earlier session below starts from nothing.
    const QString cachePath = m_dir.filePath(QStringLiteral("kept_cache.json"));
    QFile::remove(cachePath);
    // An earlier session's good lists.
    {
        // The first cubit lives only inside this block; its whole load writes the good TPP and
        // Motor lists to the file.
        m_backend->onJson(QStringLiteral("GET"), kOpenMACT, 200, claimsBody({"T-GOOD"}));
        m_backend->onJson(QStringLiteral("GET"), kOpenOD, 200, claimsBody({"M-GOOD"}));
        auto earlier = makeCubit(std::make_shared<CacheService>(cachePath));
        awaitTask(earlier->loadAllClaims());
    }
    // Both open TPP and Motor endpoints now fail with a 500.
    m_backend->onJson(QStringLiteral("GET"), kOpenMACT, 500, R"({"error":"Database down"})");
    m_backend->onJson(QStringLiteral("GET"), kOpenOD, 500, R"({"error":"Database down"})");
    m_backend->onJson(QStringLiteral("GET"), kClosedOD, 200, claimsBody({"CO-NEW"}));
    auto cubit = makeCubit(std::make_shared<CacheService>(cachePath));
    Recorder recorder(*cubit);
    // In the one-list row only the TPP load fails; the Motor list is never loaded by this cubit at
    // all.
    awaitTask(loadAll ? cubit->loadAllClaims() : cubit->loadTPPClaims());
    QCOMPARE(kindOf(recorder.states.constLast()), QStringLiteral("error"));
    // The closed load succeeds and publishes loaded after the error, which triggers a snapshot
    // write.
    awaitTask(cubit->loadClosedODClaims());
    QCOMPARE(kindOf(recorder.states.constLast()), QStringLiteral("loaded"));

    // The file must still hold the earlier session's open lists next to the new closed list: the
    // cubit's never-loaded open lists were not written over them.
    QFile file(cachePath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const Json cache = Json::parse(file.readAll().toStdString());
    QCOMPARE(cache["tppClaims"].size(), size_t(1));
    QCOMPARE(toQString(cache["tppClaims"][0]["claim_no"].get<std::string>()), QStringLiteral("T-GOOD"));
    QCOMPARE(cache["motorClaims"].size(), size_t(1));
    QCOMPARE(toQString(cache["motorClaims"][0]["claim_no"].get<std::string>()), QStringLiteral("M-GOOD"));
    QCOMPARE(cache["closedMotorClaims"].size(), size_t(1));
    QCOMPARE(toQString(cache["closedMotorClaims"][0]["claim_no"].get<std::string>()), QStringLiteral("CO-NEW"));

    // Once the open lists load, they are written again.
    m_backend->onJson(QStringLiteral("GET"), kOpenMACT, 200, claimsBody({"T-NEW"}));
    // TPP now loads. The closed load that follows writes another snapshot, with Motor still never
    // loaded by this cubit.
    awaitTask(cubit->loadTPPClaims());
    awaitTask(cubit->loadClosedODClaims());
    // Reopened to read the file as it stands after the second write.
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    const Json after = Json::parse(file.readAll().toStdString());
    QCOMPARE(toQString(after["tppClaims"][0]["claim_no"].get<std::string>()), QStringLiteral("T-NEW"));
    QCOMPARE(toQString(after["motorClaims"][0]["claim_no"].get<std::string>()), QStringLiteral("M-GOOD"));
}

// A load that started before another one finishes after it: it merges its
// list into the newest state and keeps what the other load published.
void TestClaimsCubit::lateLoadMergesIntoNewestState()
{
    FakeBackend::Response slow = FakeBackend::Response::json(200, claimsBody({"H-1"}));
    // The health answer is delayed by 400 ms, so the Motor load, started after it, finishes first.
    slow.delay = std::chrono::milliseconds(400);
    m_backend->on(QStringLiteral("GET"), kOpenHealth, slow);
    m_backend->onJson(QStringLiteral("GET"), kOpenOD, 200, claimsBody({"OD-1"}));
    auto cubit = makeCubit();
    Recorder recorder(*cubit);

    auto health = cubit->loadHealthClaims();
    auto motor = cubit->loadMotorClaims();
    awaitTask(std::move(motor));
    awaitTask(std::move(health));

    // Only the first load publishes loading. The late health answer merges into the state the
    // Motor load published instead of replacing it.
    QCOMPARE(recorder.kinds(), QStringList({"loading", "loaded", "loaded"}));
    QCOMPARE(numbersIn(recorder.lastLoaded(), ListKey::motor), QStringList({"OD-1"}));
    QCOMPARE(numbersIn(recorder.lastLoaded(), ListKey::health), QStringList({"H-1"}));
}

void TestClaimsCubit::lateLoadDoesNotRestoreListsReplacedByLoadAll()
{
    m_backend->onJson(QStringLiteral("GET"), kClosedOD, 200, claimsBody({"CL-1"}));
    m_backend->onJson(QStringLiteral("GET"), kOpenOD, 200, claimsBody({"OD-1"}));
    auto cubit = makeCubit();
    // A closed list is shown first, so the whole load below has a list to empty.
    awaitTask(cubit->loadClosedODClaims());
    QCOMPARE(numbersIn(std::get<ClaimsLoaded>(cubit->state()), ListKey::closedMotor), QStringList({"CL-1"}));

    FakeBackend::Response slow = FakeBackend::Response::json(200, claimsBody({"T-1"}));
    slow.delay = std::chrono::milliseconds(400);
    // Only the next TPP request gets the slow T-1 answer; requests after it get T-2.
    m_backend->queue(QStringLiteral("GET"), kOpenMACT, slow);
    auto tpp = cubit->loadTPPClaims();
    // Two requests so far, the closed read and this TPP read, so the slow read is out before the
    // whole load starts.
    QVERIFY(m_backend->waitForRequests(2));
    m_backend->onJson(QStringLiteral("GET"), kOpenMACT, 200, claimsBody({"T-2"}));
    // The whole load reads the open lists, receives T-2, and empties the closed list.
    awaitTask(cubit->loadAllClaims());
    // The slow T-1 answer arrives last but left before the whole load, so it must neither replace
    // T-2 nor bring CL-1 back.
    awaitTask(std::move(tpp));

    // The TPP answer that left before the whole load is older than its list.
    const auto &state = std::get<ClaimsLoaded>(cubit->state());
    QCOMPARE(numbersIn(state, ListKey::closedMotor), QStringList());
    QCOMPARE(numbersIn(state, ListKey::motor), QStringList({"OD-1"}));
    QCOMPARE(numbersIn(state, ListKey::tpp), QStringList({"T-2"}));
}

void TestClaimsCubit::olderAnswerNeverReplacesANewerList_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<ListKey>("key");
    // first and second name the reads started in that order; key is the list both of them read.
    QTest::newRow("Refresh twice") << "health" << "health" << ListKey::health;
    QTest::newRow("a line's load, then all") << "tpp" << "all" << ListKey::tpp;
    QTest::newRow("all, then a line's load") << "all" << "motor" << ListKey::motor;
    QTest::newRow("a closed list twice") << "closedMotor" << "closedMotor" << ListKey::closedMotor;
}

// Two overlapping reads answered in the opposite order: the list of the one
// whose requests left later stays, and the older answer tells no error.
void TestClaimsCubit::olderAnswerNeverReplacesANewerList()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(ListKey, key);
    // Starts the named read: "all" is the whole load, and any other name runs the loader of its
    // mapped key.
    const auto start = [](ClaimsCubit &cubit, const QString &name) {
        if (name == QLatin1String("all"))
            return cubit.loadAllClaims();
        const QMap<QString, ListKey> keys{{"health", ListKey::health},
                                          {"motor", ListKey::motor},
                                          {"tpp", ListKey::tpp},
                                          {"closedMotor", ListKey::closedMotor}};
        return runLoader(cubit, keys.value(name));
    };
    // The first request to the path is held with OLD-1; every later request gets NEW-1 straight
    // away.
    m_backend->queue(QStringLiteral("GET"), pathOf(key),
                     FakeBackend::Response::heldUntil(QStringLiteral("older"), 200, claimsBody({"OLD-1"})));
    m_backend->onJson(QStringLiteral("GET"), pathOf(key), 200, claimsBody({"NEW-1"}));
    auto cubit = makeCubit();
    Recorder recorder(*cubit);

    auto older = start(*cubit, first);
    // Waits until the older read's request is out, so the second read's request leaves later.
    QTRY_COMPARE(m_backend->requestsTo(QStringLiteral("GET"), pathOf(key)).size(), 1);
    awaitTask(start(*cubit, second));
    QCOMPARE(numbersIn(recorder.lastLoaded(), key), QStringList({"NEW-1"}));
    // Number of states published before the older answer is released; none published after that
    // may be an error.
    const qsizetype shown = recorder.states.size();
    m_backend->release(QStringLiteral("older"));
    awaitTask(std::move(older));

    QCOMPARE(numbersIn(std::get<ClaimsLoaded>(cubit->state()), key), QStringList({"NEW-1"}));
    // The older answer is dropped quietly: it neither replaces the list nor publishes an error.
    for (qsizetype i = shown; i < recorder.states.size(); ++i)
        QVERIFY(!holds<ClaimsError>(recorder.states.at(i)));
}

void TestClaimsCubit::writeTakenWhileAReadIsOutIsKept_data()
{
    QTest::addColumn<ClaimWriteEffect>("effect");
    QTest::addColumn<int>("size");
    // Each effect runs with a 3-claim list and with a list 100 claims over kPatchOffThreadFrom.
    // This covers both the small-list patch and the one done on a worker.
    for (const int size : {3, int(ClaimsCubit::kPatchOffThreadFrom) + 100}) {
        const QByteArray suffix = size > 3 ? " (big list)" : "";
        QTest::newRow("accepted edit" + suffix) << ClaimWriteEffect::record << size;
        QTest::newRow("accepted close" + suffix) << ClaimWriteEffect::closed << size;
        QTest::newRow("accepted reopen" + suffix) << ClaimWriteEffect::reopened << size;
    }
}

// A write taken while a read that left before it is still out reaches the
// shown lists at once and stays over that read's older answer; a read that
// leaves after it is shown as it came, and a page opened from an older row
// starts from the store's copy or reads the claim first.
void TestClaimsCubit::writeTakenWhileAReadIsOutIsKept()
{
    QFETCH(ClaimWriteEffect, effect);
    QFETCH(int, size);
    // A reopen takes the claim out of the closed list, so that case loads closed Motor; an edit or
    // a close acts on the open Motor list.
    const bool reopen = effect == ClaimWriteEffect::reopened;
    const ListKey key = reopen ? ListKey::closedMotor : ListKey::motor;
    QStringList numbers;
    for (int i = 0; i < size; ++i)
        numbers << QStringLiteral("OD-%1").arg(i);
    m_backend->onJson(QStringLiteral("GET"), pathOf(key), 200, claimsBody(numbers, QStringLiteral("Before")));
    auto cubit = makeCubit();
    awaitTask(runLoader(*cubit, key));
    const auto find = [&cubit, reopen] {
        return reopen ? cubit->getClosedMotorClaimById(QStringLiteral("OD-1"))
                      : cubit->getMotorClaimById(QStringLiteral("OD-1"));
    };
    // The row as first listed. A page is later opened from it to see where the page starts.
    const MotorClaim row = *find();

    // A read whose requests leave now and whose answer comes last.
    m_backend->queue(QStringLiteral("GET"), pathOf(key),
                     FakeBackend::Response::heldUntil(QStringLiteral("read"), 200,
                                                      claimsBody(numbers, QStringLiteral("Before"))));
    auto read = runLoader(*cubit, key);
    // Two requests, the first load and this held read, so the read is out before the write is
    // taken.
    QTRY_COMPARE(m_backend->requestsTo(QStringLiteral("GET"), pathOf(key)).size(), 2);
    MotorClaim written = row;
    written.company = QStringLiteral("Written");
    cubit->takeWrite(written, effect);
    // An edit shows as the row carrying the written company; a close or reopen shows as the row
    // gone from this list.
    const auto shows = [&] {
        const std::optional<MotorClaim> listed = find();
        return effect == ClaimWriteEffect::record ? listed && listed->company == QLatin1String("Written") : !listed;
    };
    // QTRY because the big-list patch may finish later on a worker thread.
    QTRY_VERIFY(shows());
    // The list keeps its size on an edit and loses one claim on a move: with 3 claims that is 3 or
    // 2.
    QCOMPARE(numbersIn(std::get<ClaimsLoaded>(cubit->state()), key).size(), effect == ClaimWriteEffect::record ? size : size - 1);
    m_backend->release(QStringLiteral("read"));
    awaitTask(std::move(read));
    // After the older read lands, the write must still show over its answer.
    QTRY_VERIFY(shows());

    // For an edit the page starts from the written copy; after a move the old row names a list the
    // claim has left, so it is read first.
    const StartingCopy<MotorClaim> start = cubit->startingCopy(row, reopen);
    if (effect == ClaimWriteEffect::record) {
        QCOMPARE(start.claim.company, QStringLiteral("Written"));
        QVERIFY(!start.readFirst);
    } else {
        // The row shows the claim where it no longer is.
        QVERIFY(start.readFirst);
    }

    // A read that left after the write shows what the backend holds then.
    m_backend->onJson(QStringLiteral("GET"), pathOf(key), 200, claimsBody(numbers, QStringLiteral("Server")));
    awaitTask(runLoader(*cubit, key));
    QCOMPARE(find()->company, QStringLiteral("Server"));
    // After a read newer than the write, the old row needs no read first.
    QVERIFY(!cubit->startingCopy(row, reopen).readFirst);
}

void TestClaimsCubit::loadAllRefreshesOpenListsAndEmptiesClosed()
{
    // The closed lists are filled first, so the whole load has closed lists to empty.
    m_backend->onJson(QStringLiteral("GET"), kClosedHealth, 200, claimsBody({"CH-1"}));
    m_backend->onJson(QStringLiteral("GET"), kClosedOD, 200, claimsBody({"CO-1"}));
    m_backend->onJson(QStringLiteral("GET"), kClosedMACT, 200, claimsBody({"CM-1"}));
    // The real cache, to see what reaches its file.
    const QString cachePath = m_dir.filePath(QStringLiteral("claims_cache.json"));
    auto cubit = makeCubit(std::make_shared<CacheService>(cachePath));
    awaitTask(cubit->loadClosedHealthClaims());
    awaitTask(cubit->loadClosedODClaims());
    awaitTask(cubit->loadClosedMACTClaims());

    m_backend->onJson(QStringLiteral("GET"), kOpenHealth, 200, claimsBody({"H-1"}));
    // The OD answer comes wrapped as {success, data}, which checks that the data array is
    // unwrapped.
    m_backend->onJson(QStringLiteral("GET"), kOpenOD, 200, dumpJson(Json{{"success", true}, {"data", Json::parse(claimsBody({"OD-1", "OD-2"}).toStdString())}}));
    m_backend->onJson(QStringLiteral("GET"), kOpenMACT, 200, claimsBody({"M-1"}));
    // Clears the recorded requests, so only the whole load's requests are counted below.
    m_backend->clearRequests();
    Recorder recorder(*cubit);
    awaitTask(cubit->loadAllClaims());

    // Unlike a single loader, the whole load publishes loading even from a loaded state.
    QCOMPARE(recorder.kinds(), QStringList({"loading", "loaded"}));
    const ClaimsLoaded &state = recorder.lastLoaded();
    QCOMPARE(numbersIn(state, ListKey::health), QStringList({"H-1"}));
    QCOMPARE(numbersIn(state, ListKey::motor), QStringList({"OD-1", "OD-2"}));
    QCOMPARE(numbersIn(state, ListKey::tpp), QStringList({"M-1"}));
    for (ListKey closed : {ListKey::closedHealth, ListKey::closedMotor, ListKey::closedTPP})
        QVERIFY(numbersIn(state, closed).isEmpty());
    // Exactly three requests: the whole load reads no closed endpoint.
    QCOMPARE(m_backend->requests().size(), 3);
    for (const QString &path : {kOpenHealth, kOpenOD, kOpenMACT}) {
        const auto sent = m_backend->requestsTo(QStringLiteral("GET"), path);
        QCOMPARE(sent.size(), 1);
        // Each open read carries the session token as a Bearer Authorization header.
        QCOMPARE(sent.first().header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + kToken);
    }

    QFile cacheFile(cachePath);
    QVERIFY(cacheFile.open(QIODevice::ReadOnly));
    const Json cache = Json::parse(cacheFile.readAll().toStdString());
    QCOMPARE(cache["motorClaims"].size(), size_t(2));
    // The closed lists reach the file empty, exactly as published.
    QCOMPARE(cache["closedMotorClaims"].size(), size_t(0));
    QCOMPARE(toQString(cache["tppClaims"][0]["claim_no"].get<std::string>()), QStringLiteral("M-1"));
    QVERIFY(cache.contains("claims_last_updated"));
    // The snapshot goes to the cache file, not to a claims_cache preferences key.
    QVERIFY(!Preferences::instance().contains(QStringLiteral("claims_cache")));
}

void TestClaimsCubit::closedReadOutDuringAWholeLoadStillShows_data()
{
    // Whether the closed list's answer comes before the whole load's.
    QTest::addColumn<bool>("closedFirst");
    QTest::newRow("answered after the whole load") << false;
    QTest::newRow("answered while the whole load is out") << true;
}

// A whole load empties the closed lists shown when it left, and that is no
// read: a closed list read out meanwhile shows, whichever answer comes first.
void TestClaimsCubit::closedReadOutDuringAWholeLoadStillShows()
{
    QFETCH(bool, closedFirst);
    // Both the closed read and the whole load's OD read are held, so the test chooses which answer
    // arrives first.
    m_backend->queue(QStringLiteral("GET"), kClosedOD,
                     FakeBackend::Response::heldUntil(QStringLiteral("closed"), 200, claimsBody({"CL-1"})));
    m_backend->queue(QStringLiteral("GET"), kOpenOD,
                     FakeBackend::Response::heldUntil(QStringLiteral("all"), 200, claimsBody({"OD-1"})));
    auto cubit = makeCubit();
    auto closed = cubit->loadClosedODClaims();
    // The closed read's request is out before the whole load starts.
    QTRY_COMPARE(m_backend->requestsTo(QStringLiteral("GET"), kClosedOD).size(), 1);
    auto all = cubit->loadAllClaims();
    QTRY_COMPARE(m_backend->requestsTo(QStringLiteral("GET"), kOpenOD).size(), 1);
    if (closedFirst) {
        m_backend->release(QStringLiteral("closed"));
        awaitTask(std::move(closed));
        m_backend->release(QStringLiteral("all"));
        awaitTask(std::move(all));
    } else {
        m_backend->release(QStringLiteral("all"));
        awaitTask(std::move(all));
        m_backend->release(QStringLiteral("closed"));
        awaitTask(std::move(closed));
    }
    const auto &state = std::get<ClaimsLoaded>(cubit->state());
    // Either way the closed list shows CL-1. Emptying by the whole load does not count as a newer
    // read of that list.
    QCOMPARE(numbersIn(state, ListKey::closedMotor), QStringList({"CL-1"}));
    QCOMPARE(numbersIn(state, ListKey::motor), QStringList({"OD-1"}));
    // The company is claimsBody's default, so the record came from the closed read's answer.
    QCOMPARE(cubit->getClosedMotorClaimById(QStringLiteral("CL-1"))->company, QStringLiteral("Acko GIC"));
}

void TestClaimsCubit::rowOfAnOutsideReadStartsWhereItIsNewest_data()
{
    // What happens after the store's open Motor list (holding OD-1 or not)
    // was read, around the outside read that brings the row.
    QTest::addColumn<bool>("listed");
    QTest::addColumn<bool>("outsideFirst"); // the outside read left before the store's list
    QTest::addColumn<int>("writeAfter");    // -1 none, else a ClaimWriteEffect taken after the outside read
    QTest::addColumn<QString>("company");   // where the page starts
    QTest::addColumn<bool>("readFirst");
    // Sentinel for rows that take no write after the outside read.
    const int none = -1;
    const int record = int(ClaimWriteEffect::record);
    const int stale = int(ClaimWriteEffect::stale);
    QTest::newRow("read after the store's list") << true << false << none << "Row" << false;
    QTest::newRow("read after a list without the claim") << false << false << none << "Row" << false;
    // The outside read left before the store's list, so the store's listed copy is newer and the
    // page starts from it.
    QTest::newRow("read before the store's list") << true << true << none << "Listed" << false;
    // The outside read left first, but the store's list lacks the claim and cannot vouch for the
    // row, so the page starts from Row and reads first.
    QTest::newRow("read before a list without the claim") << false << true << none << "Row" << true;
    QTest::newRow("an edit taken after it") << true << false << record << "Written" << false;
    // A write of unknown outcome after the outside read: the page starts from the listed copy and
    // reads first.
    QTest::newRow("a write of unknown outcome after it") << true << false << stale << "Listed" << true;
}

// A page opened from a row of a read the store does not hold (the Team
// screen's) starts from the newest read of the claim, or reads it first.
void TestClaimsCubit::rowOfAnOutsideReadStartsWhereItIsNewest()
{
    QFETCH(bool, listed);
    QFETCH(bool, outsideFirst);
    QFETCH(int, writeAfter);
    QFETCH(QString, company);
    QFETCH(bool, readFirst);
    m_backend->onJson(QStringLiteral("GET"), kOpenOD, 200,
                      claimsBody(listed ? QStringList{"OD-1"} : QStringList{"OD-2"}, QStringLiteral("Listed")));
    auto cubit = makeCubit();
    // readLeaves is taken before or after the store's Motor load, depending on the row, to mark
    // when the outside read left.
    RowRead outside;
    if (outsideFirst)
        outside = cubit->readLeaves();
    awaitTask(cubit->loadMotorClaims());
    if (!outsideFirst)
        outside = cubit->readLeaves();
    // The row the outside read brought, marked with company Row so the result shows which copy the
    // page starts from.
    MotorClaim row;
    row.claim_no = QStringLiteral("OD-1");
    row.company = QStringLiteral("Row");
    if (writeAfter >= 0) {
        MotorClaim written = row;
        written.company = QStringLiteral("Written");
        cubit->takeWrite(written, ClaimWriteEffect(writeAfter));
    }
    const StartingCopy<MotorClaim> start = cubit->startingCopy(row, false, outside);
    QCOMPARE(start.claim.company, company);
    QCOMPARE(start.readFirst, readFirst);
}

void TestClaimsCubit::moveOfUnknownOutcomeReadsBothListsOfItsLine_data()
{
    QTest::addColumn<bool>("close");
    QTest::newRow("close") << true;
    QTest::newRow("reopen") << false;
}

// A close or reopen whose answer nobody could read may have moved the claim:
// the store reads the open and the closed list of its line again, and no
// other line's.
void TestClaimsCubit::moveOfUnknownOutcomeReadsBothListsOfItsLine()
{
    QFETCH(bool, close);
    // Shortens the cubit's waits to a twentieth of their length.
    Clock::setIntervalScaleForTesting(0.05);
    const QString path = close ? QStringLiteral("/api/close-claim-od") : QStringLiteral("/api/reopen-claim-od");
    // A 504 with an HTML body: nobody can read the write's answer, so its outcome is unknown.
    FakeBackend::Response gateway = FakeBackend::Response::json(504, "<html>Gateway Time-out</html>");
    gateway.contentType = "text/html";
    m_backend->on(QStringLiteral("PUT"), path, gateway);
    // One-claim body for OD-1 with case_open set. The open list gets true and the closed list gets
    // false.
    const auto listOf = [](bool open) {
        return dumpJson(Json::array({{{"_id", "OD-1"}, {"claim_no", "OD-1"}, {"company", "Acko"}, {"case_open", open}}}));
    };
    m_backend->onJson(QStringLiteral("GET"), kOpenOD, 200, listOf(true));
    m_backend->onJson(QStringLiteral("GET"), kClosedOD, 200, listOf(false));
    auto cubit = makeCubit();
    // Loads only the list the claim is about to leave.
    awaitTask(close ? cubit->loadMotorClaims() : cubit->loadClosedODClaims());
    const MotorClaim opened = close ? *cubit->getMotorClaimById(QStringLiteral("OD-1"))
                                    : *cubit->getClosedMotorClaimById(QStringLiteral("OD-1"));
    // The claim is open when it is to be closed, and closed when it is to be reopened.
    QCOMPARE(opened.case_open, close);
    // The page's own read of the claim is not the store's.
    CurrentClaim<MotorClaim>::Loader loader = [opened]() -> QCoro::Task<std::optional<MotorClaim>> {
        co_return std::optional<MotorClaim>(opened);
    };
    auto page = std::make_unique<QObject>();
    // A copy of the claim for a page of the kind the claim is on, owned for the page object.
    auto copy = cubit->copies().copyFor(close ? ClaimPageKind::open : ClaimPageKind::closed, opened, page.get(), loader);
    // Clears requests, so only the rereads that the unknown outcome triggers are counted.
    m_backend->clearRequests();
    if (close) {
        const MotorClaimEditor editor(copy, ClaimLines::motor(), page.get());
        QCOMPARE(awaitTask(editor.close(QStringLiteral("Done"), QStringLiteral("Genuine"))).kind,
                 ClaimService::CloseAnswer::Kind::unknown);
    } else {
        const ClaimService::Outcome answer = awaitTask(MotorClaimEditor::reopen(
            copy, ClaimTypes::motor, QStringLiteral("New bills"), [] { return false; }, {}));
        QVERIFY(!answer.success && answer.unknown);
    }
    // Each list of the Motor line is read exactly once more.
    QTRY_COMPARE(m_backend->requestsTo(QStringLiteral("GET"), kOpenOD).size(), 1);
    QTRY_COMPARE(m_backend->requestsTo(QStringLiteral("GET"), kClosedOD).size(), 1);
    // Both answers land, and since each endpoint returns OD-1, the claim now shows in both Motor
    // lists.
    QTRY_VERIFY(cubit->getMotorClaimById(QStringLiteral("OD-1")) && cubit->getClosedMotorClaimById(QStringLiteral("OD-1")));
    // No other line's list is read.
    for (const QString &other : {kOpenHealth, kOpenMACT, kClosedHealth, kClosedMACT})
        QVERIFY(m_backend->requestsTo(QStringLiteral("GET"), other).isEmpty());
    // Read since the write: once both answers are in (the open list held
    // the claim before), a page opened from either list starts from them.
    QTRY_VERIFY(!cubit->startingCopy(opened, true).readFirst && !cubit->startingCopy(opened, false).readFirst);
    // Dropping the page and the last copy lets the store let go of it; liveCount reaching zero
    // shows that no copy is kept.
    page.reset();
    copy.reset();
    QTRY_COMPARE(cubit->copies().liveCount(), 0);
}

void TestClaimsCubit::failedRereadOfALineTellsNoList_data()
{
    QTest::addColumn<bool>("openFails");
    QTest::addColumn<bool>("closedFails");
    // A screen's read failed before: the store shows its error.
    QTest::addColumn<bool>("afterAnError");
    QTest::newRow("the open list fails") << true << false << false;
    QTest::newRow("the closed list fails") << false << true << false;
    QTest::newRow("both fail while a screen's error shows") << true << true << true;
}

// The store reads a line again by itself after a close or reopen of unknown
// outcome, once a page's reread would ask. Nobody asked for that read: when
// it fails, the lists stay as they were, nothing says loading or error on
// them (a screen's error stays as it was), and the failure is logged.
void TestClaimsCubit::failedRereadOfALineTellsNoList()
{
    QFETCH(bool, openFails);
    QFETCH(bool, closedFails);
    QFETCH(bool, afterAnError);
    // A settle wait of 200 ms.
    Clock::setIntervalScaleForTesting(0.4);
    // Both Motor lists load OD-1 and CO-1 first; a failed reread must leave these shown.
    m_backend->onJson(QStringLiteral("GET"), kOpenOD, 200, claimsBody({"OD-1"}));
    m_backend->onJson(QStringLiteral("GET"), kClosedOD, 200, claimsBody({"CO-1"}));
    auto cubit = makeCubit();
    awaitTask(cubit->loadMotorClaims());
    awaitTask(cubit->loadClosedODClaims());
    const QByteArray down = R"({"message":"Database down"})";
    // In the third row a failed TPP load first puts the store in an error state.
    if (afterAnError) {
        m_backend->onJson(QStringLiteral("GET"), kOpenMACT, 500, down);
        awaitTask(cubit->loadTPPClaims());
        QVERIFY(holds<ClaimsError>(cubit->state()));
    }
    // The backend lists other claims now, or fails with words of its own:
    // an error published for them would not equal the one shown.
    const QByteArray broken = R"({"message":"Replica unreachable"})";
    // The next Motor answers either fail with a message that differs from the one shown, or list
    // new claims.
    m_backend->onJson(QStringLiteral("GET"), kOpenOD, openFails ? 500 : 200, openFails ? broken : claimsBody({"OD-2"}));
    m_backend->onJson(QStringLiteral("GET"), kClosedOD, closedFails ? 500 : 200,
                      closedFails ? broken : claimsBody({"CO-2"}));
    // Clears requests and log, so only the reread's requests and failures show.
    m_backend->clearRequests();
    m_log->clear();
    Recorder recorder(*cubit);
    MotorClaim moved;
    moved.claim_no = QStringLiteral("OD-1");
    QElapsedTimer sinceWrite;
    sinceWrite.start();
    // An unknown move of OD-1 triggers the store's own reread of the Motor line.
    cubit->takeWrite(moved, ClaimWriteEffect::unknownMove);
    QVERIFY(QTest::qWaitFor([this] { return m_backend->requestCount() > 0; }, kWaitBoundMs));
    // The first request goes out no sooner than the settle interval after the write.
    QVERIFY(sinceWrite.elapsed() >= Clock::interval(CurrentClaim<MotorClaim>::kSettleBefore).count());
    QTRY_COMPARE(m_backend->requestsTo(QStringLiteral("GET"), kOpenOD).size(), 1);
    QTRY_COMPARE(m_backend->requestsTo(QStringLiteral("GET"), kClosedOD).size(), 1);

    // A failed reread is logged with the list's name.
    QTRY_VERIFY(!openFails || m_log->contains(QStringLiteral("Failed to load Motor claims")));
    QTRY_VERIFY(!closedFails || m_log->contains(QStringLiteral("Failed to load closed OD claims")));
    // The numbers of a shown list, or a marker when the state holds no lists.
    const auto shown = [&cubit](ListKey key) {
        const auto *loaded = std::get_if<ClaimsLoaded>(&cubit->state());
        return loaded ? numbersIn(*loaded, key) : QStringList{QStringLiteral("(no lists shown)")};
    };
    if (!openFails)
        QTRY_COMPARE(shown(ListKey::motor), QStringList{QStringLiteral("OD-2")});
    if (!closedFails)
        QTRY_COMPARE(shown(ListKey::closedMotor), QStringList{QStringLiteral("CO-2")});
    // Every state the reread published is loaded: it published no loading and no error.
    for (const QString &kind : recorder.kinds())
        QCOMPARE(kind, QStringLiteral("loaded"));
    // A screen's error shown before the reread stays in place.
    if (afterAnError) {
        QVERIFY(holds<ClaimsError>(cubit->state()));
        return;
    }
    // A failed list keeps its earlier claims.
    if (openFails)
        QCOMPARE(shown(ListKey::motor), QStringList{QStringLiteral("OD-1")});
    if (closedFails)
        QCOMPARE(shown(ListKey::closedMotor), QStringList{QStringLiteral("CO-1")});
}

void TestClaimsCubit::cacheFailureNeverHidesClaims_data()
{
    QTest::addColumn<bool>("all");
    QTest::newRow("loadAllClaims") << true;
    QTest::newRow("closed loader") << false;
}

void TestClaimsCubit::cacheFailureNeverHidesClaims()
{
    QFETCH(bool, all);
    m_backend->onJson(QStringLiteral("GET"), kOpenOD, 200, claimsBody({"OD-1"}));
    m_backend->onJson(QStringLiteral("GET"), kClosedOD, 200, claimsBody({"CO-1"}));
    // The cache now throws on every write.
    m_cache->failing = true;
    auto cubit = makeCubit();
    Recorder recorder(*cubit);
    awaitTask(all ? cubit->loadAllClaims() : cubit->loadClosedODClaims());

    // The cache failure neither adds an error state nor drops the list from loaded.
    QCOMPARE(recorder.kinds(), QStringList({"loading", "loaded"}));
    QCOMPARE(numbersIn(recorder.lastLoaded(), all ? ListKey::motor : ListKey::closedMotor),
             QStringList({QString::fromLatin1(all ? "OD-1" : "CO-1")}));
    // The cache was called exactly once and threw, yet the published state holds the list.
    QCOMPARE(m_cache->calls.size(), 1);
    QVERIFY(m_log->contains(QStringLiteral("Failed to cache claims, but continuing with UI update: ")));
    QVERIFY(m_log->contains(QStringLiteral("disk full")));
}

void TestClaimsCubit::closedReaders_data()
{
    QTest::addColumn<bool>("tpp");
    QTest::addColumn<QByteArray>("map");
    QTest::addColumn<QString>("key");
    // The value the record then writes under `key`; empty when the claim is refused.
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("OD amount with fraction") << false << QByteArray(R"({"estimated_loss":15.0})") << "estimated_loss" << QByteArray("15.0");
    // A whole-number amount is accepted and written back with a fraction.
    QTest::newRow("OD amount without fraction is a number too") << false << QByteArray(R"({"estimated_loss":15})") << "estimated_loss" << QByteArray("15.0");
    QTest::newRow("OD amount as text refused") << false << QByteArray(R"({"estimated_loss":"15"})") << "estimated_loss" << QByteArray();
    QTest::newRow("OD insured_no as text refused") << false << QByteArray(R"({"insured_no":"98765"})") << "insured_no" << QByteArray();
    // A real number with no fraction is accepted for a whole-number field; 3.5 in the next rows is
    // refused.
    QTest::newRow("OD whole number written as a real") << false << QByteArray(R"({"case_progress":3.0})") << "case_progress" << QByteArray("3");
    QTest::newRow("TPP phone number written as a real") << true << QByteArray(R"({"insured_no":9876543210.0})") << "insured_no" << QByteArray("9876543210");
    QTest::newRow("OD whole number with a fraction refused") << false << QByteArray(R"({"case_progress":3.5})") << "case_progress" << QByteArray();
    // An OD driver_no given as a number is read as text; for TPP, text is refused instead.
    QTest::newRow("OD driver_no number read as text") << false << QByteArray(R"({"driver_no":15})") << "driver_no" << QByteArray(R"("15")");
    QTest::newRow("OD driver_no text") << false << QByteArray(R"({"driver_no":"0981"})") << "driver_no" << QByteArray(R"("0981")");
    QTest::newRow("OD flag as text refused") << false << QByteArray(R"({"spot_tab":"true"})") << "spot_tab" << QByteArray();
    // A missing claim_of takes its line's default: MOTOR for OD, MACT for TPP.
    QTest::newRow("OD missing claim_of") << false << QByteArray(R"({})") << "claim_of" << QByteArray(R"("MOTOR")");
    QTest::newRow("OD null text takes default") << false << QByteArray(R"({"company":null})") << "company" << QByteArray(R"("")");
    QTest::newRow("OD close date in ISO form kept") << false << QByteArray(R"({"case_close_date":"2025-03-07T10:00:00.000"})") << "case_close_date" << QByteArray(R"("2025-03-07T10:00:00.000")");
    // Missing TPP whole-number fields default to 0, and insured_value defaults to an empty string.
    QTest::newRow("TPP missing applicant_no") << true << QByteArray(R"({})") << "applicant_no" << QByteArray("0");
    QTest::newRow("TPP missing insured_no") << true << QByteArray(R"({})") << "insured_no" << QByteArray("0");
    QTest::newRow("TPP missing driver_no") << true << QByteArray(R"({})") << "driver_no" << QByteArray("0");
    QTest::newRow("TPP missing delay") << true << QByteArray(R"({})") << "delay" << QByteArray("0");
    QTest::newRow("TPP missing case_progress") << true << QByteArray(R"({})") << "case_progress" << QByteArray("0");
    QTest::newRow("TPP missing insured_value") << true << QByteArray(R"({})") << "insured_value" << QByteArray(R"("")");
    QTest::newRow("TPP missing claim_of") << true << QByteArray(R"({})") << "claim_of" << QByteArray(R"("MACT")");
    QTest::newRow("TPP amount without fraction") << true << QByteArray(R"({"total_claim_amount":250000})") << "total_claim_amount" << QByteArray("250000.0");
    QTest::newRow("TPP driver_no as text refused") << true << QByteArray(R"({"driver_no":"98"})") << "driver_no" << QByteArray();
    QTest::newRow("TPP petition as number refused") << true << QByteArray(R"({"petition":1})") << "petition" << QByteArray();
    // A list element that is not an object is refused.
    QTest::newRow("TPP not an object refused") << true << QByteArray(R"("TPP-1")") << "claim_no" << QByteArray();
}

void TestClaimsCubit::closedReaders()
{
    QFETCH(bool, tpp);
    QFETCH(QByteArray, map);
    QFETCH(QString, key);
    QFETCH(QByteArray, expected);
    // Wraps the single map in an array, as the list readers expect.
    const Json list = Json::array({parseJson(map)});
    std::optional<Json> value;
    QStringList skipped;
    if (tpp) {
        const auto result = ClosedClaimReaders::readTPPList(list);
        skipped = result.skipped;
        if (!result.records.isEmpty())
            value = result.records.first().fieldValue(key);
    } else {
        const auto result = ClosedClaimReaders::readMotorList(list);
        skipped = result.skipped;
        if (!result.records.isEmpty())
            value = result.records.first().fieldValue(key);
    }
    // An empty expected value means the claim is refused: there is one skip note and no record.
    if (expected.isEmpty()) {
        QCOMPARE(skipped.size(), 1);
        QVERIFY2(value == std::nullopt, "a refused claim gave a record");
        // A non-object has no key to name, so only object rows check that the note names the key.
        if (map.startsWith('{'))
            QVERIFY2(skipped.first().contains(key), qPrintable(skipped.first()));
    } else {
        QVERIFY2(skipped.isEmpty(), qPrintable(skipped.join(QLatin1Char('\n'))));
        QVERIFY(value.has_value());
        // Compares the serialized field, so 15 and 15.0, or quoted and unquoted values, are told
        // apart.
        QCOMPARE(dumpJson(*value), expected);
    }
}

void TestClaimsCubit::closedReaderRows()
{
    // One map with mixed shapes in the list fields, read by both closed readers.
    const Json map = parseJson(R"({"appointments":[{"a":1},{"b":2}],"hospitals":{"name":"City"},
        "triggers":["late intimation",["x","y"]],"comments":"none"})");
    const MotorClaim claim = ClosedClaimReaders::readMotorClaim(map);
    // Each appointment object becomes its own one-element array row.
    QCOMPARE(claim.appointments.size(), 2);
    QCOMPARE(dumpJson(claim.appointments.at(0)), QByteArray(R"([{"a":1}])"));
    QCOMPARE(dumpJson(claim.appointments.at(1)), QByteArray(R"([{"b":2}])"));
    // An object where a list is expected reads as empty.
    QVERIFY(claim.hospitals.isEmpty());
    // A string element is wrapped into a one-element array, while an array element is kept as it
    // is.
    QCOMPARE(dumpJson(claim.triggers.at(0)), QByteArray(R"(["late intimation"])"));
    QCOMPARE(dumpJson(claim.triggers.at(1)), QByteArray(R"(["x","y"])"));
    // A string where a list is expected reads as empty.
    QVERIFY(claim.comments.isEmpty());
    // The TPP reader on the same map gives no investigators.
    QVERIFY(ClosedClaimReaders::readTPPClaim(map).investigators.isEmpty());
}

void TestClaimsCubit::malformedClosedClaimIsSkipped()
{
    // CO-2 carries insured_no as text, which the reader refuses, so only CO-2 is skipped.
    m_backend->onJson(QStringLiteral("GET"), kClosedOD, 200,
                      R"([{"claim_no":"CO-1"},{"claim_no":"CO-2","insured_no":"98765"},{"claim_no":"CO-3"}])");
    auto cubit = makeCubit();
    Recorder recorder(*cubit);
    awaitTask(cubit->loadClosedODClaims());
    QCOMPARE(recorder.kinds(), QStringList({"loading", "loaded"}));
    QCOMPARE(numbersIn(recorder.lastLoaded(), ListKey::closedMotor), QStringList({"CO-1", "CO-3"}));
    // The skip is logged and names the offending field.
    QVERIFY(m_log->contains(QStringLiteral("insured_no")));
}

void TestClaimsCubit::errorsAreMappedAndEqualErrorsSkipped()
{
    auto mongo = std::make_shared<ThrowingMongo>();
    // A socket failure, which is expected to map to the network kind.
    mongo->failure = [] { throw TextException::socket(QStringLiteral("Connection refused")); };
    auto cubit = makeCubit(nullptr, mongo);
    Recorder recorder(*cubit);
    // Two overlapping loads: the second loading and the second, equal error
    // reach no view.
    auto first = cubit->loadTPPClaims();
    auto second = cubit->loadTPPClaims();
    awaitTask(std::move(first));
    awaitTask(std::move(second));
    // One loading and one error: the second loading is not published while loading, and the equal
    // second error is dropped.
    QCOMPARE(recorder.kinds(), QStringList({"loading", "error"}));
    const AppException error = std::get<ClaimsError>(recorder.states.at(1)).error;
    QCOMPARE(error.kind(), AppException::Kind::Network);
    QCOMPARE(error.code(), QStringLiteral("NETWORK_ERROR"));
    QCOMPARE(error.message(), QStringLiteral("No internet connection"));
    // The mapped error keeps the original text.
    QVERIFY(error.originalError()->contains(QStringLiteral("Connection refused")));

    // After an error the next load publishes its list beside those kept (none here).
    m_backend->onJson(QStringLiteral("GET"), kOpenHealth, 200, claimsBody({"H-1"}));
    // The health path still goes to the fake backend, since only getMactForms throws.
    awaitTask(cubit->loadHealthClaims());
    // After an error, the next load publishes loading again before loaded.
    QCOMPARE(recorder.kinds(), QStringList({"loading", "error", "loading", "loaded"}));
    QCOMPARE(numbersIn(recorder.lastLoaded(), ListKey::health), QStringList({"H-1"}));
    // TPP never loaded, so the list it keeps is empty.
    QVERIFY(recorder.lastLoaded().tppClaims.isEmpty());

    // A failed load of all claims publishes its error and no lists.
    awaitTask(cubit->loadAllClaims());
    QCOMPARE(recorder.kinds().mid(4), QStringList({"loading", "error"}));
}

void TestClaimsCubit::mapToAppException_data()
{
    QTest::addColumn<std::exception_ptr>("error");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");

    // An exception that is already an AppException passes through unchanged.
    QTest::newRow("app exception unchanged")
        << std::make_exception_ptr(CacheException(QStringLiteral("Failed to cache claims data: x")))
        << int(AppException::Kind::Cache) << "Failed to cache claims data: x";
    QTest::newRow("socket") << std::make_exception_ptr(TextException::socket(QStringLiteral("refused")))
                            << int(AppException::Kind::Network) << "No internet connection";
    QTest::newRow("timeout") << std::make_exception_ptr(TextException::timeout(QStringLiteral("30 s")))
                             << int(AppException::Kind::Network) << "The server did not answer in time";
    QTest::newRow("format") << std::make_exception_ptr(TextException::format(QStringLiteral("bad body")))
                            << int(AppException::Kind::Data) << "Invalid data format received from server.";
    // Our own failures are told by their kind, whatever their words.
    QTest::newRow("unreadable answer without the words")
        << std::make_exception_ptr(TextException::withMessage(
               FailureKind::UnexpectedAnswer, QStringLiteral("The server answered unexpectedly (HTTP 200, a web page)")))
        << int(AppException::Kind::Data) << "Invalid data format received from server.";
    QTest::newRow("too deep") << std::make_exception_ptr(TextException::withMessage(FailureKind::TooDeep,
                                                                                    QStringLiteral("nested")))
                              << int(AppException::Kind::Data) << "Invalid data format received from server.";
    // A server message naming JSON is not a format failure, because its kind is ServerError.
    QTest::newRow("server's words naming JSON")
        << std::make_exception_ptr(
               TextException::withMessage(FailureKind::ServerError, QStringLiteral("Invalid JSON in request"), 400))
        << int(AppException::Kind::Unknown) << "An unexpected error occurred: Exception: Invalid JSON in request";
    // Text naming a socket does not make one of our own errors a network error.
    QTest::newRow("our own error naming a socket")
        << std::make_exception_ptr(TextException::withMessage(QStringLiteral("SocketException text in a note")))
        << int(AppException::Kind::Unknown)
        << "An unexpected error occurred: Exception: SocketException text in a note";
    // An error raised outside our code carries no kind: its words tell.
    QTest::newRow("foreign connection") << std::make_exception_ptr(std::runtime_error("ConnectionException: reset"))
                                        << int(AppException::Kind::Network) << "No internet connection";
    QTest::newRow("foreign JSON") << std::make_exception_ptr(std::runtime_error("Unexpected JSON token"))
                                  << int(AppException::Kind::Data) << "Invalid data format received from server.";
    // Matching on foreign messages is case-sensitive: lower-case json maps to Unknown.
    QTest::newRow("lower-case json is not") << std::make_exception_ptr(std::runtime_error("json broke"))
                                            << int(AppException::Kind::Unknown)
                                            << "An unexpected error occurred: json broke";
    QTest::newRow("anything else") << std::make_exception_ptr(std::runtime_error("boom"))
                                   << int(AppException::Kind::Unknown) << "An unexpected error occurred: boom";
}

void TestClaimsCubit::mapToAppException()
{
    QFETCH(std::exception_ptr, error);
    QFETCH(int, kind);
    QFETCH(QString, message);
    const AppException mapped = ClaimsCubit::mapToAppException(error);
    QCOMPARE(int(mapped.kind()), kind);
    QCOMPARE(mapped.message(), message);
    // Every row except the cache one must keep the original error.
    if (kind != int(AppException::Kind::Cache))
        QVERIFY(mapped.originalError().has_value());
}

void TestClaimsCubit::lookupsByClaimNumber()
{
    // TPP-1 appears twice with different companies, to show which record a lookup returns.
    Json tpp = Json::array({{{"claim_no", "TPP-1"}, {"company", "First"}},
                            {{"claim_no", "TPP-2"}, {"company", "Other"}},
                            {{"claim_no", "TPP-1"}, {"company", "Second"}}});
    m_backend->onJson(QStringLiteral("GET"), kOpenMACT, 200, dumpJson(tpp));
    m_backend->onJson(QStringLiteral("GET"), kOpenOD, 200, claimsBody({"OD-1"}));
    m_backend->onJson(QStringLiteral("GET"), kOpenHealth, 200, claimsBody({"H-1"}));
    m_backend->onJson(QStringLiteral("GET"), kClosedMACT, 200, claimsBody({"TPP-CLOSED"}));
    auto cubit = makeCubit();
    // The initial state holds no lists, so lookups find nothing.
    QVERIFY(!cubit->getTPPClaimById(QStringLiteral("TPP-1")));

    // While loading: nothing.
    auto loading = cubit->loadAllClaims();
    // Right after starting the whole load, before any answer, the state is loading.
    QVERIFY(holds<ClaimsLoading>(cubit->state()));
    QVERIFY(!cubit->getTPPClaimById(QStringLiteral("TPP-1")));
    awaitTask(std::move(loading));
    awaitTask(cubit->loadClosedMACTClaims());

    // The first record with the number wins.
    QCOMPARE(cubit->getTPPClaimById(QStringLiteral("TPP-1"))->company, QStringLiteral("First"));
    // Lookups match exactly, with no case folding or trimming.
    QVERIFY(!cubit->getTPPClaimById(QStringLiteral("tpp-1")));
    QVERIFY(!cubit->getTPPClaimById(QStringLiteral("TPP-1 ")));
    // An open lookup never searches the closed list.
    QVERIFY(!cubit->getTPPClaimById(QStringLiteral("TPP-CLOSED")));
    QCOMPARE(cubit->getMotorClaimById(QStringLiteral("OD-1"))->claim_no, QStringLiteral("OD-1"));
    QCOMPARE(cubit->getHealthClaimById(QStringLiteral("H-1"))->claim_no, QStringLiteral("H-1"));
    QVERIFY(!cubit->getHealthClaimById(QStringLiteral("OD-1")));

    // In an error state: nothing.
    auto mongo = std::make_shared<ThrowingMongo>();
    // Any failure will do here; the state only has to be an error.
    mongo->failure = [] { throw std::runtime_error("boom"); };
    auto broken = makeCubit(nullptr, mongo);
    awaitTask(broken->loadAllClaims());
    QVERIFY(holds<ClaimsError>(broken->state()));
    QVERIFY(!broken->getTPPClaimById(QStringLiteral("TPP-1")));
}

// A claim a page wrote takes the place of the first record with its number,
// in the line's open list, else its closed one; the other lists stay shared.
void TestClaimsCubit::writtenClaimTakesItsRecordsPlace()
{
    Json tpp = Json::array({{{"claim_no", "TPP-1"}, {"company", "First"}},
                            {{"claim_no", "TPP-2"}, {"company", "Other"}},
                            {{"claim_no", "TPP-1"}, {"company", "Second"}}});
    m_backend->onJson(QStringLiteral("GET"), kOpenMACT, 200, dumpJson(tpp));
    m_backend->onJson(QStringLiteral("GET"), kOpenOD, 200, claimsBody({"OD-1"}));
    m_backend->onJson(QStringLiteral("GET"), kClosedMACT, 200, claimsBody({"TPP-CLOSED"}));
    auto cubit = makeCubit();
    awaitTask(cubit->loadAllClaims());
    awaitTask(cubit->loadClosedMACTClaims());
    const ClaimsLoaded before = std::get<ClaimsLoaded>(cubit->state());
    const auto companies = [](const QList<TPPClaim> &claims) {
        QStringList names;
        for (const TPPClaim &claim : claims)
            names << claim.company;
        return names;
    };

    TPPClaim written = *cubit->getTPPClaimById(QStringLiteral("TPP-1"));
    written.company = QStringLiteral("Written");
    // Exactly one state is published per replacement.
    int published = cubit->publishedCount();
    cubit->replaceClaim(written);
    QCOMPARE(cubit->publishedCount(), published + 1);
    ClaimsLoaded after = std::get<ClaimsLoaded>(cubit->state());
    // Only the first TPP-1 record is replaced, and the order is kept.
    QCOMPARE(companies(after.tppClaims), (QStringList{"Written", "Other", "Second"}));
    // Lists the replacement did not touch keep their shared storage.
    QCOMPARE(dataOf(after, ListKey::motor), dataOf(before, ListKey::motor));
    QCOMPARE(dataOf(after, ListKey::closedTPP), dataOf(before, ListKey::closedTPP));

    // A claim held only in the closed list is replaced there.
    TPPClaim closed = *cubit->getClosedTPPClaimById(QStringLiteral("TPP-CLOSED"));
    closed.company = QStringLiteral("Closed and written");
    cubit->replaceClaim(closed);
    after = std::get<ClaimsLoaded>(cubit->state());
    QCOMPARE(companies(after.closedTPPClaims), QStringList{"Closed and written"});
    QCOMPARE(companies(after.tppClaims), (QStringList{"Written", "Other", "Second"}));

    // The same claim again, or one no list holds: nothing is published.
    published = cubit->publishedCount();
    cubit->replaceClaim(closed);
    TPPClaim stranger;
    stranger.claim_no = QStringLiteral("TPP-9");
    cubit->replaceClaim(stranger);
    QCOMPARE(cubit->publishedCount(), published);
}

// A big list's patch that fails on its worker is not started again at once
// (it would fail again, in a loop): the next write tries again with both.
void TestClaimsCubit::failedPatchWaitsForTheNextWrite()
{
    QStringList numbers;
    // The list is over kPatchOffThreadFrom, so patches run on a worker.
    for (int i = 0; i < ClaimsCubit::kPatchOffThreadFrom + 100; ++i)
        numbers << QStringLiteral("OD-%1").arg(i);
    m_backend->onJson(QStringLiteral("GET"), kOpenOD, 200, claimsBody(numbers, QStringLiteral("Before")));
    auto cubit = makeCubit();
    awaitTask(runLoader(*cubit, ListKey::motor));
    // Shared atomics, because the gate runs on a worker thread and may outlive this frame's
    // captures.
    auto tries = std::make_shared<std::atomic<int>>(0);
    auto failing = std::make_shared<std::atomic<bool>>(true);
    // The gate is called on each patch attempt, and it throws while failing is set.
    ClaimsCubit::setPatchGateForTesting([tries, failing] {
        ++*tries;
        if (*failing)
            throw std::runtime_error("out of memory");
    });
    // The scope guard clears the static gate even when a check returns early.
    const auto ungate = qScopeGuard([] { ClaimsCubit::setPatchGateForTesting({}); });
    const auto companyOf = [&cubit](const QString &number) { return cubit->getMotorClaimById(number)->company; };

    MotorClaim first = *cubit->getMotorClaimById(QStringLiteral("OD-1"));
    first.company = QStringLiteral("First");
    cubit->takeWrite(first, ClaimWriteEffect::record);
    QTRY_COMPARE(tries->load(), 1);
    // Drains the pool and the event loop a few times; a retry started by the failure would show as
    // a second try.
    for (int round = 0; round < 3; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
    QCOMPARE(tries->load(), 1);
    // The failed patch leaves the list as it was.
    QCOMPARE(companyOf(QStringLiteral("OD-1")), QStringLiteral("Before"));
    // A page opened from the list meanwhile still starts from the write.
    MotorClaim row = *cubit->getMotorClaimById(QStringLiteral("OD-1"));
    // A page still starts from the write, not from the unpatched row.
    QCOMPARE(cubit->startingCopy(row, false).claim.company, QStringLiteral("First"));

    failing->store(false);
    MotorClaim second = *cubit->getMotorClaimById(QStringLiteral("OD-2"));
    second.company = QStringLiteral("Second");
    // The next write retries the patch with both writes.
    cubit->takeWrite(second, ClaimWriteEffect::record);
    QTRY_COMPARE(companyOf(QStringLiteral("OD-2")), QStringLiteral("Second"));
    QCOMPARE(companyOf(QStringLiteral("OD-1")), QStringLiteral("First"));
    // One retry in total: the failed patch was not started again on its own.
    QCOMPARE(tries->load(), 2);
}

// The claims written this session are remembered one by one up to a bound;
// a claim let go for room is still read first where its record may be older
// than its write.
void TestClaimsCubit::writtenRecordIsBoundedAndKeepsPagesSafe()
{
    m_backend->onJson(QStringLiteral("GET"), kOpenOD, 200, claimsBody({"OD-LISTED"}));
    auto cubit = makeCubit();
    awaitTask(runLoader(*cubit, ListKey::motor));
    const auto claimNumbered = [](const QString &number) {
        MotorClaim claim;
        claim.claim_no = number;
        return claim;
    };
    // Takes kWrittenKept + 1 stale writes, one more than the bound.
    for (std::size_t i = 0; i <= ClaimsCubit::kWrittenKept; ++i)
        cubit->takeWrite(claimNumbered(QStringLiteral("OD-W%1").arg(i)), ClaimWriteEffect::stale);
    QCOMPARE(cubit->writtenKnown(), ClaimsCubit::kWrittenKept);
    // The first written, let go, opened from a row no store list holds.
    QVERIFY(cubit->startingCopy(claimNumbered(QStringLiteral("OD-W0")), false).readFirst);
    QVERIFY(cubit->startingCopy(claimNumbered(QStringLiteral("OD-W1")), false).readFirst);
    // A listed claim whose list was read before the writes let go is read
    // first too, and no longer once its list is read again.
    const MotorClaim listed = *cubit->getMotorClaimById(QStringLiteral("OD-LISTED"));
    // The list was read before the writes let claims go, so the store cannot tell whether this
    // claim was written since.
    QVERIFY(cubit->startingCopy(listed, false).readFirst);
    awaitTask(runLoader(*cubit, ListKey::motor));
    // A new read of the list lifts the doubt.
    QVERIFY(!cubit->startingCopy(listed, false).readFirst);
}

// The store keeps a page's copy of a claim while a write on it is out or it
// is stale, hands that copy to the next page of the claim, puts an accepted
// write into its list and reads a stale copy no page shows again.
void TestClaimsCubit::claimCopiesOutliveTheirPages()
{
    Clock::setIntervalScaleForTesting(0.05);
    m_backend->onJson(QStringLiteral("GET"), kOpenOD, 200, claimsBody({"OD-1"}));
    auto cubit = makeCubit();
    awaitTask(cubit->loadMotorClaims());
    ClaimCopies &copies = cubit->copies();
    using Holder = CurrentClaim<MotorClaim>;
    using Outcome = Holder::Outcome;
    const MotorClaim opened = *cubit->getMotorClaimById(QStringLiteral("OD-1"));
    // Counts loader calls, that is, rereads of the claim.
    auto loads = std::make_shared<int>(0);
    MotorClaim onServer = opened;
    onServer.vehicle_make = QStringLiteral("Server");
    Holder::Loader loader = [loads, onServer]() -> QCoro::Task<std::optional<MotorClaim>> {
        ++*loads;
        co_return std::optional<MotorClaim>(onServer);
    };
    // A write answered after `ms`: accepted with this make, else of unknown outcome.
    const auto answered = [](int ms, std::optional<QString> make) -> Holder::Write {
        return [ms, make](MotorClaim current) -> QCoro::Task<Outcome> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
            if (!make)
                co_return Outcome::unknown(QStringLiteral("The server answered with status 504"));
            current.vehicle_make = *make;
            co_return Outcome::accepted(current);
        };
    };

    auto page = std::make_unique<QObject>();
    std::shared_ptr<Holder> copy = copies.copyFor(ClaimPageKind::open, opened, page.get(), loader);
    std::weak_ptr<Holder> weak = copy;
    // Accepted after its page has gone: the list holds it, the copy goes.
    auto writing = copy->write(answered(50, QStringLiteral("Written")));
    page.reset();
    copy.reset();
    QVERIFY(!weak.expired());
    // The accepted write goes into the list, the copy is let go, and no reread happens.
    QVERIFY(awaitTask(std::move(writing)).isAccepted());
    QCOMPARE(cubit->getMotorClaimById(QStringLiteral("OD-1"))->vehicle_make, QStringLiteral("Written"));
    QTRY_VERIFY(weak.expired());
    QCOMPARE(*loads, 0);

    // Of unknown outcome: a page opened meanwhile shares the copy and its
    // stale mark; once no page shows it, it is read again, then let go.
    page = std::make_unique<QObject>();
    copy = copies.copyFor(ClaimPageKind::open, opened, page.get(), loader);
    weak = copy;
    writing = copy->write(answered(50, std::nullopt));
    auto second = std::make_unique<QObject>();
    // A second page of the same claim gets the very same copy.
    QCOMPARE(copies.copyFor(ClaimPageKind::open, opened, second.get(), loader), copy);
    QCOMPARE(awaitTask(std::move(writing)).kind, Outcome::Kind::unknown);
    // An unknown outcome marks the copy stale.
    QVERIFY(copy->state().stale);
    // The closed page of the claim starts from a stale copy too.
    auto closedPage = std::make_unique<QObject>();
    QVERIFY(copies.copyFor(ClaimPageKind::closed, opened, closedPage.get(), loader)->state().stale);
    closedPage.reset();
    page.reset();
    second.reset();
    copy.reset();
    // Each of the two copies is read again.
    QTRY_COMPARE(*loads, 2);
    QTRY_VERIFY(weak.expired());
    QTRY_COMPARE(copies.liveCount(), 0);
}

// The window goes with its page while a write is out, then the application
// ends the request as it quits: the copy is left stale, yet the store does
// not read it again, and no request is left out.
void TestClaimsCubit::writeEndedAtQuitIsNotReadAgain()
{
    Clock::setIntervalScaleForTesting(0.05);
    m_backend->onJson(QStringLiteral("GET"), kOpenOD, 200, claimsBody({"OD-1"}));
    // The loader's read endpoint, so any reread is counted as a request.
    m_backend->onJson(QStringLiteral("GET"), QStringLiteral("/api/read-claim"), 200, "{}");
    // The PUT gets no answer, so the write stays out.
    m_backend->queue(QStringLiteral("PUT"), QStringLiteral("/api/update-form-od"), FakeBackend::Response::silence());
    auto cubit = makeCubit();
    awaitTask(cubit->loadMotorClaims());
    const MotorClaim opened = *cubit->getMotorClaimById(QStringLiteral("OD-1"));
    const QString readUrl = m_backend->baseUrl() + QStringLiteral("/api/read-claim");
    // The loader sends a real GET to the read endpoint before returning the claim.
    CurrentClaim<MotorClaim>::Loader loader = [readUrl, opened]() -> QCoro::Task<std::optional<MotorClaim>> {
        auto reading = HttpSender::send(HttpRequest::get(readUrl, {}));
        (void)co_await std::move(reading);
        co_return std::optional<MotorClaim>(opened);
    };
    auto page = std::make_unique<QObject>();
    auto copy = cubit->copies().copyFor(ClaimPageKind::open, opened, page.get(), loader);
    std::weak_ptr<CurrentClaim<MotorClaim>> weak = copy;
    const MotorClaimEditor editor(copy, ClaimLines::motor(), page.get());
    const int before = m_backend->requestCount();
    auto writing = editor.editField(QStringLiteral("csm_name"), QStringLiteral("Asha"));
    // Waits until the PUT is out.
    QVERIFY(m_backend->waitForRequests(before + 1));
    page.reset();
    copy.reset();
    // Ends the one outstanding request, the held PUT.
    QCOMPARE(HttpSender::endRunningRequests(), 1);
    QCOMPARE(awaitTask(std::move(writing)).kind, ClaimEditOutcome::Kind::unknown);
    // What the write left for the event loop has run.
    bool flushed = false;
    // A zero timer runs after what the write queued before it.
    QTimer::singleShot(0, this, [&flushed] { flushed = true; });
    QVERIFY(QTest::qWaitFor([&flushed] { return flushed; }));
    const auto left = weak.lock();
    // The copy is stale but was never reread.
    QVERIFY(left && left->state().stale);
    QVERIFY(!left->state().reloading);
    QCOMPARE(HttpSender::runningRequests(), 0);
    QCOMPARE(m_backend->requestsTo(QStringLiteral("GET"), QStringLiteral("/api/read-claim")).size(), 0);
    // The only request since before was the PUT; no read followed it.
    QCOMPARE(m_backend->requestCount(), before + 1);
}

void TestClaimsCubit::claimFormCubitOffersMiscellaneous()
{
    ClaimFormCubit cubit;
    QVERIFY(holds<ClaimFormInitial>(cubit.state()));
    // investigators returns a copy; changing it leaves the cubit's list as it was.
    QStringList names = cubit.investigators();
    QCOMPARE(names, QStringList({"Miscellaneous"}));
    names << QStringLiteral("Someone");
    QCOMPARE(cubit.investigators(), QStringList({"Miscellaneous"}));
}

// Creates the application object and runs the test class.
QTEST_MAIN(TestClaimsCubit)
#include "tst_claims_cubit.moc"
