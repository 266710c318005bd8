/*
 * Checks the Auth and FileInfo records: which of two key spellings each field is read from, the
 * defaults Auth fills in, the two map forms Auth writes, and the data errors raised for values
 * that are not text. init pins the clock to a fixed moment and cleanup restores it, so timestamps
 * filled in from the current time can be predicted down to the millisecond.
 */
#include "core/exceptions/app_exception.h"
#include "core/utils/json.h"
#include "data/models/auth.h"
#include "data/models/file_info.h"
#include "platform/clock.h"
#include "support/data_error.h"

#include <QSet>
#include <QTest>

namespace {

// items() yields keys in insertion order here, and the key-list comparison in authMapForms depends
// on that.
QStringList keysOf(const Json &map)
{
    QStringList keys;
    for (const auto &item : map.items())
        keys << toQString(item.key());
    return keys;
}

} // namespace

class TestUserRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void authReadsFirstPresentKey_data();
    void authReadsFirstPresentKey();
    void authDefaults();
    void authMapForms();
    void authRejectsNonText_data();
    void authRejectsNonText();
    void fileInfoKeys_data();
    void fileInfoKeys();
    void fileInfoEqualityAndText();
    void fileInfoRejectsNonText();
};

void TestUserRecords::init()
{
    // Every slot sees this fixed time; the defaults below are its ISO text with milliseconds.
    Clock::setNowForTesting([] { return QDateTime(QDate(2026, 12, 14), QTime(9, 30, 15, 250)); });
}

void TestUserRecords::cleanup() { Clock::reset(); }

void TestUserRecords::authReadsFirstPresentKey_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("fullName");
    QTest::addColumn<QString>("createdAt");
    QTest::addColumn<QString>("lastLogin");
    QTest::newRow("camel case only")
        << QByteArray(R"({"fullName":"Asha Rao","createdAt":"2026-01-02T03:04:05.000","lastLogin":"x"})")
        << "Asha Rao" << "2026-01-02T03:04:05.000" << "x";
    // When both spellings are present, the snake-case one is used.
    QTest::newRow("snake case wins")
        << QByteArray(R"({"full_name":"A","fullName":"B","created_at":"c1","createdAt":"c2",)"
                      R"("last_login":"l1","lastLogin":"l2"})")
        << "A" << "c1" << "l1";
    // A null under the first spelling counts as absent, so the other spelling is read. last_login,
    // given under neither spelling, takes the pinned time.
    QTest::newRow("null falls through to the other spelling")
        << QByteArray(R"({"full_name":null,"fullName":"B","created_at":null,"createdAt":"c2"})")
        << "B" << "c2" << "2026-12-14T09:30:15.250";
}

void TestUserRecords::authReadsFirstPresentKey()
{
    QFETCH(QByteArray, json);
    const Auth auth = Auth::fromJson(parseJson(json));
    QTEST(auth.full_name, "fullName");
    QTEST(auth.created_at, "createdAt");
    QTEST(auth.last_login.value_or("absent"), "lastLogin");
}

void TestUserRecords::authDefaults()
{
    // A null role reads as no role at all.
    const Auth auth = Auth::fromJson(parseJson(R"({"username":"asha","role":null})"));
    QCOMPARE(auth.username, QStringLiteral("asha"));
    QCOMPARE(auth.password, QString());
    // An absent status defaults to "active", and absent timestamps all take the pinned time.
    QCOMPARE(auth.status, QStringLiteral("active"));
    QVERIFY(!auth.role);
    QVERIFY(!auth.department);
    const QString now = QStringLiteral("2026-12-14T09:30:15.250");
    QCOMPARE(auth.created_at, now);
    QCOMPARE(auth.updated_at, now);
    QCOMPARE(auth.last_login, std::optional<QString>(now));
}

