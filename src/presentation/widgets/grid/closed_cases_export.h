#pragma once

#include "data/documents/xlsx_workbook.h"
#include "data/models/claim_rows.h"
#include "data/models/health_claim.h"
#include "data/models/mact_claim.h"
#include "data/models/od_claim.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <utility>

#include <QWidget>

// The spreadsheet of the claims a closed-cases screen shows, saved in the
// Downloads folder and opened with the desktop's default application.
namespace closed_cases_export {

// Tab key ("driver tab") -> the claim's completion flag, in the line's order.
using TabFlags = QList<std::pair<QString, bool>>;

// "Name (Tab Label: Completed)" per non-empty investigator row; with
// `onlyActive`, only rows whose fifth cell reads "active" in any case.
QStringList buildInvestigators(const ClaimRows &investigators, const TabFlags &tabs, bool onlyActive = false);
// The keys whose flag is set, in order.
QStringList buildParts(const TabFlags &tabs);
// "Tab (Document - remark)" per row whose status reads "recieved" in any
// case; the remark is what follows its last "-". Missing cells read empty.
QStringList buildDocs(const ClaimRows &documents);

// The column titles of a line's word ("health", "motor", "tpp").
QStringList titles(const QString &type);
// type_closed_cases_N_dd-MM-yyyy_HH-mm-ss.xlsx
QString fileName(const QString &type, qsizetype count, const QDateTime &now);

// The workbook of the claims, in list order; built at once, on the caller's
// thread.
XlsxWorkbook workbook(const QList<HealthClaim> &claims, const QString &type);
XlsxWorkbook workbook(const QList<MotorClaim> &claims, const QString &type);
XlsxWorkbook workbook(const QList<TPPClaim> &claims, const QString &type);

// Builds the workbook and writes it on a worker into the Downloads folder,
// shows "Excel saved: " + path in green while `context` is shown, and asks
// the desktop to open the file (a failure there is only logged). Gives the
// path; throws a TextException when the file cannot be written (no file is
// left).
QCoro::Task<QString> save(std::function<XlsxWorkbook()> build, qsizetype count, QPointer<QWidget> context,
                          QString type);

// The list is taken before this returns (a shared copy of records that are
// never changed), so later changes of the screen's list do not reach the
// file; the rows are built on the worker.
template <typename Record>
QCoro::Task<QString> generateAndDownloadExcel(const QList<Record> &claims, QWidget *context, const QString &type)
{
    std::function<XlsxWorkbook()> build = [claims, type] { return workbook(claims, type); };
    return save(std::move(build), claims.size(), QPointer<QWidget>(context), type);
}

} // namespace closed_cases_export
