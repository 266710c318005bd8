/*
 * Writes the rows a team grid shows to an xlsx file. workbook makes one sheet line per ClaimRow,
 * using calculateTatDays plus two builders. The builders read the record's completion flags
 * through Readable, which readableOf refuses to make for a raw map by throwing. They pick the tab
 * table by the row's claimOf text. generateAndDownloadExcel names the file and hands the build to
 * XlsxWorkbook::buildAndSave. On success it shows a notice and opens the file; any std::exception
 * is caught and turned into a failure notice.
 */
#include "presentation/widgets/grid/investigator_claims_export.h"

#include "core/exceptions/text_exception.h"
#include "core/utils/claim_dates.h"
#include "core/utils/logging.h"
#include "platform/clock.h"
#include "platform/file_opener.h"
#include "platform/folders.h"
#include "platform/top_notice.h"
#include "presentation/theme/app_theme.h"
#include "presentation/widgets/grid/open_claims_table.h"

#include <functional>

#include <chrono>
#include <utility>

namespace investigator_claims_export {
namespace {

constexpr std::chrono::seconds kNoticeDuration{3};

// Lower-case tab label -> the record's completion flag: the grid's tab
// tables without the insured tab, which is never listed as done here.
using CompletionTable = QList<std::pair<QString, QString>>;

CompletionTable completionOf(ClaimTypes line)
{
    CompletionTable table;
    // Labels are lower-cased so lookups can ignore case, and tab order is kept. "Insured Tab" is
    // left out, so it never counts as a done part.
    for (const auto &[label, flag] : investigator_claims::tabsOf(line)) {
        if (label != QLatin1String("Insured Tab"))
            table.append({label.toLower(), flag});
    }
    return table;
}

const CompletionTable &completionTable(const QString &claimOf)
{
    static const CompletionTable motor = completionOf(ClaimTypes::motor);
    static const CompletionTable mact = completionOf(ClaimTypes::tpp);
    static const CompletionTable health = completionOf(ClaimTypes::health);
    static const CompletionTable none;
    // Matching is case-insensitive, so "MOTOR" finds the motor table, and "mact" maps to the tpp
    // line. Any other text gives the empty table: every part reads "None" and every investigator
    // "Pending".
    const QString line = claimOf.toLower();
    if (line == QLatin1String("motor"))
        return motor;
    if (line == QLatin1String("mact"))
        return mact;
    if (line == QLatin1String("health"))
        return health;
    return none;
}

// What the export reads of a record; a raw map has neither.
struct Readable {
    // Both members refer into the claim passed to readableOf, so a Readable must not outlive that
    // claim.
    std::function<bool(const QString &flag)> flag;
    const ClaimRows *investigators = nullptr;
};

Readable readableOf(const InvestigatorClaim &claim)
{
    return std::visit(
        [](const auto &value) -> Readable {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, Json>) {
                const auto number = value.find("claim_no");
                // The number comes from claim_no when present, so the message names which claim
                // could not be read.
                const QString claimNo = number != value.end() ? jsonValueText(*number) : QStringLiteral("without a number");
                throw TextException(QStringLiteral("Claim ") + claimNo
                                    + QStringLiteral(" has an unknown format: its parts and investigators cannot be read"));
            } else {
                const auto flag = [&value](const QString &name) {
                    const std::optional<Json> set = value.fieldValue(name);
                    return set && set->is_boolean() && set->template get<bool>();
                };
                return Readable{flag, &value.investigators};
            }
        },
        claim);
}

// A label missing from the table, such as the insured tab, is reported as not done.
bool isDone(const Readable &record, const CompletionTable &table, const QString &lowerLabel)
{
    for (const auto &[label, flag] : table) {
        if (label == lowerLabel)
            return record.flag(flag);
    }
    return false;
}

QString titleCase(const QString &text)
{
    // Splits on single spaces and keeps empty pieces, so spacing survives. Only each word's first
    // letter changes: "claimant tab" becomes "Claimant Tab".
    QStringList words = text.split(QLatin1Char(' '));
    for (QString &word : words) {
        if (!word.isEmpty())
            word[0] = word[0].toUpper();
    }
    return words.join(QLatin1Char(' '));
}

QString noneWhenEmpty(const QStringList &entries)
{
    return entries.isEmpty() ? QStringLiteral("None") : entries.join(QStringLiteral(", "));
}

} // namespace

qint64 calculateTatDays(const QString &allocationDate, const QDate &today)
{
    const std::optional<QDate> day = ClaimDates::read(allocationDate);
    // An unreadable date gives a TAT of 0 days in the sheet rather than failing the export.
    if (!day) {
        qCDebug(lcClaimRows).noquote() << "Date parse error: \"" + allocationDate + "\" is no dd/MM/yyyy date";
        return 0;
    }
    return ClaimDates::daysBetween(*day, today);
}

