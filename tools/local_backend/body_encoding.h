#pragma once

#include <httplib.h>

#include <string>

// How answers travel. The library's own gzip runs at zlib's default level,
// which keeps a big claims list waiting seconds before its first byte; this
// backend only listens on the loopback, where the bytes saved are worth
// little, so answers go out at zlib's fastest level or not compressed.
enum class BodyCompression {
    fast, // gzip at the fastest level, when the client accepts gzip
    off,  // every answer as it is
};

namespace body_encoding {

// Replaces a text or JSON body by its encoded bytes behind a content
// provider of known length, which the library sends untouched.
void apply(const httplib::Request &req, httplib::Response &res, BodyCompression mode);
// Whether an answer carries a body, whichever way it is held.
bool hasBody(const httplib::Response &res);
// `data` in gzip form at zlib's fastest level; empty on failure.
std::string gzipFast(const std::string &data);

} // namespace body_encoding
