// The DOCX reader on word/document.xml itself, read and rendered as the
// viewer does.
#include "fuzz_support.h"

#include "core/exceptions/text_exception.h"
#include "data/documents/docx_reader.h"

#include <QTextDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::setUp(true);
    try {
        // Raw document.xml bytes with no ZIP container around them; both plain text and rendering
        // are exercised.
        const DocxDocument document = DocxReader::parseDocumentXml(Fuzz::bytes(data, size));
        (void)document.plainText();
        QTextDocument target;
        DocxReader::render(document, &target, 14.0, 1.25);
        (void)target.toPlainText();
    } catch (const TextException &e) {
        // Only TextException is caught, so any other exception escapes and the fuzzer reports it.
        Fuzz::expect(e.text().startsWith(QLatin1String("Exception: ")), "every failure is a readable sentence");
    }
    return 0;
}
