/*
 * Writes a single-sheet XLSX workbook: a title row followed by data rows, every cell stored as
 * inline text. The package parts other than the sheet are fixed XML that refer to each other by
 * part name and relationship id. The sheet is streamed row by row into the archive entry.
 * `saveInto` writes the package into a temporary file in the target folder and then moves it to a
 * free name through `SavingSink`. `buildAndSave` runs both building and saving on a worker thread
 * and turns any failure into a `TextException` for the awaiting coroutine.
 */
#include "data/documents/xlsx_workbook.h"

#include "core/exceptions/text_exception.h"
#include "platform/saving_sink.h"
#include "platform/zip_package.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QXmlStreamWriter>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <exception>

namespace {

// Excel's limit for the text of one cell.
constexpr qsizetype maxCellLength = 32767;

const char *const mainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char *const relNs = "http://schemas.openxmlformats.org/package/2006/relationships";
const char *const docRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Each override must match a part name that `writeTo` adds, or the package would name parts it
// does not hold.
const QByteArray contentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
    R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
    R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
    R"(</Types>)";

// Points the package at the workbook part.
QByteArray rootRels()
{
    return QByteArray(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns=")") + relNs
        + R"("><Relationship Id="rId1" Type=")" + docRel
        + R"(/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
}

// One sheet whose `r:id` is resolved through `workbookRels`.
QByteArray workbookXml()
{
    return QByteArray(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><workbook xmlns=")") + mainNs
        + R"(" xmlns:r=")" + docRel + R"("><sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>)";
}

QByteArray workbookRels()
{
    // rId1 must match the sheet's `r:id` in `workbookXml`, and rId2 links the styles part.
    return QByteArray(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns=")") + relNs
        + R"("><Relationship Id="rId1" Type=")" + docRel + R"(/worksheet" Target="worksheets/sheet1.xml"/>)"
        + R"(<Relationship Id="rId2" Type=")" + docRel + R"(/styles" Target="styles.xml"/></Relationships>)";
}

// Font 1 and cell format 1: bold at size 10, for the titles.
QByteArray stylesXml()
{
    // Index 1 in `cellXfs` is the entry `writeRow` refers to with `s="1"`. Its font is the second
    // font, bold at size 10.
    return QByteArray(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><styleSheet xmlns=")") + mainNs
        + R"(">)"
          R"(<fonts count="2"><font><sz val="11"/><name val="Calibri"/><family val="2"/></font>)"
          R"(<font><b/><sz val="10"/><name val="Calibri"/><family val="2"/></font></fonts>)"
          R"(<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>)"
          R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
          R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
          R"(<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)"
          R"(<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/></cellXfs>)"
          R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)"
          R"(</styleSheet>)";
}

QString columnName(qsizetype column)
{
    QString name;
    // Column letters count in base 26 without a zero digit. Column 0 gives "A", 25 gives "Z", 26
    // gives "AA" (27 → A, then 1 → A), and 701 gives "ZZ".
    qsizetype n = column + 1;
    while (n > 0) {
        const qsizetype rest = (n - 1) % 26;
        name.prepend(QChar(static_cast<char16_t>(u'A' + rest)));
        n = (n - 1) / 26;
    }
    return name;
}

// XML 1.0 has no place for most control characters: they are dropped.
QString cellText(const QString &text)
{
    // Truncation happens before the removal, so a cleaned cell can end up shorter than the limit.
    QString clean = text.size() > maxCellLength ? text.left(maxCellLength) : text;
    clean.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        // Tab, line feed and carriage return are kept. The other C0 controls and the two
        // noncharacters U+FFFE and U+FFFF are dropped.
        return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFFFE || u == 0xFFFF;
    });
    return clean;
}

