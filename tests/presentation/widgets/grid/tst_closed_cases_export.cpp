/*
 * Tests the closed-cases export in two ways: the text helpers for investigators, tab flags,
 * documents, titles and file names, and the full generateAndDownloadExcel path read back from the
 * file it writes. init gives each test an empty temporary downloads folder, a RecordingOpener that
 * logs every path it is asked to open, and a clock fixed at 05-03-2025 14:07:09; cleanup removes
 * all three. Written files are unzipped with QuaZip and their sheet XML is parsed into a Sheet, so
 * the checks see the stored cells and styles. Failure tests check the thrown exception and also
 * that no partial file is left behind.
 */
#include "core/exceptions/text_exception.h"
#include "data/documents/xlsx_workbook.h"
#include "platform/clock.h"
#include "platform/file_opener.h"
#include "platform/folders.h"
#include "platform/zip_package.h"
#include "presentation/widgets/grid/closed_cases_export.h"
#include "support/await.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <optional>

#include <quazip.h>
#include <quazipfile.h>

using namespace closed_cases_export;

namespace {

// Builds a claim row as a Json array of strings, one element per cell in order; an empty list
// gives an empty array, which the data tables use as a row to be skipped.
Json row(std::initializer_list<const char *> cells)
{
    Json list = Json::array();
    for (const char *cell : cells)
        list.push_back(cell);
    return list;
}

// FileOpener that appends each requested path to a list owned by the caller and returns a fixed
// answer, so tests can see that the export tried to open its file and how it reacts when opening
// fails.
class RecordingOpener : public FileOpener {
public:
    explicit RecordingOpener(QStringList *opened, bool answer = true)
        : m_opened(opened)
        , m_answer(answer)
    {
    }
    bool open(const QString &path) override
    {
        m_opened->append(path);
        return m_answer;
    }

private:
    // Not owned; the fixture's list must outlive the opener.
    QStringList *m_opened;
    bool m_answer;
};

// Returns an empty array when the archive cannot be opened, the entry is absent or it cannot be
// read, so a missing part shows up as a failed check rather than an exception.
QByteArray entry(const QString &path, const QString &name)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(name))
        return {};
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

struct Sheet {
    QList<QStringList> rows;
    // Whether each title cell carries a style and each claim cell none.
    bool titlesStyled = true;
    bool cellsPlain = true;
};

// Walks sheet1.xml once: each row element starts a new list, each c element updates the style
// flags, and each t element's text is appended to the current row. Only inline string text is
// collected, so a cell stored another way adds no text and also clears cellsPlain.
Sheet readSheet(const QString &path)
{
    Sheet sheet;
    QXmlStreamReader xml(entry(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("row")) {
            sheet.rows.append(QStringList());
        } else if (xml.name() == QLatin1String("c")) {
            const bool styled = xml.attributes().hasAttribute(QStringLiteral("s"));
            // rows.size() is 1 while inside the first row, so header cells must carry an s
            // attribute and every later cell must lack one.
            if (sheet.rows.size() == 1)
                sheet.titlesStyled = sheet.titlesStyled && styled;
            else
                sheet.cellsPlain = sheet.cellsPlain && !styled;
            if (xml.attributes().value(QStringLiteral("t")) != QLatin1String("inlineStr"))
                sheet.cellsPlain = false; // not a text cell
        } else if (xml.name() == QLatin1String("t")) {
            // Appends to the most recent row, relying on t elements appearing only inside rows, as
            // they do in a worksheet.
            sheet.rows.last().append(xml.readElementText());
        }
    }
    return sheet;
}

// Fixed text in the first nine exported columns lets the expected data row be written out
// literally; tab flags, investigators and documents keep their defaults.
MotorClaim motorClaim(const QString &number)
{
    MotorClaim claim;
    claim.claim_no = number;
    claim.company = "Acme";
    claim.case_type = "OD";
    claim.claim_type = "Cashless";
    claim.vehicle_type = "Car";
    claim.insured_loc = "Pune";
    claim.allocation_date = "N/A";
    claim.case_close_date = "15/01/2024";
    claim.case_result = "Payable";
    return claim;
}

} // namespace

class TestClosedCasesExport : public QObject {
    Q_OBJECT

