/*
 * Checks the JSON helpers and the stored-time text format with Qt Test. parseJson and dumpJson are
 * held to key order, number kind and UTF-8 round trips. Malformed or over-deep text must be
 * refused with a message starting "FormatException: ". The JsonRead accessors are held to their
 * fallbacks and to a Data-kind AppException on a wrong type. StoredTime::write is checked for its
 * millisecond form, and StoredTime::read for the layouts it accepts and refuses.
 */
#include "core/exceptions/app_exception.h"
#include "core/exceptions/text_exception.h"
#include "core/utils/json.h"
#include "core/utils/stored_time.h"

#include <QTest>

class TestJsonAndTime : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void orderedRoundTrip();
    void unreadableJson();
    void nestingIsCapped_data();
    void nestingIsCapped();
    void readers();
    void storedTimeWrite();
    void storedTimeRead_data();
    void storedTimeRead();
};

void TestJsonAndTime::orderedRoundTrip()
{
    // The text is already compact, so dumpJson must return it byte for byte: keys keep insertion
    // order (z before a), 150.0 stays a float with its .0, and 15 stays an integer.
    const QByteArray text = R"({"z":1,"a":150.0,"m":[1,2.5,"x"],"name":"Ärzte €","b":null,"k":15})";
    const Json value = parseJson(text);
    QCOMPARE(dumpJson(value), text);
    QVERIFY(value["a"].is_number_float());
    QVERIFY(value["k"].is_number_integer());
    // Strings are held as UTF-8, so toQString must give back the same umlaut and euro sign.
    QCOMPARE(toQString(value["name"].get<std::string>()), QStringLiteral("Ärzte €"));
    // Keys of a built object also keep insertion order: "second", assigned first, is dumped first.
    Json built;
    built["second"] = 2;
    built["first"] = 150.0;
    QCOMPARE(dumpJson(built), QByteArray(R"({"second":2,"first":150.0})"));
}

void TestJsonAndTime::unreadableJson()
{
    // An empty text, a cut-off object and non-JSON must each throw. The handler takes
    // std::exception, so whatever is thrown is still checked for the prefix.
    for (const QByteArray &bad : {QByteArray(""), QByteArray("{"), QByteArray("<html>")}) {
        try {
            (void)parseJson(bad);
            QFAIL("expected a format error");
        } catch (const std::exception &e) {
            QVERIFY2(QString::fromUtf8(e.what()).startsWith("FormatException: "), e.what());
        }
    }
}

void TestJsonAndTime::nestingIsCapped_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("accepted");
    // Gives depth opening brackets, then depth closing ones: depth 2 gives [[]].
    const auto arrays = [](int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); };
    QByteArray objects;
    // Each pass adds one {"a": level, and 100,000 closing braces after the 1 end them all.
    for (int i = 0; i < 100000; ++i)
        objects += "{\"a\":";
    objects += "1" + QByteArray(100000, '}');
    // The row at the cap must parse, copy and dump back unchanged, while one level more must
    // already be refused.
    QTest::newRow("arrays at the cap") << arrays(kMaxJsonDepth) << true;
    QTest::newRow("arrays one past the cap") << arrays(kMaxJsonDepth + 1) << false;
    QTest::newRow("arrays 100,000 deep") << arrays(100000) << false;
    QTest::newRow("objects 100,000 deep") << objects << false;
    QTest::newRow("unclosed 100,000 deep") << QByteArray(100000, '[') << false;
    // Brackets inside strings are text, also after an escaped quote.
    QTest::newRow("brackets in strings")
        << "[\"\\\"" + QByteArray(1000, '[') + "\",{\"k\":\"" + QByteArray(1000, '{') + "\"}]" << true;
}

// Deeper text is refused at the parse, before a copy or a dump could recurse
// through it; text at the cap survives both.
void TestJsonAndTime::nestingIsCapped()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, accepted);
    try {
        const Json value = parseJson(text);
        // The copy and the dump both walk the whole tree. An accepted row must survive both and
        // come back unchanged.
        const Json copy = value;
        const QByteArray dumped = dumpJson(copy);
        // Reached only when nothing threw, so a row meant to be refused fails here.
        QVERIFY2(accepted, "expected a format error");
        QCOMPARE(dumped, text);
    } catch (const TextException &e) {
        QVERIFY2(!accepted, e.what());
        // Refusals arrive as TextException, whose text() carries the format prefix.
        QVERIFY2(e.text().startsWith("FormatException: "), e.what());
    }
}

