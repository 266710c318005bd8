/*
 * Describes the open-claims grid of each claim line (TPP, Motor, Health) as one OpenClaimsTable
 * value: its columns, TAT bands, pill rule, part-of-case tabs, and a buildRows function that turns
 * that line's list in a loaded state into grid rows. rowsOf does the shared work. It fills each
 * row's numbers (TAT, tint, pill, progress) at once. The cell and search texts are left to one
 * RowTextSource that all rows share, which makes them from the record by index when first asked.
 * Tab flags are looked up by key through static tables of member pointers and read by flagOf.
 */
#include "presentation/widgets/grid/open_claims_table.h"

#include "core/utils/claim_dates.h"

#include <QHash>

// The category's default level is info, so the per-claim debug lines in rowsOf stay silent unless
// debug is switched on for it.
Q_LOGGING_CATEGORY(lcClaimRows, "velmo.claimrows", QtInfoMsg)

namespace {

// The text of the last cell of every row, for all three lines.
const QString viewDetails = QStringLiteral("View Details");

// Sort keys of the number columns: they read the row's own numbers, not the cell text, so that 10
// sorts after 9.
qint64 tatOf(const ClaimGridRow &row) { return row.tatDays; }
qint64 progressOf(const ClaimGridRow &row) { return row.progressValue; }

// Only a title and a key; every other GridColumn field keeps its default.
GridColumn textColumn(const QString &title, const QString &key) { return {title, key}; }
GridColumn tatColumn() { return {QStringLiteral("TAT"), QStringLiteral("tat"), SortKind::number, CellView::pill, tatOf}; }
GridColumn progressColumn()
{
    return {QStringLiteral("Progress"), QStringLiteral("progress"), SortKind::number, CellView::progress, progressOf};
}
GridColumn actionColumn()
{
    return {QStringLiteral("Actions"), QStringLiteral("actions"), SortKind::none, CellView::action};
}

// An empty text shows as "N/A"; any other text is kept as it is.
QString orNA(const QString &text) { return text.isEmpty() ? QStringLiteral("N/A") : text; }

// Maps a tab key to the record's bool member that tells whether that tab is done, so one key list
// serves any record type.
template <typename Record>
using Flags = QHash<QString, bool Record::*>;

template <typename Record>
const Flags<Record> &motorFamilyFlags()
{
    // A function-local static is built once, on first call, and C++ makes that first build
    // thread-safe. Rows may be built on a worker thread.
    static const Flags<Record> flags{
        {QStringLiteral("insured_tab"), &Record::insured_tab}, {QStringLiteral("driver_tab"), &Record::driver_tab},
        {QStringLiteral("garage_tab"), &Record::garage_tab},   {QStringLiteral("spot_tab"), &Record::spot_tab},
        {QStringLiteral("police_tab"), &Record::police_tab},   {QStringLiteral("hospital_tab"), &Record::hospital_tab},
    };
    return flags;
}

const Flags<MACTClaim> &tppFlags()
{
    // The lambda runs once: it copies the six motor keys and adds the two keys that only TPP has.
    static const Flags<MACTClaim> flags = [] {
        Flags<MACTClaim> all = motorFamilyFlags<MACTClaim>();
        all.insert(QStringLiteral("applicant_tab"), &MACTClaim::applicant_tab);
        all.insert(QStringLiteral("court_tab"), &MACTClaim::court_tab);
        return all;
    }();
    return flags;
}

const Flags<HealthClaim> &healthFlags()
{
    static const Flags<HealthClaim> flags{
        {QStringLiteral("insured_tab"), &HealthClaim::insured_tab},
        {QStringLiteral("hospital_tab"), &HealthClaim::hospital_tab},
        {QStringLiteral("pharmacy_tab"), &HealthClaim::pharmacy_tab},
        {QStringLiteral("pathology_tab"), &HealthClaim::pathology_tab},
        {QStringLiteral("radiology_tab"), &HealthClaim::radiology_tab},
        {QStringLiteral("other_consultation_tab"), &HealthClaim::other_consultation_tab},
        {QStringLiteral("occupation_tab"), &HealthClaim::occupation_tab},
    };
    return flags;
}

template <typename Record, typename Base>
bool flagOf(const Record &claim, const Flags<Base> &flags, const QString &name)
{
    // An unknown key gives nullptr, and so the flag reads false instead of failing.
    const auto member = flags.value(name, nullptr);
    // The claim is cast to the type the table's member pointers belong to, so a table made for one
    // record type can read another.
    return member && static_cast<const Base &>(claim).*member;
}

// What every line's row holds. `progressOf` reads the record's progress;
// `cellsOf` and `searchOf` make the texts when they are first needed.
template <typename Record, typename Progress, typename Cells, typename Search>
QList<ClaimGridRow> rowsOf(const QList<Record> &claims, const OpenClaimsTable &table, const QDate &today,
                           Progress progressOf, Cells cellsOf, Search searchOf)
{
    // One text source for the whole list; each row points at it, so the texts are made only for
    // rows that are actually asked for.
    auto texts = std::make_shared<RowTextSource>();
    // The list is shared, not copied: published lists never change.
    texts->cells = [claims, cellsOf](qsizetype source, qint64 tatDays) { return cellsOf(claims[source], tatDays); };
    texts->searchFields = [claims, searchOf](qsizetype source) { return searchOf(claims[source]); };
    // Called before the source is frozen behind the const pointer below.
    texts->compareRecordsOf(claims);
    // Rows get it as const, so no row can change what the others read.
    const std::shared_ptr<const RowTextSource> shared = texts;

    QList<ClaimGridRow> rows;
    rows.reserve(claims.size());
    for (qsizetype i = 0; i < claims.size(); ++i) {
        const Record &claim = claims[i];
        ClaimGridRow row;
        // The row's index into `claims`; the text lambdas above use it to find the row's record.
        row.source = i;
        row.claimNo = claim.claim_no;
        row.company = claim.company;
        row.caseType = claim.case_type;
        // Only the exact text "N/A" counts as no allocation. Such a row gets 0 TAT days, and that
        // value then drives its tint and pill.
        row.noAllocation = claim.allocation_date == QLatin1String("N/A");
        // The table's bands and pill both work from the same day count.
        row.tatDays = row.noAllocation ? 0 : ClaimDates::tatDays(claim.allocation_date, today);
        row.tint = ClaimGridRules::tint(table.bands, row.tatDays);
        row.pill = table.pill.color(row.tatDays);
        // The raw value is kept for sorting (progressOf reads it); the clamped copy below is the
        // one the progress cell draws.
        row.progressValue = progressOf(claim);
        row.progress = ClaimGridRules::clampProgress(row.progressValue);
        row.texts = shared;
        // The check skips building the string for every claim when debug output is off.
        if (lcClaimRows().isDebugEnabled())
            qCDebug(lcClaimRows).noquote() << "  " + claim.claim_no + ": " + claim.case_type;
        rows.append(std::move(row));
    }
    // One summary line per list, whatever the level check above decided for the per-claim lines.
    qCDebug(lcClaimRows).noquote() << QStringLiteral("📊 %1ClaimsDataSource - Created %2 rows").arg(table.name).arg(rows.size());
    return rows;
}

// Search fields are kept in lower case so that a search can match them without regard to case.
QStringList lower(std::initializer_list<QString> fields)
{
    QStringList list;
    // std::initializer_list's size is a size_t; the cast fits it to QList's signed size type.
    list.reserve(static_cast<qsizetype>(fields.size()));
    for (const QString &field : fields)
        list.append(field.toLower());
    return list;
}

// The label and key pairs shared by Motor and TPP; TPP appends its own two after these, so the
// shared six come first.
TabMap motorTabs()
{
    return {{QStringLiteral("Insured Tab"), QStringLiteral("insured_tab")},
            {QStringLiteral("Driver Tab"), QStringLiteral("driver_tab")},
            {QStringLiteral("Garage Tab"), QStringLiteral("garage_tab")},
            {QStringLiteral("Spot Tab"), QStringLiteral("spot_tab")},
            {QStringLiteral("Police Tab"), QStringLiteral("police_tab")},
            {QStringLiteral("Hospital Tab"), QStringLiteral("hospital_tab")}};
}

} // namespace

