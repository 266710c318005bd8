/*
 * Checks the health, OD and MACT claim records and the row helpers they use. fullMap fills a map
 * shaped like a default record's own toMap with a distinct value under each key. checkRoundTrip
 * feeds that map through fromMap and toMap and compares serialized text, so key order, value kinds
 * and reals all count. The other slots cover identity rules, the motor and TPP subtypes, writing
 * single fields by key, list reading that skips and logs faulty elements, refusal of non-object
 * input, the positional row helpers and a full read of the demo claims file.
 */
#include "core/exceptions/app_exception.h"
#include "core/utils/json.h"
#include "data/models/claim_rows.h"
#include "data/models/health_claim.h"
#include "data/models/mact_claim.h"
#include "data/models/od_claim.h"
#include "support/data_error.h"
#include "support/log_capture.h"

#include <QFile>
#include <QTest>

namespace {

// Keys come back in the order items() yields them. The comparisons with the key lists below rely
// on that being insertion order, since those lists are not alphabetical.
QStringList keysOf(const Json &map)
{
    QStringList keys;
    for (const auto &item : map.items())
        keys << toQString(item.key());
    return keys;
}

// A map form with a distinct, non-default value under every key, shaped like
// the record's own map form (texts, flags, integers, reals, row lists).
Json fullMap(const Json &shape, const QString &id)
{
    Json map = Json::object();
    // n is the key's 1-based position, so no two keys share a value: an integer third key becomes
    // 3007 and a real fifth key becomes 5.25.
    int n = 0;
    for (const auto &[key, value] : shape.items()) {
        ++n;
        // The identity key takes the given id; an empty id is replaced from claim_no further down.
        if (key == "_id")
            map[key] = toUtf8(id);
        else if (value.is_string())
            map[key] = "v " + key + " é";
        else if (value.is_boolean())
            map[key] = true;
        else if (value.is_number_float())
            map[key] = n + 0.25;
        else if (value.is_array())
            map[key] = Json::array({Json::array({"x " + key, "2", 3}), Json::array()});
        else // integers and the absent optional integers of a fresh health record
            map[key] = n * 1000 + 7;
    }
    // OD and MACT records write their claim number as "_id", so without this copy the expected map
    // would differ from what toMap gives back. A non-empty id, as for health, stays.
    if (map.contains("claim_no") && id.isEmpty())
        map["_id"] = map["claim_no"];
    return map;
}

// Drives one record kind through map form twice and checks that nothing is lost, added or
// reordered, apart from investigator_dict, which is read but never written.
template <typename Record>
void checkRoundTrip(const QString &id, const QStringList &expectedKeys)
{
    // A default record fixes the shape: which keys exist, their order, and which kind of value
    // each holds.
    const Json shape = Record().toMap();
    QCOMPARE(keysOf(shape), expectedKeys);
    // The static key list must agree with what toMap actually writes.
    QCOMPARE(Record::mapKeys(), expectedKeys);

    Json input = fullMap(shape, id);
    // Both extra keys are accepted on reading but must not appear in the output, which is why they
    // are erased before the comparison below.
    input["investigator_dict"] = Json::object({{"Hospital Tab", "Ravi Kumar"}});
    input["unknown_key"] = "ignored";
    const Record record = Record::fromMap(input);
    // Reading an owned map moves its rows instead of copying them: same record.
    QVERIFY(Record::fromMap(Json(input)) == record);
    const Json output = record.toMap();
    input.erase("investigator_dict");
    input.erase("unknown_key");
    // Every value comes back unchanged, in declaration order, reals with their fraction.
    QCOMPARE(dumpJsonText(output), dumpJsonText(input));
    QVERIFY(!output.contains("investigator_dict"));
    // A second trip must be stable, so toMap output is itself valid fromMap input.
    QCOMPARE(dumpJsonText(Record::fromMap(output).toMap()), dumpJsonText(output));
    Record again = Record::fromMap(output);
    // Only record kinds with an investigator_dict member enter this branch. For them the re-read
    // record lacks the dictionary because toMap dropped it.
    if constexpr (requires { again.investigator_dict; }) {
        // Non-MACT records must have kept the dictionary read from input; for MACTClaim the check
        // passes either way.
        QVERIFY((record.investigator_dict.has_value() || std::is_same_v<Record, MACTClaim>));
        QVERIFY(!again.investigator_dict.has_value());
        // Copying the dictionary back lets the equality below compare every other field.
        again.investigator_dict = record.investigator_dict;
    }
    QVERIFY(again == record);
}

// Declaration order of the health map form. roundTrips pins its count to 66, so an added or
// dropped key fails there as well as in the order check.
const QStringList kHealthKeys{
    "_id", "claim_no", "claim_of", "company", "case_type", "claim_type", "allocation_date", "date_of_admission",
    "time_of_admission", "date_of_discharge", "time_of_discharege", "policy_no", "policy_start", "policy_end",
    "insured_name", "insured_add", "insured_loc", "insured_no", "relation_with_insured", "insured_tab",
    "driver_tab", "garage_tab", "spot_tab", "police_tab", "hospital_tab", "pharmacy_tab", "pathology_tab",
    "radiology_tab", "other_consultation_tab", "occupation_tab", "hospitals", "other_consultation", "pharmacy",
    "pathology", "radiology", "occupation", "investigators", "triggers", "comments", "appointments",
    "documents_status", "pathologylab_name", "pathologylab_add", "pathologylab_loc", "pathologylab_no",
    "radiologylab_name", "radiologylab_add", "radiologylab_loc", "radiologylab_no", "pharmacy_name",
    "pharmacy_add", "pharmacy_loc", "pharmacy_no", "occupation_of_patient", "occupation_add", "occupation_loc",
    "occupation_no", "case_open", "csm_name", "csm_email", "csm_no", "case_result", "case_close_date",
    "case_close__comments", "case_progress", "final_progress_at_close"};

// Declaration order of the OD map form, 53 keys; unlike health it puts company before claim_of.
const QStringList kODKeys{
    "_id", "claim_no", "company", "claim_of", "case_type", "claim_type", "allocation_date", "intimation_date",
    "intimation_time", "sub_product_name", "policy_no", "policy_start", "policy_end", "insured_name",
    "insured_add", "insured_loc", "insured_no", "vehicle_make", "vehicle_model", "iv_reg_no", "engine_no",
    "chassis_no", "date_of_loss", "time_of_loss", "place_of_loss", "garage_name", "garage_loc", "garage_no",
    "driver_name", "driver_no", "insured_tab", "driver_tab", "garage_tab", "spot_tab", "police_tab",
    "hospital_tab", "hospitals", "investigators", "triggers", "comments", "appointments", "documents_status",
    "case_open", "csm_name", "csm_email", "csm_no", "case_result", "case_close_date", "case_close__comments",
    "vehicle_type", "estimated_loss", "case_progress", "final_progress_at_close"};

// Declaration order of the MACT map form, 60 keys.
const QStringList kMACTKeys{
    "_id", "claim_no", "company", "claim_of", "mact_no", "petition", "petition_no", "court_loc", "iv_model",
    "iv_reg_no", "allocation_date", "applicant_name", "applicant_add", "applicant_loc", "applicant_no",
    "insured_name", "insured_add", "insured_loc", "insured_no", "driver_name", "driver_add", "driver_loc",
    "driver_no", "driver_dob", "dl_no", "police_station", "police_station_loc", "fir_no", "fir_date",
    "accident_date", "delay", "cs_status", "cs_number", "accused_name", "insured_tab", "driver_tab", "garage_tab",
    "spot_tab", "police_tab", "hospital_tab", "applicant_tab", "court_tab", "case_type", "hospitals",
    "investigators", "triggers", "comments", "appointments", "documents_status", "case_open", "csm_name",
    "csm_email", "csm_no", "case_result", "case_close_date", "case_close__comments", "insured_value",
    "total_claim_amount", "case_progress", "final_progress_at_close"};

} // namespace

class TestClaimRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTrips();
    void identityWrittenAsId();
    void subtypesWriteTheSameMap();
    void setFieldByKey();
    void listsSkipMalformedElements();
    void nonObjectIsRejected();
    void rowHelpers_data();
    void rowHelpers();
    void appointmentAndDocumentRows();
    void demoClaimsReadWithoutSkips();
};

// Only the health record gets an explicit id. The other two pass an empty one, so fullMap copies
// claim_no into "_id".
void TestClaimRecords::roundTrips()
{
    QCOMPARE(kHealthKeys.size(), 66);
    QCOMPARE(kODKeys.size(), 53);
    QCOMPARE(kMACTKeys.size(), 60);
    checkRoundTrip<HealthClaim>(QStringLiteral("6630a1f2c9"), kHealthKeys);
    checkRoundTrip<ODClaim>(QString(), kODKeys);
    checkRoundTrip<MACTClaim>(QString(), kMACTKeys);
}

void TestClaimRecords::identityWrittenAsId()
{
    // All three kinds read the same input, to show where each takes the written identity from.
    const Json map = parseJson(R"({"_id":"mongo-1","claim_no":"C-9"})");
    // Health keeps its own "_id"; OD and MACT write claim_no in its place.
    QVERIFY(HealthClaim::fromMap(map).toMap()["_id"] == "mongo-1");
    QVERIFY(ODClaim::fromMap(map).toMap()["_id"] == "C-9");
    QVERIFY(MACTClaim::fromMap(map).toMap()["_id"] == "C-9");

    // A whole amount is still written as a real.
    QVERIFY(dumpJson(ODClaim::fromMap(parseJson(R"({"estimated_loss":150})")).toMap())
                .contains(R"("estimated_loss":150.0,)"));
    // Text holding a number is accepted for a real field and written back as a real.
    QVERIFY(dumpJson(MACTClaim::fromMap(parseJson(R"({"total_claim_amount":"150"})")).toMap())
                .contains(R"("total_claim_amount":150.0,)"));

    // A health record takes its identity from "_id", the claim number when there is none.
    QCOMPARE(HealthClaim::fromMap(parseJson(R"({"claim_no":"C-9"})")).id, QStringLiteral("C-9"));
    // A null "_id" counts as absent, so the claim number fills in.
    QCOMPARE(HealthClaim::fromMap(parseJson(R"({"_id":null,"claim_no":"C-9"})")).id, QStringLiteral("C-9"));
    // A present but empty "_id" is kept as it is and does not fall back to the claim number.
    QCOMPARE(HealthClaim::fromMap(parseJson(R"({"_id":"","claim_no":"C-9"})")).id, QString());

    // Equality is by value; sameClaim compares the identity alone.
    HealthClaim a = HealthClaim::fromMap(parseJson(R"({"_id":"x","claim_no":"1","company":"A"})"));
    // Same identity but different claim_no and company: sameClaim holds while value equality
    // fails.
    HealthClaim b = HealthClaim::fromMap(parseJson(R"({"_id":"x","claim_no":"2","company":"B"})"));
    QVERIFY(a.sameClaim(b));
    QVERIFY(a != b);
    // toString lists identity, claim number, claim_of and company, and prints nothing after the
    // colon for an absent claim_of.
    QCOMPARE(a.toString(), QStringLiteral("HealthClaim(id: x, claim_no: 1, claim_of: , company: A)"));
}

