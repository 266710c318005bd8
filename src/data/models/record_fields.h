#pragma once

// Table-driven reading and writing of the claim records' map forms: each
// record lists its fields once, in declaration order, with the rule that
// reads it, so the map form and the key order cannot drift apart.

#include "core/utils/json.h"
#include "data/models/claim_rows.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace record_fields {

enum class Rule {
    Text,          // text; missing or null gives ""; another kind throws
    LenientFlag,   // true, "true" in any case, "1" or 1; anything else false
    StrictFlag,    // true or false; missing gives false; another kind throws
    DigitsInteger, // non-digits (but "-") stripped from text before parsing
    Integer,       // a number (truncated) or the text of one; otherwise 0
    Real,          // a number or the text of one; otherwise 0.0
    Rows,          // a list of rows; a non-list element becomes an empty row
    ProviderText,  // any value's text, trimmed; missing, empty or "null" gives "N/A"
};

// A value as the reading rules see it, whichever JSON reader found it: the
// map-form reader (nlohmann) and the fast list reader (simdjson) both hand
// their values over in this form, so every rule below exists once.
struct FieldValue;

struct FieldMember {
    std::string_view key;
    const FieldValue *value;
};

struct FieldValue {
    enum class Kind : quint8 { Missing, Flag, Integer, Unsigned, Real, Text, List, Map };
    Kind kind = Kind::Missing;
    // The key was there, also when its value is null.
    bool present = false;
    union {
        bool flag;
        qint64 integer;          // every whole number in the signed range
        quint64 unsignedInteger; // only above it
        double real = 0.0;
    };
    // Text: the UTF-8 text. List and Map from the fast reader: their JSON text.
    std::string_view text;
    // From the map-form reader: the value itself.
    const Json *json = nullptr;
    // A Map from the fast reader, where one was kept: its members in order.
    const FieldMember *members = nullptr;
    quint32 memberCount = 0;
    // Text the reader already holds as a QString (the same text): claims
    // repeat many values, and a shared QString costs no allocation.
    const QString *shared = nullptr;
    // A List from the fast reader whose text lies in this block (the lists
    // of one claim share one), so its rows keep the block, not a copy.
    const QByteArray *textBlock = nullptr;

    // Null or missing gives Missing.
    static FieldValue of(const Json *value);
    static FieldValue ofText(std::string_view utf8);

    bool isMissing() const { return kind == Kind::Missing; }
    bool isNumber() const { return kind == Kind::Integer || kind == Kind::Unsigned || kind == Kind::Real; }
    double number() const;
    // The kind's name as nlohmann names it ("null" for Missing).
    const char *kindName() const;
    // The value as JSON, for the rare rules that show a non-text value.
    Json toJson() const;
};

QString readText(const FieldValue &value, const char *key);
bool readLenientFlag(const FieldValue &value);
bool readStrictFlag(const FieldValue &value, const char *key);
qint64 readDigitsInteger(const FieldValue &value);
qint64 readInteger(const FieldValue &value);
double readReal(const FieldValue &value);
QString readProviderText(const FieldValue &value);
// Rows by rule L; with `owned` the rows are moved out of the map-form value.
ClaimRows readRows(const FieldValue &value, bool owned);
// The raw value as debug text: "null" when missing.
QString rawText(const FieldValue &value);
// Optional text ("_id"): missing or null gives nothing; another kind throws.
std::optional<QString> readOptionalText(const FieldValue &value, const char *key);
// Throws as `readOptionalText` does, without making the text.
void checkOptionalText(const FieldValue &value, const char *key);
// A map's members, from either reader; false when the value is no map.
bool forEachMember(const FieldValue &value, const std::function<void(std::string_view, const FieldValue &)> &visit);
[[noreturn]] void notAnObject(const char *recordName, const char *kindName);

template <typename R>
using Member = std::variant<QString R::*, bool R::*, qint64 R::*, std::optional<qint64> R::*, double R::*,
                            ClaimRows R::*>;

template <typename R>
struct Field {
    const char *key;
    Rule rule;
    Member<R> member;
};

