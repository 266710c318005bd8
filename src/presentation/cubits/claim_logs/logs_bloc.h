#pragma once

#include "core/enums/claim_types.h"
#include "data/models/activity_log.h"
#include "presentation/cubits/cubit.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>

class QTimer;

// What the activity-log panel shows. Every published state counts as a
// change: it has no value equality.
struct LogsState {
    bool loading = false;
    bool hasError = false;
    QString errorMessage;
    LogRows logs;
    LogRows filteredLogs;
    QString searchQuery;

    // The fields to change; the others are copied.
    struct Changes {
        std::optional<bool> loading = std::nullopt;
        std::optional<bool> hasError = std::nullopt;
        std::optional<QString> errorMessage = std::nullopt;
        std::optional<LogRows> logs = std::nullopt;
        std::optional<LogRows> filteredLogs = std::nullopt;
        std::optional<QString> searchQuery = std::nullopt;
    };
    LogsState copyWith(Changes changes) const;
};

// Polls the activity log of one line of business every 180 s, filters it by
// claim number for the side panel and raises a desktop toast for each
// document received since the user's last sign-in and since the last such
// toast. The watermark of each line survives restarts in the preferences store.
class LogsBloc : public Cubit<LogsState, StateEquality::PublishAll> {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds pollPeriod{180};
    static constexpr std::chrono::milliseconds notificationSpacing{500};
    // From this many rows a query is searched on a worker: a big book's log
    // of 200,000 rows takes longer than a frame to search.
    static constexpr qsizetype searchOffThreadFrom = 2000;

    explicit LogsBloc(QObject *parent = nullptr);
    ~LogsBloc() override;

    // Starts polling `line` (a fetch now, then one per period) unless a poll
    // already runs, for whatever line: the running poll keeps its line.
    void init(ClaimTypes line);
    // Fetches the line's log, raises the toasts of new completed documents,
    // then publishes the rows. Never fails: a failure is published.
    QCoro::Task<> fetchLogs(ClaimTypes line);
    // Publishes the rows of `logs` whose claim number contains the query:
    // at once for a small log or an empty query, else once a worker has
    // searched them. The newest query wins: a result for an older one, or
    // for rows replaced meanwhile, is never published.
    void search(const QString &query);
    // Stops polling (sign-out); the next init starts again.
    void dispose();
    // Stops polling for good; nothing is published afterwards.
    void close();

    bool isClosed() const { return m_closed; }
    // The line being polled, while a poll runs.
    std::optional<ClaimTypes> pollingLine() const;

    // The signed-in user's last sign-in, or nothing.
    static std::optional<QDateTime> getLastLoginTime();
    // "dd/MM/yyyy HH:mm" (further pieces ignored), or the ISO form a user
    // record without a last login carries, as a local time; nothing for an
    // empty or unreadable text (which is logged).
    static std::optional<QDateTime> parseLastLogin(const std::optional<QString> &text);

    static QString notificationKeyOf(ClaimTypes line);
    // The entry time of the line's newest announced document; nothing when
    // none was stored or the stored text cannot be read (logged).
    static std::optional<QDateTime> getLastNotificationTime(ClaimTypes line);
    static bool saveLastNotificationTime(const QDateTime &time, ClaimTypes line);

    // A received document a toast may announce: its row, and the moment of
    // its entry since the epoch. Plain numbers, so that tens of thousands of
    // them cost the GUI thread nothing to compare or to free.
    struct CompletedDocument {
        qsizetype row = 0;
        qint64 entryMs = 0;
    };
    using CompletedDocuments = QList<CompletedDocument>;
    // The received documents of `rows` in row order. Rows that cannot say
    // (too few elements, no message, an unreadable date or time) are logged
    // and left out. A big book's log has tens of thousands: it runs on a
    // worker, so only the comparisons with the watermarks are left to the
    // GUI thread.
    static CompletedDocuments completedDocumentsOf(const LogRows &rows);
    // The toasts of one fetch. Passes of one line run one after the other, so
    // the second reads what the first saved and a document is announced once.
    QCoro::Task<> showDocumentCompletedNotifications(LogRows rows, CompletedDocuments documents, ClaimTypes line);

    // With an empty query the rows themselves; otherwise the non-empty rows
    // whose claim number contains the query, ignoring case.
    static LogRows applySearch(const LogRows &rows, const QString &query);
    // The local date-time of "dd/MM/yyyy" and "HH:mm"; nothing when a part is
    // missing, not a number, or the date or time does not exist.
    static std::optional<QDateTime> parseLogDateTime(const QString &date, const QString &time);
    // Runs on the worker before each search of a big log, so a test can
    // hold one there.
    static void setSearchGateForTesting(std::function<void()> gate);

private:
    void publish(LogsState next);
    // Publishes the rows that match, with the query, and frees the rows
    // they replace on a worker.
    void publishFiltered(LogRows filtered, QString query);
    void startAutoRefresh(ClaimTypes line);
    void startFetch(ClaimTypes line);
    // Searches the rows for the newest query on a worker.
    void startSearch();

    QPointer<QTimer> m_timer;
    ClaimTypes m_timerLine = ClaimTypes::motor;
    bool m_closed = false;
    // The newest query, which the published one follows.
    QString m_query;
    // Counts searches and the rows that replace what they searched: a
    // result whose count is no longer the latest is dropped.
    quint64 m_searches = 0;
    // A worker is searching (also one whose result is dropped).
    bool m_searchRunning = false;
    // The newest query waits for a worker's result.
    bool m_searchWanted = false;
    // How many fetches left, and which of them was shown last.
    quint64 m_fetchesLeft = 0;
    quint64 m_fetchShown = 0;
    // The running (or last) notification pass of each line.
    std::map<ClaimTypes, QFuture<void>> m_notificationPasses;
};