QString buildPartsDone(const InvestigatorClaim &claim, const QString &claimOf)
{
    const Readable record = readableOf(claim);
    QStringList parts;
    for (const auto &[label, flag] : completionTable(claimOf)) {
        if (record.flag(flag))
            parts.append(titleCase(label));
    }
    return noneWhenEmpty(parts);
}

QString buildInvestigatorsWithStatus(const InvestigatorClaim &claim, const QString &claimOf)
{
    const Readable record = readableOf(claim);
    const CompletionTable &table = completionTable(claimOf);
    QStringList entries;
    for (const Json &row : *record.investigators) {
        // Rows with fewer than five cells, or whose fifth cell is not "active" in any case, are
        // skipped. Cell 0 is the name and cell 1 the tab: {"Name","Claimant Tab",…,"Active"} with
        // its flag set gives "Name (Claimant Tab: Completed)".
        if (RowCells::count(row) < 5 || RowCells::text(row, 4).toLower() != QLatin1String("active"))
            continue;
        const QString tab = RowCells::text(row, 1);
        entries.append(RowCells::text(row, 0) + QStringLiteral(" (") + tab + QStringLiteral(": ")
                       + (isDone(record, table, tab.toLower()) ? QStringLiteral("Completed") : QStringLiteral("Pending"))
                       + QLatin1Char(')'));
    }
    return noneWhenEmpty(entries);
}

QString fileName(const QString &title, qsizetype count, const QDateTime &now)
{
    // Only spaces are replaced. For example, "Open Claims" with 12 rows gives
    // "teams_open_claims_12_" plus the time stamp and ".xlsx".
    return QStringLiteral("teams_") + title.toLower().replace(QLatin1Char(' '), QLatin1Char('_')) + QLatin1Char('_')
        + QString::number(count) + QLatin1Char('_') + now.toString(QStringLiteral("dd-MM-yyyy_HH-mm-ss"))
        + QStringLiteral(".xlsx");
}

XlsxWorkbook workbook(const QList<investigator_claims::ClaimRow> &rows, const QDate &today)
{
    XlsxWorkbook book;
    book.setBoldTitles(false);
    book.setTitles({QStringLiteral("Claim No"), QStringLiteral("Company"), QStringLiteral("Type"),
                    QStringLiteral("Allocation Date"), QStringLiteral("TAT"), QStringLiteral("Parts of Case Done"),
                    QStringLiteral("Investigators Assigned (Status)"), QStringLiteral("Status"),
                    QStringLiteral("Case Of")});
    // Room for every row is made up front, since each row yields exactly one sheet line.
    book.reserve(rows.size());
    for (const investigator_claims::ClaimRow &row : rows) {
        book.appendRow({row.claimNo, row.company, row.caseType, row.allocationDate,
                        QString::number(calculateTatDays(row.allocationDate, today)) + QStringLiteral(" Days"),
                        buildPartsDone(row.claim, row.claimOf), buildInvestigatorsWithStatus(row.claim, row.claimOf),
                        row.status, row.claimOf});
    }
    return book;
}

QCoro::Task<QString> generateAndDownloadExcel(QList<investigator_claims::ClaimRow> rows, QString title)
{
    try {
        // The time is read once, so the file name and every TAT share the same "today".
        const QDateTime now = Clock::now();
        const QString name = fileName(title, rows.size(), now);
        const QString folder = Folders::instance().downloads();
        const QDate today = now.date();
        // The rows move into the lambda; the coroutine's by-value parameters already own them, so
        // the caller's list need not outlive the await. An exception thrown by workbook surfaces
        // at the co_await below and lands in the catch.
        auto build = [rows = std::move(rows), today] { return workbook(rows, today); };
        const QString path = co_await XlsxWorkbook::buildAndSave(std::move(build), folder, name);
        qCInfo(lcFiles).noquote() << "Excel saved:" << path;
        TopNotice::show(QStringLiteral("Excel downloaded successfully"), AppColors::success(), kNoticeDuration);
        // A failure to open is only logged; the saved path is still returned.
        if (!FileOpener::instance().open(path))
            qCWarning(lcFiles).noquote() << "Could not open" << path;
        co_return path;
    } catch (const std::exception &e) {
        const QString text = errorText(e);
        qCWarning(lcFiles).noquote() << "Team export failed: " + text;
        TopNotice::show(QStringLiteral("Download failed: ") + text, AppColors::error(), kNoticeDuration);
    }
    // Reached only after a caught failure: the empty path tells the caller nothing was written.
    co_return QString();
}

} // namespace investigator_claims_export
