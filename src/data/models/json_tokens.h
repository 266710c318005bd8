#pragma once

#include <simdjson.h>

#include <string_view>

// Small pieces the fast readers of big answers share.
namespace json_tokens {

// The white space JSON allows between tokens.
inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Whether `token` is one JSON number and nothing else. The tree parser stops
// at a NUL byte as at the end of its input, so a number it is handed alone
// must be checked first: "1\0.5" is no number, yet it reads as 1.
inline bool isNumber(std::string_view token)
{
    size_t at = 0;
    const auto digitAt = [&token](size_t i) { return i < token.size() && token[i] >= '0' && token[i] <= '9'; };
    const auto digits = [&]() {
        const size_t start = at;
        while (digitAt(at))
            ++at;
        return at > start;
    };
    if (at < token.size() && token[at] == '-')
        ++at;
    if (at < token.size() && token[at] == '0')
        ++at;
    else if (!digits())
        return false;
    if (at < token.size() && token[at] == '.') {
        ++at;
        if (!digits())
            return false;
    }
    if (at < token.size() && (token[at] == 'e' || token[at] == 'E')) {
        ++at;
        if (at < token.size() && (token[at] == '+' || token[at] == '-'))
            ++at;
        if (!digits())
            return false;
    }
    return at == token.size();
}

// A value's kind as a refusal names it ("array", "object", ...).
inline const char *kindName(simdjson::ondemand::json_type type)
{
    using simdjson::ondemand::json_type;
    switch (type) {
    case json_type::array: return "array";
    case json_type::object: return "object";
    case json_type::number: return "number";
    case json_type::string: return "string";
    case json_type::boolean: return "boolean";
    case json_type::null: break;
    }
    return "null";
}

} // namespace json_tokens