// Wrapping a record in its subtype must not change what it writes.
void TestClaimRecords::subtypesWriteTheSameMap()
{
    const Json od = fullMap(ODClaim().toMap(), QString());
    const ODClaim base = ODClaim::fromMap(od);
    // The MotorClaim is built from an ODClaim and compares equal to one built from a fresh read of
    // the same map.
    const MotorClaim motor(base);
    QCOMPARE(dumpJsonText(motor.toMap()), dumpJsonText(base.toMap()));
    QVERIFY(motor == MotorClaim(ODClaim::fromMap(od)));

    MACTClaim mact = MACTClaim::fromMap(fullMap(MACTClaim().toMap(), QString()));
    // Gives the MACT record a dictionary, so the check below shows the TPP copy does not carry it.
    mact.investigator_dict = TextPairs{{"Driver Tab", "Someone"}};
    const TPPClaim tpp(mact);
    QCOMPARE(dumpJsonText(tpp.toMap()), dumpJsonText(mact.toMap()));
    // Built from a MACT record that holds a dictionary, the TPP record still has none of its own.
    QVERIFY(!tpp.investigator_dict.has_value());
}

void TestClaimRecords::setFieldByKey()
{
    // A TPP record built from a partial map; fields absent from the map keep their defaults until
    // set.
    TPPClaim claim(MACTClaim::fromMap(parseJson(R"({"claim_no":"T-1","fir_no":"12/2026","petition":true})")));
    QVERIFY(claim.setField("fir_no", Json("99/2026")));
    QVERIFY(claim.setField("petition", Json(false)));
    // Integer fields take numeric text: "12" becomes 12.
    QVERIFY(claim.setField("delay", Json("12")));
    // This number is above the 32-bit signed range of about 2.1 billion, so the field has to hold
    // 64-bit values.
    QVERIFY(claim.setField("applicant_no", Json(9876543210LL)));
    // An integer given for a real field is stored and read back as a real.
    QVERIFY(claim.setField("total_claim_amount", Json(150)));
    QCOMPARE(claim.fir_no, QStringLiteral("99/2026"));
    QCOMPARE(claim.petition, false);
    QCOMPARE(claim.delay, 12);
    QCOMPARE(claim.applicant_no, 9876543210LL);
    QCOMPARE(claim.total_claim_amount, 150.0);
    QVERIFY(*claim.fieldValue("total_claim_amount") == Json(150.0));
    // fieldValue can read "_id" even though setField refuses it; here it holds the claim number
    // the record was read with.
    QVERIFY(claim.fieldValue("_id") == Json("T-1"));

    // A value of the wrong kind is refused and changes nothing; unknown keys are no fields.
    const TPPClaim before = claim;
    try {
        // cs_number holds text, so an integer is refused with a DataException that names the key.
        claim.setField("cs_number", Json(5));
        QFAIL("expected a data error");
    } catch (const DataException &e) {
        QVERIFY(e.message().contains("cs_number"));
    }
    // Flags accept no text form, unlike integers and reals.
    QVERIFY_THROWS_EXCEPTION(DataException, claim.setField("petition", Json("yes")));
    QVERIFY(claim == before);
    // For keys it does not write (the identity, the investigator dictionary and unknown keys),
    // setField returns false rather than throwing.
    QVERIFY(!claim.setField("_id", Json("other")));
    QVERIFY(!claim.setField("investigator_dict", Json::object()));
    QVERIFY(!claim.setField("no_such_key", Json("x")));
    QVERIFY(!claim.fieldValue("no_such_key"));

    // Rows set through the typed setter appear in the map form under "hospitals" and can be read
    // by the same row helper.
    claim.setHospitals({HospitalRow::make("City Hospital", "MG Road", "Pune", "14/12/2026", "10:30", "Active")});
    QCOMPARE(HospitalRow::name(claim.toMap()["hospitals"][0]), QStringLiteral("City Hospital"));

    HealthClaim health;
    // The map key time_of_discharege writes the member time_of_discharge.
    QVERIFY(health.setField("time_of_discharege", Json("10:30")));
    // Spaces inside numeric text are dropped before reading: "98 765" becomes 98765.
    QVERIFY(health.setField("insured_no", Json("98 765")));
    QCOMPARE(health.time_of_discharge, QStringLiteral("10:30"));
    QCOMPARE(health.insured_no, 98765);
    ODClaim od;
    // Real fields take numeric text too: "150.50" becomes 150.5.
    QVERIFY(od.setField("estimated_loss", Json("150.50")));
    QCOMPARE(od.estimated_loss, 150.5);
}

