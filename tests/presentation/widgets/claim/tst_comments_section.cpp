#include "data/models/health_claim.h"
#include "platform/clock.h"
#include "presentation/theme/app_theme.h"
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
#include <QScrollArea>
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
// The rows whose cells are drawn as the grid's current one: tinted, as
// the eye sees them.
QList<int> markedRows(const ClaimDetailsCommentSection &section)
{
    QList<int> rows;
    for (int row = 0; row < section.dataSource()->rowCount(); ++row) {
        for (int column = 0; column < section.dataSource()->columnCount(); ++column) {
            QWidget *cell = section.cellWidget(row, column);
            if (cell && cell->grab(QRect(0, 0, 8, 8)).toImage().pixelColor(4, 4) == AppColors::paleTeal()) {
                rows << row;
                break;
            }
        }
    }
    return rows;
}

QString numbers(const QList<int> &rows)
{
    QStringList texts;
    for (int row : rows)
        texts << QString::number(row);
    return QLatin1Char('[') + texts.join(u',') + QLatin1Char(']');
}

// A page taller than the scroll area that shows it, as a claim page is: a
// block above the section, the section, a stand-in for the side bar, and a
// block below.
struct ScrolledPage {
    QScrollArea *area;
    QPushButton *sideBar;
};
ScrolledPage scrolledPage(QWidget *section)
{
    const auto [page, sideBar] = pageWithSideBar(section);
    auto *column = static_cast<QVBoxLayout *>(page->layout());
    for (int at : {0, column->count()}) {
        auto *block = new QWidget;
        block->setFixedHeight(1000);
        column->insertWidget(at, block);
    }
    auto *area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setWidget(page);
    return {area, sideBar};
}

// Where the grid's `row` stands in the view of the page's scroll area.
QRect rowOnPage(const QTableView *grid, const QScrollArea *area, int row)
{
    const QRect rect = grid->visualRect(grid->model()->index(row, 0));
    return QRect(grid->viewport()->mapTo(area->viewport(), rect.topLeft()), rect.size());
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
    void theCurrentRowShowsOnThePage();
    void aClickedCellBecomesCurrentWhereItIs();
    void aNewerCopyKeepsTheCurrentComment_data();
    void aNewerCopyKeepsTheCurrentComment();
    void oneSelectionInTheGridAtATime();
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
        if (markedRows(*section) != QList<int>{row})
            return QStringLiteral("the rows drawn as current are %1").arg(numbers(markedRows(*section)));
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
    QTest::addColumn<bool>("elsewhere");
    // The grid shows five of its 60 rows from `top`; `row` is clicked.
    // `elsewhere`: another window is the active one meanwhile.
    QTest::newRow("a row scrolled") << "scroll to 11" << 10 << 12 << true << false;
    QTest::newRow("its row scrolled below the view") << "scroll to 7" << 10 << 12 << false << false;
    QTest::newRow("its row scrolled above the view") << "scroll to 13" << 10 << 12 << false << false;
    QTest::newRow("its cells serve another row") << "scroll to 18" << 10 << 12 << false << false;
    // Near the end, rows away from the view keep cells nobody else needs.
    QTest::newRow("its row scrolled above the last rows") << "scroll to 55" << 53 << 54 << false << false;
    QTest::newRow("an equal copy") << "equal copy" << 10 << 12 << true << false;
    QTest::newRow("a copy with a comment more at its end") << "older copy" << 10 << 12 << true << false;
    QTest::newRow("a newer copy moves it") << "newer copy" << 10 << 12 << false << false;
    QTest::newRow("a filter moves it") << "filter Hospital Tab" << 10 << 12 << false << false;
    QTest::newRow("a filter removes it") << "filter Insured Tab" << 10 << 12 << false << false;
    // No cell clicked (-1): the grid has the focus, and keeps a current row.
    QTest::newRow("the grid, and a newer copy") << "newer copy" << 10 << -1 << false << false;
    QTest::newRow("elsewhere: its row scrolled below the view") << "scroll to 7" << 10 << 12 << false << true;
    QTest::newRow("elsewhere: its cells serve another row") << "scroll to 18" << 10 << 12 << false << true;
    QTest::newRow("elsewhere: its row scrolled above the last rows") << "scroll to 55" << 53 << 54 << false << true;
    QTest::newRow("elsewhere: a newer copy moves it") << "newer copy" << 10 << 12 << false << true;
    QTest::newRow("elsewhere: a filter removes it") << "filter Insured Tab" << 10 << 12 << false << true;
}

