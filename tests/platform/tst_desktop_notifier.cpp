/*
 * Tests the desktop notifier. The shared instance can be swapped for a recorder and reset to a
 * FreedesktopNotifier, a FreedesktopNotifier sends each toast as a Notify call over D-Bus, and
 * without a notification service it only logs. initTestCase starts a private dbus-daemon and
 * points DBUS_SESSION_BUS_ADDRESS at it before any test opens the session bus, and cleanupTestCase
 * stops that daemon. When the session bus cannot connect, the D-Bus test skips.
 */
#include "platform/desktop_notifier.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QVariantMap>

// Stands in for the desktop's notification daemon on a private session bus.
class FakeNotificationDaemon : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // One Notify call as received; only the fields the tests check are kept.
    struct Call {
        QString appName;
        QString summary;
        QString body;
        QVariantMap hints;
    };
    QList<Call> calls;

public Q_SLOTS:
    // Exported with ExportAllSlots, so this name and argument list form the D-Bus method the
    // notifier reaches. The returned id is the call count, so the first call gets 1.
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout)
    {
        Q_UNUSED(replacesId);
        Q_UNUSED(appIcon);
        Q_UNUSED(actions);
        Q_UNUSED(expireTimeout);
        calls.append({appName, summary, body, hints});
        return uint(calls.size());
    }
};

class TestDesktopNotifier : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void recordingNotifierIsTheSharedInstance();
    void notifiesOverDBus();
    void withoutAnyServiceItOnlyLogs();

private:
    QProcess m_bus;
};

void TestDesktopNotifier::initTestCase()
{
    // A private bus, so the test never reaches the developer's real desktop.
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        return;
    // --print-address=1 writes the bus address to standard output, where it is read below;
    // --nofork keeps the daemon as this child process, so terminate reaches it.
    m_bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    // If the daemon does not start or print within five seconds, DBUS_SESSION_BUS_ADDRESS is left
    // as it was.
    if (!m_bus.waitForStarted(5000) || !m_bus.waitForReadyRead(5000))
        return;
    // Only the first line is read, which is the address, with its newline trimmed.
    const QByteArray address = m_bus.readLine().trimmed();
    // Must be set before QDBusConnection::sessionBus() is first called, which happens only in the
    // later test functions.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
}

void TestDesktopNotifier::cleanupTestCase()
{
    // Nothing to stop when no daemon was started or it has already exited.
    if (m_bus.state() != QProcess::NotRunning) {
        m_bus.terminate();
        m_bus.waitForFinished(3000);
    }
}

void TestDesktopNotifier::recordingNotifierIsTheSharedInstance()
{
    auto recording = std::make_shared<RecordingNotifier>();
    DesktopNotifier::setInstance(recording);
    QCOMPARE(DesktopNotifier::instance().get(), recording.get());
    QCOMPARE(DesktopNotifier::instance()->applicationId(), QStringLiteral("com.velmo"));
    const Toast toast{QStringLiteral("t"), QStringLiteral("b"), QStringLiteral("CL-1"), QString()};
    DesktopNotifier::instance()->show(toast);
    QCOMPARE(recording->toasts(), QList<Toast>{toast});
    // Passing nullptr drops the recorder; the next instance() call gives a FreedesktopNotifier, as
    // the check below shows.
    DesktopNotifier::setInstance(nullptr);
    QVERIFY(dynamic_cast<FreedesktopNotifier *>(DesktopNotifier::instance().get()));
    // Clears the FreedesktopNotifier that instance() just produced, so no later test inherits it.
    DesktopNotifier::setInstance(nullptr);
}

void TestDesktopNotifier::notifiesOverDBus()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        QSKIP("no private D-Bus daemon could be started");
    FakeNotificationDaemon daemon;
    // The path and service name are the ones the notifier calls, so registering both is what
    // routes its toasts to the fake.
    QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &daemon,
                               QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.Notifications")));

    FreedesktopNotifier notifier(QStringLiteral("com.velmo"));
    notifier.show({QStringLiteral("🚗 New MOTOR Appointment"), QStringLiteral("Claim: CL-1\nOpen"),
                   QStringLiteral("CL-1"), QString()});
    notifier.show({QStringLiteral("second"), QStringLiteral("body"), QStringLiteral("CL-1"), QString()});
    // The calls arrive asynchronously; QTRY_COMPARE runs the event loop until both arrive or its
    // timeout passes.
    QTRY_COMPARE(daemon.calls.size(), 2);
    QCOMPARE(daemon.calls[0].appName, QStringLiteral("com.velmo"));
    QCOMPARE(daemon.calls[0].summary, QStringLiteral("🚗 New MOTOR Appointment"));
    QCOMPARE(daemon.calls[0].body, QStringLiteral("Claim: CL-1\nOpen"));
    // The desktop-entry hint carries the application id, and x-velmo-tag carries the toast's third
    // field.
    QCOMPARE(daemon.calls[0].hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("com.velmo"));
    QCOMPARE(daemon.calls[0].hints.value(QStringLiteral("x-velmo-tag")).toString(), QStringLiteral("CL-1"));
    QCOMPARE(daemon.calls[1].summary, QStringLiteral("second"));

    // Released so that the next test runs with no notification service on the bus.
    bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
}

void TestDesktopNotifier::withoutAnyServiceItOnlyLogs()
{
    // Offscreen there is no tray either: the toast is logged, nothing breaks.
    FreedesktopNotifier notifier(QStringLiteral("com.velmo"));
    // Registered before show; QTest fails the test if no info message matching this text is
    // emitted.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("No desktop notification service")));
    notifier.show({QStringLiteral("title"), QStringLiteral("body"), QStringLiteral("tag"), QString()});
}

QTEST_MAIN(TestDesktopNotifier)
#include "tst_desktop_notifier.moc"
