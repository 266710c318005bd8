#include "data/models/claim_list_reader.h"

#include "core/exceptions/app_exception.h"
#include "core/utils/json.h"
#include "data/models/closed_claim_readers.h"
#include "data/models/investigator_claim.h"
#include "data/models/json_tokens.h"
#include "data/models/record_readings.h"

#include "core/utils/logging.h"

#include <QScopeGuard>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <exception>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <deque>
#include <vector>

using namespace record_fields;
namespace od = simdjson::ondemand;
using simdjson::error_code;

namespace {

const QString kUnknownClaim = QStringLiteral("unknown");

// Where an answer says why it holds no list, in the order they count.
constexpr std::string_view kSayingKeys[] = {"message", "error", "detail"};

QString firstSaid(const QString (&said)[3])
{
    for (const QString &text : said) {
        if (!text.isEmpty())
            return text;
    }
    return {};
}

// The open lists' rule: a list only when "success" is true; a missing or
// null "data" is no claims.
ClaimListShape shapeOf(const ClaimListWrapping &wrapping)
{
    if (!wrapping.success)
        return ClaimListShape::NoList;
    return wrapping.data == ClaimListWrapping::Data::Other ? ClaimListShape::WrappedNotList
                                                           : ClaimListShape::Wrapped;
}

QString qText(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// "Invalid <record>: expected an object, got <kind>", as `fromMap` says it.
QString notAnObjectReason(const char *recordName, const char *kindName)
{
    try {
        notAnObject(recordName, kindName);
    } catch (const DataException &e) {
        return e.message();
    }
    return {};
}

// Checks JSON text the fast parser skipped over, as strictly as the map-form
// reader: its grammar, numbers, literals and escapes. Stage 1 has already
// checked its UTF-8, that its strings are closed and free of control
// characters, and that its brackets match.
class SkippedTextCheck {
public:
    // `enclosing`: the lists and maps around the text, which count toward
    // the nesting limit too.
    static bool isJson(std::string_view text, int enclosing)
    {
        SkippedTextCheck check(text);
        if (!check.value(enclosing))
            return false;
        check.skipSpace();
        return check.m_p == check.m_end;
    }

private:
    explicit SkippedTextCheck(std::string_view text)
        : m_p(text.data())
        , m_end(text.data() + text.size())
    {
    }

    // Deeper lists are left to the map-form reader, which refuses what
    // nests past the one JSON depth limit.
    static constexpr int kMaxDepth = kMaxJsonDepth;

    void skipSpace()
    {
        while (m_p < m_end && json_tokens::isSpace(*m_p))
            ++m_p;
    }

    bool take(char c)
    {
        if (m_p < m_end && *m_p == c) {
            ++m_p;
            return true;
        }
        return false;
    }

    bool value(int depth)
    {
        skipSpace();
        if (m_p == m_end)
            return false;
        switch (*m_p) {
        case '[':
            return list(depth + 1);
        case '{':
            return map(depth + 1);
        case '"':
            return string();
        case 't':
            return literal("true");
        case 'f':
            return literal("false");
        case 'n':
            return literal("null");
        default:
            return number();
        }
    }

    bool list(int depth)
    {
        if (depth > kMaxDepth)
            return false;
        ++m_p;
        skipSpace();
        if (take(']'))
            return true;
        do {
            if (!value(depth))
                return false;
            skipSpace();
        } while (take(','));
        return take(']');
    }

    bool map(int depth)
    {
        if (depth > kMaxDepth)
            return false;
        ++m_p;
        skipSpace();
        if (take('}'))
            return true;
        do {
            skipSpace();
            if (m_p == m_end || *m_p != '"' || !string())
                return false;
            skipSpace();
            if (!take(':') || !value(depth))
                return false;
            skipSpace();
        } while (take(','));
        return take('}');
    }

    bool literal(std::string_view word)
    {
        if (static_cast<size_t>(m_end - m_p) < word.size() || std::string_view(m_p, word.size()) != word)
            return false;
        m_p += word.size();
        return true;
    }

    bool digits()
    {
        const char *start = m_p;
        while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
            ++m_p;
        return m_p > start;
    }

    bool number()
    {
        const char *start = m_p;
        take('-');
        if (take('0')) {
            if (m_p < m_end && *m_p >= '0' && *m_p <= '9')
                return false;
        } else if (!digits()) {
            return false;
        }
        bool real = false;
        if (take('.')) {
            real = true;
            if (!digits())
                return false;
        }
        if (take('e') || take('E')) {
            real = true;
            if (!take('+'))
                take('-');
            if (!digits())
                return false;
        }
        // A whole number of up to 18 digits always fits; anything else is
        // refused where it overflows a double, as the map-form reader does.
        if (!real && m_p - start <= 18)
            return true;
        const std::string text(start, static_cast<size_t>(m_p - start));
        return std::isfinite(std::strtod(text.c_str(), nullptr));
    }

    int hexDigit()
    {
        if (m_p == m_end)
            return -1;
        const char c = *m_p++;
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    int codeUnit()
    {
        int unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexDigit();
            if (digit < 0)
                return -1;
            unit = unit * 16 + digit;
        }
        return unit;
    }

    // Moves to the next '"' or '\\' of a string (or to the end), eight bytes
    // at a time. The lowest byte flagged by the test is always a true match.
    void skipPlainText()
    {
        constexpr quint64 ones = 0x0101010101010101ULL;
        constexpr quint64 highs = 0x8080808080808080ULL;
        while (m_end - m_p >= 8) {
            quint64 word;
            std::memcpy(&word, m_p, sizeof word);
            const quint64 quote = word ^ (ones * '"');
            const quint64 slash = word ^ (ones * '\\');
            const quint64 found = (((quote - ones) & ~quote) | ((slash - ones) & ~slash)) & highs;
            if (found) {
                if constexpr (std::endian::native == std::endian::little)
                    m_p += std::countr_zero(found) / 8;
                return;
            }
            m_p += 8;
        }
    }

    bool string()
    {
        ++m_p;
        while (m_p < m_end) {
            skipPlainText();
            if (m_p == m_end)
                break;
            const char c = *m_p++;
            if (c == '"')
                return true;
            if (c != '\\')
                continue;
            if (m_p == m_end)
                return false;
            const char escaped = *m_p++;
            if (escaped != 'u') {
                if (std::string_view("\"\\/bfnrt").find(escaped) == std::string_view::npos)
                    return false;
                continue;
            }
            const int unit = codeUnit();
            if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF))
                return false;
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                // A high surrogate must be followed by a low one.
                if (!take('\\') || !take('u'))
                    return false;
                const int low = codeUnit();
                if (low < 0xDC00 || low > 0xDFFF)
                    return false;
            }
        }
        return false;
    }

    const char *m_p;
    const char *m_end;
};