void TestUserRecords::authMapForms()
{
    Auth auth = Auth::fromJson(parseJson(
        R"({"username":"asha","password":"pw","email":"a@x.in","phone":"98","full_name":"Asha",)"
        R"("status":"inactive","created_at":"c","updated_at":"u"})"));
    // Without a role: "user" in the account form, no "role" in the credentials.
    QCOMPARE(keysOf(auth.toMap()), QStringList({"username", "password", "email", "phone", "full_name", "role",
                                                "created_at", "updated_at", "status"}));
    QVERIFY(auth.toMap()["role"] == Json("user"));
    // toJson carries only the credentials, and adds role only when one is set.
    QCOMPARE(dumpJson(auth.toJson()), QByteArray(R"({"username":"asha","password":"pw"})"));

    auth.role = QStringLiteral("Manager OD");
    auth.department = QStringLiteral("Motor");
    const Json map = auth.toMap();
    // Setting a department adds a tenth key, written last.
    QCOMPARE(map.size(), size_t(10));
    QCOMPARE(keysOf(map).last(), QStringLiteral("department"));
    QVERIFY(map["role"] == Json("Manager OD"));
    QVERIFY(map["status"] == Json("inactive"));
    QCOMPARE(dumpJson(auth.toJson()), QByteArray(R"({"username":"asha","password":"pw","role":"Manager OD"})"));
}

void TestUserRecords::authRejectsNonText_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("key");
    QTest::newRow("phone") << QByteArray(R"({"phone":9876543210})") << "phone";
    QTest::newRow("role") << QByteArray(R"({"role":true})") << "role";
    QTest::newRow("fallback spelling") << QByteArray(R"({"fullName":["A"]})") << "fullName";
    // A non-object input is refused with a message that names "user" rather than a key.
    QTest::newRow("not an object") << QByteArray(R"(["asha"])") << "user";
}

void TestUserRecords::authRejectsNonText()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, key);
    const Json map = parseJson(json);
    // dataErrorOf runs the read and returns the message of the data error it raised; that message
    // must name the offending key.
    const QString message = dataErrorOf([&] { (void)Auth::fromJson(map); });
    QVERIFY2(message.contains(key), qPrintable(message));
}

void TestUserRecords::fileInfoKeys_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::newRow("snake") << QByteArray(R"({"file_name":"a.pdf","file_path":"x/a.pdf"})") << "a.pdf" << "x/a.pdf";
    QTest::newRow("camel") << QByteArray(R"({"fileName":"a.pdf","filePath":"x/a.pdf"})") << "a.pdf" << "x/a.pdf";
    // The snake-case spelling wins over camel case, as it does for Auth.
    QTest::newRow("snake wins") << QByteArray(R"({"fileName":"b","file_name":"a.pdf","file_path":"p"})") << "a.pdf"
                                << "p";
    // With neither spelling present, both fields stay empty.
    QTest::newRow("neither") << QByteArray(R"({"other":1})") << "" << "";
}

void TestUserRecords::fileInfoKeys()
{
    QFETCH(QByteArray, json);
    const FileInfo file = FileInfo::fromMap(parseJson(json));
    QTEST(file.fileName, "name");
    QTEST(file.filePath, "path");
    // Writing and re-reading gives an equal value whichever spelling was read.
    QCOMPARE(FileInfo::fromMap(file.toMap()), file);
}

void TestUserRecords::fileInfoEqualityAndText()
{
    const FileInfo a{"a.pdf", "x/a.pdf"};
    const FileInfo b{"a.pdf", "y/a.pdf"};
    QVERIFY(a != b);
    QVERIFY(a == (FileInfo{"a.pdf", "x/a.pdf"}));
    // Equal values hash alike, so the duplicate of a collapses and the set holds two.
    QCOMPARE(QSet<FileInfo>({a, b, FileInfo{"a.pdf", "x/a.pdf"}}).size(), 2);
    QCOMPARE(a.toString(), QStringLiteral("FileInfo(fileName: a.pdf, filePath: x/a.pdf)"));
}

void TestUserRecords::fileInfoRejectsNonText()
{
    // A numeric file name is refused with a message naming the key.
    const Json map = parseJson(R"({"file_name":12,"file_path":"p"})");
    QVERIFY(dataErrorOf([&] { (void)FileInfo::fromMap(map); }).contains("file_name"));
    const Json notObject = parseJson(R"("a.pdf")");
    QVERIFY(!dataErrorOf([&] { (void)FileInfo::fromMap(notObject); }).isEmpty());
}

QTEST_GUILESS_MAIN(TestUserRecords)
#include "tst_user_records.moc"
