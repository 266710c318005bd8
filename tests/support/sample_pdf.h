#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

// A small real PDF of one page with `text` on it. Header-only: only the
// widget tests, which link the GUI, include it.
inline QByteArray samplePdf(const QString &text = QStringLiteral("Report"))
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    painter.drawText(100, 100, text);
    painter.end();
    return bytes;
}
