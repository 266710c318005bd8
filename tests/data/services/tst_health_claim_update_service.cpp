/*
 * Tests the service that turns a HealthClaim into a JSON update body and sends it as a PUT to the
 * backend. For each test, init() builds a fresh fake backend, a signed-in session with a known
 * bearer token, a frozen clock and a log capture. cleanup() fails the test if that token reached
 * the log, then tears these down. The body tests check key count, key order and the root fields
 * that are derived from the first row of each list. The request tests check the method, the query
 * encoding, the headers and the JSON payload. The remaining tests cover a missing token, a silent
 * backend and the failure text.
 */
#include "data/models/health_claim.h"
#include "data/services/auth_service.h"
#include "data/services/health_claim_update_service.h"
#include "platform/clock.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/log_capture.h"
#include "support/test_session.h"

#include <QTemporaryDir>
#include <QTest>

// Both sides are dumped to JSON text, so the expected value is wrapped in Json first. A kind
// mismatch such as 77 against "77" therefore fails, and the message shows readable text.
#define JCOMPARE(actual, expected) QCOMPARE(dumpJsonText(actual), dumpJsonText(Json(expected)))

using Body = HealthClaimUpdateService::Body;
// Registering Body lets QTest data columns carry it and lets QFETCH read it back.
Q_DECLARE_METATYPE(HealthClaimUpdateService::Body)

namespace {
// init() installs this as the session token, and cleanup() fails the test if the text appears
// anywhere in the captured log.
const QString kToken = QStringLiteral("tok-SECRET-health");

// Keys come out in the order the Json iterator yields them, which is the order bodies() compares
// against.
QStringList keysOf(const Json &object)
{
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys << toQString(it.key());
    return keys;
}

// A claim with a short first hospital row, no pharmacy rows (and no root
// pharmacy keys to build one from), and an empty cell in the first pathology row.
HealthClaim sampleClaim()
{
    // The stored pathologylab_no of 77 tells the two body forms apart: addHospital is expected to
    // keep it, while the other kinds recompute it.
    Json map = Json::parse(R"({
        "_id": "abc123", "claim_no": "HC/1", "claim_of": "HEALTH", "insured_no": 98,
        "hospitals": [["City Hospital", "Main Road"], ["Second", "Addr", "Loc", "01/01/2026", "10:00", "Active", "", ""]],
        "pathology": [["Lab One", "", null]],
        "radiology": [["Scan", "Road", "Town"]],
        "occupation": [["Teacher", "School", "Pune"]],
        "pathologylab_no": 77,
        "investigator_dict": {"Hospital Tab": "Ravi"},
        "case_open": true
    })");
    return HealthClaim::fromMap(map);
}
} // namespace

class TestHealthClaimUpdateService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void bodies_data();
    void bodies();
    void rootFieldsFollowTheLists();
    void requestIsExact_data();
    void requestIsExact();
    void claimNumberArrivesWhole_data();
    void claimNumberArrivesWhole();
    void missingTokenSendsNothing();
    void silentBackendTimesOut();
    void failureText_data();
    void failureText();

private:
    // The temporary directory outlives every test and holds the preferences. The backend and log
    // are rebuilt in init(), so no request or log line carries over between tests.
    QTemporaryDir m_dir;
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<LogCapture> m_log;
};

void TestHealthClaimUpdateService::initTestCase() { test_session::useTestPreferences(m_dir); }

void TestHealthClaimUpdateService::init()
{
    m_backend = std::make_unique<FakeBackend>();
    // The session is pointed at the backend only after the backend exists, so every request in the
    // test reaches this instance.
    test_session::pointAt(*m_backend);
    AuthService::instance().setSessionForTesting(test_session::user(QStringLiteral("asha"), QStringLiteral("Manager Health")),
                                                 kToken);
    // The frozen time is what bodies() expects back as updated_at, in ISO form with milliseconds.
    Clock::setNowForTesting([] { return QDateTime(QDate(2026, 3, 7), QTime(14, 5, 9, 123)); });
    m_log = std::make_unique<LogCapture>();
    m_log->clear();
}

void TestHealthClaimUpdateService::cleanup()
{
    // This runs before m_log is reset, while the capture still holds the test's lines.
    QVERIFY2(!m_log->contains(kToken), "the bearer token reached the log");
    m_log.reset();
    m_backend.reset();
    // Both init() and silentBackendTimesOut change the clock, so it is restored after each test.
    Clock::reset();
}

