#pragma once

#include "core/enums/claim_types.h"
#include "core/enums/tat_status.h"
#include "presentation/cubits/claims/claims_state.h"
#include "presentation/widgets/grid/claim_grid_row.h"
#include "presentation/widgets/grid/grid_column.h"

#include <QDate>
#include <QList>
#include <QLoggingCategory>
#include <QString>

#include <functional>

class QWidget;

// Lines written per claim or per list while grids are built; off unless
// asked for ("velmo.claimrows.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcClaimRows)

// Everything in which the open-claims panels of the three lines differ.
struct OpenClaimsTable {
    ClaimTypes line = ClaimTypes::tpp;
    // "TPP", "Motor" or "Health", for log lines.
    QString name;
    QString searchHint;
    TATBands bands;
    PillRule pill;
    TabMap tabs;
    QList<GridColumn> columns;
    // The rows of the line's open list in a loaded state, as of `today`.
    std::function<QList<ClaimGridRow>(const ClaimsLoaded &, const QDate &today)> buildRows;
    // How many claims the line's open list of a loaded state holds.
    std::function<qsizetype(const ClaimsLoaded &)> listSize;
    // Opens the detail screen of a row's claim (set by the screen that shows
    // the panel); `context` is the panel.
    std::function<void(QWidget *context, const ClaimsLoaded &source, const ClaimGridRow &row)> openDetail;

    static OpenClaimsTable tpp();
    static OpenClaimsTable motor();
    static OpenClaimsTable health();
    static OpenClaimsTable of(ClaimTypes line);
    // `isMotor` wins; neither flag: TPP.
    static OpenClaimsTable forFlags(bool isMotor, bool isHealth);

    // The claim number of a motor row's action cell, without a leading "#".
    static QString claimNumberOfAction(const QString &cell);
};
