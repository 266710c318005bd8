#include "data/models/health_claim.h"
#include "platform/clock.h"
#include "presentation/widgets/claim/comments_section.h"
#include "presentation/widgets/forms/searchable_dropdown.h"
#include "support/log_capture.h"

#include "presentation/widgets/form_test_support.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

using comments_section::CommentRowMap;
using comments_section::SupportingDocumentsDataSource;

namespace {
Json comment(const char *when, const char *tab, const char *from, const char *text = "noted")
{
    return Json::array({when, tab, "Visit", from, text});
}

QStringList dateColumn(const ClaimDetailsCommentSection &section)
{
    QStringList cells;
    for (int row = 0; row < section.dataSource()->rowCount(); ++row)
        cells << section.dataSource()->cellText(row, 0);
    return cells;
}

// Comments on `count` days, one a day.
ClaimRows daily(int count)
{
    ClaimRows rows;
    for (int i = 0; i < count; ++i) {
        const QByteArray when = QDate(2024, 1, 1).addDays(i).toString(Qt::ISODate).toLatin1();
        rows.append(comment(when.constData(), "Insured Tab", "A", "noted on the day"));
    }
    return rows;
}

// Comments an hour apart, each with its number in its text; "From" and
// "Event" are the same in every row, "Part of Case" takes turns.
ClaimRows hourly(int count)
{
    ClaimRows rows;
    for (int i = 0; i < count; ++i) {
        const QByteArray when = QDateTime(QDate(2020, 1, 1), QTime(9, 0)).addSecs(i * 3600).toString(Qt::ISODate).toLatin1();
        const QByteArray text = "comment " + QByteArray::number(i);
        rows.append(comment(when.constData(), i % 2 ? "Hospital Tab" : "Insured Tab", "A", text.constData()));
    }
    return rows;
}

QLabel *cellText(const ClaimDetailsCommentSection &section, int row, int column)
{
    QWidget *cell = section.cellWidget(row, column);
    return cell ? cell->findChild<QLabel *>() : nullptr;
}

// The rows whose cells show a selection, with the selected text.
QStringList selectedCells(const ClaimDetailsCommentSection &section)
{
    QStringList selected;
    for (int row = 0; row < section.dataSource()->rowCount(); ++row) {
        for (int column = 0; column < section.dataSource()->columnCount(); ++column) {
            const QLabel *text = cellText(section, row, column);
            if (text && text->hasSelectedText())
                selected << QStringLiteral("row %1 column %2: %3").arg(row).arg(column).arg(text->selectedText());
        }
    }
    return selected;
}

// Clicks a cell's text, as the user does to select in it; whether the
// text then has the focus.
bool clickCell(const ClaimDetailsCommentSection &section, int row, int column)
{
    QLabel *text = cellText(section, row, column);
    if (!text)
        return false;
    QTest::mouseClick(text, Qt::LeftButton, {}, text->rect().center());
    return QTest::qWaitFor([text] { return QApplication::focusWidget() == text; }, 2000);
}

// Whether the grid's row is wholly in its view.
bool rowInSight(const QTableView *grid, int row)
{
    if (row < 0)
        return false;
    const QRect rect = grid->visualRect(grid->model()->index(row, 0));
    return rect.top() >= 0 && rect.bottom() < grid->viewport()->height();
}

// Whether every row the grid shows has its selectable cells, each over its
// place in the grid with the text of the model's cell.
bool rowsInViewHaveCells(const ClaimDetailsCommentSection &section)
{
    QTableView *grid = section.grid();
    const int first = grid->rowAt(0);
    int last = grid->rowAt(grid->viewport()->height() - 1);
    if (last < 0)
        last = section.dataSource()->rowCount() - 1;
    if (first < 0 || last < first)
        return false;
    for (int row = first; row <= last; ++row) {
        for (int column = 0; column < section.dataSource()->columnCount(); ++column) {
            QWidget *cell = section.cellWidget(row, column);
            auto *text = cell ? cell->findChild<QLabel *>() : nullptr;
            if (!text || text->text() != section.dataSource()->cellText(row, column) || !cell->isVisible()
                || cell->geometry() != grid->visualRect(section.dataSource()->index(row, column)))
                return false;
        }
    }
    return true;
}

// The widgets the grid holds over its rows.
qsizetype cellsHeld(const ClaimDetailsCommentSection &section)
{
    return section.grid()->viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).size();
}

QStringList column(const ClaimDetailsCommentSection &section, int index)
{
    QStringList cells;
    for (int row = 0; row < section.dataSource()->rowCount(); ++row)
        cells << section.dataSource()->cellText(row, index);
    return cells;
}
} // namespace

