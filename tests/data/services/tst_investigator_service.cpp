/*
 * Checks InvestigatorService against a FakeBackend: init signs in an admin with a fixed bearer
 * token, points the service at the fake server and pins the clock to a fixed morning, and cleanup
 * fails the test if that token reached the captured log before tearing everything down. Each
 * data-driven test primes one canned answer per endpoint path, awaits the service's task and
 * compares the parsed result or the error text, then inspects the last recorded request for path,
 * query and Authorization header. tatDays is called directly with an explicit today, and the
 * statistics tests feed all three endpoints to check counting, averaging, location lookup and
 * request order.
 */
#include "core/exceptions/app_exception.h"
#include "core/exceptions/text_exception.h"
#include "data/services/auth_service.h"
#include "data/services/investigator_service.h"
#include "platform/clock.h"
#include "platform/env_file.h"
#include "platform/preferences.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/log_capture.h"
#include "support/refusing_port.h"
#include "support/test_session.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Distinctive enough that cleanup can search the captured log for it; init installs it as the
// session's bearer.
const QString kToken = QStringLiteral("inv-TOKEN-9");
// The fake backend is primed on these exact paths and the recorded request's path is compared with
// them, so they must match what the service asks for.
const QString kOpenPath = QStringLiteral("/api/fetch-all-open-claims-by-investigator");
const QString kClosedPath = QStringLiteral("/api/fetch-all-closed-claims-by-investigator");
const QString kAllPath = QStringLiteral("/api/fetch-all-investigators");

// The kind of each element: "mact", "od", "health" or "map" with its claim number.
QStringList describe(const QList<InvestigatorClaim> &claims)
{
    QStringList out;
    for (const auto &claim : claims) {
        // Relies on the variant's alternative order: index 0 MACTClaim, 1 ODClaim, 2 HealthClaim,
        // and anything else is read as the raw Json map, whose claim_no is taken as text with an
        // empty default.
        switch (claim.index()) {
        case 0: out << QStringLiteral("mact:") + std::get<MACTClaim>(claim).claim_no; break;
        case 1: out << QStringLiteral("od:") + std::get<ODClaim>(claim).claim_no; break;
        case 2: out << QStringLiteral("health:") + std::get<HealthClaim>(claim).claim_no; break;
        default:
            out << QStringLiteral("map:") + toQString(std::get<Json>(claim).value("claim_no", std::string()));
            break;
        }
    }
    return out;
}
} // namespace

// Each slot runs between init and cleanup, so every test gets a new FakeBackend, a fresh admin
// session and an empty log.
class TestInvestigatorService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void allInvestigators_data();
    void allInvestigators();
    void investigatorNames_data();
    void investigatorNames();
    void claimsAreClassified_data();
    void claimsAreClassified();
    void tatDays_data();
    void tatDays();
    void statistics();
    void statisticsWhenBackendFails();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<FakeBackend> m_backend;
    RefusingPort m_refusing;
    std::unique_ptr<LogCapture> m_log;
};

void TestInvestigatorService::initTestCase()
{
    test_session::useTestPreferences(m_dir);
}

void TestInvestigatorService::init()
{
    m_backend = std::make_unique<FakeBackend>();
    test_session::pointAt(*m_backend);
    Auth user;
    user.role = QStringLiteral("admin");
    AuthService::instance().setSessionForTesting(user, kToken);
    // The service's day counts for open claims run against this fixed now, which is why the
    // statistics expectations can be exact.
    Clock::setNowForTesting([] { return QDateTime(QDate(2025, 3, 11), QTime(9, 30)); });
    m_log = std::make_unique<LogCapture>();
    m_log->clear();
}

void TestInvestigatorService::cleanup()
{
    // A check in cleanup fails the test that just ran, so a leaked token is blamed on the right
    // case; it must run before the log is reset, or there would be nothing to search.
    QVERIFY2(!m_log->contains(kToken), "the bearer token reached the log");
    m_log.reset();
    m_backend.reset();
    Clock::reset();
    AuthService::instance().setSessionForTesting(std::nullopt, std::nullopt);
}

