// The fast list reader against the map-form reader (`fromMap`, the claim
// store's strict closed readers, an investigator's mixed rows): on the demo
// claims, on a list holding every kind of bad value under every key, and on
// answers that are not JSON, both must give equal records, equal skips and
// equal failures.
#include "core/exceptions/app_exception.h"
#include "core/exceptions/text_exception.h"
#include "core/utils/json.h"
#include "data/models/claim_list_reader.h"
#include "data/models/closed_claim_readers.h"
#include "data/models/health_claim.h"
#include "data/models/investigator_claim.h"
#include "data/models/mact_claim.h"
#include "data/models/od_claim.h"
#include "support/test_shard.h"

#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <set>

// Declared first: moc does not follow the raw string literals below.
class TestClaimListReader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void demoClaims_data();
    void demoClaims();
    void repeatedTexts();
    void everyBadValue_data();
    void everyBadValue();
    void handWrittenAnswers_data();
    void handWrittenAnswers();
    void investigatorMix_data();
    void investigatorMix();
    void notJsonFailsAlike_data();
    void notJsonFailsAlike();
    void rowsStayTextUntilRead();
    void largeAnswersReadInPieces_data();
    void largeAnswersReadInPieces();
};

namespace {

QByteArray textOf(const Json &value, int indent = -1)
{
    const std::string text = value.dump(indent);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// The map-form road as the services ran it before: parse, then `fromMap`
// element by element.
template <typename Record, typename Reading>
ClaimListAnswer<Record> readByMapForms(const QByteArray &bytes)
{
    return ClaimListReader::readWithMapForms<Record, Reading>(bytes);
}

template <typename Record>
QStringList skipsText(const ClaimListAnswer<Record> &answer)
{
    QStringList lines;
    for (const auto &skip : answer.skipped)
        lines << QStringLiteral("%1 %2 (%3): %4")
                     .arg(skip.index)
                     .arg(skip.claimNumber, QString::fromUtf8(skip.notAnObject ? skip.notAnObject : "object"),
                          skip.reason);
    return lines;
}

template <typename Record>
Json formOf(const Record &record)
{
    return record.toMap();
}

// The line, the record's map form (or the kept map) and the logged claim number.
Json formOf(const InvestigatorListEntry &entry)
{
    const Json claim = std::visit(
        [](const auto &c) -> Json {
            if constexpr (std::is_same_v<std::decay_t<decltype(c)>, Json>)
                return c;
            else
                return c.toMap();
        },
        entry.claim);
    return Json{{"line", entry.claim.index()}, {"claim", claim}, {"claimNumber", toUtf8(entry.claimNumber)}};
}

QString wrappingText(const ClaimListWrapping &wrapping)
{
    return QStringLiteral("success %1, data %2, message \"%3\"")
        .arg(wrapping.success)
        .arg(int(wrapping.data))
        .arg(wrapping.message);
}

// Equal shapes, counts, skips and records; records are compared by their
// map forms first, so a failure shows the text that differs.
template <typename Record>
void compareAnswers(const ClaimListAnswer<Record> &fast, const ClaimListAnswer<Record> &reference)
{
    QCOMPARE(int(fast.shape), int(reference.shape));
    QCOMPARE(wrappingText(fast.wrapping), wrappingText(reference.wrapping));
    QCOMPARE(fast.elementCount, reference.elementCount);
    // Line by line, so a failure shows the skip that differs.
    const QStringList fastSkips = skipsText(fast);
    const QStringList referenceSkips = skipsText(reference);
    for (qsizetype i = 0; i < std::min(fastSkips.size(), referenceSkips.size()); ++i)
        QCOMPARE(fastSkips[i], referenceSkips[i]);
    QCOMPARE(fastSkips.size(), referenceSkips.size());
    QCOMPARE(fast.records.size(), reference.records.size());
    for (qsizetype i = 0; i < fast.records.size(); ++i) {
        if (fast.records[i] == reference.records[i])
            continue;
        // Only a record that differs is written out: doing it for all of
        // them is most of this test's time under the sanitizers.
        QCOMPARE(dumpJsonText(formOf(fast.records[i])), dumpJsonText(formOf(reference.records[i])));
        QFAIL(qPrintable(QStringLiteral("record %1 differs beyond its map form").arg(i)));
    }
}

// The claim store's readers of a list of maps, as the closed lists were read
// before: the objects of the answer's list, then one element at a time.
template <typename Record>
ClosedClaimReaders::Result<Record> readStoreList(const Json &objects)
{
    if constexpr (std::is_same_v<Record, MotorClaim>)
        return ClosedClaimReaders::readMotorList(objects);
    else if constexpr (std::is_same_v<Record, TPPClaim>)
        return ClosedClaimReaders::readTPPList(objects);
    else
        return ClosedClaimReaders::readHealthList(objects);
}

template <typename Record>
void compareWithStoreList(const QByteArray &bytes, const ClaimListAnswer<Record> &answer)
{
    const Json data = parseJson(bytes);
    const Json *list = data.is_array() ? &data : nullptr;
    if (data.is_object() && data.contains("data") && data["data"].is_array())
        list = &data["data"];
    if (!list)
        return;
    Json objects = Json::array();
    for (const Json &element : *list) {
        if (element.is_object())
            objects.push_back(element);
    }
    const ClosedClaimReaders::Result<Record> store = readStoreList<Record>(objects);
    QStringList skipped;
    qsizetype notObjects = 0;
    for (const auto &skip : answer.skipped) {
        if (skip.notAnObject)
            ++notObjects;
        else
            skipped << ClosedClaimReaders::skipReason(skip.index - notObjects, skip.reason);
    }
    QCOMPARE(skipped, store.skipped);
    QVERIFY(answer.records == store.records);
}

template <typename Record, typename Reading = record_fields::RecordReading<Record>>
void compareReaders(const QByteArray &bytes)
{
    const ClaimListAnswer<Record> reference = readByMapForms<Record, Reading>(bytes);
    const ClaimListAnswer<Record> fast = ClaimListReader::read<Record, Reading>(bytes);
    compareAnswers(fast, reference);
    if (QTest::currentTestFailed())
        return;
    // And the map-form road's own list readers agree on what they keep.
    if constexpr (std::is_same_v<Reading, record_fields::RecordReading<Record>>) {
        if (reference.shape == ClaimListShape::Bare)
            QCOMPARE(Record::listFromJson(parseJson(bytes)), reference.records);
    }
    if constexpr (std::is_same_v<Reading, record_fields::ClosedReading<Record>>
                  || std::is_same_v<Record, HealthClaim>)
        compareWithStoreList(bytes, fast);
}

// The three lines by their own rules, the closed lists by the claim store's,
// and an investigator's mixed rows.
void compareAllLines(const QByteArray &bytes)
{
    compareReaders<HealthClaim>(bytes);
    if (QTest::currentTestFailed())
        return;
    compareReaders<ODClaim>(bytes);
    if (QTest::currentTestFailed())
        return;
    compareReaders<MACTClaim>(bytes);
    if (QTest::currentTestFailed())
        return;
    compareReaders<MotorClaim, record_fields::ClosedReading<MotorClaim>>(bytes);
    if (QTest::currentTestFailed())
        return;
    compareReaders<TPPClaim, record_fields::ClosedReading<TPPClaim>>(bytes);
    if (QTest::currentTestFailed())
        return;
    compareReaders<InvestigatorListEntry, record_fields::InvestigatorReading>(bytes);
}

Json demoClaimsFile()
{
    QFile file(qEnvironmentVariable("VELMO_TEST_SOURCE_DIR") + "/tools/local_backend/demo_claims.json");
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing %s", qPrintable(file.fileName()));
    return parseJson(file.readAll());
}

// Every kind of value a backend could put under a key, good or bad.
const char *const kValues[] = {
    "null", "true", "false", "0", "1", "-1", "-0", "1.0", "1.5", "-2.75", "1e3", "2E-2", "1e308",
    "9223372036854775807", "9223372036854775808", "18446744073709551615", "-9223372036854775808",
    "-9223372036854775809", R"("")", R"("text")", R"("TRUE")", R"("True")", R"("1")", R"("0")", R"(" 12 ")",
    R"("+7")", R"("12abc")", R"("98-76")", R"("-5")", R"("1e3")", R"("inf")", R"("nan")", R"("15.5")",
    R"("null")", R"("  ")", R"("tab\there \"quoted\" \\ back")", R"("\u00e9\ud83d\ude00 é")", "[]", "[[]]",
    R"(["a"])", R"([["a","b"],"loose",1,null,{"k":"v"}])", R"([ [ "spaced" , 1.50 ] , [ ] ])",
    R"([["a long cell with \"quotes\", a \\ backslash, \u00e9 and \ud83d\ude00", "twelve bytes"]])", "{}",
    R"("HEALTH")", R"("HE\u0041LTH")", R"("health")", R"({"Hospital Tab":"Ravi"})", R"({"a":"x","b":"y"})", R"({"a":1})", R"({"a":null})", R"({"a":["x"]})",
};

