#pragma once

struct Toast;

// The desktop notifier's fallback where no notification service answers:
// a balloon from the application's tray icon.
struct TrayToast {
    // False where there is no tray (or no widget application).
    static bool show(const Toast &toast);
};
