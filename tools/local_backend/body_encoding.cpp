/*
 * Decides how an HTTP answer's body goes out. A text or JSON body is gzipped at zlib's fastest
 * level when the mode and the client's Accept-Encoding allow it. In every such case the body,
 * compressed or not, moves behind a content provider of fixed length. Any other body is left as it
 * is.
 */
#include "body_encoding.h"

#include "text_util.h"

#include <zlib.h>

#include <cstdlib>
#include <memory>

namespace {

// A case-insensitive prefix test, so "Text/HTML; charset=utf-8" counts as text.
bool isText(const std::string &contentType)
{
    const std::string type = text_util::lower(contentType);
    return type.rfind("text/", 0) == 0 || type.rfind("application/json", 0) == 0;
}

// Walks the comma-separated codings and answers for the first one named gzip: "deflate,
// gzip;q=0.5" gives true, "gzip;q=0" gives false, and an absent header gives false.
bool acceptsGzip(const httplib::Request &req)
{
    const std::string header = text_util::lower(req.get_header_value("Accept-Encoding"));
    std::size_t start = 0;
    // Using <= lets the piece after the last comma be read; end + 1 then passes the size and stops
    // the loop.
    while (start <= header.size()) {
        std::size_t end = header.find(',', start);
        if (end == std::string::npos)
            end = header.size();
        const std::string coding = header.substr(start, end - start);
        start = end + 1;
        const std::size_t parameters = coding.find(';');
        if (text_util::trimmed(coding.substr(0, parameters)) != "gzip")
            continue;
        // "gzip;q=0" refuses it.
        const std::size_t weight = parameters == std::string::npos ? std::string::npos : coding.find("q=", parameters);
        return weight == std::string::npos || std::strtod(coding.c_str() + weight + 2, nullptr) > 0.0;
    }
    return false;
}

} // namespace

namespace body_encoding {

std::string gzipFast(const std::string &data)
{
    z_stream stream{};
    // 15 window bits plus 16: a gzip header and trailer around the deflate data.
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // Sized by deflateBound so that a single deflate call with Z_FINISH can finish the whole
    // stream.
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    // Read before deflateEnd, which frees the stream's state.
    const uLong written = stream.total_out;
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        return {};
    out.resize(written);
    return out;
}

// A provider-backed answer keeps an empty body, so a set content length counts as well.
bool hasBody(const httplib::Response &res) { return !res.body.empty() || res.content_length_ > 0; }

void apply(const httplib::Request &req, httplib::Response &res, BodyCompression mode)
{
    const std::string contentType = res.get_header_value("Content-Type");
    if (res.body.empty() || !isText(contentType))
        return;
    // Shared so the provider's lambda keeps the bytes alive after apply returns, for as long as
    // the library holds the provider.
    auto payload = std::make_shared<std::string>();
    if (mode == BodyCompression::fast && acceptsGzip(req))
        *payload = gzipFast(res.body);
    // An empty result means gzip was not chosen or it failed, and the original body is then sent
    // uncompressed.
    const bool compressed = !payload->empty();
    if (compressed)
        res.set_header("Content-Encoding", "gzip");
    else
        *payload = std::move(res.body);
    res.body.clear();
    res.headers.erase("Content-Type"); // set again with the provider
    const std::size_t length = payload->size();
    res.set_content_provider(length, contentType,
                             [payload](std::size_t offset, std::size_t size, httplib::DataSink &sink) {
                                 return sink.write(payload->data() + offset, size);
                             });
}

} // namespace body_encoding
