/*
 * Tests the service that assigns and reassigns investigators to claim tabs, using PUT requests
 * that carry only query parameters. Preferences and one log capture are created once for the run.
 * Each test gets a fresh fake backend that answers the assign path with 200 by default, a
 * signed-in admin session, and cleared warnings and log lines. The tests cover query encoding and
 * headers, how an answer is judged accepted, refused or unknown, and how a case type maps to a
 * line. They also cover how form rows are read and skipped, which failures warn, and how a retry
 * resends only failed rows. Before resending, a retry settles unknown rows by reading the claim's
 * open list. cleanupTestCase checks that the remaining log lines never hold the token.
 */
#include "data/services/auth_service.h"
#include "data/services/investigator_assignment_service.h"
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
// cleanupTestCase checks every remaining log line for this text.
const QString kToken = QStringLiteral("tok-assign-7c1e");
const QString kAssign = QStringLiteral("/api/assign-investigator-to-tab");

// With this user signed in, the expected queries carry assigned_by=Admin and changed_by=Admin.
Auth signedInUser() { return test_session::user(QStringLiteral("meera"), QStringLiteral("admin")); }

Json parse(const char *text) { return Json::parse(text); }
} // namespace

class TestInvestigatorAssignmentService : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<FakeBackend> m_backend;
    // The tests point requests at this base URL when they expect a connection that is refused
    // rather than answered. They expect "No internet connection" or a SocketException in return.
    RefusingPort m_refusing;
    std::unique_ptr<LogCapture> m_log;
    // This collects each text the service hands to the warning callback. init() clears it, so the
    // counts are per test.
    QStringList m_warnings;

    InvestigatorAssignmentService::WarningCallback recorder()
    {
        return [this](const QString &text) { m_warnings << text; };
    }

    // The report is discarded here. Tests that inspect assigned, unknown or failures call
    // assignFromForm themselves.
    void runStep(const Json &form, const QString &caseType)
    {
        awaitTask(InvestigatorAssignmentService::assignFromForm(form, caseType, recorder()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        Preferences::setInstance(std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.ini"))));
        // The capture lives for the whole run and is cleared in init(), not rebuilt.
        m_log = std::make_unique<LogCapture>();
    }

    void init()
    {
        m_backend = std::make_unique<FakeBackend>();
        test_session::pointAt(*m_backend);
        AuthService::instance().setSessionForTesting(signedInUser(), kToken);
        // This is the fallback answer. Answers added with queue() are used once before it, which
        // is why a queued 500 fails only the first row.
        m_backend->onJson(QStringLiteral("PUT"), kAssign, 200, R"({"message":"ok"})");
        m_warnings.clear();
        m_log->clear();
    }

    void cleanup()
    {
        m_backend.reset();
        Clock::reset();
    }

    void cleanupTestCase()
    {
        for (const QString &line : m_log->lines())
            QVERIFY2(!line.contains(kToken), qPrintable(line));
        m_log.reset();
    }

    void assignAndReassignCarryQueryAndBearerSet()
    {
        // The values include a slash, spaces and '&'. The expected query shows form encoding: a
        // space becomes '+', '/' becomes %2F, '&' becomes %26, and "Nëw" becomes its UTF-8 bytes
        // %C3%AB. Parameters appear in a fixed order.
        const HttpResponse assigned = awaitTask(InvestigatorAssignmentService::assign(
            QStringLiteral("CL/22 7"), QStringLiteral("Ravi Kumar & Sons"), QStringLiteral("Driver Tab"),
            QStringLiteral("MOTOR")));
        QCOMPARE(assigned.statusCode, 200);
        // A 404 comes back as a response with its status, not as an error.
        m_backend->onJson(QStringLiteral("PUT"), QStringLiteral("/api/reassign-investigator-tab"), 404, "{}");
        const HttpResponse reassigned = awaitTask(InvestigatorAssignmentService::reassign(
            QStringLiteral("H-9"), QStringLiteral("Old One"), QStringLiteral("Nëw"), QStringLiteral("Insured Tab"),
            QStringLiteral("HEALTH")));
        QCOMPARE(reassigned.statusCode, 404);

        const QList<FakeBackend::Request> requests = m_backend->requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].method, QStringLiteral("PUT"));
        QCOMPARE(requests[0].path, kAssign);
        QCOMPARE(requests[0].rawQuery,
                 QStringLiteral("form_id=CL%2F22+7&investigator_name=Ravi+Kumar+%26+Sons&tab_name=Driver+Tab"
                                "&case_of=MOTOR&assigned_by=Admin"));
        QCOMPARE(requests[1].path, QStringLiteral("/api/reassign-investigator-tab"));
        QCOMPARE(requests[1].rawQuery,
                 QStringLiteral("form_id=H-9&old_investigator=Old+One&new_investigator=N%C3%ABw&tab_name=Insured+Tab"
                                "&case_of=HEALTH&changed_by=Admin"));
        // Every request carries its data only in the query, with bearer auth and JSON Accept and
        // Content-Type headers.
        for (const FakeBackend::Request &request : requests) {
            QVERIFY(request.body.isEmpty());
            QCOMPARE(request.header(QStringLiteral("Authorization")), std::optional<QString>("Bearer " + kToken));
            QCOMPARE(request.header(QStringLiteral("Accept")), std::optional<QString>("application/json"));
            QCOMPARE(request.header(QStringLiteral("Content-Type")), std::optional<QString>("application/json"));
        }

        // Signed out: the same requests without a token.
        AuthService::instance().setSessionForTesting(std::nullopt, std::nullopt);
        (void)awaitTask(InvestigatorAssignmentService::assign(QStringLiteral("1"), QStringLiteral("A"),
                                                              QStringLiteral("Spot Tab"), QStringLiteral("MOTOR")));
        // When signed out, the request is still sent, just without Authorization. The health
        // update service instead sends nothing in that case.
        QVERIFY(!m_backend->lastRequest().hasHeader(QStringLiteral("Authorization")));
    }

    void tabAnswersFollowTheOneRule_data()
    {
        // The answer text is split at its first space: the number before it is the status and the
        // rest is the body.
        QTest::addColumn<QString>("answer"); // "silence", "refused", or a status and body
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("unknown");
        QTest::addColumn<QString>("reason");
        QTest::newRow("taken") << R"(200 {"message":"ok"})" << true << false << "";
        QTest::newRow("refused with the server's words")
            << R"(404 {"detail":"no such claim"})" << false << false << "no such claim";
        QTest::newRow("success false") << R"(200 {"success":false,"message":"locked"})" << false << false << "locked";
        // The backend may have assigned the investigator all the same.
        QTest::newRow("a gateway's 504") << "504 <html>Gateway Time-out</html>" << false << true
                                         << "The server answered with status 504";
        QTest::newRow("a web page for 200") << "200 <html>Welcome</html>" << false << true
                                            << "The server answered unexpectedly (HTTP 200, a web page instead of data)";
        QTest::newRow("no answer in time") << "silence" << false << true << "The server did not answer in time";
        // A refused connection reached no server, so the row is refused, not unknown.
        QTest::newRow("connection refused") << "refused" << false << false << "No internet connection";
    }

    // Whether the backend took a tab, refused it or may have done it, by the
    // one rule of writes; the service judges it and never throws.
    void tabAnswersFollowTheOneRule()
    {
        QFETCH(QString, answer);
        QFETCH(bool, accepted);
        QFETCH(bool, unknown);
        QFETCH(QString, reason);
        if (answer == QLatin1String("silence")) {
            // The answer's deadline down to its shortest.
            Clock::setIntervalScaleForTesting(0.001);
            m_backend->on(QStringLiteral("PUT"), kAssign, FakeBackend::Response::silence());
        } else if (answer == QLatin1String("refused")) {
            // Unlike the cases below, this case changes where the session points, not what the
            // backend answers.
            test_session::pointAt(m_refusing.baseUrl());
        } else {
            FakeBackend::Response response =
                FakeBackend::Response::json(answer.section(QLatin1Char(' '), 0, 0).toInt(),
                                            answer.section(QLatin1Char(' '), 1).toUtf8());
            // A body starting with '<' is served as text/html, which the service reports as a web
            // page instead of data.
            if (response.body.startsWith('<'))
                response.contentType = "text/html";
            m_backend->on(QStringLiteral("PUT"), kAssign, response);
        }
        const InvestigatorAssignmentService::TabAnswer judged = awaitTask(InvestigatorAssignmentService::assignTab(
            QStringLiteral("CL/1"), QStringLiteral("Ravi"), QStringLiteral("Driver Tab"), QStringLiteral("MOTOR")));
        QCOMPARE(judged.accepted, accepted);
        QCOMPARE(judged.unknown, unknown);
        QCOMPARE(judged.reason, reason);
        // A request that got no answer keeps its own error for the user.
        QCOMPARE(judged.failure.isEmpty(), answer != QLatin1String("silence") && answer != QLatin1String("refused"));
    }

    void caseOfFollowsCaseType_data()
    {
        QTest::addColumn<QString>("caseType");
        QTest::addColumn<QString>("caseOf");
        // Matching is exact and case-sensitive. "health" maps to HEALTH but "Health" maps to MACT,
        // and "od" and the empty string also map to MACT.
        for (const char *motor : {"OD", "Theft", "PA", "OD-PA", "Cattle", "RCU", "Pay and Recovery", "full", "motor"})
            QTest::newRow(motor) << QString::fromLatin1(motor) << QStringLiteral("MOTOR");
        for (const char *health : {"health", "Reimbursement", "Health-PA"})
            QTest::newRow(health) << QString::fromLatin1(health) << QStringLiteral("HEALTH");
        for (const char *other : {"Death", "Injury", "TPPD", "od", "Health", ""})
            QTest::newRow(qPrintable(QStringLiteral("other '%1'").arg(QLatin1String(other))))
                << QString::fromLatin1(other) << QStringLiteral("MACT");
    }

    void caseOfFollowsCaseType()
    {
        QFETCH(QString, caseType);
        QFETCH(QString, caseOf);
        QCOMPARE(InvestigatorAssignmentService::caseOfForCaseType(caseType), caseOf);
    }

    void motorRowsPutTabFirstAndSkipUnchosen()
    {
        // Motor rows are [tab, name]. A name of "N/A" marks an unchosen tab and is skipped, so 6
        // rows yield 2 requests, in form order.
        const Json form = parse(R"({"claim_no":"OD-77","claim_of":"MOTOR","investigators":[
            ["Driver Tab","N/A"],["Garage Tab","Asha Rao"],["Insured Tab","N/A"],
            ["Spot Tab","N/A"],["Police Tab","Vikram"],["Hospital Tab","N/A"]]})");
        runStep(form, QStringLiteral("OD"));
        const QList<FakeBackend::Request> sent = m_backend->requestsTo(QStringLiteral("PUT"), kAssign);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].queryValue(QStringLiteral("tab_name")), std::optional<QString>("Garage Tab"));
        QCOMPARE(sent[0].queryValue(QStringLiteral("investigator_name")), std::optional<QString>("Asha Rao"));
        QCOMPARE(sent[1].queryValue(QStringLiteral("tab_name")), std::optional<QString>("Police Tab"));
        for (const auto &request : sent) {
            QCOMPARE(request.queryValue(QStringLiteral("case_of")), std::optional<QString>("MOTOR"));
            QCOMPARE(request.queryValue(QStringLiteral("form_id")), std::optional<QString>("OD-77"));
        }
        QVERIFY(m_warnings.isEmpty());
        QVERIFY(m_log->contains(QStringLiteral("✅ Successfully assigned investigator \"Asha Rao\" to tab \"Garage Tab\"")));
        QVERIFY(m_log->contains(QStringLiteral("=== INVESTIGATOR ASSIGNMENT COMPLETED ===")));
    }

    void otherLinesPutNameFirst_data()
    {
        QTest::addColumn<QString>("caseType");
        QTest::addColumn<QString>("caseOf");
        QTest::newRow("health PA") << QStringLiteral("Health-PA") << QStringLiteral("HEALTH");
        QTest::newRow("TPP death") << QStringLiteral("Death") << QStringLiteral("MACT");
    }

    void otherLinesPutNameFirst()
    {
        QFETCH(QString, caseType);
        QFETCH(QString, caseOf);
        // Other rows are [name, tab, ...]. Rows with an empty, "N/A" or null name, a null tab, or
        // only one cell are skipped. Extra cells do not matter, so only Meena's and the last Kiran
        // row are sent.
        const Json form = parse(R"({"claim_no":"N-1","investigators":[
            ["Meena","Insured Tab","01/02/2024","10:00","active","","","Admin"],
            ["","Hospital Tab"],["N/A","Spot Tab"],["Solo"],[null,"Police Tab"],["Kiran",null],
            ["Kiran","Hospital Tab","x"]]})");
        runStep(form, caseType);
        const QList<FakeBackend::Request> sent = m_backend->requestsTo(QStringLiteral("PUT"), kAssign);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].queryValue(QStringLiteral("investigator_name")), std::optional<QString>("Meena"));
        QCOMPARE(sent[0].queryValue(QStringLiteral("tab_name")), std::optional<QString>("Insured Tab"));
        QCOMPARE(sent[1].queryValue(QStringLiteral("investigator_name")), std::optional<QString>("Kiran"));
        QCOMPARE(sent[1].queryValue(QStringLiteral("case_of")), std::optional<QString>(caseOf));
    }

    void nothingToSend_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("logLine");
        // Each case sends nothing and warns nothing. It only logs why.
        QTest::newRow("no investigators") << R"({"claim_no":"A1"})" << "No investigators to assign";
        QTest::newRow("empty list") << R"({"claim_no":"A1","investigators":[]})" << "No investigators to assign";
        QTest::newRow("empty claim number") << R"({"claim_no":"","investigators":[["Asha","Insured Tab"]]})"
                                            << "No claim number found for investigator assignment";
        QTest::newRow("no claim number") << R"({"investigators":[["Asha","Insured Tab"]]})"
                                         << "No claim number found for investigator assignment";
    }

    void nothingToSend()
    {
        QFETCH(QString, form);
        QFETCH(QString, logLine);
        runStep(Json::parse(form.toStdString()), QStringLiteral("Reimbursement"));
        QCOMPARE(m_backend->requestCount(), 0);
        QVERIFY(m_warnings.isEmpty());
        QVERIFY(m_log->contains(logLine));
    }

    void failedRowsWarnAndTheNextStillGoes()
    {
        // The queued 500 hits only the first row. The second row gets the default 200, so both
        // rows are still sent.
        m_backend->queue(QStringLiteral("PUT"), kAssign, FakeBackend::Response::json(500, "tab locked"));
        const Json form = parse(R"({"claim_no":"T-5","investigators":[["Asha","Driver Tab"],["Ravi","Spot Tab"]]})");
        runStep(form, QStringLiteral("Injury"));
        QCOMPARE(m_backend->requestsTo(QStringLiteral("PUT"), kAssign).size(), 2);
        // The warning carries the body alone, while the log line below adds the status as "500 -
        // tab locked".
        QCOMPARE(m_warnings, QStringList({"Failed to assign investigator \"Asha\" to \"Driver Tab\": tab locked"}));
        QVERIFY(m_log->contains(
            QStringLiteral("❌ Failed to assign investigator \"Asha\" to tab \"Driver Tab\": 500 - tab locked")));
    }

    // A proxy's page answered 200 is a failure too, and a retry given the
    // report's accepted rows sends only the row that failed.
    void retrySendsOnlyTheFailedRows()
    {
        // The queued page fails only Asha's row. Ravi's row gets the default 200 and is recorded
        // by rowKey(tab, name).
        FakeBackend::Response page = FakeBackend::Response::json(200, "<html>Proxy</html>");
        page.contentType = "text/html";
        m_backend->queue(QStringLiteral("PUT"), kAssign, page);
        const Json form = parse(R"({"claim_no":"T-5","investigators":[["Asha","Driver Tab"],["Ravi","Spot Tab"]]})");
        const auto first = awaitTask(InvestigatorAssignmentService::assignFromForm(form, QStringLiteral("Injury"), {}));
        QCOMPARE(first.failures.size(), 1);
        QVERIFY2(first.failures[0].contains(QLatin1String("a web page")), qPrintable(first.failures[0]));
        QCOMPARE(first.assigned, QSet<QString>{InvestigatorAssignmentService::rowKey(QStringLiteral("Spot Tab"),
                                                                                    QStringLiteral("Ravi"))});
        m_backend->clearRequests();
        const auto second = awaitTask(
            InvestigatorAssignmentService::assignFromForm(form, QStringLiteral("Injury"), {}, first.assigned));
        QVERIFY(second.failures.isEmpty());
        QCOMPARE(second.assigned.size(), 2);
        const auto sent = m_backend->requestsTo(QStringLiteral("PUT"), kAssign);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].queryValue(QStringLiteral("investigator_name")), QStringLiteral("Asha"));
    }

    // A gateway's 504 leaves the row unknown: it is never guessed, and the
    // next run reads the claim's rows from its line's open list first. A row
    // the backend holds counts as assigned; one it lacks is sent again; while
    // the list cannot be read the row stays unknown and is not sent.
    void unknownRowIsSettledByTheClaimsRowsBeforeARetry_data()
    {
        QTest::addColumn<QString>("caseType");
        QTest::addColumn<QString>("listPath");
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<int>("listStatus");
        QTest::addColumn<bool>("sentAgain");
        QTest::addColumn<bool>("stillUnknown");
        // The held row is name-first even for the motor line, whose form is tab-first. Only the
        // form's order differs by line.
        const QByteArray holds = R"([["Asha","Driver Tab","10/06/2024","09:05","active"]])";
        // Each line reads its own open list: Health-PA reads the health list, OD reads the od list
        // and Injury reads the mact list.
        QTest::newRow("health, held") << "Health-PA" << "/api/fetch-open-health" << holds << 200 << false << false;
        QTest::newRow("motor, held") << "OD" << "/api/fetch-open-od" << holds << 200 << false << false;
        QTest::newRow("TPP, held") << "Injury" << "/api/fetch-open-mact" << holds << 200 << false << false;
        QTest::newRow("TPP, lacking") << "Injury" << "/api/fetch-open-mact" << QByteArray("[]") << 200 << true
                                      << false;
        QTest::newRow("list unreadable") << "Injury" << "/api/fetch-open-mact" << holds << 500 << false << true;
    }
    void unknownRowIsSettledByTheClaimsRowsBeforeARetry()
    {
        QFETCH(QString, caseType);
        QFETCH(QString, listPath);
        QFETCH(QByteArray, rows);
        QFETCH(int, listStatus);
        QFETCH(bool, sentAgain);
        QFETCH(bool, stillUnknown);
        // Motor forms put the tab first.
        const bool motor = caseType == QLatin1String("OD");
        const Json form = motor ? parse(R"({"claim_no":"T-5","investigators":[["Driver Tab","Asha"]]})")
                                : parse(R"({"claim_no":"T-5","investigators":[["Asha","Driver Tab"]]})");
        const QString key = InvestigatorAssignmentService::rowKey(QStringLiteral("Driver Tab"), QStringLiteral("Asha"));
        // The 504 is queued once, so only the first run sees it.
        m_backend->queue(QStringLiteral("PUT"), kAssign, FakeBackend::Response::json(504, "gateway"));
        const auto first = awaitTask(InvestigatorAssignmentService::assignFromForm(form, caseType, recorder()));
        QCOMPARE(first.unknown, QSet<QString>{key});
        QVERIFY(first.assigned.isEmpty());
        QCOMPARE(m_warnings.size(), 1);
        QVERIFY2(m_warnings[0].startsWith(
                     QStringLiteral("It is not known whether investigator \"Asha\" was assigned to \"Driver Tab\": ")),
                 qPrintable(m_warnings[0]));

        m_backend->onJson(QStringLiteral("GET"), listPath, listStatus,
                          "[{\"claim_no\":\"T-5\",\"investigators\":" + rows + "}]");
        m_backend->clearRequests();
        const auto second = awaitTask(
            InvestigatorAssignmentService::assignFromForm(form, caseType, recorder(), first.assigned, first.unknown));
        // The list is read exactly once, even when the row is then not sent.
        QCOMPARE(m_backend->requestsTo(QStringLiteral("GET"), listPath).size(), 1);
        QCOMPARE(m_backend->requestsTo(QStringLiteral("PUT"), kAssign).size(), sentAgain ? 1 : 0);
        QCOMPARE(second.unknown.contains(key), stillUnknown);
        QCOMPARE(second.assigned.contains(key), !stillUnknown);
        // A row that stays unknown leaves a failure behind. A settled row leaves none.
        QCOMPARE(second.failures.isEmpty(), !stillUnknown);
    }

    void connectionFailureWarnsPerRow()
    {
        // This repoints the base URL through the environment instead of test_session::pointAt.
        // Each row fails on its own and warns once, giving 2 warnings for 2 rows.
        Env::set(EnvFile::parse(QStringLiteral("BASE_URL=") + m_refusing.baseUrl()));
        const Json form = parse(R"({"claim_no":"T-5","investigators":[["Asha","Driver Tab"],["Ravi","Spot Tab"]]})");
        runStep(form, QStringLiteral("TPPD"));
        QCOMPARE(m_warnings.size(), 2);
        QVERIFY2(m_warnings[0].startsWith(QStringLiteral("Error assigning investigator \"Asha\" to \"Driver Tab\": "
                                                          "SocketException: ")),
                 qPrintable(m_warnings[0]));
    }

    void malformedFormWarnsOnce_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("sent");
        // A malformed form stops the whole step with one warning. Rows before the bad one are
        // already sent, which is why "row not a list" sends 1 and the others send 0.
        QTest::newRow("investigators not a list") << R"({"claim_no":"A","investigators":"Asha"})" << 0;
        QTest::newRow("claim number not text") << R"({"claim_no":12,"investigators":[["Asha","Insured Tab"]]})" << 0;
        QTest::newRow("row not a list") << R"({"claim_no":"A","investigators":[["Asha","Insured Tab"],"Ravi"]})" << 1;
        QTest::newRow("name not text") << R"({"claim_no":"A","investigators":[[5,"Insured Tab"]]})" << 0;
    }

    void malformedFormWarnsOnce()
    {
        QFETCH(QString, form);
        QFETCH(int, sent);
        runStep(Json::parse(form.toStdString()), QStringLiteral("Reimbursement"));
        QCOMPARE(m_backend->requestCount(), sent);
        QCOMPARE(m_warnings.size(), 1);
        QVERIFY2(m_warnings[0].startsWith(QStringLiteral("Error assigning investigators: Exception: ")),
                 qPrintable(m_warnings[0]));
        QVERIFY(m_log->contains(QStringLiteral("❌ Error in investigator assignment: Exception: ")));
    }
};

QTEST_GUILESS_MAIN(TestInvestigatorAssignmentService)
#include "tst_investigator_assignment_service.moc"
