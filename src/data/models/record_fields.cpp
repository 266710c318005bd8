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
    return static_cast<qint64>(std::trunc(value));
}

// A JSON number as a whole number: a fraction is cut off; an unsigned value
// past the signed range has no whole number to keep.
qint64 wholeNumber(const Json &value)
{
    if (value.is_number_integer())
        return value.is_number_unsigned() && value.get<quint64>() > quint64(std::numeric_limits<qint64>::max())
                   ? 0
                   : value.get<qint64>();
    return truncated(value.get<double>());
}

QString stringOf(const Json &value) { return toQString(value.get_ref<const std::string &>()); }

} // namespace

QString readText(const Json *value, const char *key)
{
    if (!value)
        return {};
    if (!value->is_string())
        JsonRead::fail(key, "text", *value);
    return stringOf(*value);
}

std::optional<QString> readOptionalText(const Json *value, const char *key)
{
    if (!value)
        return std::nullopt;
    return readText(value, key);
}

bool readLenientFlag(const Json *value)
{
    if (!value)
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    if (value->is_string()) {
        const QString text = stringOf(*value);
        return text.toLower() == QLatin1String("true") || text == QLatin1String("1");
    }
    if (value->is_number())
        return value->get<double>() == 1.0;
    return false;
}

bool readStrictFlag(const Json *value, const char *key)
{
    if (!value)
        return false;
    if (!value->is_boolean())
        JsonRead::fail(key, "true or false", *value);
    return value->get<bool>();
}

qint64 readDigitsInteger(const Json *value)
{
    if (!value)
        return 0;
    if (value->is_number())
        return wholeNumber(*value);
    if (!value->is_string())
        return 0;
    const QString text = stringOf(*value);
    QString kept;
    kept.reserve(text.size());
    for (QChar c : text) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-'))
            kept.append(c);
    }
    // After stripping, a "-" is only a sign when it comes first.
    if (!isSignedDigits(kept))
        return 0;
    return parseInteger(kept).value_or(0);
}

qint64 readInteger(const Json *value)
{
    if (!value)
        return 0;
    if (value->is_number())
        return wholeNumber(*value);
    if (!value->is_string())
        return 0;
    const QString text = stringOf(*value).trimmed();
    if (!isSignedDigits(text))
        return 0;
    return parseInteger(text).value_or(0);
}

double readReal(const Json *value)
{
    if (!value)
        return 0.0;
    double real = 0.0;
    if (value->is_number()) {
        real = value->get<double>();
    } else if (value->is_string()) {
        bool ok = false;
        real = stringOf(*value).trimmed().toDouble(&ok);
        if (!ok)
            return 0.0;
    } else {
        return 0.0;
    }
    // A non-finite amount cannot be written back as JSON.
    return std::isfinite(real) ? real : 0.0;
}

QString readProviderText(const Json *value)
{
    static const QString missing = QStringLiteral("N/A");
    if (!value)
        return missing;
    const QString text = (value->is_string() ? stringOf(*value) : dumpJsonText(*value)).trimmed();
    if (text.isEmpty() || text == QLatin1String("null"))
        return missing;
    return text;
}

QString rawText(const Json *value)
{
    if (!value)
        return QStringLiteral("null");
    return value->is_string() ? stringOf(*value) : dumpJsonText(*value);
}

void notAnObject(const char *recordName, const Json &map)
{
    throw DataException(QStringLiteral("Invalid %1: expected an object, got %2")
                            .arg(QString::fromUtf8(recordName), QString::fromUtf8(map.type_name())));
}

KeyIndex::KeyIndex(std::vector<const char *> keys)
    : m_size(keys.size())
{
    m_slots.reserve(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        m_slots.emplace(std::string_view(keys[i]), static_cast<int>(i));
}

int KeyIndex::slotOf(std::string_view key) const
{
    const auto it = m_slots.find(key);
    return it == m_slots.end() ? -1 : it->second;
}

ClaimRows takeRows(Json *value)
{
    ClaimRows rows;
    if (!value || !value->is_array())
        return rows;
    auto &elements = value->get_ref<Json::array_t &>();
    rows.reserve(static_cast<qsizetype>(elements.size()));
    for (Json &element : elements)
        rows.append(element.is_array() ? std::move(element) : Json::array());
    return rows;
}

std::vector<const Json *> locate(const Json &map, const KeyIndex &index)
{
    std::vector<const Json *> found(index.size(), nullptr);
    for (const auto &[key, value] : map.get_ref<const Json::object_t &>()) {
        if (value.is_null())
            continue;
        const int slot = index.slotOf(key);
        if (slot >= 0)
            found[static_cast<size_t>(slot)] = &value;
    }
    return found;
}

} // namespace record_fields
