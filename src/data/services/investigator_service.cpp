/*
 * Reads investigators and their claims from the backend and derives an investigator's statistics.
 * Large list answers are parsed on a worker through readOffThread. readClaims and
 * readInvestigators catch everything into an exception_ptr, which the awaiting coroutine rethrows,
 * so a parse failure becomes the task's exception. fetchClaims serves both the open and the closed
 * list, which differ only by their ClaimsFetch table of path and log lines.
 * calculateInvestigatorStats awaits the open claims, the closed claims and the full investigator
 * list in turn, and averages turnaround days computed by tatDays.
 */
#include "data/services/investigator_service.h"

#include "core/exceptions/app_exception.h"
#include "core/exceptions/text_exception.h"
#include "core/utils/claim_dates.h"
#include "core/utils/logging.h"
#include "data/services/api_config.h"
#include "data/services/api_service.h"
#include "data/services/auth_service.h"
#include "platform/http_sender.h"
#include "data/services/backend_answer.h"
#include "data/services/list_answer.h"
#include "data/services/read_off_thread.h"
#include "platform/clock.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

namespace {

// The investigator names of a backend answer: a list of records, or an
// object whose "data" is that list. Blank names are dropped; the rest sorted
// by their lower-case forms.
QStringList investigatorNames(HttpResponse response)
{
    // Only 200 counts here; any other status throws with its number. fetchAllInvestigators instead
    // judges the same path through BackendAnswer::ofRead.
    if (response.statusCode != 200)
        throw TextException::withMessage(QStringLiteral("Failed to fetch investigators: %1").arg(response.statusCode));
    const Json body = parseJson(response.body);
    const Json *records = nullptr;
    if (body.is_array())
        records = &body;
    else if (body.is_object() && body.contains("data") && body["data"].is_array())
        records = &body["data"];
    if (!records)
        throw TextException::withMessage(QStringLiteral("Invalid response format"));

    QStringList names;
    // Non-object records are skipped with a warning; records without "Investigators" are skipped
    // silently.
    for (const Json &record : *records) {
        if (!record.is_object()) {
            qCWarning(lcClaims) << "Skipped an investigator record that is not an object";
            continue;
        }
        const Json *value = JsonRead::find(record, "Investigators");
        if (!value)
            continue;
        const QString name = jsonValueText(*value).trimmed();
        if (!name.isEmpty())
            names.append(name);
    }
    // Compares lower-case forms, so "bob" and "Bob" tie and keep the answer's order, while "alice"
    // comes before "Bob". Duplicates are kept.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
    return names;
}

void log(const QString &line) { qCInfo(lcClaims).noquote() << line; }
void warn(const QString &line) { qCWarning(lcClaims).noquote() << line; }

// The JSON type name ("array", "object" and so on), used in log and warning texts.
QString kindOf(const Json &value) { return QString::fromUtf8(value.type_name()); }

// Gives "(a, b)" for an object with keys a and b; used to log rows of unknown format.
QString keyList(const Json &map)
{
    QStringList keys;
    for (auto it = map.begin(); it != map.end(); ++it)
        keys << toQString(it.key());
    return QLatin1Char('(') + keys.join(QStringLiteral(", ")) + QLatin1Char(')');
}


// Holds the path and log lines of one claim list; countLine and endLine carry a %1 for a count.
struct ClaimsFetch {
    const char *startLine;
    const char *path;
    const char *failureLine;
    const char *countLine;
    const char *rowLine;
    const char *mactLine;
    const char *odLine;
    const char *healthLine;
    const char *otherLine;
    const char *endLine;
    const char *exceptionLine;
};

const ClaimsFetch kOpen{"📡 Fetching open claims for investigator: ",
                        "/api/fetch-all-open-claims-by-investigator",
                        "❌ Failed to fetch claims: ",
                        "✅ Received %1 total claims",
                        "🔍 InvestigatorService: Processing claim: ",
                        "🔍 InvestigatorService: Processing MACT claim - ",
                        "🔍 InvestigatorService: Processing OD claim - ",
                        "🔍 InvestigatorService: Processing Health claim - ",
                        "🔍 InvestigatorService: Unknown claim format - ",
                        "🔍 InvestigatorService: Processed %1 claims",
                        "🔥 Exception: "};

const ClaimsFetch kClosed{"📡 Fetching closed claims for investigator: ",
                          "/api/fetch-all-closed-claims-by-investigator",
                          "❌ Failed to fetch closed claims: ",
                          "✅ Received %1 closed claims",
                          "🔍 InvestigatorService: Processing closed claim: ",
                          "🔍 InvestigatorService: Processing closed MACT claim - ",
                          "🔍 InvestigatorService: Processing closed OD claim - ",
                          "🔍 InvestigatorService: Processing closed Health claim - ",
                          "🔍 InvestigatorService: Unknown closed claim format - ",
                          "🔍 InvestigatorService: Processed %1 closed claims",
                          "🔥 Exception while fetching closed claims: "};

// An investigator's claims as a worker thread read them.
struct ReadClaims {
    // When `failure` is set, `claims` is empty.
    QList<InvestigatorClaim> claims;
    std::exception_ptr failure;
};

// The rows of a list answer: a bare array, or (where `underData`) an array
// under "data"; {"success": true} alone is an empty list. Any other shape is
// a failure with the server's message, never an empty list.
const Json &rowsOf(const Json &decoded, bool underData)
{
    // Static, so a reference to it outlives the call.
    static const Json none = Json::array();
    if (decoded.is_array())
        return decoded;
    if (decoded.is_object() && underData) {
        const auto data = decoded.find("data");
        if (data != decoded.end() && data->is_array())
            return *data;
        const Json *success = JsonRead::find(decoded, "success");
        if (data == decoded.end() && success && *success == Json(true))
            return none;
    }
    const QString said = BackendAnswer::messageOf(decoded);
    throw ServerException(said.isEmpty() ? QStringLiteral("The server answered unexpectedly (no list)") : said);
}

// Runs on a worker thread: an investigator may hold thousands of claims,
// read straight from the reply's bytes, each row by its line's rules.
ReadClaims readClaims(HttpResponse response, ClaimsFetch fetch)
{
    ReadClaims read;
    try {
        using record_fields::InvestigatorReading;
        // Each element is read by InvestigatorReading; the rows that cannot be read are kept in
        // answer.skipped with their index and reason.
        ClaimListAnswer<InvestigatorListEntry> answer
            = ListAnswer::read<InvestigatorListEntry, InvestigatorReading>(std::move(response));
        ListAnswer::requireListUnderData(answer, QStringLiteral("The server answered unexpectedly (no list)"));
        log(QString::fromUtf8(fetch.countLine).arg(answer.elementCount));
        // The rows in list order: the skipped ones by their index, the others in turn.
        qsizetype nextSkip = 0;
        qsizetype nextRecord = 0;
        for (qsizetype i = 0; i < answer.elementCount; ++i) {
            const auto *skipped = nextSkip < answer.skipped.size() && answer.skipped[nextSkip].index == i
                                      ? &answer.skipped[nextSkip++]
                                      : nullptr;
            // `notAnObject` holds the element's kind name when the row was not an object at all.
            const char *kind = skipped && skipped->notAnObject ? skipped->notAnObject : "object";
            qCDebug(lcClaims).noquote() << QString::fromUtf8(fetch.rowLine) + QString::fromUtf8(kind);
            // One malformed row is skipped; the investigator's other claims still show.
            if (skipped && skipped->notAnObject) {
                warn(QStringLiteral("⚠️ Skipped row %1: expected a claim object, got %2").arg(i).arg(QString::fromUtf8(kind)));
                continue;
            }
            if (skipped) {
                warn(QStringLiteral("⚠️ Skipped row %1 (claim %2): %3").arg(i).arg(skipped->claimNumber, skipped->reason));
                continue;
            }
            InvestigatorListEntry &entry = answer.records[nextRecord++];
            // Alternatives 0, 1 and 2 are logged as MACT, OD and Health; any other holds the raw
            // Json, whose keys are logged.
            switch (entry.claim.index()) {
            case 0: qCDebug(lcClaims).noquote() << QString::fromUtf8(fetch.mactLine) + entry.claimNumber; break;
            case 1: qCDebug(lcClaims).noquote() << QString::fromUtf8(fetch.odLine) + entry.claimNumber; break;
            case 2: qCDebug(lcClaims).noquote() << QString::fromUtf8(fetch.healthLine) + entry.claimNumber; break;
            default: qCDebug(lcClaims).noquote() << QString::fromUtf8(fetch.otherLine) + keyList(std::get<Json>(entry.claim)); break;
            }
            read.claims.append(std::move(entry.claim));
        }
    } catch (...) {
        read.claims.clear();
        read.failure = std::current_exception();
    }
    return read;
}

QString describe(const std::exception &error)
{
    // An AppException is described by its kind and its message; any other error by errorText.
    if (const auto *app = dynamic_cast<const AppException *>(&error))
        return app->toString() + QStringLiteral(": ") + app->message();
    return errorText(error);
}

QCoro::Task<QList<InvestigatorClaim>> fetchClaims(ClaimsFetch fetch, QString name)
{
    try {
        log(QString::fromUtf8(fetch.startLine) + name);
        const QueryItems query{{QStringLiteral("investigator_name"), name}};
        HttpResponse response = co_await ApiService::authenticatedGet(QString::fromUtf8(fetch.path), query,
                                                                        kClaimListCeiling);
        // The response moves to the worker; `fetch` is copied by value and points only at the
        // static tables above.
        ReadClaims read = co_await readOffThread(&readClaims, std::move(response), fetch);
        if (read.failure)
            std::rethrow_exception(read.failure);
        log(QString::fromUtf8(fetch.endLine).arg(read.claims.size()));
        co_return std::move(read.claims);
    } catch (const std::exception &e) {
        // Logged, then rethrown, so the caller still sees the failure.
        warn(QString::fromUtf8(fetch.exceptionLine) + describe(e));
        throw;
    }
}

struct ReadInvestigators {
    QList<Json> investigators;
    std::exception_ptr failure;
};

ReadInvestigators readInvestigators(HttpResponse response)
{
    ReadInvestigators read;
    try {
        // Gives the decoded body of an accepted read; any failure lands in the catch below.
        const Json decoded = BackendAnswer::ofRead(response);
        log(QStringLiteral("📡 Response type: ") + kindOf(decoded));
        // With underData false only a bare array is accepted.
        const Json &rows = rowsOf(decoded, false);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].is_object())
                read.investigators.append(rows[i]);
            else
                warn(QStringLiteral("⚠️ Skipped investigator %1: expected an object, got %2").arg(i).arg(kindOf(rows[i])));
        }
    } catch (...) {
        read.investigators.clear();
        read.failure = std::current_exception();
    }
    return read;
}

