/*
 * Tests pin down how HealthClaim, ODClaim and MACTClaim read loosely typed JSON maps. They cover
 * which spellings of a flag count as true, how integer and amount fields treat text and reals, and
 * how provider row lists are rebuilt from root name fields. They also check which wrong-typed
 * values make reading fail with a message that quotes the key. Each data-driven slot pairs a _data
 * function, which fills a QTest table, with a body that fetches one row at a time. The helper
 * withValue builds a one-key map and rowsText turns row lists into comparable text.
 */
#include "core/exceptions/app_exception.h"
#include "core/utils/json.h"
#include "data/models/health_claim.h"
#include "data/models/mact_claim.h"
#include "data/models/od_claim.h"
#include "support/data_error.h"

#include <QTest>

namespace {

// {"claim_no":"C-1", <key>: <value>} with `value` given as JSON text; an
// empty text leaves the key out.
Json withValue(const char *key, const QByteArray &value)
{
    // Every map built here carries claim_no, and the tested key sits beside it, so a "missing" row
    // yields a map holding claim_no alone.
    Json map = Json::object({{"claim_no", "C-1"}});
    // An empty QByteArray marks the "missing" rows of the data tables, so the key is left out
    // instead of being parsed.
    if (!value.isEmpty())
        map[key] = parseJson(value);
    return map;
}

// Serialises rows back to compact JSON text, so a whole row list is compared as one string, e.g.
// [["A","B","C"],[],[]].
QString rowsText(const ClaimRows &rows) { return dumpJsonText(RowCells::toJson(rows)); }

} // namespace

// QTest runs each slot against every row its matching _data slot adds; slots without a _data
// partner run once.
class TestClaimReadingRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void healthFlags_data();
    void healthFlags();
    void healthIntegers_data();
    void healthIntegers();
    void healthProviderLists_data();
    void healthProviderLists();
    void healthRowsAndTexts();
    void healthFailures_data();
    void healthFailures();
    void investigatorDict();
    void odIntegersAndAmount_data();
    void odIntegersAndAmount();
    void mactIntegersAndAmount_data();
    void mactIntegersAndAmount();
    void strictFailures_data();
    void strictFailures();
};

// Only the boolean true, the texts "TRUE", "True" and "1", and numeric one read as true; every
// other row here reads as false.
void TestClaimReadingRules::healthFlags_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("expected");
    QTest::newRow("true") << QByteArray("true") << true;
    QTest::newRow("'TRUE'") << QByteArray(R"("TRUE")") << true;
    QTest::newRow("'True'") << QByteArray(R"("True")") << true;
    QTest::newRow("'1'") << QByteArray(R"("1")") << true;
    QTest::newRow("1") << QByteArray("1") << true;
    QTest::newRow("1.0") << QByteArray("1.0") << true;
    QTest::newRow("false") << QByteArray("false") << false;
    QTest::newRow("'yes'") << QByteArray(R"("yes")") << false;
    QTest::newRow("'0'") << QByteArray(R"("0")") << false;
    // Flag text is not trimmed: " 1" with a leading space is false.
    QTest::newRow("' 1'") << QByteArray(R"(" 1")") << false;
    QTest::newRow("0") << QByteArray("0") << false;
    QTest::newRow("2") << QByteArray("2") << false;
    QTest::newRow("list") << QByteArray("[true]") << false;
    QTest::newRow("null") << QByteArray("null") << false;
    QTest::newRow("missing") << QByteArray() << false;
}

void TestClaimReadingRules::healthFlags()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, expected);
    // Both Health flags follow the same rule, so one table covers insured_tab and case_open.
    QCOMPARE(HealthClaim::fromMap(withValue("insured_tab", value)).insured_tab, expected);
    QCOMPARE(HealthClaim::fromMap(withValue("case_open", value)).case_open, expected);
}

// Health integers come from JSON integers, from text with spaces removed, or from reals truncated
// toward zero: 12.7 gives 12 and -12.7 gives -12.
void TestClaimReadingRules::healthIntegers_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("integer") << QByteArray("9876543210") << qint64(9876543210);
    // Spaces inside the text are dropped before parsing, so "9 87" gives 987.
    QTest::newRow("'9 87'") << QByteArray(R"("9 87")") << qint64(987);
    // A leading plus with an inner dash does not parse, so the value falls back to 0.
    QTest::newRow("'+91 98765-43210' keeps the inner dash") << QByteArray(R"("+91 98765-43210")") << qint64(0);
    QTest::newRow("'+9-87'") << QByteArray(R"("+9-87")") << qint64(0);
    QTest::newRow("'-42'") << QByteArray(R"("-42")") << qint64(-42);
    // The text "12.5" is expected to give 125, unlike the JSON real 12.7, which truncates to 12.
    QTest::newRow("'12.5'") << QByteArray(R"("12.5")") << qint64(125);
    QTest::newRow("12.7") << QByteArray("12.7") << qint64(12);
    QTest::newRow("-12.7") << QByteArray("-12.7") << qint64(-12);
    // 1e300 is beyond the qint64 range and reads as 0, not as a clamped value.
    QTest::newRow("1e300 does not fit") << QByteArray("1e300") << qint64(0);
    // Twenty digits overflow qint64 and read as 0.
    QTest::newRow("too many digits") << QByteArray(R"("99999999999999999999")") << qint64(0);
    QTest::newRow("'-'") << QByteArray(R"("-")") << qint64(0);
    QTest::newRow("'abc'") << QByteArray(R"("abc")") << qint64(0);
    QTest::newRow("true") << QByteArray("true") << qint64(0);
    QTest::newRow("missing") << QByteArray() << qint64(0);
}