void writeRow(QXmlStreamWriter &xml, qsizetype index, const QStringList &cells, bool titles)
{
    // Row indexes start at 0 and sheet rows at 1, so index 4, column 2 is cell "C5".
    const QString number = QString::number(index + 1);
    xml.writeStartElement(QStringLiteral("row"));
    xml.writeAttribute(QStringLiteral("r"), number);
    for (qsizetype column = 0; column < cells.size(); ++column) {
        xml.writeStartElement(QStringLiteral("c"));
        xml.writeAttribute(QStringLiteral("r"), columnName(column) + number);
        if (titles)
            xml.writeAttribute(QStringLiteral("s"), QStringLiteral("1"));
        // Always a string: a text starting with "=" never becomes a formula.
        xml.writeAttribute(QStringLiteral("t"), QStringLiteral("inlineStr"));
        xml.writeStartElement(QStringLiteral("is"));
        xml.writeStartElement(QStringLiteral("t"));
        // Keeps leading and trailing blanks of the text when the sheet is read back.
        xml.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
        xml.writeCharacters(cellText(cells[column]));
        // These three close `t`, `is` and `c`, in that order.
        xml.writeEndElement();
        xml.writeEndElement();
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

bool addEntry(ZipPackage::Writer &zip, const QString &name, const QByteArray &bytes)
{
    QIODevice *file = zip.openEntry(name);
    if (!file)
        return false;
    // A short write counts as failure.
    const bool written = file->write(bytes) == bytes.size();
    // The entry is closed even after a short write, so the archive is not left with an entry open.
    return zip.closeEntry() && written;
}

// Writes the package to `path`; the empty text on success, else what failed.
QString writeTo(ZipPackage::Component &packages, const QString &path, const QStringList &titles,
                const QList<QStringList> &rows, bool boldTitles)
{
    int error = 0;
    // On failure, `error` carries the zip error code for the message.
    const std::unique_ptr<ZipPackage::Writer> zip = packages.create(path, &error);
    if (!zip)
        return QStringLiteral("the file could not be created (zip error %1)").arg(error);
    // The chain stops at the first part that fails to write.
    bool ok = addEntry(*zip, QStringLiteral("[Content_Types].xml"), contentTypes)
        && addEntry(*zip, QStringLiteral("_rels/.rels"), rootRels())
        && addEntry(*zip, QStringLiteral("xl/workbook.xml"), workbookXml())
        && addEntry(*zip, QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRels())
        && addEntry(*zip, QStringLiteral("xl/styles.xml"), stylesXml());
    if (ok) {
        QIODevice *sheet = zip->openEntry(QStringLiteral("xl/worksheets/sheet1.xml"));
        ok = sheet != nullptr;
        if (ok) {
            // Streamed straight into the archive: no copy of the sheet in memory.
            QXmlStreamWriter xml(sheet);
            xml.writeStartDocument(QStringLiteral("1.0"), true);
            xml.writeStartElement(QStringLiteral("worksheet"));
            xml.writeDefaultNamespace(QString::fromLatin1(mainNs));
            xml.writeStartElement(QStringLiteral("sheetData"));
            writeRow(xml, 0, titles, boldTitles);
            for (qsizetype i = 0; i < rows.size(); ++i)
                writeRow(xml, i + 1, rows[i], false);
            xml.writeEndElement();
            xml.writeEndElement();
            xml.writeEndDocument();
            // `hasError` reports a failed write of the streamed XML to the entry.
            ok = zip->closeEntry() && !xml.hasError();
        }
    }
    // `close()` is called first, so the archive is closed even when a part failed.
    if (!zip->close() || !ok)
        return QStringLiteral("the workbook could not be written (zip error %1)").arg(zip->error());
    return {};
}

} // namespace

QString XlsxWorkbook::numberedName(const QString &fileName, int n)
{
    // Zero or a negative number leaves the name unchanged.
    if (n <= 0)
        return fileName;
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? fileName.left(dot) : fileName;
    const QString extension = dot > 0 ? fileName.mid(dot) : QString();
    // "report.xlsx" with 2 gives "report (2).xlsx", and "a.b.xlsx" gives "a.b (2).xlsx". A name
    // with no dot, or a dot only at the start, takes the number at its end: ".xlsx" gives ".xlsx
    // (2)".
    return stem + QStringLiteral(" (%1)").arg(n) + extension;
}

QString XlsxWorkbook::saveInto(const QString &folder, const QString &fileName) const
{
    // A folder that is not given or is not a directory is refused before anything is written.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        throw TextException(QStringLiteral("No folder to save ") + fileName + QStringLiteral(" in"));
    const QDir dir(folder);
    // Before any file is made: without the component there is nothing to write with.
    ZipPackage::Component &packages = ZipPackage::component();
    // A new file of our own, created exclusively: nothing placed there
    // beforehand is followed or overwritten.
    QTemporaryFile temporary(dir.filePath(QStringLiteral(".xlsx-XXXXXX")));
    // The file must outlive this object because its path is handed on. Each failure path below
    // removes it by hand.
    temporary.setAutoRemove(false);
    if (!temporary.open())
        throw TextException(QStringLiteral("Cannot write in ") + folder + QStringLiteral(": ") + temporary.errorString());
    const QString temporaryPath = temporary.fileName();
    // A file for the user reads like any other download, not private.
    temporary.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                             | QFileDevice::ReadOther);
    // Closed so that `writeTo` can create the package at this path through the zip writer.
    temporary.close();

    // Parts are written into the temporary file, so the final name only ever appears with a
    // complete workbook.
    const QString failure = writeTo(packages, temporaryPath, m_titles, m_rows, m_boldTitles);
    if (!failure.isEmpty()) {
        // Each failure removes the temporary file before throwing.
        QFile::remove(temporaryPath);
        throw TextException(QStringLiteral("Cannot write ") + fileName + QStringLiteral(": ") + failure);
    }
    // Claimed at the move itself: a file that took the name meanwhile (another
    // export finishing at the same moment) is kept, and this one takes the
    // next number.
    QString error;
    if (const std::optional<QString> placed = SavingSink::placeAtFreeName(temporaryPath, dir.filePath(fileName), &error))
        return *placed;
    QFile::remove(temporaryPath);
    throw TextException(QStringLiteral("Cannot save ") + fileName + QStringLiteral(" in ") + folder + QStringLiteral(": ")
                        + error);
}

// Parameters are taken by value because a coroutine keeps its arguments in its frame. References
// could dangle across the `co_await`.
QCoro::Task<QString> XlsxWorkbook::buildAndSave(std::function<XlsxWorkbook()> build, QString folder, QString fileName)
{
    struct Saved {
        QString path;
        QString error;
    };
    // `build()` also runs on the worker thread, so neither assembling the rows nor writing the
    // file blocks the caller.
    auto job = [build = std::move(build), folder, fileName]() -> Saved {
        try {
            return {build().saveInto(folder, fileName), {}};
        } catch (const TextException &e) {
            // Exceptions are caught inside the job and handed back as text, because the future
            // only carries a `Saved` value.
            return {{}, e.text()};
        } catch (const std::exception &e) {
            return {{}, QString::fromUtf8(e.what())};
        }
    };
    QFuture<Saved> writing = QtConcurrent::run(std::move(job));
    const Saved saved = co_await writing;
    // An empty error means success. The failure is raised again as a `TextException`, on the
    // coroutine's side, after the worker finishes.
    if (!saved.error.isEmpty())
        throw TextException(saved.error);
    co_return saved.path;
}