void TestInvestigatorService::allInvestigators_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("names");
    // Empty when the list arrives; else part of the error's message.
    QTest::addColumn<QString>("failure");
    // The first record is kept whole, extra keys included, which the exact-text comparison near
    // the end of allInvestigators checks.
    QTest::newRow("list") << 200
                          << QByteArray(R"([{"Investigators":"Ravi","Contact":98,"Area of Operation":"Pune"},)"
                                        R"({"Investigators":"Meena"}])")
                          << QStringList{"Ravi", "Meena"} << "";
    // The bare string element is not a record and is dropped rather than failing the whole list.
    QTest::newRow("malformed element skipped") << 200 << QByteArray(R"([{"Investigators":"Ravi"},"x"])")
                                               << QStringList{"Ravi"} << "";
    // Unlike fetchInvestigatorNames, this call accepts only a bare top-level list; a list under
    // data is a failure whose message mentions no list.
    QTest::newRow("list under data is not accepted") << 200 << QByteArray(R"({"data":[{"Investigators":"R"}]})")
                                                     << QStringList{} << "no list";
    QTest::newRow("server error") << 500 << QByteArray(R"({"error":"Database down"})") << QStringList{}
                                  << "Database down";
    QTest::newRow("not json") << 200 << QByteArray("<html>") << QStringList{} << "answered unexpectedly";
}

void TestInvestigatorService::allInvestigators()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, names);
    QFETCH(QString, failure);
    m_backend->onJson(QStringLiteral("GET"), kAllPath, status, body);
    if (!failure.isEmpty()) {
        // Passed on: an empty list would read as "no investigators".
        try {
            awaitTask(InvestigatorService::instance().fetchAllInvestigators());
            QFAIL("the failed fetch answered a list");
        } catch (const AppException &e) {
            QVERIFY2(e.message().contains(failure), qPrintable(e.message()));
        }
        return;
    }
    const QList<Json> investigators = awaitTask(InvestigatorService::instance().fetchAllInvestigators());
    QStringList got;
    for (const Json &record : investigators)
        got << toQString(record.value("Investigators", std::string()));
    QCOMPARE(got, names);
    // Only the list row expects two names, so this limits the exact-text check to it; the text
    // also pins the key order as the server sent it.
    if (!investigators.isEmpty() && names.size() == 2)
        QCOMPARE(dumpJsonText(investigators.first()),
                 QStringLiteral(R"({"Investigators":"Ravi","Contact":98,"Area of Operation":"Pune"})"));
    QCOMPARE(m_backend->lastRequest().header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + kToken);
}

void TestInvestigatorService::investigatorNames_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("names");
    // Empty when the names arrive; else the error's text.
    QTest::addColumn<QString>("failure");
    // Names are trimmed, whitespace-only names, records without the key and non-objects are
    // dropped, and the rest sorted ignoring case, so the lower-case name lands by its letter, not
    // before the capitals.
    QTest::newRow("sorted without case, blanks dropped")
        << 200 << QByteArray(R"([{"Investigators":"ravi"},{"Investigators":"  "},{"Investigators":" Asha "},)"
                             R"({"Other":"x"},"not a record",{"Investigators":"Meena"}])")
        << QStringList{"Asha", "Meena", "ravi"} << "";
    // Here a list under data is accepted, the opposite of fetchAllInvestigators.
    QTest::newRow("list under data") << 200 << QByteArray(R"({"data":[{"Investigators":"R"}]})") << QStringList{"R"}
                                     << "";
    // Compared whole: the expected text starts with the exception type and names the status, the
    // empty body adding nothing.
    QTest::newRow("server error") << 503 << QByteArray("{}") << QStringList{}
                                  << "Exception: Failed to fetch investigators: 503";
    QTest::newRow("object without list") << 200 << QByteArray(R"({"data":{}})") << QStringList{}
                                         << "Exception: Invalid response format";
}

// The intake forms' names: the request carries the user's bearer, the answer
// is read and sorted here, and a failure is passed on with its reason.
void TestInvestigatorService::investigatorNames()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, names);
    QFETCH(QString, failure);
    m_backend->onJson(QStringLiteral("GET"), kAllPath, status, body);
    // Stays empty on success, so comparing it with an empty failure column also asserts that no
    // error was raised.
    QString error;
    QStringList got;
    try {
        got = awaitTask(InvestigatorService::instance().fetchInvestigatorNames());
    } catch (const std::exception &e) {
        error = errorText(e);
    }
    QCOMPARE(error, failure);
    QCOMPARE(got, names);
    // Checked for failing rows too: the request must still have gone out as a GET with the bearer.
    const FakeBackend::Request request = m_backend->lastRequest();
    QCOMPARE(request.method, QStringLiteral("GET"));
    QCOMPARE(request.path, kAllPath);
    QCOMPARE(request.header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + kToken);
}