void TestClaimReadingRules::healthIntegers()
{
    QFETCH(QByteArray, value);
    QFETCH(qint64, expected);
    QCOMPARE(HealthClaim::fromMap(withValue("insured_no", value)).insured_no, expected);
    const HealthClaim claim = HealthClaim::fromMap(withValue("case_progress", value));
    // case_progress is optional, but after reading it always holds a value, 0 when the key is
    // missing or unreadable.
    QCOMPARE(claim.case_progress, std::optional<qint64>(expected));
    // Never absent after reading, even when the key is missing.
    QCOMPARE(claim.final_progress_at_close, std::optional<qint64>(0));
}

void TestClaimReadingRules::healthProviderLists_data()
{
    QTest::addColumn<QByteArray>("map");
    QTest::addColumn<QString>("pathology");
    QTest::addColumn<QString>("pathologyAddress");
    // With no pathology list, one row is built from pathologylab_name, with "N/A" in the address
    // and location columns.
    QTest::newRow("rebuilt from the name alone")
        << QByteArray(R"({"pathologylab_name":"ABC Labs"})") << R"([["ABC Labs","N/A","N/A"]])" << "N/A";
    // An empty list is treated like a missing one, and " MG Road " is trimmed both in the built
    // row and in pathologylab_add.
    QTest::newRow("empty list rebuilt")
        << QByteArray(R"({"pathology":[],"pathologylab_name":"ABC Labs","pathologylab_add":" MG Road "})")
        << R"([["ABC Labs","MG Road","N/A"]])" << "MG Road";
    // An empty text, the text "null" and JSON null all count as absent; with no name, no row is
    // built and the address reads "N/A".
    QTest::newRow("missing, empty or null root texts")
        << QByteArray(R"({"pathologylab_name":"","pathologylab_add":"null","pathologylab_loc":null})") << "[]"
        << "N/A";
    // A non-empty list is kept as given, and the root name is ignored.
    QTest::newRow("non-empty list kept")
        << QByteArray(R"({"pathology":[["Lab A","X","Y"]],"pathologylab_name":"Other"})")
        << R"([["Lab A","X","Y"]])" << "N/A";
    // A numeric name is turned into its text "123" instead of failing.
    QTest::newRow("number as text") << QByteArray(R"({"pathologylab_name":123})") << R"([["123","N/A","N/A"]])"
                                    << "N/A";
}

void TestClaimReadingRules::healthProviderLists()
{
    QFETCH(QByteArray, map);
    const HealthClaim claim = HealthClaim::fromMap(parseJson(map));
    QTEST(rowsText(claim.pathology), "pathology");
    QTEST(claim.pathologylab_add, "pathologyAddress");
    // No row gives radiology keys, so the radiology list stays empty and its name defaults to
    // "N/A".
    QVERIFY(claim.radiology.isEmpty());
    QCOMPARE(claim.radiologylab_name, QStringLiteral("N/A"));
}

