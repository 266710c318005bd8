/*
 * Checks the answers of the RoleBasedAuth permission checks against sessions planted with
 * AuthService::setSessionForTesting, and checks which debug lines they write. Each test sets the
 * shared session first and only then awaits the checks, because they read whatever session is
 * current. The table rows expect role matching to ignore letter case but not a trailing blank.
 * LogCapture collects the lines written while it exists, so it is created after the session is
 * set.
 */
#include "data/services/auth_service.h"
#include "data/services/role_based_auth.h"
#include "debug_logging.h"
#include "support/await.h"
#include "support/log_capture.h"

#include <QTest>

class TestRoleBasedAuth : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void nobodySignedInMayDoNothingSilently();
    void signedInRoles_data();
    void signedInRoles();
    void closeCheckLogsRoleAndAnswer();
};

// The checks write debug lines; the log assertions need them on.
void TestRoleBasedAuth::initTestCase() { enableProductDebugLogging(); }

void TestRoleBasedAuth::nobodySignedInMayDoNothingSilently()
{
    // A token with no user still counts as signed out: all four checks must answer false and write
    // nothing.
    AuthService::instance().setSessionForTesting(std::nullopt, QStringLiteral("left-over"));
    LogCapture log;
    QVERIFY(!awaitTask(RoleBasedAuth::canCloseClaims()));
    QVERIFY(!awaitTask(RoleBasedAuth::canCreateHealthClaims()));
    QVERIFY(!awaitTask(RoleBasedAuth::canCreateMotorClaims()));
    QVERIFY(!awaitTask(RoleBasedAuth::canPerformAction(QStringLiteral("close_cases"))));
    QCOMPARE(log.lines(), QStringList());
}

void TestRoleBasedAuth::signedInRoles_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("close");
    QTest::addColumn<bool>("health");
    QTest::addColumn<bool>("motor");
    QTest::newRow("admin") << QStringLiteral("admin") << true << true << true;
    QTest::newRow("Manager OD") << QStringLiteral("Manager OD") << true << false << true;
    QTest::newRow("manager tpp") << QStringLiteral("manager tpp") << true << false << false;
    QTest::newRow("MANAGER HEALTH") << QStringLiteral("MANAGER HEALTH") << true << true << false;
    QTest::newRow("investigator") << QStringLiteral("investigator") << false << false << false;
    QTest::newRow("employee") << QStringLiteral("employee") << false << false << false;
    // The blank is not trimmed away, so "admin " matches no role and is refused everything.
    QTest::newRow("trailing blank") << QStringLiteral("admin ") << false << false << false;
    // A null role leaves user.role unset below, rather than setting it to an empty string.
    QTest::newRow("no role") << QString() << false << false << false;
}

void TestRoleBasedAuth::signedInRoles()
{
    QFETCH(QString, role);
    QFETCH(bool, close);
    QFETCH(bool, health);
    QFETCH(bool, motor);
    Auth user;
    user.username = QStringLiteral("u");
    if (!role.isNull())
        user.role = role;
    AuthService::instance().setSessionForTesting(user, QStringLiteral("t"));
    QCOMPARE(awaitTask(RoleBasedAuth::canCloseClaims()), close);
    QCOMPARE(awaitTask(RoleBasedAuth::canCreateHealthClaims()), health);
    QCOMPARE(awaitTask(RoleBasedAuth::canCreateMotorClaims()), motor);
}

void TestRoleBasedAuth::closeCheckLogsRoleAndAnswer()
{
    Auth user;
    user.role = QStringLiteral("Manager TPP");
    // No username and no token, yet the close check passes, so only the role decides it.
    AuthService::instance().setSessionForTesting(user, std::nullopt);
    LogCapture log;
    QVERIFY(awaitTask(RoleBasedAuth::canCloseClaims()));
    // The close check hands off to the generic close_cases action check, and every line shows the
    // role lowercased.
    QCOMPARE(log.lines(), (QStringList{QStringLiteral("🔐 Checking close claims permission for role: manager tpp"),
                                       QStringLiteral("🔐 Checking permission for action: close_cases, role: manager tpp"),
                                       QStringLiteral("🔐 Role manager tpp has capability close_cases: true"),
                                       QStringLiteral("🔐 Close claims permission result: true")}));
}

QTEST_MAIN(TestRoleBasedAuth)
#include "tst_role_based_auth.moc"
