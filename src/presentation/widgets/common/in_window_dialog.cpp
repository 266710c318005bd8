/*
 * Ends an in-window dialog: once OverlayHost accepts the close and its result, the panel is
 * hidden, unparented and deleted later.
 */
#include "presentation/widgets/common/in_window_dialog.h"

#include "presentation/widgets/common/overlay_host.h"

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