// One pass over a parsed document. Every value is visited and checked, also
// those no record keeps, so an answer is accepted exactly when it is JSON.
class Walker {
public:
    // `outerDepth`: the lists and maps around the document's root in the
    // answer it comes from, when a claim is read as a document of its own.
    Walker(od::document &doc, std::string_view document, int outerDepth = 0)
        : m_doc(doc)
        , m_documentSize(document.size())
        , m_documentEnd(document.data() + document.size())
        , m_outerDepth(outerDepth)
    {
    }

    size_t documentSize() const { return m_documentSize; }
    // Where the readable bytes after the document end (its padding).
    const char *paddedEnd() const { return m_paddedEnd ? m_paddedEnd : m_documentEnd; }
    void setPaddedEnd(const char *end) { m_paddedEnd = end; }

    // Whether [begin, end) of the answer holds no backslash. Texts are
    // checked in the order they come: one search a little past the text
    // covers the texts after it, and the bytes it reads are about to be read.
    bool escapeFree(const char *begin, const char *end)
    {
        if (begin >= m_clearFrom && end <= m_clearTo)
            return true;
        constexpr std::ptrdiff_t kLookAhead = 4096;
        const char *limit = std::max(end, begin + std::min(kLookAhead, m_documentEnd - begin));
        const void *found = std::memchr(begin, '\\', static_cast<size_t>(limit - begin));
        m_clearFrom = begin;
        m_clearTo = found ? static_cast<const char *>(found) : limit;
        return end <= m_clearTo;
    }

    // A string's text. Without escapes it is read in place; stage 1 has
    // already checked its UTF-8 and control characters.
    error_code textOf(od::value &value, std::string_view &text)
    {
        const std::string_view token = value.raw_json_token();
        size_t end = token.size();
        while (end > 0 && json_tokens::isSpace(token[end - 1]))
            --end;
        if (end >= 2 && token[end - 1] == '"') {
            const std::string_view inner = token.substr(1, end - 2);
            if (escapeFree(inner.data(), inner.data() + inner.size())) {
                text = inner;
                // Taken, not only looked at: the parser checks what follows
                // a value only once the value is taken.
                od::raw_json_string raw;
                return value.get_raw_json_string().get(raw);
            }
        }
        return value.get_string().get(text);
    }

    static error_code keyOf(od::field &field, std::string_view &key)
    {
        const char *begin = field.key().raw();
        const char *p = begin;
        // Stage 1 has checked that the string is closed.
        while (*p != '"' && *p != '\\')
            ++p;
        if (*p == '"') {
            key = std::string_view(begin, static_cast<size_t>(p - begin));
            return simdjson::SUCCESS;
        }
        return field.unescaped_key().get(key);
    }

    // Checks a value and everything inside it.
    error_code check(od::value value)
    {
        od::json_type type;
        if (const error_code e = value.type().get(type))
            return e;
        switch (type) {
        case od::json_type::array:
        case od::json_type::object: {
            std::string_view text;
            return skipChecked(value, type, text);
        }
        case od::json_type::string: {
            std::string_view text;
            return textOf(value, text);
        }
        case od::json_type::number: {
            FieldValue number;
            return readNumber(value, number);
        }
        case od::json_type::boolean: {
            bool flag = false;
            return value.get_bool().get(flag);
        }
        case od::json_type::null:
            break;
        }
        bool isNull = false;
        if (const error_code e = value.is_null().get(isNull))
            return e;
        return isNull ? simdjson::SUCCESS : simdjson::INCORRECT_TYPE;
    }

    // A number, read by the getter of its kind: the parser's one getter
    // for every kind gives 0 for a real of more than nineteen digits.
    static error_code readNumber(od::value &value, FieldValue &out)
    {
        od::number_type type;
        if (const error_code e = value.get_number_type().get(type))
            return e;
        switch (type) {
        case od::number_type::signed_integer: {
            int64_t whole = 0;
            const error_code e = value.get_int64().get(whole);
            out.kind = FieldValue::Kind::Integer;
            out.integer = whole;
            return e;
        }
        case od::number_type::unsigned_integer: {
            // Only whole numbers past the signed range come this way.
            uint64_t whole = 0;
            const error_code e = value.get_uint64().get(whole);
            out.kind = FieldValue::Kind::Unsigned;
            out.unsignedInteger = whole;
            return e;
        }
        case od::number_type::floating_point_number:
            out.kind = FieldValue::Kind::Real;
            return value.get_double().get(out.real);
        }
        return simdjson::NUMBER_ERROR;
    }

