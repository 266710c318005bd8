/*
 * Checks four platform helpers with data-driven Qt Test slots: query encoding in form and URI
 * style, env file parsing and loading together with the process-wide Env store, file-backed
 * Preferences including recovery from unreadable files, and the injectable Clock. Each _data slot
 * fills a table, and QTest runs every row through the matching slot, which reads the columns with
 * QFETCH. Env and Clock hold global state, so their slots reset it before they finish and later
 * slots see the defaults.
 */
#include "core/exceptions/text_exception.h"
#include "platform/clock.h"
#include "platform/env_file.h"
#include "platform/preferences.h"
#include "platform/query_encoding.h"
#include "support/await.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestPlatformBasics : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Test mode points QStandardPaths at test-only locations, so nothing here touches the user's
    // real standard folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void formEncoding_data();
    void formEncoding();
    void queries();
    void envParsing_data();
    void envParsing();
    void envMissingFile();
    void envNotLoaded();
    void preferencesRoundTrip();
    void damagedPreferences_data();
    void damagedPreferences();
    void clockInjection();
};

void TestPlatformBasics::formEncoding_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("uri");
    // The two styles differ only in the blank: form style writes '+', URI style writes %20. A
    // literal '+' becomes %2B in both, so it cannot be read back as a blank.
    QTest::newRow("blank") << "a b" << "a+b" << "a%20b";
    QTest::newRow("plus") << "c+d" << "c%2Bd" << "c%2Bd";
    QTest::newRow("ampersand") << "a&b" << "a%26b" << "a%26b";
    QTest::newRow("equals") << "x=y" << "x%3Dy" << "x%3Dy";
    QTest::newRow("hash") << "#1" << "%231" << "%231";
    QTest::newRow("slash") << "OD/12 A" << "OD%2F12+A" << "OD%2F12%20A";
    QTest::newRow("mixed") << "a&b = c+d #1" << "a%26b+%3D+c%2Bd+%231" << "a%26b%20%3D%20c%2Bd%20%231";
    QTest::newRow("unreserved kept") << "Az09-._~" << "Az09-._~" << "Az09-._~";
    // Non-ASCII text is percent-encoded byte by byte from UTF-8, so one character can become two
    // or three escapes.
    QTest::newRow("non-ascii") << "Né ₹" << "N%C3%A9+%E2%82%B9" << "N%C3%A9%20%E2%82%B9";
    QTest::newRow("empty") << "" << "" << "";
}

void TestPlatformBasics::formEncoding()
{
    QFETCH(QString, value);
    QFETCH(QString, form);
    QFETCH(QString, uri);
    QCOMPARE(QueryEncoding::formComponent(value), form);
    QCOMPARE(QueryEncoding::uriComponent(value), uri);
}

void TestPlatformBasics::queries()
{
    // A query joins each key=value pair with '&' in the given order, and values follow the
    // single-component rules of their style.
    const QueryItems items{{"form_id", "OD/12 A"}, {"case_result", "a&b"}};
    QCOMPARE(QueryEncoding::formQuery(items), QStringLiteral("form_id=OD%2F12+A&case_result=a%26b"));
    QCOMPARE(QueryEncoding::uriQuery(items), QStringLiteral("form_id=OD%2F12%20A&case_result=a%26b"));
}

void TestPlatformBasics::envParsing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("present");
    QTest::newRow("plain") << "BASE_URL=http://x:1" << "BASE_URL" << "http://x:1" << true;
    // Blanks around the key and the value are trimmed, but quoting keeps what is inside, so a '#'
    // in quotes is text, not a comment.
    QTest::newRow("blanks around") << "  BASE_URL =  http://x  " << "BASE_URL" << "http://x" << true;
    QTest::newRow("double quotes") << "A=\"with # hash\"" << "A" << "with # hash" << true;
    QTest::newRow("single quotes") << "A='q u'" << "A" << "q u" << true;
    // Inside double quotes a backslash escapes the next character, so the first unescaped quote
    // ends the value and the trailing # note is a comment.
    QTest::newRow("escaped quote inside") << R"(A="say \"hi\" # here" # note)" << "A" << R"(say "hi" # here)" << true;
    QTest::newRow("escaped backslash before closing quote") << R"(A="C:\\dir\\" # x)" << "A" << R"(C:\dir\)" << true;
    QTest::newRow("comment line") << "# A=1\nB=2" << "A" << "" << false;
    QTest::newRow("inline comment") << "A=1 # note" << "A" << "1" << true;
    QTest::newRow("export prefix") << "export A=1" << "A" << "1" << true;
    // Only the first '=' splits key from value.
    QTest::newRow("equals in value") << "T=ab==" << "T" << "ab==" << true;
    QTest::newRow("crlf") << "A=1\r\nB=2\r\n" << "A" << "1" << true;
    QTest::newRow("empty value") << "A=" << "A" << "" << true;
    // A line without '=' defines no key at all.
    QTest::newRow("no equals") << "garbage" << "garbage" << "" << false;
    QTest::newRow("later wins") << "A=1\nA=2" << "A" << "2" << true;
}

