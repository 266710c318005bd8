/*
 * Builds closed-case spreadsheets for the motor, health and tpp lines and saves them. workbook
 * picks the column and tab tables for the type, and build fills one row per claim from claim
 * fields plus three composed cells: investigators, finished parts and received documents. Tab
 * flags are read once per claim and shared by the investigators and parts cells. save names the
 * file from the type, the count and the current time, builds and writes it into the downloads
 * folder, then reports the path and tries to open the file.
 */
#include "presentation/widgets/grid/closed_cases_export.h"

#include "core/exceptions/text_exception.h"
#include "core/utils/logging.h"
#include "platform/clock.h"
#include "platform/file_opener.h"
#include "platform/folders.h"
#include "presentation/overlay/message_bar.h"

#include <QWidget>


#include <span>

namespace closed_cases_export {
namespace {

// Cells that are not claim fields.
const QString investigatorsCell = QStringLiteral("#investigators");
const QString partsCell = QStringLiteral("#parts");
const QString documentsCell = QStringLiteral("#documents");

// Pairs a header title with either a claim field key or one of the three marker keys above.
struct Column {
    QString title;
    QString key;
};

// Any type other than "motor" or "health", including unknown text, gets the tpp columns; each
// table is built once, on first use.
const QList<Column> &columnsOf(const QString &type)
{
    static const QList<Column> motor{
        {QStringLiteral("Claim Number"), QStringLiteral("claim_no")},
        {QStringLiteral("Company Name"), QStringLiteral("company")},
        {QStringLiteral("Case Type"), QStringLiteral("case_type")},
        {QStringLiteral("Claim Type"), QStringLiteral("claim_type")},
        {QStringLiteral("Vehicle Type"), QStringLiteral("vehicle_type")},
        {QStringLiteral("Insured Location"), QStringLiteral("insured_loc")},
        {QStringLiteral("Allocation Date"), QStringLiteral("allocation_date")},
        {QStringLiteral("Case Close Date"), QStringLiteral("case_close_date")},
        {QStringLiteral("Case Close Status"), QStringLiteral("case_result")},
        {QStringLiteral("Investigators Assigned (Status)"), investigatorsCell},
        {QStringLiteral("Parts of Case Done"), partsCell},
        {QStringLiteral("Documents Submitted"), documentsCell},
    };
    static const QList<Column> health{
        {QStringLiteral("Claim Number"), QStringLiteral("claim_no")},
        {QStringLiteral("Company Name"), QStringLiteral("company")},
        {QStringLiteral("Case Type"), QStringLiteral("case_type")},
        {QStringLiteral("Claim Type"), QStringLiteral("claim_type")},
        {QStringLiteral("Insured Location"), QStringLiteral("insured_loc")},
        {QStringLiteral("Allocation Date"), QStringLiteral("allocation_date")},
        {QStringLiteral("Case Close Date"), QStringLiteral("case_close_date")},
        {QStringLiteral("Case Close Status"), QStringLiteral("case_result")},
        {QStringLiteral("Investigators Assigned (Status)"), investigatorsCell},
        {QStringLiteral("Parts of Case Done"), partsCell},
        {QStringLiteral("Documents Submitted"), documentsCell},
    };
    static const QList<Column> tpp{
        {QStringLiteral("Claim Number"), QStringLiteral("claim_no")},
        {QStringLiteral("Company Name"), QStringLiteral("company")},
        {QStringLiteral("Case Type"), QStringLiteral("case_type")},
        {QStringLiteral("Court Location"), QStringLiteral("court_loc")},
        {QStringLiteral("Insured Location"), QStringLiteral("insured_loc")},
        {QStringLiteral("Allocation Date"), QStringLiteral("allocation_date")},
        {QStringLiteral("Case Close Date"), QStringLiteral("case_close_date")},
        {QStringLiteral("Case Close Status"), QStringLiteral("case_result")},
        {QStringLiteral("Investigators Assigned (Status)"), investigatorsCell},
        {QStringLiteral("Parts of Case Done"), partsCell},
        {QStringLiteral("Documents Submitted"), documentsCell},
    };
    if (type == QLatin1String("motor"))
        return motor;
    if (type == QLatin1String("health"))
        return health;
    return tpp;
}

// Tab key -> flag field, per word.
using TabKeys = QList<std::pair<QString, QString>>;

const TabKeys &tabKeysOf(const QString &type)
{
    static const TabKeys motor{
        {QStringLiteral("insured tab"), QStringLiteral("insured_tab")},
        {QStringLiteral("driver tab"), QStringLiteral("driver_tab")},
        {QStringLiteral("garage tab"), QStringLiteral("garage_tab")},
        {QStringLiteral("spot tab"), QStringLiteral("spot_tab")},
        {QStringLiteral("police tab"), QStringLiteral("police_tab")},
        {QStringLiteral("hospital tab"), QStringLiteral("hospital_tab")},
    };
    // The tpp tabs are the six motor tabs followed by applicant and court visit, eight in all and
    // in that order, which is also the order in the parts cell.
    static const TabKeys tpp = [] {
        TabKeys keys = motor;
        keys.append({QStringLiteral("applicant tab"), QStringLiteral("applicant_tab")});
        keys.append({QStringLiteral("court visit tab"), QStringLiteral("court_tab")});
        return keys;
    }();
    // The health tabs have no driver, garage, spot or police tab, so those flags are never read
    // for health claims.
    static const TabKeys health{
        {QStringLiteral("insured tab"), QStringLiteral("insured_tab")},
        {QStringLiteral("hospital tab"), QStringLiteral("hospital_tab")},
        {QStringLiteral("pharmacy tab"), QStringLiteral("pharmacy_tab")},
        {QStringLiteral("pathology tab"), QStringLiteral("pathology_tab")},
        {QStringLiteral("radiology tab"), QStringLiteral("radiology_tab")},
        {QStringLiteral("other consultation tab"), QStringLiteral("other_consultation_tab")},
        {QStringLiteral("occupation tab"), QStringLiteral("occupation_tab")},
    };
    if (type == QLatin1String("motor"))
        return motor;
    if (type == QLatin1String("health"))
        return health;
    return tpp;
}

// An absent or null value gives an empty cell, and a string gives its text without quotes. Any
// other value is its JSON dump, so 5 becomes "5" and true becomes "true".
QString textOf(const std::optional<Json> &value)
{
    if (!value || value->is_null())
        return {};
    if (value->is_string())
        return QString::fromStdString(value->get<std::string>());
    return QString::fromStdString(value->dump());
}

// Only health rows limit the investigators cell to active assignments; the type, not the record
// class, picks the tables.
template <typename Record>
XlsxWorkbook build(const QList<Record> &claims, const QString &type)
{
    const QList<Column> &columns = columnsOf(type);
    const TabKeys &tabKeys = tabKeysOf(type);
    const bool onlyActive = type == QLatin1String("health");
    XlsxWorkbook book;
    QStringList titles;
    for (const Column &column : columns)
        titles.append(column.title);
    book.setTitles(titles);
    book.reserve(claims.size());
    for (const Record &claim : claims) {
        TabFlags tabs;
        tabs.reserve(tabKeys.size());
        for (const auto &[key, field] : tabKeys) {
            const std::optional<Json> flag = claim.fieldValue(field);
            // Only a JSON boolean true marks a tab done; "true" as text or 1 counts as pending.
            tabs.append({key, flag && flag->is_boolean() && flag->template get<bool>()});
        }
        QStringList cells;
        cells.reserve(columns.size());
        for (const Column &column : columns) {
            // The marker keys are checked before any field lookup, so they are never read as claim
            // fields.
            if (column.key == investigatorsCell)
                cells.append(buildInvestigators(claim.investigators, tabs, onlyActive).join(QStringLiteral(", ")));
            else if (column.key == partsCell)
                cells.append(buildParts(tabs).join(QStringLiteral(", ")));
            else if (column.key == documentsCell)
                cells.append(buildDocs(claim.documents_status).join(QStringLiteral(", ")));
            else
                cells.append(textOf(claim.fieldValue(column.key)));
        }
        book.appendRow(std::move(cells));
    }
    return book;
}

} // namespace

// Reads cell 0 as the name, cell 1 as the tab and cell 4 as the status, and skips rows with no
// cells. The tab is compared lower-cased with the tab keys, and a tab not in the table shows
// Pending. For example, a tab "Driver Tab" with driver_tab true gives "name (Driver Tab:
// Completed)".
QStringList buildInvestigators(const ClaimRows &investigators, const TabFlags &tabs, bool onlyActive)
{
    QStringList texts;
    for (const ClaimRow &row : investigators) {
        const int cells = RowCells::count(row);
        if (cells == 0)
            continue;
        const QString name = RowCells::text(row, 0);
        const QString tab = RowCells::text(row, 1);
        const QString status = RowCells::text(row, 4).toLower();
        if (onlyActive && status != QLatin1String("active"))
            continue;
        const QString key = tab.toLower();
        bool done = false;
        for (const auto &[tabKey, flag] : tabs) {
            if (tabKey == key) {
                done = flag;
                break;
            }
        }
        texts.append(name + QStringLiteral(" (") + tab + QStringLiteral(": ")
                     + (done ? QStringLiteral("Completed") : QStringLiteral("Pending")) + QLatin1Char(')'));
    }
    return texts;
}

// Lists the done tabs in table order, for example "insured tab, garage tab".
QStringList buildParts(const TabFlags &tabs)
{
    QStringList parts;
    for (const auto &[key, flag] : tabs) {
        if (flag)
            parts.append(key);
    }
    return parts;
}

// Keeps only rows whose third cell, lower-cased, equals the status text compared below. The remark
// is cut after its last dash, so "checked - ok" gives "ok", and a remark with no dash is kept
// whole; the result reads "tab (document - remark)".
QStringList buildDocs(const ClaimRows &documents)
{
    QStringList texts;
    for (const ClaimRow &row : documents) {
        if (RowCells::count(row) == 0 || RowCells::text(row, 2).toLower() != QLatin1String("recieved"))
            continue;
        const QString document = RowCells::text(row, 0).trimmed();
        const QString tab = RowCells::text(row, 1).trimmed();
        QString remark = RowCells::text(row, 8).trimmed();
        const qsizetype dash = remark.lastIndexOf(QLatin1Char('-'));
        if (dash >= 0)
            remark = remark.mid(dash + 1).trimmed();
        texts.append(tab + QStringLiteral(" (") + document + QStringLiteral(" - ") + remark + QLatin1Char(')'));
    }
    return texts;
}

// Gives the same headers build writes, for callers that need them without building a workbook.
QStringList titles(const QString &type)
{
    QStringList list;
    for (const Column &column : columnsOf(type))
        list.append(column.title);
    return list;
}

// Day, month and time parts are padded to two digits and the year is not. For example, type
// "motor", 12 claims, day 5, month 3 at 09:07:03 gives
// motor_closed_cases_12_05-03-<year>_09-07-03.xlsx.
QString fileName(const QString &type, qsizetype count, const QDateTime &now)
{
    const QDate day = now.date();
    const QTime time = now.time();
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return type + QStringLiteral("_closed_cases_") + QString::number(count) + QLatin1Char('_') + two(day.day())
        + QLatin1Char('-') + two(day.month()) + QLatin1Char('-') + QString::number(day.year()) + QLatin1Char('_')
        + two(time.hour()) + QLatin1Char('-') + two(time.minute()) + QLatin1Char('-') + two(time.second())
        + QStringLiteral(".xlsx");
}

// The three overloads share one template; the class of record decides which fieldValue and lists
// are read.
XlsxWorkbook workbook(const QList<HealthClaim> &claims, const QString &type) { return build(claims, type); }
XlsxWorkbook workbook(const QList<MotorClaim> &claims, const QString &type) { return build(claims, type); }
XlsxWorkbook workbook(const QList<TPPClaim> &claims, const QString &type) { return build(claims, type); }

// The builder callable is handed on to buildAndSave, so the workbook is built inside that call
// rather than here.
QCoro::Task<QString> save(std::function<XlsxWorkbook()> build, qsizetype count, QPointer<QWidget> context,
                          QString type)
{
    const QString name = fileName(type, count, Clock::now());
    const QString folder = Folders::instance().downloads();
    const QString path = co_await XlsxWorkbook::buildAndSave(std::move(build), folder, name);
    qCInfo(lcFiles).noquote() << "Excel saved:" << path;
    // context is null if the widget was destroyed during the await, and then no message bar is
    // shown.
    if (context && context->isVisible())
        MessageBar::show(context, QStringLiteral("Excel saved: ") + path, MessageKind::success);
    // A failure to open the file is only logged; the path is still returned.
    if (!FileOpener::instance().open(path))
        qCWarning(lcFiles).noquote() << "Could not open" << path;
    co_return path;
}

} // namespace closed_cases_export
