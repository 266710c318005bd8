/*
 * Sits between raw bytes and nlohmann JSON. parseJson turns away NUL bytes and over-deep nesting
 * before handing the bytes to the parser, and it turns parser errors into TextException. dumpJson
 * writes compact UTF-8 text. JsonRead reads typed record fields: it treats missing and null alike
 * through find, and it throws DataException through fail when a value has the wrong kind.
 */
#include "core/utils/json.h"

#include "core/exceptions/app_exception.h"
#include "core/exceptions/text_exception.h"

QString toQString(const std::string &utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string toUtf8(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

namespace {
// True when arrays and objects nest deeper than the cap. Brackets count only
// outside strings, as the parser reads them, so valid text is measured exactly
// and invalid text fails the parse before it could go deeper.
bool nestsTooDeeply(const QByteArray &bytes)
{
    int depth = 0;
    bool inString = false;
    for (const char *p = bytes.constBegin(), *end = bytes.constEnd(); p != end; ++p) {
        const char c = *p;
        if (inString) {
            // A backslash skips the next byte, so an escaped quote does not end the string. A lone
            // backslash at the very end ends the scan.
            if (c == '\\') {
                if (++p == end)
                    break;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The 129th open bracket returns true at once, without scanning the rest of the text.
            if (++depth > kMaxJsonDepth)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}
} // namespace

Json parseJson(const QByteArray &bytes)
{
    // The parser takes a NUL byte for the end of its input and would read
    // "{}\0junk" as {}; JSON allows one nowhere, not even raw in a string.
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0)
        throw TextException::format(QStringLiteral("The JSON text holds a NUL byte at offset %1").arg(nul));
    // The scan runs before the parse, so text nested past the cap is refused with kind TooDeep
    // even when it is otherwise valid JSON.
    if (nestsTooDeeply(bytes))
        throw TextException(FailureKind::TooDeep,
                            QStringLiteral("FormatException: The JSON text nests deeper than %1 levels").arg(kMaxJsonDepth));
    try {
        return Json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const Json::exception &e) {
        throw TextException::format(QString::fromUtf8(e.what()));
    }
}

QByteArray dumpJson(const Json &value)
{
    // An indent of -1 gives one-line output, and ensure_ascii off keeps non-ASCII characters as
    // UTF-8. The replace handler writes invalid UTF-8 in strings as U+FFFD instead of throwing.
    const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

QString dumpJsonText(const Json &value) { return QString::fromUtf8(dumpJson(value)); }

QString jsonValueText(const Json &value)
{
    return value.is_string() ? toQString(value.get_ref<const std::string &>()) : dumpJsonText(value);
}

const Json *JsonRead::find(const Json &map, const char *key)
{
    if (!map.is_object())
        return nullptr;
    const auto it = map.find(key);
    // A null value counts as missing, so every reader returns its fallback for it.
    if (it == map.end() || it->is_null())
        return nullptr;
    return &*it;
}

void JsonRead::fail(const char *key, const char *expected, const Json &value)
{
    fail(key, expected, value.type_name());
}

void JsonRead::fail(const char *key, const char *expected, const char *kindName)
{
    throw DataException(QStringLiteral("Invalid value for \"%1\": expected %2, got %3")
                            .arg(QString::fromUtf8(key), QString::fromUtf8(expected), QString::fromUtf8(kindName)));
}

QString JsonRead::text(const Json &map, const char *key, const QString &fallback)
{
    const Json *value = find(map, key);
    if (!value)
        return fallback;
    if (!value->is_string())
        fail(key, "text", *value);
    return toQString(value->get_ref<const std::string &>());
}

std::optional<QString> JsonRead::optionalText(const Json &map, const char *key)
{
    if (!find(map, key))
        return std::nullopt;
    // find runs again inside text, which then checks that the value is a string.
    return text(map, key);
}

bool JsonRead::flag(const Json &map, const char *key, bool fallback)
{
    const Json *value = find(map, key);
    if (!value)
        return fallback;
    if (!value->is_boolean())
        fail(key, "true or false", *value);
    return value->get<bool>();
}

std::optional<qint64> JsonRead::optionalInteger(const Json &map, const char *key)
{
    const Json *value = find(map, key);
    if (!value)
        return std::nullopt;
    // is_number_integer accepts signed and unsigned integers but not reals. So 5.0 fails here,
    // while optionalReal takes both 5 and 5.0.
    if (!value->is_number_integer())
        fail(key, "an integer", *value);
    return value->get<qint64>();
}

std::optional<double> JsonRead::optionalReal(const Json &map, const char *key)
{
    const Json *value = find(map, key);
    if (!value)
        return std::nullopt;
    if (!value->is_number())
        fail(key, "a number", *value);
    return value->get<double>();
}
