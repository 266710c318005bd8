/*
 * Keeps one claim line's activity log. init() fetches once and starts a timer that refetches every
 * pollPeriod. Each fetch reads the rows off the GUI thread, finds the completed-document rows,
 * announces new ones as notifications, and publishes the rows together with those matching the
 * search query. A counter orders the fetches, so an older answer is not shown over a newer one.
 * Searches on big logs run one at a time on a worker and are tagged through m_searches, so stale
 * results are dropped. Notification passes for the same line are chained through futures, and the
 * newest announced time is saved per line in the preferences.
 */
#include "presentation/cubits/claim_logs/logs_bloc.h"

#include "core/exceptions/text_exception.h"
#include "core/utils/date_time_utils.h"
#include "core/utils/local_date_time.h"
#include "core/utils/logging.h"
#include "core/utils/stored_time.h"
#include "data/models/release_off_thread.h"
#include "data/services/api_service.h"
#include "data/services/auth_service.h"
#include "data/services/notification_service.h"
#include "data/services/read_off_thread.h"
#include "platform/clock.h"
#include "platform/preferences.h"

#include <QPromise>
#include <QScopeGuard>
#include <QTimer>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include <memory>
#include <utility>

namespace {
// This text is matched verbatim, spelling included, at the end of a completed-document message;
// the same text with its leading space is cut from the document name that is announced.
const QString kReceivedSuffix = QStringLiteral("status updated to Recieved");
// This is compared against the event-type cell's UTF-8 bytes, so no row needs a conversion to
// QString for the test.
constexpr QByteArrayView kDocumentCompleted("document_completed");

QCoro::Task<ActivityLog> fetchOf(ClaimTypes line)
{
    // Health also serves as the fallback: a value outside the listed cases reaches the return
    // after the switch.
    switch (line) {
    case ClaimTypes::tpp: return ApiService::fetchMACTLogs();
    case ClaimTypes::motor: return ApiService::fetchMotorLogs();
    case ClaimTypes::health: break;
    }
    return ApiService::fetchHealthLogs();
}

QString failureMessageOf(const ActivityLog &answer)
{
    // A blank or whitespace-only message is replaced by a generic one, so the panel does not show
    // an empty error.
    return answer.message.trimmed().isEmpty() ? QStringLiteral("Failed to load logs") : answer.message;
}

// What a fetch needs of its rows beyond the rows themselves.
struct Scanned {
    // These are the row indexes and times of the completed-document rows, found on the worker in
    // the same pass as the filter.
    LogsBloc::CompletedDocuments documents;
    // The rows the panel's query shows.
    LogRows filtered;
};

// Runs on a worker thread: a big book's log has hundreds of thousands of rows.
Scanned scanRows(LogRows rows, QString query)
{
    Scanned scanned;
    scanned.documents = LogsBloc::completedDocumentsOf(rows);
    scanned.filtered = LogsBloc::applySearch(rows, query);
    return scanned;
}

LogRows searchRows(LogRows rows, QString query) { return LogsBloc::applySearch(rows, query); }

void showNotification(const QString &claimNumber, const QString &documentName, const QString &time)
{
    // A failing notification is only logged, so one bad announcement does not end the pass over
    // the remaining documents.
    try {
        NotificationService::show(claimNumber,
                                  documentName + QStringLiteral(" Completed at ") + DateTimeUtils::toAmPm(time));
    } catch (const std::exception &e) {
        qCWarning(lcNotify).noquote() << "Notification error: " + errorText(e);
    }
}
} // namespace

// Each field takes the change when one is given and otherwise keeps its current value. An explicit
// empty QString therefore clears errorMessage, while leaving errorMessage out keeps it.
LogsState LogsState::copyWith(Changes changes) const
{
    LogsState next;
    next.loading = changes.loading.value_or(loading);
    next.hasError = changes.hasError.value_or(hasError);
    next.errorMessage = changes.errorMessage ? std::move(*changes.errorMessage) : errorMessage;
    next.logs = changes.logs ? std::move(*changes.logs) : logs;
    next.filteredLogs = changes.filteredLogs ? std::move(*changes.filteredLogs) : filteredLogs;
    next.searchQuery = changes.searchQuery ? std::move(*changes.searchQuery) : searchQuery;
    return next;
}

