#pragma once

#include "core/utils/json.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class DesktopNotifier;
class QTimer;

// Watches the backend for appointments created on the open claims of the
// three lines and raises one desktop toast per new appointment. It checks
// once when polling starts and then every 1800 s. Per line, the creation time
// of the newest appointment already announced (the watermark) is kept in the
// preferences store, so nothing is announced twice across runs.
class RealTimeAppointmentNotificationService : public QObject {
    Q_OBJECT

public:
    static constexpr const char *kMotorKey = "motorAppointmentLastNotificationTime";
    static constexpr const char *kTppKey = "tppAppointmenlastnotificationtime";
    static constexpr const char *kHealthKey = "healthAppointmenlastnotificationtime";

    // The one instance of the process (owned by the application object).
    static RealTimeAppointmentNotificationService &instance();
    // Drops the instance, so the next instance() starts afresh (tests).
    static void resetInstanceForTesting();

    // Takes the shared desktop notifier and loads the watermarks. Never fails;
    // a failure leaves it uninitialised and the next call tries again.
    QCoro::Task<> initialize();
    // Starts the checks: one now, then one per period. A second call changes nothing.
    QCoro::Task<> startPolling();
    // Stops the timer and saves the watermarks; a running check finishes.
    void stopPolling();
    // At sign-out: stops, drops the notifier and the claim numbers. A check in
    // flight stops before its next request and announces nothing more.
    void dispose();

    // One check of all three lines. A check that finds another still running
    // is skipped, so no appointment is announced twice. Never fails.
    QCoro::Task<> checkAll();

    // The signed-in user's last login as a local time, or nothing.
    std::optional<QDateTime> getLastLoginTime() const;
    // "dd/MM/yyyy HH:mm" (day/month/year, a blank, hour:minute) as local time.
    static std::optional<QDateTime> parseLastLogin(const std::optional<QString> &text);
    // An appointment's "created_at", "DD/MM/YYYY_HH:MM", as local time.
    static std::optional<QDateTime> parseTimestamp(const QString &text);

    bool isInitialized() const { return m_initialized; }
    bool isPolling() const { return m_polling; }
    // The watermark of "motor", "tpp" or "health".
    QDateTime lastSeen(const QString &line) const { return m_lastSeen.value(line); }

    // Set by each home screen: called once after a check of that line in
    // which at least one of its claims announced an appointment.
    std::function<void()> onNewMotorAppointment;
    std::function<void()> onNewTppAppointment;
    std::function<void()> onNewHealthAppointment;
    // The claim numbers each home screen watches; replaced, never edited.
    QStringList motorClaimIds;
    QStringList tppClaimIds;
    QStringList healthClaimIds;

private:
    explicit RealTimeAppointmentNotificationService(QObject *parent);

    void loadLastSeenTimes();
    bool saveLastSeenTimes();

    std::shared_ptr<DesktopNotifier> m_notifier;
    QTimer *m_timer = nullptr;
    QHash<QString, QDateTime> m_lastSeen;
    bool m_initialized = false;
    bool m_polling = false;
    // Appointments announced above a line's watermark that a held watermark
    // would offer again (key: line, claim and the appointment's text).
    QHash<QString, QDateTime> m_announced;
    // Bumped by dispose: a check of an earlier generation stops.
    quint64 m_generation = 0;
    std::optional<quint64> m_runningCycle;

    friend struct AppointmentCheck;
};
