/*
 * Tests the activity-log reader's two roads. readFast gets a mutable copy of the body and may
 * return nothing to give up, while readTree parses a full JSON tree. For every answer, whenever
 * readFast answers, its rows, success flag and skip notes must equal readTree's. read is then
 * checked for the expected success, message, kept cells and logged skip notes. Unreadable answers
 * must make readFast give up and read throw a TextException. LogRow keeps a cell count and the
 * cells the panel shows, and rows compare by just those.
 */
#include "core/exceptions/text_exception.h"
#include "data/models/activity_log.h"
#include "support/log_capture.h"

#include <QTest>

namespace {
// A row as the panel reads it: its cell count, then the kept cells.
QString shown(const LogRow &row)
{
    // The count comes first, so rows that differ only in trailing empty cells still differ:
    // ["A-1"] shows as 1|A-1|||||| and [] as 0|||||||.
    QStringList cells{QString::number(row.count())};
    // Indexes 0 to 6 are asked for even past count(), and the expected rows show text() giving an
    // empty string there.
    for (int index : {0, 1, 2, 3, 4, 5, 6})
        cells << row.text(index);
    return cells.join(QLatin1Char('|'));
}

QStringList shown(const LogRows &rows)
{
    QStringList lines;
    for (const LogRow &row : rows)
        lines << shown(row);
    return lines;
}
} // namespace

class TestActivityLog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answersReadAlike_data();
    void answersReadAlike();
    void unreadableAnswersFail_data();
    void unreadableAnswersFail();
    void rowsKeepWhatIsShown();
};

void TestActivityLog::answersReadAlike_data()
{
    QTest::addColumn<QByteArray>("body");
    // Whether the fast road reads it; where it gives up, the tree road must.
    QTest::addColumn<bool>("fast");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("skipped");

    // Seven cells of text: index 5 ("Admin") shows empty, and the five-cell row shows indexes 5
    // and 6 empty.
    QTest::newRow("rows of text") << QByteArray(R"({"success":true,"logs":[["C-1","07/03/2025","14:30","tab_completed","Insured Tab completed","Admin","All done"],["C-2","07/03/2025","14:31","claim_created","New claim"]]})")
                                  << true << true << QString()
                                  << QStringList{"7|C-1|07/03/2025|14:30|tab_completed|Insured Tab completed||All done",
                                                 "5|C-2|07/03/2025|14:31|claim_created|New claim||"}
                                  << QStringList();
    // JSON escapes are undone: \/ becomes / and \" becomes a quote.
    QTest::newRow("escapes and other scripts") << QByteArray(R"({"success":true,"logs":[["C\/1 \"x\"","\u00e9t\u00e9 ✓"]]})")
                                               << true << true << QString()
                                               << QStringList{"2|C/1 \"x\"|été ✓|||||"} << QStringList();
    // Cells come out as the tree dumps them: 1.50 as 1.5, -0 as 0, 1e3 as 1000.0, true as text,
    // null as empty. The count is 8, though index 7 is never shown.
    QTest::newRow("numbers, flags and nulls as the tree writes them")
        << QByteArray(R"({"success":true,"logs":[[15,1.50,-0,1e3,true,false,null,12345678901234567890]]})")
        << true << true << QString() << QStringList{"8|15|1.5|0|1000.0|true||"} << QStringList();
    // All nine cells are counted, but only indexes 0 to 6 are read, and index 5 is dropped.
    QTest::newRow("more cells than read") << QByteArray(R"({"success":true,"logs":[["a","b","c","d","e","f","g","h","i"]]})")
                                          << true << true << QString() << QStringList{"9|a|b|c|d|e||g"}
                                          << QStringList();
    // A string, number or null element is skipped with a note naming its index and JSON type,
    // while an empty list is kept as a zero-cell row.
    QTest::newRow("rows that are no lists are skipped")
        << QByteArray(R"({"success":true,"logs":[["A-1"],"not a row",7,null,[],["B-2"]]})") << true << true
        << QString() << QStringList{"1|A-1||||||", "0|||||||", "1|B-2||||||"}
        << QStringList{"Skipped activity-log row 1: not a list but string",
                       "Skipped activity-log row 2: not a list but number",
                       "Skipped activity-log row 3: not a list but null"};
    // readFast gives up on an object, either as a row or inside a cell, and readTree must then
    // give the same rows and notes.
    QTest::newRow("a map as a row") << QByteArray(R"({"success":true,"logs":[{"a":1},["B-2"]]})") << false << true
                                    << QString() << QStringList{"1|B-2||||||"}
                                    << QStringList{"Skipped activity-log row 0: not a list but object"};
    // A nested cell is kept as its compact JSON text.
    QTest::newRow("a list in a cell") << QByteArray(R"({"success":true,"logs":[["A-1",["x",1.0],{"k":"v"}]]})") << false
                                      << true << QString() << QStringList{R"(3|A-1|["x",1.0]|{"k":"v"}||||)"}
                                      << QStringList();
    // With a repeated key the last value wins, so success is true and logs holds only ["new"].
    QTest::newRow("the last of a key given twice counts")
        << QByteArray(R"({"logs":[["old"]],"success":false,"logs":[["new"]],"success":true})") << true << true
        << QString() << QStringList{"1|new||||||"} << QStringList();
    // Null logs give no rows and no failure, and other members are ignored.
    QTest::newRow("null logs, other members") << QByteArray(R"({"count":3,"success":true,"logs":null,"note":"x"})")
                                              << true << true << QString() << QStringList() << QStringList();
    // An object member, even one beside the logs, makes readFast give up.
    QTest::newRow("a map beside the logs") << QByteArray(R"({"success":true,"meta":{"page":1},"logs":[["A-1"]]})")
                                           << false << true << QString() << QStringList{"1|A-1||||||"}
                                           << QStringList();
    // When success is false the message is kept and no rows are returned.
    QTest::newRow("refused with a message") << QByteArray(R"({"success":false,"message":"Log store offline","logs":[["A"]]})")
                                            << false << false << QStringLiteral("Log store offline") << QStringList()
                                            << QStringList();
    // Only a JSON true counts as success, not the text "true".
    QTest::newRow("success as text") << QByteArray(R"({"success":"true","logs":[["A"]]})") << false << false
                                     << QString() << QStringList() << QStringList();
    // Without success the logs are not required to be a list, unlike the success case below that
    // throws. The number 42 comes back as the text "42".
    QTest::newRow("a refusal whose logs are no list") << QByteArray(R"({"message":42,"logs":{"a":1}})") << false << false
                                                      << QStringLiteral("42") << QStringList() << QStringList();
}

