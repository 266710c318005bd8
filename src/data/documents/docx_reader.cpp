/*
 * Turns a DOCX package into a small tree of paragraphs and tables, then draws that tree into a
 * `QTextDocument`. `readPackage` pulls only the document part out of the ZIP through `ZipPackage`,
 * counting bytes against the cap, and hands the XML to `DocumentXmlParser`. The parser is a
 * recursive descent over one `QXmlStreamReader`. Each `read…` method consumes tokens up to its own
 * element's end tag and skips anything it does not know. `Renderer` then walks the blocks with a
 * cursor, carrying a `reuse` flag so that empty blocks Qt already holds take the next paragraph.
 */
#include "data/documents/docx_reader.h"

#include "core/exceptions/text_exception.h"
#include "platform/zip_package.h"

#include <QBuffer>
#include <QFile>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

namespace {

const QString kWordNamespace = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString kDocumentPart = QStringLiteral("word/document.xml");

// Word's own default body size; the viewer's base size stands for it.
constexpr double kWordBodyPoints = 11.0;

// Every failure goes through here as a thrown exception, so parsing stops at the first problem and
// nothing partial is returned.
[[noreturn]] void fail(const QString &message) { throw TextException::withMessage(message); }

// Whole megabytes, rounded down: the 32 × 1024 × 1024 cap reads "32 MB".
QString sizeText(qint64 bytes) { return QStringLiteral("%1 MB").arg(bytes / (1024 * 1024)); }

class DocumentXmlParser {
public:
    explicit DocumentXmlParser(const QByteArray &xml)
        : m_reader(xml)
    {
        // Needed for `namespaceUri()` to be filled, so `isWord` matches Word elements whatever
        // prefix the file uses.
        m_reader.setNamespaceProcessing(true);
    }

    DocxDocument parse()
    {
        DocxDocument document;
        bool sawBody = false;
        // The document element is entered rather than skipped so its body is reached. Any other
        // element outside the body is dropped whole. A second body would replace the blocks of the
        // first.
        while (next()) {
            if (m_reader.isStartElement()) {
                if (isWord(QStringLiteral("body"))) {
                    sawBody = true;
                    // `readBlocks` returns at the body's end tag, so the loop continues after it.
                    document.blocks = readBlocks(0);
                } else if (!isWord(QStringLiteral("document"))) {
                    m_reader.skipCurrentElement();
                    check();
                }
            }
        }
        if (!sawBody)
            fail(QStringLiteral("The document has no body to show."));
        return document;
    }

private:
    // Reads the next token; refuses DTDs (no entity may be declared, so none is
    // expanded) and turns XML errors into a readable failure.
    bool next()
    {
        // Checked first, so the caller's loop ends cleanly at the end of input instead of reading
        // past it.
        if (m_reader.atEnd())
            return false;
        m_reader.readNext();
        if (m_reader.tokenType() == QXmlStreamReader::DTD)
            fail(QStringLiteral("The document declares a document type, which is not allowed in a Word document."));
        if (m_reader.tokenType() == QXmlStreamReader::EntityReference)
            fail(QStringLiteral("The document uses an undeclared entity, which is not allowed in a Word document."));
        // Checked after every token, so a malformed file fails where it breaks rather than giving
        // a truncated document.
        check();
        return true;
    }

    void check()
    {
        if (m_reader.hasError()) {
            fail(QStringLiteral("The document is damaged: %1 (line %2).")
                     .arg(m_reader.errorString())
                     .arg(m_reader.lineNumber()));
        }
    }

    bool isWord(const QString &name) const
    {
        // With namespace processing on, `name()` is the local name, so "p" matches `<w:p>` under
        // any prefix.
        return m_reader.name() == name && m_reader.namespaceUri() == kWordNamespace;
    }

    QString wordAttribute(const QString &name) const
    {
        // Only attributes in the Word namespace count. An unprefixed `val` is not seen and reads
        // as empty.
        return m_reader.attributes().value(kWordNamespace, name).toString();
    }

