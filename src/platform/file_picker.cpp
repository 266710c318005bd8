#include "platform/file_picker.h"

#include <QFileDialog>
#include <QStandardPaths>

namespace {
std::shared_ptr<FilePicker> &sharedPicker()
{
    static std::shared_ptr<FilePicker> picker;
    return picker;
}
} // namespace

FilePicker::~FilePicker() = default;

std::shared_ptr<FilePicker> FilePicker::instance()
{
    auto &picker = sharedPicker();
    if (!picker)
        picker = std::make_shared<NativeFilePicker>();
    return picker;
}

void FilePicker::setInstance(std::shared_ptr<FilePicker> picker) { sharedPicker() = std::move(picker); }

QString FilePicker::nameFilter(const QStringList &extensions)
{
    if (extensions.isEmpty())
        return {};
    QStringList patterns;
    for (const QString &extension : extensions) {
        // Linux file systems are case sensitive: offer SCAN.PDF as well.
        patterns << QStringLiteral("*.") + extension.toLower() << QStringLiteral("*.") + extension.toUpper();
    }
    return QStringLiteral("Documents (%1)").arg(patterns.join(QLatin1Char(' ')));
}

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