// The focus in a clicked cell belongs to its comment: when the row leaves
// the view, or a copy or a filter moves or removes the comment, the grid
// takes the focus, never a cell of another row or what follows the grid;
// also while another window is active, so that the focus is on the grid
// when the user comes back.
void TestCommentsSection::focusInACellGoesToTheGridWithItsComment()
{
    QFETCH(QString, change);
    QFETCH(int, top);
    QFETCH(int, row);
    QFETCH(bool, staysInTheCell);
    QFETCH(bool, elsewhere);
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
    // The current comment (each has a text of its own).
    const int currentColumn = grid->currentIndex().column();
    const QString commentText = section->dataSource()->cellText(grid->currentIndex().row(), 2);
    QWidget other;
    if (elsewhere) {
        other.resize(200, 100);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
    }

    if (change.startsWith(QLatin1String("scroll to ")))
        bar->setValue(change.mid(10).toInt());
    else if (change == QLatin1String("equal copy"))
        section->setClaim(claim);
    else if (change == QLatin1String("newer copy")) {
        claim.comments.append(comment("2030-01-01 10:00", "Insured Tab", "A", "the newest"));
        section->setClaim(claim);
    } else if (change == QLatin1String("older copy")) {
        claim.comments.prepend(comment("2019-01-01 09:00", "Insured Tab", "A", "the oldest"));
        section->setClaim(claim);
    } else {
        section->onPartOfCaseFilterChanged(change.mid(7));
    }
    QCoreApplication::processEvents();
    if (elsewhere) {
        QCOMPARE(section->window()->focusWidget(), static_cast<QWidget *>(grid));
        QVERIFY(grid->currentIndex().isValid());
        window.host().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window.host()));
    }
    QWidget *focus = QApplication::focusWidget();
    if (staysInTheCell) {
        QCOMPARE(focus, clicked);
        QCOMPARE(static_cast<QLabel *>(focus)->text(), commentText);
        QCOMPARE(static_cast<QWidget *>(cellText(*section, row, 2)), focus);
    } else {
        QVERIFY2(focus == grid, qPrintable(focus ? focus->metaObject()->className() : QStringLiteral("none")));
        // Scrolled away or moved, the comment stays the grid's current one,
        // and the keys go on from it; a comment gone leaves a row in sight.
        const int now = column(*section, 2).indexOf(commentText);
        if (now >= 0)
            QCOMPARE(grid->currentIndex(), section->dataSource()->index(now, currentColumn));
        else
            QVERIFY(rowInSight(grid, grid->currentIndex().row()));
    }
}