    QTemporaryDir m_downloads;
    // Paths handed to the RecordingOpener during the current test; cleared in init.
    QStringList m_opened;

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_downloads.isValid());
        // removeRecursively also deletes the folder itself, hence mkpath straight after; an empty
        // folder lets file counts and the numbered-name case start from nothing.
        QDir(m_downloads.path()).removeRecursively();
        QDir().mkpath(m_downloads.path());
        Folders::setInstance(std::make_unique<FixedFolders>(m_downloads.path()));
        m_opened.clear();
        FileOpener::setInstance(std::make_unique<RecordingOpener>(&m_opened));
        // A fixed now keeps file names predictable: 2025-03-05 14:07:09 becomes the suffix
        // 05-03-2025_14-07-09.
        Clock::setNowForTesting([] { return QDateTime(QDate(2025, 3, 5), QTime(14, 7, 9)); });
    }
    void cleanup()
    {
        // Dropping the fake folders, opener and clock keeps them from carrying over into later
        // tests.
        Folders::setInstance(nullptr);
        FileOpener::setInstance(nullptr);
        Clock::reset();
    }

    // Each text has the form name (tab: state), where state is Completed when the tab's
    // lower-cased name maps to true and Pending when it maps to false or is absent, as with "A (:
    // Pending)". With onlyActive set, a row counts only when its fifth cell reads active in any
    // case.
    void investigators_data()
    {
        QTest::addColumn<ClaimRows>("rows");
        QTest::addColumn<bool>("onlyActive");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("done and pending")
            << ClaimRows{row({"A", "Driver Tab"}), row({"B", "Insured Tab"})} << false
            << QStringList{"A (Driver Tab: Completed)", "B (Insured Tab: Pending)"};
        QTest::newRow("name only") << ClaimRows{row({"A"})} << false << QStringList{"A (: Pending)"};
        QTest::newRow("empty row skipped") << ClaimRows{row({}), row({"C", "Court Visit Tab"})} << false
                                           << QStringList{"C (Court Visit Tab: Completed)"};
        QTest::newRow("only active rows, any case")
            << ClaimRows{row({"A", "Driver Tab", "", "", "ACTIVE"}), row({"B", "Driver Tab", "", "", "inactive"}),
                         row({"C", "Driver Tab"})}
            << true << QStringList{"A (Driver Tab: Completed)"};
    }
    void investigators()
    {
        QFETCH(ClaimRows, rows);
        QFETCH(bool, onlyActive);
        QFETCH(QStringList, texts);
        const TabFlags tabs{{"insured tab", false}, {"driver tab", true}, {"court visit tab", true}};
        QCOMPARE(buildInvestigators(rows, tabs, onlyActive), texts);
    }

    // Keeps only the tabs flagged true, in the order the flags were given: insured tab comes
    // before garage tab even though it would sort after it.
    void partsInMapOrder()
    {
        QCOMPARE(buildParts({{"insured tab", true}, {"driver tab", false}, {"garage tab", true}}),
                 (QStringList{"insured tab", "garage tab"}));
        QCOMPARE(buildParts({{"insured tab", false}}), QStringList{});
    }

    // Only rows whose third cell is Recieved, spelled that way and in any case, are listed, as tab
    // (name - remark). The name is trimmed; the remark is the ninth cell's text after its last
    // hyphen, trimmed, or the whole remark when it has no hyphen. Cells past the end of a short
    // row read as empty.
    void documents_data()
    {
        QTest::addColumn<ClaimRows>("rows");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("received, remark after the hyphen")
            << ClaimRows{row({" Statement ", "Driver Tab", "RECIEVED", "", "", "", "", "", "Verified - OK"})}
            << QStringList{"Driver Tab (Statement - OK)"};
        QTest::newRow("two hyphens keep the last part")
            << ClaimRows{row({"RC", "Insured Tab", "recieved", "", "", "", "", "", "a - b - c "})}
            << QStringList{"Insured Tab (RC - c)"};
        QTest::newRow("no hyphen keeps the remark")
            << ClaimRows{row({"RC", "Insured Tab", "Recieved", "", "", "", "", "", "fine"})}
            << QStringList{"Insured Tab (RC - fine)"};
        QTest::newRow("short row reads empty cells")
            << ClaimRows{row({"Statement", "Driver Tab", "Recieved"})} << QStringList{"Driver Tab (Statement - )"};
        QTest::newRow("other statuses and empty rows left out")
            << ClaimRows{row({"A", "T", "received"}), row({"B", "T", "Pending"}), row({})} << QStringList{};
    }
    void documents()
    {
        QFETCH(ClaimRows, rows);
        QFETCH(QStringList, texts);
        QCOMPARE(buildDocs(rows), texts);
    }

    void titlesPerWord()
    {
        QCOMPARE(titles("motor").size(), 12);
        QCOMPARE(titles("health").size(), 11);
        QCOMPARE(titles("tpp")[3], QStringLiteral("Court Location"));
        QCOMPARE(titles("motor")[4], QStringLiteral("Vehicle Type"));
        // The name is line_closed_cases_count_dd-MM-yyyy_HH-mm-ss.xlsx.
        QCOMPARE(fileName("motor", 37, QDateTime(QDate(2025, 3, 5), QTime(14, 7, 9))),
                 QStringLiteral("motor_closed_cases_37_05-03-2025_14-07-09.xlsx"));
    }

    // Three claims give the three-claim name in the fake downloads folder, one open request, and a
    // title row plus one row per claim in order. The first data row holds the joined investigator
    // texts, the parts whose tabs are true and the received document.
    void motorExportReadBack()
    {
        MotorClaim first = motorClaim("M1");
        first.driver_tab = true;
        first.investigators = {row({"A", "Driver Tab"}), row({"B", "Insured Tab"})};
        first.documents_status = {row({"Statement", "Driver Tab", "Recieved"})};
        // A claim number starting with = checks that cell text is stored as an inline string, not
        // as a formula.
        MotorClaim second = motorClaim("=HYPERLINK(\"x\")");
        second.insured_tab = true;
        second.garage_tab = true;
        const MotorClaim third = motorClaim("M3");
        const QString path =
            awaitTask(generateAndDownloadExcel(QList<MotorClaim>{first, second, third}, nullptr, QStringLiteral("motor")));
        QCOMPARE(path, QDir(m_downloads.path()).filePath("motor_closed_cases_3_05-03-2025_14-07-09.xlsx"));
        QCOMPARE(m_opened, QStringList{path});
        const Sheet sheet = readSheet(path);
        QCOMPARE(sheet.rows.size(), 4);
        QCOMPARE(sheet.rows[0], titles("motor"));
        QCOMPARE(sheet.rows[1],
                 (QStringList{"M1", "Acme", "OD", "Cashless", "Car", "Pune", "N/A", "15/01/2024", "Payable",
                              "A (Driver Tab: Completed), B (Insured Tab: Pending)", "driver tab",
                              "Driver Tab (Statement - )"}));
        // A text that looks like a formula stays text.
        QCOMPARE(sheet.rows[2][0], QStringLiteral("=HYPERLINK(\"x\")"));
        // Insured tab is listed before garage tab, following the order of the flags.
        QCOMPARE(sheet.rows[2][10], QStringLiteral("insured tab, garage tab"));
        QVERIFY(sheet.titlesStyled);
        QVERIFY(sheet.cellsPlain);
        QVERIFY(entry(path, "xl/workbook.xml").contains("name=\"Sheet1\""));
        const QByteArray styles = entry(path, "xl/styles.xml");
        // The styles part must hold a bold entry and a size-10 entry, which the styled title cells
        // use.
        QVERIFY(styles.contains("<b/>"));
        QVERIFY(styles.contains("<sz val=\"10\"/>"));
        // Nothing else is left in the folder.
        QCOMPARE(QDir(m_downloads.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    // Two exports of an empty health list within the same fixed second would share one name, so
    // the second gets a (1) suffix instead of overwriting the first; both hold the title row
    // alone.
    void aSecondExportInTheSameSecondGetsANumber()
    {
        const QList<HealthClaim> none;
        const QString first = awaitTask(generateAndDownloadExcel(none, nullptr, QStringLiteral("health")));
        const QString second = awaitTask(generateAndDownloadExcel(none, nullptr, QStringLiteral("health")));
        QCOMPARE(QFileInfo(first).fileName(), QStringLiteral("health_closed_cases_0_05-03-2025_14-07-09.xlsx"));
        QCOMPARE(QFileInfo(second).fileName(), QStringLiteral("health_closed_cases_0_05-03-2025_14-07-09 (1).xlsx"));
        // An empty list writes the title row alone.
        const Sheet sheet = readSheet(first);
        QCOMPARE(sheet.rows.size(), 1);
        QCOMPARE(sheet.rows[0], titles("health"));
        QCOMPARE(readSheet(second).rows, sheet.rows);
    }

    void tppColumnsAndCourtTab()
    {
        TPPClaim claim;
        claim.claim_no = "T1";
        claim.court_loc = "Pune";
        claim.court_tab = true;
        claim.investigators = {row({"C", "Court Visit Tab"})};
        const QString path = awaitTask(generateAndDownloadExcel(QList<TPPClaim>{claim}, nullptr, QStringLiteral("tpp")));
        const Sheet sheet = readSheet(path);
        // TPP rows have 11 cells, with the court location fourth and the investigator text and
        // court visit tab part near the end.
        QCOMPARE(sheet.rows[1].size(), 11);
        QCOMPARE(sheet.rows[1][3], QStringLiteral("Pune"));
        QCOMPARE(sheet.rows[1][8], QStringLiteral("C (Court Visit Tab: Completed)"));
        QCOMPARE(sheet.rows[1][9], QStringLiteral("court visit tab"));
    }

    void noFolderFailsAndLeavesNothing()
    {
        // Every folder the lookup knows is a plain file: nothing can be made.
        const QString blocker = m_downloads.filePath("blocker");
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        Folders::setInstance(std::make_unique<FixedFolders>(blocker + "/d", blocker + "/e", blocker + "/f", blocker + "/g"));
        bool failed = false;
        try {
            awaitTask(generateAndDownloadExcel(QList<MotorClaim>{motorClaim("M1")}, nullptr, QStringLiteral("motor")));
        } catch (const std::exception &) {
            failed = true;
        }
        // The export must throw, never reach the opener, and leave only the blocker file in the
        // downloads folder.
        QVERIFY(failed);
        QVERIFY(m_opened.isEmpty());
        QCOMPARE(QDir(m_downloads.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"blocker"});
    }

    // An opener answering false still leaves the file in place and the path returned; it is asked
    // once.
    void aFailedOpenIsNotAFailure()
    {
        FileOpener::setInstance(std::make_unique<RecordingOpener>(&m_opened, false));
        const QString path =
            awaitTask(generateAndDownloadExcel(QList<MotorClaim>{motorClaim("M1")}, nullptr, QStringLiteral("motor")));
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(m_opened, QStringList{path});
    }

    void missingZipComponentIsToldAndLeavesNothing()
    {
        // Points the zip loader at a module that does not exist so loading fails; it is reset
        // straight after the call, before any check, so a failed QVERIFY cannot leave it set for
        // later tests.
        ZipPackage::setModuleFileForTesting(QStringLiteral("libvelmo_no_such_component.so"));
        // Holds a copy of the caught exception so its message can be checked after the catch
        // block.
        std::optional<TextException> failure;
        try {
            awaitTask(generateAndDownloadExcel(QList<MotorClaim>{motorClaim("M1")}, nullptr, QStringLiteral("motor")));
        } catch (const TextException &e) {
            failure = e;
        }
        ZipPackage::setModuleFileForTesting({});
        QVERIFY(failure);
        // Carried in the export's own failure form.
        QCOMPARE(failure->message(), QStringLiteral("Exception: The ZIP component could not be loaded (libvelmo_no_such_component.so"
                                                    " was not found next to the application). Reinstalling the"
                                                    " application should restore it."));
        // With the zip component missing, neither an open request nor even a partial file may be
        // left.
        QVERIFY(m_opened.isEmpty());
        QCOMPARE(QDir(m_downloads.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
        // Found again, the same export goes through.
        const QString path =
            awaitTask(generateAndDownloadExcel(QList<MotorClaim>{motorClaim("M1")}, nullptr, QStringLiteral("motor")));
        QVERIFY(QFileInfo::exists(path));
    }

    // numberedName leaves the name alone for 0 and otherwise puts (n) before the last extension
    // only, so a.b.xlsx becomes a.b (2).xlsx.
    void numberedNames()
    {
        QCOMPARE(XlsxWorkbook::numberedName("a.xlsx", 0), QStringLiteral("a.xlsx"));
        QCOMPARE(XlsxWorkbook::numberedName("a.b.xlsx", 2), QStringLiteral("a.b (2).xlsx"));
    }
};

QTEST_MAIN(TestClosedCasesExport)
#include "tst_closed_cases_export.moc"
