#pragma once

#include "data/documents/xlsx_workbook.h"
#include "presentation/widgets/grid/investigator_claims_data_source.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

// The spreadsheet of the rows a team claim grid shows, saved in the
// Downloads folder and opened with the desktop's default application. Its
// columns and cell rules are its own, not the closed-cases export's.
namespace investigator_claims_export {

// Whole calendar days from the allocation day ("dd/MM/yyyy") to `today`,
// negative when it lies ahead; 0 (and a debug line) for a text that is no
// date.
qint64 calculateTatDays(const QString &allocationDate, const QDate &today);
// The done parts of the line `claimOf` names, in Title Case, joined by
// ", "; "None" when no part is done. Throws a TextException for a raw map.
QString buildPartsDone(const InvestigatorClaim &claim, const QString &claimOf);
// "Name (Tab: Completed|Pending)" per active investigator row, joined by
// ", "; "None" when there is none. Throws a TextException for a raw map.
QString buildInvestigatorsWithStatus(const InvestigatorClaim &claim, const QString &claimOf);

// teams_<title in lower case, "_" for blanks>_N_dd-MM-yyyy_HH-mm-ss.xlsx
QString fileName(const QString &title, qsizetype count, const QDateTime &now);
// The nine columns of the rows, in the given order, as of `today`; throws a
// TextException when a row's claim is a raw map.
XlsxWorkbook workbook(const QList<investigator_claims::ClaimRow> &rows, const QDate &today);

// Builds and writes the workbook on a worker, then shows the green top
// notice "Excel downloaded successfully" and asks the desktop to open the
// file. Never throws: any failure is the red notice "Download failed: " +
// its text, and no file is left. Gives the path written, or empty.
QCoro::Task<QString> generateAndDownloadExcel(QList<investigator_claims::ClaimRow> rows, QString title);

} // namespace investigator_claims_export
