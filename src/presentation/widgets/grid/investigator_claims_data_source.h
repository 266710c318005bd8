#pragma once

#include "data/services/investigator_service.h"
#include "presentation/widgets/grid/claim_grid_row.h"
#include "presentation/widgets/grid/claims_grid_data_source.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// The rows of the team screen's claim grids: one investigator's claims of
// every line, flattened into seven texts.
namespace investigator_claims {

// Tab label -> completion flag of a line, in the line's order: the tables
// of the open-claims grids.
const TabMap &tabsOf(ClaimTypes line);

// One claim as its grid row.
struct ClaimRow {
    // The item itself, for opening it and for the export.
    InvestigatorClaim claim;
    QString claimNo;
    QString company;
    QString caseType;
    // As stored ("dd/MM/yyyy").
    QString allocationDate;
    // "done/total" of the active tabs.
    QString partOfCase;
    // "Open" or "Closed".
    QString status;
    // "MACT", "MOTOR", "HEALTH", or a raw map's "claim_of".
    QString claimOf;
};

// The grid's model over the rows; what it shows is the rows that pass the
// search and the close-date range, in list order (a header click sorts the
// view, never this list).
class ClaimsDataSource : public ClaimsGridDataSource {
    Q_OBJECT
public:
    explicit ClaimsDataSource(const QList<InvestigatorClaim> &claims, QObject *parent = nullptr);

    static QList<ClaimRow> processClaims(const QList<InvestigatorClaim> &claims);
    // The seven text columns.
    static QList<GridColumn> gridColumns();
    // "dd/MM/yyyy" (three whole numbers making a real day) or an ISO time
    // this client wrote; "N/A", empty and anything else give none.
    static std::optional<QDate> parseDate(const QString &text);

    // Narrows to the rows whose number, company or type holds the search
    // (any case) and whose close date lies within the bounds (whole days,
    // inclusive); with a bound set, a row without a readable close date
    // is left out.
    void filterData(const QString &search, std::optional<QDate> from, std::optional<QDate> to);

    const QList<ClaimRow> &allRows() const { return m_allRows; }
    // The rows that pass, in list order: what is counted and exported.
    QList<ClaimRow> filteredRows() const;
    qsizetype filteredCount() const { return m_filtered.size(); }
    // The row shown at `row` in the view's current order; null outside.
    const ClaimRow *shownRow(int row) const;

private:
    QList<ClaimRow> m_allRows;
    QList<qsizetype> m_filtered;
};

} // namespace investigator_claims
