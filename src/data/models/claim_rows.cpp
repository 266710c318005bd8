/*
 * Reads and builds the cell rows kept inside claims, and keeps each list of rows as its JSON text
 * until the first read. A ClaimRows value holds either a slice of a byte block (`m_listText`,
 * `m_begin`, `m_size`) or parsed rows in `m_rows`. `rows()` parses the slice once under one
 * process-wide mutex and then sets `m_read`, so later readers skip the lock. `edit()` parses the
 * text and then drops it, so afterwards `m_rows` alone is the truth. The per-kind row helpers read
 * cells by position through `RowCells::text` and build rows through `RowCells::make`.
 */
#include "data/models/claim_rows.h"

// A row that is no list counts zero cells, so every positional accessor on it returns its missing
// text.
int RowCells::count(const Json &row) { return row.is_array() ? static_cast<int>(row.size()) : 0; }

QString RowCells::text(const Json &row, int index, const QString &missing)
{
    // A negative index, an index past the end or a non-list row gives `missing`; for example,
    // index 4 on a three-cell row.
    if (!row.is_array() || index < 0 || static_cast<size_t>(index) >= row.size())
        return missing;
    const Json &cell = row[static_cast<size_t>(index)];
    if (cell.is_null())
        return missing;
    if (cell.is_string())
        return toQString(cell.get_ref<const std::string &>());
    // Anything that is not text or null, such as a number, reads as its JSON text: 12 reads as
    // "12".
    return dumpJsonText(cell);
}

Json RowCells::make(const QStringList &cells)
{
    Json row = Json::array();
    for (const QString &cell : cells)
        row.push_back(toUtf8(cell));
    return row;
}

#include "core/utils/logging.h"

#include <mutex>

// `m_read` is not copied and stays false, so a copy that keeps the text parses it itself on its
// first read.
ClaimRows::ClaimRows(const ClaimRows &other)
    : m_listText(other.m_listText)
    , m_begin(other.m_begin)
    , m_size(other.m_size)
    , m_loose(other.m_loose)
{
    // A list still unread is copied as its text; reading it again is cheap
    // and copies of records happen far more often than rows are read.
    if (m_listText.isNull())
        m_rows = other.m_rows;
}

// The source is left with no text and no rows, so it reads as an empty list afterwards.
ClaimRows::ClaimRows(ClaimRows &&other) noexcept
    : m_listText(std::move(other.m_listText))
    , m_begin(other.m_begin)
    , m_size(other.m_size)
    , m_rows(std::move(other.m_rows))
    , m_read(other.m_read.load())
    , m_loose(other.m_loose)
{
    other.forgetText();
    other.m_rows.clear();
}

ClaimRows &ClaimRows::operator=(const ClaimRows &other)
{
    if (this != &other) {
        // Copying first and then moving reuses the copy constructor's rule of copying text rather
        // than parsed rows.
        ClaimRows copy(other);
        *this = std::move(copy);
    }
    return *this;
}

ClaimRows &ClaimRows::operator=(ClaimRows &&other) noexcept
{
    if (this != &other) {
        m_listText = std::move(other.m_listText);
        m_begin = other.m_begin;
        m_size = other.m_size;
        m_rows = std::move(other.m_rows);
        m_read = other.m_read.load();
        m_loose = other.m_loose;
        other.forgetText();
        other.m_rows.clear();
    }
    return *this;
}

// Resetting `m_read` together with the text keeps a later read from trusting rows from an earlier
// text.
void ClaimRows::forgetText()
{
    m_listText = QByteArray();
    m_begin = 0;
    m_size = 0;
    m_read = false;
}

ClaimRows ClaimRows::fromListText(QByteArray listText, LooseElement loose)
{
    const qsizetype size = listText.size();
    return fromListText(std::move(listText), 0, size, loose);
}

