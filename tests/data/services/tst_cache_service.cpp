/*
 * Tests CacheService, which writes a ClaimsCacheData snapshot to a JSON file through a task that
 * each test finishes with awaitTask. init gives every test a new Preferences store in the
 * temporary directory, clears it and deletes the cache file, so each test starts with no file and
 * no stored keys. written() reads the file back as parsed JSON for the checks. The tests check key
 * order and exact text, the map form of the claims, which of two overlapping writes wins, merging
 * with lists already in the file, removal of old preference keys, and how failures are reported as
 * CacheException.
 */
#include "core/exceptions/app_exception.h"
#include "core/utils/stored_time.h"
#include "data/services/cache_service.h"
#include "platform/preferences.h"
#include "support/await.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Wraps a MACT record in a TPPClaim with only its claim number set; the tests compare it only
// through toMap.
TPPClaim tppClaim(const QString &number)
{
    MACTClaim claim;
    claim.claim_no = number;
    return TPPClaim(claim);
}

// The loss of 150.0 is a whole-valued real, so the test can check that the written file keeps it
// as "150.0" and not "150".
MotorClaim motorClaim(const QString &number)
{
    ODClaim claim;
    claim.claim_no = number;
    claim.estimated_loss = 150.0;
    return MotorClaim(claim);
}

// The load time has a nonzero millisecond part, so the written timestamp shows whether
// milliseconds are kept.
const QDateTime kLoadTime(QDate(2025, 3, 4), QTime(5, 6, 7, 89));
} // namespace

class TestCacheService : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // The shared singleton that init replaces before every test.
    Preferences &prefs() { return Preferences::instance(); }
    // No test creates the "data" directory, so a successful write has to create it.
    QString cachePath() const { return m_dir.filePath(QStringLiteral("data/claims_cache.json")); }
    // Gives a default Json when the file cannot be opened, for example after a failed write.
    Json written() const
    {
        QFile file(cachePath());
        if (!file.open(QIODevice::ReadOnly))
            return Json();
        return Json::parse(file.readAll().toStdString());
    }

private Q_SLOTS:
    void initTestCase();
    void init();

    void emptyListsWriteTheFourKeys();
    void claimsAreWrittenInTheirMapForm();
    void theLastWriteStays();
    void listsNotWrittenAreKeptFromTheFile();
    void oldPreferenceValuesAreRemoved();
    void failuresBecomeCacheException();
};

void TestCacheService::initTestCase()
{
    // Test mode sends standard locations to test-only directories, so the default CacheService()
    // path used later does not touch the user's real data.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
}

