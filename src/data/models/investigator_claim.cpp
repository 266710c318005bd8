/*
 * Sorts each investigator row into the MACT, OD or health line and reads it with that line's own
 * reading. One merged key index, built once from the three lines' keys, lets a row be located a
 * single time. The found values are then copied into the chosen line's own slot order before its
 * reading runs. A row of no known shape keeps its map, taken from the row itself or parsed from
 * its element text only when needed.
 */
#include "data/models/investigator_claim.h"

#include "data/models/record_readings.h"

#include <algorithm>
#include <array>
#include <vector>

using namespace record_fields;

namespace {

// Keys of a health row that OD and TPP rows lack (or may share: a row with
// "mact_no" or "vehicle_make" is told first).
constexpr std::array<const char *, 6> kHealthKeys{"date_of_admission", "insured_tab", "hospital_tab",
                                                  "pharmacy_tab", "pathology_tab", "radiology_tab"};

// Where each line's keys sit among every line's keys.
struct Layout {
    // The merged index; a key shared by several lines, such as "claim_no", holds one slot.
    KeyIndex all{{}};
    // Slots in `all` of each line's keys, in that line's own key order, so found[mact[i]] holds
    // the value of the MACT line's i-th key.
    std::vector<int> mact;
    std::vector<int> od;
    std::vector<int> health;
    int mactNo = -1;
    int vehicleMake = -1;
    int claimOf = -1;
    int claimNo = -1;
    std::array<int, kHealthKeys.size()> healthKeys{};
    int kept = -1;
};

const Layout &layout()
{
    // Built once, on first use; the merged keys list MACT keys first, then OD and health keys not
    // seen yet.
    static const Layout layout = [] {
        std::vector<const char *> keys;
        const auto add = [&keys](const char *key) {
            const auto same = std::find_if(keys.begin(), keys.end(),
                                           [key](const char *k) { return std::string_view(k) == key; });
            if (same == keys.end())
                keys.push_back(key);
        };
        for (const KeyIndex *line : {&RecordReading<MACTClaim>::keys(), &RecordReading<ODClaim>::keys(),
                                     &RecordReading<HealthClaim>::keys()}) {
            for (const char *key : line->keys())
                add(key);
        }
        // The keys that lineOf and claimNumberOf test are added only when no line already had
        // them, so every slotOf below finds a slot.
        for (const char *key : kHealthKeys)
            add(key);
        for (const char *key : {"mact_no", "vehicle_make", "claim_of", "claim_no"})
            add(key);
        Layout l;
        l.all = KeyIndex(keys);
        const auto slotsOf = [&l](const KeyIndex &line) {
            std::vector<int> slots;
            for (const char *key : line.keys())
                slots.push_back(l.all.slotOf(key));
            return slots;
        };
        l.mact = slotsOf(RecordReading<MACTClaim>::keys());
        l.od = slotsOf(RecordReading<ODClaim>::keys());
        l.health = slotsOf(RecordReading<HealthClaim>::keys());
        l.mactNo = l.all.slotOf("mact_no");
        l.vehicleMake = l.all.slotOf("vehicle_make");
        l.claimOf = l.all.slotOf("claim_of");
        l.claimNo = l.all.slotOf("claim_no");
        for (size_t i = 0; i < kHealthKeys.size(); ++i)
            l.healthKeys[i] = l.all.slotOf(kHealthKeys[i]);
        const int healthKept = RecordReading<HealthClaim>::keptMapSlot();
        // keptMapSlot counts in the health line's own order; it is moved into the merged order
        // through l.health, and -1 stays -1.
        l.kept = healthKept < 0 ? -1 : l.health[static_cast<size_t>(healthKept)];
        return l;
    }();
    return layout;
}

enum class Line { MACT, OD, Health, Other };

Line lineOf(std::span<const FieldValue> found)
{
    const Layout &l = layout();
    const auto at = [found](int slot) -> const FieldValue & { return found[static_cast<size_t>(slot)]; };
    // A key counts when it is there, also with a null value.
    if (at(l.mactNo).present)
        return Line::MACT;
    // Checked only after "mact_no", so a row with both "mact_no" and "vehicle_make" is MACT, and
    // one with "vehicle_make" and "insured_tab" is OD.
    if (at(l.vehicleMake).present)
        return Line::OD;
    for (const int slot : l.healthKeys) {
        if (at(slot).present)
            return Line::Health;
    }
    // This last test needs the value, not just the key: {"claim_of": "HEALTH", "claim_no": "H1"}
    // is Health, while "health" in lower case or a null claim_of gives Other.
    const FieldValue &claimOf = at(l.claimOf);
    if (claimOf.kind == FieldValue::Kind::Text && claimOf.text == "HEALTH")
        return Line::Health;
    return Line::Other;
}

template <typename Record>
Record readLine(std::span<const FieldValue> found, const std::vector<int> &slots, bool ownsRows)
{
    // Gathers the row's values into the line's own key order, the order that line's read expects,
    // as if the row had been located against that line's keys alone.
    std::vector<FieldValue> lineFound(slots.size());
    for (size_t i = 0; i < slots.size(); ++i)
        lineFound[i] = found[static_cast<size_t>(slots[i])];
    return RecordReading<Record>::read(lineFound, ownsRows);
}

template <typename OtherMap>
InvestigatorListEntry entryOf(std::span<const FieldValue> found, bool ownsRows, OtherMap otherMap)
{
    const Layout &l = layout();
    InvestigatorListEntry entry;
    // Read before the line is chosen, so an Other row still carries its number.
    entry.claimNumber = InvestigatorReading::claimNumberOf(found);
    switch (lineOf(found)) {
    case Line::MACT:
        entry.claim = readLine<MACTClaim>(found, l.mact, ownsRows);
        break;
    case Line::OD:
        entry.claim = readLine<ODClaim>(found, l.od, ownsRows);
        break;
    case Line::Health:
        entry.claim = readLine<HealthClaim>(found, l.health, ownsRows);
        break;
    case Line::Other:
        // otherMap runs only here, so the element text is parsed, or the row copied, only for rows
        // of no known shape.
        entry.claim = otherMap();
        break;
    }
    return entry;
}

} // namespace

namespace record_fields {

const KeyIndex &InvestigatorReading::keys() { return layout().all; }

int InvestigatorReading::keptMapSlot() { return layout().kept; }

QString InvestigatorReading::claimNumberOf(std::span<const FieldValue> found)
{
    return rawText(found[static_cast<size_t>(layout().claimNo)]);
}

InvestigatorListEntry InvestigatorReading::readElement(std::span<const FieldValue> found,
                                                       std::string_view elementText)
{
    // The fast reader has checked the text.
    return entryOf(found, false, [elementText] { return Json::parse(elementText.begin(), elementText.end()); });
}

InvestigatorListEntry InvestigatorReading::fromMap(const Json &row)
{
    if (!row.is_object())
        notAnObject(recordName, row.type_name());
    // The map-form road keeps an unknown row as a copy of `row` itself.
    return entryOf(locate(row, keys()), false, [&row] { return row; });
}

} // namespace record_fields