// One element per key of any line and value: a claim number, an id and that
// one value. Plus elements that are not objects at all.
Json badValueList()
{
    std::set<std::string> keys{"time_of_discharge", "investigator_dict", "unknown_key"};
    for (const Json &shape : {HealthClaim().toMap(), ODClaim().toMap(), MACTClaim().toMap()}) {
        for (const auto &item : shape.items())
            keys.insert(item.key());
    }
    Json list = Json::array();
    int n = 0;
    for (const std::string &key : keys) {
        for (const char *value : kValues) {
            ++n;
            Json element = {{"claim_no", "CL-" + std::to_string(n)}, {"_id", "ID-" + std::to_string(n)}};
            element[key] = Json::parse(value);
            list.push_back(std::move(element));
        }
    }
    for (const char *notAnObject : {"1", R"("claim")", "null", "true", "[]", R"([{"claim_no":"x"}])"})
        list.push_back(Json::parse(notAnObject));
    return list;
}

} // namespace


void TestClaimListReader::demoClaims_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const Json demo = demoClaimsFile();
    for (const char *line : {"health", "od", "mact"}) {
        QTest::addRow("%s compact", line) << textOf(demo[line]);
        QTest::addRow("%s indented", line) << textOf(demo[line], 2);
        QTest::addRow("%s wrapped", line) << textOf(Json{{"success", true}, {"data", demo[line]}});
    }
}