// A page that shows part of the grid only, as a claim page in a window too
// short for it does. The current row, moved by a click, by Tab or by the
// keys, shows whole on the page, which scrolls the least for it; the grid
// scrolls by its own rules only. The row drawn as current follows every
// move, and the grid's cells serving other rows take no mark with them.
void TestCommentsSection::theCurrentRowShowsOnThePage()
{
    HealthClaim claim;
    claim.comments = hourly(60);
    auto *section = new ClaimDetailsCommentSection(claim, std::nullopt, ClaimTypes::health);
    const auto [area, sideBar] = scrolledPage(section);
    TestWindow window(area);
    QTableView *grid = section->grid();
    QScrollBar *page = area->verticalScrollBar();
    const int view = area->viewport()->height();
    const int rowHeight = grid->verticalHeader()->defaultSectionSize();
    const int gridTop = grid->viewport()->mapTo(area->widget(), QPoint(0, 0)).y();
    QVERIFY(page->maximum() > gridTop + 400);
    const auto onPage = [&](int row) { return rowOnPage(grid, area, row); };
    const auto shown = [&](int row) { return area->viewport()->rect().contains(onPage(row)); };

    // Only the grid's lower rows show, at the top of the page's view:
    // tabbed into, the grid goes on from the first row the page shows
    // whole, and neither the page nor the grid moves.
    page->setValue(gridTop + 3 * rowHeight - 20);
    const int pageAt = page->value();
    sideBar->setFocus();
    QTest::keyClick(sideBar, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(grid));
    QCOMPARE(grid->currentIndex().row(), 3);
    QCOMPARE(page->value(), pageAt);
    QCOMPARE(grid->rowAt(0), 0);

    // A click on a row that the page's edge cuts: the page shows it whole,
    // the least it can, and the grid stays where it is.
    page->setValue(gridTop + rowHeight + 50 - view);
    QVERIFY(clickCell(*section, 1, 2));
    QCOMPARE(grid->currentIndex(), section->dataSource()->index(1, 2));
    QCOMPARE(onPage(1).bottom(), view - 1);
    QCOMPARE(grid->rowAt(0), 0);

    // The page's edge cuts the clicked comment's row again. Tabbed into,
    // the grid goes on from that comment, and the page shows it whole, the
    // least it can.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(sideBar));
    page->setValue(gridTop + rowHeight + 30 - view);
    QTest::keyClick(sideBar, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(grid));
    QCOMPARE(grid->currentIndex().row(), 1);
    QCOMPARE(onPage(1).bottom(), view - 1);

    // What is wrong once `key` is pressed, or nothing; `row` -1: any row.
    const auto keyShows = [&](Qt::Key key, int row) {
        QTest::keyClick(grid, key);
        const int current = grid->currentIndex().row();
        if (QApplication::focusWidget() != grid || (row >= 0 && current != row))
            return QStringLiteral("the current row is %1").arg(current);
        if (!rowInSight(grid, current))
            return QStringLiteral("row %1 is out of the grid's view").arg(current);
        if (!shown(current))
            return QStringLiteral("row %1 stands from %2 to %3 in a page view of %4")
                .arg(current)
                .arg(onPage(current).top())
                .arg(onPage(current).bottom())
                .arg(view);
        if (markedRows(*section) != QList<int>{current})
            return QStringLiteral("the rows drawn as current are %1").arg(numbers(markedRows(*section)));
        return QString();
    };
    QCOMPARE(keyShows(Qt::Key_End, 59), QString());
    QCOMPARE(onPage(59).bottom(), view - 1);
    QCOMPARE(keyShows(Qt::Key_Home, 0), QString());
    page->setValue(gridTop + 3 * rowHeight - view);
    QCOMPARE(keyShows(Qt::Key_PageDown, -1), QString());
    page->setValue(gridTop + 3 * rowHeight - view);
    for (int i = 0; i < 8; ++i)
        QCOMPARE(keyShows(Qt::Key_Down, -1), QString());
    // Up within the grid's view: the grid stays, the mark moves.
    const int top = grid->rowAt(0);
    for (int i = 0; i < 2; ++i)
        QCOMPARE(keyShows(Qt::Key_Up, -1), QString());
    QCOMPARE(grid->rowAt(0), top);

    // The wheel takes the current row away: the cells that served it serve
    // another row now and are drawn as current no more.
    const int current = grid->currentIndex().row();
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->value() + 7);
    QVERIFY(!rowInSight(grid, current));
    QCOMPARE(markedRows(*section), QList<int>());
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->value() - 7);
    QCOMPARE(markedRows(*section), QList<int>{current});
}

// A clicked cell becomes the grid's current one where it stands, also in a
// row that the grid's view cuts: the grid does not move what the user has
// just clicked on.
void TestCommentsSection::aClickedCellBecomesCurrentWhereItIs()
{
    HealthClaim claim;
    claim.comments = hourly(60);
    auto *section = new ClaimDetailsCommentSection(claim, std::nullopt, ClaimTypes::health);
    QTableView *grid = section->grid();
    // Four rows and most of a fifth.
    grid->setFixedHeight(grid->horizontalHeader()->height() + 4 * 70 + 55);
    TestWindow window(section);
    grid->verticalScrollBar()->setValue(10);
    QCOMPARE(grid->rowAt(0), 10);
    QVERIFY(!rowInSight(grid, 14));
    QVERIFY(clickCell(*section, 14, 2));
    QCOMPARE(grid->currentIndex(), section->dataSource()->index(14, 2));
    QCOMPARE(grid->rowAt(0), 10);
    // The keys go on from it, and bring what they reach into view.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(grid->currentIndex(), section->dataSource()->index(15, 2));
    QVERIFY(rowInSight(grid, 15));
}

void TestCommentsSection::aNewerCopyKeepsTheCurrentComment_data()
{
    QTest::addColumn<bool>("inTheCell");
    QTest::addColumn<bool>("onTop");
    QTest::newRow("the grid focused, a comment more at the end") << false << false;
    QTest::newRow("the grid focused, a comment more on top") << false << true;
    QTest::newRow("a clicked cell, a comment more at the end") << true << false;
    QTest::newRow("a clicked cell, a comment more on top") << true << true;
}

