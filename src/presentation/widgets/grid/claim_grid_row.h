#pragma once

#include "core/enums/claim_types.h"
#include "core/enums/tat_status.h"
#include "data/models/claim_rows.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// Fills the texts of rows from their records, when first needed.
struct RowTextSource {
    // The text of every column, in column order.
    std::function<QStringList(qsizetype source, qint64 tatDays)> cells;
    // The searched fields in lower case, in the order they are tested.
    std::function<QStringList(qsizetype source)> searchFields;
    // Whether the record behind `source` equals the one behind `otherSource`
    // in `other`, so a reload finds the rows that changed without making
    // every row's texts. Unset: the texts are compared.
    std::function<bool(qsizetype source, const RowTextSource &other, qsizetype otherSource)> sameRecord;
    // The list the texts read, for `sameRecord` of another source.
    std::any records;

    // Lets rows built from `claims` be compared by their records.
    template <typename Record>
    void compareRecordsOf(const QList<Record> &claims)
    {
        records = claims;
        sameRecord = [claims](qsizetype source, const RowTextSource &other, qsizetype otherSource) {
            const auto *theirs = std::any_cast<QList<Record>>(&other.records);
            return theirs && otherSource >= 0 && otherSource < theirs->size() && claims[source] == (*theirs)[otherSource];
        };
    }
};

// One row of a claims grid, built once per list from one record: what the
// menus, the statistics, the bands and the number sorts need, so narrowing
// and sorting never go back to QVariants. The texts (cells and searched
// fields) are made on first use: a new list of thousands then costs only
// the rows the view shows, and the searched fields at the first keystroke.
struct ClaimGridRow {
    // The record's index in the list the rows were built from.
    qsizetype source = -1;
    QString claimNo;
    QString company;
    QString caseType;
    // allocation_date is exactly "N/A": no TAT band matches it.
    bool noAllocation = false;
    qint64 tatDays = 0;
    // The progress as the record holds it, and as the bar draws it (0 to 100).
    qint64 progressValue = 0;
    int progress = 0;
    // Row background (invalid: none) and the TAT pill's colour.
    QColor tint;
    QColor pill;
    // The colour of this row's bold coloured cells (invalid: the column's).
    QColor accent;

    // What the closed-cases filters read.
    QString result;
    // The names the investigator filter matches, trimmed and lower-cased.
    QStringList investigators;
    std::optional<QDate> allocationDate;
    std::optional<QDate> closeDate;

    std::shared_ptr<const RowTextSource> texts;

    const QStringList &cells() const
    {
        if (!m_cellsReady && texts && texts->cells) {
            m_cells = texts->cells(source, tatDays);
            m_cellsReady = true;
        }
        return m_cells;
    }
    // Whether this row draws exactly as `other` does (texts, colours, bar).
    bool showsSameAs(const ClaimGridRow &other) const;
    // The two halves of it that never make texts, so another thread may
    // ask them of rows the GUI thread shows: the values, and whether the
    // records tell the texts are the same (false: only the texts can tell).
    bool showsSameValuesAs(const ClaimGridRow &other) const;
    bool knownToShowSameTextsAs(const ClaimGridRow &other) const;

    const QStringList &searchFields() const
    {
        if (!m_searchReady && texts && texts->searchFields) {
            m_search = texts->searchFields(source);
            m_searchReady = true;
        }
        return m_search;
    }

    // The same texts made anew from the record, leaving the caches alone:
    // what a worker reads of a row the GUI thread shows (and fills the
    // caches of) meanwhile.
    QStringList cellsMadeAnew() const
    {
        return texts && texts->cells ? texts->cells(source, tatDays) : QStringList();
    }
    QStringList searchFieldsMadeAnew() const
    {
        return texts && texts->searchFields ? texts->searchFields(source) : QStringList();
    }
    // Every row's searched fields made anew, in row order: what a worker
    // searches of rows the GUI thread shows.
    static QList<QStringList> searchTextsOf(const QList<ClaimGridRow> &rows);

private:
    mutable QStringList m_cells;
    mutable QStringList m_search;
    mutable bool m_cellsReady = false;
    mutable bool m_searchReady = false;
};

// Tab label of an investigator row -> the claim's tab-completion flag.
using TabMap = QList<std::pair<QString, QString>>;

// The TAT pill of a line: where it turns orange and red, and what a count of
// 0 reads.
struct PillRule {
    int orangeFrom = 0;
    int redFrom = 0;
    QString zeroText;
    // Whether the zero text is grey (it is "N/A") or green like In TAT.
    bool zeroGrey = false;

    QString text(qint64 days) const;
    QColor color(qint64 days) const;
};

struct GridColors {
    static QColor green() { return QColor::fromRgba(0xFF4CAF50); }
    static QColor orange() { return QColor::fromRgba(0xFFFF9800); }
    static QColor red() { return QColor::fromRgba(0xFFF44336); }
    static QColor grey() { return QColor::fromRgba(0xFF9E9E9E); }
    static QColor orangeTint() { return QColor::fromRgba(0x1AFF9800); }
    static QColor redTint() { return QColor::fromRgba(0x1AF44336); }
    static QColor progressTrack() { return QColor::fromRgba(0x1A0000FF); }
    static QColor progressFill() { return QColor::fromRgba(0xFF2196F3); }
    static QColor lightGreenTile() { return QColor::fromRgba(0xFFDCEFD9); }
};

// The rules a row is built by, shared by the grids of every line.
struct ClaimGridRules {
    // The row tint of a claim of that age in the line's bands.
    static QColor tint(const TATBands &bands, qint64 days);
    // The names of the active investigators (status "active" in any case,
    // trimmed), trimmed, without empty names and repeats, joined by ", ".
    static QString activeInvestigatorNames(const ClaimRows &investigators);
    // The tab labels whose latest status is exactly "active" and that the
    // tab map knows, in the order of the map.
    static QStringList activeTabs(const ClaimRows &investigators, const TabMap &tabs);
    // "done/total" of the active tabs; `isDone` reads a flag by name.
    template <typename IsDone>
    static QString partOfCase(const ClaimRows &investigators, const TabMap &tabs, IsDone isDone)
    {
        const QStringList active = activeTabs(investigators, tabs);
        if (active.isEmpty())
            return QStringLiteral("0/0");
        int done = 0;
        for (const auto &[label, flag] : tabs) {
            if (active.contains(label) && isDone(flag))
                ++done;
        }
        return QString::number(done) + QLatin1Char('/') + QString::number(active.size());
    }
    // A progress held within 0 to 100, and its text.
    static int clampProgress(qint64 value);
    static QString progressText(qint64 value);
};