void TestClaimListReader::demoClaims()
{
    QFETCH(QByteArray, bytes);
    compareAllLines(bytes);
    // Each line's own records are read whole.
    const ClaimListAnswer<HealthClaim> health = ClaimListReader::read<HealthClaim>(textOf(demoClaimsFile()["health"]));
    QVERIFY(health.skipped.isEmpty());
    QCOMPARE(health.records.size(), qsizetype(demoClaimsFile()["health"].size()));
}

// Texts repeated from claim to claim are shared by the records; texts that
// differ only early on, and keys whose texts change their pattern midway,
// must still read as their own.
void TestClaimListReader::repeatedTexts()
{
    Json list = Json::array();
    const Json demo = demoClaimsFile();
    for (int i = 0; i < 800; ++i) {
        Json claim = demo["health"][static_cast<size_t>(i) % demo["health"].size()];
        claim["claim_no"] = "CL-" + std::to_string(i);
        claim["_id"] = "ID-" + std::to_string(i);
        // Same length and ending: they meet in the same place of the cache.
        claim["company"] = i % 2 == 0 ? "North-Insurance" : "South-Insurance";
        claim["claim_of"] = "Line " + std::to_string(i % 5);
        claim["insured_name"] = i < 700 ? std::string("Repeated Name") : "Name " + std::to_string(i);
        claim["csm_name"] = i % 3 == 0 ? Json(nullptr) : Json(i % 3 == 1 ? "" : "Manager");
        list.push_back(std::move(claim));
    }
    // The shared text cache is the same code for every line: the health
    // reading and the per-investigator one (which picks a line per claim).
    const QByteArray bytes = textOf(list);
    compareReaders<HealthClaim>(bytes);
    if (QTest::currentTestFailed())
        return;
    compareReaders<InvestigatorListEntry, record_fields::InvestigatorReading>(bytes);
    const ClaimListAnswer<HealthClaim> health = ClaimListReader::read<HealthClaim>(bytes);
    QCOMPARE(health.records.size(), qsizetype(800));
    QCOMPARE(health.records[1].company, QStringLiteral("South-Insurance"));
    QCOMPARE(health.records[798].company, QStringLiteral("North-Insurance"));
    QCOMPARE(health.records[799].insured_name, QStringLiteral("Name 799"));
    QCOMPARE(health.records[699].insured_name, QStringLiteral("Repeated Name"));
}