    // The text from `start` to the value just read.
    error_code textSince(const char *start, std::string_view &text)
    {
        const char *end = nullptr;
        if (const error_code e = m_doc.current_location().get(end))
            return e;
        while (end > start && json_tokens::isSpace(end[-1]))
            --end;
        text = std::string_view(start, static_cast<size_t>(end - start));
        return simdjson::SUCCESS;
    }

    // A value as the reading rules see it. With `keepMembers` a map's members
    // are kept too (see `keptMembers`).
    error_code capture(od::value value, FieldValue &out, bool keepMembers = false)
    {
        out = FieldValue();
        od::json_type type;
        if (const error_code e = value.type().get(type))
            return e;
        switch (type) {
        case od::json_type::string:
            out.kind = FieldValue::Kind::Text;
            return textOf(value, out.text);
        case od::json_type::number:
            return readNumber(value, out);
        case od::json_type::boolean:
            out.kind = FieldValue::Kind::Flag;
            return value.get_bool().get(out.flag);
        case od::json_type::null:
            return check(value);
        case od::json_type::array:
            out.kind = FieldValue::Kind::List;
            return skipChecked(value, type, out.text);
        case od::json_type::object: {
            out.kind = FieldValue::Kind::Map;
            if (!keepMembers)
                return skipChecked(value, type, out.text);
            const char *start = value.raw_json_token().data();
            if (const error_code e = keepMap(value))
                return e;
            return textSince(start, out.text);
        }
        }
        return simdjson::INCORRECT_TYPE;
    }

    // A list or map walked with the parser, which checks its grammar, numbers
    // and literals on the way (stage 1 has checked its UTF-8, control
    // characters and closed strings). Only a text with an escape is checked
    // again character by character: the parser does not look inside strings
    // it is not asked to read.
    error_code skipChecked(od::value &value, od::json_type type, std::string_view &text)
    {
        // The document itself is depth 1, so a value has one bracket fewer around it.
        const int enclosing = std::max(0, int(value.current_depth()) - 1) + m_outerDepth;
        const char *start = value.raw_json_token().data();
        if (const error_code e = walk(value, type, enclosing + 1))
            return e;
        if (const error_code e = textSince(start, text))
            return e;
        if (escapeFree(text.data(), text.data() + text.size()))
            return simdjson::SUCCESS;
        return SkippedTextCheck::isJson(text, enclosing) ? simdjson::SUCCESS : simdjson::TAPE_ERROR;
    }

    void forgetMembers()
    {
        m_memberValues.clear();
        m_members.clear();
        m_keptCount = 0;
    }

    // Points a kept map at the members its last reading found.
    void attachMembers(FieldValue &map) const
    {
        if (map.kind != FieldValue::Kind::Map)
            return;
        map.members = m_members.data() + m_keptStart;
        map.memberCount = static_cast<quint32>(m_keptCount);
    }

private:
    // Every value inside a list or map, at `depth` counted as the map-form
    // reader counts it (the parser's own depth of the value). The parser
    // keeps a place per level and has none at its limit: a list that deep
    // is left to the map-form reader, which accepts it or not.
    error_code walk(od::value &value, od::json_type type, int depth)
    {
        if (depth >= kMaxJsonDepth)
            return simdjson::DEPTH_ERROR;
        if (type == od::json_type::array) {
            od::array array;
            if (const error_code e = value.get_array().get(array))
                return e;
            for (auto element : array) {
                od::value inner;
                if (const error_code e = std::move(element).get(inner))
                    return e;
                if (const error_code e = walkInner(inner, depth))
                    return e;
            }
            return simdjson::SUCCESS;
        }
        od::object object;
        if (const error_code e = value.get_object().get(object))
            return e;
        for (auto member : object) {
            od::field field;
            if (const error_code e = std::move(member).get(field))
                return e;
            if (const error_code e = walkInner(field.value(), depth))
                return e;
        }
        return simdjson::SUCCESS;
    }

    error_code walkInner(od::value &value, int depth)
    {
        od::json_type type;
        if (const error_code e = value.type().get(type))
            return e;
        switch (type) {
        case od::json_type::array:
        case od::json_type::object:
            return walk(value, type, depth + 1);
        case od::json_type::string: {
            // Its escapes are checked with the whole text; it is taken so
            // that the parser checks what follows it.
            od::raw_json_string raw;
            return value.get_raw_json_string().get(raw);
        }
        default:
            return check(value);
        }
    }

    // A repeated key keeps its first place and its last value, as ordered
    // JSON reads it.
    error_code keepMap(od::value value)
    {
        od::object object;
        if (const error_code e = value.get_object().get(object))
            return e;
        m_keptStart = m_members.size();
        m_keptCount = 0;
        for (auto member : object) {
            od::field field;
            if (const error_code e = std::move(member).get(field))
                return e;
            std::string_view key;
            if (const error_code e = keyOf(field, key))
                return e;
            FieldValue inner;
            if (const error_code e = capture(field.value(), inner))
                return e;
            m_memberValues.push_back(inner);
            const auto first = m_members.begin() + static_cast<std::ptrdiff_t>(m_keptStart);
            const auto same = std::find_if(first, m_members.end(),
                                           [key](const FieldMember &m) { return m.key == key; });
            if (same != m_members.end()) {
                same->value = &m_memberValues.back();
            } else {
                m_members.push_back({key, &m_memberValues.back()});
                ++m_keptCount;
            }
        }
        return simdjson::SUCCESS;
    }

