/*
 * Table-driven checks of the helpers that read day/month/year claim text, count turnaround days,
 * and format dates and real numbers back to text. Each _data slot lists rows, and its matching
 * slot fetches one row and compares the helper's result. An invalid QDate in a row stands for no
 * date.
 */
#include "core/utils/claim_dates.h"

#include <QTest>

#include <limits>

class TestClaimDates : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void read_data();
    void read();
    void closeDates_data();
    void closeDates();
    void tatDays_data();
    void tatDays();
    void shortDate();
    void realText_data();
    void realText();
};

void TestClaimDates::read_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected"); // invalid: no date
    // Set when the text had the shape of a date but named a day that does not exist; read reports
    // this through its flag argument.
    QTest::addColumn<bool>("noSuchDay");

    QTest::newRow("plain") << "05/03/2024" << QDate(2024, 3, 5) << false;
    QTest::newRow("no leading zeros") << "5/3/2024" << QDate(2024, 3, 5) << false;
    QTest::newRow("blanks around parts") << " 5 / 3 / 2024 " << QDate(2024, 3, 5) << false;
    QTest::newRow("leap day") << "29/02/2024" << QDate(2024, 2, 29) << false;
    // Two digits are read as the year itself, not a year in this century: 05/01/24 gives year 24.
    QTest::newRow("two-digit year is year 24") << "05/01/24" << QDate(24, 1, 5) << false;
    // A day that does not exist is never rolled into March.
    QTest::newRow("31 February") << "31/02/2024" << QDate() << true;
    QTest::newRow("29 February of a common year") << "29/02/2023" << QDate() << true;
    QTest::newRow("month 13") << "01/13/2024" << QDate() << true;
    QTest::newRow("letters") << "aa/03/2024" << QDate() << true;
    QTest::newRow("fraction") << "5.5/03/2024" << QDate() << true;
    // Text not in day/month/year shape gives no date and raises no flag; only a well-formed but
    // impossible day raises it.
    QTest::newRow("ISO order") << "2024-05-01" << QDate() << false;
    QTest::newRow("N/A") << "N/A" << QDate() << false;
    QTest::newRow("empty") << "" << QDate() << false;
    QTest::newRow("four parts") << "1/2/3/2024" << QDate() << false;
}

void TestClaimDates::read()
{
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    QFETCH(bool, noSuchDay);
    // Starts false so the comparison shows whether read set the flag.
    bool flagged = false;
    const auto date = ClaimDates::read(text, &flagged);
    QCOMPARE(date.value_or(QDate()), expected);
    QCOMPARE(flagged, noSuchDay);
}

void TestClaimDates::closeDates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected");

    QTest::newRow("stored form") << "14/12/2026" << QDate(2026, 12, 14);
    // Close dates also accept ISO text; only the date part counts and the time is ignored.
    QTest::newRow("ISO written by this client") << "2026-12-14T18:05:00.000" << QDate(2026, 12, 14);
    QTest::newRow("ISO date alone") << "2026-12-14" << QDate(2026, 12, 14);
    QTest::newRow("no such stored day") << "31/02/2026" << QDate();
    QTest::newRow("no such ISO day") << "2026-02-31T10:00:00.000" << QDate();
    QTest::newRow("garbage") << "soon" << QDate();
}

void TestClaimDates::closeDates()
{
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    QCOMPARE(ClaimDates::readCloseDate(text).value_or(QDate()), expected);
}

void TestClaimDates::tatDays_data()
{
    QTest::addColumn<QString>("allocation");
    QTest::addColumn<qint64>("days");

    // Days run from the allocation to the fixed today of 14/12/2026 and are positive when the
    // allocation is past: 13/12 gives 1, 16/12 gives -2.
    QTest::newRow("today") << "14/12/2026" << qint64(0);
    QTest::newRow("yesterday") << "13/12/2026" << qint64(1);
    QTest::newRow("tomorrow") << "15/12/2026" << qint64(-1);
    QTest::newRow("two days ahead") << "16/12/2026" << qint64(-2);
    // From 31/12/2025 it is 1 day to the new year, then 347 days to 14 December, 348 in all.
    QTest::newRow("across a year") << "31/12/2025" << qint64(348);
    // Days of clock change still count one each.
    QTest::newRow("across spring and autumn") << "14/12/2025" << qint64(365);
    // Unreadable and N/A dates count as 0 days, the same as an allocation made today.
    QTest::newRow("unreadable counts 0") << "31/02/2024" << qint64(0);
    QTest::newRow("N/A counts 0") << "N/A" << qint64(0);
    // The two-digit year is year 26, so the count spans about two thousand years; the expected
    // value is computed with QDate rather than written out.
    QTest::newRow("two-digit year far out") << "14/12/26" << qint64(QDate(26, 12, 14).daysTo(QDate(2026, 12, 14)));
}

void TestClaimDates::tatDays()
{
    QFETCH(QString, allocation);
    QFETCH(qint64, days);
    QCOMPARE(ClaimDates::tatDays(allocation, QDate(2026, 12, 14)), days);
}

void TestClaimDates::shortDate()
{
    // Day and month are written without leading zeros.
    QCOMPARE(ClaimDates::shortDate(QDate(2024, 3, 5)), QStringLiteral("5/3/2024"));
    QCOMPARE(ClaimDates::shortDate(QDate(2026, 12, 14)), QStringLiteral("14/12/2026"));
}

void TestClaimDates::realText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    // Whole numbers keep a trailing .0.
    QTest::newRow("whole") << 250.0 << "250.0";
    QTest::newRow("half") << 90.5 << "90.5";
    QTest::newRow("zero") << 0.0 << "0.0";
    QTest::newRow("shortest round trip") << 0.1 << "0.1";
    // The shortest text that reads back as the same double, so the binary noise of 0.1 + 0.2 stays
    // visible.
    QTest::newRow("sum with binary noise") << (0.1 + 0.2) << "0.30000000000000004";
    QTest::newRow("large whole") << 12500000.0 << "12500000.0";
    QTest::newRow("negative") << -42.25 << "-42.25";
    QTest::newRow("huge") << 1e22 << "1e+22";
}

void TestClaimDates::realText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(::realText(value), text);
    // Exponent forms skip the round-trip check.
    if (!text.contains('e'))
        QCOMPARE(text.toDouble(), value);
}

QTEST_GUILESS_MAIN(TestClaimDates)
#include "tst_claim_dates.moc"