namespace {

// A list past the size from which the reader splits its work among threads
// in this test: the demo claims and every bad value, with `extra` (JSON text
// of one element) among them.
constexpr qsizetype kPiecesFrom = 64 * 1024;

QByteArray largeList(const QByteArray &extra = {}, bool wrapped = false)
{
    const Json demo = demoClaimsFile();
    const Json bad = badValueList();
    QByteArray list("[");
    int n = 0;
    auto add = [&](const Json &element) {
        if (n++ > 0)
            list += ',';
        list += textOf(element);
    };
    for (const Json &element : demo)
        add(element);
    if (!extra.isEmpty()) {
        list += ',';
        list += extra;
    }
    for (size_t i = 0; i < bad.size(); i += 7)
        add(bad[i]);
    for (const Json &element : demo)
        add(element);
    list += ']';
    return wrapped ? QByteArray(R"({"success":true,"data":)") + list + '}' : list;
}

} // namespace

void TestClaimListReader::largeAnswersReadInPieces_data()
{
    // `road`: 0 refused, 1 read in pieces, 2 read by either road (on one
    // thread the fast reader leaves lists as deep as the limit to the
    // map-form road).
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("road");
    QTest::newRow("bare") << largeList() << 1;
    // Past the first row, one line and the per-investigator reading compare
    // the roads: the pieces are the same code for every reading.
    QTest::newRow("wrapped") << largeList({}, true) << 1;
    QTest::newRow("escapes in claims")
        << largeList(QByteArray(R"({"claim_no":"A\"B","comments":[["tab\t", "\u00e9\\"]]})")) << 1;
    QTest::newRow("rows at the nesting limit, wrapped")
        << largeList(QByteArray(R"({"claim_no":"A","triggers":)") + QByteArray(125, '[') + QByteArray(125, ']') + "}",
                     true)
        << 2;
    QTest::newRow("rows past the nesting limit")
        << largeList(QByteArray(R"({"claim_no":"A","triggers":)") + QByteArray(127, '[') + QByteArray(127, ']') + "}")
        << 0;
    QTest::newRow("bad escape in a row") << largeList(QByteArray(R"({"claim_no":"A","comments":[["\q"]]})")) << 0;
    QTest::newRow("missing comma in a claim") << largeList(QByteArray(R"({"claim_no":"A" "company":"B"})")) << 0;
}

// A large answer is read in pieces on several threads; it must read exactly
// as on one thread and as the map-form road reads it.
void TestClaimListReader::largeAnswersReadInPieces()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, road);
    QVERIFY(bytes.size() > kPiecesFrom);
    ClaimListReader::setReadingThreads(3, kPiecesFrom);
    auto restore = qScopeGuard([] { ClaimListReader::setReadingThreads(0); });
    if (road == 0) {
        QString expected;
        try {
            (void)parseJson(bytes);
        } catch (const TextException &e) {
            expected = e.text();
        }
        QVERIFY(!expected.isEmpty());
        try {
            (void)ClaimListReader::read<ODClaim>(bytes);
            QFAIL("the fast reader read it");
        } catch (const TextException &e) {
            QCOMPARE(e.text(), expected);
        }
        return;
    }
    if (QByteArray(QTest::currentDataTag()) == "bare") {
        compareAllLines(bytes);
    } else {
        compareReaders<MACTClaim>(bytes);
        if (!QTest::currentTestFailed())
            compareReaders<InvestigatorListEntry, record_fields::InvestigatorReading>(bytes);
    }
    if (QTest::currentTestFailed())
        return;
    const ClaimListAnswer<MACTClaim> pieces = ClaimListReader::read<MACTClaim>(bytes);
    // Rows stay text only when the fast reader read them.
    // A claim read as a document of its own sits one level less deep, so
    // rows at the limit may be read by either road; both give the same records.
    const bool fast = std::any_of(pieces.records.begin(), pieces.records.end(),
                                  [](const MACTClaim &c) { return c.investigators.isUnread(); });
    if (road == 1)
        QVERIFY(fast);
    ClaimListReader::setReadingThreads(1, kPiecesFrom);
    const ClaimListAnswer<MACTClaim> oneThread = ClaimListReader::read<MACTClaim>(bytes);
    compareAnswers(pieces, oneThread);
    QVERIFY(!pieces.skipped.isEmpty());
}

void TestClaimListReader::everyBadValue_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Blanks between tokens are the shared walker's business: one line's
    // reading covers them.
    QTest::addColumn<bool>("allLines");
    const Json list = badValueList();
    QTest::newRow("compact") << textOf(list) << true;
    QTest::newRow("indented") << textOf(list, 1) << false;
}