void TestPlatformBasics::envParsing()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QFETCH(bool, present);
    const auto env = EnvFile::parse(text);
    // An absent key yields an empty optional, which is distinct from a present key with an empty
    // value.
    QCOMPARE(env.value(key).has_value(), present);
    if (present)
        QCOMPARE(*env.value(key), expected);
}

void TestPlatformBasics::envMissingFile()
{
    try {
        (void)EnvFile::load("/nonexistent/folder/.env");
        QFAIL("expected an error");
    } catch (const TextException &e) {
        QVERIFY(e.text().contains("/nonexistent/folder/.env"));
    }
}

void TestPlatformBasics::envNotLoaded()
{
    // Env is process-wide, so it is reset here in case an earlier slot left it loaded, and reset
    // again at the end for later slots.
    Env::resetForTesting();
    QVERIFY(!Env::isLoaded());
    // Reading before set() throws instead of returning an empty value.
    QVERIFY(VELMO_TEST_THROWS(Env::value("BASE_URL")));
    Env::set(EnvFile::parse("BASE_URL=http://h"));
    QCOMPARE(*Env::value("BASE_URL"), QStringLiteral("http://h"));
    QVERIFY(!Env::value("OTHER").has_value());
    Env::resetForTesting();
}

void TestPlatformBasics::preferencesRoundTrip()
{
    QTemporaryDir dir;
    // The p subfolder does not exist in the fresh temporary directory, so saving must work without
    // it.
    const QString path = dir.filePath("p/prefs.ini");
    {
        Preferences prefs(path);
        QVERIFY(prefs.setString("claims_cache", R"({"a":[1,2],"b":"x=y; z"})"));
        QVERIFY(prefs.setString("motorAppointmentLastNotificationTime", "2024-01-01T00:00:00.000"));
        QVERIFY(prefs.setString("full_name", "Näme with, comma"));
    }
    Preferences again(path);
    QVERIFY(!again.wasRecovered());
    QCOMPARE(*again.getString("claims_cache"), QStringLiteral(R"({"a":[1,2],"b":"x=y; z"})"));
    QVERIFY(again.contains("motorAppointmentLastNotificationTime"));
    QVERIFY(!again.contains("motorappointmentlastnotificationtime"));
    QCOMPARE(*again.getString("full_name"), QStringLiteral("Näme with, comma"));
    QVERIFY(again.remove("full_name"));
    QVERIFY(!again.getString("full_name").has_value());
}

void TestPlatformBasics::damagedPreferences_data()
{
    QTest::addColumn<QByteArray>("content");
    // The explicit length 17 keeps the embedded NUL and the two bytes after it. Without it the
    // array would end at the NUL.
    QTest::newRow("binary") << QByteArray("[General]\nkey=\0\xff\xfe", 17);
    QTest::newRow("not utf-8") << QByteArray("[General]\nname=\xc3\x28\n");
}

void TestPlatformBasics::damagedPreferences()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath("prefs.ini");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    Preferences prefs(path);
    // An unreadable file is reported as recovered and treated as empty instead of failing.
    QVERIFY(prefs.wasRecovered());
    QVERIFY(prefs.keys().isEmpty());
    // The first write replaces the damaged content, so the reopened file parses cleanly.
    QVERIFY(prefs.setString("username", "u"));
    Preferences reopened(path);
    QVERIFY(!reopened.wasRecovered());
    QCOMPARE(*reopened.getString("username"), QStringLiteral("u"));
}

void TestPlatformBasics::clockInjection()
{
    const QDateTime fixed(QDate(2026, 1, 2), QTime(3, 4));
    Clock::setNowForTesting([fixed] { return fixed; });
    QCOMPARE(Clock::now(), fixed);
    QCOMPARE(Clock::today(), QDate(2026, 1, 2));
    // At scale 0.001, 180 s is 180000 ms and becomes 180. 10 ms becomes 0.01 and is raised to the
    // floor of 1.
    Clock::setIntervalScaleForTesting(0.001);
    QCOMPARE(Clock::intervalMs(std::chrono::seconds(180)), 180);
    QCOMPARE(Clock::intervalMs(std::chrono::milliseconds(10)), 1);
    // reset() restores the real time source and a scale of 1, so 3 s is 3000 ms again.
    Clock::reset();
    QCOMPARE(Clock::intervalMs(std::chrono::seconds(3)), 3000);
    QVERIFY(qAbs(Clock::now().secsTo(QDateTime::currentDateTime())) < 5);
}

QTEST_GUILESS_MAIN(TestPlatformBasics)
#include "tst_platform_basics.moc"