// List reading keeps good elements in order, skips bad ones and logs each skip with its index and,
// where a key is at fault, that key.
void TestClaimRecords::listsSkipMalformedElements()
{
    LogCapture log;
    // Index 1 has a numeric claim_no and index 2 is not an object, so only indexes 0 and 3
    // survive.
    const Json health = parseJson(R"([{"claim_no":"H-1"},{"claim_no":123},"text",{"claim_no":"H-4"}])");
    const QList<HealthClaim> claims = HealthClaim::listFromJson(health);
    QCOMPARE(claims.size(), 2);
    QCOMPARE(claims[0].claim_no, QStringLiteral("H-1"));
    QCOMPARE(claims[1].claim_no, QStringLiteral("H-4"));
    QVERIFY(log.contains("index 1"));
    QVERIFY(log.contains("\"claim_no\""));
    QVERIFY(log.contains("index 2"));

    // An owned list (the parsed answer itself) reads the same.
    const QList<HealthClaim> moved = HealthClaim::listFromJson(Json(health));
    QVERIFY(moved == claims);

    // Unlike numeric fields, a flag given as the text "true" faults its element, so only the
    // second claim is read.
    const Json od = parseJson(R"([{"claim_no":"O-1","case_open":"true"},{"claim_no":"O-2","case_open":true}])");
    QCOMPARE(ODClaim::listFromJson(od).size(), 1);
    QVERIFY(log.contains("\"case_open\""));
    // A numeric "_id" faults the first element.
    const Json mact = parseJson(R"([{"claim_no":"T-1","_id":5},{"claim_no":"T-2"}])");
    const QList<MACTClaim> tpp = MACTClaim::listFromJson(mact);
    QCOMPARE(tpp.size(), 1);
    QCOMPARE(tpp[0].claim_no, QStringLiteral("T-2"));

    // A non-list answer, such as an error object, yields an empty list rather than an error.
    QVERIFY(HealthClaim::listFromJson(parseJson(R"({"error":"x"})")).isEmpty());
    QVERIFY(ODClaim::listFromJson(parseJson("[]")).isEmpty());
}

