/*
 * Tests the intake rules that need no window, each slot building its input fresh.
 * HealthIntakeMap::build turns HealthIntakeValues and a fixed moment into a JSON object.
 * InvestigatorTabs is driven through picks, custom names and the same-for-all box. ProviderRows
 * and ProviderKind cover collecting rows and their texts. DuplicateCheckService::read sorts an
 * HTTP answer into found, not found or unusable according to the expected shape. The data-driven
 * slots read their rows from the matching _data function through QFETCH.
 */
#include "data/services/duplicate_check_service.h"
#include "presentation/screens/intake/health_intake_map.h"
#include "presentation/screens/intake/intake_fields.h"
#include "presentation/screens/intake/intake_submission.h"
#include "presentation/screens/intake/investigator_tabs.h"
#include "presentation/screens/intake/provider_rows.h"

#include <QSignalSpy>
#include <QTest>

// The intake forms' rules that need no window: the health claim map, the
// investigator tabs, provider rows and the reading of duplicate-check answers.
namespace {

using Pairs = QList<std::pair<QString, QString>>;
using Shape = DuplicateCheckService::AnswerShape;
using Kind = DuplicateCheckService::Answer::Kind;

// Every date and time in the expected output derives from this moment: 10/06/2024 as a form date,
// 2024-06-10 in investigator rows, and 09:05 with the seconds dropped.
const QDateTime kNow(QDate(2024, 6, 10), QTime(9, 5, 42));

// Several texts carry blanks on purpose, so the expected map shows which fields build trims ("
// HC-2024-77 " becomes "HC-2024-77", " 0201 " becomes "0201"). It also shows which fields keep
// their blanks, such as the second pathology row's " FC Road".
HealthIntakeValues filled()
{
    HealthIntakeValues v;
    v.claimNumber = QStringLiteral("  HC-2024-77 ");
    v.company = QStringLiteral("Acme General");
    v.caseType = QStringLiteral("Health-PA");
    v.claimType = QStringLiteral("Half");
    v.allocationDate = QStringLiteral("01/06/2024");
    v.dateOfAdmission = QStringLiteral("02/06/2024");
    v.timeOfAdmission = QStringLiteral("08:15");
    v.dateOfDischarge = QStringLiteral("05/06/2024");
    v.timeOfDischarge = QStringLiteral("17:40");
    v.policyNumber = QStringLiteral(" P-9 ");
    v.policyStart = QStringLiteral("01/01/2024");
    v.policyEnd = QStringLiteral("31/12/2024");
    v.insuredName = QStringLiteral(" Meera Iyer ");
    v.insuredAddress = QStringLiteral("12 Lake Road ");
    v.insuredLocation = QStringLiteral("Pune");
    v.insuredContact = QStringLiteral("9876543210");
    v.relationWithInsured = QStringLiteral("Self");
    v.csmName = QStringLiteral("Anil");
    v.csmEmail = QStringLiteral("anil@example.com");
    v.csmContact = QStringLiteral(" 0201 ");
    // Provider entries are name, address and location, and an empty location is sent as "".
    v.hospitals = {{QStringLiteral("City Care"), QStringLiteral("MG Road"), QString()}};
    v.pathologies = {{QStringLiteral("Lab One"), QStringLiteral("Camp"), QStringLiteral("Pune")},
                     {QStringLiteral("Lab Two"), QStringLiteral(" FC Road"), QString()}};
    // Pairs are given as tab then name, but the built investigator rows put the name first.
    v.investigators = {{QStringLiteral("Insured Tab"), QStringLiteral("Ravi Kulkarni")},
                       {QStringLiteral("Pathology Tab"), QStringLiteral("Sunita Rao")}};
    // Triggers are given in B, A order so the map can be seen to keep their order rather than sort
    // it.
    v.triggers = {{QStringLiteral("B"), QStringLiteral("B")}, {QStringLiteral("A"), QStringLiteral("A")}};
    return v;
}

// Builds one entry per name, in the given order, each with the address "addr" and an empty
// location, so only the names tell the rows apart.
QList<ProviderEntry> rows(std::initializer_list<const char *> names)
{
    QList<ProviderEntry> list;
    for (const char *name : names)
        list.append({QString::fromLatin1(name), QStringLiteral("addr"), QString()});
    return list;
}

} // namespace

class TestIntakeRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The expected text shows several conversions. The contact "9876543210" becomes the number
    // insured_no, while csm_no stays text. sub_product_name repeats the case type. The unused
    // provider kinds fall back to "NA" and 0. Each investigator row gets the date, the time,
    // "active" and "Admin".
    void healthMapOfAFilledForm()
    {
        // Every key in its place, with its JSON kind: numbers and flags are
        // not text, the first pathology fills the root members and both rows
        // go into the list, rows carry one moment.
        const QByteArray expected =
            R"({"_id":"HC-2024-77","id":"HC-2024-77","claim_no":"HC-2024-77","claim_of":"HEALTH",)"
            R"("company":"Acme General","case_type":"Health-PA","claim_type":"Half","sub_product_name":"Health-PA",)"
            R"("allocation_date":"01/06/2024","date_of_admission":"02/06/2024","time_of_admission":"08:15",)"
            R"("date_of_discharge":"05/06/2024","time_of_discharege":"17:40","policy_no":"P-9",)"
            R"("policy_start":"01/01/2024","policy_end":"31/12/2024","insured_name":"Meera Iyer",)"
            R"("insured_add":"12 Lake Road","insured_loc":"Pune","insured_no":9876543210,)"
            R"("relation_with_insured":"Self","insured_tab":false,"hospital_tab":false,"pharmacy_tab":false,)"
            R"("pathology_tab":false,"radiology_tab":false,"other_consultation_tab":false,"occupation_tab":false,)"
            R"("hospitals":[["City Care","MG Road",""]],"other_consultation":[],)"
            R"("pathologylab_name":"Lab One","pathologylab_add":"Camp","pathologylab_no":0,"pathologylab_loc":"Pune",)"
            R"("radiologylab_name":"NA","radiologylab_add":"NA","radiologylab_no":0,"radiologylab_loc":"NA",)"
            R"("pharmacy_name":"NA","pharmacy_add":"NA","pharmacy_no":0,"pharmacy_loc":"NA",)"
            R"("occupation_of_patient":"NA","occupation_add":"NA","occupation_loc":"NA","occupation_no":0,)"
            R"("pharmacy":[],"pathology":[["Lab One","Camp","Pune"],["Lab Two"," FC Road",""]],"radiology":[],)"
            R"("occupation":[],)"
            R"("investigators":[["Ravi Kulkarni","Insured Tab","2024-06-10","09:05","active","","","Admin"],)"
            R"(["Sunita Rao","Pathology Tab","2024-06-10","09:05","active","","","Admin"]],)"
            R"("triggers":[["B","B"],["A","A"]],"comments":[],"appointments":[],"documents_status":[],)"
            R"("case_open":true,"csm_name":"Anil","csm_email":"anil@example.com","csm_no":"0201",)"
            R"("case_result":"","case_close_date":"","case_close__comments":"","case_progress":0})";
        // Comparing the dumped text byte for byte checks key order and JSON kinds together, which
        // comparing values alone would not.
        QCOMPARE(dumpJson(HealthIntakeMap::build(filled(), kNow)), expected);
    }

    // Only claim number, company and insured name are set here. Every other member comes from
    // build's fallbacks.
    void healthMapDefaults()
    {
        // Nothing but the required values: dates fall back to today, times to
        // midnight, policy dates stay empty, no sub-product, empty lists.
        HealthIntakeValues v;
        v.claimNumber = QStringLiteral("C-1");
        v.company = QStringLiteral("Acme General");
        v.insuredName = QStringLiteral("Meera");
        const Json map = HealthIntakeMap::build(v, kNow);
        // With no case type chosen the case type becomes "Reimbursement" and no sub-product member
        // is written. That missing member is why this map has 62 keys and the filled Health-PA
        // form has 63.
        QVERIFY(!map.contains("sub_product_name"));
        QCOMPARE(dumpJsonText(map["case_type"]), dumpJsonText(Json("Reimbursement")));
        QCOMPARE(dumpJsonText(map["claim_type"]), dumpJsonText(Json("Full")));
        for (const char *key : {"allocation_date", "date_of_admission", "date_of_discharge"})
            QCOMPARE(dumpJsonText(map[key]), dumpJsonText(Json("10/06/2024")));
        QCOMPARE(dumpJsonText(map["time_of_admission"]), dumpJsonText(Json("00:00")));
        QCOMPARE(dumpJsonText(map["time_of_discharege"]), dumpJsonText(Json("00:00")));
        QCOMPARE(dumpJsonText(map["policy_start"]), dumpJsonText(Json("")));
        QCOMPARE(dumpJsonText(map["policy_end"]), dumpJsonText(Json("")));
        // An empty contact number becomes the number 0, not an empty string.
        QCOMPARE(dumpJsonText(map["insured_no"]), dumpJsonText(Json(0)));
        QCOMPARE(dumpJsonText(map["investigators"]), dumpJsonText(Json::array()));
        QCOMPARE(dumpJsonText(map["pharmacy"]), dumpJsonText(Json::array()));
        QCOMPARE(dumpJsonText(map["occupation_of_patient"]), dumpJsonText(Json("NA")));
        // The key count guards against members being added or dropped without the test noticing.
        QCOMPARE(map.size(), std::size_t(62));
        // Reimbursement sends one member fewer than Health-PA.
        QCOMPARE(HealthIntakeMap::build(filled(), kNow).size(), std::size_t(63));
    }

    // Each row names the list member and the root name member that its first provider fills.
    void providerListsKeepEveryRow_data()
    {
        QTest::addColumn<QString>("listKey");
        QTest::addColumn<QString>("firstNameKey");
        QTest::newRow("pharmacy") << "pharmacy" << "pharmacy_name";
        QTest::newRow("pathology") << "pathology" << "pathologylab_name";
        QTest::newRow("radiology") << "radiology" << "radiologylab_name";
        QTest::newRow("occupation") << "occupation" << "occupation_of_patient";
    }
    void providerListsKeepEveryRow()
    {
        QFETCH(QString, listKey);
        QFETCH(QString, firstNameKey);
        HealthIntakeValues v;
        const QList<ProviderEntry> three = rows({"first", "second", "third"});
        // Only the list under test is filled, so the other provider kinds keep their "NA"
        // defaults.
        if (listKey == QLatin1String("pharmacy"))
            v.pharmacies = three;
        else if (listKey == QLatin1String("pathology"))
            v.pathologies = three;
        else if (listKey == QLatin1String("radiology"))
            v.radiologies = three;
        else
            v.occupations = three;
        const Json map = HealthIntakeMap::build(v, kNow);
        // The root name member takes the first row only, while the list keeps all three rows in
        // order.
        QCOMPARE(dumpJsonText(map[toUtf8(firstNameKey)]), dumpJsonText(Json("first")));
        QCOMPARE(dumpJsonText(map[toUtf8(listKey)]),
                 QStringLiteral(R"([["first","addr",""],["second","addr",""],["third","addr",""]])"));
        // The lists stand right after the last root provider member.
        QStringList keys;
        // This depends on the map's items() giving keys in the order build wrote them.
        for (const auto &item : map.items())
            keys << toQString(item.key());
        // The five keys after occupation_no must be the four provider lists and then
        // investigators.
        QCOMPARE(keys.mid(keys.indexOf(QStringLiteral("occupation_no")) + 1, 5),
                 (QStringList{"pharmacy", "pathology", "radiology", "occupation", "investigators"}));
    }

    // healthTabs gives seven tabs, so each expected list has seven entries in tab order. Index 0
    // is Insured and index 1 is Hospital.
    void sameInvestigatorForAllTabs_data()
    {
        // Steps: "pick:<tab>=<name>", "custom:<tab>=<name>", "custom:<tab>" (none), "same:on", "same:off".
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("selections"); // per tab, "-" for none
        QTest::addColumn<QStringList>("customs");
        const QStringList none(7, QStringLiteral("-"));
        QTest::newRow("ticking copies the only pick to every tab")
            << QStringList{"pick:Pathology=Ravi", "same:on"} << QStringList(7, "Ravi") << none;
        // Pharmacy comes before Occupation in tab order, so Amy is copied even though Zed was
        // picked first.
        QTest::newRow("first pick in tab order wins")
            << QStringList{"pick:Occupation=Zed", "pick:Pharmacy=Amy", "same:on"} << QStringList(7, "Amy") << none;
        QTest::newRow("ticking without picks changes nothing")
            << QStringList{"same:on"} << none << none;
        // Ticking copies the selection but drops the custom name typed on the Insured tab.
        QTest::newRow("ticking clears custom names")
            << QStringList{"pick:Insured=Miscellaneous", "custom:Insured=Dev", "same:on"}
            << QStringList(7, "Miscellaneous") << none;
        QTest::newRow("with the box ticked a custom name goes to every tab")
            << QStringList{"same:on", "pick:Hospital=Miscellaneous", "custom:Radiology=Dev"}
            << QStringList(7, "Miscellaneous") << QStringList(7, "Dev");
        // Unticking leaves the copied "Ravi" on every tab, and the later Hospital pick changes
        // only the Hospital tab.
        QTest::newRow("unticking keeps what the tabs hold, later picks stay on their tab")
            << QStringList{"pick:Insured=Ravi", "same:on", "same:off", "pick:Hospital=Amy"}
            << QStringList{"Ravi", "Amy", "Ravi", "Ravi", "Ravi", "Ravi", "Ravi"} << none;
        // The final "custom:Insured" has no "=" and so sends an empty custom name, which leaves
        // none shown.
        QTest::newRow("a named pick after a custom name clears it")
            << QStringList{"pick:Insured=Miscellaneous", "custom:Insured=Dev", "pick:Insured=Ravi", "custom:Insured"}
            << QStringList{"Ravi", "-", "-", "-", "-", "-", "-"} << none;
    }
    void sameInvestigatorForAllTabs()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, selections);
        QFETCH(QStringList, customs);
        // A fresh InvestigatorTabs per row keeps rows independent of each other.
        InvestigatorTabs tabs(InvestigatorTabs::healthTabs());
        for (const QString &step : steps) {
            // For example, "pick:Insured=Ravi" splits into verb "pick", tab "Insured" and value
            // "Ravi". "custom:Insured" gives std::nullopt as the value, and "same:on" leaves rest
            // as "on".
            const QString verb = step.section(QLatin1Char(':'), 0, 0);
            const QString rest = step.section(QLatin1Char(':'), 1);
            const QString tab = rest.section(QLatin1Char('='), 0, 0);
            const std::optional<QString> value =
                rest.contains(QLatin1Char('=')) ? std::optional<QString>(rest.section(QLatin1Char('='), 1)) : std::nullopt;
            if (verb == QLatin1String("pick"))
                tabs.onInvestigatorChanged(value, tab);
            else if (verb == QLatin1String("custom"))
                tabs.onCustomInvestigatorChanged(value, tab);
            else
                tabs.onSameForAllChanged(rest == QLatin1String("on"));
        }
        QStringList shownSelections;
        QStringList shownCustoms;
        // Reading in tabs() order lets the expected lists be matched position by position.
        for (const IntakeTab &tab : tabs.tabs()) {
            shownSelections << tabs.selection(tab.key).value_or(QStringLiteral("-"));
            shownCustoms << tabs.customName(tab.key).value_or(QStringLiteral("-"));
        }
        QCOMPARE(shownSelections, selections);
        QCOMPARE(shownCustoms, customs);
    }

    // "Miscellaneous" with no custom name is reported as "Miscellaneous", and with a custom name
    // it is reported as that name. The "N/A" pick and the untouched tabs give no pair. Pairs are
    // keyed by each tab's label, such as "Hospital Tab".
    void assignedInvestigators()
    {
        InvestigatorTabs tabs(InvestigatorTabs::healthTabs());
        tabs.onInvestigatorChanged(QStringLiteral("Miscellaneous"), QStringLiteral("Insured"));   // no custom name
        tabs.onInvestigatorChanged(QStringLiteral("Miscellaneous"), QStringLiteral("Hospital"));
        tabs.onCustomInvestigatorChanged(QStringLiteral("Dev Shah"), QStringLiteral("Hospital"));
        tabs.onInvestigatorChanged(QStringLiteral("N/A"), QStringLiteral("Pharmacy"));
        tabs.onInvestigatorChanged(QStringLiteral("Ravi"), QStringLiteral("Occupation"));
        QCOMPARE(tabs.assignments(), (Pairs{{"Insured Tab", "Miscellaneous"},
                                            {"Hospital Tab", "Dev Shah"},
                                            {"Occupation Tab", "Ravi"}}));
        // The sixth tab's key and label differ only by the " Tab" suffix.
        QCOMPARE(tabs.tabs().at(5), (IntakeTab{"Other Consultation", "Other Consultation Tab"}));
    }

    void providerRows()
    {
        // Kind 2 is the pharmacy kind, as its message text shows.
        ProviderRows rows(ProviderKind::healthKinds().at(2));
        QSignalSpy changed(&rows, &ProviderRows::changed);
        rows.nameController.setText(QStringLiteral("MedPlus"));
        rows.add();
        // A name without an address is refused. The message is set, no row is added, and the typed
        // name stays in its field.
        QCOMPARE(rows.error(), std::optional<QString>("Please fill in pharmacy name and address"));
        QVERIFY(rows.rows().isEmpty());
        QCOMPARE(rows.nameController.text(), QStringLiteral("MedPlus"));

        // Blanks count as text; the texts are kept as typed.
        rows.addressController.setText(QStringLiteral(" "));
        rows.locationController.setText(QStringLiteral("Pune "));
        rows.add();
        QVERIFY(!rows.error());
        // A blank address passes the check, and the address and location are stored untrimmed.
        QCOMPARE(rows.rows(), (QList<ProviderEntry>{{"MedPlus", " ", "Pune "}}));
        // A successful add empties all three fields, ready for the next row.
        QVERIFY(rows.nameController.isEmpty() && rows.addressController.isEmpty() && rows.locationController.isEmpty());

        // Adding with empty fields sets the message again. remove(0) drops the row but does not
        // clear that message.
        rows.add(); // empty again: the message comes back; removing a row keeps it
        rows.remove(0);
        QVERIFY(rows.rows().isEmpty());
        QVERIFY(rows.error());
        rows.remove(3);
        // The five calls to add and remove, including remove(3) with no such row, give four
        // changed signals.
        QCOMPARE(changed.count(), 4);
    }

    void providerTexts()
    {
        const QList<ProviderKind> &kinds = ProviderKind::healthKinds();
        // The six health kinds run hospital, other consultation, pharmacy, pathology, then two
        // more, with occupation at index 5.
        QCOMPARE(kinds.size(), 6);
        const ProviderKind &other = kinds.at(1);
        QCOMPARE(QStringList({other.sectionTitle, other.heading, other.nameLabel, other.addressLabel,
                              other.locationLabel, other.addButton, other.listHeading, other.missingText}),
                 (QStringList{"Other Consultation Information", "Add Other Consultation Details", "Consultation Name",
                              "Consultation Address", "Consultation Location", "Add Consultation",
                              "Added Consultations:", "Please fill in consultation name and address"}));
        QCOMPARE(kinds.at(3).listHeading, QStringLiteral("Added Pathologies:"));
        QCOMPARE(kinds.at(2).listHeading, QStringLiteral("Added Pharmacies:"));
        QCOMPARE(kinds.at(5).missingText, QStringLiteral("Please fill in occupation name and address"));
        // The first kind equals ProviderKind::hospital(), so both routes to the hospital texts
        // agree.
        QCOMPARE(kinds.at(0), ProviderKind::hospital());
    }

    // Each row gives the expected shape, the HTTP status and body, and the expected kind and claim
    // number.
    void duplicateAnswers_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("claimNumber");
        const int yesNo = int(Shape::boolean);
        const int text = int(Shape::claimText);
        const int any = int(Shape::anyValue);
        // The boolean shape accepts only status 200 with a JSON true or false. Any other status,
        // type or unparsable body is unusable.
        QTest::newRow("yes/no true") << yesNo << 200 << QByteArray("true") << int(Kind::found) << "";
        QTest::newRow("yes/no false") << yesNo << 200 << QByteArray("false") << int(Kind::notFound) << "";
        QTest::newRow("yes/no 500") << yesNo << 500 << QByteArray("true") << int(Kind::unusable) << "";
        QTest::newRow("yes/no text") << yesNo << 200 << QByteArray("\"X\"") << int(Kind::unusable) << "";
        QTest::newRow("yes/no null") << yesNo << 200 << QByteArray("null") << int(Kind::unusable) << "";
        QTest::newRow("yes/no not JSON") << yesNo << 200 << QByteArray("yes") << int(Kind::unusable) << "";
        // The claim-text shape treats any JSON string as found, even an empty one, and returns
        // that string as the claim number.
        QTest::newRow("text found") << text << 200 << QByteArray("\"HC-7\"") << int(Kind::found) << "HC-7";
        QTest::newRow("text empty still found") << text << 200 << QByteArray("\"\"") << int(Kind::found) << "";
        QTest::newRow("text null") << text << 200 << QByteArray("null") << int(Kind::unusable) << "";
        QTest::newRow("text true") << text << 200 << QByteArray("true") << int(Kind::unusable) << "";
        QTest::newRow("text 500") << text << 500 << QByteArray("\"HC-7\"") << int(Kind::unusable) << "";
        QTest::newRow("text not JSON") << text << 200 << QByteArray("HC-7") << int(Kind::unusable) << "";
        // The any-value shape treats null, an empty string and a 404 as not found. A number is
        // found with its text as the claim number, and only an unparsable body is unusable.
        QTest::newRow("any number") << any << 200 << QByteArray("42") << int(Kind::found) << "42";
        QTest::newRow("any null") << any << 200 << QByteArray("null") << int(Kind::notFound) << "";
        QTest::newRow("any empty") << any << 200 << QByteArray("\"\"") << int(Kind::notFound) << "";
        QTest::newRow("any 404") << any << 404 << QByteArray("\"x\"") << int(Kind::notFound) << "";
        QTest::newRow("any not JSON") << any << 200 << QByteArray("{") << int(Kind::unusable) << "";
    }
    void duplicateAnswers()
    {
        QFETCH(int, shape);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        QFETCH(QString, claimNumber);
        // read is given a response built by hand, so no request is made.
        HttpResponse response;
        response.statusCode = status;
        response.body = body;
        const DuplicateCheckService::Answer answer = DuplicateCheckService::read(Shape(shape), response);
        QCOMPARE(int(answer.kind), kind);
        QCOMPARE(answer.claimNumber, claimNumber);
    }

    void intakeTexts()
    {
        // Both forward and back slashes become hyphens.
        QCOMPARE(IntakeFields::withoutSlashes(QStringLiteral("HC/24\\7/x")), QStringLiteral("HC-24-7-x"));
        const QStringList companies = IntakeFields::companyOptions();
        // The list has twenty companies and ends with "Miscellaneous", the entry that lets a
        // custom name through.
        QCOMPARE(companies.size(), 20);
        QCOMPARE(companies.last(), QStringLiteral("Miscellaneous"));
        // For "Miscellaneous" the custom text is returned, trimmed only when the third argument is
        // true.
        QCOMPARE(IntakeFields::companyValue(QStringLiteral("Miscellaneous"), QStringLiteral(" Own Co "), false),
                 QStringLiteral(" Own Co "));
        QCOMPARE(IntakeFields::companyValue(QStringLiteral("Miscellaneous"), QStringLiteral(" Own Co "), true),
                 QStringLiteral("Own Co"));
        // Any other company returns itself and ignores the custom text.
        QCOMPARE(IntakeFields::companyValue(companies.first(), QStringLiteral("ignored"), true), companies.first());
        // The message names the role, the readable claim line and the roles that are allowed.
        QCOMPARE(IntakeSubmission::accessDeniedText(QStringLiteral("employee"), QStringLiteral("health_claims"),
                                                    QStringLiteral("health claims")),
                 QStringLiteral("Access denied. Your role (employee) does not have permission to create health "
                                "claims. Allowed roles: admin, manager health"));
    }
};

QTEST_MAIN(TestIntakeRules)
#include "tst_intake_rules.moc"
