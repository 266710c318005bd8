#pragma once

#include "core/utils/json.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <initializer_list>
#include <atomic>
#include <optional>
#include <utility>

// A row inside a claim (investigators, hospitals, providers, triggers,
// comments, appointments, document status): a list of cells, normally texts,
// kept exactly as the backend sent it so a write sends back what it read.
// After a refresh the appointments list may hold appointment objects instead.
using ClaimRow = Json;

// The rows of one list of a claim. A list read by the fast list reader stays
// the JSON text the backend sent until something reads a row: a grid of
// thousands of claims never pays for rows nobody opens. Reading is safe from
// several threads; changing needs the only reference, as with any value.
class ClaimRows {
public:
    using value_type = Json;
    using const_iterator = QList<Json>::const_iterator;
    using iterator = QList<Json>::iterator;

    ClaimRows() = default;
    ClaimRows(QList<Json> rows) : m_rows(std::move(rows)) {}
    ClaimRows(std::initializer_list<Json> rows) : m_rows(rows) {}
    ClaimRows(const ClaimRows &other);
    ClaimRows(ClaimRows &&other) noexcept;
    ClaimRows &operator=(const ClaimRows &other);
    ClaimRows &operator=(ClaimRows &&other) noexcept;
    ~ClaimRows() = default;

    // What an element of the list that is no list becomes: an empty row (the
    // records' rule) or a row of that one element (the closed lists' rule).
    enum class LooseElement : quint8 { EmptyRow, OneCellRow };

    // The JSON text of a list exactly as the backend sent it; it must be a
    // valid JSON list. An empty list is kept as no rows.
    static ClaimRows fromListText(QByteArray listText, LooseElement loose = LooseElement::EmptyRow);
    // The same, for the `size` bytes at `begin` of a block that holds the
    // texts of several lists (the lists of one claim share one block).
    static ClaimRows fromListText(QByteArray block, qsizetype begin, qsizetype size,
                                  LooseElement loose = LooseElement::EmptyRow);
    // True while the rows are still the text they were read from.
    bool isUnread() const { return !m_listText.isNull(); }

    const QList<Json> &rows() const;
    operator const QList<Json> &() const { return rows(); }

