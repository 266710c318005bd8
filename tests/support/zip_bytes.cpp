/*
 * Lays out a stored ZIP archive byte by byte for tests. Each entry's local header and data go
 * straight into the result, and its central directory entry goes into a separate buffer that
 * follows them. Optional Zip64 end records come next, then the end record with the caller's
 * comment. Every offset written into a record is measured from the chosen origin, while dataStarts
 * holds absolute positions in the returned bytes. ofSize builds on stored to reach an exact total
 * length.
 */
#include "support/zip_bytes.h"

#include <zlib.h>

namespace {
// Appends the low `width` bytes of `value`, least significant first: put(out, 0x1234, 2) appends
// 0x34 then 0x12.
void put(QByteArray &out, quint64 value, int width)
{
    for (int i = 0; i < width; ++i)
        out += char((value >> (8 * i)) & 0xFF);
}
} // namespace

ZipBytes ZipBytes::stored(const QList<Entry> &entries) { return stored(entries, Layout{}); }

ZipBytes ZipBytes::stored(const QList<Entry> &entries, const Layout &layout)
{
    ZipBytes zip;
    zip.bytes = layout.prefix;
    // What the records' offsets count from.
    const quint64 origin = layout.offsetsFromBodyStart ? 0 : quint64(layout.prefix.size());
    QByteArray directory;
    for (const Entry &entry : entries) {
        // With a 100-byte prefix and offsets counted from the archive's own start, the origin is
        // 100, so the first local header is recorded at offset 0.
        const quint64 offset = zip.bytes.size() - origin;
        const auto crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(entry.data.constData()), uInt(entry.data.size())));
        QByteArray &local = zip.bytes;
        local += QByteArray("PK\x03\x04", 4);
        put(local, 20, 2); // version needed
        put(local, 0, 2);  // flags
        put(local, 0, 2);  // stored
        put(local, 0, 4);  // time, date
        put(local, crc, 4);
        put(local, entry.data.size(), 4);
        put(local, entry.data.size(), 4);
        put(local, entry.name.size(), 2);
        put(local, 0, 2);
        local += entry.name;
        // Taken after the name is written, so it points at the first data byte, counted with any
        // prefix included.
        zip.dataStarts << local.size();
        local += entry.data;

        directory += QByteArray("PK\x01\x02", 4);
        put(directory, 20, 2); // made by
        put(directory, 20, 2); // needed
        put(directory, 0, 2);
        put(directory, 0, 2);
        put(directory, 0, 4);
        put(directory, crc, 4);
        put(directory, entry.data.size(), 4);
        put(directory, entry.data.size(), 4);
        put(directory, entry.name.size(), 2);
        put(directory, 0, 2); // extra
        put(directory, 0, 2); // comment
        put(directory, 0, 2); // disk
        put(directory, 0, 2); // internal attributes
        put(directory, 0, 4); // external attributes
        put(directory, offset, 4);
        directory += entry.name;
    }
    const quint64 directoryOffset = zip.bytes.size() - origin;
    zip.bytes += directory;
    const quint64 count = entries.size();
    if (layout.zip64 != Zip64::none) {
        // Taken before the Zip64 record is appended, so the locator below points at the record's
        // own start.
        const quint64 record = zip.bytes.size() - origin;
        zip.bytes += QByteArray("PK\x06\x06", 4);
        // The Zip64 record's size counts only what follows this field: 2+2+4+4+8+8+8+8 = 44 bytes.
        put(zip.bytes, 44, 8); // the rest of the record
        put(zip.bytes, 45, 2);
        put(zip.bytes, 45, 2);
        put(zip.bytes, 0, 4);
        put(zip.bytes, 0, 4);
        put(zip.bytes, count, 8);
        put(zip.bytes, count, 8);
        put(zip.bytes, directory.size(), 8);
        put(zip.bytes, directoryOffset, 8);
        zip.bytes += QByteArray("PK\x06\x07", 4);
        put(zip.bytes, 0, 4);
        put(zip.bytes, record, 8);
        put(zip.bytes, 1, 4);
    }
    const bool marked = layout.zip64 == Zip64::marked;
    zip.bytes += QByteArray("PK\x05\x06", 4);
    put(zip.bytes, 0, 2);
    put(zip.bytes, 0, 2);
    // Marked mode writes the all-ones values that send a reader to the Zip64 record; otherwise the
    // real values go here, cut by put to the field's width.
    put(zip.bytes, marked ? 0xFFFF : count, 2);
    put(zip.bytes, marked ? 0xFFFF : count, 2);
    put(zip.bytes, marked ? 0xFFFFFFFF : directory.size(), 4);
    put(zip.bytes, marked ? 0xFFFFFFFF : directoryOffset, 4);
    put(zip.bytes, layout.comment.size(), 2);
    zip.bytes += layout.comment;
    return zip;
}

QByteArray ZipBytes::ofSize(qsizetype size)
{
    // Header 30 + name 5, directory entry 46 + name 5, end record 22.
    const qsizetype overhead = 30 + 5 + 46 + 5 + 22;
    // ofSize(1000) gives 1000 - 108 = 892 filler bytes; each 5 in the overhead is the length of
    // "a.txt".
    return stored({{"a.txt", QByteArray(size - overhead, 'z')}}).bytes;
}