// A newer copy keeps the current comment current, in its column, at the
// row it now has; neither the grid nor the focus jumps, and the next Down
// goes to the comment below it.
void TestCommentsSection::aNewerCopyKeepsTheCurrentComment()
{
    QFETCH(bool, inTheCell);
    QFETCH(bool, onTop);
    HealthClaim claim;
    claim.comments = hourly(60);
    auto *section = new ClaimDetailsCommentSection(claim, std::nullopt, ClaimTypes::health);
    TestWindow window(section);
    QTableView *grid = section->grid();
    grid->verticalScrollBar()->setValue(10);
    if (inTheCell) {
        QVERIFY(clickCell(*section, 12, 2));
    } else {
        QVERIFY(clickCell(*section, 12, 3));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(grid));
    }
    QCOMPARE(grid->currentIndex(), section->dataSource()->index(12, 2));
    const QString text = section->dataSource()->cellText(12, 2);
    const QString below = section->dataSource()->cellText(13, 2);

    if (onTop)
        claim.comments.append(comment("2030-01-01 10:00", "Insured Tab", "A", "the newest"));
    else
        claim.comments.prepend(comment("2019-01-01 09:00", "Insured Tab", "A", "the oldest"));
    section->setClaim(claim);
    QCoreApplication::processEvents();
    const int row = onTop ? 13 : 12;
    QCOMPARE(grid->currentIndex(), section->dataSource()->index(row, 2));
    QCOMPARE(section->dataSource()->cellText(row, 2), text);
    QCOMPARE(grid->rowAt(0), 10);
    if (!inTheCell)
        QCOMPARE(markedRows(*section), QList<int>{row});

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(grid->currentIndex(), section->dataSource()->index(row + 1, 2));
    QCOMPARE(section->dataSource()->cellText(row + 1, 2), below);
    QCOMPARE(grid->rowAt(0), 10);
}

// One selection in the grid at a time, as in the rest of the app: a
// selection begun in a cell drops the one shown in another row and the one
// kept for a row away; a click that ends a selection ends it for good. A
// selection stays with its comment when a key takes the focus to the grid.
void TestCommentsSection::oneSelectionInTheGridAtATime()
{
    HealthClaim claim;
    claim.comments = hourly(60);
    auto *section = new ClaimDetailsCommentSection(claim, std::nullopt, ClaimTypes::health);
    TestWindow window(section);
    QScrollBar *bar = section->grid()->verticalScrollBar();
    bar->setValue(10);
    const int column = SupportingDocumentsDataSource::CommentColumn;
    const auto selectWord = [&](int row) {
        if (!clickCell(*section, row, column))
            return QStringLiteral("row %1 has no cell to click").arg(row);
        QLabel *text = cellText(*section, row, column);
        QTest::mouseDClick(text, Qt::LeftButton, {}, text->rect().center());
        return QStringLiteral("row %1 column %2: %3").arg(row).arg(column).arg(text->selectedText());
    };

    // Kept for its row while the row is away, shown again when it is back.
    const QString first = selectWord(12);
    bar->setValue(20);
    bar->setValue(10);
    QCOMPARE(selectedCells(*section), QStringList{first});
    // A word in another row: the only selection.
    const QString second = selectWord(13);
    QCOMPARE(selectedCells(*section), QStringList{second});
    // A word in a third row while the second is kept for its row away.
    bar->setValue(14);
    const QString third = selectWord(15);
    QCOMPARE(selectedCells(*section), QStringList{third});
    // A key moves on from the cell to the grid; the selection stays.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(section->grid()));
    QCOMPARE(selectedCells(*section), QStringList{third});
    bar->setValue(10);
    QCOMPARE(selectedCells(*section), QStringList{third});

    // A click in the text beside the selection ends it: gone when its row
    // comes back.
    bar->setValue(20);
    bar->setValue(14);
    QCOMPARE(selectedCells(*section), QStringList{third});
    QLabel *text = cellText(*section, 15, column);
    QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(2, text->height() / 2));
    QCOMPARE(selectedCells(*section), QStringList());
    bar->setValue(20);
    bar->setValue(10);
    QCOMPARE(selectedCells(*section), QStringList());
}

QTEST_MAIN(TestCommentsSection)
#include "tst_comments_section.moc"