// Each value is read in full before it is assigned. With `ownsValue` the
// rows are moved out of a map-form value instead of copied.
template <typename R>
void readInto(R &record, const Field<R> &field, const FieldValue &value, bool ownsValue = false)
{
    std::visit(
        [&](auto member) {
            using T = std::remove_reference_t<decltype(record.*member)>;
            if constexpr (std::is_same_v<T, QString>) {
                record.*member = field.rule == Rule::ProviderText ? readProviderText(value)
                                                                  : readText(value, field.key);
            } else if constexpr (std::is_same_v<T, bool>) {
                record.*member = field.rule == Rule::StrictFlag ? readStrictFlag(value, field.key)
                                                                : readLenientFlag(value);
            } else if constexpr (std::is_same_v<T, qint64> || std::is_same_v<T, std::optional<qint64>>) {
                record.*member = field.rule == Rule::DigitsInteger ? readDigitsInteger(value) : readInteger(value);
            } else if constexpr (std::is_same_v<T, double>) {
                record.*member = readReal(value);
            } else {
                static_assert(std::is_same_v<T, ClaimRows>);
                record.*member = readRows(value, ownsValue);
            }
        },
        field.member);
}

template <typename R>
Json writeOf(const R &record, const Field<R> &field)
{
    return std::visit(
        [&](auto member) -> Json {
            const auto &value = record.*member;
            using T = std::remove_cvref_t<decltype(value)>;
            if constexpr (std::is_same_v<T, QString>)
                return toUtf8(value);
            else if constexpr (std::is_same_v<T, std::optional<qint64>>)
                return value ? Json(*value) : Json(nullptr);
            else if constexpr (std::is_same_v<T, ClaimRows>)
                return RowCells::toJson(value);
            else
                return Json(value); // flags, integers; doubles keep their fraction
        },
        field.member);
}

// Where each key of a map form goes: the fields' keys take slots 0..n-1,
// extra keys the slots after them.
class KeyIndex {
public:
    KeyIndex(std::vector<const char *> keys);
    int slotOf(std::string_view key) const;
    size_t size() const { return m_size; }
    // The keys in slot order.
    const std::vector<const char *> &keys() const { return m_keys; }

private:
    std::vector<const char *> m_keys;
    std::unordered_map<std::string_view, int> m_slots;
    size_t m_size;
};

// One pass over a map form: the value of each known key, Missing for missing or null.
std::vector<FieldValue> locate(const Json &map, const KeyIndex &index);

// How a record is read from the values of its keys: each record defines it
// once (record_readings.h) and both JSON readers use it.
template <typename R>
struct RecordReading;

template <typename R>
std::vector<const char *> keysOf(std::span<const Field<R>> fields, std::initializer_list<const char *> extra)
{
    std::vector<const char *> keys;
    keys.reserve(fields.size() + extra.size());
    for (const auto &field : fields)
        keys.push_back(field.key);
    keys.insert(keys.end(), extra);
    return keys;
}

template <typename R>
QStringList mapKeysOf(std::span<const Field<R>> fields)
{
    QStringList keys{QStringLiteral("_id")};
    for (const auto &field : fields)
        keys << QString::fromUtf8(field.key);
    return keys;
}

template <typename R>
const Field<R> *fieldOf(std::span<const Field<R>> fields, const QString &key)
{
    const QByteArray utf8 = key.toUtf8();
    for (const auto &field : fields) {
        if (utf8 == field.key)
            return &field;
    }
    return nullptr;
}

// A rejected value throws before anything is assigned: the record stays as it was.
template <typename R>
bool setField(R &record, std::span<const Field<R>> fields, const QString &key, const Json &value)
{
    const Field<R> *field = fieldOf(fields, key);
    if (!field)
        return false;
    readInto(record, *field, FieldValue::of(&value));
    return true;
}

// The value the map form holds under `key`: `id` for "_id", a field's value
// otherwise, nothing for an unknown key.
template <typename R>
std::optional<Json> fieldValue(const R &record, std::span<const Field<R>> fields, const QString &key,
                               const QString &id)
{
    if (key == QLatin1String("_id"))
        return Json(toUtf8(id));
    const Field<R> *field = fieldOf(fields, key);
    if (!field)
        return std::nullopt;
    return writeOf(record, *field);
}

// The map form: "_id" first, then every field in declaration order.
template <typename R>
Json mapOf(const R &record, std::span<const Field<R>> fields, const QString &id)
{
    Json map = Json::object();
    auto &object = map.get_ref<Json::object_t &>();
    object.reserve(fields.size() + 1);
    object.emplace_back("_id", toUtf8(id));
    for (const Field<R> &field : fields)
        object.emplace_back(field.key, writeOf(record, field));
    return map;
}

} // namespace record_fields
