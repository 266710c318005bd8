/*
 * Checks two behaviours of UpdateFeed::fetch. First, a plain http address is tried only when its
 * host is a loopback form, and any other http host is refused before anything is sent. Second,
 * UpdateFeed::failureText turns each kind of failure into a message that tells an unreachable
 * server apart from one that answered badly. The first test aims every URL at a RefusingPort, so a
 * loopback fetch ends in a connection error rather than the https refusal text. The second builds
 * each fault with FakeBackend, FaultServer or RefusingPort, and it resets Clock's scale after
 * every fetch.
 */
#include "platform/clock.h"
#include "platform/update_feed.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/fault_server.h"
#include "support/refusing_port.h"

#include <QTest>

class TestUpdateFeed : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void plainHttpOnlyFromALoopbackHost_data();
    void plainHttpOnlyFromALoopbackHost();
    void failureTellsUnreachableFromAnswered_data();
    void failureTellsUnreachableFromAnswered();
};

// Each row pairs a host, as written in the URL, with whether fetch must treat it as loopback.
// Names that only start or end with loopback-looking text, or that embed an address, must not
// pass. Other spellings of loopback must pass: bracketed IPv6, IPv4-mapped, the short form, the
// single-number form and a leading-zero octal first part.
void TestUpdateFeed::plainHttpOnlyFromALoopbackHost_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("loopback");
    QTest::newRow("127.0.0.1") << "127.0.0.1" << true;
    QTest::newRow("elsewhere in 127/8") << "127.4.5.6" << true;
    QTest::newRow("IPv6 loopback") << "[::1]" << true;
    QTest::newRow("localhost") << "localhost" << true;
    QTest::newRow("localhost in capitals") << "LOCALHOST" << true;
    QTest::newRow("name starting with 127.") << "127.attacker.example" << false;
    QTest::newRow("address inside a name") << "127.0.0.1.nip.io" << false;
    QTest::newRow("name starting with localhost") << "localhost.attacker.example" << false;
    QTest::newRow("name ending with localhost") << "evil-localhost" << false;
    QTest::newRow("other address") << "10.0.0.1" << false;
    QTest::newRow("IPv4-mapped outside address") << "[::ffff:10.0.0.1]" << false;
    QTest::newRow("IPv4-mapped loopback") << "[::ffff:127.0.0.1]" << true;
    QTest::newRow("IPv6 loopback written out") << "[0:0:0:0:0:0:0:1]" << true;
    QTest::newRow("short loopback form") << "127.1" << true;
    QTest::newRow("loopback as one number") << "2130706433" << true;
    // Read as octal, 0177 is 127, so this host stays inside the loopback range and must be tried.
    QTest::newRow("leading zero is octal, not 127") << "0177.0.0.1" << true;
    // Read as octal, 017 is 15, which takes the first part out of the 127 range, so the host is
    // refused.
    QTest::newRow("octal 017 is 15") << "017.0.0.1" << false;
}

void TestUpdateFeed::plainHttpOnlyFromALoopbackHost()
{
    QFETCH(QString, host);
    QFETCH(bool, loopback);
    // Nothing listens on this port. A loopback URL therefore ends in a connection failure whose
    // text differs from the https refusal, and that is how the test tells the two outcomes apart
    // without a server.
    const RefusingPort refusing;
    // The row's host and the refusing port are joined into one URL; the bracketed IPv6 hosts
    // already carry their brackets.
    const QString url = QStringLiteral("http://%1:%2/updates/app-archive.json").arg(host).arg(refusing.port());
    const QString error = VELMO_ERROR_TEXT(awaitTask(UpdateFeed::fetch(url)));
    // This is the exact text fetch raises when it declines a non-https feed, including the
    // Exception prefix, so the comparison must match it in full.
    const QString refused = QStringLiteral("Exception: The update feed must be an https address");
    // A loopback feed is tried (nothing listens there); any other is refused unsent.
    if (loopback)
        QVERIFY2(error != refused, qPrintable(error));
    else
        QCOMPARE(error, refused);
}

// Three transport failures map to the unreachable text. HTTP error statuses map to a text that
// names the code. A 2xx answer that is not a readable feed maps to the unreadable text.
void TestUpdateFeed::failureTellsUnreachableFromAnswered_data()
{
    const QString unreached = QStringLiteral("The update server could not be reached.");
    const QString unreadable = QStringLiteral("The update server's answer could not be read.");
    QTest::addColumn<QString>("feed");
    QTest::addColumn<QString>("told");
    QTest::newRow("refused") << "refused" << unreached;
    QTest::newRow("no answer in time") << "silent" << unreached;
    QTest::newRow("line broken before the answer") << "hang up" << unreached;
    QTest::newRow("not found") << "404"
                               << "The update server answered, but gave no update information (HTTP 404).";
    QTest::newRow("server error") << "503"
                                  << "The update server answered, but gave no update information (HTTP 503).";
    QTest::newRow("web page instead of a feed") << "html" << unreadable;
    QTest::newRow("feed cut short") << "cut" << unreadable;
}

void TestUpdateFeed::failureTellsUnreachableFromAnswered()
{
    QFETCH(QString, feed);
    QFETCH(QString, told);
    const QString path = QStringLiteral("/updates/app-archive.json");
    // All three fakes are built for every row, but only the one the row needs is used; base starts
    // at FakeBackend's address and is changed for the rows that need another server.
    FakeBackend backend;
    FaultServer raw;
    const RefusingPort refusing;
    QString base = backend.baseUrl();
    if (feed == QLatin1String("refused")) {
        base = refusing.baseUrl();
    } else if (feed == QLatin1String("silent")) {
        // Silence makes the fetch run to its own timeout. Scaling the intervals keeps the row
        // short, and the reset after the fetch restores the normal scale.
        Clock::setIntervalScaleForTesting(0.01); // 20 s wait 200 ms
        backend.on(QStringLiteral("GET"), path, FakeBackend::Response::silence());
    } else if (feed == QLatin1String("hang up")) {
        // An empty answer makes the server close the line without sending any response, which must
        // count as unreachable, not unreadable.
        raw.answerWith(QByteArray());
        base = raw.baseUrl();
    } else if (feed == QLatin1String("cut")) {
        // 400 bytes promised, a few sent.
        raw.answerWith(FaultServer::rawAnswer("HTTP/1.1 200 OK", {"Content-Type: application/json", "Content-Length: 400"},
                                              R"({"versions": [{"version": "2.0.0")"));
        base = raw.baseUrl();
    } else {
        // The html row keeps status 200 with an HTML body and content type. The 404 and 503 rows
        // reuse this same answer with only the status changed, so their expected message depends
        // on the status alone.
        FakeBackend::Response answer = FakeBackend::Response::json(200, "<html><body>Welcome</body></html>");
        answer.contentType = "text/html";
        if (feed != QLatin1String("html"))
            answer.status = feed.toInt();
        backend.on(QStringLiteral("GET"), path, answer);
    }
    // taskFailure gives the exception the task ended with. Every row must produce one, and only
    // the text failureText derives from it is checked.
    const std::optional<TextException> failure = taskFailure(UpdateFeed::fetch(base + path));
    // The reset comes before the checks. A failed QVERIFY returns early, and without this line it
    // would leave the scaled clock in place for the rows that follow.
    Clock::reset();
    QVERIFY(failure);
    QCOMPARE(UpdateFeed::failureText(*failure), told);
}

QTEST_GUILESS_MAIN(TestUpdateFeed)
#include "tst_update_feed.moc"
