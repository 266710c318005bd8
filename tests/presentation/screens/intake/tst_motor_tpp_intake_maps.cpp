/*
 * Checks, without opening a window, the JSON maps that MotorIntakeMap::build and
 * TPPIntakeMap::build make from typed intake values, the TPP document checklist, and
 * TPPClaimFormState::delayDays. Each test starts from a shared base value set, changes a few
 * fields, builds a map and compares keys, JSON types or dumped text. Motor maps take a fixed
 * moment. TPP maps take a clock function, so one test can count how often the builder reads the
 * time and in what order.
 */
#include "presentation/screens/intake/motor_intake_map.h"
#include "presentation/screens/intake/tpp_intake_map.h"
#include "presentation/screens/tpp/tpp_claim_form_screen.h"

#include <QTest>

#include <cmath>

// The OD and MACT claim maps as the backend receives them, without a window.
namespace {

// Fixed save moment, so each expected row reads "01/03/2025" and "09:05". The seconds never appear
// in the sent text.
const QDateTime kNow(QDate(2025, 3, 1), QTime(9, 5, 42));

// Collects keys in whatever order items() yields them. Comparing that list with keys() makes the
// key-order tests check order as well as the set of keys.
QStringList keysOf(const Json &map)
{
    QStringList keys;
    for (const auto &[key, value] : map.items())
        keys << QString::fromStdString(key);
    return keys;
}

// Six investigator tabs, none with an investigator. The claim number is padded with blanks so
// tests can show that _id is sent trimmed as "OD-7".
MotorIntakeValues motorValues()
{
    MotorIntakeValues v;
    v.claimNumber = QStringLiteral(" OD-7 ");
    v.company = QStringLiteral("Own Co");
    v.caseType = QStringLiteral("Theft");
    v.claimType = QStringLiteral("Full");
    v.vehicleType = QStringLiteral("Private");
    for (const char *tab : {"Driver", "Garage", "Insured", "Spot", "Police", "Hospital"})
        v.investigators.append({QString::fromLatin1(tab) + QStringLiteral(" Tab"), std::nullopt});
    return v;
}

// Both claim number and company are padded. The tests expect claim_no trimmed to "TP-9" but
// company sent with its blanks, " Own Co ".
TPPIntakeValues baseTpp()
{
    TPPIntakeValues v;
    v.claimNumber = QStringLiteral(" TP-9 ");
    v.company = QStringLiteral(" Own Co ");
    v.caseType = QStringLiteral("Death");
    return v;
}

// A value as JSON text.
QString js(const Json &value) { return QString::fromStdString(value.dump()); }

// A clock that moves on a minute at every reading.
std::function<QDateTime()> tickingClock(int &readings)
{
    // Captures the counter by reference, so the caller's int must outlive the clock. Each call
    // returns kNow plus one minute per earlier reading: the first call gives 09:05 and the fourth
    // gives 09:08.
    return [&readings] { return kNow.addSecs(60 * readings++); };
}

} // namespace

