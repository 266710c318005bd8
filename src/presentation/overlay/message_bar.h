#pragma once

#include <QColor>
#include <QString>

#include <chrono>
#include <functional>

class MessageBarWidget;
class QIcon;
class QWidget;

enum class MessageKind { success, failure, warning, info };

// The one helper for the bottom message bar: green success, red failure,
// orange warning or validation reply, blue information.
struct MessageBar {
    static constexpr std::chrono::milliseconds defaultDuration{4000};

    static QColor colorOf(MessageKind kind);

    // Shows the bar in the window of `context`; nothing when `context` is null.
    static MessageBarWidget *show(const QWidget *context, const QString &text, MessageKind kind,
                                  std::chrono::milliseconds duration = defaultDuration,
                                  const QString &actionLabel = {}, std::function<void()> action = {});
    // The floating bar with a leading icon ("New hospital added successfully!").
    static MessageBarWidget *showWithIcon(const QWidget *context, const QString &text, MessageKind kind,
                                          const QIcon &icon, std::chrono::milliseconds duration = defaultDuration);
    static MessageBarWidget *showColored(const QWidget *context, const QString &text, const QColor &background,
                                         std::chrono::milliseconds duration = defaultDuration);
};