class TestCommentsSection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        Clock::setNowForTesting([] { return QDateTime(QDate(2024, 6, 10), QTime(11, 0)); });
    }
    void cleanupTestCase() { Clock::reset(); }

    void parseDates_data();
    void parseDates();
    void emptySections_data();
    void emptySections();
    void sortingAndCells();
    void partOfCaseFilter();
    void fromFilter();
    void dayFilter();
    void clearAllAndChips();
    void newClaimKeepsFilters();
    void cellsFollowTheScroll();
    void unchangedRowsKeepTheirCells_data();
    void unchangedRowsKeepTheirCells();
    void aLongHistoryHoldsCellsNearItsViewOnly();
    void cellsMadeWhileShownStandWithinTheGrid();
    void theGridIsOneTabStopWalkedByItsKeys();
    void aSelectionStaysWithItsComment_data();
    void aSelectionStaysWithItsComment();
    void focusInACellGoesToTheGridWithItsComment_data();
    void focusInACellGoesToTheGridWithItsComment();
};

void TestCommentsSection::parseDates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("instant");
    const QDateTime none;
    QTest::newRow("iso with blank and time") << "2024-05-15 14:30" << QDateTime(QDate(2024, 5, 15), QTime(14, 30));
    QTest::newRow("iso date") << "2024-05-15" << QDateTime(QDate(2024, 5, 15), QTime(0, 0));
    QTest::newRow("day/month/year") << "15/05/2024" << QDateTime(QDate(2024, 5, 15), QTime(0, 0));
    QTest::newRow("day-month-year") << "15-05-2024" << QDateTime(QDate(2024, 5, 15), QTime(0, 0));
    QTest::newRow("fallback keeps its time") << "15/05/2024 14:30" << QDateTime(QDate(2024, 5, 15), QTime(14, 30));
    QTest::newRow("fallback with other second word") << "15/05/2024 noon" << QDateTime(QDate(2024, 5, 15), QTime(0, 0));
    QTest::newRow("month out of range is no date") << "05/15/2024" << none;
    QTest::newRow("day out of range is no date") << "31/02/2024" << none;
    QTest::newRow("dashes out of range") << "2024-13-01" << none;
    QTest::newRow("not numbers") << "ab/cd/efgh" << none;
    QTest::newRow("missing") << "N/A" << none;
    QTest::newRow("blank") << "   " << none;
    QTest::newRow("words") << "yesterday" << none;
}

void TestCommentsSection::parseDates()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, instant);
    const std::optional<QDateTime> read = ClaimDetailsCommentSection::parseCommentDate(text);
    QCOMPARE(read.value_or(QDateTime()), instant);
}

void TestCommentsSection::emptySections_data()
{
    QTest::addColumn<QString>("comments");
    QTest::newRow("none") << "[]";
    QTest::newRow("wrong lengths only") << R"([["2024-05-15","Hospital Tab","Visit","A"],["x"],"text",[1,2,3,4,5,6]])";
}

void TestCommentsSection::emptySections()
{
    QFETCH(QString, comments);
    ClaimRows rows;
    for (const Json &row : Json::parse(comments.toStdString()))
        rows.append(row);
    auto *section = new ClaimDetailsCommentSection(rows, std::nullopt, ClaimTypes::health);
    TestWindow window(section);
    QCOMPARE(section->entriesLabel()->text(), QStringLiteral("0 entries"));
    QVERIFY(section->emptyBlock()->isVisible());
    QVERIFY(!section->grid()->isVisible());
    QVERIFY(!section->clearAllButton()->isVisible());
}

