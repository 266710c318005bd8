#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

// One desktop toast: title and body in the standard text template, a tag
// (the claim number for appointments) and a payload handed back on activation.
struct Toast {
    QString title;
    QString body;
    QString tag;
    QString payload;
    bool operator==(const Toast &) const = default;
};

// Shows desktop toasts. The product uses freedesktop notifications; tests set
// a RecordingNotifier through setInstance before anything asks for one.
class DesktopNotifier {
public:
    static constexpr const char *kApplicationId = "com.velmo";

    virtual ~DesktopNotifier();
    virtual void show(const Toast &toast) = 0;
    virtual QString applicationId() const = 0;

    // The shared notifier (a FreedesktopNotifier under kApplicationId unless one was set).
    static std::shared_ptr<DesktopNotifier> instance();
    static void setInstance(std::shared_ptr<DesktopNotifier> notifier);
};

// org.freedesktop.Notifications over the session bus; where no notification
// service answers, the desktop fallback (the window's tray balloon, set by
// the application at start-up); where there is none either, a log line.
class FreedesktopNotifier : public DesktopNotifier {
public:
    // Shows a toast another way; false when it could not.
    using Fallback = std::function<bool(const Toast &toast)>;

    explicit FreedesktopNotifier(QString applicationId);

    // The fallback every notifier uses from now on.
    static void setFallback(Fallback fallback);

    void show(const Toast &toast) override;
    QString applicationId() const override { return m_applicationId; }

private:
    bool showOverDBus(const Toast &toast);

    QString m_applicationId;
};

// Keeps every toast in memory, in the order shown.
class RecordingNotifier : public DesktopNotifier {
public:
    explicit RecordingNotifier(QString applicationId = QString::fromLatin1(kApplicationId));

    void show(const Toast &toast) override { m_toasts.append(toast); }
    QString applicationId() const override { return m_applicationId; }

    const QList<Toast> &toasts() const { return m_toasts; }
    void clear() { m_toasts.clear(); }

private:
    QString m_applicationId;
    QList<Toast> m_toasts;
};