// "#1234" gives "1234". A cell without a leading "#" comes back unchanged, and only one "#" is
// taken off.
QString OpenClaimsTable::claimNumberOfAction(const QString &cell)
{
    return cell.startsWith(QLatin1Char('#')) ? cell.mid(1) : cell;
}

OpenClaimsTable OpenClaimsTable::tpp()
{
    OpenClaimsTable table;
    table.line = ClaimTypes::tpp;
    table.name = QStringLiteral("TPP");
    table.searchHint = QStringLiteral("Search claims here... search by claim no, company, case type, vehicle no, "
                                      "insured name, driver name, applicant name");
    table.bands = TATBands::of(ClaimTypes::tpp);
    // As the Health pill's comment reads these values, TPP's pill turns at 20 and 30 days.
    table.pill = {20, 30, QStringLiteral("N/A"), true};
    table.tabs = motorTabs();
    table.tabs.append({QStringLiteral("Applicant Tab"), QStringLiteral("applicant_tab")});
    table.tabs.append({QStringLiteral("Court Visit Tab"), QStringLiteral("court_tab")});
    // The cell list in buildRows has one entry per column, in the same order. A new column needs
    // its cell at the same place there.
    table.columns = {textColumn(QStringLiteral("Claim Number"), QStringLiteral("claim_no")),
                     textColumn(QStringLiteral("Company"), QStringLiteral("company")),
                     textColumn(QStringLiteral("MACT No."), QStringLiteral("mact_no")),
                     textColumn(QStringLiteral("Type"), QStringLiteral("type")),
                     textColumn(QStringLiteral("Court Location"), QStringLiteral("court_loc")),
                     // Sorted as text, as the amounts have always been.
                     textColumn(QStringLiteral("Claim Amount"), QStringLiteral("total_claim_amount")),
                     textColumn(QStringLiteral("Investigator"), QStringLiteral("investigator_name")),
                     textColumn(QStringLiteral("Part of Case"), QStringLiteral("part_of_case")),
                     tatColumn(),
                     progressColumn(),
                     actionColumn()};
    // The lambda copies `table` as it stands at this line. Anything set on the table after this
    // line, such as listSize below, is not in the copy the rows use.
    table.buildRows = [table](const ClaimsLoaded &state, const QDate &today) {
        const auto progress = [](const TPPClaim &claim) { return claim.case_progress; };
        const auto search = [](const TPPClaim &claim) {
            return lower({claim.claim_no, claim.company, claim.case_type, claim.iv_reg_no, claim.insured_name,
                          claim.driver_name, claim.applicant_name});
        };
        // Reads the copied table's tabs for the part-of-case text and its pill for the TAT text.
        const auto cells = [table](const TPPClaim &claim, qint64 tatDays) {
            // Holds `claim` by reference. It is only called inside partOfCase, while the claim is
            // still alive.
            const auto isDone = [&claim](const QString &flag) { return flagOf(claim, tppFlags(), flag); };
            // The "#" prefix is what claimNumberOfAction strips to get the claim number back.
            return QStringList{QLatin1Char('#') + claim.claim_no,
                               claim.company,
                               claim.mact_no,
                               claim.case_type,
                               claim.court_loc,
                               realText(claim.total_claim_amount),
                               ClaimGridRules::activeInvestigatorNames(claim.investigators),
                               ClaimGridRules::partOfCase(claim.investigators, table.tabs, isDone),
                               table.pill.text(tatDays),
                               ClaimGridRules::progressText(claim.case_progress),
                               viewDetails};
        };
        return rowsOf(state.tppClaims, table, today, progress, cells, search);
    };
    // The number of TPP claims in a loaded state, without building any rows.
    table.listSize = [](const ClaimsLoaded &state) { return state.tppClaims.size(); };
    return table;
}

