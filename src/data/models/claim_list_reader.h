#pragma once

#include "data/models/health_claim.h"
#include "data/models/mact_claim.h"
#include "data/models/od_claim.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <string_view>

// How an answer held its list of claims.
enum class ClaimListShape {
    Bare,           // the answer is the list
    Wrapped,        // {"success": true, "data": list}; a missing or null "data" is no claims
    WrappedNotList, // {"success": true, "data": <not a list>}
    NoList,         // anything else
};

// What an answer that is an object held beside its list, for callers whose
// shapes differ (the closed lists take a list under "data" whatever
// "success" says, and refuse a null "data").
struct ClaimListWrapping {
    enum class Data { Absent, Null, List, Other };
    bool success = false; // "success" is true
    Data data = Data::Absent;
    // The answer's first non-empty text of "message", "error" and "detail".
    QString message;
    bool operator==(const ClaimListWrapping &) const = default;
};

template <typename Record>
struct ClaimListAnswer {
    struct Skipped {
        qsizetype index = 0;
        // "claim_no" or else "_id" when text; "unknown" otherwise (the
        // reading may say otherwise).
        QString claimNumber;
        QString reason;
        // The element's kind ("array", "number", ...) when it was no object.
        const char *notAnObject = nullptr;
    };

    ClaimListShape shape = ClaimListShape::NoList;
    ClaimListWrapping wrapping;
    // Elements of the list, read or skipped.
    qsizetype elementCount = 0;
    QList<Record> records;
    // Malformed elements, in list order; the caller logs them.
    QList<Skipped> skipped;
};

namespace record_fields {
template <typename R>
struct RecordReading;
}

// Reads a backend answer of claims straight from its bytes into records,
// with the records' own reading rules (the same code `fromMap` runs), many
// times faster than a DOM of ordered JSON. Rows inside a claim stay the text
// the backend sent until a screen reads them.
//
// An answer that is not JSON throws the same "FormatException: " as
// parseJson. The rare answer the fast parser refuses but is still JSON (a
// number beyond 64 bits, nesting deeper than 1024) is read by `fromMap`.
//
// `Reading` is how an element becomes a record (record_fields::RecordReading
// is the records' own `fromMap`): `keys()`, `keptMapSlot()`, `recordName` and
// `read(found, ownsRows)`. It may add `readElement(found, elementText)` for a
// step that needs the element's text, `fromMap(element)` for the map-form
// road, and `claimNumberOf(found)` for the number a skip names.
struct ClaimListReader {
    // Called with each element's JSON text, for a debug line; may be empty.
    using ElementText = std::function<void(std::string_view)>;

    // `body` is taken by value: it is padded in place for the parser, not copied.
    template <typename Record, typename Reading = record_fields::RecordReading<Record>>
    static ClaimListAnswer<Record> read(QByteArray body, const ElementText &elementText = {});

    // An answer of `fromBytes` or more (0: a megabyte) is read by `threads`
    // threads; 0 (the default) takes as many as the machine has cores, less
    // one for the window, at most four.
    static void setReadingThreads(int threads, qsizetype fromBytes = 0);

    // The map-form road with the same answer shapes: what `read` falls back to.
    template <typename Record, typename Reading = record_fields::RecordReading<Record>>
    static ClaimListAnswer<Record> readWithMapForms(const QByteArray &body, const ElementText &elementText = {});
};

extern template ClaimListAnswer<HealthClaim> ClaimListReader::read<HealthClaim>(QByteArray, const ElementText &);
extern template ClaimListAnswer<ODClaim> ClaimListReader::read<ODClaim>(QByteArray, const ElementText &);
extern template ClaimListAnswer<MACTClaim> ClaimListReader::read<MACTClaim>(QByteArray, const ElementText &);
extern template ClaimListAnswer<HealthClaim> ClaimListReader::readWithMapForms<HealthClaim>(const QByteArray &,
                                                                                           const ElementText &);
extern template ClaimListAnswer<ODClaim> ClaimListReader::readWithMapForms<ODClaim>(const QByteArray &,
                                                                                   const ElementText &);
extern template ClaimListAnswer<MACTClaim> ClaimListReader::readWithMapForms<MACTClaim>(const QByteArray &,
                                                                                       const ElementText &);
