/*
 * Holds the process-wide file picker and builds the dialog's name filter. Until setInstance
 * supplies a picker, instance() hands out one whose every request fails.
 */
#include "platform/file_picker.h"

#include "core/exceptions/text_exception.h"

namespace {
class NoFilePicker : public FilePicker {
public:
    QCoro::Task<QStringList> pickFiles(QWidget *, QString, QStringList, bool) override
    {
        throw TextException::withMessage(QStringLiteral("No file dialog is available"));
        // The co_return makes this a coroutine, so the exception reaches the caller through the
        // Task when it is awaited.
        co_return {};
    }
};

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
        picker = std::make_shared<NoFilePicker>();
    return picker;
}

void FilePicker::setInstance(std::shared_ptr<FilePicker> picker) { sharedPicker() = std::move(picker); }

QString FilePicker::nameFilter(const QStringList &extensions)
{
    // For example, {pdf, Jpg} gives Documents (*.pdf *.PDF *.jpg *.JPG).
    if (extensions.isEmpty())
        return {};
    QStringList patterns;
    for (const QString &extension : extensions) {
        // Linux file systems are case sensitive: offer SCAN.PDF as well.
        patterns << QStringLiteral("*.") + extension.toLower() << QStringLiteral("*.") + extension.toUpper();
    }
    return QStringLiteral("Documents (%1)").arg(patterns.join(QLatin1Char(' ')));
}