    // A toggle property (<w:b/>, <w:b w:val="false"/>).
    bool toggle() const
    {
        // A missing `val` reads as empty and means on, so `<w:b/>` is bold. Only 0, false, off and
        // none switch it off. For `<w:u>`, any style such as "single" means underline.
        const QString value = wordAttribute(QStringLiteral("val")).toLower();
        return !(value == QLatin1String("0") || value == QLatin1String("false") || value == QLatin1String("off")
                 || value == QLatin1String("none"));
    }

    // Children of the current element until its end tag, as blocks.
    std::vector<DocxBlock> readBlocks(int depth)
    {
        // `depth` counts only tables inside tables: body 0, a top-level table's cells 1, and so
        // on. The seventeenth nested table reaches 17 and is refused.
        if (depth > DocxReader::kMaxNesting)
            fail(QStringLiteral("The document nests its tables too deeply to be shown."));
        std::vector<DocxBlock> blocks;
        while (next()) {
            // Nested elements are consumed whole by the calls below, so the first end tag met here
            // is the end of the element whose children are being read.
            if (m_reader.isEndElement())
                break;
            if (!m_reader.isStartElement())
                continue;
            if (isWord(QStringLiteral("p"))) {
                blocks.push_back(DocxBlock{readParagraph()});
            } else if (isWord(QStringLiteral("tbl"))) {
                // The cells of this table are read at `depth + 1`, so a table in a cell goes one
                // level deeper again.
                blocks.push_back(DocxBlock{readTable(depth + 1)});
            } else if (isWord(QStringLiteral("sdt")) || isWord(QStringLiteral("sdtContent"))
                       || isWord(QStringLiteral("customXml")) || isWord(QStringLiteral("ins"))) {
                // Containers whose content belongs to the body.
                const ContainerLevel level(m_containerDepth);
                // The container's blocks are spliced into this list, leaving no trace of the
                // container. It keeps the same table depth, while `ContainerLevel` counts its
                // nesting instead.
                std::vector<DocxBlock> inner = readBlocks(depth);
                std::move(inner.begin(), inner.end(), std::back_inserter(blocks));
            } else {
                // Anything else (section properties, bookmarks and so on) is dropped with all its
                // content.
                m_reader.skipCurrentElement();
                check();
            }
        }
        return blocks;
    }

    DocxTable readTable(int depth)
    {
        DocxTable table;
        while (next()) {
            if (m_reader.isEndElement())
                break;
            if (!m_reader.isStartElement())
                continue;
            // Only rows are read. Table and grid properties are skipped, and rows may end up with
            // different numbers of cells.
            if (isWord(QStringLiteral("tr"))) {
                std::vector<DocxCell> row;
                while (next()) {
                    if (m_reader.isEndElement())
                        break;
                    if (!m_reader.isStartElement())
                        continue;
                    // A cell's properties, including any spans, sit inside `tc` and are skipped by
                    // `readBlocks`, so every cell counts as one column.
                    if (isWord(QStringLiteral("tc"))) {
                        row.push_back(DocxCell{readBlocks(depth)});
                    } else {
                        m_reader.skipCurrentElement();
                        check();
                    }
                }
                // A row with no cells is still kept; it only adds to the row count.
                table.rows.push_back(std::move(row));
            } else {
                m_reader.skipCurrentElement();
                check();
            }
        }
        return table;
    }

    DocxParagraph readParagraph()
    {
        DocxParagraph paragraph;
        while (next()) {
            if (m_reader.isEndElement())
                break;
            if (!m_reader.isStartElement())
                continue;
            // Properties are read wherever they appear among the paragraph's children.
            if (isWord(QStringLiteral("pPr"))) {
                readParagraphProperties(paragraph);
            } else if (isWord(QStringLiteral("r"))) {
                readRun(paragraph);
            } else if (isWord(QStringLiteral("hyperlink")) || isWord(QStringLiteral("ins"))
                       || isWord(QStringLiteral("smartTag")) || isWord(QStringLiteral("fldSimple"))
                       || isWord(QStringLiteral("sdt")) || isWord(QStringLiteral("sdtContent"))) {
                // Their runs are shown as text; links are not followed.
                readRunContainer(paragraph);
            } else {
                m_reader.skipCurrentElement();
                check();
            }
        }
        return paragraph;
    }

