/*
 * Text helpers for the local backend: trimming and ASCII case folding, turning names from the wire
 * into single path segments, formatting and checking the day and clock strings the client reads,
 * and random hex strings. The functions are independent of one another except that localTime
 * relies on isDayText and isClockText, and folded chains trimmed and lower.
 */
#include "text_util.h"

#include <QRegularExpression>

#include <algorithm>
#include <cctype>
#include <random>
#include <string_view>

namespace text_util {

std::string trimmed(const std::string &text)
{
    // The cast to unsigned char keeps bytes above 0x7f from reaching isspace as negative values,
    // which it does not accept.
    const auto isBlank = [](unsigned char c) { return std::isspace(c) != 0; };
    auto begin = std::find_if_not(text.begin(), text.end(), isBlank);
    // base() turns the reverse iterator at the last non-blank into a forward iterator just past
    // it; for all-blank text both searches meet, so begin is not before end and the result is
    // empty.
    auto end = std::find_if_not(text.rbegin(), text.rend(), isBlank).base();
    return begin < end ? std::string(begin, end) : std::string();
}

std::string lower(const std::string &text)
{
    std::string out = text;
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string folded(const std::string &text) { return lower(trimmed(text)); }

std::string safeSegment(const std::string &name, const std::string &fallback)
{
    std::string cleaned;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes, DEL and the characters Windows forbids in names all map to "_", so
        // "OD/2026/1" becomes "OD_2026_1".
        if (byte < 0x20 || byte == 0x7f || std::string_view("/\\<>:\"|?*").find(c) != std::string_view::npos)
            cleaned += '_';
        else
            cleaned += c;
    }
    // Leading dots would hide the file or climb a folder; trailing dots and
    // blanks confuse other systems.
    while (!cleaned.empty() && (cleaned.front() == '.' || cleaned.front() == ' '))
        cleaned.erase(cleaned.begin());
    while (!cleaned.empty() && (cleaned.back() == '.' || cleaned.back() == ' '))
        cleaned.pop_back();
    if (cleaned.size() > 120) {
        std::size_t cut = 120;
        // cleaned[cut] is the first byte dropped; while it is a continuation byte (10xxxxxx) the
        // cut moves back, so a two-byte character at bytes 119 and 120 is dropped whole, leaving
        // 119 bytes.
        while (cut > 0 && (static_cast<unsigned char>(cleaned[cut]) & 0xC0) == 0x80)
            --cut; // never split a UTF-8 sequence
        cleaned.resize(cut);
    }
    // A name that cleans to nothing, such as "..", yields the fallback.
    return cleaned.empty() ? fallback : cleaned;
}

std::string dayText(const QDateTime &time) { return time.toString(QStringLiteral("dd/MM/yyyy")).toStdString(); }
std::string clockText(const QDateTime &time) { return time.toString(QStringLiteral("HH:mm")).toStdString(); }
std::string lastLoginText(const QDateTime &time) { return time.toString(QStringLiteral("dd/MM/yyyy HH:mm")).toStdString(); }
std::string appointmentStampText(const QDateTime &time) { return time.toString(QStringLiteral("dd/MM/yyyy_HH:mm")).toStdString(); }
std::string isoText(const QDateTime &time) { return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString(); }

bool isDayText(const std::string &text)
{
    static const QRegularExpression shape(QStringLiteral("^\\d{2}/\\d{2}/\\d{4}$"));
    const QString day = QString::fromStdString(text);
    // The pattern forces exactly two, two and four digits; QDate then rejects impossible dates
    // like "31/02/2026".
    return shape.match(day).hasMatch() && QDate::fromString(day, QStringLiteral("dd/MM/yyyy")).isValid();
}

bool isClockText(const std::string &text)
{
    static const QRegularExpression shape(QStringLiteral("^\\d{2}:\\d{2}$"));
    const QString clock = QString::fromStdString(text);
    return shape.match(clock).hasMatch() && QTime::fromString(clock, QStringLiteral("HH:mm")).isValid();
}

QDateTime localTime(const std::string &day, const std::string &clock)
{
    // Either part failing yields a default-constructed, invalid QDateTime.
    if (!isDayText(day) || !isClockText(clock))
        return {};
    return QDateTime(QDate::fromString(QString::fromStdString(day), QStringLiteral("dd/MM/yyyy")),
                     QTime::fromString(QString::fromStdString(clock), QStringLiteral("HH:mm")));
}

std::string randomHex(int bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::random_device source;
    std::string out;
    for (int i = 0; i < bytes; ++i) {
        // Each random draw supplies one byte, written as two hex digits, so 16 bytes give 32
        // characters; zero or negative counts give an empty string.
        const auto value = static_cast<unsigned>(source()) & 0xFFu;
        out += digits[value >> 4];
        out += digits[value & 0xF];
    }
    return out;
}

} // namespace text_util
