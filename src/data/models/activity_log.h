#pragma once

#include "core/utils/json.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <array>
#include <optional>

// One entry of a line's activity log, as its panel and the document toasts
// read it: the row's cells by position (claim number, date dd/MM/yyyy, time
// HH:mm, event type, message, an element nothing reads, detail text). That
// sixth element is not kept. The texts of one answer's rows share one block,
// so a log of 200,000 rows is a few allocations instead of a million, and is
// freed as fast.
class LogRow {
public:
    static constexpr int kClaimNumber = 0;
    static constexpr int kDate = 1;
    static constexpr int kTime = 2;
    static constexpr int kEventType = 3;
    static constexpr int kMessage = 4;
    static constexpr int kDetail = 6;

    LogRow() = default;
    // A row of the answer; anything but a list has no cells.
    static LogRow fromJson(const Json &row);

    // How many cells the row had.
    int count() const { return m_count; }
    // A cell as RowCells reads it: empty when missing or null, a number or
    // flag as its JSON text. The sixth cell reads empty.
    QString text(int index) const;
    QByteArrayView utf8(int index) const;

    // Equal when they have as many cells and the kept ones read the same.
    bool operator==(const LogRow &other) const;

private:
    friend class LogRowsBuilder;
    static constexpr int kKept = 6;

    QByteArray m_block;
    quint32 m_start = 0;
    // Where each kept cell ends, from m_start; each begins where the one
    // before ends.
    std::array<quint32, kKept> m_ends{};
    qint32 m_count = 0;
};

using LogRows = QList<LogRow>;

// Gathers rows into one shared block of text, cell by cell in order.
class LogRowsBuilder {
public:
    void beginRow();
    // `index` counts up within a row; cells nothing reads are not kept.
    void cell(int index, QByteArrayView utf8);
    void endRow(int count);
    LogRows finish();

private:
    struct Pending {
        quint32 start = 0;
        std::array<quint32, LogRow::kKept> ends{};
        int filled = 0;
        qint32 count = 0;
    };
    void fillTo(int slot);

    QByteArray m_text;
    QList<Pending> m_rows;
    Pending m_row;
};

// A line's activity-log answer: {"success": true, "logs": [rows]}.
struct ActivityLog {
    // "success" is true.
    bool success = false;
    // "message" of an answer that is not a success, as text.
    QString message;
    LogRows rows;
};

struct ActivityLogReader {
    // Reads an answer straight from its bytes. Text that is not JSON, or not
    // an object, and a successful answer whose "logs" is not a list throw a
    // "FormatException: "; an element of "logs" that is not a list is
    // skipped and logged, the others kept in order. `body` is padded in
    // place for the fast parser, not copied.
    static ActivityLog read(QByteArray body);

    // The two roads `read` takes, for the tests that hold them to the same
    // result. The fast one reads the plain shape of a successful answer
    // (texts, numbers, flags and nulls in the rows) and gives up on anything
    // else; the tree one reads any answer through parseJson.
    static std::optional<ActivityLog> readFast(QByteArray &body, QStringList *skipped = nullptr);
    static ActivityLog readTree(const QByteArray &body, QStringList *skipped = nullptr);
};
