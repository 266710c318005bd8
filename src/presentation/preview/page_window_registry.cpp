/*
 * Keeps open page-picking windows as key and guarded-pointer pairs: show replaces whatever is
 * under the same key, close hides the window and schedules its deletion, and every lookup first
 * drops entries whose window is already destroyed, so window and keys never hand back a dead
 * window.
 */
#include "presentation/preview/page_window_registry.h"

#include "core/utils/logging.h"
#include "presentation/overlay/overlay_host.h"
#include "presentation/preview/movable_preview_overlay_this.h"

bool PageWindowRegistry::show(const QWidget *context, const QString &key, MovablePreviewOverlayThis *window)
{
    // Closing first keeps at most one entry per key, even when showing then fails and the new
    // window is deleted.
    close(key);
    OverlayHost *host = OverlayHost::of(context);
    if (!host) {
        qCWarning(lcUi).noquote() << "No window to show the page picker in";
        delete window;
        return false;
    }
    m_windows.append({key, window});
    host->addToLayer(window, OverlayHost::Layer::Previews);
    return true;
}

void PageWindowRegistry::close(const QString &key)
{
    dropVanished();
    for (qsizetype i = 0; i < m_windows.size(); ++i) {
        if (m_windows.at(i).first != key)
            continue;
        // Copied out before removeAt, which destroys the list's own pointer.
        const QPointer<MovablePreviewOverlayThis> window = m_windows.at(i).second;
        m_windows.removeAt(i);
        if (window) {
            window->hide();
            window->deleteLater();
        }
        return;
    }
}

MovablePreviewOverlayThis *PageWindowRegistry::window(const QString &key) const
{
    dropVanished();
    for (const auto &[k, window] : m_windows) {
        if (k == key)
            return window;
    }
    return nullptr;
}

QStringList PageWindowRegistry::keys() const
{
    dropVanished();
    QStringList list;
    for (const auto &entry : m_windows)
        list << entry.first;
    return list;
}

void PageWindowRegistry::dropVanished() const
{
    m_windows.removeIf([](const auto &entry) { return entry.second.isNull(); });
}
