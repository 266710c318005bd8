#pragma once

#include <QByteArray>
#include <QList>

// A ZIP archive built byte by byte, its entries stored as given (no
// compression), so a test knows where every part of it lies and can cut it
// anywhere.
struct ZipBytes {
    struct Entry {
        QByteArray name;
        QByteArray data;
    };

    QByteArray bytes;
    // Where each entry's data begins in `bytes`.
    QList<qsizetype> dataStarts;

    // With `zip64`, the end record's counts, size and offset are marked
    // 0xFFFF/0xFFFFFFFF and the real ones go in Zip64 end records before it.
    static ZipBytes stored(const QList<Entry> &entries, const QByteArray &comment = {}, bool zip64 = false);
    // A whole archive of exactly `size` bytes (at least 100): one entry of filler.
    static QByteArray ofSize(qsizetype size);
};
