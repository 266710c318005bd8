/*
 * Pins the fixed texts, bands and tables the core defines: exception kinds with their codes and
 * names, exception-text prefixes, enum texts and labels, TAT bands per claim type, case parts,
 * insurer lists and role permissions. Most checks are table-driven. Enum values are stored as int
 * in the rows and cast back inside the test slot.
 */
#include "core/constants/app_constants.h"
#include "core/constants/role_permissions.h"
#include "core/enums/claim_types.h"
#include "core/enums/tat_status.h"
#include "core/exceptions/app_exception.h"
#include "core/exceptions/text_exception.h"

#include <QTest>

class TestCoreVocabulary : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void exceptionKinds_data();
    void exceptionKinds();
    void exceptionEquality();
    void textExceptions();
    void enumTexts();
    void tatBands_data();
    void tatBands();
    void partsAndInsurers();
    void hasCapability_data();
    void hasCapability();
    void allowedRolesForFeature_data();
    void allowedRolesForFeature();
};

void TestCoreVocabulary::exceptionKinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("auth") << int(AppException::Kind::Authentication) << "AUTH_ERROR" << "AuthenticationException";
    QTest::newRow("server") << int(AppException::Kind::Server) << "SERVER_ERROR" << "ServerException";
    QTest::newRow("validation") << int(AppException::Kind::Validation) << "VALIDATION_ERROR" << "ValidationException";
    QTest::newRow("network") << int(AppException::Kind::Network) << "NETWORK_ERROR" << "NetworkException";
    QTest::newRow("data") << int(AppException::Kind::Data) << "DATA_ERROR" << "DataException";
    QTest::newRow("cache") << int(AppException::Kind::Cache) << "CACHE_ERROR" << "CacheException";
    QTest::newRow("unknown") << int(AppException::Kind::Unknown) << "UNKNOWN_ERROR" << "UnknownException";
}

void TestCoreVocabulary::exceptionKinds()
{
    QFETCH(int, kind);
    QFETCH(QString, code);
    QFETCH(QString, name);
    // Each kind keeps its message as given, while what() and toString() return the kind's name
    // rather than the message.
    const AppException e(static_cast<AppException::Kind>(kind), QStringLiteral("whatever the message"));
    QCOMPARE(e.code(), code);
    QCOMPARE(e.toString(), name);
    QCOMPARE(QString::fromUtf8(e.what()), name);
    QCOMPARE(e.message(), QStringLiteral("whatever the message"));
}

void TestCoreVocabulary::exceptionEquality()
{
    // Exceptions are equal only when kind, message and detail text all match; each negative check
    // below changes just one of them.
    QCOMPARE(NetworkException("down", QStringLiteral("SocketException: x")),
             NetworkException("down", QStringLiteral("SocketException: x")));
    QVERIFY(!(NetworkException("down") == UnknownException("down")));
    QVERIFY(!(NetworkException("down", QStringLiteral("a")) == NetworkException("down", QStringLiteral("b"))));
    QVERIFY(!(NetworkException("down") == NetworkException("up")));
    // Thrown as a kind, caught as the base, still the same value.
    try {
        throw ValidationException(QStringLiteral("bad"));
    } catch (const AppException &e) {
        QCOMPARE(e.kind(), AppException::Kind::Validation);
        QCOMPARE(e.toString(), QStringLiteral("ValidationException"));
    }
}

void TestCoreVocabulary::textExceptions()
{
    // withMessage adds an "Exception: " prefix every time, so wrapping nests: inner text wrapped
    // twice carries two prefixes.
    QCOMPARE(TextException::withMessage("boom").text(), QStringLiteral("Exception: boom"));
    QCOMPARE(TextException::withMessage(TextException::withMessage("inner").text()).text(),
             QStringLiteral("Exception: Exception: inner"));
    // Each of the other factories puts its own type name in front of the message.
    QCOMPARE(TextException::socket("refused").text(), QStringLiteral("SocketException: refused"));
    QCOMPARE(TextException::timeout("late").text(), QStringLiteral("TimeoutException: late"));
    QCOMPARE(TextException::format("bad").text(), QStringLiteral("FormatException: bad"));
    // errorText on a captured AppException gives the kind's name, not its message.
    QCOMPARE(errorText(std::make_exception_ptr(DataException("x"))), QStringLiteral("DataException"));
}

void TestCoreVocabulary::enumTexts()
{
    // toString gives the enum type and value joined by a dot.
    QCOMPARE(toString(ClaimTypes::tpp), QStringLiteral("ClaimTypes.tpp"));
    QCOMPARE(toString(GenerateType::form134), QStringLiteral("GenerateType.form134"));
    QCOMPARE(toString(TATStatus::closeToTAT), QStringLiteral("TATStatus.closeToTAT"));
    QStringList labels;
    for (auto status : allTATStatuses())
        labels << label(status);
    // allTATStatuses puts "All" last, after the three bands.
    QCOMPARE(labels, QStringList({"In TAT", "Close to TAT", "Out of TAT", "All"}));
}

