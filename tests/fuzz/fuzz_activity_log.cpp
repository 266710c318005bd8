// The activity-log reader on any body: the fast road either gives up or
// reads exactly what the tree road reads, and an unreadable answer is a
// FormatException, never a crash.
#include "fuzz_support.h"

#include "core/exceptions/text_exception.h"
#include "data/models/activity_log.h"

namespace {
QStringList shown(const LogRows &rows)
{
    QStringList lines;
    for (const LogRow &row : rows) {
        QStringList cells{QString::number(row.count())};
        for (int index = 0; index <= LogRow::kDetail; ++index)
            cells << row.text(index);
        lines << cells.join(QChar(0));
    }
    return lines;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::setUp();
    const QByteArray body = Fuzz::bytes(data, size);
    QByteArray padded = body;
    QStringList fastSkips;
    const std::optional<ActivityLog> fast = ActivityLogReader::readFast(padded, &fastSkips);
    try {
        QStringList treeSkips;
        const ActivityLog tree = ActivityLogReader::readTree(body, &treeSkips);
        if (fast) {
            Fuzz::expect(fast->success == tree.success, "both roads read success alike");
            Fuzz::expect(shown(fast->rows) == shown(tree.rows), "both roads read the rows alike");
            Fuzz::expect(fastSkips == treeSkips, "both roads skip the same rows");
        }
    } catch (const TextException &e) {
        Fuzz::expect(!fast, "the fast road reads nothing the tree road refuses");
        Fuzz::expect(e.text().startsWith(QLatin1String("FormatException: ")),
                     "an unreadable answer is a FormatException");
    }
    return 0;
}
