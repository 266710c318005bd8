#pragma once

// Each claim record's one way of being read from the values of its keys,
// shared by the map-form reader (`fromMap`) and the fast list reader.

#include "data/models/health_claim.h"
#include "data/models/mact_claim.h"
#include "data/models/od_claim.h"
#include "data/models/record_fields.h"

#include <span>

namespace record_fields {

template <>
struct RecordReading<HealthClaim> {
    static constexpr const char *recordName = "HealthClaim";
    // The keys, the fields' first.
    static const KeyIndex &keys();
    // Throws DataException naming the key at fault.
    static HealthClaim read(std::span<const FieldValue> found, bool ownsRows);
    // The slot of a map whose members the fast reader keeps; -1 for none.
    static int keptMapSlot();
};

template <>
struct RecordReading<ODClaim> {
    static constexpr const char *recordName = "ODClaim";
    // The keys, the fields' first.
    static const KeyIndex &keys();
    // Throws DataException naming the key at fault.
    static ODClaim read(std::span<const FieldValue> found, bool ownsRows);
    // The slot of a map whose members the fast reader keeps; -1 for none.
    static int keptMapSlot();
};

template <>
struct RecordReading<MACTClaim> {
    static constexpr const char *recordName = "MACTClaim";
    // The keys, the fields' first.
    static const KeyIndex &keys();
    // Throws DataException naming the key at fault.
    static MACTClaim read(std::span<const FieldValue> found, bool ownsRows);
    // The slot of a map whose members the fast reader keeps; -1 for none.
    static int keptMapSlot();
};

} // namespace record_fields