// None of these JSON values is an object, and dataError must return a non-empty message for every
// record kind.
void TestClaimRecords::nonObjectIsRejected()
{
    for (const char *text : {"[]", "\"claim\"", "12", "null"}) {
        const Json value = parseJson(text);
        QVERIFY2(!dataError<HealthClaim>(value).isEmpty(), text);
        QVERIFY2(!dataError<ODClaim>(value).isEmpty(), text);
        QVERIFY2(!dataError<MACTClaim>(value).isEmpty(), text);
    }
}

// In these rows the name sits at index 0, the tab at 1 and the status at 4. A row carries no
// assignment when it is not a list, is empty, or has "N/A" as name or tab. It is active only when
// index 4 exists and reads "active" in any case, so the four-cell row with "active" at index 3 is
// not.
void TestClaimRecords::rowHelpers_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<bool>("carries");
    QTest::addColumn<bool>("active");
    QTest::newRow("eight cells active")
        << QByteArray(R"(["Ravi","Hospital Tab","2026-12-01","10:00","active","","","Admin"])") << true << true;
    QTest::newRow("status any case")
        << QByteArray(R"(["Ravi","Spot Tab","01/12/2026","10:00","Active"])") << true << true;
    QTest::newRow("replaced")
        << QByteArray(R"(["Ravi","Spot Tab","01/12/2026","10:00","reassigned"])") << true << false;
    QTest::newRow("no status position") << QByteArray(R"(["Ravi","Spot Tab","01/12/2026","active"])") << true << false;
    QTest::newRow("N/A name") << QByteArray(R"(["N/A","Spot Tab","","","active"])") << false << false;
    QTest::newRow("N/A tab") << QByteArray(R"(["Ravi","N/A","","","active"])") << false << false;
    QTest::newRow("empty row") << QByteArray("[]") << false << false;
    QTest::newRow("not a list") << QByteArray(R"({"name":"Ravi"})") << false << false;
}

void TestClaimRecords::rowHelpers()
{
    QFETCH(QByteArray, row);
    const Json value = parseJson(row);
    QTEST(InvestigatorRow::carriesAssignment(value), "carries");
    QTEST(InvestigatorRow::isActive(value), "active");
}

