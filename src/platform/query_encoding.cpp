/*
 * Percent-encodes query names and values byte by byte over their UTF-8 form. The form and URI
 * variants differ only in how a blank is written, and join encodes each pair before joining the
 * pairs with "&".
 */
#include "platform/query_encoding.h"

namespace {
QString encode(const QString &value, bool blankAsPlus)
{
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    const QByteArray bytes = value.toUtf8();
    out.reserve(bytes.size() * 3);
    // Example: "a b/é" gives "a+b%2F%C3%A9" in form style and "a%20b%2F%C3%A9" as a URI component.
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')
            || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += QChar(c);
        } else if (c == ' ' && blankAsPlus) {
            out += QLatin1Char('+');
        } else {
            out += QLatin1Char('%');
            // The high nibble comes first, then the low one, both in upper case.
            out += QLatin1Char(hex[c >> 4]);
            out += QLatin1Char(hex[c & 0xF]);
        }
    }
    return out;
}

QString join(const QueryItems &items, bool blankAsPlus)
{
    QStringList parts;
    parts.reserve(items.size());
    for (const auto &[name, value] : items)
        parts << encode(name, blankAsPlus) + QLatin1Char('=') + encode(value, blankAsPlus);
    return parts.join(QLatin1Char('&'));
}
} // namespace

QString QueryEncoding::formComponent(const QString &value) { return encode(value, true); }

QString QueryEncoding::uriComponent(const QString &value) { return encode(value, false); }

QString QueryEncoding::formQuery(const QueryItems &items) { return join(items, true); }

QString QueryEncoding::uriQuery(const QueryItems &items) { return join(items, false); }