OpenClaimsTable OpenClaimsTable::motor()
{
    OpenClaimsTable table;
    table.line = ClaimTypes::motor;
    table.name = QStringLiteral("Motor");
    table.searchHint = QStringLiteral("Search claims here... search by claim no, company, case type, vehicle no, "
                                      "insured name, driver name");
    table.bands = TATBands::of(ClaimTypes::motor);
    // Motor's pill turns at 5 and 7 days, read the same way as the Health pill.
    table.pill = {5, 7, QStringLiteral("N/A"), true};
    table.tabs = motorTabs();
    // Fourteen columns, matched one for one by the fourteen cells below.
    table.columns = {textColumn(QStringLiteral("Claim No."), QStringLiteral("claim_no")),
                     textColumn(QStringLiteral("Type"), QStringLiteral("case_type")),
                     textColumn(QStringLiteral("Company"), QStringLiteral("company")),
                     textColumn(QStringLiteral("Vehicle Type"), QStringLiteral("vehicle_type")),
                     textColumn(QStringLiteral("Insured Name"), QStringLiteral("insured_name")),
                     textColumn(QStringLiteral("Insured Contact"), QStringLiteral("insured_no")),
                     textColumn(QStringLiteral("Insured Location"), QStringLiteral("insured_loc")),
                     textColumn(QStringLiteral("Date of Loss"), QStringLiteral("date_of_loss")),
                     textColumn(QStringLiteral("Investigator"), QStringLiteral("investigator_name")),
                     textColumn(QStringLiteral("Part of Case"), QStringLiteral("part_of_case")),
                     textColumn(QStringLiteral("Garage"), QStringLiteral("garage_name")),
                     tatColumn(),
                     progressColumn(),
                     actionColumn()};
    table.buildRows = [table](const ClaimsLoaded &state, const QDate &today) {
        const auto progress = [](const MotorClaim &claim) { return claim.case_progress; };
        const auto search = [](const MotorClaim &claim) {
            return lower({claim.claim_no, claim.company, claim.case_type, claim.iv_reg_no, claim.driver_name,
                          claim.insured_name});
        };
        const auto cells = [table](const MotorClaim &claim, qint64 tatDays) {
            // Motor claims are read through the motor family's table for ODClaim. Only the six
            // motor tab keys resolve here, and any other key reads false.
            const auto isDone = [&claim](const QString &flag) {
                return flagOf(claim, motorFamilyFlags<ODClaim>(), flag);
            };
            // The type here shows "N/A" when it is empty. TPP shows the type as it is.
            return QStringList{QLatin1Char('#') + claim.claim_no,
                               orNA(claim.case_type),
                               claim.company,
                               claim.vehicle_type,
                               claim.insured_name,
                               QString::number(claim.insured_no),
                               claim.insured_loc,
                               claim.date_of_loss,
                               ClaimGridRules::activeInvestigatorNames(claim.investigators),
                               ClaimGridRules::partOfCase(claim.investigators, table.tabs, isDone),
                               claim.garage_name,
                               table.pill.text(tatDays),
                               ClaimGridRules::progressText(claim.case_progress),
                               viewDetails};
        };
        return rowsOf(state.motorClaims, table, today, progress, cells, search);
    };
    table.listSize = [](const ClaimsLoaded &state) { return state.motorClaims.size(); };
    return table;
}

