/*
 * Closes the panel's dialog through OverlayHost, then unparents the hidden panel and deletes it
 * later, apart from the layer.
 */
#include "presentation/overlay/in_window_dialog.h"

#include "presentation/overlay/overlay_host.h"

#include <QWidget>

bool InWindowDialog::close(QWidget *panel, const QVariant &result)
{
    if (!panel || !OverlayHost::closeDialog(panel, result))
        return false;
    panel->hide();
    panel->setParent(nullptr);
    panel->deleteLater();
    return true;
}
