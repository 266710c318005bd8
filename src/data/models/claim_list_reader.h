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

template <typename Record>
struct ClaimListAnswer {
    struct Skipped {
        qsizetype index = 0;
        // "claim_no" or else "_id" when text; "unknown" otherwise.
        QString claimNumber;
        QString reason;
    };

    ClaimListShape shape = ClaimListShape::NoList;
    // Elements of the list, read or skipped.
    qsizetype elementCount = 0;
    QList<Record> records;
    // Malformed elements, in list order; the caller logs them.
    QList<Skipped> skipped;
};

// Reads a backend answer of claims straight from its bytes into records,
// with the records' own reading rules (the same code `fromMap` runs), many
// times faster than a DOM of ordered JSON. Rows inside a claim stay the text
// the backend sent until a screen reads them.
//
// An answer that is not JSON throws the same "FormatException: " as
// parseJson. The rare answer the fast parser refuses but is still JSON (a
// number beyond 64 bits, nesting deeper than 1024) is read by `fromMap`.
struct ClaimListReader {
    // Called with each element's JSON text, for a debug line; may be empty.
    using ElementText = std::function<void(std::string_view)>;

    // `body` is taken by value: it is padded in place for the parser, not copied.
    template <typename Record>
    static ClaimListAnswer<Record> read(QByteArray body, const ElementText &elementText = {});

    // An answer of `fromBytes` or more (0: a megabyte) is read by `threads`
    // threads; 0 (the default) takes as many as the machine has cores, less
    // one for the window, at most four.
    static void setReadingThreads(int threads, qsizetype fromBytes = 0);

    // The map-form road with the same answer shapes: what `read` falls back to.
    template <typename Record>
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