struct TatDates {
    QString allocation;
    QString close;
};

// The raw Json alternative, a claim of unknown format, has no dates; every other alternative
// supplies allocation_date and case_close_date.
std::optional<TatDates> tatDatesOf(const InvestigatorClaim &claim)
{
    return std::visit(
        [](const auto &value) -> std::optional<TatDates> {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, Json>)
                return std::nullopt;
            else
                return TatDates{value.allocation_date, value.case_close_date};
        },
        claim);
}

} // namespace

Json InvestigatorStats::toMap() const
{
    Json map = Json::object();
    map["openCases"] = openCases;
    map["closedCases"] = closedCases;
    map["averageTAT"] = averageTAT;
    map["location"] = toUtf8(location);
    return map;
}

// Initialised once, on the first call, and shared by every caller after it.
InvestigatorService &InvestigatorService::instance()
{
    static InvestigatorService service;
    return service;
}

// A non-object row is kept as the raw Json alternative; an object is read by InvestigatorReading.
InvestigatorClaim InvestigatorService::classify(const Json &row)
{
    if (!row.is_object())
        return row;
    return record_fields::InvestigatorReading::fromMap(row).claim;
}

// An empty allocation date gives none, and an empty close date counts up to `today`.
std::optional<qint64> InvestigatorService::tatDays(const QString &allocationDate, const QString &closeDate,
                                                   const QDate &today)
{
    if (allocationDate.isEmpty())
        return std::nullopt;
    bool unreadable = false;
    const auto start = ClaimDates::read(allocationDate, &unreadable);
    std::optional<QDate> end;
    if (closeDate.isEmpty()) {
        end = today;
    } else {
        // Set by ClaimDates::read when the text cannot be any date. Only when it stays unset is
        // the ISO close stamp tried as a second reading.
        bool noSuchClose = false;
        end = ClaimDates::read(closeDate, &noSuchClose);
        unreadable = unreadable || noSuchClose;
        // Closings made by this client carry an ISO time stamp.
        if (!end && !noSuchClose)
            end = ClaimDates::readCloseDate(closeDate);
    }
    // Warns when either date cannot be read, but still returns a value if both dates came out.
    if (unreadable)
        warn(QStringLiteral("⚠️ Error parsing TAT dates: no such date in \"%1\" / \"%2\"").arg(allocationDate, closeDate));
    if (!start || !end)
        return std::nullopt;
    // The absolute value makes the order irrelevant: a close date 10 days before allocation still
    // gives 10.
    return std::llabs(ClaimDates::daysBetween(*start, *end));
}