    od::document &m_doc;
    size_t m_documentSize;
    const char *m_documentEnd;
    const char *m_paddedEnd = nullptr;
    int m_outerDepth;
    // Known to hold no backslash.
    const char *m_clearFrom = nullptr;
    const char *m_clearTo = nullptr;
    // Stable addresses: members point at their values.
    std::deque<FieldValue> m_memberValues;
    std::vector<FieldMember> m_members;
    size_t m_keptStart = 0;
    size_t m_keptCount = 0;
};

// The texts lately read under one key, shared by the claims that repeat
// them (a company, a case type, a manager, a date). A key whose texts rarely
// repeat (claim numbers, names) soon stops being looked up.
class SharedTexts {
public:
    void share(FieldValue &value)
    {
        if (m_off || value.kind != FieldValue::Kind::Text || value.text.empty())
            return;
        if (m_entries.empty())
            m_entries.resize(kEntries);
        Entry &entry = m_entries[placeOf(value.text)];
        ++m_lookups;
        if (entry.text.data() != nullptr && entry.text == value.text) {
            ++m_hits;
        } else {
            if (m_lookups >= kTrial && m_hits * 4 < m_lookups) {
                m_off = true;
                m_entries = {};
                return;
            }
            entry.text = value.text;
            entry.shared = qText(value.text);
        }
        value.shared = &entry.shared;
    }

private:
    struct Entry {
        // Points into the answer, which outlives the reading.
        std::string_view text;
        QString shared;
    };
    static constexpr size_t kEntries = 256;
    static constexpr quint32 kTrial = 512;

    // Texts under one key mostly differ near their end.
    static size_t placeOf(std::string_view text)
    {
        quint64 tail = 0;
        if (text.size() >= sizeof tail) {
            std::memcpy(&tail, text.data() + text.size() - sizeof tail, sizeof tail);
        } else {
            for (const char c : text)
                tail = (tail << 8) | static_cast<unsigned char>(c);
        }
        tail ^= text.size();
        tail *= 0x9E3779B97F4A7C15ULL;
        return static_cast<size_t>(tail >> 56) % kEntries;
    }

    std::vector<Entry> m_entries;
    quint32 m_lookups = 0;
    quint32 m_hits = 0;
    bool m_off = false;
};

template <typename Reading>
QString claimNumberOf(std::span<const FieldValue> found)
{
    if constexpr (requires { Reading::claimNumberOf(found); })
        return Reading::claimNumberOf(found);
    const KeyIndex &keys = Reading::keys();
    for (const char *key : {"claim_no", "_id"}) {
        const int slot = keys.slotOf(key);
        if (slot >= 0 && found[static_cast<size_t>(slot)].kind == FieldValue::Kind::Text)
            return qText(found[static_cast<size_t>(slot)].text);
    }
    return kUnknownClaim;
}

// Copies the texts of a claim's lists into one block and points them there:
// one allocation per claim instead of one per list.
void gatherLists(std::span<FieldValue> found, const std::vector<int> &lists, QByteArray &block)
{
    if (lists.empty())
        return;
    size_t bytes = 0;
    for (const int slot : lists)
        bytes += found[static_cast<size_t>(slot)].text.size();
    block = QByteArray(static_cast<qsizetype>(bytes), Qt::Uninitialized);
    char *place = block.data();
    for (const int slot : lists) {
        FieldValue &value = found[static_cast<size_t>(slot)];
        // A list repeated under one key is only the last one.
        if (value.kind != FieldValue::Kind::List)
            continue;
        std::memcpy(place, value.text.data(), value.text.size());
        value.text = std::string_view(place, value.text.size());
        value.textBlock = &block;
        place += value.text.size();
    }
}

// Reads claim objects one after the other. What it keeps from claim to
// claim makes the next one cheaper; each thread that reads claims has its own.
// "Invalid <record>: expected an object, got <kind>".
template <typename Reading>
QString notAnObjectReasonOf(const char *kindName)
{
    return notAnObjectReason(Reading::recordName, kindName);
}

template <typename Record, typename Reading>
class ClaimObjectReader {
public:
    // A reading that decides by more than its keys' values (the line of a
    // mixed list) gets the claim's text too.
    static constexpr bool kNeedsText
        = requires(std::span<const FieldValue> found, std::string_view text) { Reading::readElement(found, text); };

    ClaimObjectReader()
        : m_keys(Reading::keys())
        , m_keptSlot(Reading::keptMapSlot())
        , m_found(m_keys.size())
        , m_sharedTexts(m_keys.size())
    {
        m_filled.reserve(m_keys.size());
    }