OpenClaimsTable OpenClaimsTable::health()
{
    OpenClaimsTable table;
    table.line = ClaimTypes::health;
    table.name = QStringLiteral("Health");
    table.searchHint = QStringLiteral("Search claims here... search by claim no, company, case type");
    table.bands = TATBands::of(ClaimTypes::health);
    // The pill turns at 8 and 11 days, a day later than the bands and tint.
    table.pill = {8, 11, QStringLiteral("0 day"), false};
    table.tabs = {{QStringLiteral("Insured Tab"), QStringLiteral("insured_tab")},
                  {QStringLiteral("Hospital Tab"), QStringLiteral("hospital_tab")},
                  {QStringLiteral("Pharmacy Tab"), QStringLiteral("pharmacy_tab")},
                  {QStringLiteral("Pathology Tab"), QStringLiteral("pathology_tab")},
                  {QStringLiteral("Radiology Tab"), QStringLiteral("radiology_tab")},
                  {QStringLiteral("Other Consultation Tab"), QStringLiteral("other_consultation_tab")},
                  {QStringLiteral("Occupation Tab"), QStringLiteral("occupation_tab")}};
    // Twelve columns, matched one for one by the twelve cells below.
    table.columns = {textColumn(QStringLiteral("Claim No."), QStringLiteral("claim_no")),
                     textColumn(QStringLiteral("Company"), QStringLiteral("company")),
                     textColumn(QStringLiteral("Type"), QStringLiteral("case_type")),
                     textColumn(QStringLiteral("Insured Name"), QStringLiteral("insured_name")),
                     textColumn(QStringLiteral("Insured Contact"), QStringLiteral("insured_no")),
                     textColumn(QStringLiteral("Admission Date"), QStringLiteral("date_of_admission")),
                     textColumn(QStringLiteral("Discharge Date"), QStringLiteral("date_of_discharge")),
                     textColumn(QStringLiteral("Investigator"), QStringLiteral("investigator_name")),
                     textColumn(QStringLiteral("Part of Case"), QStringLiteral("partofcase")),
                     tatColumn(),
                     progressColumn(),
                     actionColumn()};
    table.buildRows = [table](const ClaimsLoaded &state, const QDate &today) {
        // A missing progress shows 0%.
        const auto progress = [](const HealthClaim &claim) { return claim.case_progress.value_or(0); };
        const auto search = [](const HealthClaim &claim) {
            return lower({claim.claim_no, claim.company, claim.case_type, claim.insured_name});
        };
        const auto cells = [table](const HealthClaim &claim, qint64 tatDays) {
            // Health has its own seven tab keys; none of the motor keys resolve here.
            const auto isDone = [&claim](const QString &flag) { return flagOf(claim, healthFlags(), flag); };
            return QStringList{QLatin1Char('#') + claim.claim_no,
                               claim.company,
                               orNA(claim.case_type),
                               claim.insured_name,
                               QString::number(claim.insured_no),
                               claim.date_of_admission,
                               claim.date_of_discharge,
                               ClaimGridRules::activeInvestigatorNames(claim.investigators),
                               ClaimGridRules::partOfCase(claim.investigators, table.tabs, isDone),
                               table.pill.text(tatDays),
                               ClaimGridRules::progressText(claim.case_progress.value_or(0)),
                               viewDetails};
        };
        return rowsOf(state.healthClaims, table, today, progress, cells, search);
    };
    table.listSize = [](const ClaimsLoaded &state) { return state.healthClaims.size(); };
    return table;
}

OpenClaimsTable OpenClaimsTable::of(ClaimTypes line)
{
    // TPP, and any value that matches no case, falls out of the switch and gets the TPP table.
    switch (line) {
    case ClaimTypes::motor: return motor();
    case ClaimTypes::health: return health();
    case ClaimTypes::tpp: break;
    }
    return tpp();
}

OpenClaimsTable OpenClaimsTable::forFlags(bool isMotor, bool isHealth)
{
    return isMotor ? motor() : isHealth ? health() : tpp();
}