void TestHealthClaimUpdateService::bodies_data()
{
    QTest::addColumn<Body>("kind");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QStringList>("last");
    QTest::addColumn<bool>("hasRootHospital");

    const QStringList hospitalKeys{"hospital_name", "hospital_add", "hospital_loc", "hospital_no"};
    // Key counts trace to one shared map: standard has 71 = 66 map keys + "id" + 4 root hospital
    // keys. Other consultation has 70 (no "id"). Add hospital has 67 = 66 + "updated_at". The
    // mapKeys comparison below depends on this.
    QTest::newRow("standard") << Body::standard << 71 << "id" << hospitalKeys << true;
    QTest::newRow("other consultation") << Body::otherConsultation << 70 << "_id" << hospitalKeys << true;
    QTest::newRow("add hospital") << Body::addHospital << 67 << "_id"
                                  << QStringList{"case_progress", "final_progress_at_close", "updated_at"} << false;
}

void TestHealthClaimUpdateService::bodies()
{
    QFETCH(Body, kind);
    QFETCH(int, count);
    QFETCH(QString, first);
    QFETCH(QStringList, last);
    QFETCH(bool, hasRootHospital);

    const HealthClaim claim = sampleClaim();
    const Json body = HealthClaimUpdateService::body(kind, claim);
    const QStringList keys = keysOf(body);
    QCOMPARE(keys.size(), count);
    QCOMPARE(keys.first(), first);
    // Only the tail is compared: the last last.size() keys must equal the given list, in order.
    QCOMPARE(keys.mid(keys.size() - last.size()), last);
    QCOMPARE(body.contains("hospital_name"), hasRootHospital);
    QVERIFY(!body.contains("investigator_dict"));

    // The map form's keys keep their order, "_id" beside "id" where both are.
    QStringList mapKeys = keys;
    // Removing the extras that are not map keys should leave exactly HealthClaim::mapKeys(), in
    // the same order.
    mapKeys.removeAll(QStringLiteral("id"));
    for (const char *extra : {"hospital_name", "hospital_add", "hospital_loc", "hospital_no", "updated_at"})
        mapKeys.removeAll(QString::fromLatin1(extra));
    QCOMPARE(mapKeys, HealthClaim::mapKeys());
    if (kind == Body::standard) {
        JCOMPARE(body["id"], "HC/1");
        QCOMPARE(keys.at(1), QStringLiteral("_id"));
    }
    // Kinds survive: integers stay integers, flags flags.
    QVERIFY(body["insured_no"].is_number_integer());
    QVERIFY(body["case_open"].is_boolean());
    if (kind == Body::addHospital) {
        JCOMPARE(body["updated_at"], "2026-03-07T14:05:09.123");
        // Add hospital sends the stored root value of 77 unchanged.
        JCOMPARE(body["pathologylab_no"], 77); // no recomputed root fields
    } else {
        // The other kinds rebuild the value from the first pathology row. That row has only three
        // cells, so the number is 0.
        JCOMPARE(body["pathologylab_no"], 0);
    }
}

// Root fields mirror row 0 of each list. A missing or null text cell becomes "NA" and a missing
// number becomes 0, while an empty string is sent as it stands.
void TestHealthClaimUpdateService::rootFieldsFollowTheLists()
{
    HealthClaim claim = sampleClaim();
    const Json body = HealthClaimUpdateService::standardBody(claim);
    // No pharmacy rows at all.
    JCOMPARE(body["pharmacy_name"], "NA");
    JCOMPARE(body["pharmacy_add"], "NA");
    JCOMPARE(body["pharmacy_loc"], "NA");
    JCOMPARE(body["pharmacy_no"], 0);
    // An empty cell is sent empty (shown as "NA"); a null cell is "NA".
    JCOMPARE(body["pathologylab_name"], "Lab One");
    JCOMPARE(body["pathologylab_add"], "");
    JCOMPARE(body["pathologylab_loc"], "NA");
    // A first hospital row with two cells.
    JCOMPARE(body["hospital_name"], "City Hospital");
    JCOMPARE(body["hospital_loc"], "NA");

    // An edit of hospital row 0 reaches both the list and the root field.
    claim.hospitals[0][0] = "Renamed";
    const Json edited = HealthClaimUpdateService::standardBody(claim);
    JCOMPARE(edited["hospitals"][0][0], "Renamed");
    JCOMPARE(edited["hospital_name"], "Renamed");

    // Deleting the only hospitals empties the root fields.
    claim.hospitals.clear();
    const Json emptied = HealthClaimUpdateService::standardBody(claim);
    JCOMPARE(emptied["hospitals"], Json::array());
    JCOMPARE(emptied["hospital_name"], "NA");
    JCOMPARE(emptied["hospital_no"], 0);
}

void TestHealthClaimUpdateService::requestIsExact_data()
{
    QTest::addColumn<Body>("kind");
    QTest::addColumn<QStringList>("headerNames");
    // Only add hospital sends Accept. requestIsExact checks this both ways, so an extra Accept on
    // the standard kind fails too.
    QTest::newRow("standard") << Body::standard << QStringList{"Content-Type", "Authorization"};
    QTest::newRow("add hospital") << Body::addHospital << QStringList{"Content-Type", "Accept", "Authorization"};
}