void TestCacheService::init()
{
    // A fresh ini-backed store and a deleted cache file per test keep writes from leaking between
    // tests.
    Preferences::setInstance(std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.ini"))));
    prefs().clear();
    QFile::remove(cachePath());
}

void TestCacheService::emptyListsWriteTheFourKeys()
{
    // The four lists stay empty; only the load time is set, because without it the write fails, as
    // failuresBecomeCacheException shows.
    ClaimsCacheData data;
    data.lastUpdated = kLoadTime;
    awaitTask(CacheService(cachePath()).cacheClaims(data));
    // Compared as exact text, so the order of the keys counts: the timestamp first, then the four
    // lists.
    QCOMPARE(dumpJsonText(written()),
             QStringLiteral(R"({"claims_last_updated":"2025-03-04T05:06:07.089","tppClaims":[],"motorClaims":[],)"
                            R"("closedTPPClaims":[],"closedMotorClaims":[]})"));
    // Nothing of it in the preferences store, which small writes rewrite whole.
    QVERIFY(prefs().keys().isEmpty());
}

void TestCacheService::claimsAreWrittenInTheirMapForm()
{
    ClaimsCacheData data;
    data.tppClaims = {tppClaim(QStringLiteral("T-1")), tppClaim(QStringLiteral("T-2"))};
    data.motorClaims = {motorClaim(QStringLiteral("M-1"))};
    data.closedTPPClaims = {tppClaim(QStringLiteral("T-3"))};
    data.closedMotorClaims = {motorClaim(QStringLiteral("M-2")), motorClaim(QStringLiteral("M-3"))};
    data.lastUpdated = kLoadTime.addMSecs(1);
    awaitTask(CacheService(cachePath()).cacheClaims(data));

    const Json cache = written();
    QStringList keys;
    // Collects the keys in the order the file holds them.
    for (const auto &item : cache.items())
        keys << toQString(item.key());
    QCOMPARE(keys, (QStringList{QStringLiteral("claims_last_updated"), QStringLiteral("tppClaims"),
                                QStringLiteral("motorClaims"), QStringLiteral("closedTPPClaims"),
                                QStringLiteral("closedMotorClaims")}));
    // Each list must equal the map forms of its claims, in the same order.
    QCOMPARE(dumpJson(cache["tppClaims"]), dumpJson(Json::array({data.tppClaims[0].toMap(), data.tppClaims[1].toMap()})));
    QCOMPARE(dumpJson(cache["motorClaims"]), dumpJson(Json::array({data.motorClaims[0].toMap()})));
    QCOMPARE(dumpJson(cache["closedTPPClaims"]), dumpJson(Json::array({data.closedTPPClaims[0].toMap()})));
    QCOMPARE(dumpJson(cache["closedMotorClaims"]),
             dumpJson(Json::array({data.closedMotorClaims[0].toMap(), data.closedMotorClaims[1].toMap()})));
    // Reals keep their fraction and every map starts with "_id".
    QVERIFY(dumpJsonText(cache).contains(QLatin1String("\"estimated_loss\":150.0")));
    // begin() gives the first key only because the Json type keeps insertion order, which the
    // key-order check above also needs.
    QCOMPARE(toQString(cache["motorClaims"][0].begin().key()), QStringLiteral("_id"));
    // The load time plus 1 ms is written to the millisecond: .089 becomes .090.
    QCOMPARE(toQString(cache["claims_last_updated"].get<std::string>()), QStringLiteral("2025-03-04T05:06:07.090"));
}

void TestCacheService::theLastWriteStays()
{
    // A large snapshot started first and a small one started after: the
    // later one is what the file holds, whichever worker finishes last.
    ClaimsCacheData large;
    // 3000 claims make the first snapshot slow to write, so it can still be running when the small
    // one starts; awaiting the second before the first shows that an earlier write finishing late
    // does not replace the later one.
    for (int i = 0; i < 3000; ++i)
        large.motorClaims.append(motorClaim(QStringLiteral("M-%1").arg(i)));
    large.lastUpdated = kLoadTime;
    ClaimsCacheData small;
    small.tppClaims = {tppClaim(QStringLiteral("T-9"))};
    small.lastUpdated = kLoadTime.addSecs(1);
    const CacheService cache(cachePath());
    auto first = cache.cacheClaims(large);
    auto second = cache.cacheClaims(small);
    awaitTask(std::move(second));
    awaitTask(std::move(first));
    // The file holds the small snapshot: one TPP claim and no motor claims.
    QCOMPARE(written()["tppClaims"].size(), std::size_t(1));
    QCOMPARE(written()["motorClaims"].size(), std::size_t(0));
}

void TestCacheService::listsNotWrittenAreKeptFromTheFile()
{
    const CacheService cache(cachePath());
    ClaimsCacheData first;
    first.tppClaims = {tppClaim(QStringLiteral("T-1"))};
    first.motorClaims = {motorClaim(QStringLiteral("M-1"))};
    first.lastUpdated = kLoadTime;
    awaitTask(cache.cacheClaims(first));

    ClaimsCacheData next;
    next.closedMotorClaims = {motorClaim(QStringLiteral("M-9"))};
    // Marks the TPP list as not written, so the service keeps that list from the file; the other
    // lists are written from next, even when empty.
    next.written.tppClaims = false;
    next.lastUpdated = kLoadTime.addSecs(1);
    awaitTask(cache.cacheClaims(next));
    QCOMPARE(dumpJson(written()["tppClaims"]), dumpJson(Json::array({first.tppClaims[0].toMap()})));
    // Written lists follow the data, even when empty.
    QCOMPARE(written()["motorClaims"].size(), std::size_t(0));
    QCOMPARE(written()["closedMotorClaims"].size(), std::size_t(1));

    // A damaged file keeps nothing: the list starts empty, the write succeeds.
    QFile damaged(cachePath());
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    // Truncated JSON that cannot be parsed.
    damaged.write("{\"tppClaims\": [");
    damaged.close();
    next.lastUpdated = kLoadTime.addSecs(2);
    awaitTask(cache.cacheClaims(next));
    // The damaged file gave nothing to keep, so tppClaims is empty, while closedMotorClaims still
    // comes from next.
    QCOMPARE(written()["tppClaims"].size(), std::size_t(0));
    QCOMPARE(written()["closedMotorClaims"].size(), std::size_t(1));
}

void TestCacheService::oldPreferenceValuesAreRemoved()
{
    // Two keys from the old preference storage, plus one unrelated key that has to survive.
    prefs().setString(QStringLiteral("claims_cache"), QStringLiteral("{}"));
    prefs().setString(QStringLiteral("claims_last_updated"), QStringLiteral("2025-01-01T00:00:00.000"));
    prefs().setString(QStringLiteral("skipped_update_version"), QStringLiteral("1.2.0"));
    CacheService::removeLegacyPreferences();
    // Only the unrelated key remains.
    QCOMPARE(prefs().keys(), QStringList{QStringLiteral("skipped_update_version")});
    QVERIFY(CacheService().filePath().endsWith(QLatin1String("/claims_cache.json")));
}

void TestCacheService::failuresBecomeCacheException()
{
    // No load time: nothing is written.
    ClaimsCacheData data;
    // lastUpdated is left unset on purpose.
    data.motorClaims = {motorClaim(QStringLiteral("M-1"))};
    try {
        awaitTask(CacheService(cachePath()).cacheClaims(data));
        QFAIL("no CacheException");
    } catch (const CacheException &e) {
        QCOMPARE(e.code(), QStringLiteral("CACHE_ERROR"));
        // The message is the fixed prefix followed by the original error text.
        QCOMPARE(e.message(), QStringLiteral("Failed to cache claims data: Exception: The time of the load is missing"));
        QCOMPARE(e.originalError(), QStringLiteral("Exception: The time of the load is missing"));
    }
    // The check fails before any file is created.
    QVERIFY(!QFile::exists(cachePath()));

    // A place that cannot be written: below a plain file.
    QFile blocker(m_dir.filePath(QStringLiteral("plain")));
    // An empty plain file: a path below it cannot be a directory, so the write has to fail.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    data.lastUpdated = kLoadTime;
    // A write failure after the load time was accepted is reported as a CacheException too.
    const QString error = VELMO_ERROR_TEXT(
        awaitTask(CacheService(blocker.fileName() + QStringLiteral("/claims_cache.json")).cacheClaims(data)));
    QCOMPARE(error, QStringLiteral("CacheException"));
}

QTEST_MAIN(TestCacheService)
#include "tst_cache_service.moc"