    qsizetype size() const { return rows().size(); }
    qsizetype count() const { return size(); }
    qsizetype length() const { return size(); }
    // Never reads a list still unread: such a list is never empty.
    bool isEmpty() const { return !isUnread() && m_rows.isEmpty(); }
    bool empty() const { return isEmpty(); }
    const Json &at(qsizetype i) const { return rows().at(i); }
    const Json &operator[](qsizetype i) const { return rows()[i]; }
    const Json &first() const { return rows().first(); }
    const Json &last() const { return rows().last(); }
    const Json &constFirst() const { return first(); }
    const Json &constLast() const { return last(); }
    Json value(qsizetype i) const { return rows().value(i); }
    const_iterator begin() const { return rows().cbegin(); }
    const_iterator end() const { return rows().cend(); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const_iterator constBegin() const { return begin(); }
    const_iterator constEnd() const { return end(); }

    // Changes: the rows are read first, then they are the truth.
    QList<Json> &edit();
    iterator begin() { return edit().begin(); }
    iterator end() { return edit().end(); }
    Json &operator[](qsizetype i) { return edit()[i]; }
    Json &first() { return edit().first(); }
    Json &last() { return edit().last(); }
    void append(Json row) { edit().append(std::move(row)); }
    void append(const QList<Json> &rows) { edit().append(rows); }
    void push_back(Json row) { append(std::move(row)); }
    void prepend(Json row) { edit().prepend(std::move(row)); }
    void insert(qsizetype i, Json row) { edit().insert(i, std::move(row)); }
    void replace(qsizetype i, Json row) { edit().replace(i, std::move(row)); }
    void removeAt(qsizetype i) { edit().removeAt(i); }
    void removeFirst() { edit().removeFirst(); }
    void removeLast() { edit().removeLast(); }
    template <typename Predicate>
    qsizetype removeIf(Predicate pred)
    {
        return edit().removeIf(pred);
    }
    Json takeAt(qsizetype i) { return edit().takeAt(i); }
    void reserve(qsizetype n) { edit().reserve(n); }
    void clear();

    bool operator==(const ClaimRows &other) const;
    bool operator!=(const ClaimRows &other) const { return !(*this == other); }

private:
    QByteArrayView listText() const { return QByteArrayView(m_listText).sliced(m_begin, m_size); }
    void forgetText();

    // Null once the rows are the truth. The list's text is the `m_size`
    // bytes at `m_begin`.
    QByteArray m_listText;
    qsizetype m_begin = 0;
    qsizetype m_size = 0;
    mutable QList<Json> m_rows;
    // Set once `m_rows` holds the rows of `m_listText`.
    mutable std::atomic<bool> m_read{false};
    LooseElement m_loose = LooseElement::EmptyRow;
};

// Tab label -> investigator name, in the order the backend gave them.
using TextPairs = QList<std::pair<QString, QString>>;

// Cells by position. A missing cell or a null reads as `missing`; a number or
// flag reads as its JSON text; a row that is not a list has no cells.
struct RowCells {
    static int count(const Json &row);
    static QString text(const Json &row, int index, const QString &missing = {});
    // A list of texts as a row.
    static Json make(const QStringList &cells);
    // Every element of a list becomes a row (a non-list element an empty one);
    // anything but a list gives no rows.
    static ClaimRows rowsFrom(const Json *value);
    static Json toJson(const ClaimRows &rows);
};

// [name, tab, date, time, status, "", "", assigned by]. Only a row with a
// status ("active", any case) is a current assignment; "N/A" carries none.
struct InvestigatorRow {
    static QString name(const Json &row) { return RowCells::text(row, 0); }
    static QString tab(const Json &row) { return RowCells::text(row, 1); }
    static QString date(const Json &row) { return RowCells::text(row, 2); }
    static QString time(const Json &row) { return RowCells::text(row, 3); }
    // Empty for rows of four positions or fewer.
    static QString status(const Json &row) { return RowCells::text(row, 4); }
    static bool carriesAssignment(const Json &row);
    static bool isActive(const Json &row);
    static Json make(const QString &name, const QString &tab, const QString &date, const QString &time,
                     const QString &status = QStringLiteral("active"),
                     const QString &assignedBy = QStringLiteral("Admin"));
};

// [name, address, location, date added, time added, status, contact person, phone].
struct HospitalRow {
    static QString name(const Json &row) { return RowCells::text(row, 0); }
    static QString address(const Json &row) { return RowCells::text(row, 1); }
    static QString location(const Json &row) { return RowCells::text(row, 2); }
    static QString dateAdded(const Json &row) { return RowCells::text(row, 3); }
    static QString timeAdded(const Json &row) { return RowCells::text(row, 4); }
    static QString status(const Json &row) { return RowCells::text(row, 5); }
    static QString contactPerson(const Json &row) { return RowCells::text(row, 6); }
    static QString phone(const Json &row) { return RowCells::text(row, 7); }
    static Json make(const QString &name, const QString &address, const QString &location, const QString &date,
                     const QString &time, const QString &status, const QString &contactPerson = {},
                     const QString &phone = {});
};

// Health providers (pharmacy, pathology, radiology, occupation, other
// consultation): [name, address, location].
struct ProviderRow {
    static QString name(const Json &row) { return RowCells::text(row, 0); }
    static QString address(const Json &row) { return RowCells::text(row, 1); }
    static QString location(const Json &row) { return RowCells::text(row, 2); }
    static Json make(const QString &name, const QString &address, const QString &location);
};

// [name, comment]; TPP rows add [time added, "Pending", "Admin", ""].
struct TriggerRow {
    static QString name(const Json &row) { return RowCells::text(row, 0); }
    static QString comment(const Json &row) { return RowCells::text(row, 1); }
    static bool hasName(const Json &row) { return !name(row).isEmpty(); }
    // An empty comment is written as "NA".
    static Json make(const QString &name, const QString &comment);
    static Json makeTpp(const QString &name, const QString &comment, const QString &timeAdded);
};

// [date and time, tab label, event, author, text]; other sizes are not shown.
struct CommentRow {
    static bool isShown(const Json &row) { return row.is_array() && row.size() == 5; }
    static QString dateTime(const Json &row) { return RowCells::text(row, 0); }
    static QString tab(const Json &row) { return RowCells::text(row, 1); }
    static QString event(const Json &row) { return RowCells::text(row, 2); }
    static QString author(const Json &row) { return RowCells::text(row, 3); }
    static QString text(const Json &row) { return RowCells::text(row, 4); }
    static Json make(const QString &dateTime, const QString &tab, const QString &event, const QString &author,
                     const QString &text);
};

// A list [date, time, person met, place, contact number, status] or an
// appointment object ("appointment_date", "appointment_time", "contact_name",
// "location", "contact_number", "status"); both read alike.
struct AppointmentRow {
    static QString date(const Json &row);
    static QString time(const Json &row);
    static QString contactName(const Json &row);
    static QString location(const Json &row);
    static QString contactNumber(const Json &row);
    static QString status(const Json &row);
};

// [document, tab label, receipt mark, date, time, set by, "", "", status text].
struct DocumentStatusRow {
    static QString name(const Json &row) { return RowCells::text(row, 0); }
    static QString tab(const Json &row) { return RowCells::text(row, 1); }
    static QString receiptMark(const Json &row) { return RowCells::text(row, 2); }
    // The backend spells the mark "recieved".
    static bool isReceived(const Json &row);
    static QString date(const Json &row) { return RowCells::text(row, 3); }
    static QString time(const Json &row) { return RowCells::text(row, 4); }
    static QString setBy(const Json &row) { return RowCells::text(row, 5); }
    static QString statusText(const Json &row) { return RowCells::text(row, 8); }
    // A document awaited at creation.
    static Json makeAwaited(const QString &name, const QString &tab, const QString &date, const QString &time);
};

struct InvestigatorDict {
    // The investigator assigned to `tab`; empty when none (an empty or "N/A"
    // name carries no assignment).
    static QString nameFor(const std::optional<TextPairs> &dict, const QString &tab);
};
