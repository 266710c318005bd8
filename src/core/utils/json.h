#pragma once

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>

#include <optional>

// Ordered JSON keeps key order and the integer/real kind, which the backend
// and the map forms rely on.
using Json = nlohmann::ordered_json;

// Text crosses the JSON boundary as UTF-8, here and nowhere else.
QString toQString(const std::string &utf8);
std::string toUtf8(const QString &text);

// Deepest nesting of arrays and objects parseJson accepts. nlohmann reads any
// depth, but copying and writing a value recurse once per level, so a hostile
// answer nested 100,000 deep would overflow the stack later, far from the
// parse. Nothing the backend sends comes near this.
inline constexpr int kMaxJsonDepth = 128;

// Throws a TextException starting with "FormatException: " on unreadable text
// (kind UnexpectedAnswer; a NUL byte anywhere makes text unreadable) and on text nested deeper than kMaxJsonDepth (kind TooDeep).
Json parseJson(const QByteArray &bytes);
// Compact JSON text; reals keep their fraction (150.0 stays 150.0).
QByteArray dumpJson(const Json &value);
QString dumpJsonText(const Json &value);
// A value as shown or logged: a string as it is, anything else as JSON text.
QString jsonValueText(const Json &value);

// Readers for record fields. A key that is missing or null gives the
// fallback; a value of another kind throws DataException naming the key.
struct JsonRead {
    static QString text(const Json &map, const char *key, const QString &fallback = {});
    static std::optional<QString> optionalText(const Json &map, const char *key);
    static bool flag(const Json &map, const char *key, bool fallback = false);
    static std::optional<qint64> optionalInteger(const Json &map, const char *key);
    // Accepts integers and reals alike.
    static std::optional<double> optionalReal(const Json &map, const char *key);
    // The value of `key` when present and not null.
    static const Json *find(const Json &map, const char *key);
    [[noreturn]] static void fail(const char *key, const char *expected, const Json &value);
    // The same for a value known by its kind's name ("number", "array", ...).
    [[noreturn]] static void fail(const char *key, const char *expected, const char *kindName);
};