void TestJsonAndTime::readers()
{
    // "bad" holds a number, so reading it as text must fail.
    const Json map = parseJson(R"({"t":"x","n":null,"i":15,"r":15.0,"f":true,"bad":5})");
    QCOMPARE(JsonRead::text(map, "t"), QStringLiteral("x"));
    // A null value gives the fallback, just as a missing key does.
    QCOMPARE(JsonRead::text(map, "n", "fallback"), QStringLiteral("fallback"));
    QCOMPARE(JsonRead::text(map, "missing", "fallback"), QStringLiteral("fallback"));
    QVERIFY(!JsonRead::optionalText(map, "n").has_value());
    // optionalReal also reads an integer, so 15 and 15.0 both give 15.0.
    QCOMPARE(*JsonRead::optionalReal(map, "i"), 15.0);
    QCOMPARE(*JsonRead::optionalReal(map, "r"), 15.0);
    QCOMPARE(*JsonRead::optionalInteger(map, "i"), 15);
    QVERIFY(JsonRead::flag(map, "f"));
    try {
        (void)JsonRead::text(map, "bad");
        QFAIL("expected a data error");
    } catch (const AppException &e) {
        QCOMPARE(e.kind(), AppException::Kind::Data);
        // The Data-kind error names the offending key in quotes.
        QVERIFY(e.message().contains("\"bad\""));
    }
}

void TestJsonAndTime::storedTimeWrite()
{
    // 45 ms must be written as three digits, .045, and must read back to the same QDateTime.
    const QDateTime time(QDate(2024, 3, 5), QTime(7, 8, 9, 45));
    QCOMPARE(StoredTime::write(time), QStringLiteral("2024-03-05T07:08:09.045"));
    QCOMPARE(StoredTime::read(StoredTime::write(time)), time);
}

void TestJsonAndTime::storedTimeRead_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");
    const QDate d(2024, 3, 5);
    QTest::newRow("milliseconds") << "2024-03-05T07:08:09.045" << QDateTime(d, QTime(7, 8, 9, 45));
    // Digits past the millisecond are not kept: .045123 reads as 45 ms.
    QTest::newRow("microseconds") << "2024-03-05T07:08:09.045123" << QDateTime(d, QTime(7, 8, 9, 45));
    QTest::newRow("no fraction") << "2024-03-05T07:08:09" << QDateTime(d, QTime(7, 8, 9));
    // A space may stand in for T, and a one-digit fraction means tenths, so .5 is 500 ms.
    QTest::newRow("blank separator") << "2024-03-05 07:08:09.5" << QDateTime(d, QTime(7, 8, 9, 500));
    // Missing seconds, or a missing time altogether, default to zero.
    QTest::newRow("no seconds") << "2024-03-05T07:08" << QDateTime(d, QTime(7, 8));
    QTest::newRow("date only") << "2024-03-05" << QDateTime(d, QTime(0, 0));
    // Text with Z or an offset is turned into local time; +05:30 is 19800 seconds east of UTC.
    QTest::newRow("utc") << "2024-03-05T07:08:09Z" << QDateTime(d, QTime(7, 8, 9), Qt::UTC).toLocalTime();
    QTest::newRow("offset") << "2024-03-05T07:08:09+05:30"
                            << QDateTime(d, QTime(7, 8, 9), Qt::OffsetFromUTC, 19800).toLocalTime();
    // Impossible dates, impossible hours, other layouts and empty text give no value. These rows
    // mark that with an invalid expected QDateTime.
    QTest::newRow("31 February") << "2024-02-31T07:08:09" << QDateTime();
    QTest::newRow("hour 25") << "2024-03-05T25:08:09" << QDateTime();
    QTest::newRow("dd/MM/yyyy") << "05/03/2024" << QDateTime();
    QTest::newRow("empty") << "" << QDateTime();
}

void TestJsonAndTime::storedTimeRead()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const auto read = StoredTime::read(text);
    // An invalid expected value marks a row that must be refused.
    if (!expected.isValid()) {
        QVERIFY(!read.has_value());
        return;
    }
    QVERIFY(read.has_value());
    // The values are compared as epoch milliseconds, so a result converted from UTC or an offset
    // matches at the same instant.
    QCOMPARE(read->toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
}

QTEST_GUILESS_MAIN(TestJsonAndTime)
#include "tst_json_and_time.moc"