void TestInvestigatorService::claimsAreClassified_data()
{
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("expected");
    // The expected list shows record by record what the service makes of each: T1 becomes MACT, O1
    // OD, H1 and H2 health, X1 stays a raw map, while O2, whose insured_tab holds text, and the
    // bare 5 give no element.
    const QByteArray rows = R"([
        {"claim_no":"T1","mact_no":"MACT/9","vehicle_make":"Tata"},
        {"claim_no":"O1","vehicle_make":"Maruti","hospital_tab":true},
        {"claim_no":"H1","claim_of":"HEALTH"},
        {"claim_no":"H2","pharmacy_tab":false},
        {"claim_no":"X1","claim_of":"OTHER"},
        {"claim_no":"O2","vehicle_make":"Kia","insured_tab":"yes"},
        5
    ])";
    const QStringList expected{"mact:T1", "od:O1", "health:H1", "health:H2", "map:X1"};
    // Open and closed endpoints share one classification, so the same rows must give the same
    // kinds.
    QTest::newRow("open") << false << rows << expected;
    QTest::newRow("closed") << true << rows << expected;
    // The closed endpoint accepts rows wrapped under data, and a record with only an admission
    // date reads as health.
    QTest::newRow("closed, rows under data") << true << QByteArray(R"({"data":[{"claim_no":"H9","date_of_admission":"1/1/2025"}]})")
                                             << QStringList{"health:H9"};
    // A data member that is not a list is a failure, but a success object with no data at all is
    // an empty list.
    QTest::newRow("open, data not a list") << false << QByteArray(R"({"data":"none"})") << QStringList{"failed"};
    QTest::newRow("open, success without data") << false << QByteArray(R"({"success":true})") << QStringList{};
    QTest::newRow("closed, broken json") << true << QByteArray(R"([{"claim_no":)") << QStringList{"failed"};
}

void TestInvestigatorService::claimsAreClassified()
{
    QFETCH(bool, closed);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, expected);
    const QString path = closed ? kClosedPath : kOpenPath;
    m_backend->onJson(QStringLiteral("GET"), path, 200, body);
    auto &service = InvestigatorService::instance();
    // The space and ampersand test the query encoding: spaces become + and & becomes %26, so the
    // name cannot split into a second parameter.
    const QString name = QStringLiteral("A. Kumar & Co");
    QStringList got;
    try {
        got = describe(awaitTask(closed ? service.fetchClosedClaimsByInvestigator(name)
                                        : service.fetchClaimsByInvestigator(name)));
    } catch (const AppException &) {
        // A failure becomes a marker row so failing and succeeding rows share one comparison.
        got = QStringList{QStringLiteral("failed")};
    }
    QCOMPARE(got, expected);
    const auto request = m_backend->lastRequest();
    QCOMPARE(request.path, path);
    QCOMPARE(request.rawQuery, QStringLiteral("investigator_name=A.+Kumar+%26+Co"));
    QCOMPARE(request.header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + kToken);
}

void TestInvestigatorService::tatDays_data()
{
    QTest::addColumn<QString>("allocation");
    QTest::addColumn<QString>("close");
    QTest::addColumn<int>("days"); // -1: left out
    // The today passed in is the 11th of the same month, so day 1 gives 10; leading zeros are
    // optional, as the next row shows.
    QTest::newRow("open, same month") << "01/03/2025" << "" << 10;
    QTest::newRow("open, no leading zeros") << "1/3/2025" << "" << 10;
    QTest::newRow("closed") << "01/02/2025" << "15/02/2025" << 14;
    // Allocation after close still gives 20 minus 10 = 10, not -10.
    QTest::newRow("allocated after close") << "20/02/2025" << "10/02/2025" << 10;
    // The close date may also be ISO text with a time: the 20th to the 25th gives 5.
    QTest::newRow("iso close date this client writes") << "20/02/2025" << "2025-02-25T10:00:00.000" << 5;
    // A missing allocation, two parts, an impossible day or month, letters or an unreadable close
    // date all give no value rather than a guess.
    QTest::newRow("no allocation") << "" << "10/02/2025" << -1;
    QTest::newRow("two parts") << "02/2025" << "" << -1;
    QTest::newRow("no such day") << "31/02/2025" << "" << -1;
    QTest::newRow("month 13") << "01/13/2024" << "" << -1;
    QTest::newRow("not a number") << "aa/02/2025" << "" << -1;
    QTest::newRow("unreadable close") << "01/02/2025" << "soon" << -1;
}

