/*
 * Builds small documents in memory as byte strings. The PDF is written object by object and closed
 * with its cross-reference table. The DOCX is three XML parts packed by zip. contentTypeFor maps a
 * file extension to a MIME type. Text bound for either format first passes through an escaper:
 * pdfText for PDF string literals, xmlText for WordprocessingML. zip reports each failure by
 * throwing std::runtime_error.
 */
#include "documents.h"

#include "text_util.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QBuffer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>

namespace documents {

namespace {

std::string pdfText(const std::string &text)
{
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Parentheses and backslashes get a backslash so they cannot end the PDF string literal
        // early. Bytes of the form 10xxxxxx continue a UTF-8 sequence and are dropped, so "é",
        // which is two bytes, becomes a single '?'.
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte >= 0x7f) {
            // The standard font has no glyphs for them; a UTF-8 sequence shows once.
            if ((byte & 0xC0) != 0x80)
                out += '?';
        } else {
            out += c;
        }
    }
    return out;
}

std::string xmlText(const std::string &text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            // Control characters other than tab are not allowed in XML 1.0.
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\t')
                out += c;
        }
    }
    return out;
}

// Sizes are in half-points: 32 gives 16 pt and 22 gives 11 pt. Only the run text is escaped, since
// the other values here are fixed.
std::string paragraph(const std::string &text, bool bold, int halfPoints)
{
    std::string properties = "<w:rPr>";
    if (bold)
        properties += "<w:b/>";
    properties += "<w:sz w:val=\"" + std::to_string(halfPoints) + "\"/></w:rPr>";
    return "<w:p><w:r>" + properties + "<w:t xml:space=\"preserve\">" + xmlText(text) + "</w:t></w:r></w:p>";
}

std::string cell(const std::string &text, bool bold)
{
    // Cell width is in twentieths of a point, so two cells add up to the table's 9000.
    return "<w:tc><w:tcPr><w:tcW w:w=\"4500\" w:type=\"dxa\"/></w:tcPr>" + paragraph(text, bold, 22) + "</w:tc>";
}

} // namespace

std::string pdf(const std::string &title, const std::vector<std::string> &lines, int pages)
{
    // A zero or negative count still gives one page.
    pages = std::max(pages, 1);
    // Objects: 1 catalog, 2 page tree, 3 font, then a page and its contents per page.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::string kids;
    for (int page = 1; page <= pages; ++page) {
        std::string content = "BT /F1 18 Tf 56 780 Td (" + pdfText(title) + ") Tj /F1 12 Tf 16 TL T* T*";
        if (pages > 1)
            content += " (Page " + std::to_string(page) + " of " + std::to_string(pages) + ") Tj T* T*";
        int shown = 0;
        for (const auto &line : lines) {
            if (++shown > 40)
                break; // the text fits one page
            content += " (" + pdfText(line) + ") Tj T*";
        }
        content += " ET\n";
        // Objects are numbered by index + 1, so with two pages the page objects are 4 and 6 and
        // their contents are 5 and 7.
        const std::size_t pageObject = objects.size() + 1;
        kids += (kids.empty() ? "" : " ") + std::to_string(pageObject) + " 0 R";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> "
                          "/Contents " + std::to_string(pageObject + 1) + " 0 R >>");
        // The length counts the content with its trailing newline, which is every byte between
        // "stream\n" and "endstream".
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
    }
    // Filled in last, because the page tree needs every page's object number.
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";

    std::string out = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Recorded before the object is written, so each offset is where its "n 0 obj" line
        // begins.
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        char entry[32];
        // Each entry is exactly 20 bytes, as the cross-reference format needs; entry 0 above is
        // the head of the free list.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        out += entry;
    }
    // Size counts object 0 too, so it is one more than the number of objects written.
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

std::string docx(const std::string &title, const std::string &subtitle, const std::vector<Field> &fields)
{
    std::string body = paragraph(title, true, 32) + paragraph(subtitle, false, 22);
    body += "<w:tbl><w:tblPr><w:tblW w:w=\"9000\" w:type=\"dxa\"/><w:tblBorders>"
            "<w:top w:val=\"single\" w:sz=\"4\"/><w:left w:val=\"single\" w:sz=\"4\"/>"
            "<w:bottom w:val=\"single\" w:sz=\"4\"/><w:right w:val=\"single\" w:sz=\"4\"/>"
            "<w:insideH w:val=\"single\" w:sz=\"4\"/><w:insideV w:val=\"single\" w:sz=\"4\"/>"
            "</w:tblBorders></w:tblPr>";
    // One row per field, with the name in bold and the value in plain text.
    for (const auto &[name, value] : fields)
        body += "<w:tr>" + cell(name, true) + cell(value, false) + "</w:tr>";
    body += "</w:tbl>";

    const std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
        body + "</w:body></w:document>";
    const std::string contentTypes =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "</Types>";
    const std::string relations =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/></Relationships>";
    // The content types part names the document's type, and the relations part marks
    // word/document.xml as the main document.
    return zip({{"[Content_Types].xml", contentTypes}, {"_rels/.rels", relations}, {"word/document.xml", document}});
}

std::string zip(const std::vector<Entry> &entries)
{
    QBuffer buffer; // QuaZip opens and closes it
    QuaZip archive(&buffer);
    // Entry names are stored flagged as UTF-8.
    archive.setUtf8Enabled(true);
    if (!archive.open(QuaZip::mdCreate))
        throw std::runtime_error("cannot create the archive");
    for (const auto &[name, bytes] : entries) {
        QuaZipFile file(&archive);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(QString::fromStdString(name))))
            throw std::runtime_error("cannot add " + name + " to the archive");
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        file.close();
        // Checked after close, once the entry is finished, so a failure to write it shows up here.
        if (file.getZipError() != 0)
            throw std::runtime_error("cannot write " + name + " to the archive");
    }
    archive.close();
    if (archive.getZipError() != 0)
        throw std::runtime_error("cannot finish the archive");
    // Read only after the archive has been closed and finished.
    return buffer.data().toStdString();
}

std::string contentTypeFor(const std::string &fileName)
{
    static const std::map<std::string, std::string> types = {
        {"pdf", "application/pdf"},
        {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"doc", "application/msword"},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},
        {"mp3", "audio/mpeg"},
        {"wav", "audio/wav"},
        {"m4a", "audio/mp4"},
        {"mp4", "video/mp4"},
        {"mov", "video/quicktime"},
        {"txt", "text/plain"},
        {"zip", "application/zip"},
    };
    const auto dot = fileName.find_last_of('.');
    if (dot == std::string::npos)
        return "application/octet-stream";
    // Only the part after the last dot counts, lowercased: "Report.PDF" gives application/pdf,
    // while "a.tar.gz" and names without a dot give application/octet-stream.
    const auto found = types.find(text_util::lower(fileName.substr(dot + 1)));
    return found == types.end() ? "application/octet-stream" : found->second;
}

} // namespace documents
