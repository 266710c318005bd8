#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <utility>

class MovablePreviewOverlayThis;
class QWidget;

// The open page-picking windows of one kind of form, by window key. A form
// class keeps one for the life of the application; its windows outlive the
// form that opened them.
class PageWindowRegistry {
public:
    // Closes the window of `key` if one is open, then shows `window` in the
    // preview layer of the main window of `context` under that key. False
    // (and the window deleted) when there is no window to show it in.
    bool show(const QWidget *context, const QString &key, MovablePreviewOverlayThis *window);
    // Removes the window of `key` from the screen and from the registry.
    void close(const QString &key);
    MovablePreviewOverlayThis *window(const QString &key) const;
    QStringList keys() const;

private:
    void dropVanished() const;

    mutable QList<std::pair<QString, QPointer<MovablePreviewOverlayThis>>> m_windows;
};
