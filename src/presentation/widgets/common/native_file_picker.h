/*
 * Declares the FilePicker whose pickFiles hands back the chosen paths as a QCoro task.
 */
#pragma once

#include "platform/file_picker.h"

// The desktop's own file-open dialog.
class NativeFilePicker : public FilePicker {
public:
    QCoro::Task<QStringList> pickFiles(QWidget *parent, QString title, QStringList extensions,
                                       bool allowMultiple) override;
};
