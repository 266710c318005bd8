/*
 * Tests that fetching one claim's appointments sends a GET to the appointments path, with the
 * claim's form id and case type in the query and the deployment's appointment token as bearer. The
 * test never uses the signed-in user's token, and neither token may reach the log. Before every
 * row, init builds a fresh fake backend, writes its URL and the fixed token into the environment,
 * and signs in a user holding a different token. Each row then answers with a status and body and
 * compares the row names or the error text. Cleanup scans the captured log for both tokens before
 * tearing down.
 */
#include "core/exceptions/text_exception.h"
#include "data/services/appointment_service.h"
#include "data/services/auth_service.h"
#include "platform/env_file.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/log_capture.h"
#include "support/test_session.h"

#include <QTemporaryDir>
#include <QTest>

namespace {
// The two tokens differ so the Authorization check can tell which one was sent; cleanup searches
// the log for both.
const QString kFixedToken = QStringLiteral("appt-FIXED-31");
const QString kUserToken = QStringLiteral("user-TOKEN-77");
const QString kPath = QStringLiteral("/api/get-appointments");
} // namespace

// One claim's appointments: asked with the deployment's token, never the user's.
class TestAppointmentService : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Rebuilt in init for every data row, so routes and the last request never carry over between
    // rows.
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<LogCapture> m_log;

private Q_SLOTS:
    void initTestCase() { test_session::useTestPreferences(m_dir); }

    void init()
    {
        m_backend = std::make_unique<FakeBackend>();
        // The environment needs the fake backend's own URL, so the backend has to exist first;
        // resetBaseUrl follows so the new BASE_URL is the one AuthService uses.
        Env::set(EnvFile::parse(QStringLiteral("BASE_URL=%1\nAPPOINTMENT_TOKEN=%2").arg(m_backend->baseUrl(), kFixedToken)));
        AuthService::resetBaseUrl();
        // With a session holding kUserToken, the Authorization check below would catch a service
        // that sent the user's token instead of the fixed one.
        AuthService::instance().setSessionForTesting(test_session::user(QStringLiteral("a"), QStringLiteral("admin")),
                                                     kUserToken);
        // Capture starts after setup, so the scan in cleanup covers the fetch itself.
        m_log = std::make_unique<LogCapture>();
    }

    void cleanup()
    {
        // Checked for every row, failed ones included, since error paths can log too.
        QVERIFY(!m_log->contains(kFixedToken));
        QVERIFY(!m_log->contains(kUserToken));
        m_log.reset();
        m_backend.reset();
        AuthService::instance().setSessionForTesting(std::nullopt, std::nullopt);
    }

    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("failure");
        QTest::newRow("two rows") << 200
                                  << QByteArray(R"({"appointments":[{"name":"Asha"},{"name":"Ravi"}],"count":2})")
                                  << QStringList{"Asha", "Ravi"} << "";
        // A 200 without an appointments list gives no rows rather than an error.
        QTest::newRow("no list") << 200 << QByteArray(R"({"count":0})") << QStringList{} << "";
        // A non-2xx answer raises, and its whole error text is compared.
        QTest::newRow("refused") << 404 << QByteArray(R"({"detail":"x"})") << QStringList{}
                                 << "Exception: Refresh API error: 404";
    }
    void answers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, names);
        QFETCH(QString, failure);
        m_backend->onJson(QStringLiteral("GET"), kPath, status, body);
        QString error;
        QStringList got;
        try {
            // "HC 1/2" holds a space and a slash, so the query check below also covers encoding:
            // space becomes '+' and slash '%2F'.
            const ClaimRows rows = awaitTask(AppointmentService::fetchAppointments(QStringLiteral("HC 1/2"),
                                                                                   QStringLiteral("HEALTH")));
            for (const Json &row : rows.rows())
                got << toQString(row.value("name", std::string()));
        } catch (const std::exception &e) {
            error = errorText(e);
        }
        QCOMPARE(error, failure);
        QCOMPARE(got, names);

        // The request checks run on every row, the refused one too, so the request's shape never
        // depends on the answer.
        const FakeBackend::Request request = m_backend->lastRequest();
        QCOMPARE(request.method, QStringLiteral("GET"));
        QCOMPARE(request.path, kPath);
        QCOMPARE(request.rawQuery, QStringLiteral("form_id=HC+1%2F2&case_of=HEALTH"));
        QCOMPARE(request.header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + kFixedToken);
        QCOMPARE(request.header(QStringLiteral("accept")), QStringLiteral("application/json"));
    }
};

QTEST_MAIN(TestAppointmentService)
#include "tst_appointment_service.moc"