// The fast road and the tree road read every answer alike: the fast one only
// gives up, never reads otherwise.
void TestActivityLog::answersReadAlike()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, fast);
    QFETCH(bool, success);
    QFETCH(QString, message);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, skipped);

    // readFast takes the bytes by non-const reference, so it gets a copy and body stays as sent
    // for readTree and read.
    QByteArray padded = body;
    QStringList fastSkips;
    const std::optional<ActivityLog> quick = ActivityLogReader::readFast(padded, &fastSkips);
    // Whether the fast road answers is part of each row's expectation.
    QCOMPARE(quick.has_value(), fast);
    QStringList treeSkips;
    const ActivityLog tree = ActivityLogReader::readTree(body, &treeSkips);
    // When it does answer, it must agree with the tree on rows, success and skip notes.
    if (quick) {
        QCOMPARE(shown(quick->rows), shown(tree.rows));
        QCOMPARE(quick->success, tree.success);
        QCOMPARE(fastSkips, treeSkips);
    }

    // LogCapture collects lines from here on, so it holds the skip notes that read logs.
    LogCapture log;
    const ActivityLog read = ActivityLogReader::read(body);
    QCOMPARE(read.success, success);
    QCOMPARE(read.message, message);
    QCOMPARE(shown(read.rows), rows);
    for (const QString &line : skipped)
        QVERIFY2(log.contains(line), qPrintable(line));
    // The tree road's skip notes must match the expected list exactly, in order.
    QCOMPARE(treeSkips, skipped);
}