void TestClaimReadingRules::healthRowsAndTexts()
{
    const HealthClaim claim = HealthClaim::fromMap(parseJson(
        R"({"claim_no":"H-1","hospitals":[["A","B","C"],"x",{"k":1}],"triggers":"none",)"
        R"("pharmacy_name":"  City Pharma  ","time_of_discharege":"10:30","appointments":[{"status":"x"}]})"));
    // Entries that are not lists, such as "x" and {"k":1}, become empty rows instead of being
    // dropped, which keeps three rows.
    QCOMPARE(rowsText(claim.hospitals), QStringLiteral(R"([["A","B","C"],[],[]])"));
    // triggers given as plain text reads as empty.
    QVERIFY(claim.triggers.isEmpty());
    QCOMPARE(claim.pharmacy_name, QStringLiteral("City Pharma"));
    // The pharmacy row is rebuilt from the trimmed name, just as pathology is.
    QCOMPARE(rowsText(claim.pharmacy), QStringLiteral(R"([["City Pharma","N/A","N/A"]])"));
    // A single object in appointments becomes one empty row.
    QCOMPARE(rowsText(claim.appointments), QStringLiteral("[[]]"));
    // The misspelt key time_of_discharege is read when the correct spelling is absent.
    QCOMPARE(claim.time_of_discharge, QStringLiteral("10:30"));
    // A missing company reads as an empty string.
    QCOMPARE(claim.company, QString());

    const HealthClaim both = HealthClaim::fromMap(
        parseJson(R"({"time_of_discharge":"09:15","time_of_discharege":"10:30"})"));
    QCOMPARE(both.time_of_discharge, QStringLiteral("09:15"));
    const Json map = both.toMap();
    // toMap writes the time back under the misspelt key only.
    QVERIFY(map["time_of_discharege"] == "09:15");
    QVERIFY(!map.contains("time_of_discharge"));
    // The preferred spelling decides alone: a bad value under the other is not read.
    QCOMPARE(HealthClaim::fromMap(parseJson(R"({"time_of_discharge":"09:15","time_of_discharege":5})"))
                 .time_of_discharge,
             QStringLiteral("09:15"));
}

// Each row holds a wrong-typed value that must make reading fail with a message quoting the key.
void TestClaimReadingRules::healthFailures_data()
{
    QTest::addColumn<QByteArray>("map");
    QTest::addColumn<QString>("key");
    // claim_no given as a number fails, unlike pathologylab_name, which turns a number into text.
    QTest::newRow("claim_no number") << QByteArray(R"({"claim_no":123})") << "claim_no";
    QTest::newRow("csm_no number") << QByteArray(R"({"csm_no":9876543210})") << "csm_no";
    QTest::newRow("_id number") << QByteArray(R"({"_id":{"$oid":"66"}})") << "_id";
    QTest::newRow("discharge time number") << QByteArray(R"({"time_of_discharge":1030})") << "time_of_discharge";
    // investigator_dict must be an object with text values; a list, or a number as a value, fails.
    QTest::newRow("dict a list") << QByteArray(R"({"investigator_dict":["A"]})") << "investigator_dict";
    QTest::newRow("dict value number") << QByteArray(R"({"investigator_dict":{"Hospital Tab":5}})")
                                       << "investigator_dict";
}

void TestClaimReadingRules::healthFailures()
{
    QFETCH(QByteArray, map);
    QFETCH(QString, key);
    const QString message = dataError<HealthClaim>(parseJson(map));
    // The key must appear in double quotes, e.g. "claim_no", and the message is printed when the
    // check fails.
    QVERIFY2(message.contains('"' + key + '"'), qPrintable(message));
}

void TestClaimReadingRules::investigatorDict()
{
    // Both null and a missing key leave investigator_dict absent, not an empty pair list.
    QVERIFY(!HealthClaim::fromMap(parseJson(R"({"investigator_dict":null})")).investigator_dict);
    QVERIFY(!HealthClaim::fromMap(parseJson("{}")).investigator_dict);
    const HealthClaim claim = HealthClaim::fromMap(
        parseJson(R"({"investigator_dict":{"Pharmacy Tab":"Meena","Hospital Tab":"Ravi"}})"));
    // Kept in the backend's order.
    QCOMPARE(claim.investigator_dict, std::optional<TextPairs>(TextPairs{{"Pharmacy Tab", "Meena"},
                                                                         {"Hospital Tab", "Ravi"}}));
}

// OD reading is stricter than Health: "9 87" gives 0, the text "150.50" gives integer 0 but amount
// 150.5, and "nan" and "inf" give amount 0.
void TestClaimReadingRules::odIntegersAndAmount_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<qint64>("integer");
    QTest::addColumn<double>("real");
    QTest::newRow("'987'") << QByteArray(R"("987")") << qint64(987) << 987.0;
    QTest::newRow("'9 87'") << QByteArray(R"("9 87")") << qint64(0) << 0.0;
    // A real truncates for the integer fields (12) but keeps its fraction for the amount (12.9).
    QTest::newRow("12.9") << QByteArray("12.9") << qint64(12) << 12.9;
    QTest::newRow("150") << QByteArray("150") << qint64(150) << 150.0;
    QTest::newRow("'150.50'") << QByteArray(R"("150.50")") << qint64(0) << 150.5;
    QTest::newRow("'abc'") << QByteArray(R"("abc")") << qint64(0) << 0.0;
    QTest::newRow("'nan' is no amount") << QByteArray(R"("nan")") << qint64(0) << 0.0;
    QTest::newRow("'inf' is no amount") << QByteArray(R"("inf")") << qint64(0) << 0.0;
    // The boolean true gives 0 for both the integers and the amount.
    QTest::newRow("true") << QByteArray("true") << qint64(0) << 0.0;
    QTest::newRow("missing") << QByteArray() << qint64(0) << 0.0;
}