    // Takes in the members of the claim `value`, an object.
    error_code capture(Walker &walker, od::value &value)
    {
        // Only the slots the last claim filled are cleared: most keys are
        // the same from claim to claim, and clearing every slot costs more.
        for (const int slot : m_filled)
            m_found[static_cast<size_t>(slot)] = FieldValue();
        m_filled.clear();
        m_lists.clear();
        walker.forgetMembers();
        od::object object;
        if (const error_code e = value.get_object().get(object))
            return e;
        size_t place = 0;
        for (auto member : object) {
            od::field field;
            if (const error_code e = std::move(member).get(field))
                return e;
            if (place == m_lastSlots.size())
                m_lastSlots.push_back({std::string_view(), -1});
            auto &last = m_lastSlots[place++];
            // Most often the text before the value is `"<the last claim's key>":`,
            // and comparing it spares finding where the key ends. A key kept
            // from the answer's text has no escape, so an equal text is that key.
            const char *keyStart = field.key().raw();
            const char *valueStart = field.value().raw_json_token().data();
            const bool sameKey = last.first.data() != nullptr
                                 && valueStart - keyStart == static_cast<std::ptrdiff_t>(last.first.size()) + 2
                                 && valueStart[-2] == '"' && valueStart[-1] == ':'
                                 && std::memcmp(keyStart, last.first.data(), last.first.size()) == 0;
            if (!sameKey) {
                std::string_view key;
                if (const error_code e = Walker::keyOf(field, key))
                    return e;
                // An unescaped key is not the answer's text: it is looked up each time.
                last = {key.data() == keyStart ? key : std::string_view(), m_keys.slotOf(key)};
            }
            const int slot = last.second;
            if (slot < 0) {
                if (const error_code e = walker.check(field.value()))
                    return e;
                continue;
            }
            m_filled.push_back(slot);
            FieldValue &captured = m_found[static_cast<size_t>(slot)];
            if (const error_code e = walker.capture(field.value(), captured, slot == m_keptSlot))
                return e;
            captured.present = true;
            if (captured.kind == FieldValue::Kind::List) {
                if (std::find(m_lists.begin(), m_lists.end(), slot) == m_lists.end())
                    m_lists.push_back(slot);
            } else {
                m_sharedTexts[static_cast<size_t>(slot)].share(captured);
            }
        }
        if (m_keptSlot >= 0)
            walker.attachMembers(m_found[static_cast<size_t>(m_keptSlot)]);
        return simdjson::SUCCESS;
    }

    // The record of the claim last taken in (whose text is `claimText` where
    // the reading needs it), handed to `store`; false (and the claim's number
    // and the reason) when the claim cannot be read.
    template <typename Store>
    bool build(Store &&store, QString &claimNumber, QString &reason, std::string_view claimText = {})
    {
        QByteArray listBlock;
        gatherLists(m_found, m_lists, listBlock);
        try {
            if constexpr (kNeedsText)
                store(Reading::readElement(m_found, claimText));
            else
                store(Reading::read(m_found, false));
            return true;
        } catch (const DataException &e) {
            claimNumber = claimNumberOf<Reading>(m_found);
            reason = e.message();
            return false;
        }
    }

private:
    const KeyIndex &m_keys;
    const int m_keptSlot;
    std::vector<FieldValue> m_found;
    std::vector<int> m_filled;
    std::vector<int> m_lists;
    std::vector<SharedTexts> m_sharedTexts;
    // The backend writes every claim's keys in the same order: the slot of
    // the key at each place in the last claim is tried before the index.
    std::vector<std::pair<std::string_view, int>> m_lastSlots;
};

template <typename Record, typename Reading>
error_code skipNonObject(Walker &walker, od::value &value, od::json_type type, const char *start, qsizetype index,
                         ClaimListAnswer<Record> &answer, const ClaimListReader::ElementText &elementText)
{
    if (const error_code e = walker.check(value))
        return e;
    if (elementText) {
        std::string_view text;
        if (const error_code e = walker.textSince(start, text))
            return e;
        elementText(text);
    }
    const char *kind = json_tokens::kindName(type);
    answer.skipped.append({index, kUnknownClaim, notAnObjectReasonOf<Reading>(kind), kind});
    return simdjson::SUCCESS;
}

// Every element of a list: one that is no object is checked and skipped;
// `onClaim(value, start, index)` takes each object.
template <typename Record, typename Reading, typename OnClaim>
error_code forEachElement(Walker &walker, od::array list, ClaimListAnswer<Record> &answer,
                          const ClaimListReader::ElementText &elementText, OnClaim &&onClaim)
{
    qsizetype index = 0;
    for (auto element : list) {
        od::value value;
        if (const error_code e = std::move(element).get(value))
            return e;
        const char *start = value.raw_json_token().data();
        od::json_type type;
        if (const error_code e = value.type().get(type))
            return e;
        const error_code e = type == od::json_type::object
                                 ? onClaim(value, start, index)
                                 : skipNonObject<Record, Reading>(walker, value, type, start, index, answer,
                                                                  elementText);
        if (e)
            return e;
        ++index;
    }
    answer.elementCount = index;
    return simdjson::SUCCESS;
}

// Answers from this size on are read by several threads.
constexpr size_t kPiecesFrom = size_t(1) << 20;
std::atomic<int> g_readingThreads{0};
std::atomic<size_t> g_piecesFrom{kPiecesFrom};

int readingThreads()
{
    if (const int set = g_readingThreads.load(std::memory_order_relaxed); set > 0)
        return set;
    // One core is left to the window, which must stay responsive meanwhile.
    return std::clamp(QThread::idealThreadCount() - 1, 1, 4);
}

QThreadPool &piecePool()
{
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(8);
        made->setExpiryTimeout(30000);
        return made;
    }();
    return *pool;
}

// Each thread keeps the parser of its claims; a claim is small.
error_code claimDocument(std::string_view claim, const char *paddedEnd, od::document &doc)
{
    thread_local od::parser parser;
    const simdjson::padded_string_view view(claim.data(), claim.size(), static_cast<size_t>(paddedEnd - claim.data()));
    if (parser.capacity() < view.length() || parser.max_depth() != kMaxJsonDepth) {
        if (const error_code e = parser.allocate(std::max<size_t>(view.length(), 64 * 1024), kMaxJsonDepth))
            return e;
    }
    return parser.iterate(view).get(doc);
}

