#pragma once

#include <QColor>
#include <QString>

#include <chrono>
#include <functional>

// The notice shown at the top of the main window ("No internet connection").
// Services below the UI raise it here; the window installs the presenter.
class TopNotice {
public:
    using Presenter = std::function<void(const QString &text, const QColor &background,
                                         std::chrono::milliseconds duration)>;

    static void show(const QString &text, const QColor &background, std::chrono::milliseconds duration);
    // The red "No internet connection" notice for 3 seconds.
    static void showNoInternet();
    // Installs the presenter; an empty one only logs.
    static void setPresenter(Presenter presenter);
};