void TestCoreVocabulary::tatBands_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("expected");
    const int health = int(ClaimTypes::health), motor = int(ClaimTypes::motor), tpp = int(ClaimTypes::tpp);
    const int in = int(TATStatus::inTAT), close = int(TATStatus::closeToTAT), out = int(TATStatus::outOfTAT);
    // Rows sit on both sides of each boundary: health is in TAT through 6 days, close from 7 to 9,
    // out from 10; motor 4, 5 to 6, 7; tpp 19, 20 to 29, 30.
    QTest::newRow("health 6") << health << 6 << in;
    QTest::newRow("health 7") << health << 7 << close;
    QTest::newRow("health 9") << health << 9 << close;
    QTest::newRow("health 10") << health << 10 << out;
    QTest::newRow("motor 4") << motor << 4 << in;
    QTest::newRow("motor 5") << motor << 5 << close;
    QTest::newRow("motor 6") << motor << 6 << close;
    QTest::newRow("motor 7") << motor << 7 << out;
    QTest::newRow("tpp 19") << tpp << 19 << in;
    QTest::newRow("tpp 20") << tpp << 20 << close;
    QTest::newRow("tpp 29") << tpp << 29 << close;
    QTest::newRow("tpp 30") << tpp << 30 << out;
}

void TestCoreVocabulary::tatBands()
{
    QFETCH(int, type);
    QFETCH(int, days);
    QFETCH(int, expected);
    const auto line = static_cast<ClaimTypes>(type);
    QCOMPARE(int(tatStatusFor(line, days)), expected);
    // tatMatches accepts the band that tatStatusFor gives, and TATStatus::all accepts any number
    // of days.
    QVERIFY(tatMatches(static_cast<TATStatus>(expected), line, days));
    QVERIFY(tatMatches(TATStatus::all, line, days));
}

void TestCoreVocabulary::partsAndInsurers()
{
    // Counts and end items of fixed lists, so any change to those lists shows up here.
    QCOMPARE(AppConstants::healthPartsOfCase().size(), 7);
    QCOMPARE(AppConstants::motorPartsOfCase().first(), QStringLiteral("Driver Tab"));
    QCOMPARE(AppConstants::tppPartsOfCase().size(), 8);
    // Flags are not derived mechanically from part names: Court Visit Tab maps to court_tab, while
    // Other Consultation Tab keeps both words.
    QCOMPARE(AppConstants::completionFlagOf("Court Visit Tab"), QStringLiteral("court_tab"));
    QCOMPARE(AppConstants::completionFlagOf("Other Consultation Tab"), QStringLiteral("other_consultation_tab"));
    QCOMPARE(insuranceCompanies().size(), 19);
    QVERIFY(!insuranceCompanies().contains("Miscellaneous"));
    QCOMPARE(insuranceCompanies().first(), QStringLiteral("Acko GIC"));
    QCOMPARE(insuranceCompanies().last(), QStringLiteral("Zuno GIC"));
}

void TestCoreVocabulary::hasCapability_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("absent");
    QTest::addColumn<QString>("capability");
    QTest::addColumn<bool>("expected");
    // The role is lower-cased before lookup but not trimmed: Admin matches, while admin with a
    // trailing blank does not; capability names match only exactly.
    QTest::newRow("role lower-cased") << "Admin" << false << "close_cases" << true;
    QTest::newRow("role not trimmed") << "admin " << false << "close_cases" << false;
    QTest::newRow("capability case matters") << "admin" << false << "CLOSE_CASES" << false;
    // When absent is true the role is std::nullopt, which is granted nothing.
    QTest::newRow("absent role") << "" << true << "close_cases" << false;
    QTest::newRow("unknown role") << "user" << false << "close_cases" << false;
    QTest::newRow("investigator cannot close") << "investigator" << false << "close_cases" << false;
    QTest::newRow("employee creates tpp") << "employee" << false << "create_tpp_claims" << true;
    QTest::newRow("employee cannot close") << "employee" << false << "close_cases" << false;
    // All three manager roles may close cases, while employee may create TPP claims but not close
    // them.
    QTest::newRow("manager od closes") << "Manager OD" << false << "close_cases" << true;
    QTest::newRow("manager tpp closes") << "manager tpp" << false << "close_cases" << true;
    QTest::newRow("manager health closes") << "manager health" << false << "close_cases" << true;
}

void TestCoreVocabulary::hasCapability()
{
    QFETCH(QString, role);
    QFETCH(bool, absent);
    QFETCH(QString, capability);
    QFETCH(bool, expected);
    // Builds the optional role from the row: nullopt when absent, otherwise the text, even if it
    // is empty.
    const std::optional<QString> r = absent ? std::nullopt : std::optional<QString>(role);
    QCOMPARE(RolePermissions::hasCapability(r, capability), expected);
}

void TestCoreVocabulary::allowedRolesForFeature_data()
{
    QTest::addColumn<QString>("feature");
    QTest::addColumn<QStringList>("roles");
    // The whole list is compared, so both the lower-case spelling and the order of roles count.
    QTest::newRow("health") << "health_claims" << QStringList{"admin", "manager health"};
    QTest::newRow("motor") << "motor_claims" << QStringList{"admin", "manager od"};
    QTest::newRow("tpp") << "tpp_claims" << QStringList{"admin", "manager tpp", "employee"};
    QTest::newRow("reports") << "reports" << QStringList{"manager od", "manager tpp", "manager health", "employee"};
    QTest::newRow("investigation") << "investigation" << QStringList{"investigator"};
    QTest::newRow("users") << "user_management" << QStringList{"admin"};
    QTest::newRow("case management") << "case_management" << QStringList{"manager od", "manager tpp", "manager health"};
    // An unknown feature yields an empty list rather than an error.
    QTest::newRow("unknown") << "flying" << QStringList{};
}

void TestCoreVocabulary::allowedRolesForFeature()
{
    QFETCH(QString, feature);
    QFETCH(QStringList, roles);
    QCOMPARE(RolePermissions::getAllowedRolesForFeature(feature), roles);
}

QTEST_GUILESS_MAIN(TestCoreVocabulary)
#include "tst_core_vocabulary.moc"
