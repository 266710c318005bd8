#pragma once

// Table-driven reading and writing of the claim records' map forms: each
// record lists its fields once, in declaration order, with the rule that
// reads it, so the map form and the key order cannot drift apart.

#include "core/utils/json.h"
#include "data/models/claim_rows.h"

#include <QString>
#include <QStringList>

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

QString readText(const Json *value, const char *key);
bool readLenientFlag(const Json *value);
bool readStrictFlag(const Json *value, const char *key);
qint64 readDigitsInteger(const Json *value);
qint64 readInteger(const Json *value);
double readReal(const Json *value);
QString readProviderText(const Json *value);
// The raw value as debug text: "null" when missing.
QString rawText(const Json *value);
// Optional text ("_id"): missing or null gives nothing; another kind throws.
std::optional<QString> readOptionalText(const Json *value, const char *key);
[[noreturn]] void notAnObject(const char *recordName, const Json &map);

template <typename R>
using Member = std::variant<QString R::*, bool R::*, qint64 R::*, std::optional<qint64> R::*, double R::*,
                            ClaimRows R::*>;

template <typename R>
struct Field {
    const char *key;
    Rule rule;
    Member<R> member;
};

// Moves the rows out of a list the caller owns: a large answer is read
// without copying every cell.
ClaimRows takeRows(Json *value);

// Each value is read in full before it is assigned. With `ownsValue` the
// rows are moved out of `value` instead of copied.
template <typename R>
void readInto(R &record, const Field<R> &field, const Json *value, bool ownsValue = false)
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
                record.*member = ownsValue ? takeRows(const_cast<Json *>(value)) : RowCells::rowsFrom(value);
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

private:
    std::unordered_map<std::string_view, int> m_slots;
    size_t m_size;
};

// One pass over the object: the value of each known key, null for missing or null.
std::vector<const Json *> locate(const Json &map, const KeyIndex &index);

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
    readInto(record, *field, value.is_null() ? nullptr : &value);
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
