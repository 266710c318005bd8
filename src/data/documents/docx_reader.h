#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

class QIODevice;
class QTextDocument;

// The readable content of a Word (DOCX) document: paragraphs of formatted
// runs and tables. Nothing else of the package is kept.
struct DocxRun {
    QString text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    // Size in points as the document states it.
    std::optional<double> pointSize;
};

struct DocxParagraph {
    enum class Align { start, center, end, justify };
    QList<DocxRun> runs;
    Align alignment = Align::start;
    // 1..6 for headings, 0 for body text.
    int headingLevel = 0;
    bool listItem = false;

    QString text() const;
};

struct DocxBlock;

struct DocxCell {
    std::vector<DocxBlock> blocks;
};

struct DocxTable {
    std::vector<std::vector<DocxCell>> rows;
    int columnCount() const;
};

struct DocxBlock {
    std::variant<DocxParagraph, DocxTable> value;
};

struct DocxDocument {
    std::vector<DocxBlock> blocks;
    // All text, paragraphs on their own lines (tables cell by cell).
    QString plainText() const;
};

// Reads DOCX files that come from outside (the backend, a user's disk), so it
// trusts nothing: it opens only "word/document.xml", stops at a size cap
// however the archive describes itself, refuses document type declarations
// (so no entity is ever expanded or fetched), and follows no links. Every
// failure throws "Exception: " + a sentence the user can read.
struct DocxReader {
    // Uncompressed bytes of word/document.xml read at most.
    static constexpr qint64 kMaxDocumentXmlBytes = 32 * 1024 * 1024;
    // Tables inside tables deeper than this are refused.
    static constexpr int kMaxNesting = 16;
    // Containers inside containers (content controls, insertions, links,
    // smart tags) deeper than this are refused. Real documents nest a few;
    // each level is a step of the reader's recursion, so a hostile one
    // thousands deep would overflow the stack.
    static constexpr int kMaxContainerNesting = 64;

    static DocxDocument read(const QByteArray &docxBytes);
    // The same from a file on disk.
    static DocxDocument readFile(const QString &path);
    static DocxDocument parseDocumentXml(const QByteArray &xml);

    // Fills `target` (cleared first). Body text is `baseFontSize` pixels, every
    // size scaled by `zoom`.
    static void render(const DocxDocument &document, QTextDocument *target, qreal baseFontSize, qreal zoom = 1.0);

private:
    static DocxDocument readPackage(QIODevice *package);
};
