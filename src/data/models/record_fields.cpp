/*
 * Turns JSON values from either reader into FieldValue and applies the reading rules to them.
 * FieldValue::of wraps a map-form Json value, while ofText and the fast reader's values carry
 * views into text held elsewhere; each read function branches on kind, so one rule serves both
 * sources. KeyIndex gives each known key a slot, and locate fills one FieldValue per slot in a
 * single pass over a map, ready for the record readings. Text views point into storage they do not
 * own, so the Json or text block must outlive every FieldValue made from it.
 */
#include "data/models/record_fields.h"

#include "core/exceptions/app_exception.h"

#include <cmath>
#include <limits>

namespace record_fields {

namespace {

// Optional sign and decimal digits only; nothing for an empty text, other
// characters or a value that does not fit.
std::optional<qint64> parseInteger(QStringView text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

// Accepts at most one leading sign, then at least one ASCII digit and nothing else: "-12" and "+7"
// pass, while "", "-", "1.5" and "1 2" fail.
bool isSignedDigits(QStringView text)
{
    if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')))
        text = text.mid(1);
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

qint64 truncated(double value)
{
    // Outside the 64-bit range (or not finite) there is no whole number to keep.
    if (!std::isfinite(value) || value >= 9.2233720368547758e18 || value < -9.2233720368547758e18)
        return 0;
    // trunc cuts toward zero, so 2.7 gives 2 and -2.7 gives -2.
    return static_cast<qint64>(std::trunc(value));
}

// A JSON number as a whole number: a fraction is cut off; an unsigned value
// past the signed range has no whole number to keep.
qint64 wholeNumber(const FieldValue &value)
{
    switch (value.kind) {
    case FieldValue::Kind::Integer:
        return value.integer;
    case FieldValue::Kind::Unsigned:
        return 0;
    default:
        // Reached only for Real, since both callers test isNumber first: 3.9 gives 3.
        return truncated(value.real);
    }
}

QString textOf(const FieldValue &value)
{
    // A shared QString is returned as it is instead of decoding the UTF-8 view again.
    if (value.shared)
        return *value.shared;
    return QString::fromUtf8(value.text.data(), static_cast<qsizetype>(value.text.size()));
}

} // namespace

FieldValue FieldValue::of(const Json *value)
{
    FieldValue v;
    // present is set before the null test, so a key holding null is Missing yet present, while a
    // null pointer (no key) is Missing and not present.
    v.present = value != nullptr;
    if (!value || value->is_null())
        return v;
    v.json = value;
    switch (value->type()) {
    case Json::value_t::boolean:
        v.kind = Kind::Flag;
        v.flag = value->get<bool>();
        break;
    case Json::value_t::number_integer:
        v.kind = Kind::Integer;
        v.integer = value->get<qint64>();
        break;
    case Json::value_t::number_unsigned: {
        const auto number = value->get<quint64>();
        // Unsigned only above the signed maximum; a smaller unsigned number such as 5 becomes
        // Integer, so it reads the same from either number type.
        if (number > quint64(std::numeric_limits<qint64>::max())) {
            v.kind = Kind::Unsigned;
            v.unsignedInteger = number;
        } else {
            v.kind = Kind::Integer;
            v.integer = static_cast<qint64>(number);
        }
        break;
    }
    case Json::value_t::number_float:
        v.kind = Kind::Real;
        v.real = value->get<double>();
        break;
    case Json::value_t::string:
        v.kind = Kind::Text;
        // A view into the Json's own string, not a copy: the Json must outlive this FieldValue.
        v.text = value->get_ref<const std::string &>();
        break;
    case Json::value_t::array:
        v.kind = Kind::List;
        break;
    // Any remaining type, objects among them, becomes Map; json still points at the value so
    // forEachMember can walk its members.
    default:
        v.kind = Kind::Map;
        break;
    }
    return v;
}

FieldValue FieldValue::ofText(std::string_view utf8)
{
    FieldValue v;
    v.kind = Kind::Text;
    // The view is kept as given, so the caller's UTF-8 must outlive the value; json stays null, so
    // toJson builds its result from text.
    v.text = utf8;
    return v;
}

double FieldValue::number() const
{
    switch (kind) {
    case Kind::Integer:
        return static_cast<double>(integer);
    case Kind::Unsigned:
        return static_cast<double>(unsignedInteger);
    default:
        return real;
    }
}

const char *FieldValue::kindName() const
{
    switch (kind) {
    case Kind::Missing:
        return "null";
    case Kind::Flag:
        return "boolean";
    case Kind::Integer:
    case Kind::Unsigned:
    case Kind::Real:
        return "number";
    case Kind::Text:
        return "string";
    case Kind::List:
        return "array";
    case Kind::Map:
        return "object";
    }
    return "null";
}

Json FieldValue::toJson() const
{
    // A map-form value is copied as it stands, whatever its kind.
    if (json)
        return *json;
    switch (kind) {
    case Kind::Missing:
        return Json();
    case Kind::Flag:
        return Json(flag);
    case Kind::Integer:
        return Json(integer);
    case Kind::Unsigned:
        return Json(unsignedInteger);
    case Kind::Real:
        return Json(real);
    case Kind::Text:
        return Json(std::string(text));
    case Kind::List:
    // Lists and maps from the fast reader have no Json, only their text, so they fall through to a
    // parse of that text.
    case Kind::Map:
        break;
    }
    // The fast reader checked this text already.
    return Json::parse(text.begin(), text.end());
}

QString readText(const FieldValue &value, const char *key)
{
    if (value.isMissing())
        return {};
    // The failure names the kind found, e.g. "number" for 12 under a text key.
    if (value.kind != FieldValue::Kind::Text)
        JsonRead::fail(key, "text", value.kindName());
    return textOf(value);
}

std::optional<QString> readOptionalText(const FieldValue &value, const char *key)
{
    if (value.isMissing())
        return std::nullopt;
    // Present text, even empty text, gives a value; a non-text kind fails through readText.
    return readText(value, key);
}

void checkOptionalText(const FieldValue &value, const char *key)
{
    if (!value.isMissing() && value.kind != FieldValue::Kind::Text)
        JsonRead::fail(key, "text", value.kindName());
}

bool readLenientFlag(const FieldValue &value)
{
    switch (value.kind) {
    case FieldValue::Kind::Flag:
        return value.flag;
    case FieldValue::Kind::Text: {
        const QString text = textOf(value);
        // Only "true" in any case or exactly "1"; the text is not trimmed, so " true" and "yes"
        // give false.
        return text.toLower() == QLatin1String("true") || text == QLatin1String("1");
    }
    case FieldValue::Kind::Integer:
    case FieldValue::Kind::Unsigned:
    case FieldValue::Kind::Real:
        // Only a value equal to one counts: 1 and 1.0 give true, 2 and 0.5 give false.
        return value.number() == 1.0;
    default:
        return false;
    }
}

bool readStrictFlag(const FieldValue &value, const char *key)
{
    if (value.isMissing())
        return false;
    if (value.kind != FieldValue::Kind::Flag)
        JsonRead::fail(key, "true or false", value.kindName());
    return value.flag;
}

qint64 readDigitsInteger(const FieldValue &value)
{
    if (value.isNumber())
        return wholeNumber(value);
    if (value.kind != FieldValue::Kind::Text)
        return 0;
    const QString text = textOf(value);
    QString kept;
    kept.reserve(text.size());
    // Keeps digits and every '-': "1,234" becomes "1234" and gives 1234, "-5 kg" gives -5, but
    // "12-34" keeps an inner '-' and gives 0.
    for (QChar c : text) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-'))
            kept.append(c);
    }
    // After stripping, a "-" is only a sign when it comes first.
    if (!isSignedDigits(kept))
        return 0;
    return parseInteger(kept).value_or(0);
}

qint64 readInteger(const FieldValue &value)
{
    if (value.isNumber())
        return wholeNumber(value);
    if (value.kind != FieldValue::Kind::Text)
        return 0;
    // Trimmed, then digits only: " 42 " gives 42, "4.5" and "1e3" give 0, and a number past the
    // 64-bit range gives 0 through parseInteger.
    const QString text = textOf(value).trimmed();
    if (!isSignedDigits(text))
        return 0;
    return parseInteger(text).value_or(0);
}

double readReal(const FieldValue &value)
{
    double real = 0.0;
    if (value.isNumber()) {
        real = value.number();
    } else if (value.kind == FieldValue::Kind::Text) {
        bool ok = false;
        real = textOf(value).trimmed().toDouble(&ok);
        if (!ok)
            return 0.0;
    } else {
        return 0.0;
    }
    // A non-finite amount cannot be written back as JSON.
    return std::isfinite(real) ? real : 0.0;
}

QString readProviderText(const FieldValue &value)
{
    // One static QString shared by every call, so the missing case allocates nothing.
    static const QString missing = QStringLiteral("N/A");
    if (value.isMissing())
        return missing;
    // A non-text value shows as its JSON text, e.g. 42 becomes "42"; the text "null" also counts
    // as missing below.
    const QString text = (value.kind == FieldValue::Kind::Text ? textOf(value) : dumpJsonText(value.toJson())).trimmed();
    if (text.isEmpty() || text == QLatin1String("null"))
        return missing;
    return text;
}

ClaimRows readRows(const FieldValue &value, bool owned)
{
    if (value.kind != FieldValue::Kind::List)
        return {};
    // A fast-reader list inside a claim's block: the block is passed with the list's offset, found
    // by pointer difference, and its length, so the rows keep the block instead of a copy.
    if (!value.json && value.textBlock)
        return ClaimRows::fromListText(*value.textBlock, value.text.data() - value.textBlock->constData(),
                                       static_cast<qsizetype>(value.text.size()));
    // A fast-reader list without a block: its text is copied into a byte array of its own.
    if (!value.json)
        return ClaimRows::fromListText(QByteArray(value.text.data(), static_cast<qsizetype>(value.text.size())));
    // A map-form list the caller keeps is read without being changed.
    if (!owned)
        return RowCells::rowsFrom(value.json);
    // Moves the rows out of a list the caller owns: a large answer is read
    // without copying every cell.
    auto &elements = const_cast<Json *>(value.json)->get_ref<Json::array_t &>();
    QList<Json> rows;
    rows.reserve(static_cast<qsizetype>(elements.size()));
    for (Json &element : elements)
        rows.append(element.is_array() ? std::move(element) : Json::array());
    return rows;
}

QString rawText(const FieldValue &value)
{
    if (value.isMissing())
        return QStringLiteral("null");
    // Text comes back without JSON quotes; every other kind as its JSON text.
    return value.kind == FieldValue::Kind::Text ? textOf(value) : dumpJsonText(value.toJson());
}

bool forEachMember(const FieldValue &value, const std::function<void(std::string_view, const FieldValue &)> &visit)
{
    if (value.kind != FieldValue::Kind::Map)
        return false;
    // Map-form objects are walked directly, each member wrapped as it is visited.
    if (value.json) {
        for (const auto &[key, member] : value.json->get_ref<const Json::object_t &>())
            visit(key, FieldValue::of(&member));
    } else if (value.members) {
        // Members the fast reader kept are handed over as they are, in their stored order.
        for (quint32 i = 0; i < value.memberCount; ++i)
            visit(value.members[i].key, *value.members[i].value);
    } else {
        // A map the fast reader did not keep: read it from its text.
        const Json map = value.toJson();
        for (const auto &[key, member] : map.get_ref<const Json::object_t &>())
            visit(key, FieldValue::of(&member));
    }
    return true;
}

void notAnObject(const char *recordName, const char *kindName)
{
    // Always throws; e.g. ("HealthClaim", "array") gives "Invalid HealthClaim: expected an object,
    // got array".
    throw DataException(QStringLiteral("Invalid %1: expected an object, got %2")
                            .arg(QString::fromUtf8(recordName), QString::fromUtf8(kindName)));
}

KeyIndex::KeyIndex(std::vector<const char *> keys)
    : m_keys(keys)
    , m_size(keys.size())
{
    // Slots follow the order of keys; the map's views point at the key strings themselves, so
    // those strings must outlive the index.
    m_slots.reserve(keys.size());
    // emplace keeps an existing entry, so a key listed twice keeps its first slot.
    for (size_t i = 0; i < keys.size(); ++i)
        m_slots.emplace(std::string_view(keys[i]), static_cast<int>(i));
}

int KeyIndex::slotOf(std::string_view key) const
{
    const auto it = m_slots.find(key);
    // -1 tells locate that the key is not a known one.
    return it == m_slots.end() ? -1 : it->second;
}

std::vector<FieldValue> locate(const Json &map, const KeyIndex &index)
{
    // Every slot starts Missing and not present; keys absent from the map stay that way.
    std::vector<FieldValue> found(index.size());
    for (const auto &[key, value] : map.get_ref<const Json::object_t &>()) {
        const int slot = index.slotOf(key);
        // Unknown keys are skipped; a null value fills its slot as Missing but present.
        if (slot >= 0)
            found[static_cast<size_t>(slot)] = FieldValue::of(&value);
    }
    return found;
}

} // namespace record_fields
