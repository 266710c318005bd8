/*
 * Checks each writer of the claim update service. For each writer it builds a request body from
 * one sample claim and checks the body's key count, the key order at both ends, its fixed values
 * and its number formats. It then sends the body to a fake backend and reads back the exact
 * request. init points the service at a fresh fake backend, installs a signed-in session with a
 * known bearer token and pins the clock. cleanup fails the test if that token shows up in any
 * captured log line.
 */
#include "data/models/od_claim.h"
#include "data/services/auth_service.h"
#include "data/services/claim_update_service.h"
#include "platform/clock.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/log_capture.h"
#include "support/test_session.h"

#include <QTemporaryDir>
#include <QTest>

// Compares serialized text rather than values, so 40 and 40.0, or "40" and 40, count as different
// here.
#define JCOMPARE(actual, expected) QCOMPARE(dumpJsonText(actual), dumpJsonText(Json(expected)))

using Writer = ClaimUpdateService::Writer;
// QTest data columns of this enum type need it registered as a metatype before bodies_data can add
// them.
Q_DECLARE_METATYPE(ClaimUpdateService::Writer)

namespace {
const QString kToken = QStringLiteral("tok-SECRET-od");

// Collects keys in the object's own iteration order; the body test compares positions, so that
// order is itself part of what is checked.
QStringList keysOf(const Json &object)
{
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys << toQString(it.key());
    return keys;
}

// Tab flags set, a foreign "claim_of", an amount without fraction.
MotorClaim sampleClaim()
{
    // The map goes through ODClaim::fromMap and then MotorClaim, so each body below shows how one
    // claim read as OD is written by a given writer.
    Json map = Json::parse(R"({
        "claim_no": "OD 1&2", "claim_of": "OD", "company": "Acme", "insured_no": 98,
        "insured_tab": true, "hospital_tab": true, "estimated_loss": 12500,
        "hospitals": [["City", "Road", "Town", "01/01/2026", "10:00", "Active", "", ""]],
        "triggers": [["Late intimation", "NA"]], "case_open": true, "final_progress_at_close": 40
    })");
    return MotorClaim(ODClaim::fromMap(map));
}
} // namespace

class TestClaimUpdateService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_session::useTestPreferences(m_dir); }
    void init();
    void cleanup();

    void bodies_data();
    void bodies();
    void requestIsExact_data();
    void requestIsExact();
    void missingTokenSendsNothing();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<LogCapture> m_log;
};

void TestClaimUpdateService::init()
{
    m_backend = std::make_unique<FakeBackend>();
    test_session::pointAt(*m_backend);
    AuthService::instance().setSessionForTesting(test_session::user(QStringLiteral("omar"), QStringLiteral("Manager OD")),
                                                 kToken);
    // A fixed instant lets the hospital-add row compare updated_at with an exact string down to
    // the millisecond.
    Clock::setNowForTesting([] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 123)); });
    m_log = std::make_unique<LogCapture>();
    // Starts each test with an empty capture, so cleanup's token check sees only this test's
    // lines.
    m_log->clear();
}

void TestClaimUpdateService::cleanup()
{
    // Runs after every test function, so a token that leaks fails the test that leaked it.
    QVERIFY2(!m_log->contains(kToken), "the bearer token reached the log");
    m_log.reset();
    m_backend.reset();
    Clock::reset();
}

void TestClaimUpdateService::bodies_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("firstKeys");
    QTest::addColumn<QString>("claimOf");
    QTest::addColumn<bool>("tabsAsHeld");
    QTest::addColumn<QStringList>("lastKeys");

    // The last three keys shared by the three writers that keep the claim's own tab flags.
    const QStringList tail{"vehicle_type", "estimated_loss", "case_progress"};
    QTest::newRow("field edit") << Writer::odFieldEdit << 52 << QStringList{"_id", "claim_of", "claim_no", "company"}
                                << "MOTOR" << true << tail;
    QTest::newRow("trigger change") << Writer::odTriggerChange << 52
                                    << QStringList{"_id", "claim_no", "claim_of", "company"} << "MOTOR" << true << tail;
    QTest::newRow("hospital edit") << Writer::odHospitalEdit << 52
                                   << QStringList{"_id", "hospitals", "claim_no", "claim_of"} << "MOTOR" << true
                                   << tail;
    // Hospital add is the odd row: 54 keys, the two extra being final_progress_at_close and
    // updated_at at the very end; claim_of is kept as the claim's "OD" instead of "MOTOR", and
    // both tab flags go out false though the sample holds true.
    QTest::newRow("hospital add") << Writer::odHospitalAdd << 54 << QStringList{"_id", "claim_no", "company", "claim_of"}
                                  << "OD" << false
                                  << QStringList{"case_progress", "final_progress_at_close", "updated_at"};
}

