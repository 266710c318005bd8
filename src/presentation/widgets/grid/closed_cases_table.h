#pragma once

#include "core/enums/claim_types.h"
#include "presentation/cubits/claims/claims_state.h"
#include "presentation/widgets/common/painted_icon.h"
#include "presentation/widgets/grid/claim_grid_row.h"
#include "presentation/widgets/grid/grid_column.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ClaimsCubit;
class QWidget;

// What the controls of a closed-cases screen ask for.
struct ClosedCasesFilter {
    QString search;
    std::optional<QString> company;
    std::optional<QString> type;
    // 0 leaves the progress alone.
    int progress = 0;
    bool upperProgress = true;
    std::optional<QString> investigator;
    // Chosen chips, in the order chosen.
    QStringList results;
    QStringList caseTypes;
    std::optional<QDate> from;
    std::optional<QDate> to;
    // The "TAT (Days)" field as typed; no whole number leaves TAT alone.
    QString tat;
    bool upperTat = true;

    bool datesSet() const { return from || to; }
    // Progress, radios, investigator, chips, dates and TAT back to their
    // start; the search and the menus stay.
    void clearFilterCard();
    bool operator==(const ClosedCasesFilter &) const = default;
};

// One statistics card: its label and the result it counts.
struct ClosedCasesCard {
    QString label;
    // Empty: every shown claim.
    QString result;
    // Compared exactly (TPP) or without regard to case (health, motor).
    bool exact = false;
    QColor color;
    Glyph glyph = Glyph::description;
};

// Everything in which the closed-cases screens of the three lines differ.
struct ClosedCasesTable {
    ClaimTypes line = ClaimTypes::tpp;
    // "Health Closed Cases": the title and the start of the debug lines.
    QString title;
    // The store list's name in the debug lines.
    QString listName;
    QString word;
    bool isMotor = false;
    bool isHealth = false;
    QString searchHint;
    QStringList results;
    QStringList caseTypes;
    // The Company menu keeps the empty text and "N/A"; the Type menu lists
    // the case types (and the filter reads it).
    bool companiesKeepEmpty = false;
    bool typeMenu = true;
    QString investigatorHint = QStringLiteral("Search Investigator");
    QString tatHint = QStringLiteral("Days");
    QList<ClosedCasesCard> cards;
    int cardsPerRow = 3;
    // Coloured cards with icons, or plain label and count.
    bool plainCards = false;
    // The count in the card's colour (otherwise only the icon is coloured).
    bool colouredCounts = true;
    QList<GridColumn> columns;
    int rowHeight = 56;
    int headerHeight = 48;
    // With no claim to show: the empty view, or the header row alone.
    bool emptyView = true;
    bool exportWhenEmpty = true;
    // The two chip boxes one above the other.
    bool stackChipBoxes = false;
    QString clearLabel;
    QString clearObjectName;

    QCoro::Task<> (ClaimsCubit::*load)() = nullptr;
    // The rows of the line's closed list in a loaded state.
    std::function<QList<ClaimGridRow>(const ClaimsLoaded &)> buildRows;
    std::function<qsizetype(const ClaimsLoaded &)> listSize;
    // Opens the closed-claim screen of the row's record (set by the screen).
    std::function<void(QWidget *context, const ClaimsLoaded &source, const ClaimGridRow &row)> openDetail;
    // Writes the records at `indices` of the line's list to a workbook;
    // gives the path written; throws on failure.
    std::function<QCoro::Task<QString>(const ClaimsLoaded &source, QList<qsizetype> indices, QWidget *context)> exportRows;

    static ClosedCasesTable health();
    static ClosedCasesTable motor();
    static ClosedCasesTable tpp();
};

struct ClosedCases {
    // Whether a row passes every condition of the filter.
    static bool passes(const ClaimGridRow &row, const ClosedCasesFilter &filter, const ClosedCasesTable &line);
    static QList<qsizetype> narrow(const QList<ClaimGridRow> &rows, const ClosedCasesFilter &filter,
                                   const ClosedCasesTable &line);
    // The same on a worker, over rows the GUI thread shows: the searched
    // fields are `search`'s (one entry per row, read only while the search
    // is not empty), never the rows' own.
    static QList<qsizetype> narrow(const QList<ClaimGridRow> &rows, const QList<QStringList> &search,
                                   const ClosedCasesFilter &filter, const ClosedCasesTable &line);
    // One count per card, over the shown rows.
    static QList<qsizetype> counts(const QList<ClaimGridRow> &rows, const QList<qsizetype> &shown,
                                   const QList<ClosedCasesCard> &cards);
    // The Company and Type menus' options, in code-unit order.
    static QStringList menuOptions(const QList<ClaimGridRow> &rows, bool company, bool keepEmpty);

    // A stored date as the grid shows it: "5/3/2024" (no range check:
    // 31/02/2024 gives "31/2/2024"); with `iso`, also an ISO time this
    // client wrote; "N/A" otherwise.
    static QString shortDate(const QString &text, bool iso = false);
    // "1 day", "0 days", "-2 days", or "N/A" when a date cannot be read.
    static QString tatText(const std::optional<QDate> &allocation, const std::optional<QDate> &close);
    // The field's whole number (blanks around and a sign allowed).
    static std::optional<qint64> tatNumber(const QString &text);
    // The colour of a health or motor result; `settled` adds "settled" and
    // "rejected".
    static QColor resultColor(const QString &result, bool settled);
};