    void readRunContainer(DocxParagraph &paragraph)
    {
        // Held until this call returns or throws, so the shared depth goes back down on every way
        // out.
        const ContainerLevel level(m_containerDepth);
        while (next()) {
            if (m_reader.isEndElement())
                break;
            if (!m_reader.isStartElement())
                continue;
            if (isWord(QStringLiteral("r"))) {
                readRun(paragraph);
            } else if (isWord(QStringLiteral("hyperlink")) || isWord(QStringLiteral("ins"))
                       || isWord(QStringLiteral("smartTag")) || isWord(QStringLiteral("sdtContent"))) {
                // Inside a container only these four are entered. A nested `fldSimple` or `sdt`
                // here is dropped with its content.
                readRunContainer(paragraph);
            } else {
                m_reader.skipCurrentElement();
                check();
            }
        }
    }

    void readParagraphProperties(DocxParagraph &paragraph)
    {
        while (next()) {
            if (m_reader.isEndElement())
                break;
            if (!m_reader.isStartElement())
                continue;
            if (isWord(QStringLiteral("pStyle"))) {
                const QString style = wordAttribute(QStringLiteral("val")).toLower();
                if (style == QLatin1String("title")) {
                    // Style names are matched case-insensitively after lowercasing: "Title" is
                    // level 1.
                    paragraph.headingLevel = 1;
                } else if (style.startsWith(QLatin1String("heading"))) {
                    bool ok = false;
                    const int level = style.mid(7).toInt(&ok);
                    // "Heading2" gives 2, "Heading9" is clamped to 6, "Heading0" is clamped to 1,
                    // and a name with no number after "heading" falls back to 1.
                    paragraph.headingLevel = ok ? std::clamp(level, 1, 6) : 1;
                }
            } else if (isWord(QStringLiteral("jc"))) {
                const QString value = wordAttribute(QStringLiteral("val"));
                // Any other value, such as "left" or "start", leaves the paragraph at start
                // alignment.
                if (value == QLatin1String("center"))
                    paragraph.alignment = DocxParagraph::Align::center;
                else if (value == QLatin1String("right") || value == QLatin1String("end"))
                    paragraph.alignment = DocxParagraph::Align::end;
                else if (value == QLatin1String("both") || value == QLatin1String("distribute"))
                    paragraph.alignment = DocxParagraph::Align::justify;
            } else if (isWord(QStringLiteral("numPr"))) {
                paragraph.listItem = true;
            }
            // The attributes have been read at the start tag. Skipping then consumes the element's
            // children and end tag, which would otherwise end this loop early.
            m_reader.skipCurrentElement();
            check();
        }
    }

    void readRun(DocxParagraph &paragraph)
    {
        DocxRun format;
        QString text;
        while (next()) {
            if (m_reader.isEndElement())
                break;
            if (!m_reader.isStartElement())
                continue;
            // The properties fill the same format whether they come before or after the text, and
            // apply to the whole run.
            if (isWord(QStringLiteral("rPr"))) {
                readRunProperties(format);
                continue;
            }
            if (isWord(QStringLiteral("t"))) {
                // `readElementText` consumes the end tag itself, which is why this case skips
                // nothing afterwards.
                text += m_reader.readElementText(QXmlStreamReader::SkipChildElements);
                check();
                continue;
            }
            if (isWord(QStringLiteral("tab")))
                text += QLatin1Char('\t');
            else if (isWord(QStringLiteral("br")) || isWord(QStringLiteral("cr")))
                text += QChar(QChar::LineSeparator);
            else if (isWord(QStringLiteral("noBreakHyphen")))
                text += QLatin1Char('-');
            // Consumes the end tag of a break or tab, or drops drawings, field codes and other
            // content not shown.
            m_reader.skipCurrentElement();
            check();
        }
        // A run holding only properties or skipped content adds nothing to the paragraph.
        if (text.isEmpty())
            return;
        format.text = text;
        paragraph.runs.append(format);
    }