class TestMotorTppIntakeMaps : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void motorMapHasItsKeysInOrder()
    {
        const Json map = MotorIntakeMap::build(motorValues(), kNow);
        QCOMPARE(keysOf(map), MotorIntakeMap::keys());
        // The motor map has 53 keys, and the TPP map checked later has 59.
        QCOMPARE(map.size(), std::size_t(53));
    }

    // The sent column holds the plain string, since every key here is sent as JSON text.
    void motorTexts_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        // Trimmed with "N/A" for blank text; names and plate as typed.
        QTest::newRow("optional blank") << "policy_no" << "   " << "N/A";
        QTest::newRow("optional trimmed") << "garage_loc" << " Camp " << "Camp";
        QTest::newRow("contact stays text") << "garage_no" << " 020 55 " << "020 55";
        QTest::newRow("insured name raw") << "insured_name" << " Meera " << " Meera ";
        QTest::newRow("insured name empty") << "insured_name" << "" << "N/A";
        QTest::newRow("driver name raw") << "driver_name" << "Ravi " << "Ravi ";
        QTest::newRow("plate raw") << "iv_reg_no" << "MH12AB1000" << "MH12AB1000";
        QTest::newRow("no intimation time") << "intimation_time" << "" << "N/A";
        QTest::newRow("picked time") << "time_of_loss" << "07:30" << "07:30";
        QTest::newRow("no policy start") << "policy_start" << "" << "N/A";
        QTest::newRow("picked loss date") << "date_of_loss" << "28/02/2025" << "28/02/2025";
        QTest::newRow("csm blank") << "csm_email" << "" << "N/A";
    }
    void motorTexts()
    {
        QFETCH(QString, key);
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        MotorIntakeValues v = motorValues();
        // Points into the local v, so writing through a pointer changes what build sees. Each data
        // row's key must be in this table, because value() gives a null pointer for any other key.
        const QHash<QString, QString *> fields{
            {"policy_no", &v.policyNumber},   {"garage_loc", &v.garageLocation}, {"garage_no", &v.garageContact},
            {"insured_name", &v.insuredName}, {"driver_name", &v.driverName},    {"iv_reg_no", &v.registrationNumber},
            {"intimation_time", &v.intimationTime}, {"time_of_loss", &v.timeOfLoss}, {"policy_start", &v.policyStart},
            {"date_of_loss", &v.dateOfLoss},  {"csm_email", &v.csmEmail},
        };
        *fields.value(key) = typed;
        const Json map = MotorIntakeMap::build(v, kNow);
        // get<std::string> only works when the value is a JSON string. So this also shows that
        // garage_no and the picked dates and times stay text.
        QCOMPARE(QString::fromStdString(map[key.toStdString()].get<std::string>()), sent);
    }

    // Estimates become doubles and insured contacts become integers. "12." gives 12.0, while a
    // lone "." or an empty entry gives 0. A contact with a blank inside, "98 76", gives 0, but
    // outer blanks are dropped, so " 42 " gives 42.
    void motorNumbers_data()
    {
        QTest::addColumn<QString>("estimate");
        QTest::addColumn<double>("loss");
        QTest::addColumn<QString>("contact");
        QTest::addColumn<qint64>("insuredNo");
        QTest::newRow("digits and point") << "12." << 12.0 << "9876543210" << qint64(9876543210);
        QTest::newRow("fraction kept") << "1500.75" << 1500.75 << " 42 " << qint64(42);
        QTest::newRow("empty") << "" << 0.0 << "" << qint64(0);
        QTest::newRow("lone point, blank inside") << "." << 0.0 << "98 76" << qint64(0);
    }
    void motorNumbers()
    {
        QFETCH(QString, estimate);
        QFETCH(double, loss);
        QFETCH(QString, contact);
        QFETCH(qint64, insuredNo);
        MotorIntakeValues v = motorValues();
        v.estimatedLoss = estimate;
        v.insuredContact = contact;
        const Json map = MotorIntakeMap::build(v, kNow);
        // The type checks matter because 12.0 compared as a double would also pass if the value
        // were an integer.
        QVERIFY(map["estimated_loss"].is_number_float());
        QCOMPARE(map["estimated_loss"].get<double>(), loss);
        QVERIFY(map["insured_no"].is_number_integer());
        QCOMPARE(map["insured_no"].get<qint64>(), insuredNo);
        QVERIFY(map["case_progress"].is_number_integer());
    }

    // A hospital row is sent as eight entries: the typed three, then the save date, the save time,
    // "Pending" and two empty strings. Investigator tabs with no name are sent with "N/A". Index 4
    // is the Police Tab in motorValues' order.
    void motorRowsCarryTheMomentOfTheSave()
    {
        MotorIntakeValues v = motorValues();
        v.hospitals = {{QStringLiteral("City Care"), QStringLiteral("MG Road"), QString()}};
        v.investigators[4].second = QStringLiteral("Sunita Rao");
        v.triggers = {{QStringLiteral("Late FIR"), QStringLiteral("Late FIR")}};
        const Json map = MotorIntakeMap::build(v, kNow);
        QCOMPARE(js(map["hospitals"]), QString::fromUtf8(R"([["City Care","MG Road","","01/03/2025","09:05","Pending","",""]])"));
        QCOMPARE(js(map["investigators"]),
                 QString::fromUtf8(R"([["Driver Tab","N/A"],["Garage Tab","N/A"],["Insured Tab","N/A"],["Spot Tab","N/A"],)"
                 R"(["Police Tab","Sunita Rao"],["Hospital Tab","N/A"]])"));
        QCOMPARE(js(map["triggers"]), QString::fromUtf8(R"([["Late FIR","Late FIR"]])"));
        QCOMPARE(js(map["_id"]), QStringLiteral("\"OD-7\""));
        QCOMPARE(js(map["claim_of"]), QStringLiteral("\"MOTOR\""));
        QCOMPARE(js(map["case_close__comments"]), QStringLiteral("\"\""));
        QCOMPARE(js(map["case_open"]), QStringLiteral("true"));
    }

    // The TPP builder gets a clock that always returns kNow, so every time field reads 09:05.
    void tppMapHasItsKeysInOrder()
    {
        const Json map = TPPIntakeMap::build(baseTpp(), [] { return kNow; });
        QCOMPARE(keysOf(map), TPPIntakeMap::keys());
        QCOMPARE(map.size(), std::size_t(59));
        // An unset vehicle model is sent as null. The ticking-clock test sets an empty model and
        // gets "".
        QVERIFY(map["iv_model"].is_null());
        QCOMPARE(js(map["company"]), QStringLiteral("\" Own Co \""));
        QCOMPARE(js(map["claim_no"]), QStringLiteral("\"TP-9\""));
        QCOMPARE(js(map["petition"]), QStringLiteral("false"));
        QCOMPARE(js(map["petition_no"]), QStringLiteral("\"N/A\""));
        QCOMPARE(js(map["driver_dob"]), QStringLiteral("\"N/A\""));
        QCOMPARE(js(map["fir_date"]), QStringLiteral("\"\""));
        QCOMPARE(js(map["accident_date"]), QStringLiteral("\"\""));
        QCOMPARE(js(map["cs_status"]), QStringLiteral("\"N/A\""));
        QVERIFY(map["total_claim_amount"].is_number_float());
        QCOMPARE(map["total_claim_amount"].get<double>(), 0.0);
        // The first comment row is made at creation and uses the trimmed claim number twice.
        QCOMPARE(js(map["comments"]),
                 QString::fromUtf8(R"([["01/03/2025","09:05","case_created","New MACT case created - Claim No: TP-9","Admin","Claim: TP-9"]])"));
    }

    // The sent column holds dumped JSON, so "0" (number) and "\"98\"" (string) can be told apart.
    void tppValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent"); // JSON
        // applicant_no is sent as a number. A blank inside gives 0, and "0987" becomes 987 because
        // a number keeps no leading zero.
        QTest::newRow("contact with a blank") << "applicant_no" << "98 76" << "0";
        QTest::newRow("leading zero dropped") << "applicant_no" << "0987" << "987";
        // delay is sent as a number and may be negative.
        QTest::newRow("negative delay") << "delay" << "-3" << "-3";
        QTest::newRow("blank optional") << "court_loc" << "  " << R"("N/A")";
        QTest::newRow("optional trimmed") << "insured_value" << " 5 lakh " << R"("5 lakh")";
        QTest::newRow("hidden CS number sent") << "cs_number" << " CS-4 " << R"("CS-4")";
        QTest::newRow("csm number is text") << "csm_no" << "98" << R"("98")";
        QTest::newRow("plate trimmed") << "iv_reg_no" << " mh12 " << R"("mh12")";
    }
    void tppValues()
    {
        QFETCH(QString, key);
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        TPPIntakeValues v = baseTpp();
        const QHash<QString, QString *> fields{
            {"applicant_no", &v.claimantContact}, {"delay", &v.delay}, {"court_loc", &v.courtLocation},
            {"insured_value", &v.insuredValue}, {"cs_number", &v.chargeSheetNumber}, {"csm_no", &v.csmContact},
            {"iv_reg_no", &v.registrationNumber},
        };
        *fields.value(key) = typed;
        const Json map = TPPIntakeMap::build(v, [] { return kNow; });
        // Compares dumped text, so both the type and the value must match.
        QCOMPARE(js(map[key.toStdString()]), sent);
    }

    // Tabs with nullopt and tabs with an empty name are both left out. Only the Police Tab row is
    // sent, and its investigator name comes before the tab name.
    void tppRowsReadTheClockEachAndSkipTabsWithoutInvestigator()
    {
        TPPIntakeValues v = baseTpp();
        v.petition = true;
        v.petitionNumber = QStringLiteral(" PT-1 ");
        v.vehicleModel = QString();
        v.investigators = {{QStringLiteral("Driver Tab"), std::nullopt},
                           {QStringLiteral("Police Tab"), QStringLiteral("Sunita Rao")},
                           {QStringLiteral("Court Visit Tab"), QString()}};
        // The hospital address keeps its leading blank, " MG Road", unlike other trimmed fields.
        v.hospitals = {{QStringLiteral("City Care"), QStringLiteral(" MG Road"), QString()}};
        v.triggers = {QStringLiteral("Late FIR")};
        int readings = 0;
        // The clock moves on one minute per reading. The row times therefore show the order of
        // reads: investigator 09:05, hospital 09:06, trigger 09:07, comment 09:08.
        const Json map = TPPIntakeMap::build(v, tickingClock(readings));
        QCOMPARE(js(map["petition_no"]), QStringLiteral("\"PT-1\""));
        QCOMPARE(js(map["iv_model"]), QStringLiteral("\"\""));
        QCOMPARE(js(map["investigators"]), QString::fromUtf8(R"([["Sunita Rao","Police Tab","01/03/2025","09:05","active","","","Admin"]])"));
        QCOMPARE(js(map["hospitals"]), QString::fromUtf8(R"([["City Care"," MG Road","","01/03/2025","09:06","Pending","",""]])"));
        QCOMPARE(js(map["triggers"]), QString::fromUtf8(R"([["Late FIR","01/03/2025","09:07","Pending","Admin",""]])"));
        QCOMPARE(js(map["comments"][0][1]), QStringLiteral("\"09:08\""));
        // One reading per row: investigator, hospital, trigger, comment, 99 documents.
        QCOMPARE(readings, 4 + 99);
        // The first checklist document is the fifth reading, 09:09. Its row has nine entries and
        // ends with "Awaiting document".
        QCOMPARE(js(map["documents_status"][0]),
                 QString::fromUtf8("[\"Driver\u0027s License (DL)\",\"Driver Tab\",\"\",\"01/03/2025\",\"09:09\",\"Admin\",\"\",\"\",\"Awaiting document\"]"));
    }

    // The per-tab counts add up to 99, the checklist size: 14 + 7 + 19 + 26 + 6 + 14 + 5 + 8.
    void checklistHasEveryTabsDocuments()
    {
        const auto &list = TPPIntakeMap::checklist();
        QCOMPARE(list.size(), 99);
        QHash<QString, int> perTab;
        for (const auto &[document, tab] : list)
            ++perTab[tab];
        const QHash<QString, int> expected{{"Driver Tab", 14}, {"Garage Tab", 7},  {"Insured Tab", 19},
                                           {"Applicant Tab", 26}, {"Spot Tab", 6}, {"Police Tab", 14},
                                           {"Court Visit Tab", 5}, {"Hospital Tab", 8}};
        QCOMPARE(perTab, expected);
        QCOMPARE(list.at(50), std::make_pair(QStringLiteral("Address Visit Photo"), QStringLiteral("Applicant Tab")));
        // Entries 50 and 51 are the same pair, so the checklist keeps duplicates rather than being
        // a set.
        QCOMPARE(list.at(51), list.at(50));
        QCOMPARE(list.at(56).first, QStringLiteral("Victim Occupation Poof Photo"));
        QCOMPARE(list.last(), std::make_pair(QStringLiteral("Conclusion text"), QStringLiteral("Hospital Tab")));
    }

    // Counts whole calendar days from accident to FIR, negative when the FIR comes first.
    void delayCountsCalendarDays_data()
    {
        QTest::addColumn<QDate>("accident");
        QTest::addColumn<QDate>("fir");
        QTest::addColumn<int>("days");
        QTest::newRow("five later") << QDate(2024, 1, 10) << QDate(2024, 1, 15) << 5;
        QTest::newRow("FIR earlier") << QDate(2024, 1, 10) << QDate(2024, 1, 8) << -2;
        QTest::newRow("same day") << QDate(2024, 1, 10) << QDate(2024, 1, 10) << 0;
        // 30 March to 1 April counts as 2 because dates are counted, not hours, even across the
        // end-of-March clock change.
        QTest::newRow("across a clock change") << QDate(2024, 3, 30) << QDate(2024, 4, 1) << 2;
        // 2024 has 29 February, so 28 February to 1 March is 2 days.
        QTest::newRow("leap day") << QDate(2024, 2, 28) << QDate(2024, 3, 1) << 2;
    }
    void delayCountsCalendarDays()
    {
        QFETCH(QDate, accident);
        QFETCH(QDate, fir);
        QFETCH(int, days);
        // delayDays is called on the class itself, so no form state or window is built.
        QCOMPARE(TPPClaimFormState::delayDays(accident, fir), days);
    }
};

// The moc include is needed because Q_OBJECT is used in this .cpp.
QTEST_MAIN(TestMotorTppIntakeMaps)
#include "tst_motor_tpp_intake_maps.moc"