LogsBloc::LogsBloc(QObject *parent)
    : Cubit(LogsState{}, parent)
{
}

LogsBloc::~LogsBloc() { dispose(); }

void LogsBloc::publish(LogsState next)
{
    // After close() nothing is published, although fetches and searches already in flight still
    // run to their end.
    if (m_closed)
        return;
    emitState(std::move(next));
}

std::optional<ClaimTypes> LogsBloc::pollingLine() const
{
    // Gives the polled line, or none when no timer runs; init() uses this to ignore a second call.
    if (m_timer && m_timer->isActive())
        return m_timerLine;
    return std::nullopt;
}

void LogsBloc::init(ClaimTypes line)
{
    // A second init while polling does nothing, even for another line, and a closed bloc does not
    // start again.
    if (m_closed || pollingLine())
        return;
    startFetch(line);
    // The fetch runs at once, and the first timed refresh follows one pollPeriod later.
    startAutoRefresh(line);
}

void LogsBloc::startFetch(ClaimTypes line)
{
    // fetchLogs catches its own failures; nothing waits for it.
    QCoro::connect(fetchLogs(line), this, [] {});
}

void LogsBloc::startAutoRefresh(ClaimTypes line)
{
    // Any earlier timer is stopped first, so at most one timer starts fetches.
    dispose();
    m_timer = new QTimer(this);
    m_timerLine = line;
    m_timer->setInterval(Clock::interval(pollPeriod));
    connect(m_timer, &QTimer::timeout, this, [this, line] { startFetch(line); });
    m_timer->start();
}

void LogsBloc::dispose()
{
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
    }
    // The pointer is cleared at once, so pollingLine() reports no polling while the timer waits
    // for deletion.
    m_timer = nullptr;
}

void LogsBloc::close()
{
    dispose();
    m_closed = true;
}