    void readRunProperties(DocxRun &run)
    {
        while (next()) {
            if (m_reader.isEndElement())
                break;
            if (!m_reader.isStartElement())
                continue;
            if (isWord(QStringLiteral("b"))) {
                run.bold = toggle();
            } else if (isWord(QStringLiteral("i"))) {
                run.italic = toggle();
            } else if (isWord(QStringLiteral("u"))) {
                run.underline = toggle();
            } else if (isWord(QStringLiteral("strike"))) {
                run.strike = toggle();
            } else if (isWord(QStringLiteral("sz"))) {
                bool ok = false;
                const int halfPoints = wordAttribute(QStringLiteral("val")).toInt(&ok);
                // Sizes are in half points: 24 gives 12 points. Values that are not numbers, not
                // positive, or over 3276 (1638 points) are ignored and leave the run at its
                // default size.
                if (ok && halfPoints > 0 && halfPoints <= 3276)
                    run.pointSize = halfPoints / 2.0;
            }
            m_reader.skipCurrentElement();
            check();
        }
    }

    // One more container entered for as long as it lives; refuses one past the cap.
    class ContainerLevel {
    public:
        explicit ContainerLevel(int &depth)
            : m_depth(depth)
        {
            // Throwing here skips the destructor, which is right because the count was not raised.
            // Up to 64 levels pass, and the 65th is refused.
            if (m_depth >= DocxReader::kMaxContainerNesting)
                fail(QStringLiteral("The document nests its content too deeply to be shown."));
            ++m_depth;
        }
        ~ContainerLevel() { --m_depth; }
        ContainerLevel(const ContainerLevel &) = delete;
        ContainerLevel &operator=(const ContainerLevel &) = delete;

    private:
        int &m_depth;
    };

    QXmlStreamReader m_reader;
    int m_containerDepth = 0;
};

// Renders blocks at a cursor. `reuse` says the cursor's block is still empty
// and takes the next paragraph instead of a new block.
class Renderer {
public:
    // Every size below derives from this one value. For example, a 14-pixel base at zoom 1.5 gives
    // 21.
    Renderer(qreal basePixels, qreal zoom)
        : m_base(basePixels * zoom)
    {
    }

    void blocks(QTextCursor &cursor, const std::vector<DocxBlock> &blocks, bool &reuse)
    {
        for (const DocxBlock &block : blocks) {
            if (const auto *paragraph = std::get_if<DocxParagraph>(&block.value))
                this->paragraph(cursor, *paragraph, reuse);
            else
                table(cursor, std::get<DocxTable>(block.value), reuse);
        }
    }

private:
    qreal headingScale(int level) const
    {
        // Index 0 is body text. The clamp keeps any level inside the table.
        static const qreal scales[] = {1.0, 1.6, 1.4, 1.25, 1.15, 1.1, 1.05};
        return scales[std::clamp(level, 0, 6)];
    }

    void paragraph(QTextCursor &cursor, const DocxParagraph &paragraph, bool &reuse)
    {
        QTextBlockFormat blockFormat;
        switch (paragraph.alignment) {
        case DocxParagraph::Align::start: blockFormat.setAlignment(Qt::AlignLeading); break;
        case DocxParagraph::Align::center: blockFormat.setAlignment(Qt::AlignHCenter); break;
        case DocxParagraph::Align::end: blockFormat.setAlignment(Qt::AlignTrailing); break;
        case DocxParagraph::Align::justify: blockFormat.setAlignment(Qt::AlignJustify); break;
        }
        // Spacing follows the base size. With a base of 21 the bottom margin is 8.4, a heading
        // gets 10.5 above it, and a list item is indented 25.2.
        blockFormat.setBottomMargin(m_base * 0.4);
        if (paragraph.headingLevel > 0)
            blockFormat.setTopMargin(m_base * 0.5);
        if (paragraph.listItem)
            blockFormat.setLeftMargin(m_base * 1.2);

        // The first paragraph of the document, of a cell, or after a table takes the empty block
        // already there. Inserting instead would leave a blank line before it.
        if (reuse)
            cursor.setBlockFormat(blockFormat);
        else
            cursor.insertBlock(blockFormat);
        reuse = false;

        const qreal scale = headingScale(paragraph.headingLevel);
        if (paragraph.listItem)
            cursor.insertText(QStringLiteral("• "), charFormat(DocxRun(), scale, paragraph.headingLevel > 0));
        for (const DocxRun &run : paragraph.runs)
            cursor.insertText(run.text, charFormat(run, scale, paragraph.headingLevel > 0));
    }

