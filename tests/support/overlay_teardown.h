#pragma once

#include "presentation/overlay/overlay_host.h"

#include <QCoreApplication>
#include <QEvent>

#include <memory>

// Everything floating over the host goes before the host itself, as the main
// window's own teardown does with its screens. Header-only: only the widget
// tests, which link the presentation layer, include it.
inline void tearDownOverlayHost(std::unique_ptr<OverlayHost> &host)
{
    if (!host)
        return;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (auto layer : {OverlayHost::Layer::Dialogs, OverlayHost::Layer::Previews, OverlayHost::Layer::MessageBars,
                       OverlayHost::Layer::Notices, OverlayHost::Layer::Tooltips}) {
        for (QWidget *widget : host->widgetsInLayer(layer))
            delete widget;
    }
    host.reset();
}