// A large list of claims: this thread passes over the list to find each
// claim's text and hands the claims out in batches as it goes; other threads
// (and this one, once through) read them, each claim as a document of its
// own. The records land in list order.
template <typename Record, typename Reading>
error_code readElementsInPieces(Walker &walker, od::array list, ClaimListAnswer<Record> &answer,
                                const char *paddedEnd, int threads)
{
    using Skipped = typename ClaimListAnswer<Record>::Skipped;
    struct Claim {
        std::string_view text;
        qsizetype index;
    };
    struct Batch {
        std::vector<Claim> claims;
        QList<Record> records;
        QList<Skipped> skipped;
        error_code error = simdjson::SUCCESS;
        std::exception_ptr failure;
    };
    constexpr size_t kBatch = 256;

    // Batches in list order; a deque keeps their places as more are added.
    std::deque<Batch> batches;
    std::vector<Batch *> ready;
    size_t nextReady = 0;
    bool passedOver = false;
    std::atomic<bool> failed{false};
    std::mutex lock;
    std::condition_variable readyOrDone;
    int outerDepth = 0;

    auto readBatch = [&](Batch &batch, ClaimObjectReader<Record, Reading> &reader) {
        try {
            QString claimNumber;
            QString reason;
            batch.records.reserve(static_cast<qsizetype>(batch.claims.size()));
            for (const Claim &claim : batch.claims) {
                od::document doc;
                od::value value;
                error_code e = claimDocument(claim.text, paddedEnd, doc);
                if (!e)
                    e = doc.get_value().get(value);
                Walker claimWalker(doc, claim.text, outerDepth);
                if (!e)
                    e = reader.capture(claimWalker, value);
                if (e) {
                    batch.error = e;
                    failed = true;
                    return;
                }
                if (!reader.build([&](Record &&record) { batch.records.append(std::move(record)); }, claimNumber,
                                  reason, claim.text))
                    batch.skipped.append({claim.index, claimNumber, reason});
            }
        } catch (...) {
            batch.failure = std::current_exception();
            failed = true;
        }
    };
    // Takes batches until the list is passed over and none is left.
    auto readBatches = [&] {
        ClaimObjectReader<Record, Reading> reader;
        for (;;) {
            Batch *batch = nullptr;
            {
                std::unique_lock<std::mutex> held(lock);
                readyOrDone.wait(held, [&] { return nextReady < ready.size() || passedOver; });
                if (nextReady == ready.size())
                    return;
                batch = ready[nextReady++];
            }
            if (!failed)
                readBatch(*batch, reader);
        }
    };
    auto publish = [&] {
        {
            const std::lock_guard<std::mutex> held(lock);
            ready.push_back(&batches.back());
        }
        readyOrDone.notify_one();
    };

    std::vector<QFuture<void>> readers;
    // However this pass ends, even by an exception, the readers are let go
    // and waited for: they work on this function's own state.
    auto finish = [&](bool failing) {
        {
            const std::lock_guard<std::mutex> held(lock);
            passedOver = true;
            if (failing)
                failed = true;
        }
        readyOrDone.notify_all();
    };
    auto joined = qScopeGuard([&] {
        finish(true);
        for (QFuture<void> &reading : readers)
            reading.waitForFinished();
    });
    for (int t = 1; t < threads; ++t)
        readers.push_back(QtConcurrent::run(&piecePool(), readBatches));
    const error_code passed = forEachElement<Record, Reading>(
        walker, list, answer, {}, [&](od::value &value, const char *, qsizetype index) -> error_code {
            if (failed)
                return simdjson::TAPE_ERROR;
            od::object object;
            if (const error_code e = value.get_object().get(object))
                return e;
            std::string_view text;
            if (const error_code e = object.raw_json().get(text))
                return e;
            while (!text.empty() && json_tokens::isSpace(text.back()))
                text.remove_suffix(1);
            if (batches.empty() || batches.back().claims.size() == kBatch) {
                if (!batches.empty())
                    publish();
                else
                    outerDepth = int(value.current_depth()) - 1;
                batches.emplace_back();
                batches.back().claims.reserve(kBatch);
            }
            batches.back().claims.push_back({text, index});
            return simdjson::SUCCESS;
        });
    if (!passed && !batches.empty())
        publish();
    finish(passed != simdjson::SUCCESS);
    readBatches();
    for (QFuture<void> &reading : readers)
        reading.waitForFinished();
    joined.dismiss();
    for (const Batch &batch : batches) {
        if (batch.failure)
            std::rethrow_exception(batch.failure);
    }
    if (passed)
        return passed;
    for (const Batch &batch : batches) {
        if (batch.error)
            return batch.error;
    }

    qsizetype count = 0;
    for (const Batch &batch : batches)
        count += batch.records.size();
    answer.records.reserve(count);
    for (Batch &batch : batches) {
        answer.records.append(std::move(batch.records));
        answer.skipped.append(batch.skipped);
    }
    // Claims that could not be read among the elements that are no objects, in list order.
    std::stable_sort(answer.skipped.begin(), answer.skipped.end(),
                     [](const Skipped &a, const Skipped &b) { return a.index < b.index; });
    return simdjson::SUCCESS;
}

