/*
 * Fetches the open health, OD and MACT claims as typed records. Each public getter hands a Line
 * (path, optional query, log texts) to fetchOpenClaims, which sends an authenticated GET and then
 * parses the body on a worker thread through readOffThread and parseOpenClaims. The parser never
 * lets an exception out; it packs any failure into ParsedClaims, and the coroutine rethrows it on
 * the awaiting thread after logging it once. A malformed element is logged and dropped, while an
 * answer with no list fails the whole fetch.
 */
#include "data/services/mongo_service.h"

#include "data/services/list_answer.h"

#include "core/exceptions/app_exception.h"
#include "core/exceptions/text_exception.h"
#include "core/utils/json.h"
#include "core/utils/logging.h"
#include "data/models/claim_list_reader.h"
#include "data/services/api_config.h"
#include "data/services/api_service.h"
#include "data/services/backend_answer.h"
#include "data/services/list_answer.h"
#include "data/services/read_off_thread.h"

#include <algorithm>
#include <exception>
#include <optional>

namespace {
// What sets the three fetches apart.
struct Line {
    QString path;
    std::optional<QueryItems> query;
    QString name;        // "getHealthForms"
    QString formsText;   // "Health forms"
    QString claimsText;  // "Health claims"
    // Only the health line sets this, and even then per-claim text is logged only when parsing
    // with logs and the lcClaims debug category is enabled.
    bool logEachClaim = false;
};

// Health sends no query, while the OD and MACT lines below add collection=claims to their
// requests.
Line healthLine()
{
    return {QStringLiteral("/api/fetch-open-health"), std::nullopt, QStringLiteral("getHealthForms"),
            QStringLiteral("Health forms"), QStringLiteral("Health claims"), true};
}

Line odLine()
{
    return {QStringLiteral("/api/fetch-open-od"), QueryItems{{QStringLiteral("collection"), QStringLiteral("claims")}},
            QStringLiteral("getOdForms"), QStringLiteral("OD forms"), QStringLiteral("OD claims"), false};
}

Line mactLine()
{
    return {QStringLiteral("/api/fetch-open-mact"), QueryItems{{QStringLiteral("collection"), QStringLiteral("claims")}},
            QStringLiteral("getMactForms"), QStringLiteral("MACT forms"), QStringLiteral("MACT claims"), false};
}

template <typename Record>
struct ParsedClaims {
    // Left empty whenever failure is set, so a partly read list never reaches the caller.
    QList<Record> records;
    // The error that made the whole answer unusable.
    std::exception_ptr failure;
};

QString shortened(const QString &text)
{
    // A 450-character claim text logs its first 300 characters followed by an ellipsis; text of
    // 300 characters or fewer passes unchanged.
    constexpr qsizetype kLimit = 300;
    return text.size() <= kLimit ? text : text.left(kLimit) + QStringLiteral("…");
}

// Runs on a worker thread: thousands of claims must not freeze the window.
// Accepts a bare list or {"success": true, "data": [...]}; anything else is
// a failure, never an empty list. The body is read once, straight into records.
template <typename Record>
ParsedClaims<Record> parseOpenClaims(HttpResponse response, Line line, bool withLogs)
{
    ParsedClaims<Record> parsed;
    try {
        // Stays empty unless per-claim logging is on, so the reader does no text work for each
        // element otherwise.
        ClaimListReader::ElementText elementText;
        if (withLogs && line.logEachClaim && lcClaims().isDebugEnabled()) {
            elementText = [](std::string_view text) {
                qCDebug(lcClaims).noquote()
                    << "🔄 Converting claim: "
                           + shortened(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
            };
        }
        // A status outside 2xx is a failure carrying the server's message.
        const ClaimListAnswer<Record> answer = ListAnswer::read<Record>(std::move(response), elementText);
        // NoList and WrappedNotList are failures rather than empty results; only Bare and Wrapped
        // fall through and keep their records.
        switch (answer.shape) {
        case ClaimListShape::NoList:
            throw ServerException(QStringLiteral("The server answered unexpectedly (no list of claims)"));
        case ClaimListShape::WrappedNotList:
            throw TextException::format(QStringLiteral("\"data\" of the %1 answer is not a list").arg(line.formsText));
        case ClaimListShape::Bare:
            if (withLogs)
                qCInfo(lcClaims).noquote()
                    << QStringLiteral("📋 Direct array response with %1 claims").arg(answer.elementCount);
            break;
        case ClaimListShape::Wrapped:
            if (withLogs)
                qCInfo(lcClaims).noquote()
                    << QStringLiteral("📋 Wrapped response with %1 claims").arg(answer.elementCount);
            break;
        }
        // Each skipped element is reported with its claim number and index, and the remaining
        // records are still returned.
        for (const auto &skipped : answer.skipped) {
            qCWarning(lcClaims).noquote() << QStringLiteral("⚠️ Skipped malformed claim %1 at index %2 of %3: %4")
                                                 .arg(skipped.claimNumber)
                                                 .arg(skipped.index)
                                                 .arg(line.formsText, skipped.reason);
        }
        parsed.records = std::move(answer.records);
    } catch (...) {
        // Any exception, including the ServerException and TextException thrown above, is stored
        // rather than thrown, so the coroutine decides where it surfaces.
        parsed.records.clear();
        parsed.failure = std::current_exception();
    }
    return parsed;
}

template <typename Record>
QCoro::Task<QList<Record>> fetchOpenClaims(Line line)
{
    try {
        qCInfo(lcClaims).noquote() << "📡 API Call: " + line.name;
        qCInfo(lcClaims).noquote() << "🔗 URL: " + MongoService::apiBaseUrl() + line.path;
        HttpResponse response = co_await ApiService::authenticatedGet(line.path, line.query, kClaimListCeiling);
        qCInfo(lcClaims).noquote() << "📶 Status: " + QString::number(response.statusCode);
        // Any answer but a list is a failure the caller must see: an empty
        // list would read as "no claims" and overwrite what the user had.
        ParsedClaims<Record> parsed = co_await readOffThread(&parseOpenClaims<Record>, std::move(response), line, true);
        // Rethrowing on this thread sends the parse failure into the catch below, which logs it
        // before passing it on.
        if (parsed.failure)
            std::rethrow_exception(parsed.failure);
        qCInfo(lcClaims).noquote() << QStringLiteral("✅ Successfully fetched %1 %2")
                                          .arg(parsed.records.size())
                                          .arg(line.claimsText);
        co_return std::move(parsed.records);
    } catch (const std::exception &e) {
        // An AppException is logged with its kind and message, and any other std::exception
        // through errorText; the bare rethrow keeps the original exception type for the caller.
        const auto *app = dynamic_cast<const AppException *>(&e);
        qCWarning(lcClaims).noquote() << "🔥 Exception in " + line.name + ": "
                + (app ? app->toString() + QStringLiteral(": ") + app->message() : errorText(e));
        throw;
    }
}
} // namespace

QString MongoService::apiBaseUrl() { return ApiConfig::baseUrl(); }

QCoro::Task<QList<HealthClaim>> MongoService::getHealthForms() const
{
    return fetchOpenClaims<HealthClaim>(healthLine());
}

QCoro::Task<QList<ODClaim>> MongoService::getOdForms() const { return fetchOpenClaims<ODClaim>(odLine()); }

QCoro::Task<QList<MACTClaim>> MongoService::getMactForms() const { return fetchOpenClaims<MACTClaim>(mactLine()); }