void TestClaimListReader::everyBadValue()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, allLines);
    if (allLines)
        compareAllLines(bytes);
    else
        compareReaders<ODClaim>(bytes);
    // The list holds malformed elements of every line and good ones.
    const ClaimListAnswer<ODClaim> od = ClaimListReader::read<ODClaim>(bytes);
    QVERIFY(!od.skipped.isEmpty());
    QVERIFY(od.records.size() > od.skipped.size());
}

void TestClaimListReader::handWrittenAnswers_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Answer shapes.
    QTest::newRow("empty list") << QByteArray("[]");
    QTest::newRow("wrapped") << QByteArray(R"({"data":[{"claim_no":"A"}],"success":true})");
    QTest::newRow("wrapped, data null") << QByteArray(R"({"success":true,"data":null})");
    QTest::newRow("wrapped, no data") << QByteArray(R"({"success":true})");
    QTest::newRow("wrapped, data not a list") << QByteArray(R"({"success":true,"data":{"claim_no":"A"}})");
    QTest::newRow("success false") << QByteArray(R"({"success":false,"data":[{"claim_no":"A"}]})");
    QTest::newRow("success as text") << QByteArray(R"({"success":"true","data":[{"claim_no":"A"}]})");
    QTest::newRow("success as 1") << QByteArray(R"({"success":1,"data":[{"claim_no":"A"}]})");
    QTest::newRow("data twice, last null") << QByteArray(R"({"success":true,"data":[{"claim_no":"A"}],"data":null})");
    QTest::newRow("success twice") << QByteArray(R"({"success":true,"data":[{"claim_no":"A"}],"success":false})");
    QTest::newRow("object without success") << QByteArray(R"({"data":[{"claim_no":"A"}]})");
    QTest::newRow("scalar answer") << QByteArray(R"("no claims")");
    // What an answer without a list says.
    QTest::newRow("message and error") << QByteArray(R"({"message":"m","error":"e"})");
    QTest::newRow("empty message, then error") << QByteArray(R"({"message":"","error":"e","success":false})");
    QTest::newRow("message a number, detail") << QByteArray(R"({"message":5,"detail":"d"})");
    QTest::newRow("error twice") << QByteArray(R"({"error":"a","error":"b","data":null})");
    QTest::newRow("message, then null") << QByteArray(R"({"message":"x","detail":"d","message":null})");
    QTest::newRow("escaped message") << QByteArray(R"({"detail":"caf\u00e9 \"down\"","data":7})");
    QTest::newRow("message beside a list") << QByteArray(R"({"message":"ok","data":[{"claim_no":"A"}]})");
    QTest::newRow("null answer") << QByteArray("null");
    // Repeated keys: the last value counts, at the first key's place.
    QTest::newRow("repeated claim_no") << QByteArray(R"([{"claim_no":"A","claim_no":"B"}])");
    QTest::newRow("repeated key, last null") << QByteArray(R"([{"claim_no":"A","company":"X","company":null}])");
    QTest::newRow("repeated dict tab")
        << QByteArray(R"([{"claim_no":"A","investigator_dict":{"T1":"a","T2":"b","T1":"c"}}])");
    QTest::newRow("repeated dict, bad then good")
        << QByteArray(R"([{"claim_no":"A","investigator_dict":{"T1":1,"T1":"c"}}])");
    QTest::newRow("both discharge spellings")
        << QByteArray(R"([{"claim_no":"A","time_of_discharege":"09:00","time_of_discharge":"10:00"}])");
    // Escapes in keys and texts; rows with objects and spacing.
    QTest::newRow("escaped key") << QByteArray(R"([{"claim\u005fno":"A","company":"B\u00e9\n"}])");
    QTest::newRow("rows of every kind")
        << QByteArray("[{\"claim_no\":\"A\",\"appointments\":[ {\"appointment_date\":\"01/01/2026\"} ,\n"
                      " [\"x\", 1e2, -0, true, null, {\"a\":[1,2]}], \"loose\" ],\"triggers\":[\t]}]");
    QTest::newRow("rows with big numbers")
        << QByteArray(R"([{"claim_no":"A","hospitals":[["a",18446744073709551616,1e-400,-0.0,1.5e308]]}])");
    // Numbers the fast parser refuses; the map-form road reads them.
    QTest::newRow("integer beyond 64 bits") << QByteArray(R"([{"claim_no":"A","insured_no":123456789012345678901234}])");
    QTest::newRow("tiny real") << QByteArray(R"([{"claim_no":"A","estimated_loss":1e-400}])");
    QTest::newRow("unknown keys of every kind")
        << QByteArray(R"([{"claim_no":"A","x":{"y":[1,{"z":null}]},"w":[[[]]],"v":"\ud83d\ude00"}])");
    QTest::newRow("escapes between plain claims")
        << QByteArray(R"([{"claim_no":"A","company":"plain","hospitals":[["a","b"]]},)"
                      R"({"claim_no":"B","company":"q\"uote","hospitals":[["tab\t","\u00e9"]]},)"
                      R"({"claim_no":"C","company":"plain","hospitals":[["c\\"]]}])");
    // A real of more than nineteen digits keeps its value.
    QTest::newRow("long reals")
        << QByteArray(R"([{"claim_no":"A","estimated_loss":12345678901234567890123.25,"insured_no":100000000000000000000.5,)"
                      R"("total_claim_amount":10000000000000000000000000000000000000000000000000.5}])");
    QTest::newRow("long real, repeated key")
        << QByteArray(R"({"data":[{"claim_nt;i":"12","total_claim_amount":15,"driver_no":1844674407370955,)"
                      R"("total_claim_amount":15,"driver_no":10000000000000000000000000000000000000000000000000.)"
                      R"(000000000000000000000002034083209,"court_tab":false,"documents_status":[["FIR",true]],"_id":1}]})");
    QTest::newRow("keys move between claims")
        << QByteArray(R"([{"claim_no":"A","company":"X"},{"company":"Y","claim_no":"B"},)"
                      R"({"claim\u005fno":"C","company":"Z"},{"claim_no" :"D","companz":"W"}])");
    QByteArray deep = QByteArray(R"([{"claim_no":"A","triggers":)") + QByteArray(120, '[') + QByteArray(120, ']')
                      + QByteArray("}]");
    QTest::newRow("rows nested 122 deep") << deep;
    // Exactly at the nesting limit, counting the list and the claim around the row.
    QTest::newRow("rows nested 128 deep") << QByteArray(R"([{"claim_no":"A","triggers":)") + QByteArray(126, '[')
                                                  + QByteArray(126, ']') + QByteArray("}]");
}

