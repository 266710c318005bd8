#pragma once

#include <QVariant>

class QWidget;

// Closing the in-window dialogs of the upload and submission panels.
struct InWindowDialog {
    // Closes the dialog that holds `panel` with `result` and takes the panel
    // out of the dialog's layer at once, to be deleted on its own: nothing of
    // the layer's teardown reaches the panel afterwards. False when `panel`
    // is in no open dialog (it is then left alone).
    static bool close(QWidget *panel, const QVariant &result);
};