// Same path as fetchAllInvestigators, but keeps only the sorted names and requires status 200.
QCoro::Task<QStringList> InvestigatorService::fetchInvestigatorNames()
{
    const QString url = ApiConfig::baseUrl() + QStringLiteral("/api/fetch-all-investigators");
    const HttpHeaders headers = co_await AuthService::getAuthHeaders();
    HttpRequest request = HttpRequest::get(url, headers);
    HttpResponse response = co_await HttpSender::send(std::move(request));
    // Read on a worker, as the other lists are.
    co_return co_await readOffThread(&investigatorNames, std::move(response));
}

QCoro::Task<QList<Json>> InvestigatorService::fetchAllInvestigators()
{
    try {
        log(QStringLiteral("📡 Fetching all investigators..."));
        // Returns the whole records, judged by BackendAnswer::ofRead rather than by a plain status
        // check.
        HttpResponse response = co_await ApiService::authenticatedGet(QStringLiteral("/api/fetch-all-investigators"));
        log(QStringLiteral("📡 Raw API response: ") + response.bodyExcerpt());
        ReadInvestigators read = co_await readOffThread(&readInvestigators, std::move(response));
        if (read.failure)
            std::rethrow_exception(read.failure);
        log(QStringLiteral("✅ Successfully fetched %1 investigators").arg(read.investigators.size()));
        log(QStringLiteral("📡 First investigator: ")
            + (read.investigators.isEmpty() ? QStringLiteral("No investigators")
                                            : dumpJsonText(read.investigators.first())));
        co_return std::move(read.investigators);
    } catch (const std::exception &e) {
        warn(QStringLiteral("🔥 Exception: ") + describe(e));
        throw;
    }
}