void TestClaimListReader::handWrittenAnswers()
{
    QFETCH(QByteArray, bytes);
    compareAllLines(bytes);
}

void TestClaimListReader::investigatorMix_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Every line's keys tell the line: "mact_no" first, then "vehicle_make",
    // then a health key or "claim_of" "HEALTH"; anything else is kept as it is.
    QTest::newRow("one of each")
        << QByteArray(R"([{"claim_no":"M","mact_no":null,"vehicle_make":"X"},{"claim_no":"O","vehicle_make":null},)"
                      R"({"claim_no":"H","pharmacy_tab":null},{"claim_no":"H2","claim_of":"HEALTH"},)"
                      R"({"claim_no":7,"claim_of":"health","x":[1,{"y":null}]},"row",{"claim_of":"HE\u0041LTH"}])");
    QTest::newRow("bad values per line")
        << QByteArray(R"({"data":[{"claim_no":"M","mact_no":"1","petition":"yes"},)"
                      R"({"claim_no":["O"],"vehicle_make":"V"},{"claim_no":"H","date_of_admission":5},)"
                      R"({"claim_no":"H3","insured_tab":"true","investigator_dict":{"T":1}},null,)"
                      R"({"claim_no":1.50,"vehicle_make":"V","insured_tab":"x"}]})");
    QTest::newRow("repeated keys") << QByteArray(R"([{"claim_of":"HEALTH","claim_no":"A","claim_of":"OD"},)"
                                                 R"({"mact_no":"1","claim_no":"B","mact_no":null}])");
    const Json demo = demoClaimsFile();
    Json mixed = Json::array();
    for (size_t i = 0; i < 23; ++i) {
        for (const char *line : {"health", "od", "mact"}) {
            if (i < demo[line].size())
                mixed.push_back(demo[line][i]);
        }
    }
    QTest::newRow("demo lines mixed") << textOf(mixed);
}

