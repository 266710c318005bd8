#pragma once

#include "core/utils/json.h"
#include "data/models/claim_rows.h"
#include "data/models/health_claim.h"
#include "data/models/mact_claim.h"
#include "data/models/od_claim.h"
#include "data/models/record_fields.h"

#include <QList>
#include <QStringList>

#include <span>

// The claim store's own readers of closed OD and TPP claims. Stricter than
// the records' map readers: a text key must hold text, a whole-number key an
// integer, a flag key true or false, an amount a number (15 and 15.0 alike);
// a missing or null key takes its default. A value of another kind throws
// DataException naming the key.
struct ClosedClaimReaders {
    static MotorClaim readMotorClaim(const Json &map);
    static TPPClaim readTPPClaim(const Json &map);

    // Rows from any value: a list gives one row per element (a list element
    // as it is, any other element as a row of that one element); anything
    // else gives no rows.
    static ClaimRows convertToListOfLists(const Json *value);

    // A closed list read element by element: an element that cannot be read
    // is left out and its reason kept, so the rest of the list is still shown.
    template <typename Record>
    struct Result {
        QList<Record> records;
        // "element <index among the objects>: <reason>".
        QStringList skipped;
        bool operator==(const Result &) const = default;
    };
    static Result<HealthClaim> readHealthList(const Json &array);
    static Result<MotorClaim> readMotorList(const Json &array);
    static Result<TPPClaim> readTPPList(const Json &array);

    // The reason kept for the element at `objectIndex` among the list's objects.
    static QString skipReason(qsizetype objectIndex, const QString &reason);
};

namespace record_fields {

// The strict rules above as a reading of found values, so the map-form road
// (`readMotorClaim`) and the fast list reader (ClaimListReader) share them.
template <typename R>
struct ClosedReading;

template <>
struct ClosedReading<MotorClaim> {
    static constexpr const char *recordName = "closed OD claim";
    static const KeyIndex &keys();
    static MotorClaim read(std::span<const FieldValue> found, bool ownsRows);
    static int keptMapSlot() { return -1; }
    static MotorClaim fromMap(const Json &map);
};

template <>
struct ClosedReading<TPPClaim> {
    static constexpr const char *recordName = "closed TPP claim";
    static const KeyIndex &keys();
    static TPPClaim read(std::span<const FieldValue> found, bool ownsRows);
    static int keptMapSlot() { return -1; }
    static TPPClaim fromMap(const Json &map);
};

} // namespace record_fields
