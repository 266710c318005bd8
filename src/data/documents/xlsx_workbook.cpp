#include "data/documents/xlsx_workbook.h"

#include "core/exceptions/text_exception.h"
#include "core/utils/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

namespace {

// Excel's limit for the text of one cell.
constexpr qsizetype maxCellLength = 32767;

QByteArray cellBytes(const QString &text)
{
    return (text.size() > maxCellLength ? text.left(maxCellLength) : text).toUtf8();
}

// Writes everything to `path`; the empty text on success, else the writer's
// error.
QString writeTo(const QString &path, const QStringList &titles, const QList<QStringList> &rows)
{
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook_options options{};
    // Rows go out as they are written, as inline strings: no table of all
    // texts is built in memory.
    options.constant_memory = LXW_TRUE;
    lxw_workbook *workbook = workbook_new_opt(file.constData(), &options);
    if (!workbook)
        return QStringLiteral("the workbook could not be created");
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format *bold = workbook_add_format(workbook);
    format_set_bold(bold);
    format_set_font_size(bold, 10);
    lxw_error failure = LXW_NO_ERROR;
    const auto write = [&](lxw_row_t row, const QStringList &cells, lxw_format *format) {
        for (qsizetype column = 0; column < cells.size() && failure == LXW_NO_ERROR; ++column) {
            const QByteArray bytes = cellBytes(cells[column]);
            failure = worksheet_write_string(sheet, row, static_cast<lxw_col_t>(column), bytes.constData(), format);
        }
    };
    write(0, titles, bold);
    for (qsizetype i = 0; i < rows.size() && failure == LXW_NO_ERROR; ++i)
        write(static_cast<lxw_row_t>(i + 1), rows[i], nullptr);
    const lxw_error closed = workbook_close(workbook);
    if (failure != LXW_NO_ERROR)
        return QString::fromUtf8(lxw_strerror(failure));
    if (closed != LXW_NO_ERROR)
        return QString::fromUtf8(lxw_strerror(closed));
    return {};
}

} // namespace

QString XlsxWorkbook::numberedName(const QString &fileName, int n)
{
    if (n <= 0)
        return fileName;
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? fileName.left(dot) : fileName;
    const QString extension = dot > 0 ? fileName.mid(dot) : QString();
    return stem + QStringLiteral(" (%1)").arg(n) + extension;
}

QString XlsxWorkbook::saveInto(const QString &folder, const QString &fileName) const
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        throw TextException(QStringLiteral("No folder to save ") + fileName + QStringLiteral(" in"));
    const QDir dir(folder);
    // A new file of our own, created exclusively: nothing placed there
    // beforehand is followed or overwritten.
    QTemporaryFile temporary(dir.filePath(QStringLiteral(".xlsx-XXXXXX")));
    temporary.setAutoRemove(false);
    if (!temporary.open())
        throw TextException(QStringLiteral("Cannot write in ") + folder + QStringLiteral(": ") + temporary.errorString());
    const QString temporaryPath = temporary.fileName();
    temporary.close();

    const QString failure = writeTo(temporaryPath, m_titles, m_rows);
    if (!failure.isEmpty()) {
        QFile::remove(temporaryPath);
        throw TextException(QStringLiteral("Cannot write ") + fileName + QStringLiteral(": ") + failure);
    }
    // QFile::rename never replaces an existing file: a taken name moves on
    // to the next number.
    for (int n = 0; n < 1000; ++n) {
        const QString target = dir.filePath(numberedName(fileName, n));
        if (QFile::rename(temporaryPath, target))
            return target;
        if (!QFileInfo::exists(target))
            break;
    }
    QFile::remove(temporaryPath);
    throw TextException(QStringLiteral("Cannot save ") + fileName + QStringLiteral(" in ") + folder);
}