    QTextCharFormat charFormat(const DocxRun &run, qreal scale, bool heading) const
    {
        QTextCharFormat format;
        // A stated size is taken relative to Word's 11-point body and overrides the heading scale.
        // For example, 16 points on a 14-pixel base gives 14 × 16 / 11 ≈ 20.4, rounded to 20
        // pixels, never below 1.
        const qreal pixels = run.pointSize ? m_base * (*run.pointSize / kWordBodyPoints) : m_base * scale;
        format.setProperty(QTextFormat::FontPixelSize, std::max(1, qRound(pixels)));
        format.setFontWeight(run.bold || heading ? QFont::Bold : QFont::Normal);
        format.setFontItalic(run.italic);
        format.setFontUnderline(run.underline);
        format.setFontStrikeOut(run.strike);
        return format;
    }

    void table(QTextCursor &cursor, const DocxTable &table, bool &reuse)
    {
        const int rows = static_cast<int>(table.rows.size());
        const int columns = table.columnCount();
        // A table with no rows, or only empty ones, is not drawn at all.
        if (rows == 0 || columns == 0)
            return;
        // When the current block already holds a paragraph, a new block is opened for the table to
        // start from.
        if (!reuse)
            cursor.insertBlock();
        QTextTableFormat format;
        format.setBorder(1);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderCollapse(true);
        // Padding grows with the base size but never drops below 2 pixels.
        format.setCellPadding(std::max(2.0, m_base * 0.3));
        format.setCellSpacing(0);
        QTextTable *textTable = cursor.insertTable(rows, columns, format);
        for (int r = 0; r < rows; ++r) {
            const auto &row = table.rows[static_cast<size_t>(r)];
            // Rows shorter than the widest leave their trailing cells empty.
            for (int c = 0; c < static_cast<int>(row.size()) && c < columns; ++c) {
                QTextCursor cellCursor = textTable->cellAt(r, c).firstCursorPosition();
                // Each new cell already holds one empty block, which the cell's first paragraph
                // takes.
                bool cellReuse = true;
                // This recursion draws tables nested in cells with the same rules.
                blocks(cellCursor, row[static_cast<size_t>(c)].blocks, cellReuse);
            }
        }
        // Moves the outer cursor past the table so later blocks follow it instead of landing in
        // its last cell.
        cursor = textTable->lastCursorPosition();
        cursor.movePosition(QTextCursor::NextBlock);
        // Qt keeps an empty block after every table: the next paragraph takes it.
        reuse = true;
    }

    qreal m_base;
};

} // namespace

QString DocxParagraph::text() const
{
    QString all;
    // Tabs and line separators from the runs stay in the text.
    for (const DocxRun &run : runs)
        all += run.text;
    return all;
}

int DocxTable::columnCount() const
{
    // The widest row sets the table's width.
    size_t most = 0;
    for (const auto &row : rows)
        most = std::max(most, row.size());
    return static_cast<int>(most);
}

namespace {
void appendPlain(const std::vector<DocxBlock> &blocks, QStringList &lines)
{
    for (const DocxBlock &block : blocks) {
        if (const auto *paragraph = std::get_if<DocxParagraph>(&block.value)) {
            // Each paragraph is one line, so an empty paragraph leaves an empty line.
            lines << paragraph->text();
        } else {
            // Tables are flattened row by row and cell by cell, and nested tables the same way.
            for (const auto &row : std::get<DocxTable>(block.value).rows) {
                for (const DocxCell &cell : row)
                    appendPlain(cell.blocks, lines);
            }
        }
    }
}
} // namespace

QString DocxDocument::plainText() const
{
    QStringList lines;
    appendPlain(blocks, lines);
    return lines.join(QLatin1Char('\n'));
}

