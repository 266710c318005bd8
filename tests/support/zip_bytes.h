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

    // Zip64 end records before the end record: none; with the end record's
    // counts, size and offset marked 0xFFFF/0xFFFFFFFF; or beside the real
    // 32-bit values, as writers add them once the directory starts past 2 GiB.
    enum class Zip64 { none, marked, realValues };

    struct Layout {
        QByteArray comment = {};
        Zip64 zip64 = Zip64::none;
        // Bytes before the archive: a self-extractor's stub.
        QByteArray prefix = {};
        // Offsets count from the body's start, prefix included (a writer
        // that adjusts a self-extractor), instead of the archive's own.
        bool offsetsFromBodyStart = false;
    };

    static ZipBytes stored(const QList<Entry> &entries);
    static ZipBytes stored(const QList<Entry> &entries, const Layout &layout);
    // A whole archive of exactly `size` bytes (at least 100): one entry of filler.
    static QByteArray ofSize(qsizetype size);
};