void TestActivityLog::unreadableAnswersFail_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    // Each expected text is a prefix, so a bare "FormatException: " accepts any message from the
    // parser.
    QTest::newRow("not JSON") << QByteArray("<html>") << "FormatException: ";
    QTest::newRow("empty") << QByteArray() << "FormatException: ";
    // Valid JSON that is not an object is refused with a message of its own.
    QTest::newRow("a list") << QByteArray("[1,2]") << "FormatException: The activity log answer is not a JSON object";
    QTest::newRow("logs not a list") << QByteArray(R"({"success":true,"logs":{"a":1}})")
                                     << "FormatException: \"logs\" is not a list but object";
    // The later "logs" value counts, so a string there fails even after a good list.
    QTest::newRow("logs as text after a list") << QByteArray(R"({"success":true,"logs":[["A"]],"logs":"x"})")
                                               << "FormatException: \"logs\" is not a list but string";
    QTest::newRow("something after the answer") << QByteArray(R"({"success":true,"logs":[["A"]]} x)")
                                                << "FormatException: ";
    QTest::newRow("a broken number") << QByteArray(R"({"success":true,"logs":[["A",1.]]})") << "FormatException: ";
    QTest::newRow("a missing comma") << QByteArray(R"({"success":true,"logs":[["A" "B"]]})") << "FormatException: ";
    // The parser of a lone number stops at a NUL byte as at its end.
    QTest::newRow("a number broken by NUL bytes")
        << QByteArray(R"({"success":true,"logs":[["A",4 ,1)") + QByteArray(66, '\0') + QByteArray(".50]]}")
        << "FormatException: ";
    // The 31-byte answer ends at offset 30, so the first NUL byte sits at offset 31.
    QTest::newRow("NUL bytes after the answer") << QByteArray(R"({"success":true,"logs":[["A"]]})") + QByteArray(3, '\0') + "x"
                                                << "FormatException: The JSON text holds a NUL byte at offset 31";
    // 200 brackets inside a cell, plus the object, the logs list and the row around them, go past
    // the depth the message names.
    QByteArray deep = R"({"success":true,"logs":[["A",)" + QByteArray(200, '[') + QByteArray(200, ']') + "]]}";
    QTest::newRow("nested too deep") << deep << "FormatException: The JSON text nests deeper than 128 levels";
}

void TestActivityLog::unreadableAnswersFail()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    QByteArray padded = body;
    // Every unreadable answer must make readFast give up rather than return a partial log.
    QVERIFY(!ActivityLogReader::readFast(padded));
    try {
        (void)ActivityLogReader::read(body);
        QFAIL("an unreadable answer was read");
    } catch (const TextException &e) {
        QVERIFY2(e.text().startsWith(text), qPrintable(e.text()));
    }
}

void TestActivityLog::rowsKeepWhatIsShown()
{
    // The row has seven cells, so its count is 7, and index 5 is not kept, so it shows empty.
    const LogRow row = LogRow::fromJson(Json::array({"C-1", "07/03/2025", "14:30", "document_completed",
                                                     "Bill status updated to Recieved", "Admin", "Bill received"}));
    QCOMPARE(shown(row), QStringLiteral("7|C-1|07/03/2025|14:30|document_completed|Bill status updated to Recieved||Bill received"));
    // The element nothing reads does not tell rows apart.
    QCOMPARE(row, LogRow::fromJson(Json::array({"C-1", "07/03/2025", "14:30", "document_completed",
                                                "Bill status updated to Recieved", "Someone else", "Bill received"})));
    // A difference in a kept cell, here one missing letter, makes the rows unequal.
    QVERIFY(!(row == LogRow::fromJson(Json::array({"C-1", "07/03/2025", "14:30", "document_completed",
                                                   "Bill status updated to Recieved", "Admin", "Bill receive"}))));
    // Texts that run together in the block stay apart.
    QVERIFY(!(LogRow::fromJson(Json::array({"ab", "c"})) == LogRow::fromJson(Json::array({"a", "bc"}))));
    // A trailing null still raises the count, so ["a"] and ["a", null] differ.
    QVERIFY(!(LogRow::fromJson(Json::array({"a"})) == LogRow::fromJson(Json::array({"a", nullptr}))));
    // Something that is not a list gives an empty row rather than throwing.
    QCOMPARE(LogRow::fromJson("not a row").count(), 0);
    // A default row has no cells, and text(0) on it is empty.
    QCOMPARE(LogRow().text(0), QString());
}

QTEST_GUILESS_MAIN(TestActivityLog)
#include "tst_activity_log.moc"
