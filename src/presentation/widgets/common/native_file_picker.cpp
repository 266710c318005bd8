#include "presentation/widgets/common/native_file_picker.h"

#include <QFileDialog>
#include <QStandardPaths>

QCoro::Task<QStringList> NativeFilePicker::pickFiles(QWidget *parent, QString title, QStringList extensions,
                                                     bool allowMultiple)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString filter = nameFilter(extensions);
    // The static dialog runs its own event loop; the caller's widgets stay
    // guarded by their own QPointers when it returns.
    if (allowMultiple)
        co_return QFileDialog::getOpenFileNames(parent, title, folder, filter);
    const QString file = QFileDialog::getOpenFileName(parent, title, folder, filter);
    co_return file.isEmpty() ? QStringList() : QStringList{file};
}
