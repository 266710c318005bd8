// The DOCX reader on whole packages: the ZIP container, its directory and the
// document part inside, read and rendered as the viewer does.
#include "fuzz_support.h"

#include "core/exceptions/text_exception.h"
#include "data/documents/docx_reader.h"

#include <QTextDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::setUp(true);
    try {
        const DocxDocument document = DocxReader::read(Fuzz::bytes(data, size));
        QTextDocument target;
        DocxReader::render(document, &target, 14.0);
    } catch (const TextException &e) {
        Fuzz::expect(e.text().startsWith(QLatin1String("Exception: ")), "every failure is a readable sentence");
    }
    return 0;
}