template <typename Record, typename Reading>
error_code readElements(Walker &walker, od::array list, ClaimListAnswer<Record> &answer,
                        const ClaimListReader::ElementText &elementText)
{
    // Claims are read in pieces only when nothing is written about each in
    // turn: debug lines come in list order.
    const int pieces = readingThreads();
    const bool large = walker.documentSize() >= g_piecesFrom.load(std::memory_order_relaxed);
    if (pieces > 1 && large && !elementText && !lcClaims().isDebugEnabled())
        return readElementsInPieces<Record, Reading>(walker, list, answer, walker.paddedEnd(), pieces);

    ClaimObjectReader<Record, Reading> reader;
    QString claimNumber;
    QString reason;
    return forEachElement<Record, Reading>(
        walker, list, answer, elementText, [&](od::value &value, const char *start, qsizetype index) -> error_code {
            if (const error_code e = reader.capture(walker, value))
                return e;
            if (elementText) {
                std::string_view text;
                if (const error_code e = walker.textSince(start, text))
                    return e;
                elementText(text);
            }
            if (answer.records.isEmpty() && answer.records.capacity() == 0) {
                // Room for as many claims as the answer could hold at the first
                // claim's size: the list is not moved again and again as it grows.
                std::string_view first;
                if (walker.textSince(start, first) == simdjson::SUCCESS && !first.empty())
                    answer.records.reserve(static_cast<qsizetype>(walker.documentSize() / first.size()) + 1);
            }
            std::string_view claimText;
            if constexpr (ClaimObjectReader<Record, Reading>::kNeedsText) {
                if (const error_code e = walker.textSince(start, claimText))
                    return e;
            }
            if (!reader.build([&](Record &&record) { answer.records.append(std::move(record)); }, claimNumber,
                              reason, claimText))
                answer.skipped.append({index, claimNumber, reason});
            return simdjson::SUCCESS;
        });
}

// {"success": true, "data": [...]}: a repeated key counts with its last value.
template <typename Record, typename Reading>
error_code readWrapped(Walker &walker, od::object root, ClaimListAnswer<Record> &answer,
                       const ClaimListReader::ElementText &elementText)
{
    using Data = ClaimListWrapping::Data;
    bool success = false;
    Data data = Data::Absent;
    // "message", "error" and "detail" when text.
    QString said[3];
    ClaimListAnswer<Record> listed;
    for (auto member : root) {
        od::field field;
        if (const error_code e = std::move(member).get(field))
            return e;
        std::string_view key;
        if (const error_code e = Walker::keyOf(field, key))
            return e;
        od::value value = field.value();
        if (key == "success") {
            FieldValue flag;
            if (const error_code e = walker.capture(value, flag))
                return e;
            success = flag.kind == FieldValue::Kind::Flag && flag.flag;
            continue;
        }
        const auto saying = std::find(std::begin(kSayingKeys), std::end(kSayingKeys), key);
        if (saying != std::end(kSayingKeys)) {
            FieldValue text;
            if (const error_code e = walker.capture(value, text))
                return e;
            said[saying - std::begin(kSayingKeys)] = text.kind == FieldValue::Kind::Text ? qText(text.text) : QString();
            continue;
        }
        if (key != "data") {
            if (const error_code e = walker.check(value))
                return e;
            continue;
        }
        od::json_type type;
        if (const error_code e = value.type().get(type))
            return e;
        listed = {};
        if (type == od::json_type::array) {
            od::array list;
            if (const error_code e = value.get_array().get(list))
                return e;
            if (const error_code e = readElements<Record, Reading>(walker, list, listed, elementText))
                return e;
            data = Data::List;
        } else {
            if (const error_code e = walker.check(value))
                return e;
            data = type == od::json_type::null ? Data::Null : Data::Other;
        }
    }
    if (data == Data::List)
        answer = std::move(listed);
    answer.wrapping = {success, data, firstSaid(said)};
    answer.shape = shapeOf(answer.wrapping);
    return simdjson::SUCCESS;
}

template <typename Record, typename Reading>
error_code readParsed(od::parser &parser, const QByteArray &padded, ClaimListAnswer<Record> &answer,
                      const ClaimListReader::ElementText &elementText)
{
    const simdjson::padded_string_view view(padded.constData(), static_cast<size_t>(padded.size()),
                                            static_cast<size_t>(padded.capacity()));
    // No deeper than the map-form road accepts, so the two agree.
    if (parser.capacity() < view.length() || parser.max_depth() != kMaxJsonDepth) {
        if (const error_code e = parser.allocate(view.length(), kMaxJsonDepth))
            return e;
    }
    od::document doc;
    if (const error_code e = parser.iterate(view).get(doc))
        return e;
    Walker walker(doc, std::string_view(padded.constData(), static_cast<size_t>(padded.size())));
    walker.setPaddedEnd(padded.constData() + padded.capacity());
    od::json_type type;
    if (const error_code e = doc.type().get(type))
        return e;
    if (type == od::json_type::array) {
        od::array list;
        if (const error_code e = doc.get_array().get(list))
            return e;
        answer.shape = ClaimListShape::Bare;
        if (const error_code e = readElements<Record, Reading>(walker, list, answer, elementText))
            return e;
    } else if (type == od::json_type::object) {
        od::object root;
        if (const error_code e = doc.get_object().get(root))
            return e;
        if (const error_code e = readWrapped<Record, Reading>(walker, root, answer, elementText))
            return e;
    } else {
        // A lone scalar holds no claims; the map-form road checks it.
        return simdjson::INCORRECT_TYPE;
    }
    // Nothing may follow the answer's value.
    const char *rest = nullptr;
    if (doc.current_location().get(rest) == simdjson::SUCCESS)
        return simdjson::TAPE_ERROR;
    return simdjson::SUCCESS;
}

// Each thread keeps its parser: its buffers are as large as the answer, and
// allocating them afresh for every list costs a tenth of the reading. They go
// with the thread when the pool retires it; the buffers of a very large
// answer are not kept.
template <typename Record, typename Reading>
error_code readFast(const QByteArray &padded, ClaimListAnswer<Record> &answer,
                    const ClaimListReader::ElementText &elementText)
{
    constexpr size_t kKeptCapacity = size_t(64) << 20;
    thread_local od::parser parser;
    const error_code e = readParsed<Record, Reading>(parser, padded, answer, elementText);
    if (parser.capacity() > kKeptCapacity)
        parser = od::parser();
    return e;
}