ClaimRows ClaimRows::fromListText(QByteArray block, qsizetype begin, qsizetype size, LooseElement loose)
{
    ClaimRows rows;
    rows.m_loose = loose;
    // An empty list is kept as no rows, so a text always holds a row.
    const QByteArrayView text = QByteArrayView(block).sliced(begin, size);
    // When there is no '[', indexOf gives -1 and `i` becomes 0, which the check below treats as no
    // rows. For "[ ]", `i` is 1, the space is skipped to 2, and ']' there means no rows.
    qsizetype i = text.indexOf('[') + 1;
    while (i > 0 && i < text.size() && QByteArrayView(" \t\r\n").contains(text.at(i)))
        ++i;
    if (i <= 0 || i >= text.size() || text.at(i) == ']')
        return rows;
    // The whole block is kept, not a slice, so the lists of one claim can share it.
    rows.m_listText = std::move(block);
    rows.m_begin = begin;
    rows.m_size = size;
    return rows;
}

const QList<Json> &ClaimRows::rows() const
{
    // The acquire load pairs with the release store below, so a thread that sees true also sees
    // the filled `m_rows`.
    if (m_listText.isNull() || m_read.load(std::memory_order_acquire))
        return m_rows;
    // Rows are read rarely and only for claims someone opens: one lock for
    // all lists is enough.
    static std::mutex reading;
    const std::lock_guard lock(reading);
    // Checked again under the lock, because another thread may have parsed the list while this one
    // waited.
    if (!m_read.load(std::memory_order_relaxed)) {
        try {
            const QByteArrayView text = listText();
            Json list = Json::parse(text.begin(), text.end());
            QList<Json> rows;
            if (list.is_array()) {
                auto &elements = list.get_ref<Json::array_t &>();
                rows.reserve(static_cast<qsizetype>(elements.size()));
                for (Json &element : elements) {
                    // A list element is kept as is; any other element becomes [] under EmptyRow or
                    // a one-cell row under OneCellRow, so 5 becomes [5].
                    if (element.is_array())
                        rows.append(std::move(element));
                    else if (m_loose == LooseElement::OneCellRow)
                        rows.append(Json::array({std::move(element)}));
                    else
                        rows.append(Json::array());
                }
            }
            m_rows = std::move(rows);
        } catch (const Json::exception &e) {
            // The reader checked the text; this would be a fault of ours.
            qCWarning(lcClaims).noquote() << QStringLiteral("Unreadable rows of a claim: ") + QString::fromUtf8(e.what());
        }
        // This is set even after a failed parse, so a bad text is parsed only once.
        m_read.store(true, std::memory_order_release);
    }
    return m_rows;
}

QList<Json> &ClaimRows::edit()
{
    // The rows are parsed before the text is dropped, so edits start from the rows the backend
    // sent.
    if (!m_listText.isNull()) {
        (void)rows();
        forgetText();
    }
    return m_rows;
}

void ClaimRows::clear()
{
    forgetText();
    m_rows.clear();
}

bool ClaimRows::operator==(const ClaimRows &other) const
{
    // Two unread lists with the same loose rule and equal bytes are equal without parsing; every
    // other case parses both and compares them row by row.
    if (!m_listText.isNull() && !other.m_listText.isNull() && m_loose == other.m_loose
        && listText() == other.listText())
        return true;
    return rows() == other.rows();
}

ClaimRows RowCells::rowsFrom(const Json *value)
{
    ClaimRows rows;
    // A null pointer or a value that is no list gives no rows.
    if (!value || !value->is_array())
        return rows;
    rows.reserve(static_cast<qsizetype>(value->size()));
    for (const Json &element : *value)
        rows.append(element.is_array() ? element : Json::array());
    return rows;
}

Json RowCells::toJson(const ClaimRows &rows)
{
    Json array = Json::array();
    // `rows.size()` parses a list that is still unread.
    array.get_ref<Json::array_t &>().reserve(static_cast<size_t>(rows.size()));
    for (const Json &row : rows)
        array.push_back(row);
    return array;
}