QCoro::Task<> LogsBloc::fetchLogs(ClaimTypes line)
{
    if (m_closed)
        co_return;
    QPointer<LogsBloc> self(this);
    // Loading is shown and any earlier error is cleared before the request leaves; the rows
    // already shown stay.
    publish(state().copyWith({.loading = true, .hasError = false, .errorMessage = QString()}));
    // Answers are shown in the order their requests left: one that comes
    // after a later request's answer was shown is older than it.
    const quint64 order = ++m_fetchesLeft;
    // For example, fetches 1 and 2 leave and the answer to 2 is shown first, which sets
    // m_fetchShown to 2. When 1 answers, 1 < 2, so it is dropped.
    const auto overtaken = [this, order] { return order < m_fetchShown; };
    try {
        // Read into rows on a worker: no tree of the answer is kept.
        ActivityLog answer = co_await fetchOf(line);
        if (!self)
            co_return;
        if (answer.success) {
            LogRows rows = std::move(answer.rows);
            qCInfo(lcNotify).noquote() << toString(line) + QStringLiteral(" : Total logs Length ")
                                              + QString::number(rows.size());
            // The query is copied because m_query may change while the worker runs; the loop below
            // catches such a change.
            QString query = m_query;
            Scanned scanned = co_await readOffThread(&scanRows, rows, query);
            if (!self)
                co_return;
            // Notifications are announced before the rows are published, including for an answer
            // later found overtaken.
            co_await showDocumentCompletedNotifications(rows, std::move(scanned.documents), line);
            if (!self)
                co_return;
            // The query may have changed meanwhile: the newest is searched on a worker too.
            LogRows filtered = std::move(scanned.filtered);
            while (query != m_query) {
                query = m_query;
                LogRows matching = co_await readOffThread(&searchRows, rows, query);
                if (!self)
                    co_return;
                // A filter replaced by a newer query's result is also freed on a worker.
                releaseOffThread(std::exchange(filtered, std::move(matching)));
            }
            if (overtaken())
                co_return;
            m_fetchShown = order;
            // A search still running read the rows replaced here: its result
            // is dropped (its worker still ends before another starts).
            ++m_searches;
            // No waiting search is needed any more, because the filter published here already uses
            // the newest query.
            m_searchWanted = false;
            // The rows replaced may be the last copies of a big log: they are
            // freed on a worker, and the memory given back after.
            std::pair<LogRows, LogRows> replaced(state().logs, state().filteredLogs);
            // A good answer also ends an error shown by an overlapping fetch.
            publish(state().copyWith({.loading = false,
                                      .hasError = false,
                                      .errorMessage = QString(),
                                      .logs = std::move(rows),
                                      .filteredLogs = std::move(filtered),
                                      .searchQuery = query}));
            releaseOffThread(std::move(replaced));
        } else if (!overtaken()) {
            m_fetchShown = order;
            publish(state().copyWith({.loading = false, .hasError = true, .errorMessage = failureMessageOf(answer)}));
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        qCWarning(lcNotify).noquote() << "Activity log of " + toString(line) + " failed: " + errorText(e);
        if (overtaken())
            co_return;
        m_fetchShown = order;
        // The rows already shown are kept; only the loading flag, the error flag and the message
        // change.
        publish(state().copyWith({.loading = false, .hasError = true, .errorMessage = errorText(e)}));
    }
}

void LogsBloc::search(const QString &query)
{
    m_query = query;
    // An empty query, which shows everything, and any log below searchOffThreadFrom rows are
    // filtered at once on the GUI thread.
    if (query.isEmpty() || state().logs.size() < searchOffThreadFrom) {
        // A search still running is passed by this one.
        ++m_searches;
        m_searchWanted = false;
        publishFiltered(applySearch(state().logs, query), query);
        return;
    }
    // This flag stays set until a search for the newest query is published or is passed by a fetch
    // or by a search done at once.
    m_searchWanted = true;
    // One search at a time, also past one whose result is dropped: a
    // worker cannot be stopped, and its end starts the newest query's.
    if (!m_searchRunning)
        startSearch();
}

namespace {
std::function<void()> &searchGate()
{
    // The gate is empty unless a test sets one; each worker search calls it before filtering.
    static std::function<void()> gate;
    return gate;
}
} // namespace

void LogsBloc::setSearchGateForTesting(std::function<void()> gate) { searchGate() = std::move(gate); }

void LogsBloc::startSearch()
{
    m_searchRunning = true;
    // When done runs, this tag must still equal m_searches. Any increase by search(), by a fetch
    // or by a newer startSearch makes this search's result stale.
    const quint64 search = ++m_searches;
    const QString query = m_query;
    struct Input {
        LogRows rows;
        QString query;
    };
    // The gate is captured by value when the search starts, so a gate set later does not affect a
    // search already running.
    auto read = [gate = searchGate()](Input input) {
        if (gate)
            gate();
        return applySearch(input.rows, input.query);
    };
    auto done = [this, search, query](std::optional<LogRows> filtered, const QString &failure) {
        // The flag is cleared first on every outcome, so a search that ends stale can hand over to
        // the next one.
        m_searchRunning = false;
        if (search != m_searches) {
            // Passed by a newer search, or the rows it read were replaced.
            if (filtered)
                releaseOffThread(std::move(*filtered));
            if (m_searchWanted)
                startSearch();
            return;
        }
        m_searchWanted = false;
        // A failed search is only logged, and the filter shown before stays.
        if (!filtered) {
            qCWarning(lcNotify).noquote() << "Activity log search failed: " + failure;
            return;
        }
        // While a search runs, search() on a big log does not raise the tag, so a query typed
        // meanwhile is caught here and searched anew.
        if (query != m_query) {
            releaseOffThread(std::move(*filtered));
            m_searchWanted = true;
            startSearch();
            return;
        }
        publishFiltered(std::move(*filtered), query);
    };
    // Input holds the rows and the query by value, so the worker reads them even when the state is
    // replaced meanwhile.
    readOffThread(this, std::move(read), Input{state().logs, query}, std::move(done));
}

void LogsBloc::publishFiltered(LogRows filtered, QString query)
{
    // The rows shown before may be a big log's last copies.
    LogRows replaced = state().filteredLogs;
    publish(state().copyWith({.filteredLogs = std::move(filtered), .searchQuery = std::move(query)}));
    // A filter below searchOffThreadFrom rows is freed here on the GUI thread.
    if (replaced.size() >= searchOffThreadFrom)
        releaseOffThread(std::move(replaced));
}

LogRows LogsBloc::applySearch(const LogRows &rows, const QString &query)
{
    // An empty query returns all the rows, including rows with no cells.
    if (query.isEmpty())
        return rows;
    const QString needle = query.toLower();
    LogRows matching;
    for (const LogRow &row : rows) {
        // The match is a case-insensitive substring of the claim-number cell only; for example,
        // "ab12" matches "CLM-AB123". A row with no cells never matches.
        if (row.count() > 0 && row.text(LogRow::kClaimNumber).toLower().contains(needle))
            matching.append(row);
    }
    return matching;
}

std::optional<QDateTime> LogsBloc::parseLogDateTime(const QString &date, const QString &time)
{
    return LocalDateTime::fromParts(date, time);
}

std::optional<QDateTime> LogsBloc::getLastLoginTime()
{
    const auto user = AuthService::instance().user();
    if (!user)
        return std::nullopt;
    return parseLastLogin(user->last_login);
}

std::optional<QDateTime> LogsBloc::parseLastLogin(const std::optional<QString> &text)
{
    // A missing or empty last login sets no lower bound, so every completed document after the
    // watermark is announced.
    if (!text || text->isEmpty())
        return std::nullopt;
    const auto result = LocalDateTime::fromLastLogin(*text);
    if (!result)
        qCWarning(lcNotify).noquote() << "Last login parse error: unreadable date and time \"" + *text + "\"";
    return result;
}

QString LogsBloc::notificationKeyOf(ClaimTypes line)
{
    switch (line) {
    case ClaimTypes::motor: return QStringLiteral("motorlastnotificationtime");
    case ClaimTypes::tpp: return QStringLiteral("tpplastnotificationtime");
    case ClaimTypes::health: break;
    }
    return QStringLiteral("healthlastnotificationtime");
}

std::optional<QDateTime> LogsBloc::getLastNotificationTime(ClaimTypes line)
{
    const QString key = notificationKeyOf(line);
    // A missing key means no watermark: every completed document since the last login is
    // announced.
    const auto text = Preferences::instance().getString(key);
    if (!text)
        return std::nullopt;
    auto time = StoredTime::read(*text);
    // A damaged watermark must not stop the log for good: it counts as none
    // and is written afresh after the next announced document.
    if (!time)
        qCWarning(lcNotify).noquote() << "Unreadable " + key + " \"" + *text + "\"; treated as never notified";
    return time;
}

bool LogsBloc::saveLastNotificationTime(const QDateTime &time, ClaimTypes line)
{
    // A failed write is logged and reported to the caller; the watermark stored before stays.
    const bool written = Preferences::instance().setString(notificationKeyOf(line), StoredTime::write(time));
    if (!written)
        qCWarning(lcNotify).noquote() << "Could not save " + notificationKeyOf(line);
    return written;
}

LogsBloc::CompletedDocuments LogsBloc::completedDocumentsOf(const LogRows &rows)
{
    CompletedDocuments documents;
    // The index starts at -1 so that the increment at the top of the loop gives every row, skipped
    // or not, its position in rows.
    qsizetype index = -1;
    for (const LogRow &row : rows) {
        ++index;
        // A row with fewer than four cells is logged and skipped before its event type is read.
        if (row.count() < 4) {
            qCWarning(lcNotify).nospace() << "Activity-log row " << index << " has too few elements; skipped";
            continue;
        }
        // A cell that is no text never reads as the event's name.
        if (row.utf8(LogRow::kEventType) != kDocumentCompleted)
            continue;
        // The message cell is checked only on completed-document rows, so a four-cell row of
        // another event is skipped without a warning.
        if (row.count() < 5) {
            qCWarning(lcNotify).nospace() << "Completed-document row " << index << " has no message; skipped";
            continue;
        }
        const QString message = row.text(LogRow::kMessage);
        if (!message.endsWith(kReceivedSuffix))
            continue;
        const QString date = row.text(LogRow::kDate);
        const QString time = row.text(LogRow::kTime);
        const auto entryTime = parseLogDateTime(date, time);
        if (!entryTime) {
            qCWarning(lcNotify).noquote().nospace()
                << "Completed-document row " << index << " has an unreadable date or time \"" << date << "\" \""
                << time << "\"; skipped";
            continue;
        }
        // Only the row index and the time in milliseconds are kept, so the announcing pass needs
        // no date parsing.
        documents.append({index, entryTime->toMSecsSinceEpoch()});
    }
    return documents;
}

QCoro::Task<> LogsBloc::showDocumentCompletedNotifications(LogRows rows, CompletedDocuments documents, ClaimTypes line)
{
    QPointer<LogsBloc> self(this);
    // Passes for the same line run one after another: each stores its promise's future and waits
    // for the future stored before it. The scope guard finishes the promise whenever the coroutine
    // exits, so the next pass is released.
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> previous = m_notificationPasses[line];
    m_notificationPasses[line] = done->future();
    const auto finish = qScopeGuard([done] { done->finish(); });
    if (!previous.isFinished())
        co_await previous;
    if (!self)
        co_return;

    // Compared as moments since the epoch: tens of thousands of documents
    // cost the GUI thread no time conversions.
    const auto lastLogin = getLastLoginTime();
    const auto lastNotified = getLastNotificationTime(line);
    const std::optional<qint64> loginMs = lastLogin ? std::optional(lastLogin->toMSecsSinceEpoch()) : std::nullopt;
    const std::optional<qint64> notifiedMs =
        lastNotified ? std::optional(lastNotified->toMSecsSinceEpoch()) : std::nullopt;
    std::optional<QDateTime> newest = lastNotified;
    std::optional<qint64> newestMs = notifiedMs;
    bool shown = false;

    for (const CompletedDocument &document : std::as_const(documents)) {
        // Documents from before the last sign-in are skipped, and so is any document at or before
        // the watermark. For example, with the watermark at 10:00, a document at 10:00 is skipped
        // and one at 10:01 is announced.
        if (loginMs && document.entryMs < *loginMs)
            continue;
        if (notifiedMs && document.entryMs <= *notifiedMs)
            continue;

        const LogRow &row = rows.at(document.row);
        QString documentName = row.text(LogRow::kMessage);
        // The suffix is removed together with its leading space, so "Policy copy status updated to
        // Recieved" becomes "Policy copy".
        documentName.remove(QLatin1Char(' ') + kReceivedSuffix);
        showNotification(row.text(LogRow::kClaimNumber), documentName.trimmed(), row.text(LogRow::kTime));
        // The watermark moves to the latest announced time, whatever order the documents come in.
        if (!newestMs || *newestMs < document.entryMs) {
            newest = QDateTime::fromMSecsSinceEpoch(document.entryMs);
            newestMs = document.entryMs;
        }
        shown = true;

        // The pass waits between announcements, and the bloc may be destroyed during the wait.
        co_await QCoro::sleepFor(Clock::interval(notificationSpacing));
        if (!self)
            break; // the application root went away: announce no more, keep what was announced
    }
    // The watermark is saved only when something was announced, so a pass that showed nothing
    // leaves the stored value as it was.
    if (shown && newest)
        saveLastNotificationTime(*newest, line);
}