DocxDocument DocxReader::read(const QByteArray &docxBytes)
{
    if (docxBytes.isEmpty())
        fail(QStringLiteral("The document is empty."));
    // `QBuffer` takes a non-const array, while the parameter is const.
    QByteArray copy = docxBytes;
    QBuffer buffer(&copy);
    return readPackage(&buffer);
}

DocxDocument DocxReader::readFile(const QString &path)
{
    // Read from the disk as the package is walked, never whole.
    QFile file(path);
    // `readPackage` receives the file already open.
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("The document cannot be opened: ") + file.errorString());
    if (file.size() == 0)
        fail(QStringLiteral("The document is empty."));
    return readPackage(&file);
}

DocxDocument DocxReader::readPackage(QIODevice *package)
{
    ZipPackage::OpenFailure why = ZipPackage::OpenFailure::None;
    // Only the document part is ever looked at; names are compared exactly.
    const std::unique_ptr<ZipPackage::EntryReader> part =
        ZipPackage::component().openEntry(package, kDocumentPart, &why);
    // `fail` never returns, so no case falls through into the next.
    switch (why) {
    case ZipPackage::OpenFailure::None:
        break;
    case ZipPackage::OpenFailure::NotZip:
        fail(QStringLiteral("This is not a Word document (DOCX): the file is not a ZIP package."));
    case ZipPackage::OpenFailure::NoSuchEntry:
        fail(QStringLiteral("This is not a Word document (DOCX): it has no word/document.xml."));
    case ZipPackage::OpenFailure::Unreadable:
        fail(QStringLiteral("The document's text cannot be read (it may be encrypted or damaged)."));
    }
    // Even when no failure is reported, a missing reader is treated as unreadable.
    if (!part)
        fail(QStringLiteral("The document's text cannot be read (it may be encrypted or damaged)."));
    // A cheap early refusal based on the size the archive states. The loop below enforces the cap
    // on the real bytes.
    if (part->declaredSize() > kMaxDocumentXmlBytes)
        fail(QStringLiteral("The document is too large to show (its text is over %1).").arg(sizeText(kMaxDocumentXmlBytes)));

    // The size in the archive's directory may lie: count what really comes out.
    QByteArray xml;
    char chunk[64 * 1024];
    for (;;) {
        const qint64 got = part->device()->read(chunk, sizeof chunk);
        if (got < 0)
            fail(QStringLiteral("The document's text cannot be read (the archive is damaged)."));
        if (got == 0)
            break;
        // Tested before appending, so exactly 32 MiB is accepted and one byte more is refused, and
        // the buffer never grows past the cap.
        if (xml.size() + got > kMaxDocumentXmlBytes)
            fail(QStringLiteral("The document is too large to show (its text is over %1).").arg(sizeText(kMaxDocumentXmlBytes)));
        xml.append(chunk, got);
    }
    // A failure reported on closing the entry is taken as a damaged archive, even after all bytes
    // were read.
    if (!part->close())
        fail(QStringLiteral("The document's text cannot be read (the archive is damaged)."));
    return parseDocumentXml(xml);
}

// Also callable directly with raw document XML, which goes through the same parser and checks.
DocxDocument DocxReader::parseDocumentXml(const QByteArray &xml)
{
    DocumentXmlParser parser(xml);
    return parser.parse();
}

void DocxReader::render(const DocxDocument &document, QTextDocument *target, qreal baseFontSize, qreal zoom)
{
    target->clear();
    QFont font = target->defaultFont();
    // The default font carries the scaled base size, so text with no explicit size matches body
    // runs.
    font.setPixelSize(std::max(1, qRound(baseFontSize * zoom)));
    target->setDefaultFont(font);
    QTextCursor cursor(target);
    // All insertions form one edit step of the document.
    cursor.beginEditBlock();
    // Starts true, so the first paragraph takes the empty block left by `clear()`.
    bool reuse = true;
    Renderer renderer(baseFontSize, zoom);
    renderer.blocks(cursor, document.blocks, reuse);
    cursor.endEditBlock();
}
