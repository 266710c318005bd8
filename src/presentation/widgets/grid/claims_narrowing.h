#pragma once

#include "core/enums/claim_types.h"
#include "core/enums/tat_status.h"
#include "presentation/widgets/grid/claim_grid_row.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What the search field and the three menus of a claims panel ask for.
struct ClaimsCriteria {
    QString search;
    std::optional<QString> company;
    std::optional<QString> type;
    // None and `all` both leave the TAT bands alone.
    std::optional<TATStatus> tat;

    bool narrowsAnything() const;
    bool operator==(const ClaimsCriteria &) const = default;
};

// The figures of the statistics card.
struct ClaimStatistics {
    qsizetype open = 0;
    qsizetype closeToTAT = 0;
    qsizetype outOfTAT = 0;
    bool operator==(const ClaimStatistics &) const = default;
};

// The menus' options: the distinct companies and case types of all rows,
// empty texts included, in code-unit order (capitals first, no locale).
struct ClaimMenuOptions {
    QStringList companies;
    QStringList types;
};

struct ClaimsNarrowing {
    // The indices of the rows that pass, in the rows' order.
    static QList<qsizetype> narrow(const QList<ClaimGridRow> &rows, const ClaimsCriteria &criteria,
                                   const TATBands &bands);
    // The same on a worker, over rows the GUI thread shows: the searched
    // fields are `search`'s (one entry per row, read only while the search
    // is not empty), never the rows' own.
    static QList<qsizetype> narrow(const QList<ClaimGridRow> &rows, const QList<QStringList> &search,
                                   const ClaimsCriteria &criteria, const TATBands &bands);
    // The search text, lower-cased and untrimmed, inside one of the fields.
    static bool matchesSearch(const ClaimGridRow &row, const QString &lowerQuery);
    static bool matchesSearch(const QStringList &fields, const QString &lowerQuery);
    // A row with no allocation date ("N/A") matches no TAT band.
    static bool matchesTAT(const ClaimGridRow &row, TATStatus status, const TATBands &bands);
    // While the search is empty the statistics count every row, whatever
    // the menus hold; otherwise the narrowed ones.
    static ClaimStatistics statistics(const QList<ClaimGridRow> &rows, const QList<qsizetype> &narrowed,
                                      const QString &search, const TATBands &bands);
    static ClaimMenuOptions menuOptions(const QList<ClaimGridRow> &rows);
};
