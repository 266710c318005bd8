/*
 * Reads a line's activity-log answer by two roads that must agree: a fast on-demand pass over the
 * raw bytes with simdjson, and a tree pass through parseJson. `read` tries the fast road first.
 * That road gives nothing for any answer outside the plain successful shape, and the tree road
 * then reads it, throwing or keeping the refusal's message. Both roads feed LogRowsBuilder, which
 * appends each kept cell's UTF-8 to one growing block and records each row's end offsets. Its
 * `finish` hands every LogRow that same block.
 */
#include "data/models/activity_log.h"

#include "core/exceptions/text_exception.h"
#include "core/utils/logging.h"
#include "data/models/json_tokens.h"

#include <simdjson.h>

#include <string_view>

namespace od = simdjson::ondemand;
using simdjson::error_code;

namespace {

// The kept slot of a cell, or -1 for one nothing reads.
int slotOf(int index)
{
    // Indices 0 to 4 keep their own slot and the detail at index 6 takes slot 5, so six slots hold
    // the row without index 5; any other index, such as 5 or 9, gives -1.
    if (index >= 0 && index <= LogRow::kMessage)
        return index;
    return index == LogRow::kDetail ? 5 : -1;
}

QString skippedLine(qsizetype index, const char *kind)
{
    return QStringLiteral("Skipped activity-log row %1: not a list but %2").arg(index).arg(QLatin1String(kind));
}

// A cell as RowCells::text reads it, as UTF-8.
QByteArray cellText(const Json &cell)
{
    // Null reads empty and a string reads as its own bytes, so only other kinds go through
    // dumpJson; the fast road's scalarText must give the same bytes for them.
    if (cell.is_null())
        return {};
    if (cell.is_string()) {
        const std::string &text = cell.get_ref<const std::string &>();
        return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    }
    return dumpJson(cell);
}

// A scalar that is no text, as the tree road writes it: read by the same
// parser, so numbers keep exactly its form. Nothing for a token it refuses.
std::optional<QByteArray> scalarText(od::value &value, od::json_type type)
{
    // The raw token can carry the whitespace after the value, so it is trimmed before the literal
    // and number checks; "true \n" becomes "true".
    std::string_view token = value.raw_json_token();
    while (!token.empty() && json_tokens::isSpace(token.back()))
        token.remove_suffix(1);
    if (type == od::json_type::null)
        return token == "null" ? std::optional<QByteArray>(QByteArray()) : std::nullopt;
    if (type == od::json_type::boolean) {
        if (token == "true" || token == "false")
            return QByteArray(token.data(), static_cast<qsizetype>(token.size()));
        return std::nullopt;
    }
    // A number is parsed and dumped again by the tree's own JSON type, so it reads as dumpJson
    // writes it on the tree road, not as the token was written.
    if (!json_tokens::isNumber(token))
        return std::nullopt;
    try {
        const Json number = Json::parse(token.begin(), token.end());
        if (!number.is_number())
            return std::nullopt;
        return dumpJson(number);
    } catch (const Json::exception &) {
        return std::nullopt;
    }
}

// A scalar taken whole, whatever it holds; false for anything the tree road
// might read otherwise (a list, a map, a damaged value).
bool checkScalar(od::value &value, od::json_type type)
{
    // A string is only checked by unescaping it, which catches a bad escape; its text is not
    // needed here.
    if (type == od::json_type::string) {
        std::string_view text;
        return value.get_string().get(text) == simdjson::SUCCESS;
    }
    if (type == od::json_type::array || type == od::json_type::object)
        return false;
    return scalarText(value, type).has_value();
}

// The rows of "logs"; false where the tree road must decide.
bool readRows(od::array list, LogRowsBuilder &builder, QStringList &skipped)
{
    qsizetype index = 0;
    for (auto element : list) {
        od::value row;
        od::json_type type;
        if (std::move(element).get(row) || row.type().get(type))
            return false;
        // A row that is no list is skipped, not a failure, but only once its value checks as a
        // scalar: an object row or a damaged one sends the whole answer to the tree road.
        if (type != od::json_type::array) {
            if (!checkScalar(row, type))
                return false;
            // The index counts every element, skipped ones too, so the line names the row's place
            // in "logs".
            skipped.append(skippedLine(index++, json_tokens::kindName(type)));
            continue;
        }
        od::array cells;
        if (row.get_array().get(cells))
            return false;
        builder.beginRow();
        int count = 0;
        for (auto item : cells) {
            od::value cell;
            od::json_type cellType;
            if (std::move(item).get(cell) || cell.type().get(cellType))
                return false;
            // A string cell is unescaped by the parser. Other scalars get the tree's text through
            // scalarText, and a nested list or map in a cell gives the answer up to the tree road.
            if (cellType == od::json_type::string) {
                std::string_view text;
                if (cell.get_string().get(text))
                    return false;
                builder.cell(count, QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
            } else if (cellType == od::json_type::array || cellType == od::json_type::object) {
                return false;
            } else {
                const std::optional<QByteArray> text = scalarText(cell, cellType);
                if (!text)
                    return false;
                builder.cell(count, *text);
            }
            // The count includes cells whose slot is not kept, so LogRow::count matches the tree
            // road's count.
            ++count;
        }
        builder.endRow(count);
        ++index;
    }
    return true;
}

} // namespace

LogRow LogRow::fromJson(const Json &row)
{
    LogRowsBuilder builder;
    // A row that is no list still becomes one row, of no cells and with every slot empty.
    builder.beginRow();
    int count = 0;
    if (row.is_array()) {
        for (const Json &cell : row)
            builder.cell(count++, cellText(cell));
    }
    builder.endRow(count);
    return builder.finish().front();
}

QByteArrayView LogRow::utf8(int index) const
{
    const int slot = slotOf(index);
    // A kept slot past the row's own cells reads empty: a row of 3 cells gives nothing for
    // kEventType, though endRow gave its slot a zero-length span.
    if (slot < 0 || index >= m_count)
        return {};
    // Each cell starts where the slot before it ends, and slot 0 starts at m_start; with ends {3,
    // 13, ...}, index 1 reads bytes 3 to 13 after m_start.
    const quint32 begin = slot == 0 ? 0 : m_ends[static_cast<size_t>(slot - 1)];
    const quint32 end = m_ends[static_cast<size_t>(slot)];
    return QByteArrayView(m_block.constData() + m_start + begin, static_cast<qsizetype>(end - begin));
}

QString LogRow::text(int index) const
{
    const QByteArrayView bytes = utf8(index);
    // Empty bytes give a null QString rather than fromUtf8 of nothing.
    return bytes.isEmpty() ? QString() : QString::fromUtf8(bytes);
}

bool LogRow::operator==(const LogRow &other) const
{
    // Equal counts and ends mean equal cell lengths, so only the bytes remain to compare;
    // m_ends.back() is the total length of all kept cells.
    if (m_count != other.m_count || m_ends != other.m_ends)
        return false;
    const qsizetype size = m_ends.back();
    // With no bytes, or the same place in the same block, the cells are equal without comparing
    // them.
    if (size == 0 || (m_block.constData() == other.m_block.constData() && m_start == other.m_start))
        return true;
    return QByteArrayView(m_block.constData() + m_start, size)
           == QByteArrayView(other.m_block.constData() + other.m_start, size);
}

void LogRowsBuilder::beginRow()
{
    m_row = Pending();
    // A row's ends are offsets from where its text starts in the shared block.
    m_row.start = static_cast<quint32>(m_text.size());
}

void LogRowsBuilder::fillTo(int slot)
{
    // Every slot below `slot` not yet filled ends at the current size, which gives the cells
    // passed over a length of zero.
    const auto end = static_cast<quint32>(m_text.size()) - m_row.start;
    while (m_row.filled < slot)
        m_row.ends[static_cast<size_t>(m_row.filled++)] = end;
}

void LogRowsBuilder::cell(int index, QByteArrayView utf8)
{
    const int slot = slotOf(index);
    // A slot of -1 is always below `filled`, so unkept cells are dropped here, as is any slot
    // already passed.
    if (slot < m_row.filled)
        return;
    // Slots before this one that got no cell end here, empty; after the append, fillTo records
    // this slot's end.
    fillTo(slot);
    m_text.append(utf8);
    fillTo(slot + 1);
}

void LogRowsBuilder::endRow(int count)
{
    // All six ends are set even for short rows, so utf8 and operator== can read any slot; count
    // keeps the real number of cells, which can exceed seven.
    fillTo(LogRow::kKept);
    m_row.count = count;
    m_rows.append(m_row);
}

LogRows LogRowsBuilder::finish()
{
    // Every row gets the same implicitly shared QByteArray; the builder's text and pending rows
    // are left empty.
    const QByteArray block = std::exchange(m_text, QByteArray());
    LogRows rows;
    rows.reserve(m_rows.size());
    for (const Pending &pending : std::as_const(m_rows)) {
        LogRow row;
        row.m_block = block;
        row.m_start = pending.start;
        row.m_ends = pending.ends;
        row.m_count = pending.count;
        rows.append(std::move(row));
    }
    m_rows = {};
    return rows;
}

std::optional<ActivityLog> ActivityLogReader::readFast(QByteArray &body, QStringList *skipped)
{
    // The parser reads a little past the end; room for that is made in place.
    body.reserve(body.size() + static_cast<qsizetype>(simdjson::SIMDJSON_PADDING));
    // The view's capacity tells simdjson how far it may read; the reserve above grows the buffer
    // without changing the body's size.
    const simdjson::padded_string_view view(body.constData(), static_cast<size_t>(body.size()),
                                            static_cast<size_t>(body.capacity()));
    od::parser parser;
    od::document doc;
    od::object root;
    // A root that is no object goes to the tree road, which throws its own message.
    if (parser.iterate(view).get(doc) || doc.get_object().get(root))
        return std::nullopt;
    ActivityLog log;
    QStringList skips;
    for (auto member : root) {
        od::field field;
        std::string_view key;
        if (std::move(member).get(field) || field.unescaped_key().get(key))
            return std::nullopt;
        od::value value = field.value();
        od::json_type type;
        if (value.type().get(type))
            return std::nullopt;
        // A key given twice counts with its last value, as in the tree.
        if (key == "success") {
            // A non-boolean scalar "success" counts as false, but a list, a map or a damaged value
            // there gives the answer up.
            if (type == od::json_type::boolean) {
                if (value.get_bool().get(log.success))
                    return std::nullopt;
            } else if (checkScalar(value, type)) {
                log.success = false;
            } else {
                return std::nullopt;
            }
        } else if (key == "logs" && type == od::json_type::array) {
            od::array list;
            LogRowsBuilder builder;
            // A repeated "logs" replaces both the rows and the skipped lines of the earlier one.
            skips.clear();
            if (value.get_array().get(list) || !readRows(list, builder, skips))
                return std::nullopt;
            log.rows = builder.finish();
        } else if (key == "logs" && type == od::json_type::null) {
            if (!checkScalar(value, type))
                return std::nullopt;
            log.rows.clear();
            skips.clear();
        } else if (key == "logs" || !checkScalar(value, type)) {
            // "logs" of another kind, a list or map elsewhere, or damage.
            return std::nullopt;
        }
    }
    // Nothing may follow the answer's value.
    const char *rest = nullptr;
    // current_location succeeds only while bytes remain after the root value, so success here
    // means trailing text, and the tree road must judge it.
    if (doc.current_location().get(rest) == simdjson::SUCCESS)
        return std::nullopt;
    // A refusal is read by the tree road, for its message.
    if (!log.success)
        return std::nullopt;
    // Skipped lines are handed out only with a returned log, so a fallback never sees the fast
    // road's lines.
    if (skipped)
        *skipped = std::move(skips);
    return log;
}

ActivityLog ActivityLogReader::readTree(const QByteArray &body, QStringList *skipped)
{
    const Json answer = parseJson(body);
    if (!answer.is_object())
        throw TextException::format(QStringLiteral("The activity log answer is not a JSON object"));
    ActivityLog log;
    const Json *success = JsonRead::find(answer, "success");
    // Only a boolean true counts as success; a missing "success", or one of another kind, reads as
    // a refusal.
    log.success = success && success->is_boolean() && success->get<bool>();
    if (!log.success) {
        // A refusal's rows are never read, and its "message" of any kind becomes text through
        // jsonValueText.
        if (const Json *message = JsonRead::find(answer, "message"))
            log.message = jsonValueText(*message);
        return log;
    }
    const Json *logs = JsonRead::find(answer, "logs");
    // A successful answer without "logs" holds no rows; a "logs" of another kind throws, naming
    // its JSON type.
    if (!logs)
        return log;
    if (!logs->is_array())
        throw TextException::format(QStringLiteral("\"logs\" is not a list but %1")
                                        .arg(QString::fromUtf8(logs->type_name())));
    LogRowsBuilder builder;
    qsizetype index = 0;
    for (const Json &row : *logs) {
        if (row.is_array()) {
            builder.beginRow();
            int count = 0;
            for (const Json &cell : row)
                builder.cell(count++, cellText(cell));
            builder.endRow(count);
        } else if (skipped) {
            skipped->append(skippedLine(index, row.type_name()));
        }
        ++index;
    }
    log.rows = builder.finish();
    return log;
}

ActivityLog ActivityLogReader::read(QByteArray body)
{
    QStringList skipped;
    std::optional<ActivityLog> log = readFast(body, &skipped);
    if (!log) {
        // The fast road fills `skipped` only when it succeeds; clearing it leaves the tree road's
        // lines as the only ones.
        skipped.clear();
        log = readTree(body, &skipped);
    }
    // A malformed row costs that row only.
    for (const QString &line : std::as_const(skipped))
        qCWarning(lcNotify).noquote() << line;
    // readTree throws rather than giving nothing, so the optional always holds a log here.
    return std::move(*log);
}