void TestClaimListReader::investigatorMix()
{
    QFETCH(QByteArray, bytes);
    compareReaders<InvestigatorListEntry, record_fields::InvestigatorReading>(bytes);
    if (QTest::currentTestFailed())
        return;
    {
        // And read in pieces on several threads, however small the answer.
        ClaimListReader::setReadingThreads(3, 1);
        auto restore = qScopeGuard([] { ClaimListReader::setReadingThreads(0); });
        compareReaders<InvestigatorListEntry, record_fields::InvestigatorReading>(bytes);
        if (QTest::currentTestFailed())
            return;
    }
    // The rows come in their lines, and the lines' records as each line reads them.
    const auto answer = ClaimListReader::read<InvestigatorListEntry, record_fields::InvestigatorReading>(bytes);
    const Json data = parseJson(bytes);
    const Json &list = data.is_array() ? data : data["data"];
    qsizetype record = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const Json &row = list[i];
        if (!row.is_object())
            continue;
        InvestigatorClaim expected;
        try {
            if (row.contains("mact_no"))
                expected = MACTClaim::fromMap(row);
            else if (row.contains("vehicle_make"))
                expected = ODClaim::fromMap(row);
            else if (row.contains("date_of_admission") || row.contains("insured_tab") || row.contains("hospital_tab")
                     || row.contains("pharmacy_tab") || row.contains("pathology_tab") || row.contains("radiology_tab")
                     || (row.contains("claim_of") && row["claim_of"] == "HEALTH"))
                expected = HealthClaim::fromMap(row);
            else
                expected = row;
        } catch (const DataException &) {
            continue;
        }
        QVERIFY(record < answer.records.size());
        QVERIFY2(answer.records[record].claim == expected, qPrintable(QStringLiteral("row %1").arg(i)));
        ++record;
    }
    QCOMPARE(record, answer.records.size());
}

void TestClaimListReader::notJsonFailsAlike_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("cut short") << QByteArray(R"([{"claim_no":"A"})");
    QTest::newRow("trailing comma") << QByteArray(R"([{"claim_no":"A"},])");
    QTest::newRow("text after the list") << QByteArray(R"([{"claim_no":"A"}] x)");
    QTest::newRow("second value") << QByteArray(R"([] [])");
    QTest::newRow("missing colon") << QByteArray(R"([{"claim_no" "A"}])");
    QTest::newRow("leading zero") << QByteArray(R"([{"claim_no":"A","insured_no":012}])");
    QTest::newRow("bad literal") << QByteArray(R"([{"claim_no":"A","case_open":tru}])");
    QTest::newRow("bad escape") << QByteArray(R"([{"claim_no":"A\x"}])");
    QTest::newRow("lone surrogate") << QByteArray(R"([{"claim_no":"\udc00"}])");
    QTest::newRow("raw tab in text") << QByteArray("[{\"claim_no\":\"A\tB\"}]");
    QTest::newRow("bad UTF-8") << QByteArray("[{\"claim_no\":\"A\xff\"}]");
    // Faults inside parts the fast reader passes over quickly.
    QTest::newRow("row missing comma") << QByteArray(R"([{"claim_no":"A","hospitals":[["a" "b"]]}])");
    QTest::newRow("row trailing comma") << QByteArray(R"([{"claim_no":"A","hospitals":[["a",]]}])");
    QTest::newRow("row bad number") << QByteArray(R"([{"claim_no":"A","comments":[[1.]]}])");
    QTest::newRow("row bad escape") << QByteArray(R"([{"claim_no":"A","comments":[["\q"]]}])");
    QTest::newRow("row bad escape after long text")
        << QByteArray(R"([{"claim_no":"A","comments":[["twenty plain bytes..\q"]]}])");
    QTest::newRow("row lone high surrogate") << QByteArray(R"([{"claim_no":"A","comments":[["\ud800x"]]}])");
    QTest::newRow("row object missing value") << QByteArray(R"([{"claim_no":"A","appointments":[{"a":}]}])");
    QTest::newRow("unknown key bad literal") << QByteArray(R"([{"claim_no":"A","x":[nul]}])");
    QTest::newRow("dict bad number") << QByteArray(R"([{"claim_no":"A","investigator_dict":{"T":-}}])");
    QTest::newRow("real beyond range") << QByteArray(R"([{"claim_no":"A","estimated_loss":1e400}])");
    QTest::newRow("row real beyond range") << QByteArray(R"([{"claim_no":"A","hospitals":[["a",-1e400]]}])");
    QTest::newRow("row integer beyond range")
        << QByteArray(R"([{"claim_no":"A","hospitals":[[1)") + QByteArray(400, '0') + QByteArray("]]}]");
    // A NUL byte ends the map-form parser's input early.
    QTest::newRow("NUL bytes after the list") << QByteArray(R"([{"claim_no":"A"}])") + QByteArray(3, '\0') + "x";
    QTest::newRow("NUL bytes in a number")
        << QByteArray(R"([{"claim_no":"A","insured_no":1)") + QByteArray(4, '\0') + QByteArray(".5}]");
    QTest::newRow("wrapper bad") << QByteArray(R"({"success":true,"data":[],"x":[1,,2]})");
    // A text followed by a colon and a mismatched bracket: the parser only
    // sees the fault once the text is taken.
    QTest::newRow("colon after a text in the list") << QByteArray(R"({"success":true,"data":[1,"x":5},"x"]})");
    QTest::newRow("colon after a text in a row")
        << QByteArray(R"([{"claim_no":"A","hospitals":[["a":1}],["b"]]}])");
    QTest::newRow("colon after a value, not wrapped")
        << QByteArray(R"({"suc(sess":true,"data":[{"_id":"HC-1","claim_no":"HC/2024/01","claim_of":"HEALT":t1615,)"
                      R"("court_aim_no":5},"xm_no":5},"x"]})");
    // Past the one nesting limit both refuse, rather than overflow the stack.
    QTest::newRow("rows nested 1500 deep") << QByteArray(R"([{"claim_no":"A","triggers":)") + QByteArray(1500, '[')
                                                   + QByteArray(1500, ']') + QByteArray("}]");
    QTest::newRow("rows nested 130 deep") << QByteArray(R"([{"claim_no":"A","triggers":)") + QByteArray(128, '[')
                                                  + QByteArray(128, ']') + QByteArray("}]");
}