void TestClaimReadingRules::odIntegersAndAmount()
{
    QFETCH(QByteArray, value);
    QTEST(ODClaim::fromMap(withValue("insured_no", value)).insured_no, "integer");
    QTEST(ODClaim::fromMap(withValue("case_progress", value)).case_progress, "integer");
    QTEST(ODClaim::fromMap(withValue("estimated_loss", value)).estimated_loss, "real");
}

// MACT reads the JSON 987, the text "987" and the real 987.0 as integer 987, while "150.75" gives
// integer 0 but amount 150.75.
void TestClaimReadingRules::mactIntegersAndAmount_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<qint64>("integer");
    QTest::addColumn<double>("real");
    QTest::newRow("987") << QByteArray("987") << qint64(987) << 987.0;
    QTest::newRow("'987'") << QByteArray(R"("987")") << qint64(987) << 987.0;
    // A number is a number: a whole real keeps its value.
    QTest::newRow("987.0") << QByteArray("987.0") << qint64(987) << 987.0;
    QTest::newRow("'9 87'") << QByteArray(R"("9 87")") << qint64(0) << 0.0;
    QTest::newRow("'12'") << QByteArray(R"("12")") << qint64(12) << 12.0;
    QTest::newRow("'150.75'") << QByteArray(R"("150.75")") << qint64(0) << 150.75;
    QTest::newRow("'abc'") << QByteArray(R"("abc")") << qint64(0) << 0.0;
    QTest::newRow("missing") << QByteArray() << qint64(0) << 0.0;
}

void TestClaimReadingRules::mactIntegersAndAmount()
{
    QFETCH(QByteArray, value);
    QTEST(MACTClaim::fromMap(withValue("applicant_no", value)).applicant_no, "integer");
    QTEST(MACTClaim::fromMap(withValue("delay", value)).delay, "integer");
    QTEST(MACTClaim::fromMap(withValue("total_claim_amount", value)).total_claim_amount, "real");
}

// The mact column picks which claim type reads the map, MACTClaim when true and ODClaim when
// false.
void TestClaimReadingRules::strictFailures_data()
{
    QTest::addColumn<bool>("mact");
    QTest::addColumn<QByteArray>("map");
    QTest::addColumn<QString>("key");
    // OD and MACT flags accept only JSON booleans: the texts "true" and "false" and the numbers 1
    // and 0 all fail.
    QTest::newRow("OD case_open 'true'") << false << QByteArray(R"({"case_open":"true"})") << "case_open";
    QTest::newRow("OD insured_tab 1") << false << QByteArray(R"({"insured_tab":1})") << "insured_tab";
    // Text fields reject numbers, unlike Health's pathologylab_name.
    QTest::newRow("OD garage_no number") << false << QByteArray(R"({"garage_no":123})") << "garage_no";
    QTest::newRow("OD driver_no number") << false << QByteArray(R"({"driver_no":98})") << "driver_no";
    QTest::newRow("OD _id number") << false << QByteArray(R"({"_id":7})") << "_id";
    QTest::newRow("MACT petition 'false'") << true << QByteArray(R"({"petition":"false"})") << "petition";
    QTest::newRow("MACT court_tab 0") << true << QByteArray(R"({"court_tab":0})") << "court_tab";
    QTest::newRow("MACT fir_no number") << true << QByteArray(R"({"fir_no":12})") << "fir_no";
    QTest::newRow("MACT insured_value number") << true << QByteArray(R"({"insured_value":500000})")
                                               << "insured_value";
    QTest::newRow("MACT _id list") << true << QByteArray(R"({"_id":[]})") << "_id";
}

void TestClaimReadingRules::strictFailures()
{
    QFETCH(bool, mact);
    QFETCH(QByteArray, map);
    QFETCH(QString, key);
    const Json value = parseJson(map);
    const QString message = mact ? dataError<MACTClaim>(value) : dataError<ODClaim>(value);
    QVERIFY2(message.contains('"' + key + '"'), qPrintable(message));

    // Missing flags and texts read as false and empty.
    const ODClaim od = ODClaim::fromMap(parseJson(R"({"garage_no":"123"})"));
    // Digit text stays text for an OD text field.
    QCOMPARE(od.garage_no, QStringLiteral("123"));
    QCOMPARE(od.case_open, false);
    // An empty map reads the MACT petition flag as false.
    QCOMPARE(MACTClaim::fromMap(parseJson("{}")).petition, false);
}

// QTEST_GUILESS_MAIN supplies a main that needs no GUI, and the .moc include is needed because a
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestClaimReadingRules)
#include "tst_claim_reading_rules.moc"