QCoro::Task<QList<InvestigatorClaim>> InvestigatorService::fetchClaimsByInvestigator(QString investigatorName)
{
    return fetchClaims(kOpen, std::move(investigatorName));
}

QCoro::Task<QList<InvestigatorClaim>> InvestigatorService::fetchClosedClaimsByInvestigator(QString investigatorName)
{
    return fetchClaims(kClosed, std::move(investigatorName));
}

QCoro::Task<InvestigatorStats> InvestigatorService::calculateInvestigatorStats(QString investigatorName)
{
    try {
        // Awaited one after another; any failure, here or in the investigator list below, aborts
        // the whole calculation and is rethrown at the end.
        const QList<InvestigatorClaim> open = co_await fetchClaimsByInvestigator(investigatorName);
        const QList<InvestigatorClaim> closed = co_await fetchClosedClaimsByInvestigator(investigatorName);
        InvestigatorStats stats;
        stats.openCases = static_cast<int>(open.size());
        stats.closedCases = static_cast<int>(closed.size());

        const QDate today = Clock::today();
        qint64 total = 0;
        qint64 count = 0;
        // Open and closed claims both count, with open ones measured up to today.
        for (const QList<InvestigatorClaim> *list : {&open, &closed}) {
            for (const InvestigatorClaim &claim : *list) {
                const auto dates = tatDatesOf(claim);
                if (!dates) {
                    warn(QStringLiteral("⚠️ Error parsing TAT dates: a claim of unknown format has no dates"));
                    continue;
                }
                // Claims whose dates give no value add to neither total nor count, so they do not
                // pull the average down.
                if (const auto days = tatDays(dates->allocation, dates->close, today)) {
                    total += *days;
                    ++count;
                }
            }
        }
        // Integer division truncates: 25 days over 2 claims gives 12. With no datable claim the
        // average is 0.
        stats.averageTAT = count > 0 ? static_cast<int>(total / count) : 0;

        const QList<Json> investigators = co_await fetchAllInvestigators();
        // Names are matched trimmed and case-insensitively.
        const QString wanted = investigatorName.trimmed().toLower();
        for (const Json &record : investigators) {
            const Json *name = JsonRead::find(record, "Investigators");
            if (!name || jsonValueText(*name).trimmed().toLower() != wanted)
                continue;
            if (const Json *area = JsonRead::find(record, "Area of Operation")) {
                // A malformed area costs the location only, never the counts.
                if (area->is_string())
                    stats.location = toQString(area->get_ref<const std::string &>());
                else
                    warn(QStringLiteral("⚠️ \"Area of Operation\" of %1 is not text: %2").arg(investigatorName, kindOf(*area)));
            }
            // Stops at the first matching record, even one without "Area of Operation".
            break;
        }
        log(QStringLiteral("✅ Calculated stats: ") + dumpJsonText(stats.toMap()));
        co_return stats;
    } catch (const std::exception &e) {
        // Zeros would read as an investigator without cases.
        warn(QStringLiteral("🔥 Error calculating stats: ") + describe(e));
        throw;
    }
}
