#pragma once

#include <simdjson.h>

// Small pieces the fast readers of big answers share.
namespace json_tokens {

// The white space JSON allows between tokens.
inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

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