void TestCommentsSection::sortingAndCells()
{
    HealthClaim claim;
    claim.comments = {comment("2024-05-14", "Hospital Tab", "Ravi Kumar"), Json::array({nullptr, "Insured Tab", "E", "B", "c"}),
                      comment("15/05/2024", "Insured Tab", "Anil Rao"), comment("05/15/2024", "Spot Tab", "X"),
                      comment("2024-05-15 14:30", "Hospital Tab", "Anil Rao", "latest")};
    auto *section = new ClaimDetailsCommentSection(claim, QStringList{"Anil Rao"}, ClaimTypes::health);
    TestWindow window(section);
    QAbstractItemModelTester tester(section->dataSource(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    QCOMPARE(section->entriesLabel()->text(), QStringLiteral("5 entries"));
    const QStringList dates = dateColumn(*section);
    QCOMPARE(dates.mid(0, 3), (QStringList{"15 May 2024, 02:30 PM", "15 May 2024", "14 May 2024"}));
    // Undated ones come last, with their raw text and a warning sign.
    QCOMPARE(QSet<QString>(dates.begin() + 3, dates.end()),
             (QSet<QString>{QString::fromUtf8("N/A ⚠️"), QString::fromUtf8("05/15/2024 ⚠️")}));
    QCOMPARE(column(*section, 2).first(), QStringLiteral("latest"));
    QCOMPARE(section->dataSource()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Date & Time"));
    QCOMPARE(section->dataSource()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Part of Case"));
    QVERIFY(section->grid()->isVisible());
    QVERIFY(!section->emptyBlock()->isVisible());

    const CommentRowMap map = ClaimDetailsCommentSection::rowMapOf(comment("2024-05-15 14:30", "T", "F"));
    QCOMPARE(map.datetime, QStringLiteral("15 May 2024, 14:30"));
    QVERIFY(!map.datetime_unparsed);
    // Every cell is selectable text.
    QVERIFY(section->cellWidget(0, 2) != nullptr);
}

void TestCommentsSection::partOfCaseFilter()
{
    HealthClaim claim;
    claim.comments = {comment("2024-05-15", "Hospital Tab", "A"), comment("2024-05-14", "Hospital Tab ", "A"),
                      comment("2024-05-14", "Hospital Tab", "A"), comment("2024-05-15", "Insured Tab", "A")};
    auto *section = new ClaimDetailsCommentSection(claim, std::nullopt, ClaimTypes::motor);
    TestWindow window(section);
    QCOMPARE(section->partOfCaseOptions(),
             (QStringList{"Insured Tab", "Driver Tab", "Garage Tab", "Spot Tab", "Police Tab", "Hospital Tab"}));

    // Active without a value hides everything.
    TestWindow::click(section->filterChip(QStringLiteral("Part of Case")));
    QCOMPARE(section->entriesLabel()->text(), QStringLiteral("0 entries"));
    QVERIFY(section->emptyBlock()->isVisible());
    QVERIFY(section->partOfCasePicker()->isVisible());
    QCOMPARE(section->partOfCasePicker()->placeholderText(), QStringLiteral("Choose part of case"));
    section->partOfCasePicker()->setCurrentIndex(5);
    Q_EMIT section->partOfCasePicker()->activated(5);
    QCOMPARE(section->selectedPartOfCase(), std::optional<QString>("Hospital Tab"));
    QCOMPARE(section->entriesLabel()->text(), QStringLiteral("2 entries"));

    // With "Day" active too, a comment must match both.
    section->toggleMainFilter(QStringLiteral("Day"));
    QCOMPARE(section->entriesLabel()->text(), QStringLiteral("0 entries"));
    QCoro::connect(section->pickDayDate(), section, [] {});
    ActionDialogPanel *panel = window.waitForPanel();
    QVERIFY(panel);
    panel->findChild<QCalendarWidget *>()->setSelectedDate(QDate(2024, 5, 14));
    TestWindow::click(TestWindow::button(panel, QStringLiteral("OK")));
    QTRY_COMPARE(section->entriesLabel()->text(), QStringLiteral("1 entries"));
    QCOMPARE(section->activeFilters(), (QStringList{"Part of Case", "Day"}));

    // Choosing no value removes the filter.
    section->onPartOfCaseFilterChanged(std::nullopt);
    QCOMPARE(section->activeFilters(), QStringList{"Day"});
    QCOMPARE(section->entriesLabel()->text(), QStringLiteral("2 entries"));
}

void TestCommentsSection::fromFilter()
{
    QCOMPARE(ClaimDetailsCommentSection::extractLastTwoWords(QStringLiteral(" Sita  Ram  Verma ")),
             QStringLiteral("Ram Verma"));
    QCOMPARE(ClaimDetailsCommentSection::extractLastTwoWords(QStringLiteral(" Anil   Rao ")), QStringLiteral("Anil   Rao"));
    QCOMPARE(ClaimDetailsCommentSection::extractLastTwoWords(QString()), QString());

    HealthClaim claim;
    claim.comments = {comment("2024-05-15", "Insured Tab", "Sita Ram Verma"), comment("2024-05-14", "Insured Tab", "Ram Verma"),
                      comment("2024-05-13", "Insured Tab", "bala")};
    auto *section = new ClaimDetailsCommentSection(
        claim, QStringList{"Sita Ram Verma", "Mohan Ram Verma", "bala", "Zed", "Miscellaneous"}, ClaimTypes::tpp);
    TestWindow window(section);
    // Repeats dropped, capitals before small letters.
    QCOMPARE(section->fromFilterOptions(), (QStringList{"Miscellaneous", "Ram Verma", "Zed", "bala"}));

    TestWindow::click(section->filterChip(QStringLiteral("From")));
    SearchableDropdown *picker = section->fromPicker();
    QVERIFY(picker->isVisible());
    QCOMPARE(picker->displayText(), QStringLiteral("Choose from"));
    QCOMPARE(picker->items(), section->fromFilterOptions());
    picker->choose(QStringLiteral("Ram Verma"));
    // The full three-word author does not match the option; the two-word one does.
    QCOMPARE(section->entriesLabel()->text(), QStringLiteral("1 entries"));
    QCOMPARE(column(*section, 3), QStringList{"Ram Verma"});

    // Closed-claim screens pass no names: the picker offers nothing.
    auto *closed = new ClaimDetailsCommentSection(claim, std::nullopt, ClaimTypes::health);
    TestWindow other(closed);
    QVERIFY(closed->fromFilterOptions().isEmpty());
}

void TestCommentsSection::dayFilter()
{
    HealthClaim claim;
    claim.comments = {comment("15-05-2024", "Insured Tab", "A"), comment("2024-05-15 09:10", "Insured Tab", "A"),
                      comment("garbled", "Insured Tab", "A"), comment("2024-05-16", "Insured Tab", "A")};
    auto *section = new ClaimDetailsCommentSection(claim, std::nullopt, ClaimTypes::health);
    TestWindow window(section);
    LogCapture log;

    QCoro::connect(section->pickDayDate(), section, [] {});
    ActionDialogPanel *panel = window.waitForPanel();
    QVERIFY(panel);
    auto *calendar = panel->findChild<QCalendarWidget *>();
    // From 1 January 2000 to today, starting on today.
    QCOMPARE(calendar->minimumDate(), QDate(2000, 1, 1));
    QCOMPARE(calendar->maximumDate(), QDate(2024, 6, 10));
    QCOMPARE(calendar->selectedDate(), QDate(2024, 6, 10));
    calendar->setSelectedDate(QDate(2024, 5, 15));
    TestWindow::click(TestWindow::button(panel, QStringLiteral("OK")));
    QTRY_COMPARE(section->selectedDay(), std::optional<QDate>(QDate(2024, 5, 15)));
    QCOMPARE(section->activeFilters(), QStringList{"Day"});
    QCOMPARE(section->entriesLabel()->text(), QStringLiteral("2 entries"));
    QCOMPARE(section->dayButton()->text(), QStringLiteral("15 May 2024"));
    QVERIFY(log.contains(QStringLiteral("Selected day filter: 2024-05-15 00:00:00.000")));

    // A dismissed picker changes nothing.
    QCoro::connect(section->pickDayDate(), section, [] {});
    panel = window.waitForPanel();
    QCOMPARE(panel->findChild<QCalendarWidget *>()->selectedDate(), QDate(2024, 5, 15));
    TestWindow::click(TestWindow::button(panel, QStringLiteral("Cancel")));
    QVERIFY(window.waitForNoDialog());
    QCOMPARE(section->selectedDay(), std::optional<QDate>(QDate(2024, 5, 15)));

    // Tapping the active chip removes the filter and its value.
    TestWindow::click(section->filterChip(QStringLiteral("Day")));
    QVERIFY(!section->selectedDay());
    QVERIFY(section->activeFilters().isEmpty());
    QCOMPARE(section->entriesLabel()->text(), QStringLiteral("4 entries"));
    TestWindow::click(section->filterChip(QStringLiteral("Day")));
    QCOMPARE(section->dayButton()->text(), QStringLiteral("Pick day"));
    QCOMPARE(section->entriesLabel()->text(), QStringLiteral("0 entries"));
}

void TestCommentsSection::clearAllAndChips()
{
    HealthClaim claim;
    claim.comments = {comment("2024-05-15", "Insured Tab", "A"), comment("2024-05-14", "Hospital Tab", "B")};
    auto *section = new ClaimDetailsCommentSection(claim, QStringList{"A", "B"}, ClaimTypes::health);
    TestWindow window(section);
    QVERIFY(!section->clearAllButton()->isVisible());
    TestWindow::click(section->filterChip(QStringLiteral("From")));
    section->onFromFilterChanged(QStringLiteral("B"));
    section->onPartOfCaseFilterChanged(QStringLiteral("Hospital Tab"));
    QVERIFY(section->filterChip(QStringLiteral("From"))->isChecked());
    QVERIFY(section->filterChip(QStringLiteral("Part of Case"))->isChecked());
    QVERIFY(!section->filterChip(QStringLiteral("Day"))->isChecked());
    QCOMPARE(section->entriesLabel()->text(), QStringLiteral("1 entries"));
    QVERIFY(section->clearAllButton()->isVisible());

    TestWindow::click(section->clearAllButton());
    QVERIFY(section->activeFilters().isEmpty());
    QVERIFY(!section->selectedFrom());
    QVERIFY(!section->selectedPartOfCase());
    QCOMPARE(section->entriesLabel()->text(), QStringLiteral("2 entries"));
    QVERIFY(!section->clearAllButton()->isVisible());
    QVERIFY(!section->partOfCasePicker()->isVisible());
    QCOMPARE(section->partOfCasePicker()->currentIndex(), -1);
}

void TestCommentsSection::newClaimKeepsFilters()
{
    HealthClaim claim;
    claim.comments = {comment("2024-05-15", "Insured Tab", "A")};
    auto *section = new ClaimDetailsCommentSection(claim, std::nullopt, ClaimTypes::health);
    TestWindow window(section);
    section->onPartOfCaseFilterChanged(QStringLiteral("Hospital Tab"));
    QCOMPARE(section->entriesLabel()->text(), QStringLiteral("0 entries"));
    claim.comments.append(comment("2024-05-16", "Hospital Tab", "A"));
    section->setClaim(claim);
    QCOMPARE(section->entriesLabel()->text(), QStringLiteral("1 entries"));
    QCOMPARE(section->activeFilters(), QStringList{"Part of Case"});
}

// Rows get their selectable cells as they come into view: a long history
// builds no cell widgets nobody sees, and a scroll never shows a row without.
void TestCommentsSection::cellsFollowTheScroll()
{
    HealthClaim claim;
    claim.comments = hourly(60);
    auto *section = new ClaimDetailsCommentSection(claim, std::nullopt, ClaimTypes::health);
    TestWindow window(section);
    QTableView *grid = section->grid();
    QVERIFY(rowsInViewHaveCells(*section));
    QVERIFY(!section->cellWidget(59, 0));

    // A filter at the top, before any scroll, puts other comments in the
    // rows in view; taking it off puts them back.
    section->onPartOfCaseFilterChanged(QStringLiteral("Hospital Tab"));
    QCOMPARE(section->dataSource()->rowCount(), 30);
    QVERIFY(rowsInViewHaveCells(*section));
    section->clearAllFilters();
    QVERIFY(rowsInViewHaveCells(*section));

    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum() / 2);
    QVERIFY(grid->rowAt(0) > 10);
    QVERIFY(rowsInViewHaveCells(*section));
    grid->scrollToBottom();
    QCOMPARE(grid->rowAt(grid->viewport()->height() - 1), 59);
    QVERIFY(rowsInViewHaveCells(*section));

    // A filter that changes the rows starts again from what is in view.
    section->onPartOfCaseFilterChanged(QStringLiteral("Insured Tab"));
    QVERIFY(rowsInViewHaveCells(*section));
}

void TestCommentsSection::unchangedRowsKeepTheirCells_data()
{
    QTest::addColumn<bool>("newInvestigators");
    QTest::newRow("new investigators") << true;
    QTest::newRow("an equal copy of the claim") << false;
}

// Investigators that arrive, or an equal copy of the claim, change the
// pickers only: the cells in view stay as they are, the user's selection in
// them too, and the grid stays where it was scrolled.
void TestCommentsSection::unchangedRowsKeepTheirCells()
{
    QFETCH(bool, newInvestigators);
    HealthClaim claim;
    claim.comments = daily(20);
    auto *section = new ClaimDetailsCommentSection(claim, QStringList{"Anil Rao"}, ClaimTypes::health);
    TestWindow window(section);
    QTableView *grid = section->grid();
    grid->verticalScrollBar()->setValue(5);
    const QPointer<QWidget> cell = section->cellWidget(grid->rowAt(0), 2);
    QVERIFY(cell);
    auto *text = cell->findChild<QLabel *>();
    QVERIFY(text);
    text->setSelection(0, 5);
    QVERIFY(text->hasSelectedText());
    // The rows are not even laid out again.
    QSignalSpy resets(section->dataSource(), &QAbstractItemModel::modelReset);
    if (newInvestigators) {
        section->setInvestigators(QStringList{"Anil Rao", "Sita Ram Verma"});
        QCOMPARE(section->fromFilterOptions(), (QStringList{"Anil Rao", "Ram Verma"}));
    } else {
        section->setClaim(claim);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(cell);
    QCOMPARE(section->cellWidget(grid->rowAt(0), 2), cell.data());
    QVERIFY(text->hasSelectedText());
    QCOMPARE(grid->verticalScrollBar()->value(), 5);
    QCOMPARE(resets.count(), 0);
}

// A long history wheeled from its top to its end: every row shown has its
// cells, and the grid holds cells for the rows near its view only, as many
// at the end as at the start. A filter, and then a newer copy, fill the
// rows then in view with their own texts.
void TestCommentsSection::aLongHistoryHoldsCellsNearItsViewOnly()
{
    HealthClaim claim;
    claim.comments = hourly(2000);
    auto *section = new ClaimDetailsCommentSection(claim, std::nullopt, ClaimTypes::health);
    TestWindow window(section);
    QTableView *grid = section->grid();
    QScrollBar *bar = grid->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 1900);
    const qsizetype atTheStart = cellsHeld(*section);
    const int rowsNearTheView = grid->height() / grid->verticalHeader()->defaultSectionSize() + 2;
    QVERIFY(atTheStart > 0);
    QVERIFY(atTheStart <= rowsNearTheView * SupportingDocumentsDataSource::ColumnCount);

    // Three rows a notch, as the wheel moves the grid.
    while (bar->value() < bar->maximum()) {
        bar->setValue(bar->value() + 3);
        QVERIFY2(rowsInViewHaveCells(*section), qPrintable(QStringLiteral("at row %1").arg(grid->rowAt(0))));
    }
    QCOMPARE(grid->rowAt(grid->viewport()->height() - 1), 1999);
    QCOMPARE(cellsHeld(*section), atTheStart);

    section->onPartOfCaseFilterChanged(QStringLiteral("Hospital Tab"));
    QCOMPARE(section->dataSource()->rowCount(), 1000);
    QTRY_VERIFY(rowsInViewHaveCells(*section));
    QCOMPARE(column(*section, 4).last(), QStringLiteral("Hospital Tab"));

    claim.comments.append(comment("2030-01-01 10:00", "Hospital Tab", "A", "the newest"));
    section->setClaim(claim);
    QCOMPARE(section->dataSource()->rowCount(), 1001);
    bar->setValue(0);
    QTRY_VERIFY(rowsInViewHaveCells(*section));
    QCOMPARE(section->cellWidget(0, 2)->findChild<QLabel *>()->text(), QStringLiteral("the newest"));
    QCOMPARE(cellsHeld(*section), atTheStart);
}

// A newer copy brings more rows than the grid had cells for while the
// section is shown: the cells made for them stand in the Tab order inside
// the grid, before what follows the section in the window (a screen's side
// bar), not after it.
void TestCommentsSection::cellsMadeWhileShownStandWithinTheGrid()
{
    HealthClaim claim;
    claim.comments = daily(2);
    auto *section = new ClaimDetailsCommentSection(claim, std::nullopt, ClaimTypes::health);
    const auto [page, sideBar] = pageWithSideBar(section);
    TestWindow window(page);
    const qsizetype before = cellsHeld(*section);

    claim.comments = daily(30);
    section->setClaim(claim);
    QVERIFY(rowsInViewHaveCells(*section));
    QVERIFY(cellsHeld(*section) > before);
    const QStringList after = standingAfter(sideBar, section);
    QVERIFY2(after.isEmpty(), qPrintable(QStringLiteral("after the side bar:\n") + after.join(u'\n')));
}

// The grid is one stop in the Tab order. Tab and Shift+Tab from a clicked
// cell leave it in one press and leave its rows where they were; from the
// control before it, Tab stops on the grid, on a row in sight, and the
// next Tab leaves it. The keys walk its rows and keep the current one in
// sight, drawn over the cells and told to screen readers.
void TestCommentsSection::theGridIsOneTabStopWalkedByItsKeys()
{
    HealthClaim claim;
    claim.comments = hourly(60);
    auto *section = new ClaimDetailsCommentSection(claim, std::nullopt, ClaimTypes::health);
    const auto [page, sideBar] = pageWithSideBar(section);
    TestWindow window(page);
    QTableView *grid = section->grid();
    grid->verticalScrollBar()->setValue(30);
    const int top = grid->rowAt(0);
    QVERIFY(top >= 20);

    QVERIFY(clickCell(*section, top + 1, 2));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(sideBar));
    QCOMPARE(grid->rowAt(0), top);

    QVERIFY(clickCell(*section, top + 2, 2));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QWidget *before = QApplication::focusWidget();
    QVERIFY(before && before != grid && !grid->isAncestorOf(before));
    QVERIFY2(section->isAncestorOf(before), qPrintable(before->metaObject()->className()));
    QCOMPARE(grid->rowAt(0), top);

    // A key that walks the rows, pressed in a clicked cell, goes on from it
    // in the grid.
    QVERIFY(clickCell(*section, top + 1, 2));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(grid));
    QCOMPARE(grid->currentIndex(), section->dataSource()->index(top + 2, 2));
    QCOMPARE(grid->rowAt(0), top);
    QVERIFY(clickCell(*section, top + 2, 2));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), before);

    // In from the control before, out to the side bar, and back.
    QTest::keyClick(before, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(grid));
    QCOMPARE(grid->rowAt(0), top);
    QCOMPARE(grid->currentIndex().row(), top + 2); // the clicked cell, in sight
    QTest::keyClick(grid, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(sideBar));
    QTest::keyClick(sideBar, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(grid));
    QCOMPARE(grid->rowAt(0), top);

    // What a screen reader reads as the grid's focused cell.
    const auto told = [grid] {
        QAccessibleInterface *table = QAccessible::queryAccessibleInterface(grid);
        QAccessibleInterface *cell = table ? table->focusChild() : nullptr;
        return cell ? cell->text(QAccessible::Name) : QStringLiteral("(no focused cell)");
    };
    // What is wrong once `key` is pressed, or nothing.
    const auto keyMovesTo = [&](Qt::Key key, int row) {
        QTest::keyClick(grid, key);
        const QModelIndex current = grid->currentIndex();
        if (QApplication::focusWidget() != grid || current.row() != row)
            return QStringLiteral("the current row is %1").arg(current.row());
        if (!rowInSight(grid, row) || !rowsInViewHaveCells(*section))
            return QStringLiteral("row %1 is not shown; the first in view is %2").arg(row).arg(grid->rowAt(0));
        if (told() != section->dataSource()->cellText(row, current.column()))
            return QStringLiteral("a screen reader reads \"%1\"").arg(told());
        return QString();
    };
    QCOMPARE(keyMovesTo(Qt::Key_End, 59), QString());
    QCOMPARE(keyMovesTo(Qt::Key_Home, 0), QString());
    QCOMPARE(grid->rowAt(0), 0);
    QTest::keyClick(grid, Qt::Key_PageDown);
    const int paged = grid->currentIndex().row();
    QVERIFY2(paged >= 4, qPrintable(QString::number(paged)));
    QCOMPARE(keyMovesTo(Qt::Key_Down, paged + 1), QString());
    QVERIFY(grid->rowAt(0) > 0);
    QTest::keyClick(grid, Qt::Key_PageUp);
    QVERIFY(grid->currentIndex().row() <= paged - 4);
    QVERIFY(rowInSight(grid, grid->currentIndex().row()));

    // The current row shows over the cells that cover the grid: its cells
    // are tinted, the others not.
    const int current = grid->currentIndex().row();
    const int other = current == grid->rowAt(0) ? current + 1 : current - 1;
    QVERIFY(rowInSight(grid, current) && rowInSight(grid, other));
    const QImage shown = grid->viewport()->grab().toImage();
    const auto tint = [&](int row) {
        const QRect rect = grid->visualRect(section->dataSource()->index(row, 1));
        return shown.pixelColor(rect.left() + 5, rect.top() + 5);
    };
    QVERIFY(tint(current) != tint(other));
    // Once the focus has left, no row is drawn as current.
    QTest::keyClick(grid, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(sideBar));
    const QImage left = grid->viewport()->grab().toImage();
    const QRect rect = grid->visualRect(section->dataSource()->index(current, 1));
    QCOMPARE(left.pixelColor(rect.left() + 5, rect.top() + 5), tint(other));

    // Tabbed into again after the wheel took the current row out of sight:
    // the grid stays where it is and goes on from a row in sight.
    grid->verticalScrollBar()->setValue(40);
    QTest::keyClick(sideBar, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(grid));
    QCOMPARE(grid->rowAt(0), 40);
    QVERIFY(rowInSight(grid, grid->currentIndex().row()));
}