namespace {
// An empty name and "N/A" both count as no name.
bool isNoName(const QString &text) { return text.isEmpty() || text == QLatin1String("N/A"); }
} // namespace

bool InvestigatorRow::carriesAssignment(const Json &row) { return !isNoName(name(row)) && !isNoName(tab(row)); }

bool InvestigatorRow::isActive(const Json &row)
{
    // The count guard means a row with no status position is never active; toLower makes "Active"
    // match as well.
    return RowCells::count(row) > 4 && carriesAssignment(row)
           && status(row).toLower() == QLatin1String("active");
}

Json InvestigatorRow::make(const QString &name, const QString &tab, const QString &date, const QString &time,
                           const QString &status, const QString &assignedBy)
{
    // The two empty cells keep `assignedBy` at position 7.
    return RowCells::make({name, tab, date, time, status, QString(), QString(), assignedBy});
}

Json HospitalRow::make(const QString &name, const QString &address, const QString &location, const QString &date,
                       const QString &time, const QString &status, const QString &contactPerson,
                       const QString &phone)
{
    return RowCells::make({name, address, location, date, time, status, contactPerson, phone});
}

Json ProviderRow::make(const QString &name, const QString &address, const QString &location)
{
    return RowCells::make({name, address, location});
}

Json TriggerRow::make(const QString &name, const QString &comment)
{
    return RowCells::make({name, comment.isEmpty() ? QStringLiteral("NA") : comment});
}

Json TriggerRow::makeTpp(const QString &name, const QString &comment, const QString &timeAdded)
{
    // An empty comment becomes "NA", as in `make`, and is followed by the time added, "Pending",
    // "Admin" and an empty cell.
    return RowCells::make({name, comment.isEmpty() ? QStringLiteral("NA") : comment, timeAdded,
                           QStringLiteral("Pending"), QStringLiteral("Admin"), QString()});
}

Json CommentRow::make(const QString &dateTime, const QString &tab, const QString &event, const QString &author,
                      const QString &text)
{
    return RowCells::make({dateTime, tab, event, author, text});
}

namespace {
QString appointmentCell(const Json &row, int index, const char *key)
{
    // An object row is read by key and gives empty text when the key is missing; a list row is
    // read by position.
    if (row.is_object()) {
        const Json *value = JsonRead::find(row, key);
        if (!value)
            return {};
        return jsonValueText(*value);
    }
    return RowCells::text(row, index);
}
} // namespace

QString AppointmentRow::date(const Json &row) { return appointmentCell(row, 0, "appointment_date"); }
QString AppointmentRow::time(const Json &row) { return appointmentCell(row, 1, "appointment_time"); }
QString AppointmentRow::contactName(const Json &row) { return appointmentCell(row, 2, "contact_name"); }
QString AppointmentRow::location(const Json &row) { return appointmentCell(row, 3, "location"); }
QString AppointmentRow::contactNumber(const Json &row) { return appointmentCell(row, 4, "contact_number"); }
QString AppointmentRow::status(const Json &row) { return appointmentCell(row, 5, "status"); }

bool DocumentStatusRow::isReceived(const Json &row)
{
    // toLower lets any case of the mark match.
    return receiptMark(row).toLower() == QLatin1String("recieved");
}

Json DocumentStatusRow::makeAwaited(const QString &name, const QString &tab, const QString &date,
                                    const QString &time)
{
    // Nine cells: the receipt mark at position 2 starts empty and the status text sits at position
    // 8.
    return RowCells::make({name, tab, QString(), date, time, QStringLiteral("Admin"), QString(), QString(),
                           QStringLiteral("Awaiting document")});
}

QString InvestigatorDict::nameFor(const std::optional<TextPairs> &dict, const QString &tab)
{
    if (!dict)
        return {};
    // The first entry whose label matches and whose name is real wins. An "N/A" entry for the tab
    // is skipped, so a later entry for the same tab can still match.
    for (const auto &[label, name] : *dict) {
        if (label == tab && !isNoName(name))
            return name;
    }
    return {};
}
