#include "core/utils/logging.h"
#include "support/log_capture.h"

#include <QTest>

#include <optional>

// A category like the ones that write a line per list element: off unless
// named, whatever the build.
Q_LOGGING_CATEGORY(lcPerElement, "velmo.test.rows", QtInfoMsg)

using Build = LogRules::Build;
Q_DECLARE_METATYPE(Build)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestLogRules : public QObject {
    Q_OBJECT
public:
    // Qt reads QT_LOGGING_RULES once, when the application object is built:
    // the user names one category there, as the README shows.
    static void initMain() { qputenv("QT_LOGGING_RULES", "velmo.http.debug=true"); }

private Q_SLOTS:
    void cleanup() { QLoggingCategory::setFilterRules(QString()); }
    void debugLinesFollowBuildAndSetting_data();
    void debugLinesFollowBuildAndSetting();
    void environmentRulesStillWin();
};

namespace {
const QList<const QLoggingCategory *> &areas()
{
    static const QList<const QLoggingCategory *> all = {&lcApp(),     &lcAuth(),  &lcClaims(),
                                                        &lcStorage(), &lcNotify(), &lcFiles(), &lcUi()};
    return all;
}
} // namespace

void TestLogRules::debugLinesFollowBuildAndSetting_data()
{
    QTest::addColumn<Build>("build");
    QTest::addColumn<std::optional<QString>>("setting");
    QTest::addColumn<bool>("debugLines");
    QTest::addColumn<bool>("problem");
    const std::optional<QString> none;
    QTest::newRow("release") << Build::release << none << false << false;
    QTest::newRow("release, blank") << Build::release << std::optional<QString>(" ") << false << false;
    QTest::newRow("release, asked with 1") << Build::release << std::optional<QString>("1") << true << false;
    QTest::newRow("release, asked with On") << Build::release << std::optional<QString>(" On ") << true << false;
    QTest::newRow("release, 0") << Build::release << std::optional<QString>("0") << false << false;
    QTest::newRow("release, unreadable") << Build::release << std::optional<QString>("verbose") << false << true;
    QTest::newRow("debug") << Build::debug << none << true << false;
    QTest::newRow("debug, told false") << Build::debug << std::optional<QString>("false") << false << false;
    QTest::newRow("debug, unreadable") << Build::debug << std::optional<QString>("2") << true << true;
}

void TestLogRules::debugLinesFollowBuildAndSetting()
{
    QFETCH(Build, build);
    QFETCH(std::optional<QString>, setting);
    QFETCH(bool, debugLines);
    QFETCH(bool, problem);

    const LogRules::Choice choice = LogRules::choose(build, setting);
    QCOMPARE(!choice.problem.isEmpty(), problem);
    if (problem)
        QVERIFY2(choice.problem.contains(LogRules::settingKey) && choice.problem.contains(setting->trimmed()),
                 qPrintable(choice.problem));
    QLoggingCategory::setFilterRules(choice.rules);

    LogCapture log;
    log.clear(); // it keeps the lines of earlier rows
    for (const QLoggingCategory *area : areas()) {
        QCOMPARE(area->isDebugEnabled(), debugLines);
        QVERIFY(area->isInfoEnabled());
        qCDebug(*area) << "debug line of" << area->categoryName();
        qCInfo(*area) << "info line of" << area->categoryName();
    }
    // Asking for debug lines never turns on the line per list element.
    QVERIFY(!lcPerElement().isDebugEnabled());
    qCDebug(lcPerElement) << "debug line of" << lcPerElement().categoryName();

    const QStringList lines = log.lines();
    QCOMPARE(lines.filter(QStringLiteral("debug line of")).size(), debugLines ? areas().size() : 0);
    QCOMPARE(lines.filter(QStringLiteral("info line of")).size(), areas().size());
}

void TestLogRules::environmentRulesStillWin()
{
    // A release build's rules switch debug lines off, but a category the
    // user named in QT_LOGGING_RULES keeps them.
    QLoggingCategory::setFilterRules(LogRules::choose(Build::release, std::nullopt).rules);
    QVERIFY(lcHttp().isDebugEnabled());
    QVERIFY(!lcClaims().isDebugEnabled());
}

QTEST_GUILESS_MAIN(TestLogRules)
#include "tst_log_rules.moc"
