#pragma once

#include "core/utils/json.h"
#include "data/models/health_claim.h"
#include "data/models/mact_claim.h"
#include "data/models/od_claim.h"
#include "data/models/record_fields.h"

#include <QString>

#include <span>
#include <string_view>
#include <variant>

// One claim assigned to an investigator: the record of its line, or the
// backend's map when the row has no known shape.
using InvestigatorClaim = std::variant<MACTClaim, ODClaim, HealthClaim, Json>;

// One row of an investigator's list as read.
struct InvestigatorListEntry {
    InvestigatorClaim claim;
    // "claim_no" as the logs show it: a text as it is, another value as its
    // JSON text, "null" when missing.
    QString claimNumber;
    bool operator==(const InvestigatorListEntry &) const = default;
};

namespace record_fields {

// An investigator's lists mix the three lines: each row's line is told by
// its keys ("mact_no", then "vehicle_make", then a health key or "claim_of"
// "HEALTH"), and the row is read by that line's own reading. Shared by the
// map-form road and the fast list reader.
struct InvestigatorReading {
    static constexpr const char *recordName = "investigator claim";
    // Every line's keys.
    static const KeyIndex &keys();
    static int keptMapSlot();
    // Throws DataException naming the key at fault. A row of no known shape
    // is kept as the map its text holds.
    static InvestigatorListEntry readElement(std::span<const FieldValue> found, std::string_view elementText);
    static InvestigatorListEntry fromMap(const Json &row);
    static QString claimNumberOf(std::span<const FieldValue> found);
};

} // namespace record_fields