void TestClaimUpdateService::bodies()
{
    QFETCH(Writer, writer);
    QFETCH(int, count);
    QFETCH(QStringList, firstKeys);
    QFETCH(QString, claimOf);
    QFETCH(bool, tabsAsHeld);
    QFETCH(QStringList, lastKeys);

    // body is static: it needs only the writer and the claim's map, with no session or network.
    const Json body = ClaimUpdateService::body(writer, sampleClaim().toMap());
    const QStringList keys = keysOf(body);
    QCOMPARE(keys.size(), count);
    QCOMPARE(keys.mid(0, firstKeys.size()), firstKeys);
    // keys.mid(size - n) gives the last n keys; with 52 keys and the three-key tail it starts at
    // index 49.
    QCOMPARE(keys.mid(keys.size() - lastKeys.size()), lastKeys);
    QStringList unique = keys;
    // removeDuplicates returns how many entries it dropped, so 0 means every key appears once.
    QCOMPARE(unique.removeDuplicates(), 0);
    QVERIFY(!body.contains("investigator_dict"));
    JCOMPARE(body["_id"], "OD 1&2");
    JCOMPARE(body["claim_of"], toUtf8(claimOf));
    JCOMPARE(body["insured_tab"], tabsAsHeld);
    JCOMPARE(body["hospital_tab"], tabsAsHeld);
    // driver_tab is false in every row because the sample sets no driver flag.
    JCOMPARE(body["driver_tab"], false);
    // insured_no is 98 in the sample and must stay an integer, unlike estimated_loss, which gains
    // a fraction.
    QVERIFY(body["insured_no"].is_number_integer());
    // The amount keeps its fraction on the wire.
    QVERIFY(dumpJsonText(body).contains(QStringLiteral("\"estimated_loss\":12500.0")));
    if (writer == Writer::odHospitalAdd) {
        JCOMPARE(body["updated_at"], "2024-03-05T14:07:09.123");
        JCOMPARE(body["final_progress_at_close"], 40);
    } else {
        QVERIFY(!body.contains("final_progress_at_close"));
        QVERIFY(!body.contains("updated_at"));
    }
}

void TestClaimUpdateService::requestIsExact_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<bool>("accept");
    QTest::newRow("field edit") << Writer::odFieldEdit << true;
    QTest::newRow("trigger change") << Writer::odTriggerChange << false;
    QTest::newRow("hospital add") << Writer::odHospitalAdd << true;
}

void TestClaimUpdateService::requestIsExact()
{
    QFETCH(Writer, writer);
    QFETCH(bool, accept);
    // Every writer shown targets the same PUT route, so one stub serves all rows.
    m_backend->onJson("PUT", "/api/update-form-od", 200, R"({"success": true})");
    const MotorClaim claim = sampleClaim();
    const Json body = ClaimUpdateService::body(writer, claim.toMap());
    const HttpResponse response = awaitTask(ClaimUpdateService::send(writer, claim.claim_no, body));
    QCOMPARE(response.statusCode, 200);

    const FakeBackend::Request request = m_backend->lastRequest();
    QCOMPARE(request.method, QStringLiteral("PUT"));
    // form_id carries the claim number "OD 1&2", whose space and ampersand must be encoded; the
    // next check confirms no raw space reached the query.
    QCOMPARE(request.queryValue(QStringLiteral("form_id")).value_or(QString()), claim.claim_no);
    QVERIFY(!request.rawQuery.contains(QLatin1Char(' ')));
    QCOMPARE(request.header(QStringLiteral("Content-Type")).value_or(QString()), QStringLiteral("application/json"));
    // Of these rows, only trigger change sends no Accept header.
    QCOMPARE(request.hasHeader(QStringLiteral("Accept")), accept);
    QCOMPARE(request.header(QStringLiteral("Authorization")).value_or(QString()), QStringLiteral("Bearer ") + kToken);
    // The body goes out byte for byte as dumpJson writes it, so key order and number format reach
    // the wire unchanged.
    QCOMPARE(request.body, QByteArray(dumpJson(body)));
}

void TestClaimUpdateService::missingTokenSendsNothing()
{
    // Same user, but no token: send must fail before any request is made.
    AuthService::instance().setSessionForTesting(test_session::user(QStringLiteral("omar"), QStringLiteral("Manager OD")),
                                                 std::nullopt);
    const QString error = VELMO_ERROR_TEXT(
        awaitTask(ClaimUpdateService::send(Writer::odFieldEdit, QStringLiteral("OD/1"), Json::object())));
    QCOMPARE(error, QStringLiteral("Exception: Authentication token not found"));
    // Zero requests shows the token check happens before anything is sent.
    QCOMPARE(m_backend->requestCount(), 0);
}

QTEST_MAIN(TestClaimUpdateService)
#include "tst_claim_update_service.moc"