void TestCommentsSection::aSelectionStaysWithItsComment_data()
{
    QTest::addColumn<int>("column");
    QTest::newRow("the same text in every row") << int(SupportingDocumentsDataSource::FromColumn);
    QTest::newRow("a text of its own") << int(SupportingDocumentsDataSource::CommentColumn);
}

// A selection belongs to its comment: no other row shows it as the grid
// scrolls and its cells serve other rows, nor when the focus leaves its
// cell as its row leaves the view; scrolled back, its row shows it again.
// A newer copy with the comment in the same place keeps it; one that moves
// the comment drops it for good.
void TestCommentsSection::aSelectionStaysWithItsComment()
{
    QFETCH(int, column);
    HealthClaim claim;
    claim.comments = hourly(60);
    auto *section = new ClaimDetailsCommentSection(claim, std::nullopt, ClaimTypes::health);
    TestWindow window(section);
    QTableView *grid = section->grid();
    QScrollBar *bar = grid->verticalScrollBar();
    bar->setValue(10);
    // A word double-clicked in the last row in view, as the user selects it.
    const int row = 14;
    QVERIFY(clickCell(*section, row, column));
    QLabel *text = cellText(*section, row, column);
    QTest::mouseDClick(text, Qt::LeftButton, {}, text->rect().center());
    QVERIFY(text->hasSelectedText());
    const QString selection = QStringLiteral("row %1 column %2: %3").arg(row).arg(column).arg(text->selectedText());
    QCOMPARE(selectedCells(*section), QStringList{selection});

    // A row up: the row is below the view, and its cell gives up the focus
    // but not the selection.
    bar->setValue(9);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(grid));
    QCOMPARE(selectedCells(*section), QStringList{selection});
    // A row at a time to the top and on far below, the row's cells serving
    // other rows on the way.
    QList<int> tops;
    for (int top = 8; top >= 0; --top)
        tops << top;
    for (int top = 1; top <= 30; ++top)
        tops << top;
    for (int top : std::as_const(tops)) {
        bar->setValue(top);
        const QStringList selected = selectedCells(*section);
        QVERIFY2(selected.isEmpty() || selected == QStringList{selection},
                 qPrintable(QStringLiteral("scrolled to %1: %2").arg(top).arg(selected.join(u'\n'))));
    }
    bar->setValue(10);
    QCOMPARE(selectedCells(*section), QStringList{selection});

    // An equal copy, then a copy with a comment more at its end: the row is
    // the same comment and keeps its selection.
    section->setClaim(claim);
    claim.comments.prepend(comment("2019-01-01 09:00", "Insured Tab", "A", "the oldest"));
    section->setClaim(claim);
    QCOMPARE(section->dataSource()->rowCount(), 61);
    QCOMPARE(selectedCells(*section), QStringList{selection});

    // A comment more on top moves it: the selection is dropped, and stays
    // dropped as the grid scrolls.
    claim.comments.append(comment("2030-01-01 10:00", "Insured Tab", "A", "the newest"));
    section->setClaim(claim);
    QCOMPARE(selectedCells(*section), QStringList());
    for (int top : {0, 3, 10, 20, 10}) {
        bar->setValue(top);
        QCOMPARE(selectedCells(*section), QStringList());
    }
}

