#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

// A real PDF of `pages` pages, each reading "Page n", made in memory.
// Header-only: the preview tests and the page-picking benchmark share it.
namespace pdf_fixture {

inline QByteArray makePdf(int pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        for (int i = 0; i < pages; ++i) {
            if (i > 0)
                writer.newPage();
            painter.drawText(200, 200, QStringLiteral("Page %1").arg(i + 1));
        }
    }
    return bytes;
}

} // namespace pdf_fixture
