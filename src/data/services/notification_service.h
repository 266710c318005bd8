#pragma once

#include <QString>

// Desktop toasts for completed documents: the shared desktop notifier
// (application id "com.velmo"), created on first use.
struct NotificationService {
    // One toast in the standard text template with an empty payload; its tag
    // is the current time in milliseconds since the epoch.
    static void show(const QString &title, const QString &body);
};