void TestHealthClaimUpdateService::requestIsExact()
{
    QFETCH(Body, kind);
    QFETCH(QStringList, headerNames);
    m_backend->onJson("PUT", "/api/update-form-health", 200, R"({"success": true})");
    const Json body = HealthClaimUpdateService::body(kind, sampleClaim());
    const HttpResponse response =
        awaitTask(HealthClaimUpdateService::send(QStringLiteral("HC/1"), body, kind));
    QCOMPARE(response.statusCode, 200);

    const FakeBackend::Request request = m_backend->lastRequest();
    QCOMPARE(request.method, QStringLiteral("PUT"));
    // The slash in "HC/1" must arrive percent-encoded as %2F inside form_id.
    QCOMPARE(request.rawQuery, QStringLiteral("form_id=HC%2F1"));
    for (const QString &wanted : headerNames)
        QVERIFY2(request.hasHeader(wanted), qPrintable(wanted));
    QCOMPARE(request.hasHeader(QStringLiteral("Accept")), headerNames.contains(QStringLiteral("Accept")));
    // value_or turns a missing header into an empty string, so the comparison fails with a message
    // instead of reading an empty optional.
    QCOMPARE(request.header(QStringLiteral("Authorization")).value_or(QString()), QStringLiteral("Bearer ") + kToken);
    JCOMPARE(parseJson(request.body), body);
}

void TestHealthClaimUpdateService::claimNumberArrivesWhole_data()
{
    QTest::addColumn<QString>("number");
    // Each number holds a character with meaning in a query string: a space, '&', '#' and '+'.
    // Each must decode back whole from form_id.
    QTest::newRow("blank") << "HC 12/A";
    QTest::newRow("ampersand") << "HC&12";
    QTest::newRow("hash") << "HC#12";
    QTest::newRow("plus") << "HC+12";
}

void TestHealthClaimUpdateService::claimNumberArrivesWhole()
{
    QFETCH(QString, number);
    m_backend->onJson("PUT", "/api/update-form-health", 200, R"({"success": true})");
    (void)awaitTask(HealthClaimUpdateService::send(number, Json::object(), Body::standard));
    const FakeBackend::Request request = m_backend->lastRequest();
    QCOMPARE(request.queryValue(QStringLiteral("form_id")).value_or(QString()), number);
    QVERIFY(!request.rawQuery.contains(QLatin1Char(' ')));
    QVERIFY(!request.rawQuery.contains(QLatin1Char('#')));
}

void TestHealthClaimUpdateService::missingTokenSendsNothing()
{
    // The user stays signed in but has no token, to show that the token alone is what the service
    // checks.
    AuthService::instance().setSessionForTesting(test_session::user(QStringLiteral("asha"), QStringLiteral("Manager Health")),
                                                 std::nullopt);
    const QString error = VELMO_ERROR_TEXT(awaitTask(
        HealthClaimUpdateService::send(QStringLiteral("HC/1"), Json::object(), Body::standard)));
    QCOMPARE(error, QStringLiteral("Exception: Authentication token not found"));
    // Zero requests shows the missing token is caught before anything goes on the wire.
    QCOMPARE(m_backend->requestCount(), 0);
}

void TestHealthClaimUpdateService::silentBackendTimesOut()
{
    // The claim's write queue waits on this answer, so it must end.
    Clock::setIntervalScaleForTesting(0.002);
    m_backend->on("PUT", "/api/update-form-health", FakeBackend::Response::silence());
    const QString error = VELMO_ERROR_TEXT(awaitTask(
        HealthClaimUpdateService::send(QStringLiteral("HC/1"), Json::object(), Body::standard), 5000));
    QVERIFY2(error.startsWith(QStringLiteral("TimeoutException")), qPrintable(error));
}

void TestHealthClaimUpdateService::failureText_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // Every case expects the same shape: prefix, status, " - ", then the raw body. For example,
    // 404 yields "Failed to update field: 404 - {"detail": "Form not found"}". This holds even for
    // a 200 whose success is false and for a 204 with no body.
    QTest::newRow("200 success false") << 200 << QByteArray(R"({"success": false, "message": "no"})");
    QTest::newRow("204 empty") << 204 << QByteArray();
    QTest::newRow("404") << 404 << QByteArray(R"({"detail": "Form not found"})");
}

void TestHealthClaimUpdateService::failureText()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    HttpResponse response;
    response.statusCode = status;
    response.body = body;
    QCOMPARE(HealthClaimUpdateService::failureText(QStringLiteral("Failed to update field: "), response),
             QStringLiteral("Failed to update field: %1 - ").arg(status) + QString::fromUtf8(body));
}

QTEST_MAIN(TestHealthClaimUpdateService)
#include "tst_health_claim_update_service.moc"