// By the reading's keys, as the fast road finds them.
template <typename Reading>
QString claimNumberOf(const Json &element)
{
    const std::vector<FieldValue> found = locate(element, Reading::keys());
    return claimNumberOf<Reading>(std::span<const FieldValue>(found));
}

template <typename Reading, typename Record>
Record readMapForm(const Json &element)
{
    if constexpr (requires { Reading::fromMap(element); })
        return Reading::fromMap(element);
    else
        return Record::fromMap(element);
}

} // namespace

void ClaimListReader::setReadingThreads(int threads, qsizetype fromBytes)
{
    g_readingThreads.store(std::max(0, threads));
    g_piecesFrom.store(fromBytes > 0 ? static_cast<size_t>(fromBytes) : kPiecesFrom);
}

template <typename Record, typename Reading>
ClaimListAnswer<Record> ClaimListReader::read(QByteArray body, const ElementText &elementText)
{
    // The parser reads a little past the end; room for that is made in place
    // (a large block grows where it is).
    body.reserve(body.size() + static_cast<qsizetype>(simdjson::SIMDJSON_PADDING));
    ClaimListAnswer<Record> answer;
    if (readFast<Record, Reading>(body, answer, elementText) == simdjson::SUCCESS)
        return answer;
    // Not JSON, or JSON the fast parser refuses (a number beyond 64 bits,
    // deep nesting): the map-form road reads it or says why not.
    return readWithMapForms<Record, Reading>(body, elementText);
}

template <typename Record, typename Reading>
ClaimListAnswer<Record> ClaimListReader::readWithMapForms(const QByteArray &body, const ElementText &elementText)
{
    ClaimListAnswer<Record> answer;
    const Json data = parseJson(body);
    const Json *list = nullptr;
    if (data.is_array()) {
        answer.shape = ClaimListShape::Bare;
        list = &data;
    } else if (data.is_object()) {
        using Data = ClaimListWrapping::Data;
        ClaimListWrapping &wrapping = answer.wrapping;
        wrapping.success = data.contains("success") && data["success"] == true;
        const auto member = data.find("data");
        wrapping.data = member == data.end() ? Data::Absent
                        : member->is_null()  ? Data::Null
                        : member->is_array() ? Data::List
                                             : Data::Other;
        QString said[3];
        for (size_t i = 0; i < std::size(kSayingKeys); ++i) {
            const Json *value = JsonRead::find(data, kSayingKeys[i].data());
            if (value && value->is_string())
                said[i] = toQString(value->get_ref<const std::string &>());
        }
        wrapping.message = firstSaid(said);
        answer.shape = shapeOf(wrapping);
        if (wrapping.data != Data::List)
            return answer;
        list = &*member;
    } else {
        return answer;
    }
    answer.records.reserve(static_cast<qsizetype>(list->size()));
    qsizetype index = 0;
    for (const Json &element : *list) {
        if (elementText) {
            const QByteArray text = dumpJson(element);
            elementText(std::string_view(text.constData(), static_cast<size_t>(text.size())));
        }
        if (!element.is_object()) {
            answer.skipped.append(
                {index, kUnknownClaim, notAnObjectReasonOf<Reading>(element.type_name()), element.type_name()});
            ++index;
            continue;
        }
        try {
            answer.records.append(readMapForm<Reading, Record>(element));
        } catch (const DataException &e) {
            answer.skipped.append({index, claimNumberOf<Reading>(element), e.message()});
        }
        ++index;
    }
    answer.elementCount = index;
    return answer;
}

template ClaimListAnswer<HealthClaim> ClaimListReader::read<HealthClaim>(QByteArray, const ElementText &);
template ClaimListAnswer<ODClaim> ClaimListReader::read<ODClaim>(QByteArray, const ElementText &);
template ClaimListAnswer<MACTClaim> ClaimListReader::read<MACTClaim>(QByteArray, const ElementText &);
template ClaimListAnswer<HealthClaim> ClaimListReader::readWithMapForms<HealthClaim>(const QByteArray &,
                                                                                    const ElementText &);
template ClaimListAnswer<ODClaim> ClaimListReader::readWithMapForms<ODClaim>(const QByteArray &, const ElementText &);
template ClaimListAnswer<MACTClaim> ClaimListReader::readWithMapForms<MACTClaim>(const QByteArray &,
                                                                                const ElementText &);

// The closed lists by the claim store's rules, and an investigator's mixed lists.
template ClaimListAnswer<MotorClaim>
ClaimListReader::read<MotorClaim, ClosedReading<MotorClaim>>(QByteArray, const ElementText &);
template ClaimListAnswer<TPPClaim> ClaimListReader::read<TPPClaim, ClosedReading<TPPClaim>>(QByteArray,
                                                                                            const ElementText &);
template ClaimListAnswer<InvestigatorListEntry>
ClaimListReader::read<InvestigatorListEntry, InvestigatorReading>(QByteArray, const ElementText &);
template ClaimListAnswer<MotorClaim>
ClaimListReader::readWithMapForms<MotorClaim, ClosedReading<MotorClaim>>(const QByteArray &, const ElementText &);
template ClaimListAnswer<TPPClaim>
ClaimListReader::readWithMapForms<TPPClaim, ClosedReading<TPPClaim>>(const QByteArray &, const ElementText &);
template ClaimListAnswer<InvestigatorListEntry>
ClaimListReader::readWithMapForms<InvestigatorListEntry, InvestigatorReading>(const QByteArray &,
                                                                             const ElementText &);
