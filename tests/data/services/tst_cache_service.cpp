#include "core/exceptions/app_exception.h"
#include "core/utils/stored_time.h"
#include "data/services/cache_service.h"
#include "platform/preferences.h"
#include "support/await.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
TPPClaim tppClaim(const QString &number)
{
    MACTClaim claim;
    claim.claim_no = number;
    return TPPClaim(claim);
}

MotorClaim motorClaim(const QString &number)
{
    ODClaim claim;
    claim.claim_no = number;
    claim.estimated_loss = 150.0;
    return MotorClaim(claim);
}

const QDateTime kLoadTime(QDate(2025, 3, 4), QTime(5, 6, 7, 89));
} // namespace

class TestCacheService : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    Preferences &prefs() { return Preferences::instance(); }

private Q_SLOTS:
    void initTestCase();
    void init();

    void emptyListsWriteTheFourKeys();
    void claimsAreWrittenInTheirMapForm();
    void failuresBecomeCacheException();
};

void TestCacheService::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
}

void TestCacheService::init()
{
    Preferences::setInstance(std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.ini"))));
    prefs().clear();
}

void TestCacheService::emptyListsWriteTheFourKeys()
{
    ClaimsCacheData data;
    data.lastUpdated = kLoadTime;
    awaitTask(CacheService().cacheClaims(data));
    QCOMPARE(prefs().getString(QStringLiteral("claims_cache")),
             QStringLiteral(R"({"tppClaims":[],"motorClaims":[],"closedTPPClaims":[],"closedMotorClaims":[]})"));
    QCOMPARE(prefs().getString(QStringLiteral("claims_last_updated")), QStringLiteral("2025-03-04T05:06:07.089"));
}

void TestCacheService::claimsAreWrittenInTheirMapForm()
{
    ClaimsCacheData data;
    data.tppClaims = {tppClaim(QStringLiteral("T-1")), tppClaim(QStringLiteral("T-2"))};
    data.motorClaims = {motorClaim(QStringLiteral("M-1"))};
    data.closedTPPClaims = {tppClaim(QStringLiteral("T-3"))};
    data.closedMotorClaims = {motorClaim(QStringLiteral("M-2")), motorClaim(QStringLiteral("M-3"))};
    data.lastUpdated = kLoadTime.addMSecs(1);
    awaitTask(CacheService().cacheClaims(data));

    const Json cache = Json::parse(toUtf8(*prefs().getString(QStringLiteral("claims_cache"))));
    QStringList keys;
    for (const auto &item : cache.items())
        keys << toQString(item.key());
    QCOMPARE(keys, (QStringList{QStringLiteral("tppClaims"), QStringLiteral("motorClaims"),
                                QStringLiteral("closedTPPClaims"), QStringLiteral("closedMotorClaims")}));
    QCOMPARE(dumpJson(cache["tppClaims"]), dumpJson(Json::array({data.tppClaims[0].toMap(), data.tppClaims[1].toMap()})));
    QCOMPARE(dumpJson(cache["motorClaims"]), dumpJson(Json::array({data.motorClaims[0].toMap()})));
    QCOMPARE(dumpJson(cache["closedTPPClaims"]), dumpJson(Json::array({data.closedTPPClaims[0].toMap()})));
    QCOMPARE(dumpJson(cache["closedMotorClaims"]),
             dumpJson(Json::array({data.closedMotorClaims[0].toMap(), data.closedMotorClaims[1].toMap()})));
    // Reals keep their fraction and every map starts with "_id".
    QVERIFY(prefs().getString(QStringLiteral("claims_cache"))->contains(QLatin1String("\"estimated_loss\":150.0")));
    QCOMPARE(toQString(cache["motorClaims"][0].begin().key()), QStringLiteral("_id"));
    QCOMPARE(prefs().getString(QStringLiteral("claims_last_updated")), QStringLiteral("2025-03-04T05:06:07.090"));
}

void TestCacheService::failuresBecomeCacheException()
{
    // No load time: nothing is written.
    ClaimsCacheData data;
    data.motorClaims = {motorClaim(QStringLiteral("M-1"))};
    try {
        awaitTask(CacheService().cacheClaims(data));
        QFAIL("no CacheException");
    } catch (const CacheException &e) {
        QCOMPARE(e.code(), QStringLiteral("CACHE_ERROR"));
        QCOMPARE(e.message(), QStringLiteral("Failed to cache claims data: Exception: The time of the load is missing"));
        QCOMPARE(e.originalError(), QStringLiteral("Exception: The time of the load is missing"));
    }
    QVERIFY(prefs().keys().isEmpty());

    // A store that cannot be written.
    const QString folder = m_dir.filePath(QStringLiteral("a-folder"));
    QVERIFY(QDir().mkpath(folder));
    Preferences::setInstance(std::make_unique<Preferences>(folder));
    data.lastUpdated = kLoadTime;
    const QString error = VELMO_ERROR_TEXT(awaitTask(CacheService().cacheClaims(data)));
    QCOMPARE(error, QStringLiteral("CacheException"));
}

QTEST_MAIN(TestCacheService)
#include "tst_cache_service.moc"