void TestCommentsSection::focusInACellGoesToTheGridWithItsComment_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("staysInTheCell");
    // The grid shows five of its 60 rows from `top`; `row` is clicked.
    QTest::newRow("a row scrolled") << "scroll to 11" << 10 << 12 << true;
    QTest::newRow("its row scrolled below the view") << "scroll to 7" << 10 << 12 << false;
    QTest::newRow("its row scrolled above the view") << "scroll to 13" << 10 << 12 << false;
    QTest::newRow("its cells serve another row") << "scroll to 18" << 10 << 12 << false;
    // Near the end, rows away from the view keep cells nobody else needs.
    QTest::newRow("its row scrolled above the last rows") << "scroll to 55" << 53 << 54 << false;
    QTest::newRow("an equal copy") << "equal copy" << 10 << 12 << true;
    QTest::newRow("a newer copy moves it") << "newer copy" << 10 << 12 << false;
    QTest::newRow("a filter removes it") << "filter" << 10 << 12 << false;
    // No cell clicked (-1): the grid has the focus, and keeps a current row.
    QTest::newRow("the grid, and a newer copy") << "newer copy" << 10 << -1 << false;
}

// The focus in a clicked cell belongs to its comment: when the row leaves
// the view, or a copy or a filter moves or removes the comment, the grid
// takes the focus, never a cell of another row or what follows the grid.
void TestCommentsSection::focusInACellGoesToTheGridWithItsComment()
{
    QFETCH(QString, change);
    QFETCH(int, top);
    QFETCH(int, row);
    QFETCH(bool, staysInTheCell);
    HealthClaim claim;
    claim.comments = hourly(60);
    auto *section = new ClaimDetailsCommentSection(claim, std::nullopt, ClaimTypes::health);
    TestWindow window(section);
    QTableView *grid = section->grid();
    QScrollBar *bar = grid->verticalScrollBar();
    bar->setValue(top);
    QCOMPARE(grid->rowAt(0), top);
    if (row < 0) {
        grid->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(grid));
        QVERIFY(rowInSight(grid, grid->currentIndex().row()));
    } else {
        QVERIFY(clickCell(*section, row, 2));
    }
    QWidget *clicked = QApplication::focusWidget();
    const QString commentText = section->dataSource()->cellText(row, 2);

    if (change.startsWith(QLatin1String("scroll to ")))
        bar->setValue(change.mid(10).toInt());
    else if (change == QLatin1String("equal copy"))
        section->setClaim(claim);
    else if (change == QLatin1String("newer copy")) {
        claim.comments.append(comment("2030-01-01 10:00", "Insured Tab", "A", "the newest"));
        section->setClaim(claim);
    } else {
        section->onPartOfCaseFilterChanged(QStringLiteral("Hospital Tab"));
    }
    QCoreApplication::processEvents();
    QWidget *focus = QApplication::focusWidget();
    if (staysInTheCell) {
        QCOMPARE(focus, clicked);
        QCOMPARE(static_cast<QLabel *>(focus)->text(), commentText);
        QCOMPARE(static_cast<QWidget *>(cellText(*section, row, 2)), focus);
    } else {
        QVERIFY2(focus == grid, qPrintable(focus ? focus->metaObject()->className() : QStringLiteral("none")));
        // Scrolled away, the comment stays the grid's current one, and the
        // keys go on from it; a comment moved or gone leaves a row in sight.
        if (change.startsWith(QLatin1String("scroll")) && row >= 0)
            QCOMPARE(grid->currentIndex(), section->dataSource()->index(row, 2));
        else
            QVERIFY(rowInSight(grid, grid->currentIndex().row()));
    }
}

QTEST_MAIN(TestCommentsSection)
#include "tst_comments_section.moc"
