#include "platform/update_feed.h"
#include "support/await.h"
#include "support/fake_backend.h"

#include <QTest>

class TestUpdateFeed : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void plainHttpOnlyFromALoopbackHost_data();
    void plainHttpOnlyFromALoopbackHost();
};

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
    QTest::newRow("leading zero is octal, not 127") << "0177.0.0.1" << true;
    QTest::newRow("octal 017 is 15") << "017.0.0.1" << false;
}

void TestUpdateFeed::plainHttpOnlyFromALoopbackHost()
{
    QFETCH(QString, host);
    QFETCH(bool, loopback);
    const QString url = QStringLiteral("http://%1:%2/updates/app-archive.json").arg(host).arg(FakeBackend::unusedPort());
    const QString error = VELMO_ERROR_TEXT(awaitTask(UpdateFeed::fetch(url)));
    const QString refused = QStringLiteral("Exception: The update feed must be an https address");
    // A loopback feed is tried (nothing listens there); any other is refused unsent.
    if (loopback)
        QVERIFY2(error != refused, qPrintable(error));
    else
        QCOMPARE(error, refused);
}

QTEST_GUILESS_MAIN(TestUpdateFeed)
#include "tst_update_feed.moc"