void TestInvestigatorService::tatDays()
{
    QFETCH(QString, allocation);
    QFETCH(QString, close);
    QFETCH(int, days);
    // Called as a static function with an explicit today, so these rows do not depend on the
    // pinned clock.
    const auto result = InvestigatorService::tatDays(allocation, close, QDate(2025, 3, 11));
    QCOMPARE(result.has_value() ? int(*result) : -1, days);
}

void TestInvestigatorService::statistics()
{
    // Open: 10 days (MACT) and a map of no known shape; closed: 14 (OD),
    // 5 (health closed by this client), one impossible date left out.
    m_backend->onJson(QStringLiteral("GET"), kOpenPath, 200,
                      R"([{"claim_no":"T1","mact_no":"M","allocation_date":"01/03/2025"},{"claim_no":"Z"}])");
    m_backend->onJson(QStringLiteral("GET"), kClosedPath, 200,
                      R"([{"claim_no":"O1","vehicle_make":"K","allocation_date":"01/02/2025","case_close_date":"15/02/2025"},
                          {"claim_no":"H1","claim_of":"HEALTH","allocation_date":"20/02/2025","case_close_date":"2025-02-25T10:00:00.000"},
                          {"claim_no":"H2","claim_of":"HEALTH","allocation_date":"30/02/2025","case_close_date":"01/03/2025"}])");
    // The record without a name is passed over, and the upper-case name matches the lookup
    // although the argument differs in case and has surrounding spaces.
    m_backend->onJson(QStringLiteral("GET"), kAllPath, 200,
                      R"([{"Investigators":"Meena","Area of Operation":"Delhi"},{"Area of Operation":"Nowhere"},
                          {"Investigators":"RAVI KUMAR","Area of Operation":"Pune"}])");

    const InvestigatorStats stats =
        awaitTask(InvestigatorService::instance().calculateInvestigatorStats(QStringLiteral(" ravi kumar ")));
    // Cases are counted whether or not they yield a day count; only the average uses the day
    // counts.
    QCOMPARE(stats.openCases, 2);
    QCOMPARE(stats.closedCases, 3);
    QCOMPARE(stats.averageTAT, 9); // (10 + 14 + 5) / 3, fraction discarded
    QCOMPARE(stats.location, QStringLiteral("Pune"));
    // toMap uses these camelCase keys in this order, which the exact-text comparison pins.
    QCOMPARE(dumpJsonText(stats.toMap()),
             QStringLiteral(R"({"openCases":2,"closedCases":3,"averageTAT":9,"location":"Pune"})"));

    // One after the other: open claims, closed claims, then the investigators.
    QStringList order;
    for (const auto &request : m_backend->requests())
        order << request.path;
    QCOMPARE(order, (QStringList{kOpenPath, kClosedPath, kAllPath}));
}

void TestInvestigatorService::statisticsWhenBackendFails()
{
    // An area that is not text costs the location only.
    m_backend->onJson(QStringLiteral("GET"), kOpenPath, 200, R"([{"claim_no":"Z"}])");
    m_backend->onJson(QStringLiteral("GET"), kClosedPath, 200, "[]");
    m_backend->onJson(QStringLiteral("GET"), kAllPath, 200, R"([{"Investigators":"Ravi","Area of Operation":7}])");
    InvestigatorStats stats = awaitTask(InvestigatorService::instance().calculateInvestigatorStats(QStringLiteral("Ravi")));
    // A number where text is expected gives Unknown for the location while the counts stay; with
    // no day counts the average is 0.
    QCOMPARE(stats, (InvestigatorStats{1, 0, 0, QStringLiteral("Unknown")}));

    // A failed list fails the figures: zeros would read as no cases.
    m_backend->onJson(QStringLiteral("GET"), kClosedPath, 500, R"({"detail":"Database down"})");
    // The later registration for the closed path takes over, and its 500 surfaces as
    // ServerException.
    QVERIFY_THROWS_EXCEPTION(ServerException,
                             awaitTask(InvestigatorService::instance().calculateInvestigatorStats(QStringLiteral("Ravi"))));

    // The environment's base URL now names a port that refuses connections, and resetBaseUrl is
    // called after it so the next request goes there.
    Env::set(EnvFile::parse(QStringLiteral("BASE_URL=") + m_refusing.baseUrl()));
    AuthService::resetBaseUrl();
    const QString text = VELMO_ERROR_TEXT(
        awaitTask(InvestigatorService::instance().calculateInvestigatorStats(QStringLiteral("Ravi"))));
    QVERIFY2(text.startsWith(QLatin1String("SocketException")), qPrintable(text));
}

QTEST_MAIN(TestInvestigatorService)
#include "tst_investigator_service.moc"