void TestClaimListReader::notJsonFailsAlike()
{
    QFETCH(QByteArray, bytes);
    QString expected;
    try {
        (void)parseJson(bytes);
        QFAIL("the map-form road read it");
    } catch (const TextException &e) {
        expected = e.text();
    }
    QVERIFY(expected.startsWith(QStringLiteral("FormatException: ")));
    for (int line = 0; line < 3; ++line) {
        try {
            if (line == 0)
                (void)ClaimListReader::read<HealthClaim>(bytes);
            else if (line == 1)
                (void)ClaimListReader::read<ODClaim>(bytes);
            else
                (void)ClaimListReader::read<MACTClaim>(bytes);
            QFAIL("the fast reader read it");
        } catch (const TextException &e) {
            QCOMPARE(e.text(), expected);
        }
    }
}

void TestClaimListReader::rowsStayTextUntilRead()
{
    const QByteArray bytes = R"([{"claim_no":"A","hospitals":[ ["H1","Addr"] , "loose", [] ],"triggers":[]}])";
    ClaimListAnswer<ODClaim> answer = ClaimListReader::read<ODClaim>(bytes);
    QCOMPARE(answer.records.size(), 1);
    ODClaim claim = answer.records.first();
    QVERIFY(claim.hospitals.isUnread());
    QVERIFY(!claim.hospitals.isEmpty());
    QVERIFY(claim.hospitals.isUnread());
    QVERIFY(claim.triggers.isEmpty());

    // Written back as read, rule L applied to the loose element.
    const QByteArray written = dumpJson(claim.toMap()["hospitals"]);
    QCOMPARE(written, QByteArray(R"([["H1","Addr"],[],[]])"));
    QCOMPARE(HospitalRow::name(claim.hospitals.at(0)), QStringLiteral("H1"));

    // A copy of an unread list reads alike; an edit makes the rows the truth.
    ODClaim copy = answer.records.first();
    QVERIFY(copy.hospitals.isUnread());
    QCOMPARE(copy, claim);
    copy.hospitals.append(Json::array({"H2"}));
    QVERIFY(!copy.hospitals.isUnread());
    QCOMPARE(copy.hospitals.size(), 4);
    QVERIFY(copy != claim);
    QCOMPARE(answer.records.first().hospitals.size(), 3);
}

VELMO_SHARDED_GUILESS_MAIN(TestClaimListReader)
#include "tst_claim_list_reader.moc"