// The appointment helpers read a row given as a positional list or as an object with named keys,
// with the same results.
void TestClaimRecords::appointmentAndDocumentRows()
{
    const Json list = parseJson(R"(["20/12/2026","11:00","Mr Shah","Pune",9876543210,"Scheduled"])");
    const Json map = parseJson(R"({"appointment_date":"20/12/2026","appointment_time":"11:00",)"
                               R"("contact_name":"Mr Shah",)"
                               R"("location":"Pune","contact_number":"9876543210","status":"Scheduled"})");
    // The list form holds the contact number as a JSON number, which contactNumber returns as its
    // decimal text, matching the object form's string.
    for (const Json &row : {list, map}) {
        QCOMPARE(AppointmentRow::date(row), QStringLiteral("20/12/2026"));
        QCOMPARE(AppointmentRow::contactName(row), QStringLiteral("Mr Shah"));
        QCOMPARE(AppointmentRow::contactNumber(row), QStringLiteral("9876543210"));
        QCOMPARE(AppointmentRow::status(row), QStringLiteral("Scheduled"));
    }
    // An index past the row's six cells returns the given fallback.
    QCOMPARE(RowCells::text(list, 9, "NA"), QStringLiteral("NA"));

    // An empty second cell is written as "NA".
    QVERIFY(TriggerRow::make("High value", "") == Json::array({"High value", "NA"}));
    QCOMPARE(RowCells::count(TriggerRow::makeTpp("High value", "x", "10:00")), 6);
    QCOMPARE(RowCells::count(InvestigatorRow::make("Ravi", "Driver Tab", "01/12/2026", "10:00")), 8);

    // An awaited document row has nine cells, with its status at index 2, where statusText and
    // isReceived read it.
    Json doc = DocumentStatusRow::makeAwaited("Claim form", "Insured Tab", "01/12/2026", "10:00");
    QCOMPARE(RowCells::count(doc), 9);
    QVERIFY(!DocumentStatusRow::isReceived(doc));
    QCOMPARE(DocumentStatusRow::statusText(doc), QStringLiteral("Awaiting document"));
    // isReceived takes this text at index 2 as received.
    doc[2] = "Recieved";
    QVERIFY(DocumentStatusRow::isReceived(doc));

    // "N/A" in the dictionary counts as no investigator and gives an empty name, as does an absent
    // dictionary.
    const std::optional<TextPairs> dict = TextPairs{{"Hospital Tab", "N/A"}, {"Insured Tab", "Meena"}};
    QCOMPARE(InvestigatorDict::nameFor(dict, "Insured Tab"), QStringLiteral("Meena"));
    QCOMPARE(InvestigatorDict::nameFor(dict, "Hospital Tab"), QString());
    QCOMPARE(InvestigatorDict::nameFor(std::nullopt, "Insured Tab"), QString());
}

void TestClaimRecords::demoClaimsReadWithoutSkips()
{
    // The demo file sits under the source directory given by the test environment variable; a
    // failed open puts the file name in the message.
    QFile file(qEnvironmentVariable("VELMO_TEST_SOURCE_DIR") + "/tools/local_backend/demo_claims.json");
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const Json demo = parseJson(file.readAll());
    struct Line {
        const char *key;
        qsizetype read;
    };
    const Line lines[] = {{"health", HealthClaim::listFromJson(demo["health"]).size()},
                          {"od", ODClaim::listFromJson(demo["od"]).size()},
                          {"mact", MACTClaim::listFromJson(demo["mact"]).size()}};
    for (const Line &line : lines) {
        // Each kind needs at least 12 elements, and the kept count must equal the element count,
        // so nothing was skipped.
        QVERIFY2(demo[line.key].size() >= 12, line.key);
        QCOMPARE(line.read, qsizetype(demo[line.key].size()));
    }
    // Reading is strict for every element: fromMap throws on any fault.
    for (const Json &element : demo["health"])
        (void)HealthClaim::fromMap(element);
    // Any throw here fails the slot with the fault that listFromJson would only have logged and
    // skipped.
    for (const Json &element : demo["od"])
        (void)ODClaim::fromMap(element);
    for (const Json &element : demo["mact"])
        (void)MACTClaim::fromMap(element);
}

QTEST_GUILESS_MAIN(TestClaimRecords)
#include "tst_claim_records.moc"
